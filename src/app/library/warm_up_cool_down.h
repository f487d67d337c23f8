#pragma once
// The warm-up/cool-down variant of a route workout: a 600 s sequence at
// cadence 80 before (and after) the route, music for it from the play files
// when playlist 1 has music, a pause in front of the route video. The
// variant lives in the own folder's "GPX": a workout already there is first
// written as it is and the variant named "_B.sptx". Main thread only.

#include <QString>

#include <random>

class TExercise;
class TExerciseSaver;
class TPlayList;

struct TWarmUpCoolDownLists {
  TPlayList* list1 = nullptr;
  TPlayList* list2 = nullptr;
  const TPlayList* playfiles = nullptr;
};

class TWarmUpCoolDown {
public:
  static constexpr int kSeconds = 600;
  static constexpr int kCadence = 80;

  // True when a playlist changed (the lists are shown again then).
  static bool addWarmUpCoolDown(TExercise& exercise, bool warmUp, bool coolDown,
                                const QString& ownFolder, TExerciseSaver& saver,
                                const TWarmUpCoolDownLists& lists, std::mt19937& random);
};
