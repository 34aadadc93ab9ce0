/*
 * Reads MIB source text word by word, without a full ASN.1 parse, to find what a module imports
 * and which clauses its objects declare. MissingImports ties the import functions together: it
 * reads a file, takes the module names from its IMPORTS section, looks for their files along the
 * search path and goes on with those it finds. DeclaredClauses stands apart and answers look-ups
 * from the word list built by its constructor.
 */
#include "mib/mosy/import_scan.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace cvd::mosy {
namespace {

// Drops ASN.1 comments: from "--" to the next "--" or the end of the line.
std::string WithoutComments(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    for (std::size_t pos = 0;;) {
      std::size_t start = line.find("--", pos);
      if (start == std::string::npos) break;
      std::size_t end = line.find("--", start + 2);
      // "a -- x -- b" becomes "a  b". The search then resumes at the cut, because the text behind
      // the comment has moved there.
      line.erase(start, end == std::string::npos ? std::string::npos : end + 2 - start);
      pos = start;
    }
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace

// A file that cannot be opened gives an empty text, and so no imports.
std::string ReadSource(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> ImportedModules(const std::string& text) {
  std::string plain = WithoutComments(text);
  for (char& c : plain) {
    if (c == ',') c = ' ';
  }
  std::istringstream tokens(plain);
  std::vector<std::string> modules;
  bool inImports = false;
  bool moduleNext = false;
  for (std::string token; tokens >> token;) {
    if (!inImports) {
      inImports = token == "IMPORTS";
      continue;
    }
    // The semicolon ending the section may be attached to the last name or stand alone. "IMPORTS
    // a, b FROM X c FROM Y;" gives X and Y.
    bool last = token.back() == ';';
    if (last) token.pop_back();
    if (moduleNext && !token.empty()) modules.push_back(token);
    moduleNext = token == "FROM";
    if (last) break;
  }
  return modules;
}

DeclaredClauses::DeclaredClauses(const std::string& text) {
  std::istringstream words(WithoutComments(text));
  for (std::string word; words >> word;) {
    // The word before OBJECT-TYPE is the object's name. The size is taken before the push, so it
    // is the index of OBJECT-TYPE itself.
    if (word == "OBJECT-TYPE" && !tokens_.empty())
      definitions_.emplace(tokens_.back(), tokens_.size());
    tokens_.push_back(std::move(word));
  }
}

std::optional<std::string> DeclaredClauses::find(const std::string& name,
                                                 const std::string& clause) const {
  auto definition = definitions_.find(name);
  if (definition == definitions_.end()) return std::nullopt;
  // Stopping at "::=" keeps a missing clause from being answered by a later definition. One word
  // is returned: "SYNTAX INTEGER (0..5)" gives "INTEGER".
  for (std::size_t i = definition->second + 1; i < tokens_.size(); ++i) {
    if (tokens_[i - 1] == clause) return tokens_[i];
    if (tokens_[i] == "::=") break;
  }
  return std::nullopt;
}

std::string FindModuleFile(const std::string& module, const std::vector<std::string>& searchPath) {
  static const char* const kEndings[] = {"", ".my", ".smiv1", ".smiv2", ".sming", ".mib", ".txt"};
  // Folder order outranks the ending: a ".txt" file in the first folder wins over a ".my" file in
  // the second.
  for (const std::string& folder : searchPath) {
    for (const char* ending : kEndings) {
      std::filesystem::path candidate = std::filesystem::path(folder) / (module + ending);
      // With an error code, a candidate that cannot be examined counts as not found instead of
      // throwing.
      std::error_code ec;
      if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    }
  }
  return {};
}

std::vector<std::string> MissingImports(const std::string& mibFile,
                                        const std::vector<std::string>& searchPath) {
  std::vector<std::string> missing;
  std::set<std::string> seen;
  std::deque<std::pair<std::string, std::string>> files = {{mibFile, mibFile}};  // file, label
  while (!files.empty()) {
    // Copied, because pop_front destroys the element.
    auto [file, importer] = files.front();
    files.pop_front();
    for (const std::string& module : ImportedModules(ReadSource(file))) {
      // Recording a name before its look-up ends import cycles, and a missing module is reported
      // once, under the importer met first.
      if (!seen.insert(module).second) continue;
      std::string found = FindModuleFile(module, searchPath);
      if (found.empty()) {
        missing.push_back(module + " (imported by " + importer + ")");
        continue;
      }
      files.emplace_back(found, module);
    }
  }
  return missing;
}

}  // namespace cvd::mosy
