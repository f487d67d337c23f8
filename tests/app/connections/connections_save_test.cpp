// Saving the connections: what the page puts into the riders, the known
// devices and the configuration keys, what the file holds (checked with
// xmllint and read back), one save at a time from several threads, a file
// that cannot be written, the cloud's tokens and the weight hint.

#include "qt_print.h"

#include "app/connections/connections_save.h"
#include "app/connections/device_slots.h"
#include "devices/device_list.h"
#include "devices/manufacturer_list.h"
#include "foundation/config_list.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "model/rider/rider_list.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Fixture that builds a real TConnectionsSave over in-memory lists and a temporary folder, with
// hooks that record instead of touching a window. A test sets up riders, page values, labels and
// ticks, calls btConnectionsSaveClick(), then looks at the riders, the configuration keys, the log
// or the file. Effects meant for the main thread wait in a queue until runPosted(), so a test can
// tell what happened during the save from what happened after it.
class ConnectionsSaveTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The log goes into the temporary folder, where log() reads it back; several tests check its
    // lines.
    mlog::init(TAppFormats::myFormatSettings(), dir.filePath("test.log"), "1010", false);
    hooks.fileName = [this] { return file(); };
    // Saves may run on several threads at once, so the queue is filled under a lock.
    hooks.post = [this](std::function<void()> effect) {
      std::lock_guard lock(postMutex);
      posted.push_back(std::move(effect));
    };
    hooks.setSaveEnabled = [this](bool enabled) { saveEnabled = enabled; };
    // Each question is kept as "yes/no text" with the two numbers in front, so one with 117 and 0
    // reads "117/0 ...".
    hooks.showQuestion = [this](const QString& text, int yes, int no) {
      questions << QString::number(yes) + "/" + QString::number(no) + " " + text;
    };
    hooks.showError = [this](const QString& text) { errors << text; };
    // This and the next hook read the fixture's member at the moment of the call, so a test can
    // change metric or storeTokens without remake().
    hooks.metricSystem = [this] { return metric; };
    hooks.storeTokens = [this] { return storeTokens; };
    remake();
  }
  // A save with the hooks as they are now.
  void remake() {
    // A test that replaces a hook calls this afterwards, so that the save under test is built with
    // it. The lists are the same ones as before, so riders, ticks and keys carry over, while the
    // new object starts with its own state.
    save = std::make_unique<TConnectionsSave>(
        TConnectionsSaveParts{config, riders, devices, makers, labels, boxes, page, cloud}, hooks);
    // Until this is set enableConnectionsSave() counts nothing as a change, so each new save needs
    // it.
    save->finishedFormActivated = true;
  }
  void TearDown() override { mlog::prepareFree(); }

  QString file() const { return dir.filePath("Spindora.spcc"); }
  // Runs the control effects the save handed to the main thread.
  void runPosted() {
    // The queue is swapped out under the lock and run after its release. An effect that posts
    // another one therefore does not block on the mutex; the new one waits for the next call.
    std::vector<std::function<void()>> effects;
    {
      std::lock_guard lock(postMutex);
      effects.swap(posted);
    }
    for (auto& e : effects) e();
  }
  // Panels count from 0 here, while control names and TDeviceSlots::controls() count riders from
  // 1. The list takes the rider over; the returned pointer only borrows it.
  TRider* addRider(const QString& id, int panel) {
    auto rider = std::make_unique<TRider>();
    rider->riderID = id;
    TRider* r = riders.add(std::move(rider));
    page.setRider(panel, r);
    return r;
  }
  // Changes only the page's value. The rider keeps his old name until a save carries it over.
  void fill(int panel, const QString& name) {
    page.change(panel, [&](TRiderPanelValues& v) { v.name = name; });
  }
  // Looks in the configuration in memory, not in the file. The default "(none)" keeps a key that
  // was never written apart from one written empty.
  std::string key(const QString& name) const {
    return config.getStringValue(name, "(none)", true).toStdString();
  }
  // The file as the next start reads it.
  void readBack(TConfigList& readConfig, TRiderList& readRiders) const {
    readConfig.read(file());
    // An empty text means the riders were read without an error. A failing ASSERT leaves only this
    // helper, so the calling test runs on.
    ASSERT_EQ(readRiders.read(file(), dir.path() + "/", TAppFormats::myFormatSettings(), false), "");
  }
  QStringList log() const { return logMessages(dir.filePath("test.log")); }

  QTemporaryDir dir;
  TConfigList config;
  TRiderList riders;
  TDeviceList devices;
  TManufacturerList makers;
  TUpdateLabelList labels;
  TEnableCheckBoxList boxes;
  TConnectionsPageValues page;
  TRecordingConnectionsCloud cloud;
  TConnectionsSaveHooks hooks;
  // Declared after the lists it is built from, so it is destroyed before them.
  std::unique_ptr<TConnectionsSave> save;
  // Guards posted, which the saving threads fill and runPosted() empties.
  std::mutex postMutex;
  std::vector<std::function<void()>> posted;
  bool saveEnabled = false;
  bool metric = true;
  bool storeTokens = false;
  QStringList questions;
  QStringList errors;
};

}  // namespace

