/*
 * Checks the store codec from both sides: the exact bytes that SerializeStore writes, and what
 * ParseStore accepts, rebuilds or refuses. The damage tests share one pattern: serialize a good
 * store, alter a copy at a known offset and expect MP_READ_FAILED. Their offsets depend on the
 * exact contents of the small stores they start from, so a changed text or list there shifts the
 * positions after it. Other tests write, load and write again, and compare the bytes.
 */
#include "mib/store/store_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mib/store/mib_error.h"
#include "mib/store/mib_tree.h"
#include "mib/store/tests/store_fixture.h"
#include "mib/store/tree_queries.h"

namespace cvd::mib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::Define;
using testing::kPlainNode;
using testing::MinimalStore;
using testing::SampleStore;

// Does no range check, so callers first make sure that the bytes reach `from + count`.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

// Overwrites in place, low byte first as in the file, and leaves the size of the file unchanged.
void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = (value >> (8 * i)) & 0xff;
}
void PutU16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = value & 0xff;
  bytes[at + 1] = value >> 8;
}

// The status ParseStore ends with: 0 when it reads the bytes.
MP_STATUS ParseStatus(const Bytes& bytes) {
  return testing::StatusOf([&] { ParseStore(bytes); });
}

TEST(StoreCodec, MinimalStoreHasTheFileLayoutByteForByte) {
  Bytes bytes = SerializeStore(*MinimalStore());

  // 56 is the header (16), the size table (20) and the count table (20); 262 is the one community.
  // The node takes 41: its header (16), the definition header (20), "iso" with its zero (4) and an
  // empty description (1).
  ASSERT_EQ(bytes.size(), 56u + 262u + 41u);
  EXPECT_EQ(Slice(bytes, 0, 16),
            (Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0x0F, 0x0F, 0x0F, 0x0F, 0x14, 0, 0, 0}));
  // Ten 16-bit sizes, low byte first: 06 01 is 262 for a community and 4C 01 is 332 for a module.
  EXPECT_EQ(Slice(bytes, 16, 20), (Bytes{0x14, 0, 0x06, 0x01, 0x4C, 0x01, 0x0C, 0, 0x10, 0,  //
                                         0x14, 0, 0x08, 0,    0x1C, 0,    0x04, 0, 0x04, 0}));
  // One community, no modules, no textual conventions, one node and no traps.
  EXPECT_EQ(Slice(bytes, 36, 20),
            (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));

  // Starts as all zeros, so the comparison also covers the padding after the name.
  Bytes community(262, 0);
  community[0] = 1;
  std::string publicName = "public";
  std::copy(publicName.begin(), publicName.end(), community.begin() + 2);
  EXPECT_EQ(Slice(bytes, 56, 262), community);

  // The node iso: its header, its one definition's header, its name and its description.
  EXPECT_EQ(Slice(bytes, 318, 16), (Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0}));
  // In order: name length 4, description length 1, module 1, the attributes as 0x06010005, and
  // flag 1. Both lengths count the terminating zero, so the empty description has length 1.
  EXPECT_EQ(Slice(bytes, 334, 20), (Bytes{0x04, 0,    0,    0,    0x01, 0, 0, 0, 0x01, 0, 0, 0,  //
                                          0x05, 0x00, 0x01, 0x06, 0x01, 0, 0, 0}));
  EXPECT_EQ(Slice(bytes, 354, 4), (Bytes{0x69, 0x73, 0x6F, 0x00}));
  EXPECT_EQ(Slice(bytes, 358, 1), (Bytes{0x00}));
}

