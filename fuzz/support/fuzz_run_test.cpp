// The frame's promise between runs: whatever one run leaves in the data
// root or the installation folder is gone when the next starts, and
// emptying them never reaches a file outside.
#include "fuzz_harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(const QString& file) {
  QFile in(file);
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

// The entries of a folder (hidden ones too), or "<no folder>".
QStringList entriesOf(const QString& folder) {
  if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink()) return {"<no folder>"};
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString withoutSlash(const QString& folder) { return folder.left(folder.size() - 1); }

void makeFile(const QString& path, const QByteArray& bytes = "left by the run before") {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

struct TLeftBehind {
  const char* what;
  std::function<void(const TFuzzRun&)> leave;
};

}  // namespace

TEST(FuzzRun, NothingARunLeavesReachesTheNext) {
  const std::vector<TLeftBehind> cases{
      {"a file in the data root", [](const TFuzzRun& run) { run.write("rider_1.sptt.tmp", "S|x"); }},
      {"files in nested folders of both roots",
       [](const TFuzzRun& run) {
         run.write("Trainings/2024/rider_1.sptt", "<x/>");
         run.write("Trainings/rider_1.tcx", "<y/>");
         makeFile(run.appPath() + "Content/Translations/de.lng");
       }},
      {"empty folders and hidden files",
       [](const TFuzzRun& run) {
         QDir().mkpath(run.dataRoot() + "Workouts/Empty");
         run.write(".hidden", "h");
         makeFile(run.appPath() + ".config/.x");
       }},
      {"more entries than one read of a folder returns",
       [](const TFuzzRun& run) {
         for (int i = 0; i < 300; ++i)
           run.write(QString("Many/a-rather-long-file-name-to-fill-the-buffer-%1.sptw").arg(i), "w");
       }},
      {"folders a reader left without rights",
       [](const TFuzzRun& run) {
         run.write("Locked/inner/file.txt", "l");
         run.write("Unreadable/file.txt", "u");
         ::chmod(QFile::encodeName(run.dataRoot() + "Locked").constData(), 0500);
         ::chmod(QFile::encodeName(run.dataRoot() + "Locked/inner").constData(), 0500);
         ::chmod(QFile::encodeName(run.dataRoot() + "Unreadable").constData(), 0);
       }},
      {"links to files and folders outside (removed, not followed)",
       [](const TFuzzRun& run) {
         QFile::link(run.outside() + "victim.txt", run.dataRoot() + "victim-link.txt");
         QFile::link(withoutSlash(run.outside()), run.dataRoot() + "outside-link");
         QFile::link(withoutSlash(run.outside()), run.appPath() + "outside-link");
       }},
      {"the data root removed", [](const TFuzzRun& run) { QDir(run.dataRoot()).removeRecursively(); }},
      {"a file in the place of the data root",
       [](const TFuzzRun& run) {
         QDir(run.dataRoot()).removeRecursively();
         makeFile(withoutSlash(run.dataRoot()));
       }},
      {"a link in the place of the installation folder",
       [](const TFuzzRun& run) {
         QDir(run.appPath()).removeRecursively();
         QFile::link(withoutSlash(run.outside()), withoutSlash(run.appPath()));
       }},
  };
  for (const TLeftBehind& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray victimBefore;
    {
      TFuzzRun run;
      victimBefore = bytesOf(run.outside() + "victim.txt");
      c.leave(run);
    }
    TFuzzRun next;
    EXPECT_EQ(entriesOf(next.dataRoot()), QStringList());
    EXPECT_EQ(entriesOf(next.appPath()), QStringList());
    // The folders outside the roots keep exactly what they had.
    EXPECT_EQ(bytesOf(next.outside() + "victim.txt"), victimBefore);
    EXPECT_EQ(entriesOf(next.outside()), QStringList({"app", "data", "notes.html", "victim.txt", "x"}));
    // The next run can write where the last one did.
    EXPECT_EQ(bytesOf(next.write("Trainings/rider_1.sptt", "new")), QByteArray("new"));
  }
}

// A check left to a share of the inputs while exploring: the replay runs it
// on every input; exploring, the same input always gets the same answer (a
// kept input covers the same code each time it runs), and the share is near
// the one asked for, also among inputs that differ in one byte only (the
// mutations of one input).
TEST(FuzzRun, ChecksLeftToAShareWhileExploring) {
  QList<QByteArray> inputs{QByteArray(), QByteArray(1, '\0')};
  QByteArray journal("H;2026-12-16 07:30:15;1\nR;0;47.0;8.5\n");
  for (int i = 0; i < 4000; ++i) {
    QByteArray mutated = journal;
    mutated[i % journal.size()] = char(i / journal.size());
    inputs << mutated;
  }
  fuzzSetExploring(false);
  for (const QByteArray& input : inputs) ASSERT_TRUE(fuzzCheckedWhileExploring(input, 4));

  fuzzSetExploring(true);
  int checked = 0;
  for (const QByteArray& input : inputs) {
    const bool first = fuzzCheckedWhileExploring(input, 4);
    EXPECT_EQ(first, fuzzCheckedWhileExploring(input, 4)) << input.toStdString();
    EXPECT_TRUE(fuzzCheckedWhileExploring(input, 1));
    checked += first;
  }
  fuzzSetExploring(false);
  EXPECT_GT(checked, int(inputs.size()) / 5);
  EXPECT_LT(checked, int(inputs.size()) / 3);
}