TEST_F(ConnectionsSaveTest, RiderKeysNameThePanelsRidersAndAFilledSecondRiderMovesToTheFirst) {
  // An empty page: no rider anywhere.
  save->btConnectionsSaveClick();
  // Written but empty: a key the save had left out would read "(none)".
  EXPECT_EQ(key("Rider1"), "");
  EXPECT_EQ(key("Rider2"), "");
  EXPECT_EQ(key("RiderOne"), "false");
  EXPECT_EQ(key("RiderTwo"), "false");

  // An empty rider 1 (just created) and a filled, active rider 2.
  addRider("{R1}", 0);
  TRider* second = addRider("{R2}", 1);
  fill(1, "Second");
  // Ticks the box of panel 2. As this rider is saved in first place, his tick has to move with
  // him: RiderOne becomes true and RiderTwo false.
  boxes.addNewElement("cbConnectionsRider2");
  save->btConnectionsSaveClick();
  EXPECT_EQ(second->name, "Second");
  EXPECT_EQ(key("Rider1"), "{R2}");
  EXPECT_EQ(key("RiderOne"), "true");
  EXPECT_EQ(key("Rider2"), "");
  EXPECT_EQ(key("RiderTwo"), "false");

  // Both filled: each in its own place with its own tick.
  fill(0, "First");
  // Opposite ticks show a mix-up of the two places: with both riders filled, nobody moves, so the
  // first is false and the second stays true from before.
  boxes.addNewElementUnchecked("cbConnectionsRider1");
  save->btConnectionsSaveClick();
  EXPECT_EQ(key("Rider1"), "{R1}");
  EXPECT_EQ(key("RiderOne"), "false");
  EXPECT_EQ(key("Rider2"), "{R2}");
  EXPECT_EQ(key("RiderTwo"), "true");
}

