/*
 * Loads and saves playlist files and works out the display names and BPM of songs. A TPlayList
 * owns its entries; open appends the first block to it and returns the entries of later blocks as
 * a second list, and saveAs writes both back through blockLines. The BPM functions share one
 * process-wide dictionary behind a mutex. readBeatEntries names the beat file and fills the
 * dictionary; until it has run, addBeatEntry writes nothing. formatName with two names looks for
 * the BPM in the display name, then the dictionary, then the file's tags, and remembers what the
 * tags gave.
 */
#include "media/play_list.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/xml_utils.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Shortest text that reads back as the same value, "." as separator.
QString numberText(double value) {
  // QString::number ignores the system locale, so 212.5 is written as "212.5" even where a comma
  // is usual, and numberOf can read it back.
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A missing or blank element counts as 0. Other text must be a finite number, or the exception
// makes open drop that one entry.
double numberOf(const TMyXMLNode& entry, const QString& name, const QString& filename) {
  const QString text = entry.findStringProperty(name, QString()).trimmed();
  if (text.isEmpty()) return 0;
  bool ok = false;
  const double value = text.toDouble(&ok);  // C locale: "." whatever the system says
  if (!ok || !std::isfinite(value))
    throw std::runtime_error(QString("'" + text + "' is not a valid number in <" + name +
                                     "> of " + filename)
                                 .toStdString());
  return value;
}

// The file name without folder and without its last extension.
QString baseName(const QString& filename) {
  // The later of the two slash kinds ends the folder. With neither, both searches give -1 and the
  // cut starts at 0. "C:\Music\a.b.mp3" gives "a.b", as only the last extension goes.
  QString name = filename.mid(std::max(filename.lastIndexOf(u'/'), filename.lastIndexOf(u'\\')) + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot >= 0 ? name.left(dot) : name;
}

// The process-wide beat dictionary and its file.
struct TBeats {
  // Guards the members below; beats() returns them unlocked, so each user locks for itself. QMutex
  // is not recursive: code holding it must not call beatOf or addBeatEntry, which lock it again.
  QMutex lock;
  // Keyed by the file name exactly as passed in. A value of -1 records a song whose tags gave no
  // usable BPM.
  QHash<QString, int> bpm;
  QString file;
  TPlayListUtils::TTagReader tagReader;
};
TBeats& beats() {
  static TBeats instance;
  return instance;
}

// Leading "NNN-" of a display name as BPM; 0 when there is none.
int leadingNumber(const QString& name, bool* found) {
  *found = false;
  const qsizetype dash = name.indexOf(u'-');
  if (dash < 0) return 0;
  bool ok = false;
  // The whole text before the first dash must be a number: "128-Song" gives 128, "Song-2" gives
  // none. found tells a real 0 from no number at all.
  const int value = name.left(dash).toInt(&ok);
  *found = ok;
  return ok ? value : 0;
}

}  // namespace

// Takes ownership. The returned pointer stays valid while the entry is in the list, since a
// growing vector moves only the unique_ptr and not the entry.
TPlayEntry* TPlayList::add(std::unique_ptr<TPlayEntry> entry) {
  entries.push_back(std::move(entry));
  return entries.back().get();
}

void TPlayList::move(int from, int to) {
  if (from < 0 || to < 0 || from >= count() || to >= count() || from == to) return;
  auto entry = std::move(entries[size_t(from)]);
  entries.erase(entries.begin() + from);
  // The list is one shorter here, so to is the final index in both directions: moving 0 to 2 in A
  // B C D leaves B C D, then gives B C A D.
  entries.insert(entries.begin() + to, std::move(entry));
}

TPlayEntry* TPlayList::insert(int index, std::unique_ptr<TPlayEntry> entry) {
  const int at = std::clamp(index, 0, count());
  return entries.insert(entries.begin() + at, std::move(entry))->get();
}

bool TPlayList::removeAt(int index) {
  if (index < 0 || index >= count()) return false;
  entries.erase(entries.begin() + index);
  return true;
}

void TPlayList::swap(int a, int b) {
  if (a < 0 || b < 0 || a >= count() || b >= count()) return;
  std::swap(entries[size_t(a)], entries[size_t(b)]);
}

// The difference is rounded to whole seconds, so lengths less than half a second apart compare as
// equal: 200.0 and 200.4 give 0, while 200 and 203 give -3.
int TPlayList::Comparer(const TPlayEntry& a, const TPlayEntry& b) {
  return static_cast<int>(std::round(a.maxDuration - b.maxDuration));
}

// Adds up the seconds that are played, pauses included, not the full lengths in maxDuration.
double TPlayList::getDuration() const {
  double sum = 0;
  for (const auto& entry : entries) sum += entry->duration;
  return sum;
}

int TPlayList::getNotPauseCount() const {
  return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                        [](const auto& e) { return !e->isPause(); }));
}

