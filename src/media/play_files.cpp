/*
 * Lists the media files of the user's folder, the downloads folder and two external devices, and
 * fills in missing durations in the background. A read refills rows and playfileList in step, so
 * one index means the same file in both, and files of unknown duration go to waiting. A worker
 * thread measures those and hands batches through the main-thread queue to applyMeasured, which
 * updates rows, entries and the known list. Jobs name rows by index, so measuring has to be
 * cancelled before the rows change. The filters at the end turn cells into choices and choices
 * into conditions.
 */
#include "media/play_files.h"

#include "foundation/file_utils.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>

namespace {

// Lower case, because otherSportsVideo compares them with the lowered rider type; the folder names
// below keep their case, as paths are matched case-sensitively.
const QStringList kBikeSports = {"road", "triathlon", "mtb"};
const QStringList kSportFolders = {"MTB", "Road", "Triathlon", "Climb",
                                   "Run", "Kayak", "Rower", "Ski"};

QString playFilesDurationText(double seconds) {
  return TStringUtils::getDurationStr(seconds, true, false, false);
}

// Each "path|seconds" line of a duration list, split at its last "|"; blank
// lines and lines without "|" are skipped, and so is a line whose seconds are
// no whole number (logged), the lines after it are read.
void eachDurationLine(const QStringList& lines, const QString& source,
                      const std::function<void(const QString& path, int seconds)>& take) {
  for (const QString& line : lines) {
    // The path itself may contain "|": "a|b.mp4|95" gives "a|b.mp4" and 95. Zero and negative
    // numbers are passed on too, so each caller decides about them.
    const int bar = int(line.lastIndexOf(u'|'));
    if (line.trimmed().isEmpty() || bar < 0) continue;
    bool ok = false;
    const int seconds = line.mid(bar + 1).trimmed().toInt(&ok);
    if (!ok) {
      mlog::error("Can´t read duration in " + source + ": " + line);
      continue;
    }
    take(line.left(bar), seconds);
  }
}

// All trailing slashes go, so a caller can add exactly one and compare prefixes by whole folder
// names: "/m/a/" is no prefix of "/m/ab/".
QString normalisedFolder(const QString& folder) {
  QString text = QString(folder).replace(u'\\', u'/');
  while (text.endsWith(u'/')) text.chop(1);
  return text;
}

// Moves "X_H265.mp4" to "X.mp4" unless that name is taken; the name to list.
QString renamedH265(const QString& file) {
  // Cuts the length of the ending without testing for it, so the caller must have checked that the
  // name ends in "_H265.mp4".
  const QString target = file.left(file.size() - int(qstrlen("_H265.mp4"))) + ".mp4";
  const QByteArray from = QFile::encodeName(file);
  const QByteArray to = QFile::encodeName(target);
  // RENAME_NOREPLACE makes the test for a taken name and the move one step, so an existing file is
  // not overwritten. After any failure the old name stays valid and is the one listed.
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
    return target;
  mlog::info("Keep " + file + " (" + QString::fromLocal8Bit(strerror(errno)) + ")");
  return file;
}

}  // namespace

// ---- known media files ---------------------------------------------------------------------

void TKnownMediaFiles::read(const QString& file) {
  // Empties the folder lists' durations as well, so those are gone until a directory read loads
  // them again. A missing or unreadable file leaves everything empty.
  clear();
  if (!QFileInfo::exists(file)) return;
  QStringList lines;
  try {
    lines = TFileUtils::readFileUTF8(file);
  } catch (const std::exception& e) {
    mlog::error("readKnownMediaFiles-error: " + QString::fromUtf8(e.what()));
    return;
  }
  eachDurationLine(lines, file, [this](const QString& path, int seconds) {
    // An entry without a positive duration is dropped, which makes duration() answer -1 and the
    // file be measured again.
    if (seconds <= 0) return;
    files.append(TFileUtils::adjustFilenameToOS(path));
    durations.append(seconds);
  });
}

