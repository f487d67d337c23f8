#pragma once
// What the workout info panel shows for a library entry: the description as
// restricted rich text, the media list, one button per media variant (open,
// download or update, with its grid-code tag and look), the done or
// favourite toggle, and whether group, export and delete are offered; the
// picture as a local file or a web address to fetch. Widget-free; the
// panel (TExerciseInfoPanel) shows it.

#include "app/library/exercise_marks.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class TDisplayExerciseBase;
class TExerciseLibrary;

// What a downloadable variant tells of itself (the content catalogue's).
struct TDownloadFacts {
  qint64 size = 0;
  bool statusNew = true;   // never downloaded: "Download", else "Update"
  QStringList files;       // the files it brings, one a line
  QString startImage;      // stored form, may hold placeholders
};

enum TVariantSlot : int { kSlotMusic = 0, kSlotBoth, kSlotVideo, kSlotOnly, kSlotCount };

struct TVariantButton {
  bool offered = false;  // the entry offers a variant for it
  bool visible = false;
  QString title;
  QString tag;           // grid code with its variant suffix
  QString look;          // "ButtonCStyle42_Pink" (open) or "ButtonCStyle42_Lila"
};

struct TExerciseInfoView {
  QString gridCode;
  QString html;
  QStringList mediaList;
  bool showMediaList = false;
  std::array<TVariantButton, kSlotCount> buttons;
  bool freeTraining = false;
  bool showDone = false;
  TDoneLook done;
  bool showFavourite = false;
  TFavouriteLook favourite;
  bool showDelete = false;
  bool showGroup = false;
  bool showExport = false;
  QString exportCaption;
  QString exportHint;
  QString pictureFile;  // a file to show; empty: pictureUrl or the default
  QString pictureUrl;   // a picture to fetch from the content host
  int textLength = 0;   // comment plus description
};

struct TExerciseInfoContext {
  TExerciseLibrary* library = nullptr;
  TExerciseMarks* marks = nullptr;
  QString appPath;      // installation folder, trailing separator
  QString dataRoot;     // trailing separator
  QString externalDevice1, externalDevice2, language;
  QString baseAddress;  // the content host's, for pictures
  bool showVideos = true;
  bool metricSystem = true;
  std::function<TDownloadFacts(const TDisplayExerciseBase& variant)> downloadFacts;
};

class TExerciseInfo {
public:
  // readExerciseInfo for a grid code (a plain entry index).
  static TExerciseInfoView read(const QString& gridCode, const TExerciseInfoContext& context);
  static QString defaultPicture(const QString& appPath);
  // The address of a downloadable variant's picture; empty: none to fetch.
  static QString pictureAddress(const QString& startImage, const QString& baseAddress);
};