QString TPlayList::similarName(const QString& filename) { return baseName(filename); }

// The match is case-sensitive and may lie anywhere in the stored path: "x/Ride.mp4" looks for
// "Ride" and also finds "Rider.mp3".
bool TPlayList::foundSimilar(const QString& filename) const {
  const QString base = baseName(filename);
  return std::any_of(entries.begin(), entries.end(),
                     [&](const auto& e) { return e->filename.contains(base); });
}

void TPlayList::deleteSimilar(const QString& filename) {
  const QString base = baseName(filename);
  // Runs from the back, so an erase shifts only entries already checked. The test comes before the
  // decrement, which ends the loop at 0 without wrapping the unsigned index.
  for (size_t i = entries.size(); i-- > 0;)
    if (entries[i]->filename.contains(base)) entries.erase(entries.begin() + static_cast<long>(i));
}

std::unique_ptr<TPlayList> TPlayList::open(const QString& filename, const QString& appPath,
                                           const QString& programData,
                                           const QString& externalDevice1,
                                           const QString& externalDevice2,
                                           const QString& language) {
  // Flags and message describe this call alone. The entries already in the list stay, so a caller
  // wanting only the file's content clears the list first.
  containsAudio = false;
  containsVideo = false;
  readResult.clear();
  auto further = std::make_unique<TPlayList>();
  // Exactly this file: a missing playlist is not replaced by a similar one.
  QFile file(TFileUtils::adjustFilenameToOS(filename));
  QByteArray bytes;
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  file.close();
  const QString firstLine = QString::fromUtf8(bytes.left(bytes.indexOf('\n')));
  if (firstLine.contains(QLatin1String("<!DOCTYPE html>"))) {
    // An error page a download stored in place of the playlist goes, so that
    // the next download replaces it. Every web page starts this way, so a
    // page anywhere else (a workout may name any file) is only refused.
    if (TFileUtils::isInsideFolders(file.fileName(), TFileUtils::downloadFolders(
                                                         programData, externalDevice1, externalDevice2))) {
      mlog::info("Playlist-File " + filename + " invalid, no xml, delete the file");
      QFile::remove(file.fileName());
    } else {
      mlog::info("Playlist-File " + filename + " invalid, no xml, not downloaded here: kept");
    }
    readResult = "no xml: Can´t read info for " + filename;
    return further;
  }
  try {
    // A file that could not be opened left bytes empty, so missing and blank files both end here
    // and are reported through readResult.
    if (bytes.trimmed().isEmpty()) throw std::runtime_error("empty or missing file");
    TXMLUtils xml;
    xml.LoadFromBytes(bytes, filename);
    const TMyXMLNode* root = xml.DocumentElement();
    bool first = true;
    const auto blocks = root->findNodes("SpindoraPlaylist");
    for (const auto& block : *blocks) {
      // Only the first block goes into this list; the second and all later ones are gathered in
      // further.
      TPlayList& target = first ? *this : *further;
      first = false;
      const auto nodes = block->findNodes("entry");
      for (const auto& node : *nodes) {
        auto entry = std::make_unique<TPlayEntry>();
        try {
          entry->filename = TStringUtils::replaceSpecialCharactersFromXML(
              node->findStringProperty("filename", QString()));
          // A pause names no file, so it is neither searched for nor counted as audio or video.
          if (!entry->isPause()) {
            entry->filename = TFileUtils::searchFilename(entry->filename, appPath, programData,
                                                         externalDevice1, externalDevice2);
            // Both flags belong to this object even when the entry goes to further, so after open
            // they cover all blocks, and further's own flags stay false.
            containsVideo |= TFileUtils::isVideo(entry->filename);
            containsAudio |= TFileUtils::isAudio(entry->filename);
          }
          entry->info = entry->infoTrans.readXML(*node, "info", language);
          entry->startPos = numberOf(*node, "startPos", filename);
          entry->duration = numberOf(*node, "duration", filename);
          entry->maxDuration = numberOf(*node, "maxDuration", filename);
        } catch (const std::exception& e) {
          // One bad entry costs that entry, not the lists.
          if (!readResult.isEmpty()) readResult += u'|';
          // Messages of several bad entries are joined with "|". The entry in work is destroyed by
          // the continue, so no half-read entry reaches a list.
          readResult += QString::fromUtf8(e.what());
          mlog::error("Playlist " + filename + ": " + QString::fromUtf8(e.what()));
          continue;
        }
        target.add(std::move(entry));
      }
    }
  } catch (const std::exception& e) {
    // Replaces any messages collected from single entries. The second list is emptied, while
    // entries already added to this list remain.
    readResult = QString::fromUtf8(e.what()) + ": Can´t read info for " + filename;
    further->clear();
  }
  return further;
}

