/*
 * Carries out one registry command given as words: RunReg checks the operation, key and switches
 * into an Arguments, then hands it to Query, Add, Delete or Export. These work on the Registry the
 * caller passes in and report through the two streams, returning 0 on success and 1 on failure.
 * Store calls return Win32 error numbers with success as zero, so "if (long result = ...)" reads
 * as "if it failed", and Fail turns the number into text. Add and the deletion of values make
 * their changes inside Registry::update; Walk serves the recursive query and the export.
 */
#include "platform/reg/reg_command.h"

#include <unistd.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/reg/value_text.h"

namespace cvd::regtool {
namespace {

using namespace cvd::win32;
using reg::Hive;
using reg::Key;
using reg::Registry;
using reg::Value;

constexpr const char* kUsage = R"(Usage:
  reg query  KEY [/v NAME | /ve] [/s]
  reg add    KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA]
  reg delete KEY [/v NAME | /ve | /va] [/s]
  reg export KEY FILE

  KEY   ROOT\Subkey, ROOT being HKLM, HKCU, HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER
  /v    the value NAME; /ve the key's default value; /va every value of the key
  /s    query: the key and all its subkeys; add: the REG_MULTI_SZ separator (default \0);
        delete: the key with all its subkeys (without /s a key with subkeys is kept)
  /t    REG_SZ (default), REG_EXPAND_SZ, REG_DWORD, REG_MULTI_SZ or REG_BINARY
  /d    the data: text, a number (decimal or 0x hex), or hexadecimal bytes for REG_BINARY

The store is registry.db in the folder named by CVD_ROOT (default /var/lib/cvd).
)";

constexpr const char* kSyntaxError = "ERROR: Invalid syntax.\nType \"reg /?\" for usage.\n";

struct Arguments {
  std::string operation;
  Hive hive = Hive::LocalMachine;
  std::string path;  // below the hive's root
  // Unset means that no value was named; an empty string is the key's default value, as /ve sets
  // it. Test the optional itself, not whether the text is empty.
  std::optional<std::string> valueName;
  bool allValues = false;
  bool subkeys = false;
  std::optional<std::string> separator;
  std::optional<std::string> type;
  std::optional<std::string> data;
  std::string file;
};

// Accepts "/v" and "-v" in either letter case. Only the argument is lowered, so name must be given
// in lower case. The lengths must agree, which keeps "/ve" from matching "v".
bool IsSwitch(const std::string& arg, const char* name) {
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return false;
  std::string_view rest(arg.c_str() + 1);
  std::string_view want(name);
  if (rest.size() != want.size()) return false;
  for (std::size_t i = 0; i < rest.size(); ++i)
    if (std::tolower((unsigned char)rest[i]) != want[i]) return false;
  return true;
}

bool ParseKey(const std::string& text, Arguments& args) {
  std::size_t slash = text.find('\\');
  // Without a backslash slash is npos, and substr takes the whole text as the root.
  // "HKLM\Software\X" gives the root HKLM and the path "Software\X"; "HKLM" alone gives an empty
  // path.
  auto hive = reg::ParseHive(std::string_view(text).substr(0, slash));
  if (!hive) return false;
  args.hive = *hive;
  args.path = slash == std::string::npos ? "" : text.substr(slash + 1);
  return true;
}

