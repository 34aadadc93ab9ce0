/*
 * Plays a queue of expected boxes against the boxes the tested code shows. expect and expectInput
 * add steps at the back; show and input compare their box with the front step and remove it on a
 * match, so the order counts across both kinds. A mismatch is reported as a test failure and
 * leaves the step waiting, and verify reports whatever is left.
 */
#include "ui/doubles/scripted_prompt.h"

#include <gtest/gtest.h>

namespace cvd::ui::testing {

namespace {

// What a user who is not there would least harm: the negative button of the box.
Answer SafestAnswer(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
      return Answer::Ok;
    case Buttons::YesNo:
      return Answer::No;
    default:
      return Answer::Cancel;
  }
}

}  // namespace

ScriptedPrompt::~ScriptedPrompt() { verify(); }

void ScriptedPrompt::expect(Message message, Answer answer) {
  steps_.push_back(MessageStep{std::move(message), answer});
}

void ScriptedPrompt::expectInput(InputRequest request, std::optional<std::string> answer) {
  steps_.push_back(InputStep{std::move(request), std::move(answer)});
}

std::string ScriptedPrompt::expectedText() const {
  if (steps_.empty()) return "no further box";
  if (auto* step = std::get_if<MessageStep>(&steps_.front())) return Describe(step->message);
  return Describe(std::get<InputStep>(steps_.front()).request);
}

Answer ScriptedPrompt::show(const Message& message) {
  shown_.push_back(Describe(message));
  // Null for an empty queue and also when the front step is an input box, so both end in the
  // failure below.
  auto* step = steps_.empty() ? nullptr : std::get_if<MessageStep>(&steps_.front());
  if (!step || !(step->message == message)) {
    ADD_FAILURE() << "unexpected " << Describe(message) << "\n  expected " << expectedText();
    return SafestAnswer(message.buttons);
  }
  // Copied out first, because pop_front destroys the step that the pointer refers to.
  Answer answer = step->answer;
  steps_.pop_front();
  return answer;
}

std::optional<std::string> ScriptedPrompt::input(const InputRequest& request) {
  shown_.push_back(Describe(request));
  auto* step = steps_.empty() ? nullptr : std::get_if<InputStep>(&steps_.front());
  if (!step || !(step->request == request)) {
    ADD_FAILURE() << "unexpected " << Describe(request) << "\n  expected " << expectedText();
    return std::nullopt;
  }
  auto answer = step->answer;
  steps_.pop_front();
  return answer;
}

void ScriptedPrompt::verify() {
  while (!steps_.empty()) {
    ADD_FAILURE() << "expected box never shown: " << expectedText();
    // Removing each step keeps the destructor's verify from reporting it again.
    steps_.pop_front();
  }
}

}  // namespace cvd::ui::testing
