/*
 * Turns the lines of a content catalogue into entries, each with the files it still needs on this
 * computer. A read first gathers the names of the files already on disk, then loads the lines and
 * walks them: the child lines of an entry come first, its file lines next, and the filters decide
 * last whether it joins the list. The steps share the set of known names, which must be filled
 * before the walk. A record of downloaded files, when the caller passes one, is both consulted and
 * added to. A separate step afterwards shortens the group names.
 */
#include "online/cloud/content/download_list.h"

#include "foundation/convert_error.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

// A missing file gives an empty record. A failed read is logged, not passed on, and the caller
// gets what was taken in up to then.
TDownloadedFiles readDownloadedFilesRecord(const QString& filename) {
  TDownloadedFiles record;
  if (!QFileInfo(filename).isFile()) return record;
  try {
    for (const QString& line : TFileUtils::readFileUTF8(filename)) {
      // Splits at the last bar, so a name may hold one itself: "a|b.mp4|2023-01-02 10:00" gives
      // the name "a|b.mp4". Lines without a bar or with nothing before it are dropped.
      const int bar = line.lastIndexOf('|');
      // Names are keyed as the reader decodes the list's names.
      if (bar > 0)
        record.insert(TStringUtils::replaceSpecialCharactersFromXML(line.left(bar)),
                      line.mid(bar + 1).trimmed());
    }
  } catch (const std::exception& e) {
    mlog::error("Can´t read " + filename + ": " + e.what());
  }
  return record;
}