// Saves only files and durations, which run in parallel; durations from folder lists stay out. A
// failed write is logged and reported as false.
bool TKnownMediaFiles::write(const QString& file) const {
  QStringList lines;
  for (int i = 0; i < files.size(); ++i) lines.append(files[i] + "|" + QString::number(durations[i]));
  try {
    if (QFileInfo::exists(file)) {
      // QFile::copy does not overwrite, so the old backup has to go first.
      QFile::remove(file + ".bak");
      QFile::copy(file, file + ".bak");
    }
    TFileUtils::writeFile2(file, lines);
    return true;
  } catch (const std::exception& e) {
    mlog::error("writeKnownMediaFiles-error: " + QString::fromUtf8(e.what()));
    return false;
  }
}

// Paths in the list are relative to the list's own folder. A read error is not caught here; the
// directory read logs it and goes on with the next file.
void TKnownMediaFiles::readFolderList(const QString& listFile) {
  const QString folder = TFileUtils::getPath(listFile);
  // The first two characters of a line are not part of the path.
  eachDurationLine(TFileUtils::readFileUTF8(listFile), listFile,
                   [this, &folder](const QString& path, int seconds) {
                     toolFiles.append(TFileUtils::adjustFilenameToOS(folder + path.mid(2)));
                     toolDurations.append(seconds);
                   });
}

// Folder lists win over the known file, and the first match counts. The -1 for an unknown file is
// what sends it to waiting in addRow.
int TKnownMediaFiles::duration(const QString& file) const {
  const int tool = int(toolFiles.indexOf(file));
  if (tool >= 0) return toolDurations[tool];
  const int index = int(files.indexOf(file));
  return index >= 0 ? durations[index] : -1;
}

// Does not look for an existing entry, so callers test files.contains first, as applyMeasured
// does.
void TKnownMediaFiles::append(const QString& file, int seconds) {
  files.append(file);
  durations.append(seconds);
}

// Changes only a file that is already listed and ignores durations of zero or less, so a failed
// measurement cannot spoil a stored value.
void TKnownMediaFiles::update(const QString& file, qint64 seconds) {
  if (seconds <= 0) return;
  const int index = int(files.indexOf(file));
  if (index >= 0) durations[index] = int(seconds);
}

void TKnownMediaFiles::clear() {
  files.clear();
  durations.clear();
  toolFiles.clear();
  toolDurations.clear();
}

// ---- the library ---------------------------------------------------------------------------

TPlayFilesLibrary::TPlayFilesLibrary(TPlayFilesPorts ports) : p(std::move(ports)) {}

// Queued hand-overs still hold this. Setting their token here makes them return before they touch
// the object. A run over all files that is still going also reports allMeasured from here.
TPlayFilesLibrary::~TPlayFilesLibrary() { cancelMeasuring(); }

QString TPlayFilesLibrary::downloadsMediaFolder() const {
  const TPlayFilesSettings s = p.settings();
  return TFileUtils::adjustDir(s.programDataDirectory) + "downloads" + QDir::separator() + "media";
}

bool TPlayFilesLibrary::pathHasFolder(const QString& path, const QString& folder) {
  const QString text = QString(path).replace(u'\\', u'/');
  // The slashes on both sides allow whole folder names only: "/media/Run/" matches "Run",
  // "/media/Running/" does not.
  return text.contains(u'/' + folder + u'/');
}

bool TPlayFilesLibrary::otherSportsVideo(const QString& riderType, const QString& path) {
  const QString sport = riderType.toLower();
  QStringList dropped;
  // Cyclists keep the "Climb" folder, which the other sports lose. A rider type not named here
  // drops nothing, so all videos stay.
  if (kBikeSports.contains(sport)) dropped = {"Kayak", "Rower", "Run", "Ski"};
  else if (sport == "swim") dropped = kSportFolders;
  else if (sport == "kayak" || sport == "run" || sport == "rower" || sport == "ski") {
    for (const QString& folder : kSportFolders)
      if (folder.toLower() != sport) dropped.append(folder);
  }
  for (const QString& folder : dropped)
    if (pathHasFolder(path, folder)) return true;
  return false;
}

QString TPlayFilesLibrary::bareName(const QString& file) {
  // Without a separator both searches give -1, so the cut starts at 0 and the whole name is
  // returned.
  const int cut = std::max(file.lastIndexOf(u'\\'), file.lastIndexOf(u'/'));
  return file.mid(cut + 1);
}

