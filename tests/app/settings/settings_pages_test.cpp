// The settings pages' widgets in the window: a check box's click reaches
// the page before the tick changes, code sets boxes without their events,
// the captions follow the language table, and screenshots of the pages.

#include "app/settings/settings_pages.h"

#include "app/shell/form_texts.h"
#include "app/shell/shell_context.h"
#include "app/shell/spindora_f.h"
#include "foundation/config_list.h"
#include "foundation/translation.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"
#include "test_shot.h"
#include "ui/default_font.h"
#include "foundation/integer_utils.h"
#include "../layout/window_invariants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetricsF>
#include <QScrollArea>
#include <QScrollBar>
#include <QFile>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SettingsPagesInTheWindow : public ::testing::Test {
protected:
  SettingsPagesInTheWindow() {
    TPreferencePorts p;
    p.configSaveEnabled = [this](int bit) { marks << bit; };
    p.finishedFormActivated = [] { return true; };
    p.askQuestion = [this](const QString&, int yes, int) { questions << yes; };
    p.menuShowTime = [this] { return menuTime; };
    p.setMenuShowTime = [this](bool on) { menuTime = on; };
    preferences = std::make_unique<TPreferencePage>(p);
    config = std::make_unique<TConfigPages>(TConfigPagePorts{});
    debug = std::make_unique<TDebugPage>(TDebugPagePorts{});
    TSettingsLayoutFacts facts;
    facts.activeTab = [this] { return activeTab; };
    facts.tabWidth = [this] { return float(window.page(activeTab)->width() / zoom); };
    facts.tabHeight = [this] { return float(window.page(activeTab)->height() / zoom); };
    facts.xwidth = [this] { return float(window.width() / zoom); };
    facts.zoom = [this] { return zoom; };
    layout = std::make_unique<TSettingsLayout>(store, std::move(facts));
    pages = new TSettingsPages({window.page("tiPreferences"), window.page("tiConfig"),
                                window.page("tiBrowserConfig"), nullptr},
                               store, adapter, *preferences, *config, *debug, *layout,
                               [this] {
                                 // A general re-layout carries the store onto the widgets at its end.
                                 if (relayingOut) return;
                                 adapter.apply(zoom);
                                 followZoomFont();
                               });
    preferences->changed = [this] { pages->sync(); };
    preferences->load(TConfigList{}, TPreferenceStart{});
    marks.clear();
  }
  template <typename T>
  T* find(const char* name) const { return window.findChild<T*>(name); }

  TShellContext context;
  TSpindoraF window{context.questions, context.start};
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  std::unique_ptr<TPreferencePage> preferences;
  std::unique_ptr<TConfigPages> config;
  std::unique_ptr<TDebugPage> debug;
  std::unique_ptr<TSettingsLayout> layout;
  TSettingsPages* pages = nullptr;
  QList<int> marks;
  QList<int> questions;
  bool menuTime = false;
  QString activeTab = "tiPreferences";
  double zoom = 1.0;
  bool relayingOut = false;

  // The window's font follows the zoom with the geometry, as the program's
  // layout makes it.
  void followZoomFont() {
    const int pixels = TIntegerUtils::roundEven(TDefaultFont::GetDefaultFontSize() * zoom);
    TGeometryAdapter::applyPixelSize(&window, pixels);
    for (QWidget* control : window.findChildren<QWidget*>()) TGeometryAdapter::applyPixelSize(control, pixels);
  }

  // The page laid out as the resize chain lays it out in a window of this
  // size and zoom.
  void layOut(const char* tab, QSize windowSize, double windowZoom) {
    activeTab = tab;
    zoom = windowZoom;
    // The page as the rider opens it: a page that does not show keeps its
    // controls as they are until it shows.
    window.tabControl()->setCurrentWidget(window.page(tab));
    window.resize(windowSize);
    // The tab control's page below its headers, beside the folded menu.
    window.page(tab)->resize(windowSize - QSize(60, 40));
    layout->myResizeConfig();
    pages->sync();
  }
};

// Every shown control of a scrolled page lies whole on the scroll area's
// panel, apart from its siblings, and the area on the page.
void expectScrolledPageWhole(QWidget* page, const char* areaName) {
  auto* area = page->findChild<QScrollArea*>(areaName);
  ASSERT_NE(area, nullptr) << areaName;
  EXPECT_TRUE(page->rect().contains(area->geometry()));
  QWidget* panel = area->widget();
  ASSERT_NE(panel, nullptr);
  const QRect reach(QPoint(0, 0), panel->minimumSize());
  std::vector<QWidget*> shown;
  for (QObject* child : page->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && widget != area && !widget->isHidden())
      ADD_FAILURE() << widget->objectName().toStdString() << " stays on the page under the scroll area";
  }
  for (QObject* child : panel->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || widget->isHidden()) continue;
    EXPECT_TRUE(reach.contains(widget->geometry()))
        << widget->objectName().toStdString() << " lies past the panel's reach";
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty()) {
      const int room = button->width() - 4 - (qobject_cast<QCheckBox*>(widget) ? 20 : 0);
      EXPECT_LE(QFontMetricsF(button->font()).horizontalAdvance(button->text()), room + 0.5)
          << widget->objectName().toStdString() << " cuts its caption";
    }
    shown.push_back(widget);
  }
  for (QWidget* a : shown)
    for (QWidget* b : shown)
      if (a < b && !a->geometry().isEmpty() && !b->geometry().isEmpty())
        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
            << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
}

