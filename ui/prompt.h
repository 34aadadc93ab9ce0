// Message boxes and input boxes of the window programs. Every box a window shows goes through
// a Prompt, so tests can answer it (and check its exact title, icon, text and buttons).
#pragma once

#include <optional>
#include <string>

namespace cvd::ui {

enum class Icon { None, Critical, Question, Warning, Information };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
// The answers carry the numbers the programs store and compare (6 Yes, 7 No, ...).
enum class Answer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// One message box. Texts are UTF-8; a line break is a carriage return ("\r"), as the
// programs' own texts write it.
struct Message {
  std::string title;
  std::string text;
  Icon icon = Icon::None;
  Buttons buttons = Buttons::Ok;
  bool operator==(const Message&) const = default;
};

// One input box: a prompt and an answer field preset with `preset`.
struct InputRequest {
  std::string title;
  std::string prompt;
  std::string preset;
  bool operator==(const InputRequest&) const = default;
};

class Prompt {
 public:
  virtual ~Prompt() = default;
  // Shows the box and returns the button the user chose.
  virtual Answer show(const Message& message) = 0;
  // The text typed, or nothing when the user cancelled.
  virtual std::optional<std::string> input(const InputRequest& request) = 0;
};

// A one-line description of a box, for logs and test failures.
std::string Describe(const Message& message);
std::string Describe(const InputRequest& request);
const char* IconName(Icon icon);
const char* ButtonsName(Buttons buttons);
const char* AnswerName(Answer answer);

}  // namespace cvd::ui
