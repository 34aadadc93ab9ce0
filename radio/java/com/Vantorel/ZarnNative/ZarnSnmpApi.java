package com.Vantorel.ZarnNative;

/**
 * The radio SNMP API of libZarnServerApi.so for the Java front end.
 *
 * <p>Every method returns the library's result code unchanged: 1 success, -2 SNMP or socket
 * failure, -3 bad argument (a null string or array, a count or capacity that does not fit the
 * arrays given), -4 unknown radio family, -6 no reply, -7 reply from another address or
 * undecodable, -8 agent error-status, -9 binding count differs, -10 bad dotted address, -11
 * value type not supported, -12 and -13 table columns or rows over capacity, -14 unknown host
 * name. Strings cross to the radios as UTF-8 bytes, and come back decoded as UTF-8.
 */
public class ZarnSnmpApi {
  static {
    System.loadLibrary("ZarnServerApi");
  }

  /** One SNMP object: its dotted OID, its value as text and the ASN.1 tag of its type. */
  public static class snmpData {
    public String sOid;
    public String sVal;
    public int nType;

    public snmpData() {}

    public snmpData(String oid, String value, int type) {
      sOid = oid;
      sVal = value;
      nType = type;
    }
  }

  public static native int downloadFile(
      int kind, String address, int family, String fileName, int index, String community);

  public static native int uploadFile(
      int kind, String address, int family, String fileName, String community);

  public static native int getFWParams(
      String address, int family, String[] values, String community);

  public static native int activateFWImage(
      String address, int family, int image, String community);

  /** Kept for older front ends; does nothing and returns 0. */
  public static native int setDefaultFWImage(String address, int image, String community);

  /** The radios are always told the address at which they reach this station. */
  public static native void setTftpServerAddress(String address);

  public static native int isIPReachable(
      String host, String[] hostName, long timeout, int retries, String[] localAddress);

  public static native int pollNodes(String[] hosts, int count, long timeout, int[] rtt);

  public static native int getMIB2Config(
      String address, String[] values, String community, long timeout, int retries);

  public static native int getRadioConfig(
      String address, int[] family, String[] values, String community);

  public static native int getMibObjects(
      String address, snmpData[] objects, int count, String community, long timeout,
      int retries);

  public static native int setMibObjects(
      String address, snmpData[] objects, int count, String community, long timeout,
      int retries);

  public static native int getIfTable(
      String address, snmpData[][] rows, int[] rowCount, int ifIndex, String community,
      long timeout, int retries);

  public static native int getMibTable(
      String address, String[] columns, snmpData[][] rows, int[] rowCount, int[] columnCount,
      String community, long timeout, int retries);
}
