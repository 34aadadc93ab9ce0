// A Prompt that a test scripts: each box the code shows must be the next expected one,
// exactly (title, icon, text, buttons), and gets the answer given with it. A box that was not
// expected, and an expected box that never came, fail the test.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/prompt.h"

namespace cvd::ui::testing {

class ScriptedPrompt : public Prompt {
 public:
  ~ScriptedPrompt() override;

  void expect(Message message, Answer answer = Answer::Ok);
  // nullopt answers as Cancel.
  void expectInput(InputRequest request, std::optional<std::string> answer);

  Answer show(const Message& message) override;
  std::optional<std::string> input(const InputRequest& request) override;

  // Fails the test for every expected box still waiting, and forgets them.
  void verify();
  // Every box shown so far, described (see Describe in prompt.h).
  const std::vector<std::string>& shown() const { return shown_; }

 private:
  struct MessageStep {
    Message message;
    Answer answer;
  };
  struct InputStep {
    InputRequest request;
    std::optional<std::string> answer;
  };
  using Step = std::variant<MessageStep, InputStep>;
  std::string expectedText() const;

  std::deque<Step> steps_;
  std::vector<std::string> shown_;
};

}  // namespace cvd::ui::testing
