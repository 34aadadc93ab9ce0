// What the About box (frmAbout) shows, free of any window: the program's title and version,
// the maker's contact details, its web site and mail addresses; and the hand-off of that site
// to the browser when it is clicked.
#pragma once

#include <array>
#include <string>

#include "platform/registry/registry.h"
#include "ui/launcher.h"
#include "ui/prompt.h"

namespace cvd::suite {

// The console's own version (major, minor, revision), shown when the suite key has none.
inline constexpr std::array<int, 3> kConsoleVersion{2, 2, 3};

// The maker's details the box shows; the web site and the support address are the ones the
// library opens and the support centre mails to, so what the box says is where they lead.
inline constexpr const char* kAboutDescription =
    "Inventory, groups and discovery of the computers of your Corvida products.";
inline constexpr std::array<const char*, 3> kContactLines{"Halcyra Corporation", "Customer Support",
                                                          "Monday to Friday, 9:00 to 17:00"};
inline constexpr const char* kSalesMailAddress = "sales@halcyra.com";

struct AboutTexts {
  std::string title;
  std::string version;  // "Version: 2.2.3"
  std::string description;
  std::array<std::string, 3> contact;
  std::string webSite;
  std::string sales;    // "Product sales: sales@..."
  std::string support;  // "Product support: support@..."
};

// The box's texts as it loads: the version from the value Version of the suite key, or the
// console's own when that value is missing.
AboutTexts LoadAboutTexts(const reg::Registry& registry);

// A click on the web site: `site` handed to the browser the registry names (the default value
// of App Paths\IEXPLORE.EXE, which the install sets to the desktop's opener; the opener found
// along PATH when none is named), waited for as every hand-off to the desktop is. A browser
// that is missing or ends with an error is said in a box over the About box, with what to
// install. True when the site was handed on.
bool GoToWebSite(const reg::Registry& registry, ui::Launcher& launcher, ui::Prompt& prompt,
                 const std::string& site, const ui::Pump& pump = {});

}  // namespace cvd::suite
