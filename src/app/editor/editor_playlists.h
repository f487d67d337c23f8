#pragma once
// Lining legs and playlist entries up with each other on the Editor tab:
// a leg stretched (or cut) to the next end of a playlist entry, a video
// entry stretched to the next end of a song, a video entry that goes on
// where an earlier entry of the same file stopped, and the automatic music
// fill with its fall-backs. Each alignment has a check (may the button be
// enabled?) and an apply; both see the same numbers, so an enabled button
// always changes something. Widget-free, main thread only.

#include "media/play_list.h"
#include "media/play_list_fill.h"

#include <QString>

#include <functional>
#include <optional>
#include <random>
#include <vector>

class TExercise;
class TLeg;

// A video entry's new place in its file.
struct TStartAdjustment {
  double startPos = 0;
  double duration = 0;
};

class TEditorPlaylists {
public:
  // The end times of a list: entry k ends at the sum of the durations of
  // entries 0 to k.
  static std::vector<double> endTimes(const TPlayList& list);
  // The row a playlist operation works on: a selection beyond the last
  // entry, or none (-1), means the last entry; -1 for an empty list.
  static int entryOf(int selected, int count);
  // playlistHeightSize: the editor's rows are this many pixels a second
  // high, so that the shortest entry or leg (at most 300 s) gets the
  // standard row height and legs and media line up in time.
  static double rowHeightSize(const TExercise* exercise, const TPlayList* list1, const TPlayList* list2,
                              int standardRowHeight = 25);

  // The new duration of leg legIndex (ride order) so that it reaches the
  // next end of playlist 1 (playlist 2 when 1 is empty): from its start
  // (fromStart: the leg ends at that end) or stretched from its end.
  // nullopt when nothing would change: no legs, an empty list, a leg of a
  // repeated sequence (one leg object serves every round), or no end beyond.
  static std::optional<int> legToNextEnd(const TExercise& exercise, const TPlayList& list1,
                                         const TPlayList& list2, int legIndex, bool fromStart);
  // The new duration of entry `entry` of playlist 2 so that it reaches the
  // next end of playlist 1, when the file has the material for it.
  static std::optional<double> playlistToNextEnd(const TPlayList& list1, const TPlayList& list2,
                                                 int entry, bool fromStart);
  static bool applyPlaylistToNextEnd(const TPlayList& list1, TPlayList& list2, int entry,
                                     bool fromStart);
  // Entry `entry` of playlist 2 continues where the nearest earlier entry of
  // the same file stopped; it keeps at most its old duration and never plays
  // past the file's end (the whole file when its length is unknown).
  static std::optional<TStartAdjustment> adjustStart(const TPlayList& list2, int entry);
  static bool applyAdjustStart(TPlayList& list2, int entry);
};

// What the automatic music fill needs of the window.
struct TAutoMusicPorts {
  std::function<bool()> ctrlHeld;
  std::function<bool()> showVideosChecked;  // cbConfigShowVideos
  std::function<void()> showMediaSelector;
  std::function<void(bool on)> hourglass;
  // Error information with its text number and English default.
  std::function<void(int code, const QString& text)> showError;
  // The fill itself; unset: TPlayListFill::autoFillPlaylist.
  std::function<bool(TPlayList& list, const TPlayList& playFiles, const TLegRefs& legs,
                     const TAutoFillArgs& args, std::mt19937& random)>
      fill;
};

enum class TAutoMusicOutcome { selectorShown, filled, notEnoughSongs };

class TEditorAutoMusic {
public:
  static constexpr int kLongWorkoutSeconds = 7200;

  explicit TEditorAutoMusic(TAutoMusicPorts ports) : ports(std::move(ports)) {}

  // btEditorAutoMusicClick: fromAutoMusicButton when the editor's own
  // button (not an answer) asked. Fills playlist 1 from the play files;
  // a workout longer than two hours is filled with the long-workout rules
  // at once, another gets them on its second try.
  TAutoMusicOutcome run(bool fromAutoMusicButton, TExercise& exercise, TPlayList& list1,
                        const TPlayList* list2, const TPlayList& playFiles,
                        std::mt19937& random);

private:
  TAutoMusicPorts ports;
};
