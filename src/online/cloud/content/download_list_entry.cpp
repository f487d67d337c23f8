/*
 * Turns a loaded workout into the lines of one catalogue entry. The writer first puts a folder
 * placeholder into the workout's own path, then emits the descriptive elements and last the file
 * list: own files, picture, routes, playlist media and the companions found beside them on disk.
 * Lines pile up in one list while a second remembers names already written, so the order of the
 * steps decides which later names are skipped as duplicates. Names are resolved to local paths to
 * read file sizes, while the output carries stored names.
 */
#include "online/cloud/content/download_list_entry.h"

#include "foundation/file_utils.h"
#include "foundation/string_utils.h"
#include "model/workout/exercise.h"
#include "online/cloud/content/download_exercise.h"

#include <QDir>
#include <QFileInfo>

#include <pugixml.hpp>

#include <sstream>

namespace {

const QString kElementIndent(6, ' ');
const QString kFileIndent(8, ' ');
// The same text as TDownloadList::kDefaultLastUpdate. File lines carry it instead of the file's
// own time, so touching a local file does not change the entry.
const QString kDefaultDate = QStringLiteral("2018-01-01 00:00");

// Raw format adds no indentation or line breaks, so the callers can put their own indent in front
// and keep the element on one line.
QString printed(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return QString::fromStdString(out.str());
}

// "<tag>value</tag>" with the value escaped by the XML writer.
QString elementLine(const QString& tag, const QString& value) {
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child(tag.toStdString().c_str());
  // An empty text still gets its closing tag, as the reader expects.
  node.append_child(pugi::node_pcdata).set_value(value.toStdString().c_str());
  QString line = printed(node);
  if (value.isEmpty()) line = '<' + tag + "></" + tag + '>';
  return kElementIndent + line;
}

struct TFileAttrs {
  QString lastUpdate, name, size, duration;
};

QString fileLine(const TFileAttrs& a) {
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("file");
  node.append_attribute("lastUpdate").set_value(a.lastUpdate.toStdString().c_str());
  node.append_attribute("name").set_value(a.name.toStdString().c_str());
  node.append_attribute("size").set_value(a.size.toStdString().c_str());
  // An empty duration drops the attribute, while an unknown one arrives as a formatted -1 and is
  // still written.
  if (!a.duration.isEmpty())
    node.append_attribute("duration").set_value(a.duration.toStdString().c_str());
  return kFileIndent + printed(node);
}

// Looks for the plan path anywhere in the name, with case and backslashes as written here, so the
// name must already have its slashes converted. A hit gives the workout's own file line the date
// 2019-01-01.
bool isPlanWorkout(const QString& stored) {
  for (const char* plan : {"Plans\\FTP\\W05W1", "Plans\\FTP\\W06W1", "Plans\\FTP\\W07W1",
                           "Plans\\FTP\\W08W1", "Plans\\FTP\\W10W1", "Plans\\FTP\\W11W1",
                           "Plans\\FTP\\W04W2", "Plans\\FTP\\W08W2", "Plans\\FTP\\W12W2"})
    if (stored.contains(QLatin1String(plan))) return true;
  return false;
}

class TEntryWriter {
public:
  // Keeps references to the source and its exercise, so both must outlive the writer. The exercise
  // is not const because write() calls setWorkoutStruct() on it.
  TEntryWriter(const TDownloadListEntrySource& s, bool withOwnFiles)
      : s_(s), e_(s.exercise), own_(withOwnFiles) {}

  QStringList write();

private:
  void texts(const QString& tag, const class TTranslationList& trans, const QString& current);
  void files();
  void playlistFiles();
  void mediaCompanions(const QString& entry, const QString& resolved);
  void textCompanions(const QString& resolved);

