#pragma once
// Turns an interval workout into strength intervals on a climb video: each
// run of hard legs becomes a route sequence that plays the next stretch of
// the video (the route offset matching it), each run of easy legs a
// recovery sequence with a pause while the video waits. Once the video is
// used up, hard runs get pauses too. Playlist 2 always lasts exactly as
// long as the workout. Widget-free, main thread only.

#include <QString>

class TExercise;
class TPlayList;

class TStrengthClimb {
public:
  // The route file beside a climb video: ".mp4" becomes ".mp4.gpx.zip".
  static QString routeFileOf(const QString& video);
  // Whether a double-clicked video may be offered for the rebuild: a climb
  // in the free media's "gpx" folders, playlist 2 empty, its route file
  // present, a workout of one sequence with easy and hard legs, no ride yet.
  static bool offered(const QString& video, bool list2Empty, bool routeExists,
                      const TExercise& exercise, bool rideStarted);
  // Rebuilds exercise and list2 for the video of videoSeconds. False, and
  // nothing changed, when the length is unknown (0 or below) or the workout
  // has no first sequence. A workout that begins with a hard leg loses the
  // then empty first sequence.
  static bool generate(TExercise& exercise, TPlayList& list2, const QString& video,
                       int videoSeconds);
};
