#include "console/views/systems_logic.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "console/common/database_failure.h"
#include "console/settings/console_names.h"
#include "console/views/stored_traps.h"

namespace cvd::console {

namespace {

constexpr int kRefreshEvery = 10000;
constexpr int kRatePeriodTicks = 30;
// Pages of the recount are never smaller, so that filtered rows cost few queries.
constexpr std::int64_t kSmallestRecountPage = 256;

std::int32_t& Count(SystemRow& row, int severity) {
  return row.counts[ColumnOfSeverity(severity) - kFirstCountColumn];
}
std::int32_t Count(const SystemRow& row, int severity) {
  return row.counts[ColumnOfSeverity(severity) - kFirstCountColumn];
}

}  // namespace

std::uint32_t SeverityColour(int severity) {
  switch (severity) {
    case 3:
      return kBlue;
    case 4:
      return kOrange;
    case 5:
      return kRed;
    default:
      return kBlack;
  }
}

SystemsLogic::SystemsLogic(SystemsSeams seams, std::int32_t startTimeTicks)
    : s_(std::move(seams)), startTimeTicks_(startTimeTicks) {
  panels_ = {
      "Systems With: ",      "Critical Traps: ... ", "Warning Traps: ... ", "Major Traps: ... ", "",
      "Total Systems: ... ", "Total Traps: ... ",    "Trap Rate: ... "};
}

std::vector<SystemRow> SystemsLogic::systemRows() const {
  std::vector<SystemRow> rows;
  for (const SystemsListRow& row : rows_) rows.push_back(row.row);
  return rows;
}

void SystemsLogic::setSystemRows(const std::vector<SystemRow>& rows) {
  for (std::size_t i = 0; i < rows.size() && i < rows_.size(); ++i) rows_[i].row = rows[i];
}

void SystemsLogic::FillFromSystemList() {
  for (const traps::Devices& system : s_.caches.systems())
    rows_.push_back({{system.DeviceName, system.DeviceAddress, {}}, 1, kBlack});
}

SystemsListRow& SystemsLogic::rowOf(const traps::TrapInfo& trap) {
  for (SystemsListRow& row : rows_)
    if (row.row.address == trap.SourceIP) return row;
  rows_.push_back({{trap.SourceName, trap.SourceIP, {}}, 1, kBlack});
  return rows_.back();
}

void SystemsLogic::AddTrapToSystem(const traps::TrapInfo& trap) {
  SystemsListRow& row = rowOf(trap);
  int severity = trap.TrapSeverity;
  if (severity < 0 || severity >= kSeverityCount) return;
  ++Count(row.row, severity);
  // An icon is only ever raised here; Clear traps change neither icon nor colour.
  if (severity >= 1 && row.icon <= severity) {
    row.icon = severity + 1;
    if (severity >= 3) row.colour = SeverityColour(severity);
  }
}

void SystemsLogic::UpdateColors() {
  for (auto row = rows_.rbegin(); row != rows_.rend(); ++row) {
    for (int severity = kSeverityCount - 1; severity >= 0; --severity) {
      if (Count(row->row, severity) > 0) {
        row->icon = severity + 1;
        row->colour = SeverityColour(severity);
        break;
      }
    }
  }
}

void SystemsLogic::ClearSystemCounts() {
  for (SystemsListRow& row : rows_) {
    row.row.counts = {};
    row.icon = 1;
    row.colour = kBlack;
  }
}

void SystemsLogic::UpdateStatistics() {
  int critical = 0, warning = 0, major = 0;
  for (const SystemsListRow& row : rows_) {
    if (Count(row.row, 5) > 0)
      ++critical;
    else if (Count(row.row, 4) > 0)
      ++warning;
    else if (Count(row.row, 3) > 0)
      ++major;
  }
  panels_[1] = "Critical Traps: " + std::to_string(critical) + " ";
  panels_[2] = "Warning Traps: " + std::to_string(warning) + " ";
  panels_[3] = "Major Traps: " + std::to_string(major) + " ";
  panels_[5] = "Total Systems: " + std::to_string(rows_.size()) + " ";
  panels_[6] = "Total Traps: " + std::to_string(s_.context.gTotalTraps) + " ";
  // Halves go to the even number (the default rounding mode).
  double rate = (60.0 / (kCheckTrapsInterval / 1000.0)) * ratePeriodTraps_ / ratePeriodTicks_;
  panels_[7] = "Trap Rate: " + std::to_string(static_cast<long>(std::nearbyint(rate))) +
               " Trap(s) / Minute ";
}

void SystemsLogic::Reset() {
  try {
    resetOnce();
    resetPending_ = false;
  } catch (const std::exception& error) {
    // The counts stand as far as they were read; the feed goes on from where it was.
    resetPending_ = IsDatabaseUnreachable(error);
    throw;
  }
}

void SystemsLogic::resetOnce() {
  if (!viewOptionAsked_) {
    auto count = s_.db.queryOne("SELECT COUNT(*) FROM EventTrap WHERE EventAck = 0");
    if (count && count->int64(0) > s_.context.gMaxViewTraps) {
      s_.busy.showFree();
      s_.askViewOption(static_cast<std::int32_t>(count->int64(0)));
      if (s_.refresh) s_.refresh();
      s_.busy.showBusy(kInitializingText);
    }
  }
  auto newest = s_.db.queryOne("SELECT MAX(EventTime) AS MaxTicks FROM EventTrap");
  if (newest && !newest->isNull(0)) prevMaxTicks_ = newest->int32(0);
  // The feed starts again at the beginning of that second.
  prevMaxSequence_ = 0;
  ClearSystemCounts();
  if (s_.refresh) s_.refresh();

  std::string where = "EventAck = 0 AND EventTime < ?";
  std::vector<db::Param> params{prevMaxTicks_};
  if (s_.context.gViewOption == kViewOptionNewTrapsOnly) {
    where += " AND EventTime > ?";
    params.emplace_back(startTimeTicks_);
  }
  std::int32_t shown = 0;
  const std::int32_t limit = s_.context.gMaxViewTraps;
  // Read in pages of what is still to be counted, so the recount reads about the rows it
  // counts however many are stored.
  StoredTrapQuery query{
      "Source, EnterpriseOid, SpecificTrap, GenericTrap, EventDescription, Event_ExtDescr",
      where, std::move(params), false, std::nullopt, [&] {
        return static_cast<std::size_t>(
            std::max<std::int64_t>(std::int64_t{limit} - shown, kSmallestRecountPage));
      }};
  WalkStoredTraps(s_.db, query, [&](const db::Row& row) {
    traps::TrapInfo trap;
    trap.SourceIP = row.text(0);
    s_.caches.IsKnownSystem(trap.SourceIP, trap.SourceName);
    trap.EnterpriseOid = row.text(1);
    trap.SpecificTrapID = row.int32(2);
    trap.Generic = row.int32(3);
    trap.VarBinds = row.text(4) + row.text(5);
    s_.caches.ResolveTrap(trap);
    if (!trap.TrapIsFiltered) {
      AddTrapToSystem(trap);
      ++shown;
      if (shown == 1 || shown % kRefreshEvery == 0) {
        if (s_.refresh) s_.refresh();
        UpdateStatistics();
      }
    }
    if (!viewOptionAsked_) ++s_.context.gTotalTraps;
    return shown < limit;
  });
  if (s_.refresh) s_.refresh();
  UpdateStatistics();
  viewOptionAsked_ = true;

  if (feedStarted_) s_.feed.StopRecvEvents();
  // What the stopped feed held, and the event held back, are counted again from the table.
  heldBack_.reset();
  std::int32_t started = s_.feed.StartRecvEvents(prevMaxTicks_);
  feedStarted_ = true;
  if (started != kFeedStarted)
    s_.prompt.show({kProgramTitle, kFeedFailedText, ui::Icon::Critical, ui::Buttons::Ok});
  s_.busy.showFree();
}

bool SystemsLogic::takeEvent(FeedEvent& event) {
  if (heldBack_) {
    event = std::move(*heldBack_);
    heldBack_.reset();
    return true;
  }
  return s_.feed.GetEventFromList(event);
}

bool SystemsLogic::CheckTraps(const std::function<void(const traps::TrapInfo&)>& handOn,
                              const std::function<void(bool reset)>& beforeDrain) {
  try {
    if (ratePeriodTicks_ > kRatePeriodTicks) {
      ratePeriodTraps_ = 0;
      ratePeriodTicks_ = 1;
    } else {
      ++ratePeriodTicks_;
    }
    bool reset = false;
    if (resetPending_ && s_.db.reconnect()) {
      s_.busy.showBusy(kInitializingText);
      try {
        Reset();
      } catch (const std::exception&) {
        s_.busy.showFree();
        throw;
      }
      reset = true;
    }
    if (beforeDrain) beforeDrain(reset);
    FeedEvent event;
    while (takeEvent(event)) {
      traps::TrapInfo trap;
      trap.SourceIP = event.Source;
      s_.caches.IsKnownSystem(trap.SourceIP, trap.SourceName);
      trap.EnterpriseOid = event.EnterpriseOid;
      trap.SpecificTrapID = event.SpecificTrap;
      trap.VarBinds = event.EventDescription + event.Event_ExtDescr;
      trap.SequenceNumber = event.SequenceNumber;
      trap.TrapNotes = event.EventNotes;
      trap.TrapTime = event.EventTime;
      trap.Generic = event.GenericTrap;
      try {
        s_.caches.ResolveTrap(trap);
      } catch (const std::exception& error) {
        s_.log.write(error.what());
        if (IsDatabaseUnreachable(error)) {
          // Its names and severity come once the database is back.
          heldBack_ = event;
          break;
        }
        // A drained trap is never dropped: it is counted as Clear under fallback names.
        trap.EnterpriseName = trap.EnterpriseOid;
        trap.SpecificTrapName = trap.EnterpriseOid + "." + std::to_string(trap.SpecificTrapID);
        trap.TrapSeverity = 0;
        trap.TrapIsFiltered = false;
      }
      // The boundary moves to each trap as it is handed on, so a window loaded while some are
      // still to come (held back, or queued behind one held back) never reads those. After a
      // cycle's last trap it is the cycle's watermark.
      prevMaxTicks_ = event.EventTime;
      prevMaxSequence_ = event.SequenceNumber;
      if (!trap.TrapIsFiltered) {
        AddTrapToSystem(trap);
        if (handOn) handOn(trap);
      }
      ++s_.context.gTotalTraps;
      ++ratePeriodTraps_;
    }
    UpdateStatistics();
    return true;
  } catch (const std::exception& error) {
    s_.log.write(error.what());
    return false;
  }
}

void SystemsLogic::nameSystem(const std::string& address, const std::string& name) {
  for (SystemsListRow& row : rows_) {
    if (row.row.address == address) {
      row.row.name = name;
      return;
    }
  }
}

bool SystemsLogic::queryUnload(bool closedByUser) {
  if (closedByUser) return false;
  s_.context.gAckBeforeTime = prevMaxTicks_;
  s_.context.gAckThroughSequence = prevMaxSequence_;
  return true;
}

}  // namespace cvd::console
