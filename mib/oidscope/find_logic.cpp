// Tools > Find and Find Next of the main window: module and trap names by scanning the lists,
// nodes by OID or by identifier through the library's searches, whose positions persist
// between calls so that Find Next goes on where the last search stopped.
#include <algorithm>
#include <cctype>

#include "mib/oidscope/dump_lines.h"
#include "mib/oidscope/main_logic.h"

namespace cvd::oidscope {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

const char* const kWrapQuestion = "No matches. Do you want to start from the beginning?";

}  // namespace

void MainLogic::find() {
  showStatus("Status: Search");
  if (modules_.rows.empty()) {
    prompt_.show(
        {"Nothing to search", "There are no modules.", ui::Icon::Information, ui::Buttons::Ok});
    status_ = kReady;
    return;
  }
  FindRequest request{trapsView_, searchOption_, searchText_};
  searchText_.clear();
  FindAnswer answer = view_.runFind(request);
  searchOption_ = answer.option;
  searchText_ = answer.text;
  if (searchText_.empty()) {
    status_ = kReady;
    return;
  }
  search(true);
}

void MainLogic::findNext() {
  showStatus("Status: Search");
  if (searchText_.empty()) {
    find();
    status_ = kReady;
    return;
  }
  search(false);
}

// Find searches from the top (an OID walked afresh); Find Next goes on from the last result.
void MainLogic::search(bool fromTop) {
  busy(true);
  std::string lower = Lower(searchText_);
  switch (searchOption_) {
    case kFindOid:
      if (!fromTop || oidSearch()) idSearch(lastOidNode_, fromTop, false);
      break;
    case kFindId:
      idSearch(lower, fromTop, true);
      break;
    case kFindTraps:
      listScan(details_, false, lower);
      break;
    default:
      listScan(modules_, true, lower);
      break;
  }
  busy(false);
  status_ = kReady;
}

void MainLogic::listScan(ListRows& list, bool modules, const std::string& lower) {
  const int count = static_cast<int>(list.rows.size());
  // Rows are scanned from the one after the selected row; without a selection from the top.
  int start = list.selected + 1;
  if (start >= count) start = 0;
  auto scan = [&](int from, int to) {
    for (int row = from; row <= to && row < count; ++row) {
      if (Lower(list.text(row)).find(lower) != std::string::npos) return row;
    }
    return -1;
  };
  int found = scan(start, count - 1);
  if (found < 0) {
    if (!ask(kWrapQuestion, "No Match Found")) return;
    found = scan(0, start);
    if (found < 0) {
      prompt_.show(
          {"Text Not Found", "No match was found.", ui::Icon::Information, ui::Buttons::Ok});
      return;
    }
  }
  list.selected = found;
  if (modules) focusModules();
}

// Walks the search text's components one level at a time; true when every one was found.
bool MainLogic::oidSearch() {
  std::string rest = searchText_;
  bool descend = false;
  FoundNode found;
  while (!rest.empty()) {
    std::size_t dot = rest.find('.');
    std::string component = dot == std::string::npos ? rest : rest.substr(0, dot);
    if (library_.findOid(component, found, descend) == 0) {
      prompt_.show(
          {"Text Not Found", "No match was found.", ui::Icon::Information, ui::Buttons::Ok});
      return false;
    }
    descend = true;
    if (dot == std::string::npos) break;
    rest = rest.substr(dot + 1);
  }
  lastOidNode_ = Lower(found.node);
  return true;
}

void MainLogic::idSearch(const std::string& text, bool restart, bool partial) {
  FoundNode found;
  if (library_.findId(text, found, restart, partial) == 0) {
    if (!ask(kWrapQuestion, "No Match Found")) return;
    if (library_.findId(text, found, true, partial) == 0) {
      prompt_.show(
          {"Text Not Found", "No match was found.", ui::Icon::Information, ui::Buttons::Ok});
      return;
    }
  }
  showFoundNode(found);
}

void MainLogic::showFoundNode(const FoundNode& found) {
  for (std::size_t row = 0; row < modules_.rows.size(); ++row) {
    if (modules_.text(static_cast<int>(row)) != found.module) continue;
    modules_.selected = static_cast<int>(row);
    focusModules();
    break;
  }
  view_.repaint();
  for (std::size_t row = 0; row < details_.rows.size(); ++row) {
    if (TrimBlanks(details_.text(static_cast<int>(row))) != found.node) continue;
    details_.selected = static_cast<int>(row);
    return;
  }
}

}  // namespace cvd::oidscope
