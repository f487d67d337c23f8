#pragma once
// Playing the two playlists of a workout during a ride: list 1 (music,
// music videos, pauses) through the media center's player 1, list 2 (route
// videos, pictures, pauses) through player 2. Each entry is timed by the
// wall clock: it is over when the whole seconds since its start reach its
// play time. With "Sync" an entry's play time is fitted to the end of the
// current leg and Play/Pause of the player also start and pause the ride.
// Widget-free: the ride's values, the picture control and the labels are
// ports, the clock is injected. Main thread only (the tool timer's player
// job runs the tick).

#include "media/media_center_port.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TPlayList;

// The current sequence as the leg mapping needs it.
struct TPlayerSequence {
  std::vector<double> legDurations;
  bool hasRoutePoints = false;
  bool lastSequence = true;
};

struct TPlaylistPlayerPorts {
  // The lists (1, 2); null when missing.
  std::function<TPlayList*(int list)> list;
  // The ride's values.
  std::function<double()> legDurationRest;
  std::function<bool()> legRuns;
  std::function<int()> curLegNr;
  std::function<int()> curGpxData;
  std::function<int()> useOfGPXData;
  std::function<double()> exerciseDurationGonePlanned;
  std::function<int()> curGPXZoomIndex;
  std::function<std::optional<TPlayerSequence>()> currentSequence;
  // The ride: the start check, and start and pause from the player's buttons.
  std::function<bool()> checkStartPossible;
  std::function<void()> startRide;
  std::function<void()> pauseRide;
  // The picture control over the video panel.
  std::function<void(const QString& file)> showPicture;
  std::function<void()> hidePicture;
  std::function<bool()> playerTabActive;
  // Makes the player tab active and runs its click handler.
  std::function<void()> openPlayerTab;
  std::function<void(const QString& text)> showError;
  // Labels and track bar of a list (1, 2).
  std::function<void(int list, double duration, bool resetTrack)> showDuration;
  std::function<void(int list, double position, double duration)> showPosition;
  std::function<void(bool playing)> showPlayerState;
  // A music or video entry started while a leg runs: the leg-info label
  // takes the entry's beat (-1 or 0: none) for its cadence part.
  std::function<void(int bpm)> legInfoForBpm;
  // The known-media list learns a file's duration.
  std::function<void(const QString& file, int seconds)> knownDuration;
  std::function<int()> toolTimerIntervalMs;
  // The tick's job is on or off.
  std::function<void(bool enabled)> timerEnabledChanged;
  // A route video that does not move is reopened at its position.
  std::function<void()> replayImage;
};

class TPlaylistPlayer {
public:
  TPlaylistPlayer(IMediaCenter& center, TPlaylistPlayerPorts ports,
                  std::function<qint64()> nowMs);

  void playMedia(int direction, int index, double offset, bool startPlay, bool resetTrack,
                 bool noScroll, qint64 now);
  void playMedia2(int direction, int index, double offset, bool startPlay, bool resetTrack,
                  bool noScroll, qint64 now);
  void playerTimerTimer();
  // sender: "btPlayerPlay" (the player's button) or "btPlay" (the ride).
  void startPlayer(const QString& sender);
  void pausePlayer(const QString& sender);
  void resetMediaPlayer();
  void playlistEndReached(bool list2);
  void syncPlayListToExerciseTime(bool list2);
  void seekPlayListToTime(int list, bool startPlay, double time);
  // After a step in the shown list (2: the image list): when the media may
  // follow each other and "Sync" is on, the other list plays from the shown
  // list's position, which is returned for the ride to follow.
  std::optional<double> syncMedia(int shownList, qint64 now);
  void mapPlayListToLegs();
  // At a leg change of a route ride: the entry paired with the new leg
  // plays from its start when it lies after the current one.
  void nextLeg(int newLegNr, bool sequenceChanged);
  int getPlayElapsed(bool list2, qint64 now) const;
  double getPlayRest(bool list2, qint64 now) const;
  bool playListsContainVideo() const;
  bool needsVideoPanel() const;
  // An entry of either list is played from the web; a download during the
  // ride would compete with it. Switched-off lists play nothing, so never.
  bool hasWebMediaPlaylist() const;
  // The "Dynamic Video" switch left a route ride: the route video plays at
  // its own speed again.
  void setPlayerTimerEnabled(bool enabled);

  // List 1 / list 2 state.
  int mediaIndex = -1, mediaIndex2 = -1;
  double playDuration = 0, playDuration2 = 0;
  double maxDuration = 0, startPos = 0;
  qint64 playDurationStart = 0, playDurationStart2 = 0;  // epoch ms
  double playDurationStartMedia = 0, playDurationStartMedia2 = 0;  // ms
  double pauseValue = 0, pauseValue2 = 0;  // seconds
  bool displayAudio = false;
  bool displayVideo = false, displayVideo2 = false;
  bool displayImage = false, displayImage2 = false;
  bool isPause = false, isPause2 = false;
  bool endReached = true, endReached2 = true;
  bool doFadeOut = false;
  double fadeOut = 1.0;
  double lastVolume = 1.0;
  bool firstPlaylistImage = false;
  bool firstRealImageLoaded = false;
  int64_t startVideoMediaTime = 0, startImageMediaTime = 0, startImageMediaTimeX = 0;
  bool startVideoMediaToCheck = false, startImageMediaToCheck = false;
  int sameVideoMediaTime = 0, sameImageMediaTime = 0;
  int restartCountVideo = 0, restartCountImage = 0;
  double exerciseMediaStart = 0;
  std::vector<std::pair<int, int>> legPlaylist;  // (leg number, list-1 entry)
  bool playerTimerEnabled = false;
  bool playTimerCanChange = true;
  bool playListCanSyncMedia1 = true, playListCanSyncMedia2 = true, playListCanSyncMedia3 = true;
  bool playlistsDeactivated = false;
  bool sync = false;  // "Sync"

private:
  // The entry a call chooses; -1 none (the list may have ended).
  int chooseEntry(bool list2, int direction, int index);
  bool refused(bool list2, int chosen);
  void fitToLeg(double& duration) const;
  void playEntry1(int index, double offset, bool startPlay, qint64 now);
  void playEntry2(int index, double offset, bool startPlay, qint64 now);
  void checkContinuedRouteVideo(int index);
  void tickList1(qint64 now);
  void tickList2(qint64 now);
  int legEntry(int legNr) const;
  TPlayList* list(int number) const;
  // Some entry of either list names a file that passes test.
  bool anyFile(const std::function<bool(const QString& file)>& test) const;
  void showDuration(int list, double duration, bool resetTrack);

  IMediaCenter& center;
  TPlaylistPlayerPorts p;
  std::function<qint64()> nowMs;
  bool fadeLogged = false;
};
