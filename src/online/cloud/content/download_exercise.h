#pragma once
// One entry of the content catalogue: a workout or a media set that the
// content host offers, with the files it still needs on this computer.

#include "foundation/date_time.h"
#include "model/workout/display_exercise_base.h"
#include "online/cloud/content/necessary_file.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class TDownloadExercise : public TDisplayExerciseBase {
public:
  QString sptxFilename;     // local workout file
  QString sptpFilename;     // local playlist file
  QString gpxFilename;      // local route file
  QString workoutfilename;  // not set by the reader
  // The embedded texts of workout, playlist and route of a cloud workout.
  std::optional<QStringList> sptxContent;
  std::optional<QStringList> sptpContent;
  std::optional<QStringList> gpxContent;
  QString startImage;       // first picture file of the entry
  // Bare names of the entry's .mp3 and .mp4 files; absent until the first.
  std::optional<QStringList> playlist;
  TDateTime uploaded = 0;   // set by the cloud workouts only
  int duration = 0;         // seconds
  bool statusNew = false;   // the entry's own file is not on this computer
  TNecessaryFileList necessaryFileList;
  bool hasPlaylist1Content = false;  // music
  bool hasPlaylist2Content = false;  // video
  bool hasGPXData = false;

  TDownloadExercise();

  // The media sets ("video", "music", "metro") last as long as their files.
  int getDuration() const override;
  // Sum of the known sizes of the needed files.
  qint64 getFileSize() const;
  // uploaded when set, else the latest date of the needed files (0 for none).
  TDateTime getLastUpdate() const;

  static bool isMediaCode(const QString& code);
};

// Owns its entries.
class TDownloadExerciseList {
public:
  int count() const { return int(items_.size()); }
  TDownloadExercise* operator[](int index) const { return items_[size_t(index)].get(); }
  void add(std::unique_ptr<TDownloadExercise> entry) { items_.push_back(std::move(entry)); }
  void clear() { items_.clear(); }
  // Hands every entry over; the list is empty afterwards.
  std::vector<std::unique_ptr<TDownloadExercise>> takeAll() { return std::exchange(items_, {}); }

  // By the folder of filename, then name, duration (as a number) and group.
  static bool Comparer(const TDownloadExercise& a, const TDownloadExercise& b);
  void sort();

private:
  std::vector<std::unique_ptr<TDownloadExercise>> items_;
};
