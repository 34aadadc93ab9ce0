import com.Vantorel.ZarnNative.ZarnSnmpApi;
import com.Vantorel.ZarnNative.ZarnSnmpApi.snmpData;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Objects;

/**
 * Calls the natives of ZarnSnmpApi against the radio that java_bindings_test starts, and
 * prints "FAIL ..." for every result that is not the expected one (exit status 1).
 *
 * <p>Usage: RadioBindingsCheck radio|unreachable ADDRESS
 */
public class RadioBindingsCheck {
  static final String E = "1.3.6.1.4.1.52173";
  static final String UNTOUCHED = "untouched";
  static final List<String> failures = new ArrayList<>();
  static String address;

  static void expect(String what, Object expected, Object actual) {
    if (!Objects.equals(expected, actual))
      failures.add(what + ": expected <" + expected + "> but got <" + actual + ">");
  }

  static String[] untouched(int length) {
    String[] values = new String[length];
    Arrays.fill(values, UNTOUCHED);
    return values;
  }

  static snmpData[] objects(String... oids) {
    snmpData[] objects = new snmpData[oids.length];
    for (int i = 0; i < oids.length; ++i) objects[i] = new snmpData(oids[i], UNTOUCHED, -99);
    return objects;
  }

  static snmpData[][] cells(int rows, int columns) {
    snmpData[][] cells = new snmpData[rows][columns];
    for (snmpData[] row : cells)
      for (int c = 0; c < columns; ++c) row[c] = new snmpData(UNTOUCHED, UNTOUCHED, -99);
    return cells;
  }

  static String repeat(String text, int times) {
    return String.join("", java.util.Collections.nCopies(times, text));
  }

  static void getAndSet() {
    snmpData[] read = objects(E + ".5.2.9.0", E + ".5.2.2.0", E + ".5.2.4.0", E + ".5.2.1.0");
    expect("get", 1, ZarnSnmpApi.getMibObjects(address, read, 3, "public", 1000, 2));
    expect("get: string decoded as UTF-8", "R7 \u00e9", read[0].sVal);
    expect("get: string type", 4, read[0].nType);
    expect("get: integer", "3", read[1].sVal);
    expect("get: integer type", 2, read[1].nType);
    expect("get: IpAddress", "10.1.2.3", read[2].sVal);
    expect("get: IpAddress type", 64, read[2].nType);
    expect("get: element beyond count", UNTOUCHED, read[3].sVal);

    snmpData[] missing = objects(E + ".5.9.9.0");
    expect("get of a missing object", -8, ZarnSnmpApi.getMibObjects(address, missing, 1, "public", 1000, 2));
    expect("failed get leaves the value", UNTOUCHED, missing[0].sVal);

    snmpData[] withNull = objects(E + ".5.2.9.0", E + ".5.2.2.0");
    withNull[1] = null;
    snmpData[] nullOid = objects((String) null);
    snmpData[] longOid = objects("1.3" + repeat(".1", 300));
    snmpData[] oidWithNul = objects(E + ".5.2.9.0\0.7");
    Object[][] badGets = {
      {"count beyond the array", address, read, 5, "public"},
      {"count 0", address, read, 0, "public"},
      {"null array", address, null, 1, "public"},
      {"null element", address, withNull, 2, "public"},
      {"null sOid", address, nullOid, 1, "public"},
      {"sOid over 511 bytes", address, longOid, 1, "public"},
      {"a NUL inside sOid", address, oidWithNul, 1, "public"},
      {"null address", null, read, 1, "public"},
      {"null community", address, read, 1, null},
    };
    for (Object[] bad : badGets)
      expect("get with " + bad[0], -3, ZarnSnmpApi.getMibObjects((String) bad[1], (snmpData[]) bad[2], (Integer) bad[3], (String) bad[4], 1000, 2));

    snmpData[] write = {new snmpData(E + ".5.3.6.0", "7", 2), new snmpData(E + ".5.3.7.0", "\u00e9 ok", 4)};
    expect("set", 1, ZarnSnmpApi.setMibObjects(address, write, 2, "private", 1000, 2));
    snmpData[] nullValue = {new snmpData(E + ".5.3.6.0", null, 2)};
    // 128 letters of two UTF-8 bytes each do not fit the 255 bytes of a value.
    snmpData[] longValue = {new snmpData(E + ".5.3.7.0", repeat("\u00e9", 128), 4)};
    expect("set with a null sVal", -3, ZarnSnmpApi.setMibObjects(address, nullValue, 1, "private", 1000, 2));
    expect("set with a value over 255 bytes", -3, ZarnSnmpApi.setMibObjects(address, longValue, 1, "private", 1000, 2));
    expect("set with count beyond the array", -3, ZarnSnmpApi.setMibObjects(address, write, 3, "private", 1000, 2));
    expect("set with a null community", -3, ZarnSnmpApi.setMibObjects(address, write, 2, null, 1000, 2));
  }

