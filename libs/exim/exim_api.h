// libcvdExIm.so as its callers see it: trap categories written to and read from category
// files (*.cvdcat). Both functions take one ExImRequest and return a result code; the
// library connects to the data source cvddb on first use and keeps the connection.
#pragma once

#include "libs/exim/exim_request.h"

#define CVD_EXIM_API extern "C" __attribute__((visibility("default")))

namespace cvd::exim {
inline constexpr int kExImDone = 0;
inline constexpr int kExImNoConnection = 2;
inline constexpr int kExImDatabaseFailed = 3;
inline constexpr int kExImCannotWrite = 4;
inline constexpr int kExImCannotRead = 5;
inline constexpr int kExImCategoryExisted = 6;
inline constexpr int kExImSomeCategoriesExisted = 7;
// Size of the caller's message buffer.
inline constexpr int kExImMessageBytes = 512;
}  // namespace cvd::exim

// Appends the category named by catName, with its file, registry, event and trap items, to
// filePath (created when missing). 0 written; 2 no connection; 3 no such category or a
// database failure; 4 the file cannot be written.
CVD_EXIM_API int cvdExImExport(ExImRequest* request);
// Imports every category of filePath. 0 all imported; 2 no connection; 3 a database failure
// (rows written before it stay); 5 the file cannot be read; 6 the one category of the file
// already existed (its name in message); 7 several categories, some of which existed.
CVD_EXIM_API int cvdExImImport(ExImRequest* request);