void TPlayFilesLibrary::readPlayFiles() {
  mlog::info("Start read playfiles");
  cancelMeasuring();
  waiting.clear();
  const TPlayFilesSettings s = p.settings();
  const QString downloads = downloadsMediaFolder();
  const QString mine = s.myMediaDirectory.trimmed();
  const QString a = normalisedFolder(mine) + "/";
  const QString b = normalisedFolder(downloads) + "/";
  // Reads the user's folder separately only when neither folder contains the other, since
  // overlapping folders would be scanned twice. With "/d/media/own" inside "/d/media", the
  // downloads pass alone covers both.
  const bool readMine = !mine.isEmpty() && !a.startsWith(b) && !b.startsWith(a);
  if (readMine) {
    mlog::info("Start read playfiles (1)");
    readPlayFilesFromDirectory(mine, "My", false, true);
  }
  mlog::info("Start read playfiles (2)");
  // The lists are cleared by whichever pass runs first: after a pass over the user's folder this
  // one appends, otherwise it starts afresh.
  readPlayFilesFromDirectory(downloads, QString(), true, !readMine);
}

void TPlayFilesLibrary::readPlayFilesFromDirectory(const QString& folderIn,
                                                   const QString& groupPrefix, bool finalPass,
                                                   bool afresh) {
  const TPlayFilesSettings s = p.settings();
  auto exists = [](const QString& dir) { return !dir.isEmpty() && QFileInfo(dir).isDir(); };
  // One existing folder or device is enough to go on; with none of them the lists stay as they
  // were.
  if (!exists(folderIn) && !exists(s.externalDevice1) && !exists(s.externalDevice2)) return;
  if (worker) cancelMeasuring();
  const QString folder = TFileUtils::adjustDir(folderIn);
  mlog::info("Read PlayFiles from " + folder);
  if (afresh) bpmList.clear();

  const QString mask = "*.avi;*.wmv;*.mp4;*.m4v;*.mov;*.wma;*.mp3;*.wav;" +
                       TFileUtils::getImageExtensions() + ";*.sptf";
  TFileInfoList found;
  if (exists(folderIn)) TFileUtils::getFileListLongMask(found, folder, mask, false);
  const QString devices[] = {s.externalDevice1, s.externalDevice2};
  for (int i = 0; i < 2; ++i) {
    if (devices[i].isEmpty()) continue;
    const QString number = QString::number(i + 1) + ": ";
    mlog::info("Read PlayFiles from External Device " + number + devices[i]);
    if (!exists(devices[i])) {
      mlog::info("Can´t read PlayFiles from External Device " + number + devices[i]);
      continue;
    }
    // A device that fails during its scan is logged, and the read continues with what else was
    // found.
    try {
      TFileUtils::getFileList(found, devices[i], mask, false);
    } catch (const std::exception& e) {
      mlog::error("Can´t read PlayFiles from External Device " + number + devices[i] + " " +
                  QString::fromUtf8(e.what()));
    }
  }

  mlog::info("start filter files " + QString::number(found.size()));
  if (afresh) {
    rows.clear();
    playfileList.clear();
    waiting.clear();
  }
  QStringList listed;
  // The devices are scanned in both passes, so files that the first pass listed must be recognised
  // and skipped in the second.
  for (const TPlayFileRow& row : rows) listed.append(row.cells[TPlayFileRow::filename]);
  QStringList files;
  for (const auto& info : found) files.append(info->getFilename());
  // Runs backwards so that removeAt does not shift the indexes still to come. The renaming comes
  // before the test against listed, which therefore sees the final name.
  for (int i = int(files.size()) - 1; i >= 0; --i) {
    QString file = files[i];
    if (TFileUtils::isVideo(file) && otherSportsVideo(s.riderType, TFileUtils::getPath(file))) {
      files.removeAt(i);
      continue;
    }
    if (file.endsWith("_H265.mp4")) file = files[i] = renamedH265(file);
    if (file.endsWith("-bpm-Spindora.mp3")) {
      hasMetronomeFiles = true;
      files.removeAt(i);
      continue;
    }
    if (listed.contains(file)) files.removeAt(i);
  }
  mlog::info("end filter files");

  // Folder lists are read before any row is made, because addRow asks known for the duration. The
  // lists themselves get no row.
  for (int i = int(files.size()) - 1; i >= 0; --i) {
    if (!files[i].toLower().endsWith(".sptf")) continue;
    try {
      known.readFolderList(files[i]);
    } catch (const std::exception& e) {
      const QString message = QString::fromUtf8(e.what());
      mlog::error(message + ": Can´t read info for " + files[i] + ", " + message);
    }
    files.removeAt(i);
  }
  for (const QString& file : files) {
    try {
      // One bad file does not stop the others. addRow stores the entry and the row as its last
      // steps, so a file that fails earlier leaves the two lists aligned.
      addRow(file, folder, groupPrefix, s);
    } catch (const std::exception& e) {
      const QString message = QString::fromUtf8(e.what());
      mlog::error(message + ": Can´t read info for " + file + ", " + message);
      if (p.showError) p.showError(message + ": Can´t read info for " + file);
    }
  }
  if (finalPass) {
    mlog::info("add VideoInfoToAll");
    if (p.addVideoInfoToAll) p.addVideoInfoToAll(playfileList);
  }
  mlog::info("Format Grid");
  if (p.rowsChanged) p.rowsChanged();
  mlog::info("Readed PlayFiles");
  // Measuring waits for the last pass, when the row indexes are settled and the rows have been
  // announced.
  if (finalPass) getUnknownDurations();
}

