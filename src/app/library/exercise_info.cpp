/*
 * Collects what the info panel shows for one library entry into a plain view structure. Two
 * variants of the entry matter: the highest one supplies the media list, the one shown for the
 * current content type supplies text, picture and toggles, while the buttons look at all four
 * variants. Local variants are read from their playlist and fields, downloadable ones through the
 * downloadFacts callback, which may be unset. The steps build on each other, and an early return
 * hands back the view as filled so far.
 */
#include "app/library/exercise_info.h"

#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "media/play_list.h"
#include "model/workout/exercise.h"

#include <QFileInfo>

namespace {

const QString kSeparator = QString(30, u'-');
const QString kOpenLook = QStringLiteral("ButtonCStyle42_Pink");
const QString kDownloadLook = QStringLiteral("ButtonCStyle42_Lila");

// Takes either separator, whatever the platform. Without one both searches give -1, so mid(0)
// returns the whole text.
QString mediaFileName(const QString& path) {
  const qsizetype at = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(at + 1);
}

bool local(const TDisplayExerciseBase* v) { return v && TDisplayExercise::isLocal(v); }
// Not the negation of local(): both are false for a missing variant, which the button choice
// relies on.
bool remote(const TDisplayExerciseBase* v) { return v && !TDisplayExercise::isLocal(v); }

// lines fill the media list and videoNames the "Video:" line of the text; ownMedia decides whether
// the list is shown at all.
struct TMediaList {
  QStringList lines;
  QStringList videoNames;
  bool ownMedia = false;
};

void addOnce(QStringList& list, const QString& line) {
  if (!list.contains(line)) list << line;
}

// open() fills music and returns the videos as a list of their own, possibly null. Files outside a
// freeMedia path set ownMedia; repeated files are listed once and pauses are left out.
TMediaList mediaOfPlaylist(const TExercise& h, const TExerciseInfoContext& c) {
  TMediaList media;
  TPlayList music;
  const std::unique_ptr<TPlayList> videos =
      music.open(h.playlist, c.appPath, c.dataRoot, c.externalDevice1, c.externalDevice2, c.language);
  for (int i = 0; i < music.count(); ++i) {
    const QString& file = music[i]->filename;
    if (mediaFileName(file) == QLatin1String("Pause.p")) continue;
    addOnce(media.lines, file);
    if (!file.contains(QLatin1String("freeMedia"))) media.ownMedia = true;
  }
  if (videos && videos->count() > 0) {
    // The separator divides music from videos, so it is left out when no music line precedes it.
    if (!media.lines.isEmpty()) media.lines << kSeparator;
    for (int i = 0; i < videos->count(); ++i) {
      const QString& file = (*videos)[i]->filename;
      if (!file.contains(QLatin1String("freeMedia"))) media.ownMedia = true;
      if (mediaFileName(file) == QLatin1String("Pause.p")) continue;
      // The text gets the bare title: "media/Alps.mp4" becomes "Alps".
      QString name = mediaFileName(file);
      name.remove(QLatin1String(".mp4"));
      if (!media.videoNames.contains(name)) media.videoNames << name;
      addOnce(media.lines, file);
    }
  }
  return media;
}

// Sets a separator where an .mp3 is directly followed by an .mp4: a.mp3, b.mp3, c.mp4 is split
// between b and c. ownMedia and videoNames stay unset, so a download shows neither the media list
// nor a "Video:" line.
TMediaList mediaOfDownload(const TDownloadFacts& facts) {
  TMediaList media;
  QString previous;
  for (const QString& line : facts.files) {
    if (line.endsWith(QLatin1String(".mp4")) && previous.endsWith(QLatin1String(".mp3")))
      media.lines << kSeparator;
    media.lines << line;
    previous = line;
  }
  return media;
}

// A missing variant gives a button that is not offered. Without the callback the default facts
// apply, which means "Download" with size 0.
TVariantButton button(const TDisplayExerciseBase* v, const QString& tag,
                      const TExerciseInfoContext& c) {
  TVariantButton b;
  if (!v) return b;
  b.offered = true;
  b.tag = tag;
  if (local(v)) {
    b.title = translation::get(1027, QStringLiteral("Open"));
    b.look = kOpenLook;
    return b;
  }
  const TDownloadFacts facts = c.downloadFacts ? c.downloadFacts(*v) : TDownloadFacts();
  b.title = (facts.statusNew ? translation::get(1121, QStringLiteral("Download"))
                             : translation::get(1559, QStringLiteral("Update"))) +
            QStringLiteral(" (") + TStringUtils::getFileSizeStringExt2(facts.size, 1) + u')';
  b.look = kDownloadLook;
  return b;
}

void fillButtons(TExerciseInfoView& view, const TDisplayExercise& e, const QString& code,
                 const TExerciseInfoContext& c) {
  TDisplayExerciseBase* a = e.audioExercise;
  TDisplayExerciseBase* b = e.audioVideoExercise;
  TDisplayExerciseBase* v = e.videoExercise;
  TDisplayExerciseBase* o = e.exerciseOnly;
  auto& buttons = view.buttons;
  // The order of the tests is the rule for each slot: its own variant if local, then another local
  // variant that can stand in, and its own as a download last. So a local music and video variant
  // is opened before the music one is downloaded. The tag suffix records the choice: for code 12
  // that case gives "12-A1".
  if (local(a)) buttons[kSlotMusic] = button(a, code + "-A", c);
  else if (local(b)) buttons[kSlotMusic] = button(b, code + "-A1", c);
  else if (remote(a)) buttons[kSlotMusic] = button(a, code + "-A", c);
  if (b) buttons[kSlotBoth] = button(b, code + "-B", c);
  if (local(v)) buttons[kSlotVideo] = button(v, code + "-V", c);
  else if (local(b)) buttons[kSlotVideo] = button(b, code + "-V1", c);
  else if (remote(v)) buttons[kSlotVideo] = button(v, code + "-V", c);
  // Any local variant can serve as the plain workout. With a remote plain variant and a local
  // video one, code 12 gets "12-E3" and opens the video variant instead of downloading.
  if (local(o)) buttons[kSlotOnly] = button(o, code + "-E", c);
  else if (local(b)) buttons[kSlotOnly] = button(b, code + "-E1", c);
  else if (local(a)) buttons[kSlotOnly] = button(a, code + "-E2", c);
  else if (local(v)) buttons[kSlotOnly] = button(v, code + "-E3", c);
  else if (remote(o)) buttons[kSlotOnly] = button(o, code + "-E", c);
  const bool music = a || b;
  const bool video = v || b;
  const bool any = a || b || v || o;
  buttons[kSlotMusic].visible = music && buttons[kSlotMusic].offered;
  // With showVideos off the two video slots keep their title and tag and are just not visible.
  buttons[kSlotBoth].visible = c.showVideos && b && buttons[kSlotBoth].offered;
  buttons[kSlotVideo].visible = c.showVideos && video && buttons[kSlotVideo].offered;
  buttons[kSlotOnly].visible = any && buttons[kSlotOnly].offered;
}

// The stored texts use a bar as line break; the panel shows HTML.
QString withBreaks(QString text) { return text.replace(u'|', QStringLiteral("<br>")); }

void appendLine(QString& html, const QString& line) {
  if (!html.isEmpty()) html += QStringLiteral("<br>");
  html += line;
}

// The backslash is replaced together with the placeholder because appPath and dataRoot already end
// in a separator. Separators further on are left to adjustFilenameToOS.
QString resolvePlaceholders(QString path, const TExerciseInfoContext& c) {
  path.replace(QLatin1String("{appPath}\\"), c.appPath);
  path.replace(QLatin1String("{programData}\\"), c.dataRoot);
  path.replace(QLatin1String("{programDataPath}\\"), c.dataRoot);
  return TFileUtils::adjustFilenameToOS(path);
}

}  // namespace

