#include "suite/console/about_logic.h"

#include "libs/inventory/settings.h"
#include "platform/registry/registry_values.h"
#include "suite/common/support_settings.h"
#include "suite/console/console_names.h"

namespace cvd::suite {

AboutTexts LoadAboutTexts(const reg::Registry& registry) {
  AboutTexts texts;
  texts.title = kProgramTitle;
  std::string version;
  if (!reg::RegReadValue(registry, reg::Hive::LocalMachine, kSuiteKey, "Version", version))
    version = std::to_string(kConsoleVersion[0]) + "." + std::to_string(kConsoleVersion[1]) + "." +
              std::to_string(kConsoleVersion[2]);
  texts.version = "Version: " + version;
  texts.description = kAboutDescription;
  for (std::size_t i = 0; i < kContactLines.size(); ++i) texts.contact[i] = kContactLines[i];
  std::string site;
  if (!reg::RegReadValue(registry, reg::Hive::LocalMachine, kSuiteKey, inventory::kWebSiteValue,
                         site) ||
      site.empty())
    site = inventory::kDefaultWebSite;
  texts.webSite = site;
  texts.sales = std::string("Product sales: ") + kSalesMailAddress;
  texts.support = "Product support: " + SupportMailAddress(registry);
  return texts;
}

void GoToWebSite(CvdUtil& util) {
  try {
    util.goToWebSite();
  } catch (const BindingError&) {
  }
}

}  // namespace cvd::suite