// Makes the group from the file's folder below its root. With device "/mnt/usb", the file
// "/mnt/usb/downloads/media/Road/Alps/a.mp4" gives "Road\Alps". The backslash is what groupValues
// splits at.
QString TPlayFilesLibrary::groupOf(const QString& file, const QString& folder,
                                   const QString& prefix, const TPlayFilesSettings& s,
                                   QString& mark) const {
  const QString directory = TFileUtils::getPath(file);
  QString part;
  const QString devices[] = {s.externalDevice1, s.externalDevice2};
  const QChar marks[] = {QChar(0xB9), QChar(0xB2)};
  bool device = false;
  for (int i = 0; i < 2 && !device; ++i) {
    if (devices[i].isEmpty() || !file.contains(devices[i])) continue;
    device = true;
    // Superscript one or two, which addRow puts after the name to show the device the file is on.
    mark = marks[i];
    const QString downloads =
        TFileUtils::adjustDir(devices[i]) + "downloads" + QDir::separator() + "media" +
        QDir::separator();
    const int at = int(directory.indexOf(downloads));
    // Without "downloads/media" in the path, the group starts at the root of the device.
    part = at >= 0 ? directory.mid(at + downloads.size())
                   : directory.mid(directory.indexOf(devices[i]) + devices[i].size());
  }
  // A file outside the folder gets the bare prefix as its group.
  if (!device) part = directory.startsWith(folder) ? directory.mid(folder.size()) : QString();
  part = TFileUtils::removeLeadingTrailingDelimiter(part).replace(u'/', u'\\');
  return prefix + part;
}

void TPlayFilesLibrary::addRow(const QString& file, const QString& folder,
                               const QString& groupPrefix, const TPlayFilesSettings& s) {
  TPlayFileRow row;
  if (TFileUtils::isAudio(file)) row.colour = TPlayListUtils::getAudioColor();
  else if (TFileUtils::isImage(file)) row.colour = TPlayListUtils::getImageColor();
  else row.colour = TPlayListUtils::getVideoColor();
  const QString bare = bareName(file);
  const int dot = int(bare.lastIndexOf(u'.'));
  const TBPMEntry name = TPlayListUtils::formatName(dot >= 0 ? bare.left(dot) : bare, file);
  QString mark;
  row.cells[TPlayFileRow::group] = groupOf(file, folder, groupPrefix, s, mark);
  row.cells[TPlayFileRow::name] = name.name + mark;
  row.cells[TPlayFileRow::bpm] = name.bpm < 0 ? QString() : QString::number(name.bpm);
  // The empty text of a file without bpm is collected too; bpmValues turns it into the choice "-".
  if (!bpmList.contains(row.cells[TPlayFileRow::bpm])) bpmList.append(row.cells[TPlayFileRow::bpm]);
  row.cells[TPlayFileRow::type] = dot >= 0 ? bare.mid(dot + 1) : QString();
  auto entry = std::make_unique<TPlayEntry>();
  entry->filename = file;
  entry->bpm = name.bpm;
  if (TFileUtils::isImage(file)) {
    // Images have no playing time, so they get -1 and are not queued for measuring.
    entry->duration = entry->maxDuration = -1;
  } else {
    const int seconds = known.duration(file);
    if (seconds >= 0) {
      row.cells[TPlayFileRow::duration] = playFilesDurationText(seconds);
      entry->duration = entry->maxDuration = seconds;
    } else {
      // rows.size() is the index this row gets below, so nothing may be added to rows in between.
      waiting.push_back({file, int(rows.size())});
    }
  }
  entry->group = row.cells[TPlayFileRow::group];
  row.cells[TPlayFileRow::filename] = file;
  playfileList.add(std::move(entry));
  rows.push_back(row);
}

