// MP_STATUS: the result of every operation of the MIB library. Callers outside the library
// compare results with these numbers, so they keep their values.
#pragma once

enum MP_STATUS : int {
  MP_SUCCESS = 0,
  MP_GENERAL_ERROR = 1,  // also: no store, a node without definitions when saving
  MP_NOT_SUPPORTED = 2,
  MP_NO_MEMORY = 3,
  MP_WRONG_FILE_VERSION = 4,  // a bad header gives MP_READ_FAILED instead
  MP_INVALID_FILE_CRC = 5,
  MP_FILE_NOT_ACCESSIBLE = 6,
  MP_WRITE_FAILED = 7,
  MP_READ_FAILED = 8,  // also: a damaged store file or one that is not a store
  MP_IMPORTS_NOT_COMPILED = 9,
  MP_MODULE_ALREADY_COMPILED = 10,
  MP_DUPLICATE_NODE = 11,
  MP_INCOMPLETE_MIB = 12,
  MP_NOT_FOUND = 13,
  MP_MODULE_OID_DIFFERS = 14,  // the module was compiled before with a different OID
  MP_STORE_CHANGED = 15,       // the store file changed since it was read: a save leaves it alone
  MP_STORE_BUSY = 16,  // another writer kept the store locked: a save gives up, writes nothing
};