namespace {

// The backslash is part of each placeholder, so the folder put in its place has to end with a
// separator of its own.
const QString kProgramData = QStringLiteral("{programData}\\");
const QString kProgramDataPath = QStringLiteral("{programDataPath}\\");
const QString kAppPath = QStringLiteral("{appPath}\\");

// The value of an attribute located by its leading blank, up to the next
// double quote; nullopt when the line lacks it.
std::optional<QString> attribute(const QString& line, const QString& name) {
  // The blank keeps a search for "name" from stopping inside an attribute such as filename="...".
  const QString start = ' ' + name + "=\"";
  const int pos = line.indexOf(start);
  if (pos < 0) return std::nullopt;
  const int from = pos + int(start.size());
  const int end = line.indexOf('"', from);
  // A value without its closing quote runs to the end of the line.
  return end < 0 ? line.mid(from) : line.mid(from, end - from);
}

// Tag from the first "<" to the next ">", value from there to the next "</".
void splitChild(const QString& line, QString& tag, QString& value) {
  // "<name.de>Tempo</name.de>" gives the tag "name.de" and the value "Tempo". Without a closing
  // tag on the same line the tag is kept and the value is empty.
  const int lt = line.indexOf('<');
  const int gt = lt < 0 ? -1 : line.indexOf('>', lt);
  tag = (lt < 0 || gt < 0) ? QString() : line.mid(lt + 1, gt - lt - 1);
  const int close = gt < 0 ? -1 : line.indexOf("</", gt);
  value = close < 0 ? QString() : line.mid(gt + 1, close - gt - 1);
}

// Dots count as thousands separators, so "1.200" reads as 1200. Empty text is no number either and
// throws.
int numberOf(const QString& text) {
  bool ok = false;
  const int value = QString(text).remove('.').toInt(&ok);
  if (!ok) throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

// Case does not matter, and an unknown or empty text falls back to BEGINNER.
TExerciseLevel levelOf(const QString& text) {
  const QString upper = text.toUpper();
  if (upper == "ADVANCED") return TExerciseLevel::ADVANCED;
  if (upper == "PRO") return TExerciseLevel::PRO;
  if (upper == "ALL") return TExerciseLevel::ALL;
  return TExerciseLevel::BEGINNER;
}

TExerciseType typeOf(const QString& text) {
  static const std::pair<const char*, TExerciseType> kTypes[] = {
      {"SPEED", TExerciseType::SPEED}, {"HIIT", TExerciseType::HIIT},
      {"POWER", TExerciseType::POWER}, {"RECOM", TExerciseType::RECOM},
      {"TEST", TExerciseType::TEST},   {"RACE", TExerciseType::RACE},
      {"MISC", TExerciseType::MISC}};
  const QString upper = text.toUpper();
  for (const auto& [name, type] : kTypes)
    if (upper == name) return type;
  return TExerciseType::ENDURANCE;
}

bool endsWithAny(const QString& text, std::initializer_list<const char*> endings) {
  for (const char* ending : endings)
    if (text.endsWith(QLatin1String(ending))) return true;
  return false;
}

// The words a media name must not hold for the rider's sport ("video" reads).
QStringList mediaSportSkips(const QString& sport) {
  // Bike sports and an unset sport share one list. A sport not named here, "All" included, gets an
  // empty list, so nothing is skipped.
  if (sport.isEmpty() || sport == "Road" || sport == "Triathlon" || sport == "MTB")
    return {"Kayak", "Rower", "Run", "Ski", "Swim"};
  if (sport == "Rower") return {"Kayak", "Swim", "Climb", "Road", "Triathlon", "MTB", "Run"};
  if (sport == "Kayak") return {"Rower", "Swim", "Climb", "Road", "Triathlon", "MTB", "Run"};
  if (sport == "Swim") return {"Kayak", "Rower", "Climb", "Road", "Triathlon", "MTB", "Run"};
  if (sport == "Ski") return {"Kayak", "Swim", "Rower", "Climb", "Road", "Triathlon", "MTB", "Run"};
  if (sport == "Run") return {"Kayak", "Swim", "Rower", "Climb", "Road", "Triathlon", "MTB", "Ski"};
  return {};
}

bool isBikeSport(const QString& sport) {
  return sport.isEmpty() || sport == "Road" || sport == "Triathlon" || sport == "MTB";
}

// Matches whole folder names only: "x\Road\a" lies in "Road", "x\Roadtrip\a" does not. A folder at
// the very start of the name, with no separator before it, is not found.
bool inFolder(const QString& filename, const QString& folder) {
  const QString name = QString(filename).replace('\\', '/');
  return name.contains('/' + folder + '/');
}

// The category choice of the downloads page.
bool passesCategory(const QString& filename, int mode) {
  const bool sportFolder = inFolder(filename, "MTB") || inFolder(filename, "Road") ||
                           inFolder(filename, "Tri");
  // The choice concerns the sport folders only; names outside them, and those below "GPX", pass
  // whatever the mode is.
  if (!sportFolder && !inFolder(filename, "GPX")) return true;
  if (inFolder(filename, "GPX")) return true;
  if (mode < 3 || mode > 23) return false;
  // Modes 3 to 23 are three runs of seven, so 3, 10 and 17 ask for the same level. Mode 12 gives
  // (12 - 3) % 7 = 2, that is Beginner and Mid.
  const int level = (mode - 3) % 7;  // Beginner, B. short, B. mid, Advanced, A. short, mid, long
  const bool beginner = inFolder(filename, "Beginner"), advanced = inFolder(filename, "Advanced");
  switch (level) {
    case 0: return beginner;
    case 1: return beginner && inFolder(filename, "Short");
    case 2: return beginner && inFolder(filename, "Mid");
    case 3: return advanced;
    case 4: return advanced && inFolder(filename, "Short");
    case 5: return advanced && inFolder(filename, "Mid");
    default: return advanced && inFolder(filename, "Long");
  }
}

bool passesVariant(const TDownloadExercise& e, int mode) {
  // Modes 1 to 3 go by the media flags that readFile sets from the file names, mode 4 by the flags
  // the catalogue states. So the file lines must have been read before.
  switch (mode) {
    case 1: return e.containsAudio && e.containsVideo;
    case 2: return e.containsAudio && !e.containsVideo;
    case 3: return e.containsVideo && !e.containsAudio;
    case 4: return !e.hasPlaylist1Content && !e.hasPlaylist2Content;
    default: return false;
  }
}

}  // namespace

// One read: the arguments, the known files and where the walk stands.
class TDownloadList::TReader {
public:
  // Keeps references to the list and the arguments, so both must outlive the reader. The folders
  // are adjusted once here, because names are later built by simply appending to them.
  TReader(TDownloadList& list, const TDownloadListRead& args) : list_(list), a_(args) {
    appPath_ = TFileUtils::adjustDir(a_.appPath);
    programData_ = TFileUtils::adjustDir(a_.programData);
    device1_ = TFileUtils::adjustDir(a_.externalDevice1);
    device2_ = TFileUtils::adjustDir(a_.externalDevice2);
    baseUrl_ = a_.downloadURL.isEmpty() ? a_.httpSuffix + "//" + kContentHost + "/"
                                        : TFileUtils::adjustDir(a_.downloadURL).replace('\\', '/');
  }