// ---- measuring -----------------------------------------------------------------------------

bool TPlayFilesLibrary::measuring() const { return worker && worker->running(); }

void TPlayFilesLibrary::getUnknownDurations() {
  if (waiting.empty() || !p.measure) return;
  cancelMeasuring();
  mlog::info("getUnknownDuration for " + TStringUtils::IntToStrFormated(qint64(waiting.size())));
  // Hands over a copy. applyMeasured takes rows off waiting as results arrive, so after a cancel
  // the unmeasured rest is still there.
  startMeasuring(waiting, false);
}

void TPlayFilesLibrary::readAllPlayFileDurations() {
  if (!p.measure) return;
  cancelMeasuring();
  // The worker walks its jobs from the last: the first row comes last here.
  std::vector<TWaiting> jobs;
  for (int row = int(rows.size()) - 1; row >= 0; --row) {
    const QString& file = rows[size_t(row)].cells[TPlayFileRow::filename];
    if (!TFileUtils::isImage(file)) jobs.push_back({file, row});
  }
  mlog::info("readAllPlayFileDurations for " + TStringUtils::IntToStrFormated(qint64(jobs.size())));
  // Set only after cancelMeasuring, which would otherwise clear it at once and report this run as
  // finished.
  measuringAll_ = true;
  if (jobs.empty()) {
    // With nothing to measure no worker starts, so the end is reported here.
    endMeasuringAll();
    return;
  }
  startMeasuring(std::move(jobs), true);
}

void TPlayFilesLibrary::startMeasuring(std::vector<TWaiting> jobs, bool all) {
  // Each run has its own token. Hand-overs of a cancelled run that are still queued see theirs
  // set, even when a new run has begun.
  auto token = std::make_shared<std::atomic<bool>>(false);
  cancelToken = token;
  auto measure = p.measure;
  auto hand = [this, token](std::vector<TMeasured> batch, bool write, bool last) {
    // The worker does not touch rows or known itself. It queues each batch for the main thread,
    // which tests the token again because a cancel may have come after queueing.
    TMainThread::queue([this, token, batch = std::move(batch), write, last] {
      if (token->load()) return;
      applyMeasured(batch, write);
      if (last) endMeasuringAll();
    });
  };
  // Measuring everything shows the row it is at.
  auto at = [this, token, all](int row) {
    if (!all) return;
    TMainThread::queue([this, token, row] {
      if (!token->load() && p.measuringRow) p.measuringRow(row);
    });
  };
  worker = std::make_unique<TWorkerThread>([jobs = std::move(jobs), measure, token, hand, at] {
    std::vector<TMeasured> batch;
    int fresh = 0;
    int done = 0;
    for (int i = int(jobs.size()) - 1; i >= 0 && !token->load(); --i) {
      at(jobs[size_t(i)].row);
      const double seconds = measure(jobs[size_t(i)].filename);
      // Fractions are cut, so 59.9 becomes 59, and any negative result becomes -1 for failed.
      const int whole = seconds < 0 ? -1 : int(std::trunc(seconds));
      batch.push_back({jobs[size_t(i)].row, jobs[size_t(i)].filename, whole});
      ++done;
      if (whole < 1) continue;
      // Only durations of at least one second count towards a full batch; failures travel along in
      // the batch. This saves the known file at intervals, so a long run that is cancelled keeps
      // most of its work.
      if (++fresh % kWriteBatch != 0) continue;
      mlog::info("Get Duration for " + TStringUtils::IntToStrFormated(done) + " (to check: " +
                 TStringUtils::IntToStrFormated(i) + ")");
      hand(std::move(batch), true, false);
      // A moved-from vector has no specified content, so it is cleared before it is used again.
      batch.clear();
    }
    if (token->load()) return;
    // Sent even when empty, since the last flag ends a run over all files. It writes only if
    // durations have come in since the last full batch.
    hand(std::move(batch), fresh % kWriteBatch != 0, true);
  });
}

