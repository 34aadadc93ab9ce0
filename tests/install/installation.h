// A scratch installation of the suite: scripts/install run from this build into a prefix of
// the test's own, with a machine state folder, odbc.ini files, menu, desktop and boot unit
// folders of its own, so that nothing of the machine's own installation is touched.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "db/testing/db_test.h"
#include "platform/registry/registry.h"
#include "testsupport/run_program.h"
#include "testsupport/shell_quote.h"
#include "testsupport/temp_dir.h"
#include "testsupport/wait_for.h"

namespace cvd::install::testing {

namespace fs = std::filesystem;
using cvd::testing::ProgramResult;
using cvd::testing::RunProgram;

// An entry's owner, group and mode, as "uid:gid mode" (the mode in octal).
inline std::string OwnerAndMode(const struct stat& info) {
  std::ostringstream line;
  line << info.st_uid << ':' << info.st_gid << ' ' << std::oct << (info.st_mode & 07777);
  return line.str();
}

// What Contents() keeps of an entry: a file's bytes by their size and a digest, so that a
// failed comparison of two trees prints a short line an entry (owner:group, mode, size and the
// digest), not the bytes of every program installed. Two are the same when their bytes are:
// owner, group and mode are shown, not compared (Snapshot compares them). A case gives the bytes
// it expects of a file as text.
class Content {
 public:
  Content(const std::string& bytes = {})
      : size_(bytes.size()), digest_(std::hash<std::string>{}(bytes)) {
    shown_ = std::to_string(size_) + " " + digest();
  }
  Content(const char* bytes) : Content(std::string(bytes)) {}

  // The entry at `path`: a file by its bytes (by nothing without `withText`), a folder, a link
  // or a FIFO by nothing.
  static Content At(const fs::path& path, bool withText) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return {};
    const bool file = S_ISREG(info.st_mode);
    Content content(file && withText ? cvd::testing::FileText(path) : std::string());
    content.shown_ = OwnerAndMode(info);
    if (file) content.shown_ += " " + std::to_string(info.st_size);
    if (file && withText) content.shown_ += " " + content.digest();
    return content;
  }

  bool operator==(const Content& other) const {
    return size_ == other.size_ && digest_ == other.digest_;
  }
  friend std::ostream& operator<<(std::ostream& out, const Content& content) {
    return out << content.shown_;
  }

 private:
  std::string digest() const {
    std::ostringstream hex;
    hex << '#' << std::hex << std::setw(16) << std::setfill('0') << digest_;
    return hex.str();
  }

  std::size_t size_ = 0;
  std::size_t digest_ = 0;
  std::string shown_;
};

// Every entry below `root` by its path, a folder's with "/": a file by its bytes (see Content),
// a link, a FIFO of a running service by its path alone; without `withText`, every entry by its
// path alone.
inline std::map<std::string, Content> Contents(const fs::path& root, bool withText = true) {
  std::map<std::string, Content> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const bool folder = entry.is_directory() && !entry.is_symlink();
    entries[entry.path().string() + (folder ? "/" : "")] = Content::At(entry.path(), withText);
  }
  return entries;
}

// Someone other than root, for the cases about who may do what: the account nobody with its
// own group nogroup, which every Debian machine has, so that no case makes accounts of its own.
struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;
  std::string group;
};

inline std::optional<Account> Nobody() {
  const passwd* user = getpwnam("nobody");
  const group* own = user != nullptr ? getgrgid(user->pw_gid) : nullptr;
  if (own == nullptr) return std::nullopt;
  return Account{user->pw_uid, user->pw_gid, user->pw_name, own->gr_name};
}

// Owner, group, mode, size and time of change of every path below `root` (links by
// themselves), as "uid:gid mode size mtime".
inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  auto note = [&](const fs::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return;
    std::ostringstream line;
    line << OwnerAndMode(info) << ' ' << info.st_size << ' ' << info.st_mtim.tv_sec << '.'
         << info.st_mtim.tv_nsec;
    entries[path.string()] = line.str();
  };
  note(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) note(entry.path());
  return entries;
}

