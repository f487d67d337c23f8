// A ride recorded second by second along a route (laps, a pause, a target
// change, a jump), stopped and saved with its exports: the files must pass
// checkers we did not write, and the journal goes only after the save.

#include "fit_check_support.h"
#include "journal_ride_support.h"
#include "test_paths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TRun {
  int exitCode = -1;
  QString out;
};

TRun run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000)) return {-1, program + " did not run: " + p.errorString()};
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

}  // namespace

TEST(SavedRide, RecordedRideIsSavedWithExportsTheCheckersAccept) {
  QTemporaryDir dir;
  TSimulatedRide live(dir.path());
  while (live.second < 240) live.step();
  TTraining& t = *live.ride.training;
  t.stop(positionAt(240));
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