void TPlayFilesLibrary::cancelMeasuring() {
  // The token is set before waiting; otherwise the worker would go through all its jobs first. The
  // caller still blocks until the measurement in progress returns.
  if (cancelToken) cancelToken->store(true);
  if (worker) {
    worker->waitFor();
    worker.reset();
  }
  endMeasuringAll();
}

void TPlayFilesLibrary::endMeasuringAll() {
  if (!measuringAll_) return;
  // Cleared before the callback, so that allMeasured comes once per run even if the callback
  // cancels or starts measuring.
  measuringAll_ = false;
  if (p.allMeasured) p.allMeasured();
}

void TPlayFilesLibrary::applyMeasured(const std::vector<TMeasured>& batch, bool write) {
  std::vector<int> changed;
  for (const TMeasured& m : batch) {
    // Drops a result whose row is gone or now holds another file.
    if (m.row < 0 || m.row >= int(rows.size()) ||
        rows[size_t(m.row)].cells[TPlayFileRow::filename] != m.filename)
      continue;
    auto it = std::find_if(waiting.begin(), waiting.end(),
                           [&m](const TWaiting& w) { return w.row == m.row; });
    // A failed file leaves waiting as well, so it is not tried again until the next read or a run
    // over all files.
    if (it != waiting.end()) waiting.erase(it);
    TPlayEntry* entry = playfileList[m.row];
    // Measured again and failed: the duration it had stays.
    if (m.seconds < 0 && entry->duration > 0) {
      mlog::info("Keep duration " + QString::number(entry->duration) + " of " + m.filename);
      continue;
    }
    entry->duration = entry->maxDuration = m.seconds;
    rows[size_t(m.row)].cells[TPlayFileRow::duration] = playFilesDurationText(m.seconds);
    changed.push_back(m.row);
    // Failures and lengths under one second show in the row but stay out of the known file, so a
    // later read measures them again.
    if (m.seconds < 1) continue;
    if (known.files.contains(m.filename)) known.update(m.filename, m.seconds);
    else known.append(m.filename, m.seconds);
  }
  mlog::info("Measured durations: " + QString::number(batch.size()) +
             (write ? " (written)" : ""));
  if (write) writeKnownMediaFiles();
  if (p.durationsChanged && !changed.empty()) p.durationsChanged(changed);
}

void TPlayFilesLibrary::readKnownMediaFiles() { known.read(p.knownMediaFile()); }

void TPlayFilesLibrary::writeKnownMediaFiles() { known.write(p.knownMediaFile()); }

void TPlayFilesLibrary::recolorPlayfiles(const std::vector<const TPlayList*>& lists) {
  for (TPlayFileRow& row : rows) {
    // First every row goes back to its plain colour, so files no longer in a list lose their mark;
    // then the listed files are marked. The colour also tells the kind of file, so each kind has
    // its own pair.
    if (row.colour == TPlayListUtils::getImageColorExists())
      row.colour = TPlayListUtils::getImageColor();
    else if (row.colour == TPlayListUtils::getAudioColorExists())
      row.colour = TPlayListUtils::getAudioColor();
    else if (row.colour == TPlayListUtils::getVideoColorExists())
      row.colour = TPlayListUtils::getVideoColor();
  }
  for (const TPlayList* list : lists) {
    for (int i = 0; list && i < list->count(); ++i) {
      const QString& file = (*list)[i]->filename;
      for (TPlayFileRow& row : rows) {
        if (row.cells[TPlayFileRow::filename] != file) continue;
        if (row.colour == TPlayListUtils::getImageColor())
          row.colour = TPlayListUtils::getImageColorExists();
        else if (row.colour == TPlayListUtils::getAudioColor())
          row.colour = TPlayListUtils::getAudioColorExists();
        else if (row.colour == TPlayListUtils::getVideoColor())
          row.colour = TPlayListUtils::getVideoColorExists();
      }
    }
  }
}

// ---- filters -------------------------------------------------------------------------------