  // The stored name of a local file: "{programData}\" and "{appPath}\", "\".
  QString stored(const QString& file) const {
    return TStringUtils::replaceSpecialCharactersFromXML(TStringUtils::getSaveFilename(
        file, s_.appPath, s_.appPathRef, s_.externalDevice1, s_.externalDevice2));
  }
  // Tries the search over the known folders, then the native form of the name, and last the bare
  // file name in the workout's directory. That last path is not checked, so the result may name a
  // file that does not exist.
  QString resolve(const QString& name) const {
    const QString found = TFileUtils::searchFilenameElseEmpty(
        name, s_.appPath, s_.appPathRef, s_.externalDevice1, s_.externalDevice2);
    if (!found.isEmpty()) return found;
    const QString native = TFileUtils::nativeFilename(name, s_.appPath, s_.appPathRef);
    if (QFileInfo(native).isFile()) return native;
    return TFileUtils::adjustFilenameToOS(e_.getDirectory() + TFileUtils::removePath(
                                                                   TFileUtils::adjustFilenameToOS(name)));
  }
  // A missing file gets -1 as its size, so the entry still names it.
  static QString sizeOf(const QString& local) {
    const QFileInfo info(local);
    return TStringUtils::IntToStrFormated(info.isFile() ? info.size() : -1);
  }
  // Listed when some listed name occurs inside it.
  bool listed(const QString& name) const {
    // With "a.mp4" listed, "a.mp4.gpx" counts as listed too, while "a.jpg" does not.
    for (const QString& l : listed_)
      if (name.contains(l)) return true;
    return false;
  }
  void add(const QString& name, const QString& local, const QString& date = kDefaultDate,
           const QString& duration = {}) {
    // Line and name are recorded together. Lines put into lines_ directly, as for the kayak
    // pictures, take no part in the duplicate test.
    lines_ << fileLine({date, name, sizeOf(local), duration});
    listed_ << name;
  }

