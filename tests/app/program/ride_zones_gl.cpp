// The Zones tab and the Watt/BPM pages through the real program's window:
// the riders' zones shown, an edited power bound applied when the rider
// leaves it and written once the tab is left, the performance page with
// its ranges, profile and diagnostic, and the heart-rate table.

#include "model/rider/rider_list.h"
#include "ride_window_rig.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_zones_window {

RIDE_WINDOW_SCREENS("ride_zones");

namespace {

int zonesFileWrites = 0;

// Rider 2 beside rider 1, without devices.
void addSecondRider(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiConnections"));
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsNewRider"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsRider2", "Ben"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsFTP2", "200"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsMaxBPM2", "180"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsWeight2", "80"));
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSave"));
  ASSERT_TRUE(waitUntil([] { return fileBytes(dataRoot() + "Spindora.spcc").contains("Ben"); }));
}

QString editText(const TWindowView& view, const QString& name) {
  auto* edit = view.find<QLineEdit>(name);
  return edit ? edit->text() : QStringLiteral("(none)");
}

bool shows(const TWindowView& view, const QString& name) {
  auto* widget = view.find<QWidget>(name);
  return widget && widget->isVisible();
}

// The caption of a page's tab as the tab bar shows it.
QString tabCaption(const TWindowView& view, const char* page) {
  auto* tabs = view.find<QTabWidget>("TabControl");
  QWidget* widget = view.find<QWidget>(page);
  if (!tabs || !widget || tabs->indexOf(widget) < 0) return QStringLiteral("(no tab)");
  return tabs->tabText(tabs->indexOf(widget));
}

void zonesThroughTheWindow(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  // With a device found the Rider tab no longer asks for the first profile.
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  // The profile pages: Rider, Watt/BPM, BPM (min/max), Extra and Zones.
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Profile"));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiZones"));
  // Anna's default zones from FTP 250 and maximum heart rate 190.
  ASSERT_TRUE(waitUntil([&] { return shows(view, "eZonesWatt1_1"); }));
  EXPECT_EQ(editText(view, "eZonesWatt1_1"), "138");
  EXPECT_EQ(editText(view, "eZonesBPM1_1"), "112");
  EXPECT_EQ(view.text("lZonesWatt1"), "Power-Zones (based on FTP 250)");
  EXPECT_FALSE(shows(view, "rZonesUser2"));
  EXPECT_FALSE(shows(view, "eZonesWatt1_7"));
  // The performance pages' tabs carry their own captions from the window's
  // first layout on, not only after one of them was opened.
  EXPECT_EQ(tabCaption(view, "tiBPM"), "Power-Profile(s)");
  EXPECT_EQ(tabCaption(view, "tiBPM2"), "BPM-Table");
  screenshot(window, "zones_one_rider");

  const QByteArray before = fileBytes(dataRoot() + "Spindora.spcc");
  ASSERT_FALSE(before.contains("individual"));
  // A new bound for zone 2, left with Return: applied at once, written
  // only when the tab is left.
  ASSERT_NO_FATAL_FAILURE(view.type("eZonesWatt1_2", "190"));
  ASSERT_TRUE(waitUntil([&] { return view.text("lZonesWatt1") == "Power-Zones (individual)"; }))
      << view.text("lZonesWatt1").toStdString();
  EXPECT_EQ(editText(view, "eZonesWattFrom1_3"), "191");
  EXPECT_EQ(fileBytes(dataRoot() + "Spindora.spcc"), before);
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiBPM"));
  ASSERT_TRUE(waitUntil([] { return fileBytes(dataRoot() + "Spindora.spcc").contains("individual"); }));
  TRiderList stored;
  ASSERT_EQ(stored.read(dataRoot() + "Spindora.spcc", dataRoot(), TAppFormats::myFormatSettings(), false), "");
  ASSERT_FALSE(stored.empty());
  ASSERT_TRUE(stored.front()->pwrZones);
  EXPECT_EQ((*stored.front()->pwrZones)[1]->maxAbs, 190);
  ++zonesFileWrites;

  // The Watt/BPM page: the 20-min value from the FTP, the ranges below.
  ASSERT_TRUE(waitUntil([&] { return shows(view, "pBPM"); }));
  EXPECT_EQ(editText(view, "eBPM20m1"), "263");
  EXPECT_EQ(view.text("lBPMFTP1"), "FTP 250 W, 3.4 W/kg");
  auto* grid = view.find<QTableWidget>("sgBPM");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->columnCount(), 5);
  EXPECT_EQ(grid->item(4, 3)->text(), "<=262");
  screenshot(window, "bpm_one_rider");
  ASSERT_NO_FATAL_FAILURE(view.type("eBPM5s1", "1000"));
  ASSERT_NO_FATAL_FAILURE(view.click("btBPMProfile1"));
  ASSERT_TRUE(waitUntil([&] { return grid->rowCount() == 60; }));
  EXPECT_EQ(grid->item(2, 1)->text(), "13.80W");
  screenshot(window, "bpm_profile");
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiBPM2"));
  ASSERT_TRUE(waitUntil([&] { return grid->rowCount() == 13 && shows(view, "lBPMZones1"); }));
  EXPECT_EQ(grid->item(0, 1)->text(), "User 1");
  screenshot(window, "bpm_heart_rate_table");

  ASSERT_NO_FATAL_FAILURE(addSecondRider(view));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiZones"));
  ASSERT_TRUE(waitUntil([&] { return shows(view, "rZonesUser2"); }));
  EXPECT_EQ(editText(view, "eZonesWatt2_1"), "110");
  EXPECT_EQ(view.text("lZonesWatt1"), "Power-Zones (individual)");
  screenshot(window, "zones_two_riders");
  // The window made smaller while the page shows: the columns follow the
  // page at once, and the page scrolls down to the heart-rate lists the
  // lower page cannot show.
  auto* area = view.find<QScrollArea>("sbZones");
  auto* column2 = view.find<QWidget>("rZonesUser2");
  ASSERT_NE(area, nullptr);
  ASSERT_NE(column2, nullptr);
  const QSize wide = window.size();
  window.resize(1024, 600);
  ASSERT_TRUE(waitUntil([&] {
    const QWidget* panel = area->widget();
    return column2->geometry().right() < area->viewport()->width() &&
           panel->height() > area->viewport()->height() && panel->height() >= column2->geometry().bottom();
  }, 8000)) << column2->geometry().right() << " in " << area->viewport()->width();
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  screenshot(window, "zones_two_riders_small");
  window.resize(wide);
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiBPM"));
  ASSERT_TRUE(waitUntil([&] { return grid->columnCount() == 9; }));
  screenshot(window, "bpm_two_riders");
}

TEST(ZonesWindow, ZonesAndPerformancePagesThroughTheWindow) {
  EXPECT_EQ(runRideProgram(zonesThroughTheWindow), 0);
  EXPECT_EQ(zonesFileWrites, 1);
}

}  // namespace

}  // namespace ride_zones_window