  void buildKnownFiles();
  // Nothing when there is nothing to read.
  std::optional<QStringList> loadLines();
  void readVersion(const QStringList& lines);
  void walk(const QStringList& lines);

private:
  void readChild(TDownloadExercise& entry, const QString& line);
  void readFile(TDownloadExercise& entry, const QString& line);
  void finishEntry(std::unique_ptr<TDownloadExercise> entry);
  // Any type other than 1 or 2 means the program data folder.
  QString folderFor(int type) const {
    return type == 1 ? device1_ : type == 2 ? device2_ : programData_;
  }
  // All three placeholders lead to the one folder given, whichever the list used, so the caller
  // alone decides where the file goes.
  QString replacePlaceholders(const QString& name, const QString& folder) const {
    QString local = replacedFirst(name, kAppPath, folder);
    local = replacedFirst(local, kProgramData, folder);
    return TFileUtils::adjustFilenameToOS(replacedFirst(local, kProgramDataPath, folder));
  }
  QString localName(const QString& unescaped) const;
  QString remoteUrl(const QString& unescaped) const;
  bool acceptable(const QString& unescaped, const QString& local) const;
  // The disk is asked as well, for a file that the walk over the folders did not list under this
  // exact name.
  bool exists(const QString& local) const {
    return known_.contains(local) || QFileInfo(local).isFile();
  }

  TDownloadList& list_;
  const TDownloadListRead& a_;
  QString appPath_, programData_, device1_, device2_, baseUrl_;
  QSet<QString> known_;
  bool done_ = false;  // the one "video" entry is read
};

// Fills known_ with the full names of all files below the program, data and device folders, hidden
// ones included. Folders that are unset or do not exist are passed over.
void TDownloadList::TReader::buildKnownFiles() {
  QStringList roots{appPath_};
  if (programData_ != appPath_) roots << programData_;
  for (const QString& device : {device1_, device2_})
    if (!device.trimmed().isEmpty()) roots << device;
  for (const QString& root : roots) {
    if (root.trimmed().isEmpty() || !QFileInfo(root).isDir()) continue;
    const QDir dir(root);
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      // The name is put together from the root as adjusted in the constructor, because later
      // look-ups compare plain strings. If both devices name the same folder, its files turn up
      // twice and are logged as duplicates.
      const QString name = root + dir.relativeFilePath(it.next());
      if (known_.contains(name)) mlog::info("Duplicate entry for: " + name);
      else known_.insert(name);
    }
  }
  mlog::info("Read Filelists (" + QString::number(known_.size()) + ")");
}

// Takes the lines from the stream if there is one, else from a zip or a plain file. A nullopt
// makes read return -1 without an error in the log.
std::optional<QStringList> TDownloadList::TReader::loadLines() {
  QStringList lines;
  if (a_.xmlStream) {
    if (a_.xmlStream->trimmed().isEmpty()) {
      mlog::info("Skip empty stream");
      return std::nullopt;
    }
    // The text is joined into one line before prettyXML splits it, so line breaks within the
    // stream have no influence on the lines that walk sees.
    QString one;
    for (const QString& line : a_.xmlStream->split('\n')) {
      const QString text = QString(line).remove('\r');
      if (text == ", nil") continue;
      one += text;
    }
    lines << one;
    TStringUtils::prettyXML(lines);
  } else if (a_.filename.toLower().contains(".zip")) {
    if (!QFileInfo(a_.filename).isFile()) return std::nullopt;
    std::optional<QStringList> read = TFileUtils::readFileUTF8FromZip(a_.filename);
    if (!read) return std::nullopt;
    lines = std::move(*read);
  } else {
    if (!QFileInfo(a_.filename).isFile()) return std::nullopt;
    lines = TFileUtils::readFileUTF8(a_.filename);
  }
  if (lines.isEmpty()) return std::nullopt;
  return lines;
}

// Looks at the third line only. version="12" gives 12, while "1.2" leaves -1 because of the dot.
// The reset comes first, so a list without a version does not keep the number of an earlier read.
void TDownloadList::TReader::readVersion(const QStringList& lines) {
  list_.versionNr = -1;
  if (lines.size() < 3) return;
  const std::optional<QString> version = attribute(lines[2], "version");
  if (!version || version->isEmpty()) return;
  for (const QChar c : *version)
    if (!c.isDigit()) return;
  list_.versionNr = version->toInt();
}

