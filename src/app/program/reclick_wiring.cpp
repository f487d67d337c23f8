/*
 * Keeps a callback registered in the resize chain for as long as the wiring lives. Each call
 * gathers the page controller's active panel and, while the tab control shows, the name of its
 * current tab. Both go through the lookup that yields an opening key, and the page controller
 * reopens the page of that key.
 */
#include "app/program/reclick_wiring.h"

#include "app/layout/resize_chain.h"
#include "app/shell/page_controller.h"
#include "app/shell/tab_pages.h"
#include "foundation/mlog.h"
#include "ui/logical_geometry.h"

#include <array>
#include <utility>

namespace {

// The visible page and the key of its opening, in the order they are tried.
constexpr std::array<std::pair<const char*, const char*>, 12> kReclicked{{
    {"tiCompressedView", "compressed"},
    {"pWorkouts", "exercises"},
    {"tiVideoChat", "videochat"},
    {"tiBrowser", "browser"},
    {"tiTrainings", "trainings"},
    {"tiBPM", "bpm"},
    {"tiBPM2", "bpm2"},
    {"tiBeat", "beat"},
    {"tiGPX", "gpx"},
    {"tiConfig", "config"},
    {"tiStorage", "storage"},
    {"tiConnections", "connections"},
}};

}  // namespace

// A row of the table wins before the tab is looked at: "tiGPX" gives "gpx" even with "tiEditor" as
// the active tab.
QString reclickPageKey(const QString& visiblePage, const QString& activeTab) {
  for (const auto& [page, key] : kReclicked)
    if (visiblePage == QLatin1String(page)) return QLatin1String(key);
  if (activeTab == QLatin1String("tiEditor")) return QStringLiteral("editor");
  return {};
}

TReclickWiring::TReclickWiring(TResizeChain& resizeChain, TPageController& pageController)
    : chain(resizeChain), pages(pageController) {
  chain.setReclickActivePanel([this](QObject* sender) { reclickActivePanel(sender); });
}

// The callback captures this, so the chain must let go of it here.
TReclickWiring::~TReclickWiring() { chain.setReclickActivePanel({}); }

void TReclickWiring::reclickActivePanel(const QObject* sender) {
  // The tab control's active tab counts only while the tab control shows.
  QString activeTab;
  // An index outside kTabPages leaves activeTab empty, so the editor cannot match.
  const int index = pages.tabView().currentIndex();
  if (pages.geometry().visible(QStringLiteral("TabControl")) && index >= 0 &&
      index < int(kTabPages.size())) {
    const std::string_view name = kTabPages[size_t(index)].name;
    activeTab = QString::fromLatin1(name.data(), qsizetype(name.size()));
  }
  const QString key = reclickPageKey(pages.getActivePanel(), activeTab);
  if (key.isEmpty()) return;
  mlog::info("reclickActivePanel " + key);
  pages.reopenPage(key, sender);
}
