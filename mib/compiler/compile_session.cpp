/*
 * Compiles one definitions file into the MIB store and logs the outcome. CompileDefinitionsFile
 * opens the file and hands it to a session, which reads it line by line and sends each line to the
 * handler for its keyword. Lines that cannot be resolved yet are kept and tried again after the
 * end of the file. Settle then closes the compile whatever the status: it registers a new module,
 * or takes out what a failed new one added, and writes the verdict.
 */
#include "mib/compiler/compile_session.h"

#include <algorithm>
#include <fstream>
#include <new>
#include <system_error>

#include "mib/compiler/definitions_compiler.h"
#include "mib/store/mib_tree.h"
#include "mib/store/module_removal.h"

namespace cvd::mib {

MP_STATUS CompileDefinitionsFile(const std::filesystem::path& defFile, _MIB_LIST& store,
                                 const std::filesystem::path& logFile) {
  CompileLog log(logFile);
  try {
    // Done before the file is opened, so the store gets its default community even when the file
    // is not accessible.
    if (store.communities.empty()) store.communities.push_back({1, "public"});
  } catch (const std::bad_alloc&) {
    return MP_NO_MEMORY;
  }
  std::error_code error;
  std::ifstream in;
  // On Linux a directory can be opened for reading and fails only at the first read, so it is
  // ruled out here and reported as not accessible.
  if (!std::filesystem::is_directory(defFile, error)) in.open(defFile, std::ios::binary);
  if (!in.is_open()) {
    log.Write(kLogNotAccessible, {defFile.string()});
    return MP_FILE_NOT_ACCESSIBLE;
  }
  return CompileSession(store, log).Compile(in);
}

MP_STATUS CompileSession::Compile(std::istream& in) {
  log_.Write(kLogAdding);
  MP_STATUS status = MP_SUCCESS;
  try {
    trapsBefore_ = store_.traps;
    status = Passes(in);
  } catch (const std::bad_alloc&) {
    status = MP_NO_MEMORY;
  }
  // Takes the status by reference, as registering the module can still turn success into
  // MP_NO_MEMORY; the caller gets the status that was logged.
  Settle(status);
  return status;
}

MP_STATUS CompileSession::Passes(std::istream& in) {
  for (std::string text; ReadBoundedLine(in, text);) {
    DefinitionLine line = ParseDefinitionLine(text);
    if (line.keyword == Keyword::kMib) {
      StartModule(line.words[0]);
      continue;
    }
    MP_STATUS status = HandleLine(line, moduleId_, true);
    if (status == MP_INCOMPLETE_MIB || status == MP_IMPORTS_NOT_COMPILED) {
      line.description.clear();
      // The module id is stored with the line because a later module line may change moduleId_
      // before the retry.
      deferred_.push_back({moduleId_, std::move(line)});
      continue;
    }
    if (status != MP_SUCCESS) return status;
  }
  // The loop ends at the end of the file and on a read error alike; only bad() tells the error
  // apart.
  if (in.bad()) return MP_GENERAL_ERROR;

  // The lines put aside get one more try each, now that the whole file is in.
  for (Deferred& deferred : deferred_) {
    // Retries run in file order, once each, so a line that needs something from a later deferred
    // line still fails.
    MP_STATUS status = HandleLine(deferred.line, deferred.moduleId, false);
    if (status == MP_SUCCESS) continue;
    LogReplayFailure(deferred.line);
    // Settle names this symbol in its message. The first pass defers this status and never returns
    // it, so setting it here is enough.
    if (status == MP_IMPORTS_NOT_COMPILED) missingSymbol_ = deferred.line.words[0];
    return status;
  }
  return MP_SUCCESS;
}

MP_STATUS CompileSession::HandleLine(DefinitionLine& line, std::uint32_t moduleId, bool firstPass) {
  switch (line.keyword) {
    case Keyword::kNode:
    case Keyword::kModule:
    case Keyword::kTable:
    case Keyword::kRow:
    case Keyword::kLeaf:
      return HandleObject(line, moduleId, firstPass);
    case Keyword::kEv:
      return AddEnumValue(line, moduleId);
    case Keyword::kTextConv:
      return AddTextualConvention(line, moduleId);
    case Keyword::kEs:
      return AddTcEnumValue(line);
    case Keyword::kTrap:
      return AddTrap(line, moduleId);
    case Keyword::kTrVar:
      return AddTrapVariable(line, moduleId);
    case Keyword::kImports:
      return AddImport(line);
    // Lines with other keywords are skipped without an error.
    default:
      return MP_SUCCESS;
  }
}

void CompileSession::StartModule(const std::string& name) {
  // The name is cut before the search, so names that differ only after kMaxModuleName characters
  // count as the same module.
  moduleName_ = name.substr(0, kMaxModuleName);
  auto& modules = store_.modules;
  auto present = std::find_if(modules.begin(), modules.end(),
                              [&](const _MIB_MODULE& m) { return m.name == moduleName_; });
  alreadyPresent_ = present != modules.end();
  if (alreadyPresent_) {
    moduleId_ = present->id;
  } else {
    // Takes the id after the last record's, for example 8 after 7. The record itself is added only
    // in Settle.
    moduleId_ = modules.empty() ? 1 : modules.back().id + 1;
  }
}

// The first "%module" line fixes the module's registration OID. A module compiled before keeps
// the OID it was registered with: another one is refused.
MP_STATUS CompileSession::FixModuleOid(const std::string& oid) {
  if (!moduleOid_.empty()) return MP_SUCCESS;
  auto& modules = store_.modules;
  auto record = std::find_if(modules.begin(), modules.end(),
                             [&](const _MIB_MODULE& m) { return m.id == moduleId_; });
  if (record != modules.end() && !record->oid.empty() && record->oid != oid) {
    return MP_MODULE_OID_DIFFERS;
  }
  moduleOid_ = oid;
  // A new module has no record yet; Settle creates it with moduleOid_.
  if (record != modules.end()) record->oid = oid;
  return MP_SUCCESS;
}

void CompileSession::LogReplayFailure(const DefinitionLine& line) {
  bool enumeration = line.keyword == Keyword::kEv || line.keyword == Keyword::kEs;
  log_.Write(kLogReplayFailed, {enumeration ? "" : line.words[1], line.words[0]});
}

void CompileSession::Settle(MP_STATUS& status) {
  // Kept apart from the next try block so that a failed registration changes the status first and
  // the new module's definitions are then removed below.
  try {
    if (status == MP_SUCCESS && !alreadyPresent_) {
      store_.modules.push_back({moduleId_, moduleName_, moduleOid_});
    }
  } catch (const std::bad_alloc&) {
    status = MP_NO_MEMORY;
  }
  try {
    if (status != MP_SUCCESS && !alreadyPresent_) {
      // A module that failed to come in leaves nothing behind.
      std::erase_if(store_.textualConventions,
                    [&](const _MIB_TEXT_CONV& c) { return c.moduleId == moduleId_; });
      RemoveModuleDefinitions(moduleId_, store_.root);
      store_.traps = std::move(trapsBefore_);
    }
    CountNodes(store_.root.get());
  } catch (const std::bad_alloc&) {
    status = MP_NO_MEMORY;
  }
  deferred_.clear();
  imports_.clear();

  switch (status) {
    case MP_SUCCESS:
      log_.Write(alreadyPresent_ ? kLogRecompiled : kLogInserted, {moduleName_});
      break;
    case MP_NO_MEMORY:
      log_.Write(kLogNoMemory);
      break;
    case MP_IMPORTS_NOT_COMPILED:
      log_.Write(kLogNotImported, {missingSymbol_});
      break;
    case MP_INCOMPLETE_MIB:
      log_.Write(kLogIncomplete);
      break;
    case MP_MODULE_OID_DIFFERS:
      log_.Write(kLogOidDiffers);
      break;
    default:
      log_.Write(kLogGeneralError);
      break;
  }
}

}  // namespace cvd::mib
