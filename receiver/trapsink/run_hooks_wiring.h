// What the receiver runs besides its trap and database threads when it runs whole: the MIB
// store load, the syslog thread and the maintenance jobs. The library plugs them in, and so
// do the tests that run a whole receiver, so both run the same receiver.
#pragma once

#include "receiver/core/run_hooks.h"
#include "receiver/maintenance/maintenance_schedule.h"
#include "receiver/maintenance/trap_definitions.h"
#include "receiver/syslog/syslog_thread.h"

namespace cvd::receiver {

inline RunHooks WholeReceiverRunHooks() {
  return {.loadMibs = InitMibs,
          .writeTrapDefinitions = WriteTrapDefinitions,
          .makeSyslogThread = MakeSyslogThread,
          .makeSupervisionJobs = MakeMaintenanceSchedule};
}

}  // namespace cvd::receiver