// The paths whose snapshot (or Contents) differs, one a line: "path: before -> after".
template <typename Entry>
std::string Differences(const std::map<std::string, Entry>& before,
                        const std::map<std::string, Entry>& after) {
  std::string text;
  auto at = [](const auto& map, const std::string& path) {
    auto found = map.find(path);
    if (found == map.end()) return std::string("(none)");
    std::ostringstream line;
    line << found->second;
    return line.str();
  };
  std::set<std::string> paths;
  for (const auto& [path, entry] : before) paths.insert(path);
  for (const auto& [path, entry] : after) paths.insert(path);
  for (const auto& path : paths) {
    const bool same = before.count(path) == after.count(path) &&
                      (!before.count(path) || before.at(path) == after.at(path));
    if (!same) text += path + ": " + at(before, path) + " -> " + at(after, path) + "\n";
  }
  return text;
}

inline constexpr std::uint16_t kAclUser = 0x02, kAclGroup = 0x08;
// Gives `folder` an access ACL (or the default ACL, `attribute` system.posix_acl_default) with
// one named entry (kAclUser or kAclGroup) of `perm` and the mask `mask`, as setfacl writes it.
inline void NamedAcl(const fs::path& folder, std::uint16_t tag, std::uint32_t id,
                     std::uint16_t perm, std::uint16_t mask,
                     const char* attribute = "system.posix_acl_access") {
  std::vector<char> bytes;
  auto add = [&](std::uint16_t entryTag, std::uint16_t entryPerm, std::uint32_t entryId) {
    const std::size_t at = bytes.size();
    bytes.resize(at + 8);
    std::memcpy(bytes.data() + at, &entryTag, 2);
    std::memcpy(bytes.data() + at + 2, &entryPerm, 2);
    std::memcpy(bytes.data() + at + 4, &entryId, 4);
  };
  const std::uint32_t version = 2, none = 0xffffffff;
  bytes.resize(4);
  std::memcpy(bytes.data(), &version, 4);
  add(0x01, 7, none);
  if (tag == kAclUser) add(tag, perm, id);
  add(0x04, 5, none);
  if (tag == kAclGroup) add(tag, perm, id);
  add(0x10, mask, none);
  add(0x20, 5, none);
  ASSERT_EQ(setxattr(folder.c_str(), attribute, bytes.data(), bytes.size(), 0), 0)
      << folder << ": " << std::strerror(errno);
}

class Installation {
 public:
  // Where the user's odbc.ini lies: the system's own file in the installation's ODBC folder
  // (ODBCINI names it), a file of its own there that is not made yet, or where unixODBC looks
  // without ODBCINI: the account's home folder, which a scratch folder covers for every program
  // this installation runs (each in a mount namespace of its own).
  enum class UserOdbc { SystemFile, OwnFile, Home };

  explicit Installation(UserOdbc userOdbc = UserOdbc::SystemFile) : userOdbc_(userOdbc) {
    for (const auto& folder : {odbc(), data(), desktop(), unitDir(), home()})
      fs::create_directories(folder);
    db::testing::PrepareOdbcFolder(odbc());
  }

  // The scratch folder that holds all of it.
  fs::path root() const { return dir_.path(); }

  // Where the suite goes, and where the set-up puts what it makes outside of it.
  fs::path prefix() const { return dir_ / "opt" / "halcyra"; }
  fs::path bin() const { return prefix() / "bin"; }
  fs::path lib() const { return prefix() / "lib"; }
  fs::path share() const { return prefix() / "share" / "halcyra"; }
  fs::path state() const { return dir_ / "state"; }
  fs::path odbc() const { return dir_ / "odbc"; }
  fs::path data() const { return dir_ / "xdg"; }
  fs::path menu() const { return data() / "applications"; }
  fs::path icons() const { return data() / "icons" / "hicolor"; }
  fs::path desktop() const { return dir_ / "Desktop"; }
  fs::path unitDir() const { return dir_ / "systemd"; }
  fs::path unit() const { return unitDir() / "halcyra.service"; }
  fs::path home() const { return dir_ / "home"; }
  fs::path userOdbcIni() const {
    switch (userOdbc_) {
      case UserOdbc::OwnFile:
        return dir_ / "user.odbc.ini";
      case UserOdbc::Home:
        return home() / ".odbc.ini";
      default:
        return odbc() / "odbc.ini";
    }
  }