// Goes by whole lines and relies on the child lines standing before the file list. With
// "</filelist>" at index 9 the search for the next entry goes on at 11.
void TDownloadList::TReader::walk(const QStringList& lines) {
  int i = 0;
  while (i < lines.size() && !done_) {
    if (!lines[i].contains("<entry>")) {
      ++i;
      continue;
    }
    auto entry = std::make_unique<TDownloadExercise>();
    for (++i; i < lines.size() && !lines[i].contains("<filelist>"); ++i) readChild(*entry, lines[i]);
    // A list that breaks off inside an entry ends the read with an error. Entries finished before
    // that point stay in the list.
    if (i >= lines.size()) throw std::runtime_error("entry without <filelist>");
    // An empty file list comes as one line "<filelist></filelist>" once a
    // stream's text is split into elements (a cloud workout's own files
    // travel with its row, so its list may name none).
    if (!lines[i].contains("</filelist>"))
      for (++i; i < lines.size() && !lines[i].contains("</filelist>"); ++i) readFile(*entry, lines[i]);
    if (i >= lines.size()) throw std::runtime_error("entry without </filelist>");
    i += 2;  // the closing lines of the file list and of the entry
    finishEntry(std::move(entry));
  }
}

void TDownloadList::TReader::readChild(TDownloadExercise& e, const QString& line) {
  QString tag, value;
  splitChild(line, tag, value);
  const QString lang = a_.language.isEmpty() ? QString() : '.' + a_.language;
  // Accepts the plain tag and the one with the chosen language, such as "name" and "name.de". Each
  // match assigns again, so the later of the two lines wins; tags of other languages match
  // nothing.
  const auto is = [&](const char* name) {
    return tag == QLatin1String(name) || (!lang.isEmpty() && tag == QLatin1String(name) + lang);
  };
  const auto unescaped = [&] { return TStringUtils::replaceSpecialCharactersFromXML(value); };
  if (is("name")) e.name = unescaped();
  else if (tag == "code") e.code = value;
  else if (is("plan")) e.plan = unescaped();
  else if (tag == "sportType") e.sportType = value;
  else if (tag == "filename") {
    // Unlike in replacePlaceholders, each placeholder has its own folder here. The result is the
    // full local name that finishEntry looks up in known_ to set statusNew.
    QString name = replacedFirst(unescaped(), kProgramData, programData_);
    e.filename = TFileUtils::adjustFilenameToOS(replacedFirst(name, kAppPath, appPath_));
  } else if (tag == "group") e.group = unescaped();
  else if (tag == "author") e.author = unescaped();
  else if (is("comment")) e.comment = unescaped();
  else if (is("description")) e.description = unescaped();
  else if (tag == "image") e.image = unescaped();
  else if (tag == "workoutStruct") e.workoutStruct = value;
  else if (tag == "hasPlaylist1Content") e.hasPlaylist1Content = value == "true";
  else if (tag == "hasPlaylist2Content") e.hasPlaylist2Content = value == "true";
  else if (tag == "bpmErg") e.bpmErg = value == "true";
  else if (tag == "hasGPXData") e.hasGPXData = value == "true";
  else if (tag == "exerciseLevel") e.exerciseLevel = levelOf(value);
  else if (tag == "exerciseType") e.exerciseType = typeOf(value);
  else if (tag == "duration") e.duration = numberOf(value);
}

// Gives the place of a file that is here already, or else the one it is to be written to. Names
// ending in ".sptf" are not searched for in the folders.
QString TDownloadList::TReader::localName(const QString& u) const {
  QString local = u.endsWith(".sptf") ? u
                                      : TFileUtils::searchFilenameX(u, appPath_, programData_,
                                                                    device1_, device2_, known_);
  if (known_.contains(local)) return local;
  // Missing: where it will be put.
  const QString lower = local.toLower();
  // Workouts and playlists follow downloadTypeE, all other files downloadTypeM, so the two kinds
  // can lie on different devices.
  if (lower.endsWith(".sptp") || lower.endsWith(".sptx"))
    return replacePlaceholders(local, folderFor(a_.downloadTypeE));
  const QString inProgram = replacePlaceholders(local, appPath_);
  // A missing media file may still lie in the program folder and is then used from there. The
  // comparison makes sure that a placeholder was really replaced; a name without one would
  // otherwise count as a program file.
  if (inProgram != TFileUtils::adjustFilenameToOS(local) && QFileInfo(inProgram).isFile())
    return inProgram;
  return replacePlaceholders(local, folderFor(a_.downloadTypeM));
}