// Only a suffix whose number is all digits is split off: "Road Rider [PID:3121]" gives the name
// "Road Rider" and 3121. With "31x1" or nothing after the colon the whole text stays the name and
// the number stays 0.
TEST_F(ConnectionsSaveTest, NameEditWithProductIdStoresTheNumberAndTheBareName) {
  struct Case {
    const char* typed;
    const char* name;
    int productId;
  } cases[] = {{"Road Rider [PID:3121]", "Road Rider", 3121},
               {"Road Rider [PID:31x1]", "Road Rider [PID:31x1]", 0},
               {"Road Rider [PID:]", "Road Rider [PID:]", 0},
               {"Plain", "Plain", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Every case gets a new rider, so a number stored by the case before cannot pass for this
    // one's.
    riders.clear();
    TRider* rider = addRider("{R1}", 0);
    fill(0, c.typed);
    save->btConnectionsSaveClick();
    EXPECT_EQ(rider->name, c.name);
    EXPECT_EQ(rider->fitProductId, c.productId);
    EXPECT_EQ(page.panel(0).name, c.name);
    // The edit needs a new text only where the suffix was cut off.
    if (c.productId) {
      EXPECT_EQ(labels.getCurrentText("eConnectionsRider1"), c.name);
    }
  }
}

// Weights are stored in tenths of a kilogram, heights in millimetres. "72,5" and "72.5" both give
// 725, and "180,5" cm gives 1805. Without the metric system the height is in inches, 70 * 25.4 =
// 1778, while the weight is still read as kilograms. Blanks around a number are ignored and empty
// edits give 0.
TEST_F(ConnectionsSaveTest, BodyValuesAreReadWithEitherDecimalMarkInTheRidersUnits) {
  struct Case {
    const char* weight;
    const char* height;
    bool metric;
    int tenths;
    int millimetres;
  } cases[] = {{"72,5", "180", true, 725, 1800},
               {"72.5", "70", false, 725, 1778},
               {" 80 ", "180,5", true, 800, 1805},
               {"", "", true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.weight) + " / " + c.height);
    riders.clear();
    TRider* rider = addRider("{R1}", 0);
    page.change(0, [&](TRiderPanelValues& v) {
      v.name = "Rider";
      v.weight = c.weight;
      v.height = c.height;
      v.ftp = "250";
      v.maxBPM = "190";
    });
    metric = c.metric;
    save->btConnectionsSaveClick();
    EXPECT_EQ(rider->getWeight(0), c.tenths);
    EXPECT_EQ(rider->getHeight(0), c.millimetres);
    EXPECT_EQ(rider->getFTP(0), 250);
    EXPECT_EQ(rider->getMaxBPM(0), 190);
  }
}

TEST_F(ConnectionsSaveTest, AWeightThatIsNoNumberKeepsTheStoredOneAndIsLogged) {
  TRider* rider = addRider("{R1}", 0);
  page.change(0, [](TRiderPanelValues& v) {
    v.name = "Rider";
    v.weight = "72,5";
    v.height = "180";
  });
  save->btConnectionsSaveClick();
  // The first save makes the one dated entry the second save is measured against.
  ASSERT_EQ(rider->riderDetailsList.size(), 1u);
  // "7a" and "1x0" start with digits, so a reader that stops at the first wrong character would
  // store 7 and 1. The whole text has to be a number, or the old value stays.
  page.change(0, [](TRiderPanelValues& v) {
    v.weight = "7a";
    v.height = "1x0";
  });
  save->btConnectionsSaveClick();
  EXPECT_EQ(rider->riderDetailsList.size(), 1u) << "no dated entry with a weight of 0";
  EXPECT_EQ(rider->getWeight(0), 725);
  EXPECT_EQ(rider->getHeight(0), 1800);
  EXPECT_TRUE(log().contains("Rider 1: weight \"7a\" is no number, kept"));
  EXPECT_TRUE(log().contains("Rider 1: height \"1x0\" is no number, kept"));
}