  static void systemGroup() {
    String[] two = untouched(2);
    expect("system group", 1, ZarnSnmpApi.getMIB2Config(address, two, "public", 1000, 2));
    expect("system group: sysDescr", "Test radio", two[0]);
    expect("system group: sysContact", "ops@example.org", two[1]);
    String[] none = untouched(4);
    expect("system group of a silent address", -6, ZarnSnmpApi.getMIB2Config("127.0.0.9", none, "public", 100, 1));
    expect("failed system group leaves the values", Arrays.asList(untouched(4)), Arrays.asList(none));
    expect("system group into null", -3, ZarnSnmpApi.getMIB2Config(address, null, "public", 1000, 2));
  }

  static void radioObjects() {
    int[] family = {99};
    String[] identity = untouched(7);
    expect("radio config", 1, ZarnSnmpApi.getRadioConfig(address, family, identity, "public"));
    expect("radio config: family", 7, family[0]);
    expect("radio config: values of family 7",
        Arrays.asList("R7 \u00e9", "serial-9", "3", "10.1.2.3", "44", UNTOUCHED, UNTOUCHED),
        Arrays.asList(identity));
    expect("radio config without a family slot", -3, ZarnSnmpApi.getRadioConfig(address, new int[0], identity, "public"));
    expect("radio config of a null address", -3, ZarnSnmpApi.getRadioConfig(null, family, identity, "public"));

    String[] firmware = untouched(11);
    expect("firmware of family 7", 1, ZarnSnmpApi.getFWParams(address, 7, firmware, "public"));
    expect("firmware: three values", Arrays.asList("2.1.0", "2.0.9", "1", UNTOUCHED),
        Arrays.asList(firmware).subList(0, 4));
    expect("firmware of family 10", -4, ZarnSnmpApi.getFWParams(address, 10, firmware, "public"));
    expect("firmware into null", -3, ZarnSnmpApi.getFWParams(address, 7, null, "public"));

    expect("activate image", 1, ZarnSnmpApi.activateFWImage(address, 7, 2, "private"));
    expect("activate image of family 5", -4, ZarnSnmpApi.activateFWImage(address, 5, 2, "private"));
    expect("set default image", 0, ZarnSnmpApi.setDefaultFWImage(address, 1, "private"));
    expect("set default image of nothing", 0, ZarnSnmpApi.setDefaultFWImage(null, 0, null));

    ZarnSnmpApi.setTftpServerAddress(null);
    ZarnSnmpApi.setTftpServerAddress("10.9.9.9");
    // A file name with a letter outside ASCII: its UTF-8 bytes index the transfer objects.
    expect("download", 1, ZarnSnmpApi.downloadFile(0, address, 2, "\u00e9", 0, "private"));
    expect("upload", 1, ZarnSnmpApi.uploadFile(2, address, 7, "\u00e9", "private"));
    expect("download of a null name", -3, ZarnSnmpApi.downloadFile(0, address, 2, null, 0, "private"));
    expect("upload with a null community", -3, ZarnSnmpApi.uploadFile(2, address, 7, "ab", null));
  }

  static void echo() {
    String[] name = untouched(1), local = untouched(1);
    expect("reachable", 1, ZarnSnmpApi.isIPReachable("127.0.0.1", name, 1000, 2, local));
    expect("reachable: local address", "127.0.0.1", local[0]);
    if (name[0].equals(UNTOUCHED)) failures.add("reachable: no host name written");
    name[0] = UNTOUCHED;
    local[0] = UNTOUCHED;
    expect("reachable by name", 1, ZarnSnmpApi.isIPReachable("localhost", name, 1000, 2, local));
    expect("reachable by name: name left", UNTOUCHED, name[0]);
    expect("reachable by name: local address", "127.0.0.1", local[0]);
    expect("reachable without arrays", 1, ZarnSnmpApi.isIPReachable("127.0.0.1", null, 1000, 2, null));
    expect("reachable: bad address", -10, ZarnSnmpApi.isIPReachable("10.0.0.256", null, 1000, 2, null));
    expect("reachable: null host", -3, ZarnSnmpApi.isIPReachable(null, name, 1000, 2, local));
    expect("reachable: empty name array", -3, ZarnSnmpApi.isIPReachable("127.0.0.1", new String[0], 1000, 2, local));

    String[] hosts = {"127.0.0.1", "not-an-address", "127.0.0.1"};
    int[] rtt = {-99, -99, -99};
    expect("poll", 1, ZarnSnmpApi.pollNodes(hosts, 3, 1000, rtt));
    if (rtt[0] < 1 || rtt[2] < 1) failures.add("poll: no round trip in " + Arrays.toString(rtt));
    expect("poll: host text that is no address", -1, rtt[1]);
    int[] untouchedRtt = {-99, -99, -99, -99};
    Object[][] badPolls = {
      {"count beyond the hosts", hosts, 4, untouchedRtt},
      {"rtt shorter than count", hosts, 3, new int[2]},
      {"count 0", hosts, 0, untouchedRtt},
      {"null hosts", null, 1, untouchedRtt},
      {"null rtt", hosts, 1, null},
      {"a null host", new String[] {"127.0.0.1", null}, 2, untouchedRtt},
    };
    for (Object[] bad : badPolls)
      expect("poll with " + bad[0], -3, ZarnSnmpApi.pollNodes((String[]) bad[1], (Integer) bad[2], 1000, (int[]) bad[3]));
    expect("bad polls leave rtt", -99, untouchedRtt[0]);
  }

