// Action ports that record what the alert actions would have done, for the tests that check
// which rules fired and with what.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "libs/mail/mail_api.h"
#include "receiver/alerts/action_runner.h"

namespace cvd::receiver::testing {

class ActionRecorder {
 public:
  // What happened, in order: "beep <hz>", "mail <to>", "net send <destination>",
  // "program <path>".
  std::vector<std::string> events() const {
    std::lock_guard lock(state_->mutex);
    return state_->events;
  }
  std::vector<mail::MailMessage> mails() const {
    std::lock_guard lock(state_->mutex);
    return state_->mails;
  }
  std::vector<std::vector<std::string>> programs() const {
    std::lock_guard lock(state_->mutex);
    return state_->programs;
  }
  std::vector<std::string> netSends() const {
    std::lock_guard lock(state_->mutex);
    return state_->netSends;
  }

  // The ports share what they record with the recorder: a mail job that a runner's stop left
  // running may still record after the recorder (or the runner) is gone.
  ActionPorts ports() {
    ActionPorts ports;
    ports.second = std::chrono::milliseconds(1);
    ports.startTone = [state = state_](int hz) {
      std::lock_guard lock(state->mutex);
      state->events.push_back("beep " + std::to_string(hz));
      return true;
    };
    ports.stopTone = [] {};
    ports.sendMail = [state = state_](const mail::MailMessage& message) {
      std::lock_guard lock(state->mutex);
      state->events.push_back("mail " + message.to);
      state->mails.push_back(message);
      return mail::kMailSent;
    };
    ports.netSend = [state = state_](const std::string& destination, const std::string& text,
                                     pid_t*) {
      std::lock_guard lock(state->mutex);
      state->events.push_back("net send " + destination);
      state->netSends.push_back(text);
      return 0L;
    };
    ports.startProgram = [state = state_](const std::vector<std::string>& argv, pid_t*) {
      std::lock_guard lock(state->mutex);
      state->events.push_back("program " + argv.front());
      state->programs.push_back(argv);
      return 0L;
    };
    return ports;
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<mail::MailMessage> mails;
    std::vector<std::vector<std::string>> programs;
    std::vector<std::string> netSends;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace cvd::receiver::testing
