// The downloads page's platform bar: the picker's items per rider, the page
// built for a platform, the switch of platform stored with the rider, and
// Garmin Connect alone opening its calendar, and the page waiting under the
// hourglass while its runs are under way.

#include "platforms_test_support.h"

#include "app/platforms/planned_downloads.h"
#include "app/platforms/planned_downloads_bar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace {

QStringList pickerTexts(const QList<QPair<QString, int>>& items) {
  QStringList texts;
  for (const auto& [text, bit] : items) texts << text + "=" + QString::number(bit);
  return texts;
}

class PlannedDownloadsBarTest : public ::testing::Test {
protected:
  PlannedDownloadsBarTest() : rig(nullptr) {
    TPlannedDownloadsPorts ports;
    ports.questions = &rig.questions;
    ports.riders = [this] { return &rig.riders; };
    ports.rider = [this](int nr) { return nr == 1 ? rig.rider : nullptr; };
    ports.endpoints = rig.fake.endpoints();
    endpoints = ports.endpoints;
    planned = std::make_unique<TPlannedDownloads>(std::move(ports), rig.controller->platformWorker());
    TPlannedDownloadsBarPorts barPorts;
    barPorts.rider = [this](int nr) { return nr == 1 ? rig.rider : nullptr; };
    barPorts.urls = &rig.urls;
    barPorts.endpoints = &endpoints;
    barPorts.openDownloads = [this] { ++opened; };
    barPorts.showOwnPlan = [this](TRider&) { ++ownPlans; };
    barPorts.markConnectionsChanged = [this] { ++changes; };
    barPorts.busy = [this](bool b) { busy << b; };
    workouts.resize(1000, 600);
    barPorts.workouts = &workouts;
    bar = std::make_unique<TPlannedDownloadsBar>(&page, *planned, std::move(barPorts));
  }

  TPlatformsRig rig;
  TPlatformEndpoints endpoints;
  QWidget page;
  QWidget workouts;
  std::unique_ptr<TPlannedDownloads> planned;
  std::unique_ptr<TPlannedDownloadsBar> bar;
  int opened = 0, ownPlans = 0, changes = 0;
  QList<bool> busy;
};

}  // namespace

