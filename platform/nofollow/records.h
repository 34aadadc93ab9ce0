// The install's records in a machine state folder (CVD_ROOT), which the administrators' group
// writes: the administrators' group (admin-group), what the first install found there
// (setup-state.txt) and the folders the installs made (setup-folders.txt). They live in the
// folder's "records" folder, which only its owner writes: root's, or for a user's own
// installation the user's. A record is written as a new file there renamed into place, and
// read once, from the descriptor whose file was checked. Records that earlier versions left in
// the state folder itself are read there, taken as records only when this account or root
// wrote them (a file of one name that only its owner writes), and go when written anew.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace cvd::nofollow {

inline constexpr const char* kRecordsFolder = "records";

struct Record {
  std::optional<std::string> text;  // nothing when there is none, or it is not taken
  std::filesystem::path path;       // where it was found (or would be)
  std::string why;                  // why it is not taken as a record; empty when it is
};

// The record `name` of the state folder `state`.
Record ReadRecord(const std::filesystem::path& state, const std::string& name);

// The file `file` taken as a record of the install's (one it keeps outside the state folder,
// such as the record of a copy in the prefix): by the rule of the state folder's records, read
// from the descriptor whose file was checked.
Record ReadRecordFile(const std::filesystem::path& file);

// Writes `text` as the record `name` of the state folder `state`, which must be there; the
// records folder is made when missing. Empty when written, else why not.
std::string WriteRecord(const std::filesystem::path& state, const std::string& name,
                        const std::string& text);

}  // namespace cvd::nofollow