TEST_F(ConnectionsSaveTest, ThePagesChoicesSlotsAndKnownDevicesReachTheFileAndReadBack) {
  TRider* rider = addRider("{5EED0001-0000-4000-8000-000000000001}", 0);
  // The name holds characters that XML must escape, so both xmllint and the reading back test the
  // escaping. The numbers are positions in the page's choices: gender 1 becomes "F", type 7 "Run",
  // level 0 "Beginner" and focus 2 "Long".
  page.change(0, [](TRiderPanelValues& v) {
    v.name = "Rider <One> & \"Co\"";
    v.email = "Rider@Example.org";
    v.birthday = "1980-05-17";
    v.gender = 1;
    v.type = 7;
    v.level = 0;
    v.focus = 2;
    v.autoLap = true;
  });
  // The device starts with the bare id. The save gives it the slot's full label, name and id in
  // brackets, the same text the rider stores, and leaves its description alone.
  devices.add(std::make_unique<TDevice>(TDeviceType::TRAINER, "C0FFEE000001", "SIM Smart Trainer"));
  const TSlotControls trainer = TDeviceSlots::controls(1, TSlotKind::trainer);
  labels.addNewElement(trainer.nameLabel, "SIM Smart Trainer [C0FFEE000001]");
  labels.addNewElement(trainer.combo, "SIM Smart Trainer");
  boxes.addNewElement(trainer.checkBox);
  boxes.addNewElement("cbConnectionsRider1");
  // C0FFEE000001 comes twice: the first entry, Elite, is kept and Other is dropped, which leaves
  // two makers in the file.
  makers.readConfigValue("C0FFEE000001|Elite;C0FFEE000002|Wahoo;C0FFEE000001|Other;");
  page.setExtra({true, true, false});
  save->btConnectionsSaveClick();

  EXPECT_EQ(rider->email, "rider@example.org");
  EXPECT_EQ(rider->trainerDeviceID, "SIM Smart Trainer [C0FFEE000001]");
  EXPECT_TRUE(rider->trainerDevice);
  EXPECT_FALSE(rider->powerDevice);
  EXPECT_EQ(rider->typeStr, "Run");
  EXPECT_EQ(rider->gender, "F");
  EXPECT_EQ(rider->levelStr, "Beginner");
  EXPECT_EQ(rider->distStr, "Long");
  EXPECT_TRUE(rider->autoLap);
  EXPECT_EQ(devices.at(0)->getDeviceID(), "SIM Smart Trainer [C0FFEE000001]");
  EXPECT_EQ(devices.at(0)->rawDescription(), "SIM Smart Trainer");

  // A checker we did not write takes the file; only the user may read it.
  QProcess xmllint;
  // Needs xmllint on the machine; without it waitForFinished() returns false and the test stops
  // here.
  xmllint.start("xmllint", {"--noout", file()});
  ASSERT_TRUE(xmllint.waitForFinished(30000));
  EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
  EXPECT_EQ(QFile::permissions(file()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

  // Fresh lists, so that what is found in them can only come from the file.
  TConfigList readConfig;
  TRiderList readRiders;
  readBack(readConfig, readRiders);
  EXPECT_EQ(readConfig.getStringValue("ManufacturerList", "", false).toStdString(),
            "C0FFEE000001|Elite;C0FFEE000002|Wahoo;");
  TManufacturerList readMakers;
  readMakers.readConfigValue(readConfig.getStringValue("ManufacturerList", "", false));
  EXPECT_EQ(readMakers.count(), 2);
  EXPECT_EQ(readMakers.value("C0FFEE000001").value_or(""), "Elite");
  EXPECT_EQ(readConfig.getStringValue("RenewWatt", "", false), "true");
  EXPECT_EQ(readConfig.getStringValue("OverwriteDeviceType", "", false), "false");
  // This key holds "1" where the two above hold "true" and "false", so readers must not expect one
  // spelling for all.
  EXPECT_EQ(readConfig.getStringValue("2ndPWDeviceX", "", false), "1");
  const TRider* back = readRiders.getRider(rider->riderID);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->name, "Rider <One> & \"Co\"");
  EXPECT_EQ(back->trainerDeviceID, "SIM Smart Trainer [C0FFEE000001]");
  EXPECT_EQ(back->typeStr, "Run");
  EXPECT_EQ(TDateTimeUtils::toQDateTime(back->dateOfBirth).date(), QDate(1980, 5, 17));

  // Saving again without a change writes the same bytes.
  QFile first(file());
  // Equal bytes mean that the file holds nothing that changes from one save to the next, such as
  // the time of saving.
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  const QByteArray bytes = first.readAll();
  first.close();
  save->btConnectionsSaveClick();
  QFile second(file());
  ASSERT_TRUE(second.open(QIODevice::ReadOnly));
  EXPECT_EQ(second.readAll(), bytes);
  EXPECT_TRUE(QFile::exists(file() + ".bak"));
}

TEST_F(ConnectionsSaveTest, ChangedMarkerStatusLineAndSaveButtonFollowTheSaves) {
  // Before the first activation has finished nothing counts as a change.
  save->finishedFormActivated = false;
  // This call must leave no mark, or merely filling the page at the start would offer a save.
  save->enableConnectionsSave();
  EXPECT_FALSE(save->changed());
  save->finishedFormActivated = true;

  save->enableConnectionsSave();
  runPosted();
  EXPECT_TRUE(save->changed());
  EXPECT_TRUE(saveEnabled);
  save->btConnectionsSaveClick();
  runPosted();
  EXPECT_FALSE(save->changed());
  EXPECT_FALSE(saveEnabled);
  EXPECT_EQ(labels.getCurrentText("lConnectionsStatus"), "Saved connections.");
  EXPECT_TRUE(save->doDisplayRiderHello);
  // The next change empties the confirmation.
  save->enableConnectionsSave();
  runPosted();
  EXPECT_EQ(labels.getCurrentText("lConnectionsStatus"), "");
  EXPECT_TRUE(saveEnabled);
  // Off the page both riders go with the next profile upload.
  EXPECT_TRUE(cloud.calls().contains("setSendRiderXMLNext 0"));
}

// The ride screen learns of the riders' devices once they are saved, on the
// main thread; a save that did not reach the disk tells it nothing.
TEST_F(ConnectionsSaveTest, TheRideScreenFollowsTheRidersOnlyAfterAGoodSave) {
  TRider* rider = addRider("{R1}", 0);
  fill(0, "Rider");
  // Filled inside the hook, so it shows what the ride screen would find at that moment: the device
  // must already be in the rider.
  bool deviceWhenTold = false;
  int told = 0;
  hooks.ridersSaved = [&] {
    ++told;
    deviceWhenTold = rider->hasAnyDevice();
  };
  remake();
  const TSlotControls trainer = TDeviceSlots::controls(1, TSlotKind::trainer);
  labels.addNewElement(trainer.nameLabel, "SIM Smart Trainer [C0FFEE000001]");
  boxes.addNewElement(trainer.checkBox);
  save->btConnectionsSaveClick();
  EXPECT_EQ(told, 0);  // not on the saving thread
  runPosted();
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(deviceWhenTold);

  const QString blocked = dir.filePath("blocked/Spindora.spcc");
  // Makes a folder with the file's own name, so the save cannot write there.
  QDir().mkpath(blocked);
  hooks.fileName = [blocked] { return blocked; };
  remake();
  save->btConnectionsSaveClick();
  runPosted();
  // Still the 1 from the good save.
  EXPECT_EQ(told, 1);
}

// A rider made with "Create New" had no name when his ride display was
// named ("User 1"); the name typed and saved reaches it, on the main thread,
// for each panel with a rider. A save that did not reach the disk names no one.
TEST_F(ConnectionsSaveTest, SavedNamesReachTheRidersDisplaysOnlyAfterAGoodSave) {
  QStringList named;
  hooks.showRiderName = [&](int panel, const QString& name) {
    named << QString::number(panel) + " " + name;
  };
  remake();
  addRider("{R1}", 0);
  addRider("{R2}", 1);
  fill(0, "Anna");
  save->btConnectionsSaveClick();
  EXPECT_TRUE(named.isEmpty());  // not on the saving thread
  runPosted();
  // Panel 1's rider has no name yet and is still passed on, with an empty one.
  EXPECT_EQ(named, QStringList({"0 Anna", "1 "}));

  named.clear();
  fill(1, "Ben");
  save->btConnectionsSaveClick();
  runPosted();
  EXPECT_EQ(named, QStringList({"0 Anna", "1 Ben"}));

  named.clear();
  const QString blocked = dir.filePath("blocked/Spindora.spcc");
  QDir().mkpath(blocked);
  hooks.fileName = [blocked] { return blocked; };
  remake();
  fill(1, "Bert");
  save->btConnectionsSaveClick();
  runPosted();
  EXPECT_TRUE(named.isEmpty()) << named.join(", ").toStdString();
}

TEST_F(ConnectionsSaveTest, AFileThatCannotBeWrittenIsReportedAndTheChangesStayOffered) {
  addRider("{R1}", 0);
  fill(0, "Rider");
  // A folder where the file should be: no user, not even root, writes it.
  const QString blocked = dir.filePath("blocked/Spindora.spcc");
  QDir().mkpath(blocked);
  hooks.fileName = [blocked] { return blocked; };
  remake();
  // Marks a change first, so that the checks below show the failed save left the mark standing.
  save->enableConnectionsSave();
  save->btConnectionsSaveClick();
  runPosted();
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Spindora can´t write configuration file. Please check "
                                   "permissions for:|" + blocked + "|"))
      << errors[0].toStdString();
  EXPECT_TRUE(save->changed());
  EXPECT_TRUE(saveEnabled);
  EXPECT_NE(labels.getCurrentText("lConnectionsStatus"), "Saved connections.");
}