TEST(PlannedDownloadsBarItems, PickerItemsPerRider) {
  const struct {
    const char* name;
    qint64 platforms;
    int platform;
    QString plan;
    QStringList items;
  } cases[] = {
      {"one platform", 0x4, 0x4, "", {" TrainingPeaks=4"}},
      {"chosen first, others in order", 0x4 | 0x80 | 0x1, 0x80, "", {" Intervals=128", " TrainingPeaks=4"}},
      {"a plan after the chosen one", 0x4, 0x4, "Base", {" TrainingPeaks=4", "Base=256"}},
      {"the plan chosen", 0x4 | 0x100000, 256, "Base", {"Base=256", " TrainingPeaks=4", " Xert=1048576"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRider rider;
    rider.useTrainingDataPlatform = c.platforms;
    rider.currentPlan = c.plan;
    EXPECT_EQ(pickerTexts(TPlannedDownloadsBar::pickerItems(rider, c.platform)), c.items);
  }
  TRider garmin;
  garmin.useTrainingDataPlatform = 0x8 | 0x1;
  EXPECT_TRUE(TPlannedDownloadsBar::garminOnly(garmin));
  garmin.useTrainingDataPlatform |= 0x4;
  EXPECT_FALSE(TPlannedDownloadsBar::garminOnly(garmin));
}

TEST_F(PlannedDownloadsBarTest, APlatformsPageAndTheSwitchToAnother) {
  rig.rider->useTrainingDataPlatform = 0x4;
  rig.rider->downloadTrainingDataPlatform = 0x4;
  bar->btWizardDownloadRiderTPClick(1);
  ASSERT_TRUE(rig.settle());
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(bar->picker()->isVisibleTo(&page));  // one platform: no picker
  EXPECT_EQ(bar->currentTrainingPlatform, 0x4);
  EXPECT_EQ(bar->downloadButton()->text(), "Read TrainingPeaks-Workout-List");
  EXPECT_TRUE(bar->info()->text().startsWith("Anna: You can download your workouts from TrainingPeaks"));
  EXPECT_EQ(bar->dateEdit()->date(), QDate::currentDate().addDays(-3));
  EXPECT_TRUE(bar->dateEdit()->isVisibleTo(&page));
  EXPECT_EQ(planned->riderToDownload, rig.rider);

  // Two platforms: the picker shows both; a choice is stored with the rider.
  rig.rider->useTrainingDataPlatform = 0x4 | 0x4000;
  bar->btWizardDownloadRiderTPClick(1);
  ASSERT_TRUE(rig.settle());
  ASSERT_TRUE(bar->picker()->isVisibleTo(&page));
  EXPECT_EQ(bar->picker()->itemText(0), " TrainingPeaks");
  EXPECT_EQ(bar->picker()->itemText(1), " Final Surge");
  bar->chooseTrainingPlatform(1);
  ASSERT_TRUE(rig.settle());
  EXPECT_EQ(rig.rider->downloadTrainingDataPlatform, 0x4000);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(bar->picker()->itemText(0), " Final Surge");
  EXPECT_FALSE(bar->dateEdit()->isVisibleTo(&page));  // Final Surge lists without a range
}

TEST_F(PlannedDownloadsBarTest, GarminAloneOpensItsCalendarAndThePlanItsLibrary) {
  rig.rider->useTrainingDataPlatform = 0x8;
  bar->btWizardDownloadRiderTPClick(1);
  ASSERT_EQ(rig.urls.urls().size(), 1);
  EXPECT_TRUE(rig.urls.urls()[0].endsWith("/modern/calendar"));
  EXPECT_EQ(opened, 0);

  rig.rider->useTrainingDataPlatform = 0x4;
  rig.rider->currentPlan = "Base";
  rig.rider->downloadTrainingDataPlatform = 256;
  workouts.show();
  bar->btWizardDownloadRiderTPClick(1);
  EXPECT_EQ(ownPlans, 1);
  EXPECT_EQ(opened, 0);
  // The picker waits at the workouts panel's top right: back to a platform.
  QComboBox* picker = bar->picker();
  ASSERT_EQ(picker->parentWidget(), &workouts);
  EXPECT_TRUE(picker->isVisibleTo(&workouts));
  EXPECT_EQ(picker->itemText(0), "Base");
  EXPECT_EQ(picker->itemText(1), " TrainingPeaks");
  EXPECT_EQ(picker->geometry().right(), 1000 - 5 - 1);
  EXPECT_EQ(picker->y(), 5);
  EXPECT_GT(picker->width(), picker->fontMetrics().horizontalAdvance(" TrainingPeaks"));
  workouts.resize(1200, 600);
  EXPECT_EQ(picker->geometry().right(), 1200 - 5 - 1);
  // Left for another page, the workouts panel offers no platforms.
  workouts.hide();
  EXPECT_NE(picker->parentWidget(), &workouts);
  // Chosen there: the platform's page with the picker on its bar.
  workouts.show();
  bar->btWizardDownloadRiderTPClick(1);
  ASSERT_EQ(picker->parentWidget(), &workouts);
  bar->chooseTrainingPlatform(1);
  ASSERT_TRUE(rig.settle());
  EXPECT_EQ(rig.rider->downloadTrainingDataPlatform, 0x4);
  EXPECT_EQ(opened, 1);
  EXPECT_NE(picker->parentWidget(), &workouts);
  EXPECT_TRUE(picker->isVisibleTo(&page));
  EXPECT_EQ(picker->itemText(0), " TrainingPeaks");
}

TEST_F(PlannedDownloadsBarTest, ThePageWaitsUnderTheHourglassUntilItsRunsAreOver) {
  rig.rider->useTrainingDataPlatform = 0x4 | 0x80;
  rig.rider->downloadTrainingDataPlatform = 0x4;
  rig.riders.setTPRefreshToken("tp-refresh", rig.rider);
  rig.fake.acceptRefreshToken("tp-refresh");
  const auto waiting = [this] { return !bar->downloadButton()->isEnabled() && !bar->picker()->isEnabled(); };

  // The list runs on the platform worker: the page waits until it is shown.
  bar->btWizardDownloadRiderTPClick(1);
  EXPECT_TRUE(waiting());
  EXPECT_EQ(busy, QList<bool>{true});
  ASSERT_TRUE(rig.settle());
  EXPECT_FALSE(waiting());
  EXPECT_EQ(busy, QList<bool>({true, false}));
  ASSERT_TRUE(planned->entries());
  ASSERT_GT(planned->entries()->count(), 0);

  // A workout clicked in the grid: the page waits for its download.
  planned->platformClick(0, 0, "0");
  EXPECT_TRUE(waiting());
  ASSERT_TRUE(rig.settle());
  EXPECT_FALSE(waiting());
  EXPECT_EQ(rig.requestsAt("/tp/v2/workouts/wod/file/101/"), 1);

  // Two runs at once: the page waits for the later one.
  busy.clear();
  bar->btDownloadsTPClick(0);
  bar->btDownloadsTPClick(0);
  EXPECT_EQ(busy, QList<bool>{true});
  ASSERT_TRUE(rig.settle());
  EXPECT_EQ(busy, QList<bool>({true, false}));
  EXPECT_FALSE(waiting());

  // A background run for the start page leaves the page alone.
  busy.clear();
  planned->downloadExerciseTrainingPeaks(rig.rider, {}, 4, {});
  EXPECT_FALSE(waiting());
  ASSERT_TRUE(rig.settle());
  EXPECT_TRUE(busy.isEmpty());
}

// The bar is the downloads' date window while it lives; once it has gone a
// run (a workout of the day still fetched at the close) asks it nothing.
TEST_F(PlannedDownloadsBarTest, TheDateWindowIsTheBarsUntilItGoes) {
  const QDate first(2026, 3, 2);
  bar->dateEdit()->setDate(first);
  bar->rangeBox()->setCurrentIndex(2);
  TPlannedDownloadsPorts& ports = planned->ports();
  ASSERT_TRUE(ports.firstDay);
  ASSERT_TRUE(ports.rangeItem);
  EXPECT_EQ(ports.firstDay(), first);
  EXPECT_EQ(ports.rangeItem(), 2);
  bar.reset();
  EXPECT_FALSE(ports.firstDay);
  EXPECT_FALSE(ports.rangeItem);
}

// The bar has one owner: the page's widget going first leaves it to its
// maker, who deletes it once.
TEST_F(PlannedDownloadsBarTest, ThePageGoingFirstLeavesTheBarToItsMaker) {
  bar.reset();
  auto* panel = new QWidget;
  TPlannedDownloadsBarPorts barPorts;
  barPorts.rider = [this](int nr) { return nr == 1 ? rig.rider : nullptr; };
  barPorts.urls = &rig.urls;
  barPorts.endpoints = &endpoints;
  auto own = std::make_unique<TPlannedDownloadsBar>(panel, *planned, std::move(barPorts));
  EXPECT_EQ(own->parent(), nullptr);
  delete panel;
  own.reset();
  EXPECT_FALSE(planned->ports().firstDay);
}
