/*
 * Gathers the About box's texts from registry values and built-in constants, each registry value
 * having a fallback, and opens the web site through the launcher. The registry is read anew on
 * each call, and GoToWebSite takes the site from its caller instead of looking it up.
 */
#include "suite/console/about_logic.h"

#include "libs/inventory/settings.h"
#include "platform/registry/registry_values.h"
#include "suite/common/support_settings.h"
#include "suite/console/console_names.h"
#include "ui/desktop_opener.h"

namespace cvd::suite {

AboutTexts LoadAboutTexts(const reg::Registry& registry) {
  AboutTexts texts;
  texts.title = kProgramTitle;
  std::string version;
  // Falls back when the read fails, joining the console's numbers with dots: 2, 2 and 3 give
  // 2.2.3.
  if (!reg::RegReadValue(registry, reg::Hive::LocalMachine, kSuiteKey, "Version", version))
    version = std::to_string(kConsoleVersion[0]) + "." + std::to_string(kConsoleVersion[1]) + "." +
              std::to_string(kConsoleVersion[2]);
  texts.version = "Version: " + version;
  texts.description = kAboutDescription;
  for (std::size_t i = 0; i < kContactLines.size(); ++i) texts.contact[i] = kContactLines[i];
  std::string site;
  // A stored but empty site counts as missing, so the box still has an address to show.
  if (!reg::RegReadValue(registry, reg::Hive::LocalMachine, kSuiteKey, inventory::kWebSiteValue,
                         site) ||
      site.empty())
    site = inventory::kDefaultWebSite;
  texts.webSite = site;
  texts.sales = std::string("Product sales: ") + kSalesMailAddress;
  texts.support = "Product support: " + SupportMailAddress(registry);
  return texts;
}

bool GoToWebSite(const reg::Registry& registry, ui::Launcher& launcher, ui::Prompt& prompt,
                 const std::string& site, const ui::Pump& pump) {
  std::string browser;
  if (!reg::RegReadValue(registry, reg::Hive::LocalMachine, inventory::kBrowserKey, "", browser) ||
      browser.empty())
    browser = ui::kDesktopOpener;
  return ui::OpenOrSay(launcher, prompt, kProgramTitle, site, ui::Opening::WebPage, pump, browser);
}

}  // namespace cvd::suite
