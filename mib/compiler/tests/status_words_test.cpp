// The STATUS words of SMIv1 and SMIv2 modules, through mosy and MpCompileFile, to the status
// codes the store keeps.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "mib/oidforge/compile_exports.h"
#include "mib/oidforge/store_exports.h"
#include "mib/store/tree_queries.h"
#include "mib/testsupport/mosy_fixture.h"

namespace cvd::mib::testing {
namespace {

// Both modules are compiled through the address of one store_ pointer, so they end up in a single
// store, which the destructor releases.
class StatusWordsTest : public MosyFolderTest {
 protected:
  ~StatusWordsTest() override { MpReleaseMasterMib(store_); }
  _MIB_LIST* store_ = nullptr;
};

// One scalar per status word, below enterprises 32473 `arc`.
std::string ModuleWithStatuses(bool smiV1, const std::string& name, int arc,
                               const std::vector<std::string>& words) {
  std::string text = name + " DEFINITIONS ::= BEGIN\nIMPORTS\n";
  // The status words allowed depend on the macro: RFC-1212 defines OBJECT-TYPE for SMIv1,
  // SNMPv2-SMI for SMIv2, so the imports must match the words.
  text += smiV1 ? "  enterprises FROM RFC1155-SMI OBJECT-TYPE FROM RFC-1212;\n"
                : "  OBJECT-TYPE, enterprises, Integer32 FROM SNMPv2-SMI;\n";
  text += "cvdStatus OBJECT IDENTIFIER ::= { enterprises 32473 " + std::to_string(arc) + " }\n";
  for (std::size_t i = 0; i < words.size(); ++i) {
    text += "cvd" + words[i] + " OBJECT-TYPE\n";
    text += smiV1 ? "  SYNTAX INTEGER\n  ACCESS read-only\n"
                  : "  SYNTAX Integer32\n  MAX-ACCESS read-only\n";
    // Arcs start at 1: with arc 70, "mandatory" is the first word and cvdmandatory becomes
    // 1.3.6.1.4.1.32473.70.1.
    text += "  STATUS " + words[i] + "\n  DESCRIPTION \"s\"\n  ::= { cvdStatus " +
            std::to_string(i + 1) + " }\n";
  }
  return text + "END\n";
}

TEST_F(StatusWordsTest, EachWordHasItsStoreCode) {
  struct Case {
    bool smiV1;
    const char* word;
    std::uint8_t code;
  };
  // "optional" has no code of its own in the store; it is expected to share the one of
  // "mandatory".
  const Case cases[] = {
      {true, "mandatory", kStatusMandatory},   {true, "optional", kStatusMandatory},
      {true, "deprecated", kStatusDeprecated}, {true, "obsolete", kStatusObsolete},
      {false, "current", kStatusCurrent},      {false, "deprecated", kStatusDeprecated},
      {false, "obsolete", kStatusObsolete},
  };
  // SMIv1 must come first: the lookups below count on module ids 1 and 2 in compile order.
  for (bool smiV1 : {true, false}) {
    std::vector<std::string> words;
    for (const Case& c : cases) {
      if (c.smiV1 == smiV1) words.push_back(c.word);
    }
    std::string name = smiV1 ? "CVD-STATUS-V1-MIB" : "CVD-STATUS-V2-MIB";
    std::string file = (dir_ / (name + ".mib")).string();
    // The temporary stream closes at the end of this statement, so the text is on disk before mosy
    // reads it.
    std::ofstream(file) << ModuleWithStatuses(smiV1, name, smiV1 ? 70 : 71, words);
    ASSERT_EQ(Mosy({file}).exitCode, 0) << Log();
    ASSERT_EQ(MpCompileFile("mymibs.def", &store_), MP_SUCCESS) << Log();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.smiV1 ? "SMIv1 " : "SMIv2 ") + c.word);
    std::string name = std::string("cvd") + c.word;
    std::uint32_t moduleId = c.smiV1 ? 1 : 2;
    // cvddeprecated and cvdobsolete exist in both modules, so the name alone would not tell which
    // node is meant.
    MibNode* node = FindNodeInModule(name, moduleId, store_->root.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(AttributeStatus(node->attributes), c.code);
  }
}

}  // namespace
}  // namespace cvd::mib::testing
