/*
 * Turns the actions of a matched rule into calls on the ports. Beeps and mails are only queued
 * here and run later on worker threads, while netSend() and custom() call their port on the
 * caller's thread. Those two share running_, which roomForProgram() prunes and started() extends,
 * so both count against one bound. Refused and failed actions go to the drop reports, not back to
 * the caller. stop() empties the queues and reports how many jobs they dropped.
 */
#include "receiver/alerts/action_runner.h"

#include <algorithm>
#include <cctype>

#include "libs/mail/mail_api.h"
#include "platform/beep/beep.h"
#include "platform/netsend/net_send.h"
#include "platform/process/process.h"

namespace cvd::receiver {

ActionPorts SystemActionPorts() {
  ActionPorts ports;
  ports.startTone = beep::StartTone;
  ports.stopTone = beep::StopTone;
  // The send runs as a job on a worker thread, where nothing further out catches: an exception
  // leaving the job would end the whole process, so it becomes a result code here.
  ports.sendMail = [](const mail::MailMessage& message) {
    try {
      return mail::SendMail(message, {});
    } catch (...) {
      return mail::kMailNotConnected;
    }
  };
  ports.netSend = netsend::StartNetMessage;
  ports.startProgram = [](const std::vector<std::string>& argv, pid_t* pid) {
    process::StartOptions options;
    options.newSession = true;
    return process::StartDetached(argv, options, pid);
  };
  return ports;
}

void ActionRunner::run(const AlertRule& rule, const AlertTexts& texts) {
  if (rule.beep) beep(*rule.beep);
  if (rule.mail) sendMail(*rule.mail, texts);
  if (rule.netSend) netSend(*rule.netSend, texts);
  if (rule.custom) custom(*rule.custom, texts);
}

void ActionRunner::beep(const BeepAction& action) {
  log_.write(LogWhen::Trace, kTagEvtAction, 700, "Enter QwacBeep().\n");
  // Negative seconds count as 0. With a second of 1000 ms, a duration of 2 and a delay of -1 give
  // 2000 ms of tone and no silence.
  const auto sound = ports_.second * std::max(action.durationSeconds, 0);
  const auto silence = ports_.second * std::max(action.delaySeconds, 0);
  bool queued = beeps_.post([this, action, sound, silence](const BoundedWorker::Run& run) {
    for (int i = 0; i < action.count; ++i) {
      ports_.startTone(action.frequencyHz);
      // A stop cuts this pause short, yet the tone is switched off before the result is looked at,
      // so a cut beep still falls silent.
      bool going = run.pause(sound);
      ports_.stopTone();
      if (!going || !run.pause(silence)) return;
    }
  });
  if (!queued) droppedBeeps_.add();
  log_.write(LogWhen::Trace, kTagEvtAction, 706, "Exit QwacBeep().\n");
}

void ActionRunner::sendMail(const MailAction& action, const AlertTexts& texts) {
  auto field = [](std::string text) {
    if (text.size() > kMailFieldLimit) text.resize(kMailFieldLimit);
    return text;
  };
  mail::MailMessage message{.from = field(action.from),
                            .to = field(action.to),
                            .body = texts.mailBody,
                            .server = field(action.server),
                            .subject = MailSubject(texts.agent, action.subject)};
  // The server's name must be read before the message is moved into the job below.
  BoundedWorker& queue = mailQueue(message.server);
  // The job holds what it needs: a mail still in its send at the stop is not waited for, and
  // may end after the runner.
  bool queued =
      queue.post([send = ports_.sendMail, message = std::move(message)](const BoundedWorker::Run&) {
        send(message);  // a failed mail leaves no trace, as the mail library decides
      });
  if (!queued) droppedMails_.add();
}

bool ActionRunner::roomForProgram() {
  std::lock_guard lock(runningMutex_);
  // Ended programs are forgotten only here, so pruning comes before counting: of 16 entries with 3
  // ended, 13 remain and another program may start.
  std::erase_if(running_, [](const process::Identity& who) { return !process::IsAlive(who); });
  return running_.size() < kRunningProgramBound;
}

void ActionRunner::started(pid_t pid) {
  if (pid <= 0) return;
  const process::Identity who = process::IdentityOf(pid);
  if (who.pid == 0) return;  // already ended
  std::lock_guard lock(runningMutex_);
  running_.push_back(who);
}

void ActionRunner::netSend(const NetSendAction& action, const AlertTexts& texts) {
  if (!roomForProgram()) {
    droppedNetSends_.add();
    return;
  }
  pid_t pid = 0;
  const long result = ports_.netSend(action.destination, texts.netSendText, &pid);
  started(pid);
  if (result != 0 && failedNetSends_.add()) {
    log_.write(
        LogWhen::Always, kTagEvtAction, 720,
        StringPrintf("NetSend Action %s failed.\n", ("net send " + action.destination).c_str()));
  }
}

void ActionRunner::custom(const CustomAction& action, const AlertTexts& texts) {
  log_.write(LogWhen::Trace, kTagEvtAction, 730, "Enter QwacCustomAction().\n");
  std::vector<std::string> argv{action.program};
  argv.insert(argv.end(), texts.programArguments.begin(), texts.programArguments.end());
  if (!action.program.empty() && !roomForProgram()) {
    droppedPrograms_.add();
    log_.write(LogWhen::Trace, kTagEvtAction, 736, "Exit QwacCustomAction().\n");
    return;
  }
  pid_t pid = 0;
  // An empty path skips both the room check and the port, and counts as a failed start.
  const long result = action.program.empty() ? 1 : ports_.startProgram(argv, &pid);
  started(pid);
  if (result != 0 && failedPrograms_.add()) {
    log_.write(LogWhen::Always, kTagEvtAction, 735,
               StringPrintf("Custom Action %s failed.\n", action.program.c_str()));
  }
  log_.write(LogWhen::Trace, kTagEvtAction, 736, "Exit QwacCustomAction().\n");
}

BoundedWorker& ActionRunner::mailQueue(const std::string& server) {
  std::string key = server;
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::lock_guard lock(mailsMutex_);
  // Names differing only in case share one queue. Entries are never erased and the map holds
  // pointers, so the returned reference stays valid after the lock is released, for as long as the
  // runner lives.
  std::unique_ptr<BoundedWorker>& queue = mails_[key];
  if (!queue) {
    queue =
        std::make_unique<BoundedWorker>(kActionQueueLength, BoundedWorker::AtStop::LeaveRunningJob);
  }
  return *queue;
}

void ActionRunner::stop() {
  std::size_t dropped = beeps_.stop();
  {
    std::lock_guard lock(mailsMutex_);
    // Mail queues leave their running job behind, so this loop does not hold the lock for the
    // length of a send.
    for (auto& [server, queue] : mails_) dropped += queue->stop();
  }
  droppedAtStop_.add(dropped);
}

}  // namespace cvd::receiver