TEST(StoreCodec, SaveLoadSaveIsByteIdentical) {
  Bytes first = SerializeStore(*SampleStore());
  std::unique_ptr<_MIB_LIST> loaded = ParseStore(first);
  // Equal bytes cover the order and content of all that is stored; the checks below look at the
  // loaded objects themselves.
  EXPECT_EQ(SerializeStore(*loaded), first);

  // The lists come back in their order, and the tree with its counts and parents.
  ASSERT_EQ(loaded->modules.size(), 3u);
  EXPECT_EQ(loaded->modules[2].name, "ACME-MIB");
  EXPECT_EQ(loaded->modules[2].oid, "1.3.6.1.4.1.99999");
  ASSERT_EQ(loaded->textualConventions.size(), 3u);
  EXPECT_EQ(loaded->textualConventions[0].enums[1].label, "false");
  ASSERT_EQ(loaded->traps.size(), 2u);
  EXPECT_EQ(loaded->traps[0].variables, std::vector<std::string>{"acmePortState"});
  EXPECT_EQ(loaded->traps[1].modules, (std::vector<std::uint32_t>{3, 1}));
  // The total leaves out the root itself, so the tree has 16 nodes below and including it.
  EXPECT_EQ(loaded->root->total, 15u);
  MibNode* column = FindNodeGivenOid("1.3.6.1.4.1.99999.1.1.1", loaded->root.get());
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(ConstructOid(*column), "1.3.6.1.4.1.99999.1.1.1");
  // The largest 32-bit value must come back unchanged.
  EXPECT_EQ(column->enums.back().value, 0xffffffffu);
  EXPECT_EQ(AttributeStatus(column->attributes), kStatusDeprecated);
}

// A store whose one node carries the given definitions, newest first.
std::unique_ptr<_MIB_LIST> StoreWithDefinitions(std::vector<_MIB_NODE_DEF> definitions) {
  auto store = MinimalStore();
  // Replaces the definition that MinimalStore gave its node, so only the given ones are written.
  store->root->definitions = std::move(definitions);
  return store;
}

TEST(StoreCodec, LoadedNodeShowsItsNewestDefinitionTheLongestDescriptionAndAKnownSyntax) {
  // The newest definition lacks a known syntax and has the shorter description, so the loaded node
  // has to combine both: name, kind, access and status from module 2, syntax and description from
  // module 1.
  auto store = StoreWithDefinitions({
      {2, MakeAttributes(kKindScalar, kAccessReadOnly, kStatusCurrent, kSyntaxUnknown), 1, "isoTwo",
       "mid"},
      {1, MakeAttributes(kKindNode, kAccessNone, kStatusMandatory, kSyntaxString), 1, "iso",
       "the longest"},
  });
  Bytes bytes = SerializeStore(*store);
  // The node header starts at 318 and takes 16 bytes; 8 bytes into the definition header after it
  // lies the low byte of the module id.
  EXPECT_EQ(bytes[318 + 16 + 8], 2) << "the newest definition is written first";

  auto loaded = ParseStore(bytes);
  const MibNode& node = *loaded->root;
  EXPECT_EQ(node.name, "isoTwo");
  EXPECT_EQ(node.description, "the longest");
  EXPECT_EQ(node.attributes,
            MakeAttributes(kKindScalar, kAccessReadOnly, kStatusCurrent, kSyntaxString));
  ASSERT_EQ(node.definitions.size(), 2u);
  EXPECT_EQ(node.definitions[1].name, "iso");

  // Both descriptions have three characters, so the first definition's must win.
  auto tie = ParseStore(SerializeStore(*StoreWithDefinitions({
      {2, kPlainNode, 1, "b", "abc"},
      {1, kPlainNode, 1, "a", "xyz"},
  })));
  EXPECT_EQ(tie->root->description, "abc");
}

TEST(StoreCodec, HeadersOfOtherFilesAreRefused) {
  Bytes good = SerializeStore(*MinimalStore());
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  } cases[] = {
      {"version 2", 0, 2},
      {"version 0", 0, 0},
      {"another magic", 8, 0x0F0F0F0E},
      {"a larger size table", 12, 22},
      {"a smaller size table", 12, 18},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so one header word at a time is wrong.
    Bytes bytes = good;
    PutU32(bytes, c.at, c.value);
    EXPECT_EQ(ParseStatus(bytes), MP_READ_FAILED) << c.what;
  }
  EXPECT_EQ(ParseStatus({}), MP_READ_FAILED) << "an empty file";
  // A complete and valid header with nothing after it: reading stops at the size table.
  EXPECT_EQ(ParseStatus(Bytes(good.begin(), good.begin() + 16)), MP_READ_FAILED);
}

