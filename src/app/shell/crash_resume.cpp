/*
 * Turns the journals a ride left behind into an offer on the start page's button and, on its
 * click, into a rebuilt ride. The tag of button_ decides what a click does: checkForCrashFiles
 * sets it and resetWizardOpenLast clears it. A resume lists the journals, picks at most one per
 * rider, loads the workout they name and hands them to the ride. Failures thrown on the way as
 * std::exception are caught in openCrashFiles, which discards the ride's half-built state and
 * reports them.
 */
#include "app/shell/crash_resume.h"

#include "app/shell/log_sender.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/training/crash_journal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <stdexcept>

namespace {

constexpr int kEmptyJournalLines = 4;  // the head and one record: nothing ridden

QString riderTag(int rider) { return QString::number(rider + 1); }

// The empty tag is what makes offersResume false for this button.
TOpenLastButton ordinaryButton() {
  return {translation::get(1236, "Last workout"),
          translation::get(7173, "Open the last rode or edited workout"), QString(),
          QStringLiteral("ButtonCStyle_OutlinePink"), true};
}

}  // namespace

TCrashResume::TCrashResume(TCrashResumePorts ports) : p(std::move(ports)), button_(ordinaryButton()) {}

void TCrashResume::info(const QString& text, TInfoType type) const {
  if (p.showInfo) p.showInfo(text, type);
  else mlog::info(text);
}

