// The hand-overs to Garmin Connect and Polar Flow in a downloads folder of
// a temporary home.

#include "log_capture.h"

#include "model/rider/rider.h"
#include "model/training/training.h"
#include "online/platforms/hand_over.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class HandOverTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(QDir(home.path()).mkpath("Downloads"));
    ASSERT_TRUE(QDir(home.path()).mkpath("trainings"));
    downloads = home.filePath("Downloads");
    training = std::make_shared<TTraining>(home.filePath("trainings/ride.sptt"));
    training->riderID = "r1";
    rider.riderID = "r1";
    rider.useTrainingDataPlatform = 0x8 | 0x10;
    run.saveTraining = [this](TTraining&) {
      ++saves;
      return true;
    };
    run.markUploadButton = [this](const QString& tag, const QString&) { marks << tag; };
    run.showError = [this](const QString& text) { errors << text; };
    ports.run = &run;
    ports.ask = [this](const QString& text, int code, const QString& folder) {
      asked << QString::number(code) + " " + folder;
      texts << text;
    };
  }

  void write(const QString& relative, const QByteArray& bytes) {
    QFile file(home.filePath(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir home;
  QString downloads;
  std::shared_ptr<TTraining> training;
  TRider rider;
  TPlatformRunPorts run;
  THandOverPorts ports;
  QStringList asked, texts, marks, errors;
  int saves = 0;
};

TEST_F(HandOverTest, GarminTakesTheGarminFileAndNeverOverwrites) {
  write("trainings/ride.fit", "plain");
  write("trainings/ride_garmin.fit", "garmin");
  TPlatformHandOver handOver(ports, {home.filePath("missing"), downloads});
  EXPECT_EQ(handOver.garmin(training, &rider), TUploadOutcome::asked);
  EXPECT_EQ(read(downloads + "/ride_garmin.fit"), "garmin");
  EXPECT_EQ(handOver.dragDropFileName, home.filePath("trainings/ride_garmin.fit"));
  EXPECT_EQ(asked, QStringList{"38 " + downloads});
  EXPECT_TRUE(texts[0].contains("\r\n" + downloads + "/ride_garmin.fit\r\n\r\n"));
  EXPECT_EQ(training->uploadedToPlatform, 0x8);
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(marks.isEmpty());  // Polar Flow is still to come
  // Handed over already: nothing happens again.
  EXPECT_EQ(handOver.garmin(training, &rider), TUploadOutcome::stopped);
  // A file of that name in the folder is left as it is.
  training->uploadedToPlatform = 0;
  write("trainings/ride_garmin.fit", "newer");
  LogCapture log;
  EXPECT_EQ(handOver.garmin(training, &rider), TUploadOutcome::asked);
  EXPECT_EQ(read(downloads + "/ride_garmin.fit"), "garmin");
  EXPECT_TRUE(log.text().contains("found fit-file "));
}

TEST_F(HandOverTest, PolarHandsTheTcxOverAndLeavesGarminOpen) {
  write("trainings/ride.tcx", "<tcx/>");
  TPlatformHandOver handOver(ports, {downloads});
  EXPECT_EQ(handOver.polar(training, &rider), TUploadOutcome::asked);
  EXPECT_EQ(read(downloads + "/ride.tcx"), "<tcx/>");
  EXPECT_EQ(training->uploadedToPlatform, 0x10);
  EXPECT_EQ(asked, QStringList{"60 " + downloads});
}

TEST_F(HandOverTest, MissingFilesAndRidersStopSilentlyOrWithTheRidersId) {
  LogCapture log;
  TPlatformHandOver handOver(ports, {downloads});
  EXPECT_EQ(handOver.polar(training, &rider), TUploadOutcome::stopped);
  EXPECT_TRUE(log.text().contains("tcx-File don\u00B4t exists"));
  EXPECT_EQ(handOver.garmin(training, &rider), TUploadOutcome::stopped);
  EXPECT_TRUE(log.text().contains("fit-File don\u00B4t exists"));
  write("trainings/ride.fit", "plain");
  EXPECT_EQ(handOver.garmin(training, nullptr), TUploadOutcome::stopped);
  EXPECT_EQ(errors, QStringList{"Rider unknown: r1"});
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(training->uploadedToPlatform, 0);
}

// A file that cannot be put into the downloads folder is not reported as
// stored, and the platform stays open for another try.
TEST_F(HandOverTest, AFileThatCannotBeStoredIsNotMarkedAsHandedOver) {
  write("trainings/ride.tcx", "<tcx/>");
  TPlatformHandOver gone(ports, {home.filePath("no-such-folder")});
  EXPECT_EQ(gone.polar(training, &rider), TUploadOutcome::stopped);
  TPlatformHandOver none(ports, {});
  EXPECT_EQ(none.polar(training, &rider), TUploadOutcome::stopped);
  EXPECT_FALSE(QFile::exists("ride.tcx")) << "never beside the program";
  EXPECT_EQ(errors.size(), 2);
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(training->uploadedToPlatform, 0);
  EXPECT_EQ(saves, 0);
}

TEST_F(HandOverTest, GarminWithoutAnyDownloadsFolderTellsTheRider) {
  write("trainings/ride.fit", "plain");
  QStringList infos;
  ports.showInfo = [&infos](const QString& text) { infos << text; };
  TPlatformHandOver handOver(ports, {home.filePath("a"), home.filePath("b"), home.filePath("c")});
  EXPECT_EQ(handOver.garmin(training, &rider), TUploadOutcome::stopped);
  ASSERT_EQ(infos.size(), 1);
  EXPECT_TRUE(infos[0].startsWith("Unfortunately we can't find any System-Download-Directory"));
  EXPECT_EQ(training->uploadedToPlatform, 0);
}

}  // namespace