// A name that starts with a placeholder has the rest encoded and put after the base address.
QString TDownloadList::TReader::remoteUrl(const QString& u) const {
  for (const QString& placeholder : {kProgramData, kAppPath})
    if (u.startsWith(placeholder)) return baseUrl_ + encodedContentPath(u.mid(placeholder.size()));
  // The backslashes become slashes here, which is why the next replacement looks for "{appPath}/"
  // and not for kAppPath.
  QString url = replacedFirst(u, kProgramData, baseUrl_).replace('\\', '/');
  return replacedFirst(url, "{appPath}/", baseUrl_);
}

// A name that leaves the program's folders is refused: a list is content
// from outside, and a downloaded file is written where its name points.
bool TDownloadList::TReader::acceptable(const QString& u, const QString& local) const {
  QString rest = u;
  bool placeholder = false;
  for (const QString& p : {kProgramDataPath, kProgramData, kAppPath})
    if (u.startsWith(p)) {
      rest = u.mid(p.size());
      placeholder = true;
    }
  // Lists of the cloud name files below the placeholders only.
  if (a_.xmlStream && !placeholder) return false;
  // Only the part after the placeholder has to be a proper relative name, since the placeholder
  // itself stands for a local folder.
  if (!isSafeRelativeName(rest)) return false;
  // The walk found it below one of the folders.
  if (known_.contains(local)) return true;
  // A missing file is written there; the program folder only lends files
  // it already has.
  QStringList folders{programData_, device1_, device2_};
  if (QFileInfo(local).isFile()) folders << appPath_;
  return TFileUtils::isInsideFolders(local, folders);
}

// Notes the pictures and media of a file line for the entry, then decides whether the file must be
// fetched. A line without a name is ignored. The flags are set before the record is looked at, so
// the filters can use them in a read without a record too.
void TDownloadList::TReader::readFile(TDownloadExercise& e, const QString& line) {
  const std::optional<QString> n = attribute(line, "name");
  if (!n) return;
  // Applies only to a read for "video". The words are compared with regard to case, and one match
  // drops the file from the entry.
  if (a_.code == "video")
    for (const QString& word : mediaSportSkips(a_.sportType))
      if (n->contains(word)) return;
  const QString u = TStringUtils::replaceSpecialCharactersFromXML(*n);
  const QString local = localName(u);
  if (!acceptable(u, local)) {
    logRefusedName(*n);
    return;
  }
  const QString lowerU = u.toLower();
  // The first picture wins; later ones do not replace it.
  if (e.startImage.isEmpty() && endsWithAny(lowerU, {".jpg", ".jpeg", ".png", ".gif"}))
    e.startImage = local;
  if (endsWithAny(lowerU, {".mp3", ".mp4"})) {
    if (!e.playlist) e.playlist.emplace();
    const QString bare = TFileUtils::removePath(TFileUtils::adjustFilenameToOS(u));
    if (!e.playlist->contains(bare)) e.playlist->append(bare);
  }
  if (TFileUtils::isVideo(local)) e.containsVideo = true;
  if (TFileUtils::isAudio(local)) e.containsAudio = true;
  if (local.toLower().endsWith(".sptx")) e.sptxFilename = local;

  // Without a record nothing is noted as needed, so necessaryFileList stays empty.
  if (!a_.downloadedFiles) return;
  const QString lastUpdate = attribute(line, "lastUpdate").value_or(kDefaultLastUpdate);
  const QString size = attribute(line, "size").value_or("0");
  const std::optional<QString> durationText = attribute(line, "duration");
  // A missing duration becomes -1, whereas one that is present but no number throws and ends the
  // whole read.
  const int duration = durationText ? numberOf(*durationText) : -1;
  const QString url = remoteUrl(u);
  const auto need = [&](const QString& date) {
    e.necessaryFileList.add(
        TNecessaryFile::create(local, url, *n, size, date, duration, a_.formatSettings));
  };
  // This is the caller's own record, so the dates entered below for files found on disk remain
  // there after the read.
  TDownloadedFiles& record = *a_.downloadedFiles;
  if (!exists(local)) {
    need(lastUpdate);
    return;
  }
  // A file found on disk counts as downloaded at the date of that rule.
  if (!record.contains(u)) record.insert(u, kFoundOnDisk);
  const QString d = record.value(u);
  // Comparing the dates as text works because they run from year to minute with fixed widths:
  // "2023-07-31 09:00" sorts before "2023-08-01 00:00".
  if (d < lastUpdate) {
    if (!lowerU.endsWith(".sptf"))
      mlog::info("Update found for " + u + " " + d + " " + lastUpdate);
    need(lastUpdate);
  }
  // A second, fixed limit for files that are present. An .mp4 recorded at "2023-05-10 12:00" and
  // listed at "2023-04-01 00:00" passes the test above, but is needed again when smallUpdates is
  // set. Playlists count only for entries with video content, a flag that the child lines have set
  // by now.
  const QString smallUpdate = QStringLiteral("2023-08-01 00:00");
  if (a_.smallUpdates && d < smallUpdate &&
      (endsWithAny(lowerU, {".mp4", ".gpx.zip", ".jpeg", ".jpg", ".png"}) ||
       (lowerU.endsWith(".sptp") && e.hasPlaylist2Content)))
    need(smallUpdate);
}