  // The environment every program of this installation runs with.
  std::map<std::string, std::string> environment() const {
    std::map<std::string, std::string> env{{"CVD_ROOT", state().string()},
                                           {"ODBCSYSINI", odbc().string()},
                                           {"XDG_DATA_DIRS", data().string()},
                                           {"XDG_DESKTOP_DIR", desktop().string()},
                                           {"CVD_UNIT_DIR", unitDir().string()}};
    if (userOdbc_ != UserOdbc::Home) env["ODBCINI"] = userOdbcIni().string();
    return env;
  }

  // Runs a program as this installation's programs run: with the scratch home folder over the
  // account's own where the user's odbc.ini lies there.
  ProgramResult run(const std::string& program, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env) const {
    if (userOdbc_ != UserOdbc::Home) return RunProgram(program, args, env);
    const passwd* account = getpwuid(geteuid());
    std::vector<std::string> command{"--mount",
                                     "--propagation",
                                     "private",
                                     "--",
                                     "/bin/sh",
                                     "-c",
                                     "mount --bind \"$0\" \"$1\" && shift && exec \"$@\"",
                                     home().string(),
                                     account != nullptr ? account->pw_dir : "/root",
                                     program};
    command.insert(command.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/unshare", command, env);
  }

  // scripts/install from this build, neither building nor starting the services.
  ProgramResult install(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args{"--no-start"};
    args.insert(args.end(), more.begin(), more.end());
    return installFromBuild(args, environment());
  }
  // scripts/install from this build, starting the services (without systemd: by kxsc boot)
  // with these variables besides the installation's, which the services inherit.
  ProgramResult installAndStart(const std::map<std::string, std::string>& more,
                                const std::vector<std::string>& args = {}) const {
    auto env = environment();
    env.insert(more.begin(), more.end());
    return installFromBuild(args, env);
  }
  // scripts/install --uninstall, with the uninstall program of this build. With an answer the
  // uninstall runs on a terminal, where its question is asked and answered so; without one it
  // has no terminal, which keeps the settings.
  ProgramResult uninstall(const std::string& answer = {}) const {
    std::vector<std::string> command{Script(),      "--uninstall", "--build",
                                     CVD_BUILD_DIR, "--prefix",    prefix().string()};
    if (answer.empty()) return run(Script(), {command.begin() + 1, command.end()}, environment());
    std::string line;
    for (const auto& word : command) line += cvd::testing::ShellQuote(word) + " ";
    return run("/bin/sh",
               {"-c", "printf '%s\\n' \"$1\" | script -qec \"$2\" /dev/null", "sh", answer, line},
               environment());
  }

  // Gives the whole scratch folder to `account`, as a user's own folders are theirs.
  void handTo(const Account& account) const {
    fs::permissions(root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    RunProgram("/bin/chown", {"-R", std::to_string(account.uid) + ":" + std::to_string(account.gid),
                              root().string()});
  }
  // Lets every account reach the scratch folder (mkdtemp makes it root's alone).
  void openToEveryone() const {
    fs::permissions(root(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  }

  // Runs a program as `account`, with the variables of `unset` taken out of its environment,
  // and its temporary files in /tmp where `env` names no folder (the caller's TMPDIR may be a
  // private one, as pam_tmpdir sets it). The build folder is seen through an overlay that the
  // account may write (cmake --install writes its list of files there, install_manifest.txt, which
  // root's installs left root's), in a mount namespace of the program's own: the build itself stays
  // as it is.
  ProgramResult runAs(const Account& account, const std::string& program,
                      const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env,
                      const std::vector<std::string>& unset = {}) const {
    // The overlay's writable layer on a file system of its own (the folder it is in may be an
    // overlay itself, which cannot be one).
    std::vector<std::string> command{
        "--mount",
        "--propagation",
        "private",
        "--",
        "/bin/sh",
        "-c",
        "mount -t tmpfs -o size=16m none \"$1\" && mkdir \"$1/upper\" \"$1/work\" && "
        "chown \"$2\" \"$1/upper\" && "
        "mount -t overlay overlay -o \"lowerdir=$0,upperdir=$1/upper,workdir=$1/work\" \"$0\" "
        "&& rm -f \"$0/install_manifest.txt\" && shift 2 && exec \"$@\"",
        CVD_BUILD_DIR,
        overlay_.path().string(),
        std::to_string(account.uid),
        "/usr/bin/setpriv",
        "--reuid=" + std::to_string(account.uid),
        "--regid=" + std::to_string(account.gid),
        "--clear-groups",
        "--",
        "/usr/bin/env"};
    for (const auto& name : unset) command.insert(command.end(), {"-u", name});
    command.push_back(program);
    command.insert(command.end(), args.begin(), args.end());
    auto withTmp = env;
    withTmp.emplace("TMPDIR", P_tmpdir);
    return RunProgram("/usr/bin/unshare", command, withTmp);
  }
  // scripts/install from this build as `account`, for the user itself (--scope user), not
  // starting the services, with the variables of `more` over the installation's.
  ProgramResult installAs(const Account& account, const std::map<std::string, std::string>& more,
                          const std::vector<std::string>& unset = {}) const {
    auto env = environment();
    for (const auto& [name, value] : more) env[name] = value;
    for (const auto& name : unset) env.erase(name);
    return runAs(account, Script(),
                 {"--no-build", "--no-start", "--build", CVD_BUILD_DIR, "--prefix",
                  prefix().string(), "--scope", "user"},
                 env, unset);
  }
  // The installation's uninstall program as `account`, without a terminal (the settings stay).
  ProgramResult uninstallAs(const Account& account,
                            const std::map<std::string, std::string>& more = {}) const {
    auto env = environment();
    env.insert(more.begin(), more.end());
    return runAs(account, (bin() / "halcyra-uninstall").string(), {}, env);
  }
  // A program of the installation, as root, with its environment.
  ProgramResult program(const std::string& name, const std::vector<std::string>& args) const {
    return RunProgram((bin() / name).string(), args, environment());
  }

  reg::Registry registry() const { return reg::Registry::Open(state()); }

  // One value of HKLM as text (DWORDs in decimal); empty when missing.
  std::string value(const std::string& key, const std::string& name) const {
    reg::Key open;
    reg::Value data;
    auto store = registry();
    if (store.openKey(reg::Hive::LocalMachine, key, reg::access::kRead, open) != 0 ||
        open.query(name, data) != 0)
      return {};
    if (auto dword = data.dword()) return std::to_string(*dword);
    return data.text().value_or("");
  }

 private:
  ProgramResult installFromBuild(const std::vector<std::string>& more,
                                 const std::map<std::string, std::string>& env) const {
    std::vector<std::string> args{"--no-build", "--build", CVD_BUILD_DIR, "--prefix",
                                  prefix().string()};
    args.insert(args.end(), more.begin(), more.end());
    return run(Script(), args, env);
  }
  static std::string Script() { return std::string(CVD_SOURCE_DIR) + "/scripts/install"; }
  UserOdbc userOdbc_;
  cvd::testing::TempDir dir_{cvd::testing::Reach::OtherAccounts};  // nobody runs in it
  cvd::testing::TempDir overlay_;
};

// Puts the install's records where an earlier version kept them: in the state folder itself,
// which the administrators' group writes.
inline void MoveRecordsToTheStateFolder(const fs::path& state) {
  const fs::path records = state / "records";
  for (const auto& entry : fs::directory_iterator(records))
    fs::rename(entry.path(), state / entry.path().filename());
  fs::remove(records);
}

// Root's installation whose administrators' group is that of a member, nobody (its group
// nogroup), for the cases of what a member of the group can make root do. A case deriving from
// it returns from its own SetUp where this one skipped or failed.
class MemberInstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    auto account = Nobody();
    if (!account) GTEST_SKIP() << "no account nobody";
    member_ = *account;
    tree_.openToEveryone();
    auto installed = install();
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  }

  // Root's install, or update, with the member's group as the administrators'.
  ProgramResult install() const {
    return tree_.installAndStart({{"CVD_ADMIN_GROUP", member_.group}}, {"--no-start"});
  }

  Account member_;
  Installation tree_;
};

}  // namespace cvd::install::testing