  static void tables() {
    // Eight interfaces (lo, three veth pairs, a bridge) do not fit the five rows.
    snmpData[][] rows = cells(5, 14);
    int[] rowCount = {0};
    expect("all interfaces", -13, ZarnSnmpApi.getIfTable(address, rows, rowCount, -1, "public", 1000, 2));
    expect("all interfaces: count", 8, rowCount[0]);
    expect("all interfaces: no row copied", UNTOUCHED, rows[0][0].sVal);

    snmpData[][] narrow = cells(1, 3);
    rowCount[0] = 0;
    expect("interface 1", 1, ZarnSnmpApi.getIfTable(address, narrow, rowCount, 1, "public", 1000, 2));
    expect("interface 1: count", 1, rowCount[0]);
    expect("interface 1: ifDescr", "lo", narrow[0][1].sVal);
    expect("interface 1: ifType oid", "1.3.6.1.2.1.2.2.1.3.1", narrow[0][2].sOid);
    expect("interface 1: ifType", 2, narrow[0][2].nType);
    expect("interfaces without a count slot", -3, ZarnSnmpApi.getIfTable(address, rows, new int[0], -1, "public", 1000, 2));
    expect("interfaces into null", -3, ZarnSnmpApi.getIfTable(address, null, rowCount, -1, "public", 1000, 2));

    String[] columns = {E + ".9.1.1.1", E + ".9.1.1.2"};
    snmpData[][] table = cells(5, 2);
    int[] tableRows = {5}, tableColumns = {2};
    expect("table", 1, ZarnSnmpApi.getMibTable(address, columns, table, tableRows, tableColumns, "public", 1000, 2));
    expect("table: rows", 3, tableRows[0]);
    expect("table: columns", 2, tableColumns[0]);
    expect("table: first cell oid", E + ".9.1.1.1.1", table[0][0].sOid);
    expect("table: first cell", "10", table[0][0].sVal);
    expect("table: last cell", "link3", table[2][1].sVal);
    expect("table: hole type", 5, table[1][1].nType);
    expect("table: hole oid", "", table[1][1].sOid);
    expect("table: hole value", "", table[1][1].sVal);
    expect("table: row beyond those found", UNTOUCHED, table[3][0].sVal);

    snmpData[][] small = cells(2, 2);
    int[] smallRows = {2}, smallColumns = {2};
    expect("table over its rows", -13, ZarnSnmpApi.getMibTable(address, columns, small, smallRows, smallColumns, "public", 1000, 2));
    expect("table over its rows: count", 3, smallRows[0]);
    expect("table over its rows: nothing copied", UNTOUCHED, small[0][0].sVal);

    snmpData[][] shortRow = cells(5, 2);
    shortRow[4] = new snmpData[1];
    Object[][] badTables = {
      {"fewer columns than its count", new String[] {columns[0]}, cells(5, 2), new int[] {5}, new int[] {2}},
      {"a null column", new String[] {columns[0], null}, cells(5, 2), new int[] {5}, new int[] {2}},
      {"fewer rows than its capacity", columns, cells(4, 2), new int[] {5}, new int[] {2}},
      {"a short row", columns, shortRow, new int[] {5}, new int[] {2}},
      {"no row count", columns, cells(5, 2), new int[0], new int[] {2}},
      {"a zero capacity", columns, cells(5, 2), new int[] {0}, new int[] {2}},
      {"null rows", columns, null, new int[] {5}, new int[] {2}},
    };
    for (Object[] bad : badTables)
      expect("table with " + bad[0], -3, ZarnSnmpApi.getMibTable(address, (String[]) bad[1], (snmpData[][]) bad[2], (int[]) bad[3], (int[]) bad[4], "public", 1000, 2));
  }

  static void unreachableRadio() {
    int[] family = {99};
    String[] identity = untouched(7);
    expect("radio config of a silent radio", -6, ZarnSnmpApi.getRadioConfig(address, family, identity, "public"));
    expect("silent radio: family", -1, family[0]);
    expect("silent radio: values left", Arrays.asList(untouched(7)), Arrays.asList(identity));
  }

  public static void main(String[] args) {
    address = args[1];
    if (args[0].equals("radio")) {
      getAndSet();
      systemGroup();
      radioObjects();
      echo();
      tables();
    } else {
      unreachableRadio();
    }
    for (String failure : failures) System.out.println("FAIL " + failure);
    System.out.println(failures.isEmpty() ? "all checks passed" : failures.size() + " checks failed");
    System.exit(failures.isEmpty() ? 0 : 1);
  }
}