QString TExerciseInfo::defaultPicture(const QString& appPath) {
  return appPath + QStringLiteral("images/Spindora.jpg");
}

QString TExerciseInfo::pictureAddress(const QString& startImage, const QString& baseAddress) {
  QString address = startImage;
  // Needed before the folder test below, which is written with slashes. Here the placeholder goes
  // without its separator, so baseAddress must not end in one:
  // "{programData}\downloads\media\freeMedia\a.jpg" becomes baseAddress plus
  // "/downloads/media/freeMedia/a.jpg".
  address.replace(u'\\', u'/');
  address.replace(QLatin1String("{programData}"), baseAddress);
  if (!address.contains(QLatin1String("/downloads/media/freeMedia"))) return {};
  return address;
}

TExerciseInfoView TExerciseInfo::read(const QString& code, const TExerciseInfoContext& c) {
  mlog::info("readExerciseInfo: start " + code);
  TExerciseInfoView view;
  view.gridCode = code;
  if (code.isEmpty() || !c.library) return view;
  const TDisplayExercise* entry = c.library->getDisplayExerciseEntry(code);
  if (!entry) return view;
  TDisplayExerciseBase* h = entry->getHighestExerciseType();
  TDisplayExerciseBase* v = entry->getCurrentExerciseType(c.library->currContentType, kForShow);

  TMediaList media;
  if (TExercise* hl = TDisplayExercise::asLocal(h); hl && !hl->playlist.isEmpty())
    media = mediaOfPlaylist(*hl, c);
  else if (remote(h) && c.downloadFacts)
    media = mediaOfDownload(c.downloadFacts(*h));
  view.mediaList = media.lines;
  view.showMediaList = media.ownMedia;
  // Filled before the early returns below, so the free training and an entry without a shown
  // variant have their buttons too.
  fillButtons(view, *entry, code, c);

  if (code == QLatin1String("0")) {
    view.freeTraining = true;
    view.html = withBreaks(translation::get(
        2311, QStringLiteral("You control the resistance by yourself in a free training. The training "
                             "starts with the duration of 15 minutes but is extended by 15 minutes "
                             "until you stop it.")));
    view.showMediaList = false;
    view.pictureFile = defaultPicture(c.appPath);
    return view;
  }
  if (!v) {
    view.pictureFile = defaultPicture(c.appPath);
    return view;
  }
  view.textLength = int(v->comment.size() + v->description.size());
  // counting stays false without marks, and then the favourite toggle is offered. The two toggles
  // exclude each other.
  bool counting = false;
  const bool done = c.marks && c.marks->planState(*v, counting);
  view.showDone = counting;
  view.done = TExerciseMarks::doneLook(done, v->code, code);
  view.showFavourite = !view.showDone;
  view.favourite = TExerciseMarks::favouriteLook(c.marks && c.marks->isFavourite(v->code), v->code, code);

  QString html = withBreaks(v->comment);
  if (!v->description.isEmpty())
    appendLine(html, withBreaks(TExerciseLoader::getGPXCourseInfoText(v->description, c.metricSystem)));
  if (v->bpmErg)
    html += QStringLiteral("<br>") +
            translation::get(2608, QStringLiteral("This is a heart rate ERG mode workout, so if you "
                                                  "have a heart rate sensor connected, the resistance "
                                                  "of the roller is controlled by heart rate."));
  if (!media.videoNames.isEmpty())
    appendLine(html, QStringLiteral("Video: ") + media.videoNames.join(QStringLiteral(", ")));
  if (!v->code.isEmpty()) appendLine(html, QStringLiteral("Code: ") + v->code);
  view.html = html;

  if (const TExercise* lv = TDisplayExercise::asLocal(v)) {
    const QString image = TFileUtils::adjustFilenameToOS(lv->startImage);
    view.pictureFile = !lv->startImage.isEmpty() && QFileInfo::exists(image) ? image
                                                                             : defaultPicture(c.appPath);
    // Workouts inside the installation's exercises folder cannot be deleted, nor can one without a
    // file name.
    view.showDelete = !lv->filename.isEmpty() &&
                      !lv->filename.contains(c.appPath + QStringLiteral("exercises"));
    view.showGroup = true;
    view.showExport = !lv->containsGPXParts();
    if (lv->isRatioExercise()) {
      view.exportCaption = translation::get(1643, QStringLiteral("Export ZWO-file"));
      view.exportHint = translation::get(7420, QStringLiteral("export this workout as ZWO-file"));
    } else {
      view.exportCaption = translation::get(1652, QStringLiteral("Export ERG-file"));
      view.exportHint = translation::get(7438, QStringLiteral("export this workout as ERG-file"));
    }
    return view;
  }
  // From here on the variant is a downloadable one; its catalogue picture goes before the one
  // stored in the entry.
  const TDownloadFacts facts = c.downloadFacts ? c.downloadFacts(*v) : TDownloadFacts();
  const QString startImage = facts.startImage.isEmpty() ? v->image : facts.startImage;
  view.pictureFile = defaultPicture(c.appPath);
  if (!startImage.isEmpty()) {
    const QString file = resolvePlaceholders(startImage, c);
    // A picture already on disk saves the fetch. With an address the file name is cleared; if
    // neither applies, the default picture set above remains.
    if (QFileInfo::exists(file)) view.pictureFile = file;
    else if (const QString url = pictureAddress(startImage, c.baseAddress); !url.isEmpty()) {
      view.pictureFile.clear();
      view.pictureUrl = url;
    }
  }
  return view;
}