QString TPlayFilesFilters::bpmBand(const QString& bpm) {
  if (bpm.trimmed().isEmpty()) return "-";
  const int value = bpm.toInt();
  if (value <= 39) return "<40";
  if (value > 125) return ">125";
  if (value <= 45) return "040-45";
  if (value >= 121) return "121-125";
  // Bands of five start at 46: for 58, (58 - 46) / 5 * 5 is 10, so low is 56 and the band
  // "056-60". The zero padding makes text order match number order, with "096-100" before
  // "101-105".
  const int low = 46 + (value - 46) / 5 * 5;
  return QString("%1-%2").arg(low, 3, 10, QChar('0')).arg(low + 4);
}

QStringList TPlayFilesFilters::bpmValues(const QStringList& bpmList) {
  QStringList bands;
  for (const QString& bpm : bpmList) {
    const QString band = bpmBand(bpm);
    if (!bands.contains(band)) bands.append(band);
  }
  bands.sort();
  // The padding zeros are removed only after sorting, which needs them: "040-45" is shown as
  // "40-45".
  for (QString& band : bands)
    while (band.startsWith(u'0')) band.remove(0, 1);
  bands.prepend("(All)");
  return bands;
}

QStringList TPlayFilesFilters::nameValues(const std::vector<TPlayFileRow>& rows) {
  QStringList values;
  for (const TPlayFileRow& row : rows) {
    const QString& name = row.cells[TPlayFileRow::name];
    const int dash = int(name.indexOf(u'-'));
    // Names are grouped by the text before their first "-", so "Alps-1" and "Alps-2" share the
    // choice "Alps"; a name without one stands whole.
    const QString value = dash >= 0 ? name.left(dash) : name;
    if (!values.contains(value)) values.append(value);
  }
  values.sort();
  values.prepend("(All)");
  return values;
}

QStringList TPlayFilesFilters::groupValues(const std::vector<TPlayFileRow>& rows) {
  QStringList values;
  for (const TPlayFileRow& row : rows) {
    QString path;
    for (const QString& part : row.cells[TPlayFileRow::group].split(u'\\', Qt::SkipEmptyParts)) {
      // Each level of a group becomes a choice: "Road\Alps" gives "Road" and "Road\Alps".
      path = path.isEmpty() ? part : path + "\\" + part;
      if (!values.contains(path)) values.append(path);
    }
  }
  values.sort();
  values.prepend("(All)");
  return values;
}

QString TPlayFilesFilters::condition(int column, const QString& value) {
  if (value == "*" || value == "(All)") return QString();
  // Text columns match by prefix, so the choice "Road" becomes "Road*" and includes its subgroups.
  if (column != TPlayFileRow::bpm) return value.endsWith(u'*') ? value : value + "*";
  // A bare "=" asks for an empty cell, which finds the files without bpm.
  if (value == "-") return "=";
  if (value.contains(u'>')) return value;
  if (value.contains(u'<')) return value + "&>";
  const int dash = int(value.indexOf(u'-'));
  if (dash < 0) return value;
  // Turns the inclusive band into two exclusive bounds: "56-60" becomes ">55&<61".
  return ">" + QString::number(value.left(dash).toInt() - 1) + "&<" +
         QString::number(value.mid(dash + 1).toInt() + 1);
}

bool TPlayFilesFilters::passes(const QString& cell, const QString& condition) {
  if (condition.isEmpty()) return true;
  if (condition.endsWith(u'*'))
    return cell.startsWith(condition.chopped(1), Qt::CaseInsensitive);
  // All parts joined by "&" must hold: with ">55&<61" the cell "58" passes and "61" fails.
  for (const QString& part : condition.split(u'&')) {
    if (part.startsWith(u'=')) {
      if (cell != part.mid(1)) return false;
      continue;
    }
    // A cell without a number fails every comparison, so a file without bpm does not slip into
    // "<40" as zero.
    if (cell.isEmpty()) return false;
    const QString operand = part.mid(1);
    if (operand.isEmpty()) continue;  // ">" alone: any value
    const double value = cell.toDouble();
    if (part.startsWith(u'>') && !(value > operand.toDouble())) return false;
    if (part.startsWith(u'<') && !(value < operand.toDouble())) return false;
  }
  return true;
}