QStringList TCrashResume::listJournals(const QString& folder) {
  QStringList files;
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return files;
  QDirIterator it(folder, {"*" + TCrashJournal::kSuffix}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  // The file system's order is no order: by name, folder by folder.
  files.sort();
  return files;
}

// "AB-12.sptt.tmp" gives "{AB-12}". A name that still has its braces would get a second pair, so
// the callers try to rename the file first.
QString TCrashResume::riderIdOf(const QString& journal) {
  const QString name = QFileInfo(journal).fileName();
  return "{" + name.left(name.indexOf('.')) + "}";
}

QString TCrashResume::renamedWithoutBraces(const QString& journal) const {
  const QFileInfo info(journal);
  if (!info.fileName().contains('{')) return journal;
  QString name = info.fileName();
  name.remove('{').remove('}');
  const QString renamed = info.dir().filePath(name);
  // An existing target is not overwritten. In both failure cases the journal stays usable under
  // its old path.
  if (QFile::exists(renamed) || !QFile::rename(journal, renamed)) {
    mlog::error("Can´t rename " + journal + " to " + renamed);
    return journal;
  }
  return renamed;
}

int TCrashResume::tickedRiderOf(const QString& journal) const {
  const QString id = riderIdOf(journal);
  const QString name = QFileInfo(journal).fileName();
  // When both riders have the same identifier, the first one whose box is ticked gets the journal.
  for (int r = 0; r < 2; ++r) {
    const QString rider = p.riderId ? p.riderId(r) : QString();
    if (rider.isEmpty()) continue;
    // The journal writer keeps letters, digits, "_" and "-" of the identifier.
    const bool belongs = id == rider ||
                         name == QFileInfo(TCrashJournal::journalFilename({}, rider)).fileName();
    if (belongs && p.riderTicked && p.riderTicked(r)) return r;
  }
  return -1;
}

// ---- the start page's button ------------------------------------------------------------

void TCrashResume::checkForCrashFiles() {
  // The greeting sets the ordinary button up first.
  const bool wasCrash = offersResume();
  button_ = ordinaryButton();
  // The page is also told when a former offer has gone; otherwise it would keep showing the resume
  // text over an ordinary button.
  const auto done = [this, wasCrash](bool changed) {
    if ((changed || wasCrash) && p.buttonChanged) p.buttonChanged();
  };
  // A running training keeps a journal of its own, which must not be offered as the remains of a
  // crash.
  if (p.ride && p.ride->trainingRunning()) return done(false);
  const QString folder = p.trainingsFolder ? p.trainingsFolder() : QString();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return done(false);
  const QStringList files = listJournals(folder);
  if (files.isEmpty()) {
    mlog::info("checkForCrashFiles: no crash file");
    return done(false);
  }
  for (const QString& listed : files) {
    const QString file = renamedWithoutBraces(listed);
    mlog::info("checkForCrashFiles for " + riderIdOf(file));
    if (tickedRiderOf(file) < 0) continue;
    mlog::info("checkedForCrashFiles for " + riderIdOf(file));
    button_ = {translation::get(1672, "Continue last workout"),
               translation::get(7445, "You can continue the last workout here to finish and "
                                      "store it"),
               kCrashTag, QStringLiteral("ButtonCStyle_Pink"), true};
    // One matching journal is enough for the offer; openCrashFiles lists and picks them all anew.
    return done(true);
  }
  done(false);
}

void TCrashResume::resetWizardOpenLast() {
  if (!offersResume()) return;
  mlog::info("resetWizardOpenLast");
  button_ = ordinaryButton();
  if (p.buttonChanged) p.buttonChanged();
}

void TCrashResume::btWizardOpenLastClick() {
  if (!offersResume()) {
    if (openLastWorkout) openLastWorkout();
    return;
  }
  // openCrashFiles handles a failed resume itself and returns, so the busy state ends then too.
  if (p.busy) p.busy(true);
  openCrashFiles();
  if (p.busy) p.busy(false);
}

// ---- the resume ---------------------------------------------------------------------------

TResumeJournals TCrashResume::pickJournals(const QStringList& files) {
  TResumeJournals journals;
  for (const QString& listed : files) {
    const QString file = renamedWithoutBraces(listed);
    const int r = tickedRiderOf(file);
    if (r < 0) continue;
    mlog::info("openCrashFiles (" + riderTag(r) + "): " + file);
    // The files come sorted by path, so when several belong to one rider, the last one replaces
    // the others.
    journals[size_t(r)] = TResumeJournal{file, TCrashJournal::readLines(file)};
  }
  // Empty journals go before the workouts are compared, so that an empty one of rider 1 cannot
  // push out a ridden one of rider 2. Four lines are dropped, five are kept.
  for (int r = 0; r < 2; ++r) {
    std::optional<TResumeJournal>& j = journals[size_t(r)];
    if (!j || j->lines.size() > kEmptyJournalLines) continue;
    mlog::info("openCrashFiles: nothing ridden in " + j->filename);
    j.reset();
    if (p.switchRiderOff) p.switchRiderOff(r);
  }
  // Two riders go on together only on the same workout.
  if (journals[0] && journals[1] && journals[0]->workoutLine() != journals[1]->workoutLine()) {
    mlog::info("openCrashFiles: rider 2 rode another workout");
    journals[1].reset();
    if (p.switchRiderOff) p.switchRiderOff(1);
  }
  return journals;
}

// Needs at least one journal, which openCrashFiles checks before. Either one will do when both are
// there, since pickJournals leaves two only with the same workout line.
bool TCrashResume::loadWorkout(TResumeJournals& journals, bool& freeTraining) {
  const int r = journals[0] ? 0 : 1;
  const TResumeJournal& j = *journals[size_t(r)];
  const QString sport = p.riderSport ? p.riderSport(r) : QString();
  QString name = j.workoutLine();
  freeTraining = name.isEmpty();
  // Cleared first, so that a failure report does not pack the workout of an earlier attempt.
  workoutFile_.clear();
  if (freeTraining) {
    mlog::info("ExerciseFile (" + riderTag(r) + "b):|" + j.lines.value(0));
    if (!p.loadWorkout || !p.loadWorkout(QString(), sport))
      throw std::runtime_error("the free training could not be prepared");
    return true;
  }
  mlog::info("ExerciseFile (" + riderTag(r) + "a):" + name + "|" + j.lines.value(0));
  if (name.contains("&#")) name = TStringUtils::replaceSpecialCharactersFromXML(name);
  const QString file = p.resolveFile ? p.resolveFile(name) : QString();
  // A missing workout is told to the rider and ends the resume without an exception, so no failure
  // archive is made for it.
  if (file.isEmpty() || !QFileInfo::exists(file)) {
    info(translation::get(2765, "Can´t continue the workout as the workout-file is deleted in "
                                "meantime or not accessible at the moment:") +
             "|" + name,
         TInfoType::error);
    journals[size_t(r)].reset();
    return false;
  }
  // Set before loading, so that a file that cannot be read still gets into the failure report.
  workoutFile_ = file;
  if (!p.loadWorkout || !p.loadWorkout(file, sport))
    throw std::runtime_error(("the workout " + file + " could not be read").toStdString());
  return true;
}

void TCrashResume::openCrashFiles() {
  TResumeJournals journals;
  // Names the failure archive; with two journals it is rider 2's. It stays empty when the failure
  // comes before any journal was picked, and then nothing is packed.
  QString lastJournal;
  try {
    const QString folder = p.trainingsFolder ? p.trainingsFolder() : QString();
    const QStringList files = listJournals(folder);
    if (files.isEmpty()) return;
    journals = pickJournals(files);
    for (const auto& j : journals)
      if (j) lastJournal = j->filename;
    if (!journals[0] && !journals[1]) {
      info(translation::get(2366, "Can´t continue the workout"), TInfoType::error);
      return;
    }
    resume(journals);
  } catch (const std::exception& e) {
    // This also runs when the failure came before rebuild, so discard must cope with a ride that
    // has built nothing.
    if (p.ride) p.ride->discard();
    reportFailure(QString::fromUtf8(e.what()), journals, lastJournal);
  }
}

void TCrashResume::resume(TResumeJournals& journals) {
  bool freeTraining = false;
  if (!loadWorkout(journals, freeTraining)) return;
  if (!p.ride) throw std::runtime_error("no ride to continue");
  // The ride is shown even when it cannot go on, because Stop can still store it. The button is
  // reset last: if a step before it throws, the offer stays and the rider can try again.
  const bool resumable = p.ride->rebuild(journals, freeTraining);
  mlog::info(resumable ? "Resume allowed" : "Resume not allowed: only Stop");
  if (p.showRide) p.showRide();
  resetWizardOpenLast();
}

// ---- failures -------------------------------------------------------------------------------

QString TCrashResume::packFailure(const TResumeJournals& journals, const QString& lastJournal) {
  // The archive's name ends in ".zip", so listJournals does not take it for a journal. One left by
  // an earlier failure with the same journal is replaced.
  const QString archive = lastJournal + ".zip";
  QFile::remove(archive);
  QStringList files;
  for (const auto& j : journals)
    if (j) files << j->filename;
  const auto add = [&files](const QString& file) {
    if (file.isEmpty()) return;
    if (!QFileInfo::exists(file)) {
      mlog::info("ZIP-Add-File-Error: " + file + " does not exist");
      return;
    }
    if (!files.contains(file)) files << file;
  };
  add(workoutFile_);
  if (p.ride)
    for (const QString& route : p.ride->routeFiles()) add(route);
  const QString logs = p.logsFolder ? p.logsFolder() : QString();
  if (!logs.isEmpty()) {
    // Sorted by name, the first logs are dropped until three remain: of five, the last three are
    // packed.
    QStringList names = QDir(logs).entryList({"20*_Spindora.log"}, QDir::Files, QDir::Name);
    while (names.size() > 3) names.removeFirst();
    for (const QString& name : names) add(QDir(logs).filePath(name));
  }
  if (!TLogSender::zipFiles(archive, files)) mlog::error("ZIP-Add-File-Error: " + archive);
  return archive;
}

void TCrashResume::reportFailure(const QString& message, const TResumeJournals& journals,
                                 const QString& lastJournal) {
  mlog::error("can`t init crash file: " + message);
  if (!lastJournal.isEmpty()) {
    const QString archive = packFailure(journals, lastJournal);
    if (p.automatedSendLogs && p.automatedSendLogs() && p.mailSupport) {
      p.mailSupport("crashfile-read", message, archive);
    } else {
      // Journals hold the route ridden: they leave only with the rider's consent.
      mlog::info("AutomatedSendLogs off: crash-file report kept in " + archive);
    }
  }
  // A rider without a journal leaves his field of the message empty, while the separators stay.
  const auto nameOf = [&journals](int r) {
    return journals[size_t(r)] ? journals[size_t(r)]->filename : QString();
  };
  info(translation::get(2368, "Can`t open crash-file unfortunately:") + "|" + message + "|" +
           nameOf(0) + "|" + nameOf(1),
       TInfoType::error);
}