// A store with one record of every kind, whose byte offsets the damage table below names.
std::unique_ptr<_MIB_LIST> OneOfEachStore() {
  auto store = std::make_unique<_MIB_LIST>();
  store->communities.push_back({1, "public"});
  store->modules.push_back({1, "M", "1.3"});
  store->textualConventions.push_back({1, "INTEGER", "T", {{1, "a"}}});
  store->traps.push_back({"t", "e", "1.3", 1, "d", {"v"}, {1}});
  Define(*store, "1", 1, "iso", kPlainNode, "x").enums = {{1, "a"}};
  // Fills in the tree's counts, as Define has just added a node.
  CountNodes(store->root.get());
  return store;
}

// Offsets in OneOfEachStore's file.
constexpr std::size_t kCounts = 36, kCommunity = 56, kModule = 318, kConvention = 650,
                      kConventionEnum = 672, kTrap = 682, kTrapVariable = 720, kTrapModule = 726,
                      kNode = 730, kDefinition = 746, kNodeEnum = 772, kFileSize = 782;

TEST(StoreCodec, FileCutAnywhereIsDamaged) {
  Bytes whole = SerializeStore(*OneOfEachStore());
  // Guards the offsets above. The module starts at 56 + 262 = 318 and the convention at 318 + 332
  // = 650. The convention takes 12 + 8 + 2 = 22 bytes, so its enumeration is at 672. The trap at
  // 682 takes 28 + 10, so its variable is at 720. The node at 730 takes 52 bytes and ends the file
  // at 782.
  ASSERT_EQ(whole.size(), kFileSize);
  // Tries each shorter length, from the empty file to one byte missing, so cuts inside a record
  // and on a boundary between records are both covered.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_EQ(ParseStatus(Bytes(whole.begin(), whole.begin() + size)), MP_READ_FAILED)
        << "cut to " << size << " bytes";
  }
  // The same for a file with many nodes: a cut after a whole top-level subtree included.
  Bytes sample = SerializeStore(*SampleStore());
  for (std::size_t size = 0; size < sample.size(); ++size) {
    ASSERT_EQ(ParseStatus(Bytes(sample.begin(), sample.begin() + size)), MP_READ_FAILED)
        << "cut to " << size << " bytes";
  }
  Bytes longer = whole;
  longer.push_back(0);
  EXPECT_EQ(ParseStatus(longer), MP_READ_FAILED) << "a byte after the last node";
}

TEST(StoreCodec, RecordSizesThatDoNotFitAreDamage) {
  Bytes good = SerializeStore(*OneOfEachStore());
  // Spelled out here instead of taken from layout::kMinRecordSizes, so a changed limit there is
  // noticed by this test.
  const std::uint16_t smallest[] = {20, 3, 73, 12, 16, 20, 6, 28, 4, 4};
  for (std::size_t i = 0; i < 10; ++i) {
    // The size table starts at byte 16, right after the header, with two bytes for each entry.
    std::size_t at = 16 + 2 * i;
    std::uint16_t size = good[at] | good[at + 1] << 8;
    // One above the written size, one below the smallest allowed, and both extremes. For the
    // module record these are 333, 72, 0 and 65535.
    for (std::uint16_t altered : {std::uint16_t(size + 1), std::uint16_t(smallest[i] - 1),
                                  std::uint16_t(0), std::uint16_t(0xffff)}) {
      Bytes bytes = good;
      PutU16(bytes, at, altered);
      EXPECT_EQ(ParseStatus(bytes), MP_READ_FAILED) << "size " << i << " set to " << altered;
    }
  }
}

