/*
 * Keeps the texts, image and progress of each session row and works out how a progress bar reads
 * and how far it is filled. Row numbers go through at(), so one out of range throws.
 */
#include "tftp/window/session_rows.h"

#include <arpa/inet.h>

#include <cstring>

namespace cvd::tftp {

std::string SessionProgress::text() const {
  if (upper <= lower) return "0%";
  // The cast drops the fraction: 2 of 3 gives 66%.
  auto percent = static_cast<int>(static_cast<double>(pos - lower) / (upper - lower) * 100.0);
  return std::to_string(percent) + "%";
}

int SessionProgress::filledWidth(int width) const {
  if (upper <= lower) return 0;
  // Multiplying as double keeps a large position times the width from overflowing.
  double part = static_cast<double>(pos - lower) * width / (upper - lower);
  if (part < 0) return 0;
  return part > width ? width : static_cast<int>(part);
}

void SessionRows::FillRow(int row, const SessionSlot& slot, int image) {
  SessionRow& target = rows_.at(row);
  char address[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &slot.peer.sin_addr, address, sizeof address);
  target.image = image;
  target.texts[kColumnPeer] = address;
  // strnlen stops at the array's end, so a name that fills it without a terminating zero is still
  // read within bounds.
  target.texts[kColumnFilename] =
      std::string(slot.fileName, strnlen(slot.fileName, sizeof slot.fileName));
  target.texts[kColumnFilesize] = std::to_string(slot.transferSize);
  target.texts[kColumnBlockSize] = std::to_string(slot.blockSize);
  target.texts[kColumnTimeout] = std::to_string(slot.timeout);
  target.texts[kColumnStatus] = " ";
}

void SessionRows::ClearRow(int row) {
  SessionRow& target = rows_.at(row);
  target.image = kImageIdle;
  target.texts.fill(" ");
}

void SessionRows::SetStatusText(int row, const std::string& text) {
  rows_.at(row).texts[kColumnStatus] = text;
}

}  // namespace cvd::tftp
