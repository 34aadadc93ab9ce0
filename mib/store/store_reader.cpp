// Reads a store file. The file comes from outside: every count, record size and text length is
// checked against what the file still holds, and nothing is allocated on a count's word alone.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "mib/store/mib_error.h"
#include "mib/store/mib_tree.h"
#include "mib/store/store_codec.h"
#include "mib/store/store_layout.h"

namespace cvd::mib {
namespace {

using layout::Record;

// Callers pass file offsets, so the message names a byte position from the start of the file.
// Being noreturn, it lets a caller use the checked value on the next line without an else branch.
[[noreturn]] void Damaged(std::size_t offset, const std::string& what) {
  throw MibError(MP_READ_FAILED,
                 "damaged store file at byte " + std::to_string(offset) + ": " + what);
}

// Built byte by byte, so neither the host's byte order nor the alignment of `at` matters. The
// bytes 06 01 give 0x0106, that is 262.
std::uint16_t LoadU16(const std::uint8_t* at) { return std::uint16_t(at[0] | at[1] << 8); }
// Each byte is widened to 32 unsigned bits before its shift; a plain byte would be promoted to a
// signed int, and shifting it by 24 could reach the sign bit.
std::uint32_t LoadU32(const std::uint8_t* at) {
  return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
         std::uint32_t(at[3]) << 24;
}

// One fixed-size record as the file gives it; its fields are taken from its start, and a
// field that the record is too short to hold is damage.
class RecordView {
 public:
  // The view copies nothing: it points into the file's bytes, which must outlive it. `offset` is
  // the record's place in the file and serves only the messages.
  RecordView(std::span<const std::uint8_t> bytes, std::size_t offset, const char* what)
      : bytes_(bytes), offset_(offset), what_(what) {}

  std::uint16_t u16(std::size_t at) const { return LoadU16(field(at, 2)); }
  std::uint32_t u32(std::size_t at) const { return LoadU32(field(at, 4)); }

  // A zero-terminated text in a field of `width` bytes, of which the record may hold fewer.
  std::string fixedText(std::size_t at, std::size_t width) const {
    // Counts the bytes of the field that the record really holds. A 100-byte community record with
    // its name at 2 and a width of 260 holds min(260, 98) = 98 of them. Comparing `at` with the
    // size first keeps the unsigned subtraction from wrapping.
    std::size_t held = at < bytes_.size() ? std::min(width, bytes_.size() - at) : 0;
    const std::uint8_t* begin = held > 0 ? bytes_.data() + at : nullptr;
    const void* end = held > 0 ? std::memchr(begin, 0, held) : nullptr;
    // Reached both when no zero lies within the held bytes and when the field starts past the
    // record's end, since `held` is then 0 and no search is made.
    if (end == nullptr) Damaged(offset_ + at, std::string("unterminated text in ") + what_);
    // The text stops at the first zero; what follows it in the field is ignored.
    return std::string(reinterpret_cast<const char*>(begin),
                       static_cast<const std::uint8_t*>(end) - begin);
  }

 private:
  const std::uint8_t* field(std::size_t at, std::size_t width) const {
    if (at + width > bytes_.size()) Damaged(offset_, std::string("short ") + what_);
    return bytes_.data() + at;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t offset_;
  const char* what_;
};

// A cursor over the whole file. The position moves only in take(), which checks first, so it never
// passes the end and remaining() cannot wrap.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t offset() const { return offset_; }
  std::size_t remaining() const { return bytes_.size() - offset_; }

  std::span<const std::uint8_t> take(std::size_t size, const char* what) {
    // Compares with what is left instead of adding `size` to the position, so a huge length such
    // as 0xffffffff cannot overflow a sum.
    if (size > remaining()) Damaged(offset_, std::string("the file ends inside ") + what);
    std::span<const std::uint8_t> taken = bytes_.subspan(offset_, size);
    offset_ += size;
    return taken;
  }

  RecordView record(std::size_t size, const char* what) {
    // Saved before take() moves the cursor, so that messages about the record point at its start.
    std::size_t at = offset_;
    return RecordView(take(size, what), at, what);
  }

