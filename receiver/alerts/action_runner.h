// Runs the actions of a rule that matched, in the order beep, e-mail, network message, custom
// program. Beeps run on one bounded worker, mails on one bounded worker per SMTP server, so a
// server that does not answer delays only its own mails (a full queue drops the action and
// logs it); the network message and the custom program are started from argument vectors,
// detached, and reaped by the system, never through a shell. A stop never waits for a mail
// (its server may take up to the mail's time-out to answer).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "libs/mail/mail_session.h"
#include "platform/process/process.h"
#include "receiver/alerts/action_texts.h"
#include "receiver/alerts/alert_rules.h"
#include "receiver/alerts/bounded_worker.h"
#include "receiver/core/drop_report.h"
#include "receiver/core/receiver_log.h"

namespace cvd::receiver {

// Queued beep sequences, and queued mails, beyond which further ones are dropped.
inline constexpr std::size_t kActionQueueLength = 64;
// Custom programs and "net send" programs running at once, beyond which further ones are
// dropped: a storm of matching traps must not start a process per trap.
inline constexpr std::size_t kRunningProgramBound = 16;

// What the actions reach outside the receiver; tests put recorders in their place.
struct ActionPorts {
  // Sounds the speaker at a frequency (false: no speaker), and silences it.
  std::function<bool(int frequencyHz)> startTone;
  std::function<void()> stopTone;
  // Sends one mail; the result is not looked at.
  std::function<int(const mail::MailMessage& message)> sendMail;
  // Starts "net send" for a destination and a text: a Win32 error number, 0 when started;
  // the started program's pid goes to *pid (0: none to watch).
  std::function<long(const std::string& destination, const std::string& text, pid_t* pid)> netSend;
  // Starts a program detached from an argument vector: a Win32 error number, 0 when started;
  // its pid goes to *pid as for netSend.
  std::function<long(const std::vector<std::string>& argv, pid_t* pid)> startProgram;
  // The length of a beep's second.
  std::chrono::milliseconds second{1000};
};

// The speaker, the mail library on port 25, netsend and the process launcher.
ActionPorts SystemActionPorts();

class ActionRunner {
 public:
  explicit ActionRunner(const ReceiverLog& log, ActionPorts ports = SystemActionPorts())
      : log_(log),
        ports_(std::move(ports)),
        beeps_(kActionQueueLength),
        droppedBeeps_(log, kTagEvtAction, 705, "QwacBeep()...queue full, %llu beeps dropped.\n"),
        droppedMails_(log, kTagEvtAction, 715,
                      "QwacSendEmail()...queue full, %llu mails dropped.\n"),
        droppedNetSends_(log, kTagEvtAction, 722,
                         "Dropped %llu net send actions: too many programs still running.\n"),
        droppedPrograms_(log, kTagEvtAction, 737,
                         "Dropped %llu custom actions: too many programs still running.\n"),
        failedNetSends_(log, kTagEvtAction, 721, "%llu net send actions could not start.\n"),
        failedPrograms_(log, kTagEvtAction, 738, "%llu custom actions could not start.\n"),
        droppedAtStop_(log, kTagEvtAction, 740,
                       "Dropped %llu beeps and mails at the stop: not done.\n") {}

  ~ActionRunner() { stop(); }
  ActionRunner(const ActionRunner&) = delete;
  ActionRunner& operator=(const ActionRunner&) = delete;

  // The rule's actions for the item the texts describe.
  void run(const AlertRule& rule, const AlertTexts& texts);

  void beep(const BeepAction& action);
  void sendMail(const MailAction& action, const AlertTexts& texts);
  void netSend(const NetSendAction& action, const AlertTexts& texts);
  void custom(const CustomAction& action, const AlertTexts& texts);

  // Drops the queued beeps and mails (counted), cuts a sounding beep short and waits for it;
  // a mail in its send is left to end by itself. Later actions start the workers again.
  void stop();

 private:
  const ReceiverLog& log_;
  const ActionPorts ports_;
  // True when one more program may start: fewer than kRunningProgramBound of those started
  // are still running.
  bool roomForProgram();
  void started(pid_t pid);

  // The mail queue of a server (by its name as the rule gives it, case aside).
  BoundedWorker& mailQueue(const std::string& server);

  BoundedWorker beeps_;
  std::mutex mailsMutex_;
  std::map<std::string, std::unique_ptr<BoundedWorker>> mails_;
  std::mutex runningMutex_;
  std::vector<process::Identity> running_;
  DropReport droppedBeeps_;
  DropReport droppedMails_;
  DropReport droppedNetSends_;
  DropReport droppedPrograms_;
  // A program that cannot start fails each time alike: its line is written at this rate.
  DropReport failedNetSends_;
  DropReport failedPrograms_;
  DropReport droppedAtStop_;
};

}  // namespace cvd::receiver
