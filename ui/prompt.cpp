/*
 * Turns boxes and their enum values into short readable texts. Both Describe overloads build one
 * line from the name functions and from Visible, which writes line breaks as escapes so that two
 * texts differing only in "\r" and "\n" can be told apart.
 */
#include "ui/prompt.h"

namespace cvd::ui {

namespace {

// Shows control characters so that a "\r" in a text is visible in a failure message.
std::string Visible(const std::string& text) {
  // A carriage return between "a" and "b" comes out as four characters: a, backslash, r, b.
  std::string out;
  for (char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

}  // namespace

const char* IconName(Icon icon) {
  switch (icon) {
    case Icon::None:
      return "none";
    case Icon::Critical:
      return "critical";
    case Icon::Question:
      return "question";
    case Icon::Warning:
      return "warning";
    case Icon::Information:
      return "information";
  }
  // Reached only by a number cast to Icon that is no enumerator. With no default in the switch, a
  // compiler that checks enum switches can point out an enumerator added later.
  return "?";
}

const char* ButtonsName(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
      return "OK";
    case Buttons::OkCancel:
      return "OK/Cancel";
    case Buttons::YesNo:
      return "Yes/No";
    case Buttons::YesNoCancel:
      return "Yes/No/Cancel";
    case Buttons::RetryCancel:
      return "Retry/Cancel";
    case Buttons::AbortRetryIgnore:
      return "Abort/Retry/Ignore";
  }
  return "?";
}

const char* AnswerName(Answer answer) {
  switch (answer) {
    case Answer::Ok:
      return "OK";
    case Answer::Cancel:
      return "Cancel";
    case Answer::Abort:
      return "Abort";
    case Answer::Retry:
      return "Retry";
    case Answer::Ignore:
      return "Ignore";
    case Answer::Yes:
      return "Yes";
    case Answer::No:
      return "No";
  }
  return "?";
}

std::string Describe(const Message& message) {
  // Gives, for example, message box [warning, OK] "Setup": "Done". The leading std::string is
  // needed because two character pointers cannot be added.
  return std::string("message box [") + IconName(message.icon) + ", " +
         ButtonsName(message.buttons) + "] \"" + Visible(message.title) + "\": \"" +
         Visible(message.text) + "\"";
}

std::string Describe(const InputRequest& request) {
  return "input box \"" + Visible(request.title) + "\": \"" + Visible(request.prompt) +
         "\" preset \"" + Visible(request.preset) + "\"";
}

}  // namespace cvd::ui
