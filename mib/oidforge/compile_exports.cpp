// The definitions compiler export: the store it fills, and the compile log of the current
// folder.
#include "mib/oidforge/compile_exports.h"

#include <new>

#include "mib/compiler/compile_log.h"
#include "mib/compiler/definitions_compiler.h"

MP_STATUS MpCompileFile(const char* defFile, _MIB_LIST** store) {
  if (store == nullptr) return MP_GENERAL_ERROR;
  try {
    if (*store == nullptr) *store = new _MIB_LIST;
    return cvd::mib::CompileDefinitionsFile(defFile != nullptr ? defFile : "", **store,
                                            cvd::mib::kCompileLogFile);
  } catch (const std::bad_alloc&) {
    return MP_NO_MEMORY;
  } catch (...) {
    return MP_GENERAL_ERROR;
  }
}
