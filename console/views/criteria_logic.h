// What the two criteria dialogs hold and do, free of any window: frmNewWindParams ("Select
// Window Parameters", a new live trap window) and frmSetReport ("Select Report / History
// Parameters", the same plus a time range). Each collects a window name and WindowCriteria, as
// a trap category or a custom selection in the trap-criteria panel, or shows a window's
// criteria read-only. The dialogs match nothing; the trap-list window applies the criteria.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "console/common/trap_selection_logic.h"
#include "console/views/local_time.h"
#include "console/views/window_criteria.h"
#include "db/odbc/database.h"

namespace cvd::console {

enum class CriteriaForm { NewWindow, Report };

inline constexpr const char* kNewWindowCaption = "Select Window Parameters";
inline constexpr const char* kReportCaption = "Select Report / History Parameters";
inline constexpr const char* kNewWindowReadOnlyCaption = "Window Parameters";
inline constexpr const char* kReportReadOnlyCaption = "Report / History Parameters";
inline constexpr const char* kParametersFrame = "Select View Parameters:";
inline constexpr const char* kNewWindowReadOnlyFrame = "Window Parameters (Read Only):";
inline constexpr const char* kReportReadOnlyFrame = "Report / History Parameters (Read Only):";
inline constexpr const char* kTimeRangeFrame = "Select Time Range:";
inline constexpr const char* kTimeRangeReadOnlyFrame = "Time Range:";
inline constexpr const char* kFromLabel = "From:";
inline constexpr const char* kToLabel = "To:";
inline constexpr const char* kNoCustomSelection = " (No Custom Selection)";
inline constexpr const char* kCustomView = " (Custom View)";

// The dates the pickers offer: every local moment of them, under any time-zone bias, is a
// number of UTC seconds that lStartTicks and lEndTicks can hold.
inline constexpr LocalMoment kEarliestDate{1901, 12, 15};
inline constexpr LocalMoment kLatestDate{2038, 1, 17};

// BeginBusy and EndBusy: the hourglass, with OK and Cancel disabled in between.
class BusyButtons {
 public:
  virtual ~BusyButtons() = default;
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;
};

class CriteriaLogic {
 public:
  // Load: bCancel becomes true. The caller then sets LoadStatus, the window name and, for the
  // read-only view, the criteria before activation.
  CriteriaLogic(CriteriaForm form, db::Connection& db, std::int32_t gTimeZoneBias,
                BusyButtons& busy);

  // The dialog's public members, and the window-name box the caller reads and writes.
  WindowCriteria criteria;
  std::string txtWindowName;

  CriteriaForm form() const { return form_; }
  TrapSelectionLogic& panel() { return panel_; }
  const TrapSelectionLogic& panel() const { return panel_; }
  bool editable() const { return criteria.LoadStatus == kLoadStatusNew; }

  // Activation: fills the dialog for new criteria at `now`, or shows the criteria read-only.
  void Activate(std::chrono::system_clock::time_point now);

  // "View By Trap Category" and "View By Custom Selection".
  void chooseCategoryView();
  void chooseCustomView();
  void chooseCategory(int index);
  void typeCategory(std::string text);
  void setFrom(const LocalMoment& moment) { from_ = moment; }
  void setTo(const LocalMoment& moment) { to_ = moment; }

  // Completes the window name and fills the members (only the cancel flag in read-only
  // mode); the dialog then hides itself. Nothing is checked.
  void Ok();

  // What the dialog shows.
  const std::string& caption() const { return caption_; }
  const std::string& parametersFrame() const { return parametersFrame_; }
  const std::string& timeRangeFrame() const { return timeRangeFrame_; }
  const std::string& fromLabel() const { return fromLabel_; }
  const std::string& toLabel() const { return toLabel_; }
  bool pickersVisible() const { return pickersVisible_; }
  const LocalMoment& from() const { return from_; }
  const LocalMoment& to() const { return to_; }
  bool categoryView() const { return categoryView_; }
  bool optionsEnabled() const { return optionsEnabled_; }
  const std::vector<std::string>& categories() const { return categories_; }
  const std::string& categoryText() const { return categoryText_; }
  bool categoryEnabled() const { return categoryEnabled_; }

 private:
  void LoadCategoryList();
  void activateNew(std::chrono::system_clock::time_point now);
  void activateReadOnly();
  std::int32_t ticksOf(const LocalMoment& moment) const;

  CriteriaForm form_;
  db::Connection& db_;
  std::int32_t bias_;
  BusyButtons& busy_;
  TrapSelectionLogic panel_;
  std::string caption_, parametersFrame_ = kParametersFrame, timeRangeFrame_ = kTimeRangeFrame,
                        fromLabel_ = kFromLabel, toLabel_ = kToLabel;
  bool pickersVisible_ = true;
  LocalMoment from_, to_;
  bool categoryView_ = true;
  bool optionsEnabled_ = true;
  std::vector<std::string> categories_;
  std::string categoryText_;
  bool categoryEnabled_ = true;
};

}  // namespace cvd::console