TEST(StoreCodec, TextLengthsAndCountsThatDoNotFitAreDamage) {
  Bytes good = SerializeStore(*OneOfEachStore());
  // Shows that the unaltered file loads, so each failure below comes from the one altered field.
  ASSERT_EQ(ParseStatus(good), MP_SUCCESS);
  struct Field {
    const char* what;
    std::size_t at;
    int width;
  } fields[] = {
      {"community count", kCounts, 4},
      {"module count", kCounts + 4, 4},
      {"convention count", kCounts + 8, 4},
      {"node count", kCounts + 12, 4},
      {"trap count", kCounts + 16, 4},
      {"convention syntax length", kConvention + 4, 2},
      {"convention name length", kConvention + 6, 2},
      {"convention enumeration count", kConvention + 8, 4},
      {"convention label length", kConventionEnum + 4, 2},
      {"trap description length", kTrap + 4, 4},
      {"enterprise name length", kTrap + 8, 4},
      {"enterprise OID length", kTrap + 12, 4},
      {"trap name length", kTrap + 16, 4},
      {"trap variable count", kTrap + 20, 4},
      {"trap module count", kTrap + 24, 4},
      {"trap variable length", kTrapVariable, 4},
      {"node total", kNode + 4, 4},
      {"node child count", kNode + 8, 4},
      {"node definition count", kNode + 12, 2},
      {"node enumeration count", kNode + 14, 2},
      {"node name length", kDefinition, 4},
      {"node description length", kDefinition + 4, 4},
      {"node label length", kNodeEnum + 4, 2},
  };
  for (const Field& field : fields) {
    std::uint32_t value = field.width == 2 ? (good[field.at] | good[field.at + 1] << 8)
                                           : (good[field.at] | good[field.at + 1] << 8 |
                                              good[field.at + 2] << 16 | good[field.at + 3] << 24);
    std::uint32_t max = field.width == 2 ? 0xffff : 0xffffffff;
    // A node count of 0 leaves the node's 52 bytes unread, which is refused as leftover bytes; a
    // count of 2 makes the reader ask for a header past the end of the file.
    for (std::uint32_t altered : {std::uint32_t(0), max, value + 1, value - 1}) {
      // Skips values that change nothing or do not fit the field. The node total is 0, so its
      // candidate 0 is dropped, while `value - 1` wraps to 0xffffffff and is tried.
      if (altered == value || altered > max) continue;
      Bytes bytes = good;
      if (field.width == 2) {
        PutU16(bytes, field.at, static_cast<std::uint16_t>(altered));
      } else {
        PutU32(bytes, field.at, altered);
      }
      EXPECT_EQ(ParseStatus(bytes), MP_READ_FAILED) << field.what << " set to " << altered;
    }
  }
}

TEST(StoreCodec, TextsThatDoNotEndWhereTheirLengthSaysAreDamage) {
  Bytes good = SerializeStore(*OneOfEachStore());
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  } cases[] = {
      {"community name without its zero", kCommunity + 2, 'x'},  // "public" and 254 more zeros
      {"a zero inside a convention's syntax", kConvention + 12 + 2, 0},
      {"a trap name without its zero", kTrapVariable - 1, 'x'},
      {"a zero inside a node name", kDefinition + 20 + 1, 0},
      {"a definition flag above 16 bits", kDefinition + 18, 1},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    // One byte is enough for most cases. The flag case sets the third byte of a 32-bit field that
    // holds 1, which makes it 0x10001.
    bytes[c.at] = c.value;
    // The name's padding is all zeros, so changing one byte would still leave the text terminated.
    // The whole field up to the module record has to be filled.
    if (c.at == kCommunity + 2) {
      std::fill(bytes.begin() + kCommunity + 2, bytes.begin() + kModule, 'x');
    }
    EXPECT_EQ(ParseStatus(bytes), MP_READ_FAILED) << c.what;
  }
  Bytes moduleOid = good;
  // The OID field runs from byte 72 of the module record to its end, where the convention starts,
  // so no zero is left in it.
  std::fill(moduleOid.begin() + kModule + 72, moduleOid.begin() + kConvention, '1');
  EXPECT_EQ(ParseStatus(moduleOid), MP_READ_FAILED) << "module OID without its zero";

  Bytes noDefinitions = SerializeStore(*MinimalStore());
  PutU16(noDefinitions, 318 + 12, 0);
  // Cuts the file right after the node header. With no definitions announced and no bytes left
  // over, the definition count is the only thing to refuse.
  noDefinitions.resize(318 + 16);
  PutU32(noDefinitions, kCounts + 12, 1);
  EXPECT_EQ(ParseStatus(noDefinitions), MP_READ_FAILED) << "a node without definitions";
}

TEST(StoreCodec, SmallerRecordSizesAreReadFromTheStartOfEachRecord) {
  // A community record of 100 bytes: its name field is cut, its name is not.
  Bytes bytes = SerializeStore(*MinimalStore());
  // The community size is the second entry of the size table, hence 2 bytes past its start.
  PutU16(bytes, 16 + 2, 100);
  // Takes the last 162 bytes out of the record itself, so the file agrees with the size it now
  // announces and the node follows directly.
  bytes.erase(bytes.begin() + 56 + 100, bytes.begin() + 56 + 262);
  auto loaded = ParseStore(bytes);
  ASSERT_EQ(loaded->communities.size(), 1u);
  EXPECT_EQ(loaded->communities[0].name, "public");
  EXPECT_EQ(loaded->root->name, "iso");
  // The writer uses the full record sizes whatever the loaded file had, so the short record comes
  // out at 262 bytes again.
  EXPECT_EQ(SerializeStore(*loaded), SerializeStore(*MinimalStore()));
}

