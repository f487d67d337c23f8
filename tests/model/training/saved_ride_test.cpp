// A ride recorded second by second along a route (laps, a pause, a target
// change, a jump), stopped and saved with its exports: the files must pass
// checkers we did not write, and the journal goes only after the save.

#include "fit_check_support.h"
#include "journal_ride_support.h"
#include "run_program.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SavedRide, RecordedRideIsSavedWithExportsTheCheckersAccept) {
  QTemporaryDir dir;
  TSimulatedRide live(dir.path());
  TTraining& t = live.rideAndStop(240);
  const QString journal = t.crashFilename;
  ASSERT_TRUE(QFile::exists(journal));
  const QString name = dir.filePath("ride.sptt");
  ASSERT_TRUE(t.save(name, t.myFormatSettings, true, true, 1, 5, -1, "/opt/spindora/",
                     "/tmp/data/", "", ""));
  EXPECT_FALSE(QFile::exists(journal));

  EXPECT_EQ(run("xmllint", {"--noout", name}).exitCode, 0);
  const QString tcx = dir.filePath("ride.tcx");
  const TRun lint = run("xmllint", {"--noout", "--schema",
                                    validationFile("schemas/TrainingCenterDatabasev2.xsd"), tcx});
  EXPECT_EQ(lint.exitCode, 0) << lint.out.toStdString();
  QFile tcxFile(tcx);
  ASSERT_TRUE(tcxFile.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(tcxFile.readAll());
  const TRun babel = run("gpsbabel", {"-t", "-i", "gtrnctr", "-f", tcx, "-o", "unicsv", "-F", "-"});
  ASSERT_EQ(babel.exitCode, 0) << babel.out.toStdString();
  // gpsbabel keeps the trackpoints with a position.
  EXPECT_GT(text.count("<Position>"), 10);
  EXPECT_EQ(babel.out.split('\n', Qt::SkipEmptyParts).size() - 1, text.count("<Position>"));

  for (const char* fit : {"ride.fit", "ride_garmin.fit"}) {
    SCOPED_TRACE(fit);
    const TFitCheckResult check = runFitCheck(dir.filePath(fit));
    ASSERT_TRUE(intact(check)) << check.error.toStdString();
    const int records = check.list("recordMesgs").size();
    // One a second up to the last sample's end.
    EXPECT_LE(records, t.durationBrutto / 1000 + 1);
    EXPECT_GE(records, t.durationBrutto / 1000 - 5);
    EXPECT_EQ(check.list("lapMesgs").size(), int(t.lapList.size()));
    const QJsonObject session = check.list("sessionMesgs")[0].toObject();
    EXPECT_EQ(session["numLaps"].toInt(), int(t.lapList.size()));
    EXPECT_EQ(session["subSport"].toInt(), 58);  // the route was ridden
    EXPECT_GT(session["totalDistance"].toInt(), 0);
  }

  TTraining back(name);
  EXPECT_EQ(back.read(back.myFormatSettings, false, "/opt/spindora/", "/tmp/data/", "", ""), "");
  ASSERT_EQ(back.lapList.size(), t.lapList.size());
  EXPECT_EQ(back.durationNetto, t.durationNetto);
}

// A stored training read back from its file and exported again gives the
// same FIT file, byte for byte, as the export at the end of the ride.
TEST(SavedRide, StoredTrainingExportsTheSameFitAgain) {
  QTemporaryDir dir;
  TSimulatedRide live(dir.path());
  TTraining& t = live.rideAndStop(240);
  t.gpxValueListList.reset();  // the training file keeps no route points
  QDir().mkpath(dir.filePath("first"));
  QDir().mkpath(dir.filePath("again"));
  const QString first = dir.filePath("first/ride.sptt");
  ASSERT_TRUE(t.save(first, t.myFormatSettings, true, true, 1, 5, -1, "/opt/spindora/",
                     "/tmp/data/", "", ""));

  TTraining back(first);
  ASSERT_EQ(back.read(back.myFormatSettings, false, "/opt/spindora/", "/tmp/data/", "", ""), "");
  ASSERT_TRUE(back.save(dir.filePath("again/ride.sptt"), back.myFormatSettings, true, true, 1, 5,
                        -1, "/opt/spindora/", "/tmp/data/", "", ""));
  for (const char* fit : {"ride.fit", "ride_garmin.fit"}) {
    SCOPED_TRACE(fit);
    QFile a(dir.filePath(QString("first/") + fit)), b(dir.filePath(QString("again/") + fit));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytesA = a.readAll(), bytesB = b.readAll();
    EXPECT_TRUE(bytesA == bytesB) << bytesA.size() << " and " << bytesB.size() << " bytes";
    if (bytesA != bytesB) {
      const TFitCheckResult checkA = runFitCheck(a.fileName()), checkB = runFitCheck(b.fileName());
      for (const QString& type : checkA.messages().keys())
        EXPECT_EQ(QJsonDocument(checkB.list(type.toUtf8().constData())).toJson().toStdString(),
                  QJsonDocument(checkA.list(type.toUtf8().constData())).toJson().toStdString())
            << type.toStdString();
    }
  }
}