TEST_F(ConnectionsSaveTest, PlatformTokensGoToTheCloudOnlyWhenTheRiderAllowsIt) {
  // Set only once: the first save, which may not send the tokens, must not use the mark up, since
  // the second save has to send them.
  riders.changedPlatformToken = true;
  save->btConnectionsSaveClick();
  EXPECT_FALSE(cloud.calls().contains("writePlatformTokens"));
  storeTokens = true;
  save->btConnectionsSaveClick();
  EXPECT_TRUE(cloud.calls().contains("writePlatformTokens"));
}

// The rider has a power meter ticked but neither weight nor height, which the speed calculation
// needs. Both saves go through the same TConnectionsSave, and only the first may ask.
TEST_F(ConnectionsSaveTest, APowerMeterWithoutWeightAsksOncePerRun) {
  addRider("{R1}", 0);
  fill(0, "Rider");
  const TSlotControls power = TDeviceSlots::controls(1, TSlotKind::power);
  labels.addNewElement(power.nameLabel, "C0FFEE000002");
  boxes.addNewElement(power.checkBox);
  save->btConnectionsSaveClick();
  save->btConnectionsSaveClick();
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].startsWith("117/0 Rider: You have configured a powermeter"));
  EXPECT_TRUE(log().contains(
      "Rider 1: Power device but no weight or no height info for speed calculation"));
}