TEST_F(SettingsPagesInTheWindow, ABoxClickReachesThePageBeforeTheTickChanges) {
  auto* showTime = find<QCheckBox>("cbConfigShowTime");
  ASSERT_NE(showTime, nullptr);
  showTime->click();
  EXPECT_TRUE(showTime->isChecked());
  EXPECT_TRUE(preferences->tick("cbConfigShowTime"));
  EXPECT_TRUE(menuTime);
  EXPECT_EQ(marks, QList<int>{1});
  // Code sets a change box: no mark.
  preferences->setTick("cbConfigDownloadInThread", false);
  EXPECT_FALSE(find<QCheckBox>("cbConfigDownloadInThread")->isChecked());
  EXPECT_EQ(marks, QList<int>{1});
  // The full mode's box: the question, and its controls at once.
  auto* full = find<QCheckBox>("cbWizardActiveAllFunctionalities");
  EXPECT_FALSE(store.visible("cbConfigLogging"));
  full->click();
  EXPECT_EQ(questions, QList<int>{70});
  EXPECT_TRUE(full->isChecked());
  EXPECT_TRUE(store.visible("cbConfigLogging"));
  EXPECT_TRUE(store.visible("cbConfigSlowHardware"));
}

TEST_F(SettingsPagesInTheWindow, CaptionsFollowTheLanguageTable) {
  QTemporaryDir tmp;
  QFile file(tmp.path() + "/Spindora.lang.DE");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("1721=Uhrzeit zeigen\n1143=Programmdaten\n1882=Verlauf l\xc3\xb6schen\n");
  file.close();
  TFormTexts texts(&window);
  TSettingsPages::addTexts(texts);
  translation::init(tmp.path() + "/Spindora.lang.DE");
  texts.setDisplayTranslations();
  EXPECT_EQ(find<QCheckBox>("cbConfigShowTime")->text(), " Uhrzeit zeigen");
  EXPECT_EQ(find<QPushButton>("btConfigBrowserClearHistory")->text(), "Verlauf löschen");
  EXPECT_EQ(find<QCheckBox>("cbConfigPhoneMode")->text(), "Phone Mode");  // no blank before
  translation::init(tmp.path() + "/none");
}

// A small window at 150 %: the page scrolls to every preference, each box
// shows its whole caption, nothing lies over another; a wide window keeps
// the boxes' design columns.
TEST_F(SettingsPagesInTheWindow, ThePreferencesScrollInASmallWindowAndKeepTheirColumnsInAWideOne) {
  for (const auto& [size, windowZoom] : {std::pair{QSize(1024, 600), 1.5}, std::pair{QSize(1024, 600), 1.0},
                                         std::pair{QSize(1600, 900), 1.5}, std::pair{QSize(3440, 1440), 1.5}}) {
    SCOPED_TRACE(std::to_string(size.width()) + " at " + std::to_string(windowZoom));
    layOut("tiPreferences", size, windowZoom);
    expectScrolledPageWhole(window.page("tiPreferences"), "sbConfigPreferences");
    // Every choice shows each of its items whole ("Standard-Video-Player
    // (+ Interpolation)*" the longest).
    window.show();
    for (const char* name : {"cbConfigLogging", "cbConfigUnits", "cbConfigVideoChecks", "cbConfigVideoPlayer",
                             "cbConfigBLEWait"}) {
      ASSERT_NE(find<QComboBox>(name), nullptr) << name;
      expectWholeChoiceItems(find<QComboBox>(name));
    }
    // Laid out again: nothing moves.
    adapter.resetCounts();
    layOut("tiPreferences", size, windowZoom);
    EXPECT_EQ(adapter.counts().total(), 0);
  }
  layOut("tiPreferences", QSize(2400, 1000), 1.0);
  expectScrolledPageWhole(window.page("tiPreferences"), "sbConfigPreferences");
  EXPECT_EQ(store.x("cbConfigAllowRemote"), 430);
  EXPECT_EQ(store.y("cbConfigAllowRemote"), 10);
  EXPECT_EQ(store.x("cbConfigVideoBlockMode"), 690);
  EXPECT_EQ(store.x("cbConfigDeactivateLogging"), store.x("cbConfigVideoBlockMode") +
                                                       store.width("cbConfigVideoBlockMode") + 10);
}

