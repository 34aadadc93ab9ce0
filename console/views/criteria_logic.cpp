/*
 * Holds the state behind the criteria dialogs: the category text, the selection panel, the time
 * range and the captions. Activate() fills it with defaults for new criteria or from the given
 * criteria for the read-only view, so the criteria must be assigned before that call. The view and
 * category calls change it while the user edits, and Ok() turns it into criteria. The cancel flag
 * starts true and only Ok() clears it, so a dialog closed in another way counts as cancelled.
 */
#include "console/views/criteria_logic.h"

#include <limits>

#include "console/store/category_reader.h"
#include "console/traps/trap_text.h"

namespace cvd::console {

CriteriaLogic::CriteriaLogic(CriteriaForm form, db::Connection& db, std::int32_t gTimeZoneBias,
                             BusyButtons& busy)
    : form_(form),
      db_(db),
      bias_(gTimeZoneBias),
      busy_(busy),
      panel_(db, WindowPanelVariant()),
      caption_(form == CriteriaForm::Report ? kReportCaption : kNewWindowCaption) {
  criteria.bCancel = true;
}

void CriteriaLogic::Activate(std::chrono::system_clock::time_point now) {
  busy_.BeginBusy();
  if (editable()) {
    activateNew(now);
  } else {
    activateReadOnly();
  }
  busy_.EndBusy();
  // The "-All-" row stays current without looking chosen: OK without a click in the list
  // gives no trap-name criterion.
  panel_.clearHighlight();
}

void CriteriaLogic::activateNew(std::chrono::system_clock::time_point now) {
  if (form_ == CriteriaForm::Report) {
    // One reading of the clock: the range runs from today's midnight to now.
    to_ = LocalMomentOf(now, bias_);
    // At 14:30:15 local time the range runs from 00:00:00 to 14:30:15 of the same day.
    from_ = {to_.year, to_.month, to_.day, 0, 0, 0};
  }
  panel_.LoadEnterprises();
  LoadCategoryList();
  panel_.chooseGeneric(0);
  panel_.chooseSeverity(0);
  panel_.typeSource(kAllText);
  panel_.typeVarBinds("");
  categoryView_ = true;
  // Besides repeating the defaults above, this disables the panel's fields and enables the
  // category list.
  chooseCategoryView();
}

void CriteriaLogic::activateReadOnly() {
  const bool report = form_ == CriteriaForm::Report;
  caption_ = report ? kReportReadOnlyCaption : kNewWindowReadOnlyCaption;
  parametersFrame_ = report ? kReportReadOnlyFrame : kNewWindowReadOnlyFrame;
  if (report) {
    timeRangeFrame_ = kTimeRangeReadOnlyFrame;
    pickersVisible_ = false;
    // The labels take over from the hidden pickers: the stored UTC ticks are written behind them
    // as local time.
    fromLabel_ =
        std::string(kFromLabel) + " " + traps::LocalDateTimeText(criteria.lStartTicks, bias_);
    toLabel_ = std::string(kToLabel) + "    " + traps::LocalDateTimeText(criteria.lEndTicks, bias_);
  }
  panel_.setReadOnly(true);
  const std::string& category = criteria.CategoryMatch;
  // An empty category or "-All-" means that no category was chosen, so the single fields are
  // shown. Otherwise the category is shown and the fields stand at their defaults, whatever the
  // criteria hold for them.
  if (category.empty() || category == kAllText) {
    categoryView_ = false;
    categories_.assign(1, kAllText);
    categoryText_ = kAllText;
    panel_.typeSource(criteria.SourceStringMatch.empty() ? kAllText : criteria.SourceStringMatch);
    panel_.chooseSeverityCode(criteria.SeverityMatch);
    panel_.chooseGenericCode(criteria.GenericMatch);
    panel_.showSingle(criteria.EnterpriseNameMatch, criteria.SpecificTrapNameMatch);
    panel_.typeVarBinds(criteria.VariablesContentMatch);
  } else {
    categoryView_ = true;
    categories_.assign(1, category);
    categoryText_ = category;
    panel_.chooseGeneric(0);
    panel_.chooseSeverity(0);
    panel_.typeSource(kAllText);
    panel_.typeVarBinds("");
    panel_.showSingle("", "");
  }
  optionsEnabled_ = false;
  categoryEnabled_ = false;
}

void CriteriaLogic::LoadCategoryList() {
  // "-All-" takes index 0 and the stored names follow from 1. chooseCategory() indexes this list,
  // so the control must show it in the same order.
  categories_.assign(1, kAllText);
  for (auto& name : categories::TrapCategoryNames(db_)) categories_.push_back(std::move(name));
  categoryText_ = kAllText;
}

void CriteriaLogic::chooseCategoryView() {
  // activateReadOnly() has fixed the state of the read-only view, so a change of view is ignored
  // there.
  if (!editable()) return;
  busy_.BeginBusy();
  categoryView_ = true;
  categoryEnabled_ = true;
  // Ok() reads the panel in either view, so custom choices left in it would go into the criteria
  // beside the category.
  panel_.typeSource(kAllText);
  panel_.chooseSeverity(0);
  // "-All-" as the generic trap also puts the enterprise, and so the trap list, at "-All-".
  panel_.chooseGeneric(0);
  panel_.typeVarBinds("");
  panel_.setEnabled({false, false, false, false, false, false});
  busy_.EndBusy();
}

void CriteriaLogic::chooseCustomView() {
  if (!editable()) return;
  busy_.BeginBusy();
  categoryView_ = false;
  // Ok() also stores the category text in either view, so an old name left here would tie a custom
  // window to that category.
  categoryText_ = kAllText;
  categoryEnabled_ = false;
  // The enterprise list stays as the generic rule left it.
  const bool enterprise = panel_.genericIndex() == panel_.enterpriseSpecificIndex();
  panel_.setEnabled({true, true, true, enterprise, true, true});
  busy_.EndBusy();
}

void CriteriaLogic::chooseCategory(int index) {
  // An index outside the list, such as -1 for no item, leaves the text as it was.
  if (index < 0 || static_cast<std::size_t>(index) >= categories_.size()) return;
  categoryText_ = categories_[index];
}

// Typed text is taken as it is and need not be a name in the list.
void CriteriaLogic::typeCategory(std::string text) { categoryText_ = std::move(text); }

std::int32_t CriteriaLogic::ticksOf(const LocalMoment& moment) const {
  // The pickers keep to dates whose moments fit; the bounds only guard against a caller's.
  const std::int64_t ticks = UtcTicksOf(moment, bias_);
  constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
  // The limits apply before the narrowing: one second after 2038-01-19 03:14:07 UTC is 2147483648,
  // which is held at 2147483647 instead of wrapping to a negative number.
  return static_cast<std::int32_t>(ticks < low ? low : ticks > high ? high : ticks);
}

void CriteriaLogic::Ok() {
  if (editable()) {
    if (form_ == CriteriaForm::Report) {
      criteria.lStartTicks = ticksOf(from_);
      criteria.lEndTicks = ticksOf(to_);
    }
    // The ending is added to whatever the name holds: "Traps" with the category "Routers" becomes
    // "Traps (Routers)". A second call would add it again, so this runs once per dialog.
    if (!categoryView_) {
      txtWindowName += kCustomView;
    } else if (categoryText_ != kAllText) {
      txtWindowName += " (" + categoryText_ + ")";
    } else {
      txtWindowName += kNoCustomSelection;
    }
    const TrapSelection chosen = panel_.value();
    criteria.CategoryMatch = AnyWhenAll(categoryText_);
    criteria.EnterpriseNameMatch = chosen.enterprise;
    criteria.SpecificTrapNameMatch = chosen.trapName;
    criteria.SeverityMatch = chosen.severity;
    criteria.GenericMatch = chosen.generic;
    criteria.SourceStringMatch = chosen.source;
    criteria.VariablesContentMatch = chosen.varBinds;
  }
  // Set in both modes: OK in the read-only view leaves the other members alone but still does not
  // count as a cancel.
  criteria.bCancel = false;
}

}  // namespace cvd::console
