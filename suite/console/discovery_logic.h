// Discovery as the console drives it: the library's threads are started through CvdUtil and
// only watched here (exit code 259 while one runs), never stopped from outside. A background
// addition is advanced by its window timer, one tick at a time, so the window stays free; a
// foreground wait pumps the window between looks at the thread.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "suite/console/cvd_util_binding.h"
#include "ui/prompt.h"

namespace cvd::suite {

using ThreadPtr = std::unique_ptr<CvdThread>;

// The first entry of the domain list, which adds every domain in turn.
inline constexpr const char* kAllDomains = "---All---";

// The server-type masks of the system types offered for a domain, by list index.
struct SystemTypeChoice {
  const char* text;
  int mask;
};
inline constexpr SystemTypeChoice kSystemTypes[] = {{"---All---", 0x00401000},
                                                    {"NT/2000 Server", 0x01008008},
                                                    {"NT/2000 Workstation", 0x00001000},
                                                    {"Windows 95 / 98 / Me", 0x00400000}};

// The domains the library knows, sorted, with kAllDomains first; empty when there are none
// (or the library could not list them).
std::vector<std::string> DomainChoices(CvdUtil& util);

// True while the thread runs.
bool IsRunning(const ThreadPtr& thread);

// Waits for the thread's end, calling `pump` between looks (every 400 ms at most).
void WaitForThread(const CvdThread& thread, const std::function<void()>& pump);

// The subnet dialog's three octet boxes: "&OK" is offered only when each holds a number other
// than 0; a box that is left empty reads "000" and one above 255 reads "255"; the subnet
// passed to the library is the three texts joined by dots. The group wizard's subnet page
// offers "&Finish" by the same rule.
// The number in an octet box of digits; 256 stands for any number above 255, -1 for none.
int OctetNumber(const std::string& text);
bool SubnetComplete(const std::array<std::string, 3>& octets);
std::string LeftOctet(const std::string& text);
std::string SubnetText(const std::array<std::string, 3>& octets);

// Where the focus goes in the three octet boxes of a subnet (the group wizard's and Add
// Subnet's), box 3 standing for the button after them: a box that holds three characters
// passes the focus on, and so does a "." typed in a box. A "." typed right after such an
// automatic move does not move again, as address boxes behave, so that "198.51.100" typed
// in one go fills the three boxes with 198, 51 and 100.
class OctetFocus {
 public:
  // The box `box` changed to `text`: the box the focus moves to, nothing to stay.
  std::optional<int> changed(int box, const std::string& text);
  // A "." typed in `box` (it is never written into the box): the box the focus moves to,
  // nothing when it is the "." that follows an automatic move.
  std::optional<int> dot(int box);
  // Any other key, or a box the user chose: a "." moves the focus again.
  void otherInput() { justMoved_ = false; }

 private:
  bool justMoved_ = false;
};

// One background addition (the domains of a list in turn, or one subnet), advanced by its
// timer: none -> pending -> running -> (pending again for the next domain) -> none.
class BackgroundAddition {
 public:
  // Starts the piece of work with this index (from 0); null when it could not be started.
  using Starter = std::function<ThreadPtr(int index)>;
  enum class Tick { Idle, Working, Completed, Failed };

  // `count` pieces; `eachInTurn` when a piece's end starts the next one at the following tick
  // (all domains) rather than ending the addition (one domain, a subnet).
  void begin(int count, bool eachInTurn, Starter start);
  // What the timer does every 4000 ms; Completed and Failed end the addition (the caller
  // shows the message and disables the timer), Idle means there is nothing to do.
  Tick tick();
  bool active() const { return state_ != State::None; }
  // The running piece's thread, if one runs.
  const CvdThread* thread() const { return thread_.get(); }
  // Waits until a running piece has ended and ends the addition, for compaction.
  void release(const std::function<void()>& pump);

 private:
  enum class State { None, Pending, Running };
  Tick end(Tick how);

  State state_ = State::None;
  int count_ = 0;
  int index_ = -1;
  bool eachInTurn_ = false;
  Starter start_;
  ThreadPtr thread_;
};

// The message a finished background addition shows.
ui::Message BackgroundEndMessage(BackgroundAddition::Tick how);

}  // namespace cvd::suite
