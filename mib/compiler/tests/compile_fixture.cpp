/*
 * Feeds hand-written text through the real file-based compiler: Compile fills store_, TakeLog
 * collects the messages, and Node and Trap look up the result.
 */
#include "mib/compiler/tests/compile_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "mib/store/tree_queries.h"

namespace cvd::mib::testing {

MP_STATUS CompileTest::Compile(const std::string& text) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // compiler opens it.
  std::ofstream(dir_ / "mymibs.def", std::ios::binary) << text;
  return CompileDefinitionsFile(dir_ / "mymibs.def", store_, dir_ / "mymibs.err");
}

std::string CompileTest::TakeLog() {
  std::ifstream in(dir_ / "mymibs.err", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::filesystem::remove(dir_ / "mymibs.err");
  return text.str();
}

MibNode* CompileTest::Node(const std::string& oid) {
  std::vector<std::uint32_t> arcs;
  std::istringstream in(oid);
  // "1.3.6" becomes 1, 3, 6; stoul throws on an arc that is not a number.
  for (std::string arc; std::getline(in, arc, '.');) arcs.push_back(std::stoul(arc));
  return FindNodeGivenArcs(arcs, store_.root.get());
}

const _MIB_TRAP* CompileTest::Trap(const std::string& name) const {
  for (const _MIB_TRAP& trap : store_.traps) {
    if (trap.name == name) return &trap;
  }
  return nullptr;
}

}  // namespace cvd::mib::testing