TEST(StoreCodec, WriterRefusesWhatTheFileCannotHold) {
  auto refused = [](const _MIB_LIST& store) {
    return testing::StatusOf([&] { SerializeStore(store); });
  };
  auto undefined = SampleStore();
  // Found by OID, so the node without definitions lies deep in the tree and not at its root.
  FindNodeGivenOid("1.3.6.1.2.1.1.2", undefined->root.get())->definitions.clear();
  EXPECT_EQ(refused(*undefined), MP_GENERAL_ERROR) << "a node without definitions";

  auto longName = SampleStore();
  // The field is 68 bytes wide and needs one for the terminating zero, which makes 67 the longest
  // name.
  longName->modules[0].name = std::string(68, 'M');
  EXPECT_EQ(refused(*longName), MP_GENERAL_ERROR) << "a module name of 68 characters";
  longName->modules[0].name = std::string(67, 'M');
  EXPECT_EQ(refused(*longName), MP_SUCCESS) << "a module name of 67 characters";

  auto zero = SampleStore();
  // The explicit length 3 is needed: built from the literal alone, the string would end at the
  // zero and hold just "a".
  zero->traps[0].description = std::string("a\0b", 3);
  EXPECT_EQ(refused(*zero), MP_GENERAL_ERROR) << "a text with a zero byte";

  auto label = SampleStore();
  // With its terminating zero the label would need the length 65536, one more than 16 bits can
  // hold.
  label->textualConventions[0].enums[0].label = std::string(0xffff, 'x');
  EXPECT_EQ(refused(*label), MP_GENERAL_ERROR) << "a label too long for its 16-bit length";
}

TEST(StoreCodec, NodeCountsComeFromTheTreeNotFromStaleFields) {
  auto store = SampleStore();
  Bytes expected = SerializeStore(*store);
  // Puts wrong numbers in the two count fields of each node after the expected bytes were taken;
  // the output must not change.
  ForEachInPreorder(store->root.get(), [](MibNode& node) {
    node.total = 7;
    node.nextLevel = 9;
  });
  EXPECT_EQ(SerializeStore(*store), expected);
}

TEST(StoreCodec, DeepAndWideTreesNeedNoDeepStack) {
  // Builds a chain of 100000 nodes below the root, then gives the deepest one 99999 siblings.
  // Recursion over children or siblings could exhaust the call stack.
  constexpr std::uint32_t kDepth = 100000, kWidth = 100000;
  auto store = MinimalStore();
  MibNode* node = store->root.get();
  for (std::uint32_t depth = 0; depth < kDepth; ++depth) {
    auto child = std::make_unique<MibNode>();
    child->subId = 1;
    child->definitions.push_back({1, kPlainNode, 1, "n", ""});
    node = &AppendNode(node->firstChild, node, std::move(child));
  }
  // Points at the link that the next sibling goes into, so each one is added without walking the
  // list.
  MibNodeLink* tail = &node->next;
  // Starts at 2 because the deepest node of the chain already has arc 1.
  for (std::uint32_t sibling = 2; sibling <= kWidth; ++sibling) {
    auto next = std::make_unique<MibNode>();
    next->subId = sibling;
    // These nodes are linked by hand, so the parent must be set here; it is the one the deepest
    // chain node has.
    next->parent = node->parent;
    next->definitions.push_back({1, kPlainNode, 1, "s", ""});
    *tail = std::move(next);
    tail = &(*tail)->next;
  }
  Bytes bytes = SerializeStore(*store);
  auto loaded = ParseStore(bytes);
  // 100000 chain nodes and 99999 added siblings make 199999 nodes below the root.
  EXPECT_EQ(loaded->root->total, kDepth + kWidth - 1);
  EXPECT_EQ(SerializeStore(*loaded), bytes);
}

}  // namespace
}  // namespace cvd::mib
