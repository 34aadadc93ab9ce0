// The Status page's state: 100 rows, one per session slot, each with its image, texts and
// progress bar. The list view draws from here; the server's events change it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tftp/engine/session_slot.h"

namespace cvd::tftp {

// Images of a row: idle, a file being sent, a file being received.
enum RowImage : int { kImageIdle = 0, kImageSending = 1, kImageReceiving = 2 };

enum SessionColumn : int {
  kColumnPeer,
  kColumnFilename,
  kColumnFilesize,
  kColumnBlockSize,
  kColumnTimeout,
  kColumnStatus,
  kColumnCount
};

struct SessionColumnInfo {
  const char* heading;
  int width;  // pixels
  enum Align { Left, Right, Center } align;
};
inline constexpr std::array<SessionColumnInfo, kColumnCount> kSessionColumns = {{
    {"Peer IP Address", 115, SessionColumnInfo::Left},
    {"Filename", 125, SessionColumnInfo::Left},
    {"Filesize", 70, SessionColumnInfo::Right},
    {"BlockSize", 60, SessionColumnInfo::Right},
    {"Timeout", 50, SessionColumnInfo::Right},
    {"Status", 200, SessionColumnInfo::Center},
}};

// A row's progress bar, drawn over its Status cell while visible.
struct SessionProgress {
  std::int64_t lower = 0;
  std::int64_t upper = 0;
  std::int64_t pos = 0;
  bool visible = false;

  // The bar's text: the part done in whole percent and "%" ("0%" for an empty range, a
  // transfer of an empty file, until it ends).
  std::string text() const;
  // Pixels of a bar `width` wide that show the part done.
  int filledWidth(int width) const;
};

struct SessionRow {
  int image = kImageIdle;
  std::array<std::string, kColumnCount> texts{" ", " ", " ", " ", " ", " "};
  SessionProgress progress;
};

class SessionRows {
 public:
  static constexpr int kRows = kMaxSessions;

  // The row of a session that starts: its peer, file, size, block size and time-out; the
  // Status text a blank.
  void FillRow(int row, const SessionSlot& slot, int image);
  // Image 0 and a blank in every column; the bar is left as it is.
  void ClearRow(int row);
  void SetStatusText(int row, const std::string& text);
  SessionProgress& GetProgressBar(int row) { return rows_.at(row).progress; }

  const SessionRow& row(int row) const { return rows_.at(row); }

 private:
  std::array<SessionRow, kRows> rows_{};
};

}  // namespace cvd::tftp
