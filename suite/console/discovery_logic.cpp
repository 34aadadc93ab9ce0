/*
 * Lists the domains to choose from, checks and joins subnet octets, steers the focus between octet
 * boxes and runs additions on library threads. A BackgroundAddition moves only when tick() is
 * called: begin() arms it, one tick starts a piece, later ticks poll its thread, and end() clears
 * the state on the way out. IsRunning() looks at a thread and returns at once, while
 * WaitForThread() holds the caller until the thread has ended.
 */
#include "suite/console/discovery_logic.h"

#include <algorithm>
#include <chrono>

#include "platform/text/buffer_text.h"
#include "suite/console/console_names.h"

namespace cvd::suite {

std::vector<std::string> DomainChoices(CvdUtil& util) {
  std::vector<std::string> domains;
  if (util.enumTrustedDomains()) {
    char name[256] = {};
    // The cursor is tested before each call, so a name delivered together with the final -1 is
    // still added.
    for (int cursor = 0; cursor != -1 && util.getTrustedDomains(name, cursor);)
      domains.push_back(StripAtNul(std::string_view(name, sizeof name)));
  }
  if (domains.empty()) return domains;
  // Sorted apart from the entry for all domains, which stands first whatever the names.
  std::sort(domains.begin(), domains.end());
  domains.insert(domains.begin(), kAllDomains);
  return domains;
}

int OctetNumber(const std::string& text) {
  if (text.empty()) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    // The cap keeps a long run of digits from overflowing while the result stays above 255: "9999"
    // goes 9, 99, 256, 256.
    value = std::min(value * 10 + (c - '0'), 256);
  }
  return value;
}

bool SubnetComplete(const std::array<std::string, 3>& octets) {
  return std::all_of(octets.begin(), octets.end(), [](const std::string& octet) {
    int value = OctetNumber(octet);
    // The lower bound turns away both 0 and the -1 of an empty or non-digit box, so the "000" put
    // into an empty box does not complete the subnet.
    return value > 0 && value <= 255;
  });
}

std::string LeftOctet(const std::string& text) {
  if (text.empty()) return "000";
  return OctetNumber(text) > 255 ? "255" : text;
}

std::string SubnetText(const std::array<std::string, 3>& octets) {
  return octets[0] + "." + octets[1] + "." + octets[2];
}

std::optional<int> OctetFocus::changed(int box, const std::string& text) {
  // Typing "51" clears the mark, so the "." after it moves the focus on; a third character sets it
  // again.
  justMoved_ = false;
  if (text.size() < 3) return std::nullopt;
  justMoved_ = true;
  return box + 1;
}

std::optional<int> OctetFocus::dot(int box) {
  if (justMoved_) {
    justMoved_ = false;
    return std::nullopt;
  }
  return box + 1;
}

bool IsRunning(const ThreadPtr& thread) {
  return thread && thread->exitCode() == win32::kStillActive;
}

void WaitForThread(const CvdThread& thread, const std::function<void()>& pump) {
  while (thread.wait(std::chrono::milliseconds(400)) != win32::kWaitObject0) pump();
}

void BackgroundAddition::begin(int count, bool eachInTurn, Starter start) {
  state_ = State::Pending;
  count_ = count;
  // tick() counts up before it starts a piece, so the first one gets index 0.
  index_ = -1;
  eachInTurn_ = eachInTurn;
  start_ = std::move(start);
  thread_.reset();
}

BackgroundAddition::Tick BackgroundAddition::end(Tick how) {
  state_ = State::None;
  index_ = -1;
  thread_.reset();
  start_ = nullptr;
  return how;
}

BackgroundAddition::Tick BackgroundAddition::tick() {
  switch (state_) {
    case State::None:
      return Tick::Idle;
    case State::Pending:
      // With three pieces, indexes 0 to 2 are started and the count reaching 3 completes the
      // addition; a count of 0 completes at the first tick.
      if (++index_ >= count_) return end(Tick::Completed);
      thread_ = start_(index_);
      // One piece that cannot start ends the whole addition, and the later ones are not tried.
      if (!thread_) return end(Tick::Failed);
      state_ = State::Running;
      return Tick::Working;
    case State::Running:
      if (IsRunning(thread_)) return Tick::Working;
      thread_.reset();
      if (!eachInTurn_) return end(Tick::Completed);
      state_ = State::Pending;
      return Tick::Working;
  }
  return Tick::Idle;
}

void BackgroundAddition::release(const std::function<void()>& pump) {
  // Pieces not yet started are dropped.
  if (thread_) WaitForThread(*thread_, pump);
  end(Tick::Idle);
}

ui::Message BackgroundEndMessage(BackgroundAddition::Tick how) {
  if (how == BackgroundAddition::Tick::Completed)
    return {kProgramTitle,
            "Background processing and addition of Computers is complete.\rYou may want to "
            "refresh your view and check the results.",
            ui::Icon::Information};
  return {kProgramTitle,
          "Background processing and addition of Computers has terminated on encountering an "
          "error.\rPlease try adding in the foreground for a description of the error.",
          ui::Icon::Critical};
}

}  // namespace cvd::suite
