// The argument record of cvdExImExport and cvdExImImport, shared by the library and every
// caller: three pointers to NUL-terminated byte strings, in this order.
#pragma once

struct ExImRequest {
  char* catName;   // export: the category to write; import: not used
  char* filePath;  // the category file
  char* message;   // caller's buffer of at least 512 bytes: the message of a failure (result 6:
                   // the name of the category that already existed)
};