  // A text of `length` bytes, the last of them its terminating zero and no zero before it.
  std::string text(std::uint32_t length, const char* what) {
    std::size_t at = offset_;
    // Must come before the check below, which looks at the last byte and at `length - 1` bytes; a
    // zero length would have no last byte and would wrap the count.
    if (length == 0) Damaged(at, std::string("zero length of ") + what);
    std::span<const std::uint8_t> bytes = take(length, what);
    // For "iso" the length is 4: the fourth byte must be zero and the first three must not be. A
    // length of 1 is the empty text, where the search covers no bytes.
    if (bytes.back() != 0 || std::memchr(bytes.data(), 0, length - 1) != nullptr) {
      Damaged(at, std::string("a length that does not fit ") + what);
    }
    return std::string(reinterpret_cast<const char*>(bytes.data()), length - 1);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
};

// What a node shows after loading: name, flag, kind, access and status of its first (newest)
// definition, the longest description (the first on a tie), the first syntax that is known.
void ShowLoadedDefinitions(MibNode& node) {
  // Needs at least one definition; readNode refuses a node with none before it calls this.
  const _MIB_NODE_DEF& first = node.definitions.front();
  // Runs before the description and attributes are set below, so that those assignments are the
  // ones that last.
  ShowDefinition(node, first);
  const _MIB_NODE_DEF* longest = &first;
  std::uint8_t syntax = kSyntaxUnknown;
  for (const _MIB_NODE_DEF& definition : node.definitions) {
    // The strict comparison keeps the earlier, newer definition when two descriptions have the
    // same length.
    if (definition.description.size() > longest->description.size()) longest = &definition;
    // Once a known syntax is found, later definitions no longer change it. If no definition has
    // one, the node keeps kSyntaxUnknown.
    if (syntax == kSyntaxUnknown) syntax = AttributeSyntax(definition.attributes);
  }
  node.description = longest->description;
  node.attributes =
      MakeAttributes(AttributeKind(first.attributes), AttributeAccess(first.attributes),
                     AttributeStatus(first.attributes), syntax);
}

// Reads one file from front to back in a single pass. The members share the cursor `in_`, so the
// order of the calls is the order of the file, and read() can be used once per object.
class StoreReader {
 public:
  explicit StoreReader(std::span<const std::uint8_t> bytes) : in_(bytes) {}

  std::unique_ptr<_MIB_LIST> read() {
    // Has to come first: it fills `sizes_`, which is used to cut out the records that follow, the
    // count table included.
    readHeader();
    RecordView counts = in_.record(sizes_[layout::kCountTable], "the count table");
    std::uint32_t communities = counts.u32(0);
    std::uint32_t modules = counts.u32(4);
    std::uint32_t conventions = counts.u32(8);
    // The count table names nodes before traps, but in the file the trap records come before the
    // nodes, as the loops below read them.
    std::uint32_t nodes = counts.u32(12);
    std::uint32_t traps = counts.u32(16);

    auto store = std::make_unique<_MIB_LIST>();
    // The lists grow one element at a time with no reserve. Each element uses up bytes of the
    // file, so an inflated count ends in take() at the end of the file and not in a large
    // allocation.
    for (std::uint32_t i = 0; i < communities; ++i) store->communities.push_back(readCommunity());
    for (std::uint32_t i = 0; i < modules; ++i) store->modules.push_back(readModule());
    for (std::uint32_t i = 0; i < conventions; ++i) {
      store->textualConventions.push_back(readConvention());
    }
    for (std::uint32_t i = 0; i < traps; ++i) store->traps.push_back(readTrap());
    readNodes(*store, nodes);
    // A node count that is too small also ends here, with the unread nodes as leftover bytes.
    if (in_.remaining() != 0) Damaged(in_.offset(), "bytes after the last node");
    return store;
  }

