// Calls into the mail library and the category exchange library, each loaded by its file
// name for the one call and unloaded after it. The file is looked for beside the library
// that holds this code, then on the dynamic loader's search path; never under a folder that
// a caller names.
#pragma once

#include <string>
#include <string_view>

namespace cvd::insthooks {

inline constexpr const char* kMailLibraryFile = "libcvdMail.so";
inline constexpr const char* kExImLibraryFile = "libcvdExIm.so";
inline constexpr const char* kDefaultCategoryFile = "kxwinstall.cvdcat";

// The default mail account through fnGetDefaultMailSettings of libcvdMail.so, into the
// caller's two buffers (at least 255 bytes each). True when it answered 42; false also when
// the library or the function cannot be found.
bool DefaultMailSettings(char* emailAddressOut, char* smtpServerOut);

// Imports the default categories of `folder`/kxwinstall.cvdcat through cvdExImImport of
// libcvdExIm.so. True when it answered 0, or 6 (the default category already existed).
bool ImportDefaultCategories(std::string_view folder);

// `path` cut before its last '/' (a path without one comes back whole), at most 1027 bytes.
std::string ParentDirectory(std::string_view path);

}  // namespace cvd::insthooks