// A window made smaller lays the page out in the general re-layout, whose
// commit comes after the page's routine: the scroll area's panel takes the
// size of the page's new places, not of the controls' old ones, and the
// page scrolls down only (a panel as wide as the larger window's columns
// scrolled sideways to nothing).
TEST_F(SettingsPagesInTheWindow, ThePreferencesPanelFitsTheNewPlacesOfAReLayout) {
  window.show();
  for (const double windowZoom : {1.0, 1.5}) {
    SCOPED_TRACE(windowZoom);
    layOut("tiPreferences", QSize(1600, 900), 1.0);
    relayingOut = true;
    layOut("tiPreferences", QSize(1024, 600), windowZoom);
    relayingOut = false;
    adapter.apply(zoom);
    followZoomFont();
    QApplication::processEvents();
    auto* area = find<QScrollArea>("sbConfigPreferences");
    ASSERT_NE(area, nullptr);
    EXPECT_LE(area->widget()->minimumWidth(), area->viewport()->width());
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    expectScrolledPageWhole(window.page("tiPreferences"), "sbConfigPreferences");
  }
}

// The configuration page in a small window at 150 %: its foot with the
// save button lies on the scrolled panel, whole.
TEST_F(SettingsPagesInTheWindow, TheConfigurationScrollsToItsSaveButtonInASmallWindow) {
  layOut("tiConfig", QSize(1024, 600), 1.5);
  expectScrolledPageWhole(window.page("tiConfig"), "sbConfigGeneral");
  auto* save = find<QPushButton>("btConfigSave");
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->parentWidget()->objectName(), "pConfigGeneral");
  EXPECT_GT(save->geometry().bottom(), window.page("tiConfig")->height());
  EXPECT_LE(store.x("lConfigCopyMove") + store.width("lConfigCopyMove"), store.width("pConfigGeneral"));
}

// At 1024 x 600 and zoom 150 the rows keep the data folder's width: a long
// folder shows from its start (its drive and first folders, not a tail
// without them), and the download server's opened list shows each server
// whole although the closed choice is narrower.
TEST_F(SettingsPagesInTheWindow, LongFoldersShowTheirStartAndTheServerListItsItemsWhole) {
  const QString folder = "C:\\Users\\a-rather-long-rider-name\\Documents\\Spindora\\data\\myExercises\\";
  config->myExerciseDirectory = folder;
  config->myTrainingsDirectory = folder;
  config->downloadServers = {"all downloads from default-server (http://127.0.0.1:7130/content/)",
                             "http://127.0.0.1:7130/a/", "http://127.0.0.1:7130/b/"};
  layOut("tiConfig", QSize(1024, 600), 1.5);
  for (const char* name : {"eConfigMyExerciseDirectory", "eConfigMyTrainingsDirectory"}) {
    auto* line = find<QLineEdit>(name);
    ASSERT_NE(line, nullptr) << name;
    ASSERT_EQ(line->text(), folder) << name;
    ASSERT_GT(QFontMetricsF(line->font()).horizontalAdvance(folder), line->contentsRect().width()) << name;
    EXPECT_EQ(line->cursorPosition(), 0) << name << " shows the end of its folder";
    EXPECT_EQ(TSettingsPages::folderToolTip(*line), folder) << name;
    line->setToolTip("The folder.");  // its hint, as the language table sets it
    EXPECT_EQ(TSettingsPages::folderToolTip(*line), "The folder.\n" + folder) << name;
  }
  auto* servers = find<QComboBox>("cbConfigDownloadURL");
  ASSERT_NE(servers, nullptr);
  ASSERT_GT(QFontMetricsF(servers->font()).horizontalAdvance(servers->itemText(0)), servers->width());
  window.show();
  servers->showPopup();
  QAbstractItemView* list = servers->view();
  for (int i = 0; i < servers->count(); ++i)
    EXPECT_LE(QFontMetricsF(list->font()).horizontalAdvance(servers->itemText(i)),
              list->visualRect(servers->model()->index(i, 0)).intersected(list->viewport()->rect()).width())
        << "the opened list cuts " << servers->itemText(i).toStdString();
  servers->hidePopup();
}

#ifdef SPINDORA_SCREENS_DIR
// The debug page's "Recalc Elevation" starts hidden, as its neighbour
// "Adjust exercises" does: the page's layout places it only beside that
// one, so shown alone it stood at its design place over the player state
// lines (and right of a small page).
TEST_F(SettingsPagesInTheWindow, TheDebugPagesElevationToolStartsHidden) {
  QWidget host;
  host.resize(800, 500);
  auto debugPage = std::make_unique<TSettingsPages>(TSettingsPagesHosts{nullptr, nullptr, nullptr, &host}, store,
                                                    adapter, *preferences, *config, *debug, *layout,
                                                    [this] {
                                 adapter.apply(zoom);
                                 followZoomFont();
                               });
  adapter.apply(1.0);
  auto* button = host.findChild<QPushButton*>("btRecalcElevation");
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(store.visible("btRecalcElevation"));
  EXPECT_TRUE(button->isHidden());
}

TEST_F(SettingsPagesInTheWindow, Screenshots) {
  QDir().mkpath(SPINDORA_SCREENS_DIR);
  for (const char* page : {"tiPreferences", "tiConfig", "tiBrowserConfig"}) {
    QWidget* host = window.page(page);
    host->resize(1166, 640);
    EXPECT_TRUE(sptest::TTestShot::save(host->grab(), QString(SPINDORA_SCREENS_DIR) + "/settings_" + page + ".png"));
  }
}
#endif

}  // namespace