// Reads the switches after KEY; false on anything this operation does not take.
bool ParseSwitches(const std::vector<std::string>& argv, std::size_t first, Arguments& args) {
  const std::string& op = args.operation;
  for (std::size_t i = first; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    bool hasNext = i + 1 < argv.size();
    // A switch that takes a value consumes the next word whatever it looks like, so "/d /s" stores
    // "/s" as data. With no next word, or when the switch was already given, the chain falls
    // through to the final false. /v and /ve share valueName and so exclude each other.
    if (IsSwitch(arg, "v") && hasNext && !args.valueName && !args.allValues) {
      args.valueName = argv[++i];
    } else if (IsSwitch(arg, "ve") && !args.valueName && !args.allValues) {
      args.valueName = "";
    } else if (IsSwitch(arg, "va") && op == "delete" && !args.valueName) {
      // For the same operation /s means two things: under add it takes a separator, under query
      // and delete it is a plain flag. The test of op decides, so a new operation that takes /s
      // must be added to one of the two branches below.
      args.allValues = true;
    } else if (IsSwitch(arg, "s") && op == "add" && hasNext && !args.separator) {
      args.separator = argv[++i];
    } else if (IsSwitch(arg, "s") && (op == "query" || op == "delete") && !args.subkeys) {
      args.subkeys = true;
    } else if (IsSwitch(arg, "t") && op == "add" && hasNext && !args.type) {
      args.type = argv[++i];
    } else if (IsSwitch(arg, "d") && op == "add" && hasNext && !args.data) {
      args.data = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

int Fail(std::ostream& err, long code, const Registry& registry) {
  err << "ERROR: " << ErrorMessage(code) << "\n";
  // Adds the store's own account of the trouble when the store itself is at fault, since the
  // message for the code says nothing about the cause.
  if (code == kErrorBadDb || registry.status() != kErrorSuccess)
    err << registry.statusText() << "\n";
  return 1;
}

std::string Join(const std::string& path, const std::string& name) {
  // The root has an empty path, so its subkeys must not get a leading backslash.
  return path.empty() ? name : path + "\\" + name;
}

void PrintValue(std::ostream& out, const reg::NamedValue& entry) {
  out << "    " << (entry.name.empty() ? "(Default)" : entry.name) << "    "
      << TypeName(entry.value.type) << "    " << QueryText(entry.value) << "\n";
}

// Visits the key at path and, depth first, every key below it.
long Walk(const Registry& registry, Hive hive, const std::string& path,
          const std::function<long(const Key&)>& visit) {
  Key key;
  // A nonzero result from opening, visiting or listing ends the whole walk and is passed up
  // unchanged through the recursion. A visitor can stop the walk in the same way.
  if (long result = registry.openKey(hive, path, reg::access::kRead, key)) return result;
  if (long result = visit(key)) return result;
  std::vector<std::string> names;
  if (long result = key.subkeys(names)) return result;
  for (const auto& name : names)
    if (long result = Walk(registry, hive, Join(path, name), visit)) return result;
  return kErrorSuccess;
}

int Query(const Registry& registry, const Arguments& args, std::ostream& out, std::ostream& err) {
  Key key;
  // Opening the key before anything is printed means a missing key yields just the error.
  if (long result = registry.openKey(args.hive, args.path, reg::access::kRead, key))
    return Fail(err, result, registry);
  if (args.valueName) {
    Value value;
    if (long result = key.query(*args.valueName, value)) return Fail(err, result, registry);
    out << "\n" << key.name() << "\n";
    PrintValue(out, {*args.valueName, value});
    out << "\n";
    return 0;
  }
  if (args.subkeys) {
    // Keys are printed as they are visited, so output for earlier keys may already be out when a
    // later one fails.
    long result = Walk(registry, args.hive, args.path, [&](const Key& each) -> long {
      std::vector<reg::NamedValue> values;
      if (long r = each.values(values)) return r;
      out << "\n" << each.name() << "\n";
      for (const auto& entry : values) PrintValue(out, entry);
      return kErrorSuccess;
    });
    return result ? Fail(err, result, registry) : 0;
  }
  std::vector<reg::NamedValue> values;
  std::vector<std::string> names;
  // Values and subkeys are both read before the first line is printed, so a failure here leaves no
  // partial listing.
  if (long result = key.values(values)) return Fail(err, result, registry);
  if (long result = key.subkeys(names)) return Fail(err, result, registry);
  out << "\n" << key.name() << "\n";
  for (const auto& entry : values) PrintValue(out, entry);
  if (!names.empty()) out << "\n";
  for (const auto& name : names) out << key.name() << "\\" << name << "\n";
  return 0;
}

int Add(const Registry& registry, const Arguments& args, std::ostream& out, std::ostream& err) {
  if (args.path.empty()) {
    err << "ERROR: Values and subkeys are added below a root key, not to the root itself.\n";
    return 1;
  }
  // A type, data or separator describes a value, so one must be named. With none of these given,
  // add just creates the key.
  if ((args.type || args.data || args.separator) && !args.valueName) {
    err << kSyntaxError;
    return 1;
  }
  std::optional<Value> value;
  if (args.valueName) {
    auto type = args.type ? ParseTypeName(*args.type) : reg::ValueType::String;
    if (!type) {
      err << "ERROR: Unknown value type " << *args.type << ".\n";
      return 1;
    }
    // A separator splits the data of a REG_MULTI_SZ and has no meaning for other types; an empty
    // one could not divide anything.
    if (args.separator && (*type != reg::ValueType::MultiString || args.separator->empty())) {
      err << kSyntaxError;
      return 1;
    }
    std::string error;
    // The default separator is the two characters backslash and zero as typed on the command line,
    // not a NUL byte. Without /d the data is empty text. Parsing comes before the update, so bad
    // data is refused before the key is created.
    value = ParseData(*type, args.data.value_or(""), args.separator.value_or("\\0"), error);
    if (!value) {
      err << "ERROR: " << error << "\n";
      return 1;
    }
  }
  // Creating the key and setting its value belong to one change, so both run inside a single
  // update; the callback's error number comes back as its result.
  long result = registry.update([&]() -> long {
    Key key;
    if (long r = registry.createKey(args.hive, args.path, reg::access::kAllAccess, key)) return r;
    return value ? key.set(*args.valueName, *value) : kErrorSuccess;
  });
  if (result) return Fail(err, result, registry);
  out << ErrorMessage(kErrorSuccess) << "\n";
  return 0;
}

int Delete(const Registry& registry, const Arguments& args, std::ostream& out, std::ostream& err) {
  long result;
  if (args.valueName || args.allValues) {
    // /s speaks of subkeys, which a deletion of values leaves alone, so the combination is
    // refused.
    if (args.subkeys) {
      err << kSyntaxError;
      return 1;
    }
    result = registry.update([&]() -> long {
      Key key;
      if (long r = registry.openKey(args.hive, args.path, reg::access::kAllAccess, key)) return r;
      if (args.valueName) return key.deleteValue(*args.valueName);
      // The values are listed in full first, so the deletions do not disturb the list being gone
      // through.
      std::vector<reg::NamedValue> values;
      if (long r = key.values(values)) return r;
      for (const auto& entry : values)
        if (long r = key.deleteValue(entry.name)) return r;
      return kErrorSuccess;
    });
  } else {
    Key key;
    std::vector<std::string> names;
    // This check exists to give a clearer message. If the key cannot be opened or listed, it is
    // skipped and deleteKey's own result is reported.
    if (!args.subkeys &&
        registry.openKey(args.hive, args.path, reg::access::kRead, key) == kErrorSuccess &&
        key.subkeys(names) == kErrorSuccess && !names.empty()) {
      err << "ERROR: The key has subkeys; use /s to delete it with all its subkeys.\n";
      return 1;
    }
    result = registry.deleteKey(args.hive, args.path, args.subkeys);
  }
  if (result) return Fail(err, result, registry);
  out << ErrorMessage(kErrorSuccess) << "\n";
  return 0;
}

int Export(const Registry& registry, const Arguments& args, std::ostream& out, std::ostream& err) {
  // The whole text is gathered in memory first, so a walk that fails partway has not touched the
  // disk.
  std::string text = "REGEDIT4\n";
  long result = Walk(registry, args.hive, args.path, [&](const Key& key) -> long {
    std::vector<reg::NamedValue> values;
    if (long r = key.values(values)) return r;
    text += "\n[" + key.name() + "]\n";
    for (const auto& entry : values) text += ExportLine(entry.name, entry.value) + "\n";
    return kErrorSuccess;
  });
  if (result) return Fail(err, result, registry);
  text += "\n";
  // Written beside the target and renamed over it, so a failed export leaves no half file.
  std::string temporary = args.file + ".tmp" + std::to_string(getpid());
  {
    // The process id in the name keeps exports running at the same time apart: process 42 writes
    // out.reg as out.reg.tmp42. Being in the target's folder lets the rename replace the target in
    // one step.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffered text, so a full disk shows in the stream's state before the
    // rename is tried. Testing the stream earlier could let a short file replace a good one.
    file.close();
    if (!file || std::rename(temporary.c_str(), args.file.c_str()) != 0) {
      std::remove(temporary.c_str());
      err << "ERROR: Cannot write the file " << args.file << ".\n";
      return 1;
    }
  }
  out << ErrorMessage(kErrorSuccess) << "\n";
  return 0;
}

}  // namespace

int RunReg(const std::vector<std::string>& argv, const Registry& registry, std::ostream& out,
           std::ostream& err) {
  // Help is given when the switch stands alone; after an operation it is taken as a key name
  // instead.
  if (argv.size() == 1 && (IsSwitch(argv[0], "?") || IsSwitch(argv[0], "h"))) {
    out << kUsage;
    return 0;
  }
  if (argv.size() < 2) {
    err << kSyntaxError;
    return 1;
  }
  Arguments args;
  // Lowered once here, so the later comparisons, including those in ParseSwitches, can be exact:
  // "QUERY" becomes "query". The cast is needed because tolower is undefined for negative char
  // values.
  for (char c : argv[0]) args.operation += char(std::tolower((unsigned char)c));
  if (args.operation != "query" && args.operation != "add" && args.operation != "delete" &&
      args.operation != "export") {
    err << kSyntaxError;
    return 1;
  }
  if (!ParseKey(argv[1], args)) {
    err << "ERROR: Invalid key name " << argv[1] << ".\n";
    return 1;
  }
  std::size_t first = 2;
  if (args.operation == "export") {
    // Export takes exactly KEY and FILE. With first set to 3, ParseSwitches then finds nothing
    // left to read and succeeds.
    if (argv.size() != 3) {
      err << kSyntaxError;
      return 1;
    }
    args.file = argv[2];
    first = 3;
  }
  if (!ParseSwitches(argv, first, args)) {
    err << kSyntaxError;
    return 1;
  }
  if (args.operation == "query") return Query(registry, args, out, err);
  if (args.operation == "add") return Add(registry, args, out, err);
  if (args.operation == "delete") return Delete(registry, args, out, err);
  return Export(registry, args, out, err);
}

}  // namespace cvd::regtool
