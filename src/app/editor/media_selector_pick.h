#pragma once
// What a pick in the media selector does to the workout's video list: the
// chosen video becomes playlist 2's only entry, played from its start for
// the workout's length, and a video that is not on this computer is fetched
// with the media durations list from the download entry "video". Widget-
// free, main thread only.

#include "media/play_list.h"
#include "online/cloud/content/necessary_file.h"

#include <QString>

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDownloadExercise;
class TExercise;

class TMediaSelectorPick {
public:
  // The selector's rows for the videos of the download entry "video" that
  // last at least the workout: sorted by their name (the catalogue's text
  // when infoOf knows one), picture "Download", column 5 the file's index
  // in the entry's own list (the list itself keeps its order, so a pick
  // fetches the file it shows), column 6 file "|" seconds. A video of
  // unknown length is left out. None without an entry.
  static std::vector<QStringList> downloadVideos(
      const TDownloadExercise* videoEntry, int workoutSeconds,
      const std::function<QString(const QString& file)>& infoOf = {});
  // The entry of a row: column 6 is the file, "|" and its seconds (without
  // "|" the workout's length); it plays the workout's length from 0.
  static std::unique_ptr<TPlayEntry> entryOf(const QString& fileCell, int exerciseSeconds);
  // Playlist 2 holds only entry afterwards; the workout knows it has a
  // video and gets a playlist name beside its file when it had none.
  static void choose(TExercise& exercise, TPlayList& list2, std::unique_ptr<TPlayEntry> entry);
  // The two files to fetch for column 5's index: the durations list
  // ("freeMedia.sptf") and the video. nullopt, with error set, for a row
  // that is local ("P"), an entry that is missing or an index out of range.
  static std::optional<TNecessaryFileList> downloadFor(const TDownloadExercise* videoEntry,
                                                       const QString& kindCell, QString& error);
};