 private:
  void readHeader() {
    std::span<const std::uint8_t> header = in_.take(layout::kHeaderSize, "the header");
    if (LoadU32(&header[0]) != layout::kVersion || LoadU32(&header[8]) != layout::kMagic) {
      Damaged(0, "not a store file of version 1");
    }
    // The size table has ten entries of two bytes each, hence 20.
    if (LoadU32(&header[12]) != layout::kSizeTableSize) Damaged(12, "unknown size table size");
    for (std::size_t i = 0; i < layout::kRecordKinds; ++i) {
      std::size_t at = in_.offset();
      sizes_[i] = LoadU16(in_.take(2, "the size table").data());
      // A community record, for example, may be from 3 to 262 bytes long. Where the two limits are
      // equal, as with the node header's 16, just that one size is accepted.
      if (sizes_[i] > layout::kRecordSizes[i] || sizes_[i] < layout::kMinRecordSizes[i]) {
        Damaged(at, "record size " + std::to_string(sizes_[i]) + " does not fit");
      }
    }
  }

  RecordView record(Record kind, const char* what) { return in_.record(sizes_[kind], what); }

  _MIB_COMMUNITY readCommunity() {
    // The local variable hides the member function of the same name, so the call needs `this->`.
    RecordView record = this->record(layout::kCommunity, "a community");
    _MIB_COMMUNITY community;
    community.id = record.u16(0);
    community.name = record.fixedText(layout::kCommunityNameOffset, layout::kCommunityNameWidth);
    return community;
  }

  _MIB_MODULE readModule() {
    RecordView record = this->record(layout::kModule, "a module");
    _MIB_MODULE module;
    module.id = record.u32(0);
    module.name = record.fixedText(layout::kModuleNameOffset, layout::kModuleNameWidth);
    // With the smallest module record of 73 bytes, the OID field at 72 holds a single byte, which
    // must be zero and gives an empty OID.
    module.oid = record.fixedText(layout::kModuleOidOffset, layout::kModuleOidWidth);
    return module;
  }

  void readEnums(std::uint32_t count, std::vector<_MIB_ENUM_VALUE>& enums) {
    for (std::uint32_t i = 0; i < count; ++i) {
      RecordView header = record(layout::kEnumHeader, "an enumeration header");
      _MIB_ENUM_VALUE value;
      value.value = header.u32(0);
      // The last two bytes of a full 8-byte header are not read, which is why a record size of 6
      // is enough.
      value.label = in_.text(header.u16(4), "an enumeration label");
      enums.push_back(std::move(value));
    }
  }

  _MIB_TEXT_CONV readConvention() {
    RecordView header = record(layout::kTextConvHeader, "a textual convention header");
    _MIB_TEXT_CONV convention;
    convention.moduleId = header.u32(0);
    // Each text() call moves the cursor, so the syntax must be read before the name, as the writer
    // lays them out.
    convention.syntax = in_.text(header.u16(4), "a convention's syntax");
    convention.name = in_.text(header.u16(6), "a convention's name");
    readEnums(header.u32(8), convention.enums);
    return convention;
  }

  _MIB_TRAP readTrap() {
    RecordView header = record(layout::kTrapHeader, "a trap header");
    _MIB_TRAP trap;
    trap.number = header.u32(0);
    trap.description = in_.text(header.u32(4), "a trap description");
    trap.enterpriseName = in_.text(header.u32(8), "an enterprise name");
    trap.enterpriseOid = in_.text(header.u32(12), "an enterprise OID");
    trap.name = in_.text(header.u32(16), "a trap name");
    // The header can still be read after the texts have been taken, because the view points at the
    // file's bytes and not at the cursor.
    std::uint32_t variables = header.u32(20);
    std::uint32_t modules = header.u32(24);
    for (std::uint32_t i = 0; i < variables; ++i) {
      RecordView variable = record(layout::kTrapVariableHeader, "a trap variable header");
      trap.variables.push_back(in_.text(variable.u32(0), "a trap variable"));
    }
    for (std::uint32_t i = 0; i < modules; ++i) {
      trap.modules.push_back(record(layout::kTrapModule, "a trap module").u32(0));
    }
    return trap;
  }