// Puts the entry through the filters one after another and adds it if it passes them all. A return
// before that destroys the entry. Media sets come through only when their own code was asked for.
void TDownloadList::TReader::finishEntry(std::unique_ptr<TDownloadExercise> e) {
  if (TDownloadExercise::isMediaCode(e->code) && a_.code != e->code) return;
  // "All" on either side switches the sport test off. A bike rider gets entries of every bike
  // sport and those without a sport; a "Rower" gets "Rower" entries only, so one without a sport
  // is dropped.
  if (a_.sportType != "All" && e->sportType != "All") {
    if (!isBikeSport(a_.sportType) ? e->sportType != a_.sportType
                                   : !e->sportType.isEmpty() && !isBikeSport(e->sportType))
      return;
  }
  e->statusNew = !known_.contains(e->filename);
  // The variant and category choices count only in a read without a code, and a mode below 1 means
  // no choice.
  if (a_.code.isEmpty() && a_.filterMode >= 1 && !passesVariant(*e, a_.filterMode)) return;
  if (a_.code.isEmpty() && a_.exerciseMode >= 1 && !passesCategory(e->filename, a_.exerciseMode))
    return;
  const bool mediaRead = TDownloadExercise::isMediaCode(a_.code);
  // With a record, an entry that needs no file is left out. Streams and media reads are exempt:
  // their entries stay even when everything is here.
  if (a_.downloadedFiles && !a_.xmlStream && e->necessaryFileList.empty() && !mediaRead) return;
  if (a_.filterExisting && !a_.xmlStream && !mediaRead) {
    const int files = e->necessaryFileList.count();
    // An entry whose single needed file is an ".sptf" counts as complete under filterExisting.
    const bool onlyKnownMedia =
        files == 1 && e->necessaryFileList[0].originalFilename.contains(".sptf");
    if (files == 0 || onlyKnownMedia) return;
  }
  if (!a_.code.isEmpty() && a_.code != e->code) return;
  if (a_.hideVideo && e->hasPlaylist2Content) return;
  list_.downloadExerciseList.add(std::move(e));
  // The count takes in entries of earlier reads, as read does not empty the list. The walk
  // therefore stops early only if the list was empty before this entry.
  if (a_.code == "video" && list_.downloadExerciseList.count() == 1) done_ = true;
}

