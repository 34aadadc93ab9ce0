/*
 * Renders a store as plain text in four marked sections, the tree in pre-order with each node's
 * OID. DumpStoreFile hands DumpStore as a callback to WriteTextFile, which owns the stream and
 * turns its failures into MibError. The counts shown are the nodes' own fields, not recounted, so
 * they are as fresh as the last CountNodes.
 */
#include "mib/store/store_dump.h"

#include <cstdint>
#include <fstream>

#include "mib/store/mib_error.h"
#include "mib/store/mib_tree.h"
#include "mib/store/tree_queries.h"

namespace cvd::mib {

void DumpStore(std::ostream& out, const _MIB_LIST& store) {
  out << "communities begin\n";
  for (const _MIB_COMMUNITY& community : store.communities) out << community.name << '\n';
  out << "communities end\n\n";

  out << "mibs begin\n";
  for (const _MIB_MODULE& module : store.modules) out << module.name << ' ' << module.oid << '\n';
  out << "mibs end\n\n";

  out << "traps begin\n";
  for (const _MIB_TRAP& trap : store.traps) {
    out << trap.name << ' ' << trap.enterpriseName << " vars( ";
    for (const std::string& variable : trap.variables) out << variable << ' ';
    out << ") " << trap.description << '\n';
  }
  out << "traps end\n\n";

  out << "oids begin\n";
  ForEachInPreorder(store.root.get(), [&](const MibNode& node) {
    // Counts and enum values are unsigned in the records but print as signed: 4294967295 comes out
    // as -1.
    out << "Instance: " << ConstructOid(node) << "  Name: " << node.name
        << "  Total: " << static_cast<std::int32_t>(node.total)
        << "  NextLevel: " << static_cast<std::int32_t>(node.nextLevel)
        << " Descr: " << node.description << '\n';
    // Ends this node's visit only; the walk goes on.
    if (node.enums.empty()) return;
    for (const _MIB_ENUM_VALUE& value : node.enums) {
      out << '<' << static_cast<std::int32_t>(value.value) << ' ' << value.label << ">, ";
    }
    out << '\n';
  });
  out << "oids end\n";
}

void WriteTextFile(const std::filesystem::path& file,
                   const std::function<void(std::ostream&)>& write) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw MibError(MP_FILE_NOT_ACCESSIBLE, "cannot create " + file.string());
  write(out);
  // Closing flushes what is still buffered, so the check below also catches a write that fails
  // only then.
  out.close();
  if (!out) throw MibError(MP_WRITE_FAILED, "cannot write " + file.string());
}

void DumpStoreFile(const std::filesystem::path& file, const _MIB_LIST& store) {
  WriteTextFile(file, [&](std::ostream& out) { DumpStore(out, store); });
}

}  // namespace cvd::mib