  const TDownloadListEntrySource& s_;
  TExercise& e_;
  bool own_;
  QStringList lines_;
  QStringList listed_;
  QString w_;  // the workout's stored name
};

// With fewer than two translations only the current text is written, and nothing if it is empty.
// Otherwise the first translation takes the plain tag and the others add their language: "name",
// then "name.de" for a second one in "de".
void TEntryWriter::texts(const QString& tag, const TTranslationList& trans, const QString& current) {
  if (trans.count() < 2) {
    if (!current.isEmpty()) lines_ << elementLine(tag, current);
    return;
  }
  lines_ << elementLine(tag, trans[0].translation);
  for (int i = 1; i < trans.count(); ++i)
    lines_ << elementLine(tag + '.' + trans[i].language, trans[i].translation);
}

QStringList TEntryWriter::write() {
  w_ = e_.filename;
  const QString data = TFileUtils::adjustDir(s_.appPathRef);
  // The data folder is matched anywhere in the path and before the program folder, so a data
  // folder inside the program folder still gives "{programData}\". An empty folder setting must
  // not match, hence the -1.
  const int pos = data.isEmpty() ? -1 : w_.indexOf(data);
  if (pos >= 0) {
    w_.replace(pos, data.size(), "{programData}\\");
  } else if (const QString app = TFileUtils::adjustDir(s_.appPath); !app.isEmpty() && w_.startsWith(app)) {
    // A workout shipped with the program: stored relative to the program
    // folder, so neither its group nor its name carries this machine's
    // installation path to another installation.
    w_.replace(0, app.size(), "{appPath}\\");
  }
  // Comes after the folder matching, which needs the path as the system writes it, and before
  // isPlanWorkout(), which expects backslashes.
  w_.replace('/', '\\');
  lines_ << "    <entry>";
  texts("name", e_.nameTrans, e_.name);
  // Works on a copy, since w_ must keep its placeholder for the filename element and the file
  // list.
  lines_ << elementLine("group",
                        TFileUtils::getPath(QString(w_).remove("{programData}\\").remove("{appPath}\\")));
  lines_ << elementLine("filename", w_);
  lines_ << elementLine("code", e_.code);
  if (!e_.plan.isEmpty()) texts("plan", e_.planTrans, e_.plan);
  lines_ << elementLine("sportType", e_.sportType.isEmpty() ? QStringLiteral("Road") : e_.sportType);
  lines_ << elementLine("duration", QString::number(e_.getDuration()));
  lines_ << elementLine("exerciseLevel", e_.getExerciseLevelStr().toUpper());
  lines_ << elementLine("exerciseType", e_.getExerciseTypeStrToStore().toUpper());
  if (e_.bpmErg) lines_ << elementLine("bpmErg", "true");
  texts("comment", e_.commentTrans, e_.comment);
  texts("description", e_.descriptionTrans, e_.description);
  // Must run before the next line reads workoutStruct.
  e_.setWorkoutStruct();
  lines_ << elementLine("workoutStruct", e_.workoutStruct);
  lines_ << elementLine("author", e_.author);
  lines_ << elementLine("image", e_.image);
  const bool hasPlaylist = !e_.playlist.isEmpty();
  // The window's playlists count only when the workout names a playlist itself. The same condition
  // decides in files() whether their media are listed.
  lines_ << elementLine("hasPlaylist1Content", hasPlaylist && !s_.playList1.isEmpty() ? "true" : "false");
  lines_ << elementLine("hasPlaylist2Content", hasPlaylist && !s_.playList2.isEmpty() ? "true" : "false");
  lines_ << elementLine("hasGPXData", e_.containsGPXParts() ? "true" : "false");
  lines_ << kElementIndent + "<filelist>";
  files();
  lines_ << kElementIndent + "</filelist>" << "    </entry>";
  return lines_;
}

void TEntryWriter::files() {
  // Added first, so its name takes part in the later duplicate tests.
  if (own_) add(w_, resolve(w_), isPlanWorkout(w_) ? "2019-01-01 00:00" : kDefaultDate);
  // The start picture follows the playlist file, or the routes without one.
  QString picture, pictureLocal;
  if (!e_.startImage.isEmpty()) {
    pictureLocal = resolve(e_.startImage);
    picture = stored(pictureLocal);
    if (picture.startsWith("{appPath}\\")) picture.clear();  // shipped with the program
  }
  const bool hasPlaylist = !e_.playlist.isEmpty();
  if (hasPlaylist) {
    // A bare playlist name belongs to the workout's directory; one with a path goes through the
    // general lookup.
    const QString local = e_.playlist.contains('/') || e_.playlist.contains('\\')
                              ? resolve(e_.playlist)
                              : e_.getDirectory() + e_.playlist;
    // Without own files the playlist file is left out, but its media and the picture are still
    // listed.
    if (own_) add(stored(local), local);
    if (!picture.isEmpty()) add(picture, pictureLocal);
  }
  // Sequences sharing a route give one line, as the second finds the name listed.
  for (const auto& sequence : e_.sequenceList) {
    if (sequence->gpxFilename.isEmpty()) continue;
    const QString local = resolve(sequence->gpxFilename);
    const QString name = stored(local);
    if (!listed(name)) add(name, local);
  }
  // These workouts need a fixed set of pictures, listed with set sizes and without looking on
  // disk. The loop gives Kayak_01.png to Kayak_15.png without 09, and the first two carry a later
  // date.
  const QString codes[] = {"k0500", "k1000", "k5000", "k7500", "k10km"};
  if (std::find(std::begin(codes), std::end(codes), e_.code) != std::end(codes) ||
      std::find(std::begin(codes), std::end(codes), e_.originalCode) != std::end(codes)) {
    const QString folder = "{programData}\\downloads\\media\\freeMedia\\Images\\kayakRace\\";
    lines_ << fileLine({kDefaultDate, folder + "AnimatedWater.png", "3.500.000", {}});
    for (int i = 1; i <= 15; ++i) {
      if (i == 9) continue;
      lines_ << fileLine({i <= 2 ? "2025-02-09 00:00" : kDefaultDate,
                          folder + QString("Kayak_%1.png").arg(i, 2, 10, QChar('0')), "58.000", {}});
    }
  }
  if (!hasPlaylist) {
    if (!picture.isEmpty()) add(picture, pictureLocal);
    return;
  }
  playlistFiles();
}

void TEntryWriter::playlistFiles() {
  // The first pass adds at most one line for the free-media list, as soon as an entry not yet
  // listed lies in that folder. It runs before the second pass, which would mark those entries as
  // listed.
  const QStringList entries = s_.playList1 + s_.playList2;
  for (const QString& entry : entries) {
    if (entry == "Pause.p") continue;
    const QString local = resolve(entry);
    if (listed(stored(local))) continue;
    if (QString(local).replace('/', '\\').contains("\\downloads\\media\\freeMedia")) {
      lines_ << fileLine({TStringUtils::formatDateTime("YYYY-MM-DD hh:nn", s_.now,
                                                       TAppFormats::myShortFormatSettings()),
                          "{programData}\\downloads\\media\\freeMedia\\freeMedia.sptf", "-1", {}});
      break;
    }
  }
  for (const QString& entry : entries) {
    if (entry == "Pause.p") continue;
    const QString local = resolve(entry);
    const QString name = stored(local);
    // A file in both playlists is written once, and its companions are looked up once as well.
    if (listed(name)) continue;
    QString duration;
    // Without a mediaDuration callback the duration becomes -1. Other codes and file types get no
    // duration attribute.
    if (TDownloadExercise::isMediaCode(e_.code) && (entry.contains(".mp3") || entry.contains(".mp4")))
      duration = TStringUtils::IntToStrFormated(s_.mediaDuration ? s_.mediaDuration(local) : -1);
    add(name, local, kDefaultDate, duration);
    if (entry.contains(".mp4")) mediaCompanions(entry, local);
    textCompanions(local);
  }
}

void TEntryWriter::mediaCompanions(const QString&, const QString& resolved) {
  QString base = resolved;
  base.replace(".mp4", "");
  // For "ride.mp4" the order is ride.mp4.gpx.zip, ride.mp4.gpx, ride.gpx.zip, ride.gpx. The first
  // that exists ends the search, even if it was listed before.
  for (const QString& route : {resolved + ".gpx.zip", resolved + ".gpx", base + ".gpx.zip",
                               base + ".gpx"}) {
    if (!QFileInfo(route).isFile()) continue;
    const QString name = stored(route);
    // Compares whole names: "ride.mp4.gpx" contains the video's name just added, so listed() would
    // drop the route.
    if (!listed_.contains(name)) add(name, route);
    break;
  }
  const QString picture = base + ".jpg";
  if (QFileInfo(picture).isFile() && !listed(stored(picture))) add(stored(picture), picture);
}

void TEntryWriter::textCompanions(const QString& resolved) {
  const QDir folder(TFileUtils::getPath(resolved));
  // For "ride.mp4" this finds names such as "ride.en.txt".
  const QString pattern = TFileUtils::removeSuffix(TFileUtils::removePath(resolved)) + ".*.txt";
  QStringList found = folder.entryList({pattern}, QDir::Files, QDir::Name);
  if (found.isEmpty()) {
    const int dash = pattern.indexOf('-');
    // Second try when nothing carries the full name: "Artist - Song.*.txt" is cut after the first
    // dash and becomes "*Song.*.txt", so texts named by the title alone are found.
    if (dash >= 0) found = folder.entryList({'*' + pattern.mid(dash + 1).trimmed()}, QDir::Files, QDir::Name);
  }
  for (const QString& file : found) {
    const QString local = folder.filePath(file);
    if (!listed(stored(local))) add(stored(local), local);
  }
}

}  // namespace

void writeDownloadListEntry(QStringList* list, bool withOwnFiles,
                            const TDownloadListEntrySource& source) {
  // The entry is built before the target is chosen, so the exercise is updated either way. With
  // neither a list nor a clipboard callback the lines are dropped.
  const QStringList lines = TEntryWriter(source, withOwnFiles).write();
  if (list) {
    list->append(lines);
  } else if (source.setClipboardText) {
    source.setClipboardText(lines.join("\r\n"));
  }
}

// Expects the lines of writeDownloadListEntry(), already indented to sit inside the list element.
// The text ends without a line break.
QString wrapDownloadListEntry(const QStringList& entry) {
  QStringList lines{"<?xml version=\"1.0\" ?>", "<Spindora>", "  <SpindoraDownloadlist>"};
  lines << entry << "  </SpindoraDownloadlist>" << "</Spindora>";
  return lines.join("\r\n");
}