// Returns 0 on success and -1 when there was nothing to read or the read failed. New entries are
// added to those already in the list, and the sort then covers them all.
int TDownloadList::read(const TDownloadListRead& args) {
  clearList = args.clearList;
  mlog::info("Read Download-List from " + args.filename + " " + QString::number(args.filterMode) +
             " " + QString::number(args.exerciseMode) + " " + (args.hideVideo ? "true" : "false"));
  TReader reader(*this, args);
  try {
    // Has to come before the walk: localName, acceptable and finishEntry all consult the known
    // names, and with an empty set every entry would count as new.
    reader.buildKnownFiles();
    const std::optional<QStringList> lines = reader.loadLines();
    if (!lines) return -1;
    reader.readVersion(*lines);
    reader.walk(*lines);
  } catch (const std::exception& e) {
    if (args.xmlStream)
      mlog::error(QString("Can´t read download list: ") + e.what() + " -> " + *args.xmlStream);
    else
      mlog::error("Can´t read download list for " + args.filename + ": " + e.what());
    // Entries added before the error stay in the list, unsorted.
    return -1;
  }
  mlog::info("Readed xml-file");
  if (args.sort) downloadExerciseList.sort();
  mlog::info("Readed Download-List");
  return 0;
}

// Gives the first match in list order, or null. The list goes on owning the entry, so the pointer
// ends with it.
TDownloadExercise* TDownloadList::getForCode(const QString& code) const {
  for (int i = 0; i < downloadExerciseList.count(); ++i)
    if (downloadExerciseList[i]->code == code) return downloadExerciseList[i];
  return nullptr;
}

// Compares the exact text, so the name must be the full local one with its placeholders replaced,
// as readChild stores it.
bool TDownloadList::contains(const QString& filename) const {
  for (int i = 0; i < downloadExerciseList.count(); ++i)
    if (downloadExerciseList[i]->filename == filename) return true;
  return false;
}

// "C:/Data/downloads/media/Alps/a.mp4" becomes "Alps\a.mp4". Without that folder the text comes
// back whole, with backslashes.
QString TDownloadList::workGroupString(const QString& value) {
  QString text = QString(value).replace('/', '\\');
  const QString media = QStringLiteral("\\downloads\\media\\");
  const int pos = text.indexOf(media);
  return pos < 0 ? text : text.mid(pos + media.size());
}

// Shortens the group names in two steps: fixed folder names go first, then the leading folders
// that the entries have in common. An entry with a plan takes the plan as its group and is left
// alone after that.
void TDownloadList::workGroup() {
  const int n = downloadExerciseList.count();
  for (int i = 0; i < n; ++i) {
    TDownloadExercise& e = *downloadExerciseList[i];
    if (!e.plan.isEmpty()) {
      e.group = e.plan;
      continue;
    }
    // "downloads\exercises\freeMedia\Road\Base\" ends up as "Road\Base". The forms with a
    // separator are tried before the bare word; otherwise the separator would be left at the
    // front.
    e.group = replacedFirst(e.group, "downloads\\exercises\\", {});
    if (e.group.endsWith('\\')) e.group.chop(1);
    for (const char* media : {"freeMedia/", "freeMedia\\", "freeMedia", "freeAudio/", "freeAudio\\",
                              "freeAudio", "freeVideo/", "freeVideo\\", "freeVideo", "noMedia/",
                              "noMedia\\", "noMedia"})
      e.group = replacedFirst(e.group, QString::fromLatin1(media), {});
  }
  if (n < 2) return;
  // The first entry supplies the candidate prefixes, even if its group is its plan.
  const QStringList parts =
      downloadExerciseList[0]->group.split(QRegularExpression("[\\\\/]"));
  QString common;
  // Tries ever longer prefixes and keeps the longest shared one. For "Road\Base\A" and
  // "Road\Base\B" these are "Road\" and "Road\Base\", which leaves "A" and "B". The last part is
  // never tried, so the first group does not become empty.
  for (int k = 1; k < parts.size(); ++k) {
    QString prefix;
    for (int j = 0; j < k; ++j) prefix += parts[j] + '\\';
    // Only the bare "GPX\" is passed over; a longer prefix such as "GPX\Alps\" is still tried.
    if (prefix == "GPX\\") continue;
    bool shared = true;
    for (int i = 1; i < n && shared; ++i) {
      // Entries with a plan have no say in what is shared, as their group is not cut below.
      const TDownloadExercise& e = *downloadExerciseList[i];
      if (e.plan.isEmpty() && !e.group.startsWith(prefix)) shared = false;
    }
    if (shared) common = prefix;
  }
  if (common.isEmpty()) return;
  for (int i = 0; i < n; ++i) {
    TDownloadExercise& e = *downloadExerciseList[i];
    if (e.plan.isEmpty()) e.group = replacedFirst(e.group, common, {});
  }
}
