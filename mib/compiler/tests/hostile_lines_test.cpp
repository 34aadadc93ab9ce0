// Definitions files come from outside the library: whatever a line holds, the compile ends
// with a verdict, and the store it leaves can still be saved.
#include <gtest/gtest.h>

#include <random>

#include "mib/compiler/tests/compile_fixture.h"
#include "mib/store/mib_error.h"
#include "mib/store/store_codec.h"

namespace cvd::mib::testing {
namespace {

// The endings cover success, recompile and the failures that come after the file was opened. Only
// the end is compared, since a name or a count of warnings before it varies with the text.
bool EndsWithAVerdict(const std::string& log) {
  for (const char* verdict : {"mib inserted.\n", "Recompiled.\n", "Error: General error.\n",
                              "before this.\n", "defined first.\n", "different oid.\n"}) {
    if (log.ends_with(verdict)) return true;
  }
  return false;
}

// The ASSERT in the helper leaves just the helper, not the calling test, so a caller that loops
// has to ask for failures itself.
class HostileLines : public CompileTest {
 protected:
  // Compiles the text as a new module over a fresh base and checks what it leaves.
  // `newModule`: the text names no module of the store, so a failure rolls it back.
  void CompileOverBase(const std::string& text, bool newModule = true) {
    // A fresh store for each text keeps one case from affecting the next and makes the module and
    // node counts below exact.
    store_ = _MIB_LIST();
    ASSERT_EQ(Compile(kBaseDefinitions), MP_SUCCESS);
    TakeLog();
    // The text follows this %mib line, so its lines belong to HOSTILE-MIB unless it holds a %mib
    // line of its own.
    MP_STATUS status = Compile("%mib HOSTILE-MIB\n" + text);
    EXPECT_TRUE(status == MP_SUCCESS || status == MP_GENERAL_ERROR ||
                status == MP_IMPORTS_NOT_COMPILED || status == MP_INCOMPLETE_MIB)
        << status;
    std::string log = TakeLog();
    EXPECT_TRUE(log.starts_with("Adding mib...\n")) << log.substr(0, 200);
    // At most the last 200 characters are shown, as a hostile line can make the log very long.
    EXPECT_TRUE(EndsWithAVerdict(log)) << log.substr(log.size() > 200 ? log.size() - 200 : 0);
    try {
      SerializeStore(store_);
    } catch (const MibError& error) {
      ADD_FAILURE() << "the store cannot be saved: " << error.what();
    }
    // After a rollback the base is left alone: one module, and 14 nodes below the root.
    if (status != MP_SUCCESS && newModule) {
      EXPECT_EQ(store_.modules.size(), 1u);
      EXPECT_EQ(store_.root->total, 14u);
    }
  }
};

TEST_F(HostileLines, EveryLineEndsInAVerdictAndASaveableStore) {
  // The base OID has 11 characters and each step adds two, so the loop ends at 251 characters and
  // 126 arcs.
  std::string deepOid = "1.3.6.1.4.1";
  while (deepOid.size() < 250) deepOid += ".1";
  // substr(11) drops the base prefix, so the second deep OID has 251 + 240 = 491 characters and
  // tests a word of that length. The line with a NUL is given its length of 28, which keeps the
  // text after the NUL.
  const std::string lines[] = {
      std::string(5000, 'x'),
      std::string(3000, ' ') + "%node far 1.3.6.1.4.1.3",
      "%node " + std::string(1000, 'n') + " 1.3.6.1.4.1.3",
      "%leaf l 1.3.6.1.4.1.3 " + std::string(400, 'S') + " read-only current --" +
          std::string(800, 'd'),
      "%trap " + std::string(300, 't') + " 1.3.6.1.4.1 1 --" + std::string(900, '-'),
      "%mib " + std::string(300, 'M'),
      "%node deep " + deepOid,
      "%node deep " + deepOid + deepOid.substr(11),
      "%node",
      "%leaf",
      "%ev",
      "%es",
      "%trap",
      "%trvar",
      "%imports",
      "%textconv",
      "%module",
      "%node x 1..3",
      "%node x 1.3.",
      "%node x .1",
      "%node x -1",
      "%node x 1.03.6",
      "%node x 1.3.6.1.99999999999",
      "%node x 4294967295",
      "%node x 1.3.6.1.4.1.4294967295.1",
      "%module m 1.3.x",
      "%module m enterprises",
      "%node x enterprises.",
      "%node x enterprises..1",
      "%leaf x 1.3.6.1.4.1.1 Loop read-only current",
      "%ev enterprises label -99999999999999",
      "%trap t 1.3.6.1.4.1 99999999999999999999 --big",
      "%trvar t 1.3.6.1.4.1",
      std::string("%node nul\0byte 1.3.6.1.4.1.3", 28),
      "%node cr 1.3.6.1.4.1.3\r",
      "\x01\x02\xff\xfe %node \x80\x81 1",
      "%node \xff\xfe 1.3.6.1.4.1.3",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line.substr(0, 80));
    // The two conventions name each other, so the line with syntax Loop meets an endless chain.
    CompileOverBase("%textconv Loop Loop2\n%textconv Loop2 Loop\n" + line + "\n");
  }
}

TEST_F(HostileLines, RandomLinesNeverBreakTheCompiler) {
  // The fixed seed gives the same files on each run, so a failure can be repeated.
  std::mt19937 random(20261214);
  const char* keywords[] = {"%mib",   "%node",    "%module", "%table",    "%row",
                            "%leaf",  "%ev",      "%es",     "%textconv", "%trap",
                            "%trvar", "%imports", "%n0",     "junk",      ""};
  const char* words[] = {"1",
                         "1.3.6.1.4.1",
                         "1.3.6.1.4.1.3",
                         "0",
                         "0.0",
                         "enterprises.2",
                         "system.7",
                         "sysDescr",
                         "BASE-MIB",
                         "HOSTILE-MIB",
                         "INTEGER",
                         "Loop",
                         "TruthValue",
                         "read-only",
                         "current",
                         "--",
                         "-1",
                         "9999999999",
                         "",
                         "x.y",
                         ".",
                         "\t",
                         "1.3.6.1.4.1.3.0.1"};
  // Takes the table by reference, as std::size needs the array and not a pointer.
  auto pick = [&](auto& table) { return table[random() % std::size(table)]; };
  for (int file = 0; file < 200; ++file) {
    std::string text;
    for (int line = 0; line < 25; ++line) {
      text += pick(keywords);
      // A line gets 0 to 6 words, so it may have too few or too many for its keyword.
      for (int word = random() % 7; word > 0; --word) text += std::string(" ") + pick(words);
      // About one line in ten ends in an arbitrary byte, which may be a NUL or a further newline.
      if (random() % 10 == 0) text += static_cast<char>(random() % 256);
      text += '\n';
    }
    SCOPED_TRACE(text);
    // The tables hold %mib and BASE-MIB, so a file may recompile the base module; a failure then
    // need not roll back, and the counts are not checked.
    CompileOverBase(text, false);
    // Stops at the first bad file, so the report shows that one text.
    if (HasFatalFailure() || HasNonfatalFailure()) break;
  }
}

}  // namespace
}  // namespace cvd::mib::testing