QStringList TPlayList::blockLines(const QString& appPath, const QString& programData,
                                  const QString& externalDevice1,
                                  const QString& externalDevice2) const {
  QStringList lines{QStringLiteral("  <SpindoraPlaylist>")};
  for (const auto& entry : entries) {
    // Pauses keep their fixed name, which isPause compares exactly. Other paths go through
    // getSaveFilename and are stored with backslashes on every platform.
    const QString stored =
        entry->isPause()
            ? entry->filename
            : TStringUtils::getSaveFilename(entry->filename, appPath, programData,
                                            externalDevice1, externalDevice2)
                  .replace(u'/', u'\\');
    lines << QStringLiteral("    <entry>");
    lines << QStringLiteral("      <filename>") + stored + QStringLiteral("</filename>");
    entry->infoTrans.writeText(lines, QStringLiteral("      "), QStringLiteral("info"), entry->info);
    lines << QStringLiteral("      <startPos>") + numberText(entry->startPos) + QStringLiteral("</startPos>");
    lines << QStringLiteral("      <duration>") + numberText(entry->duration) + QStringLiteral("</duration>");
    lines << QStringLiteral("      <maxDuration>") + numberText(entry->maxDuration) +
                 QStringLiteral("</maxDuration>");
    lines << QStringLiteral("    </entry>");
  }
  lines << QStringLiteral("  </SpindoraPlaylist>");
  return lines;
}

void TPlayList::saveAs(const QString& filename, const QString& appPath,
                       const QString& programData, const QString& externalDevice1,
                       const QString& externalDevice2, const TPlayList* playList2) const {
  QStringList lines{QStringLiteral("<?xml version=\"1.0\" ?>"), QStringLiteral("<Spindora>")};
  // This list gets its block even when it is empty; otherwise playList2 would become the first
  // block and open would load it as list 1.
  lines << blockLines(appPath, programData, externalDevice1, externalDevice2);
  if (playList2 && playList2->count() > 0)
    lines << playList2->blockLines(appPath, programData, externalDevice1, externalDevice2);
  lines << QStringLiteral("</Spindora>");
  const QString native = TFileUtils::adjustFilenameToOS(filename);
  if (QFileInfo::exists(native)) {
    // QFile::copy does not overwrite, so without this removal the backup would stay at its first
    // state.
    QFile::remove(native + ".bak");
    QFile::copy(native, native + ".bak");
  }
  TFileUtils::writeFile2(native, lines);
}

void TPlayListUtils::setTagReader(TTagReader reader) {
  QMutexLocker guard(&beats().lock);
  beats().tagReader = std::move(reader);
}

void TPlayListUtils::readBeatEntries(const QString& filename) {
  TBeats& b = beats();
  QMutexLocker guard(&b.lock);
  // Remembered before the file is opened, so a beat file that does not exist yet can still be
  // created by addBeatEntry.
  b.file = filename;
  b.bpm.clear();
  QFile file(TFileUtils::adjustFilenameToOS(filename));
  if (!file.open(QIODevice::ReadOnly)) return;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
    const qsizetype p = line.indexOf(u'|');
    // Skips lines without "|" and lines with nothing before it, which have no key.
    if (p <= 0) continue;
    const QString key = line.left(p);
    bool ok = false;
    // The trim drops the CR that splitting at LF leaves behind.
    const int value = line.mid(p + 1).trimmed().toInt(&ok);
    if (ok && !b.bpm.contains(key)) b.bpm.insert(key, value);
  }
}

