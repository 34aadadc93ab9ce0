// A Prompt that keeps every box shown and answers it Ok: for messages that carry a text the
// test cannot know word for word (a driver's or the system's own reason). Questions are
// scripted with ScriptedPrompt.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/prompt.h"

namespace cvd::ui::testing {

class RecordingPrompt : public Prompt {
 public:
  Answer show(const Message& message) override {
    shown.push_back(message);
    return Answer::Ok;
  }
  std::optional<std::string> input(const InputRequest&) override { return std::nullopt; }
  std::vector<Message> shown;
};

}  // namespace cvd::ui::testing