TEST_F(ConnectionsSaveTest, SavesFromThreeThreadsRunOneAfterTheOther) {
  addRider("{R1}", 0);
  fill(0, "Rider");
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  // The save asks for the file name while it runs, so this hook serves as the probe. Each call
  // stays inside for 20 ms; a second save entering meanwhile finds the counter above 0 and is
  // counted as an overlap. The counters live in this test's body, so no save may run after it
  // ends.
  hooks.fileName = [&, this] {
    if (inside.fetch_add(1) > 0) ++overlaps;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    inside.fetch_sub(1);
    return file();
  };
  remake();
  const auto saves = [this] {
    for (int i = 0; i < 3; ++i) {
      save->enableConnectionsSave();
      save->btConnectionsSaveClick();
    }
  };
  std::thread connection(saves);
  std::thread service(saves);
  // The test's own thread is the third, so three threads with three saves each must log "Saved
  // Connections" 9 times.
  saves();
  connection.join();
  service.join();
  // Only after both joins is the queue complete, and the effects then run on this thread alone.
  runPosted();
  EXPECT_EQ(overlaps, 0);
  // Shows that the threads really met: without a single wait, no overlap would prove nothing.
  EXPECT_GE(log().count("Wait for other save connections"), 1);
  EXPECT_EQ(log().count("Saved Connections"), 9);
  TConfigList readConfig;
  TRiderList readRiders;
  readBack(readConfig, readRiders);
  EXPECT_EQ(readConfig.getStringValue("Rider1", "", false), "{R1}");
}