// Writes to the file only; the caller updates the dictionary. The name is copied under the lock
// and the lock released before the disk is touched.
void TPlayListUtils::addBeatEntry(const QString& filename, int bpm) {
  QString beatFile;
  {
    QMutexLocker guard(&beats().lock);
    beatFile = beats().file;
  }
  if (beatFile.isEmpty()) return;
  const QString path = TFileUtils::adjustFilenameToOS(beatFile);
  QByteArray line = (filename + u'|' + QString::number(bpm) + QStringLiteral("\r\n")).toUtf8();
  // A last line without its end (cut off, or edited by hand) would take the
  // new entry into it.
  QFile last(path);
  if (last.open(QIODevice::ReadOnly) && last.size() > 0 && last.seek(last.size() - 1) &&
      last.read(1) != "\n")
    line.prepend("\r\n");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
    throw EFileError("Can´t write " + beatFile + ": " + file.errorString());
  file.write(line);
}

std::optional<int> TPlayListUtils::beatOf(const QString& filename) {
  QMutexLocker guard(&beats().lock);
  const auto found = beats().bpm.constFind(filename);
  // A stored -1 is returned as a value, so callers can tell "tags had no BPM" from "not looked up
  // yet".
  if (found == beats().bpm.constEnd()) return std::nullopt;
  return *found;
}

TBPMEntry TPlayListUtils::formatName(const QString& filename, const QString& originalFilename) {
  TBPMEntry result;
  // Makes "128 - Song" and "128-Song" alike: both give BPM 128 and the name "Song".
  result.name = QString(filename).replace(QLatin1String(" - "), QLatin1String("-"));
  bool found = false;
  const int lead = leadingNumber(result.name, &found);
  // Numbers up to 30 are not taken as BPM and stay in the name: "12 - Song" becomes "12-Song".
  if (found && lead > 30) {
    result.bpm = lead;
    result.name = result.name.mid(result.name.indexOf(u'-') + 1);
    return result;
  }
  if (originalFilename.isEmpty()) return result;
  // A stored -1 also ends the search here, so the tags of such a song are not read again.
  if (const auto known = beatOf(originalFilename)) {
    result.bpm = *known;
    return result;
  }
  const QString lower = originalFilename.toLower();
  TTagReader reader;
  {
    QMutexLocker guard(&beats().lock);
    // Copied under the lock but called without it, so reading a slow file does not hold up other
    // BPM lookups.
    reader = beats().tagReader;
  }
  const bool mediaFile = lower.endsWith(".mp3") || lower.endsWith(".mp4");
  if (!reader || !mediaFile || QString(originalFilename).replace(u'/', u'\\').contains("\\downloads\\media\\"))
    return result;
  mlog::info("Try to read beats from ID3v2-Tags for " + originalFilename);
  try {
    const std::optional<QString> tag = reader(originalFilename);
    // A missing tag, or text that is no whole number, counts as 0 and is stored as -1 below.
    const int value = tag ? tag->trimmed().toInt() : 0;
    const int stored = value > 30 ? value : -1;
    if (value > 30) {
      mlog::info("Read beats from ID3v2-Tags: " + QString::number(value));
      result.bpm = value;
    } else {
      mlog::info("Can´t read beats from ID3v2-Tags");
    }
    {
      QMutexLocker guard(&beats().lock);
      // Stored before the file is written, so the value holds for this run even if the append
      // fails. If the reader throws, nothing is stored and a later call tries again.
      beats().bpm.insert(originalFilename, stored);
    }
    addBeatEntry(originalFilename, stored);
  } catch (const std::exception& e) {
    mlog::info("Can´t read beats from ID3v2-Tags: " + QString::fromUtf8(e.what()));
  }
  return result;
}

// Uses the entry's own file name alone, without dictionary or tags, and keeps the extension:
// "128-Song.mp3" gives "Song.mp3" and sets the entry's BPM to 128.
TBPMEntry TPlayListUtils::formatName(TPlayEntry& entry) {
  TBPMEntry result;
  // QFileInfo splits at "\" only on Windows, so the slashes are unified first.
  result.name = QFileInfo(QString(entry.filename).replace(u'\\', u'/')).fileName();
  result.name.replace(QLatin1String(" - "), QLatin1String("-"));
  bool found = false;
  const int lead = leadingNumber(result.name, &found);
  // Without a leading number the entry's BPM is left as it was.
  if (!found) return result;
  if (lead > 30) {
    result.name = result.name.mid(result.name.indexOf(u'-') + 1);
    result.bpm = lead;
    entry.bpm = lead;
  } else {
    // A number of 30 or less stays in the name and marks the BPM as known to be missing.
    entry.bpm = -1;
  }
  return result;
}