  // One node with its definitions and enumerations; its children are read by the caller.
  std::unique_ptr<MibNode> readNode() {
    std::size_t at = in_.offset();
    RecordView header = record(layout::kNodeHeader, "a node header");
    auto node = std::make_unique<MibNode>();
    node->subId = header.u32(0);
    // Both values are taken as the file gives them. `nextLevel` tells readNodes how many children
    // to expect; `total` is compared with the nodes really read when the subtree closes.
    node->total = header.u32(4);
    node->nextLevel = header.u32(8);
    std::uint16_t definitions = header.u16(12);
    std::uint16_t enums = header.u16(14);
    if (definitions == 0) Damaged(at, "a node without definitions");
    for (std::uint16_t i = 0; i < definitions; ++i) {
      std::size_t defAt = in_.offset();
      RecordView defHeader = record(layout::kDefinitionHeader, "a definition header");
      _MIB_NODE_DEF definition;
      std::uint32_t nameLength = defHeader.u32(0);
      std::uint32_t descriptionLength = defHeader.u32(4);
      definition.moduleId = defHeader.u32(8);
      definition.attributes = defHeader.u32(12);
      std::uint32_t flag = defHeader.u32(16);
      // The file holds the flag in 32 bits and the definition in 16. Without this check 0x10001
      // would quietly become 1.
      if (flag > 0xffff) Damaged(defAt, "a definition flag that does not fit");
      definition.flag = static_cast<std::uint16_t>(flag);
      definition.name = in_.text(nameLength, "a node name");
      definition.description = in_.text(descriptionLength, "a node description");
      node->definitions.push_back(std::move(definition));
    }
    readEnums(enums, node->enums);
    ShowLoadedDefinitions(*node);
    return node;
  }

  // Nodes in pre-order: each node is followed by exactly `nextLevel` children with their
  // subtrees. The count table's node count must be met exactly, and each node's `total` must
  // be the number of nodes that its subtree holds.
  void readNodes(_MIB_LIST& store, std::uint32_t count) {
    // A node whose subtree is still being read. The open nodes form an explicit stack in place of
    // recursion, so a deep tree takes heap memory and not call stack.
    struct Open {
      MibNode* node;
      std::uint32_t childrenLeft;
      MibNodeLink* tail;  // where the next child goes
      // The value of `read` just after the node itself was counted. For a node with two leaves,
      // read as the first node, this is 1; at closing `read` is 3, so its `total` must be 2.
      std::uint32_t readBefore;
      std::size_t headerAt;
    };
    std::vector<Open> open;
    std::uint32_t read = 0;
    MibNodeLink* topTail = &store.root;
    while (read < count || !open.empty()) {
      if (!open.empty() && open.back().childrenLeft == 0) {
        const Open& done = open.back();
        if (done.node->total != read - done.readBefore) {
          Damaged(done.headerAt, "a node total that does not match its subtree");
        }
        open.pop_back();
        continue;
      }
      // An open node still expects a child here, though the count table's nodes are used up.
      if (read == count) Damaged(in_.offset(), "more nodes than the count table gives");
      std::size_t headerAt = in_.offset();
      std::unique_ptr<MibNode> node = readNode();
      ++read;
      MibNode* placed;
      if (open.empty()) {
        *topTail = std::move(node);
        // The move has emptied `node`, so the address is taken from the link that now owns it. The
        // pointer stays good because the node itself does not move.
        placed = topTail->get();
        topTail = &placed->next;
      } else {
        Open& parent = open.back();
        // All changes through `parent` must be made before the push_back below, which may move the
        // stack's elements and leave the reference dangling.
        --parent.childrenLeft;
        node->parent = parent.node;
        *parent.tail = std::move(node);
        placed = parent.tail->get();
        parent.tail = &placed->next;
      }
      // Leaves are pushed as well. With no children left they are closed on the next turn, which
      // checks that their `total` is 0.
      open.push_back({placed, placed->nextLevel, &placed->firstChild, read, headerAt});
    }
  }

  ByteReader in_;
  // The record sizes of this file, indexed by Record; zero until readHeader has filled them.
  std::uint16_t sizes_[layout::kRecordKinds] = {};
};

}  // namespace

// Returns a complete store or throws; when damage is found midway, the partly built store is freed
// as the exception passes.
std::unique_ptr<_MIB_LIST> ParseStore(std::span<const std::uint8_t> bytes) {
  return StoreReader(bytes).read();
}

}  // namespace cvd::mib
