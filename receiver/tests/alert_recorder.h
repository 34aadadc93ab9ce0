// Action ports that record what the alert actions would have done, for the tests that check
// which rules fired and with what.
#pragma once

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
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<mail::MailMessage> mails() const {
    std::lock_guard lock(mutex_);
    return mails_;
  }
  std::vector<std::vector<std::string>> programs() const {
    std::lock_guard lock(mutex_);
    return programs_;
  }
  std::vector<std::string> netSends() const {
    std::lock_guard lock(mutex_);
    return netSends_;
  }

  ActionPorts ports() {
    ActionPorts ports;
    ports.second = std::chrono::milliseconds(1);
    ports.startTone = [this](int hz) { return add("beep " + std::to_string(hz)); };
    ports.stopTone = [] {};
    ports.sendMail = [this](const mail::MailMessage& message) {
      std::lock_guard lock(mutex_);
      events_.push_back("mail " + message.to);
      mails_.push_back(message);
      return mail::kMailSent;
    };
    ports.netSend = [this](const std::string& destination, const std::string& text, pid_t*) {
      std::lock_guard lock(mutex_);
      events_.push_back("net send " + destination);
      netSends_.push_back(text);
      return 0L;
    };
    ports.startProgram = [this](const std::vector<std::string>& argv, pid_t*) {
      std::lock_guard lock(mutex_);
      events_.push_back("program " + argv.front());
      programs_.push_back(argv);
      return 0L;
    };
    return ports;
  }

 private:
  bool add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    return true;
  }

  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<mail::MailMessage> mails_;
  std::vector<std::vector<std::string>> programs_;
  std::vector<std::string> netSends_;
};

}  // namespace cvd::receiver::testing
