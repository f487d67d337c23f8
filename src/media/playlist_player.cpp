/*
 * Plays two lists side by side through a media center, both sharing one view. startPlayer starts
 * or resumes both and turns the timer on; each tick compares the elapsed time with the entry's
 * duration and asks playMedia or playMedia2 for the next entry. Those choose an entry, and
 * playEntry1 or playEntry2 loads it and sets the display flags that later tell pause and list end
 * what is on show. Start times are wall-clock milliseconds, while the center's positions count
 * 10,000 units per millisecond. Further methods tie list 1 to the legs of a route and seek one
 * list to the other's position.
 */
#include "media/playlist_player.h"

#include "media/play_list.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <algorithm>
#include <cmath>

namespace {

// Appended to each path handed to the center and again to the path compared with the loaded one.
// Both uses must agree, or an unchanged file would be loaded anew instead of just repositioned.
constexpr const char* kMarker = ".###";

// Lets a port stay unset: an empty function yields the fallback. The fallback's type comes from
// the port's return type and is not deduced, so a plain literal converts to it.
template <typename F, typename... A>
auto callOr(const F& f, decltype(f(std::declval<A>()...)) fallback, A&&... args) {
  return f ? f(std::forward<A>(args)...) : fallback;
}


QString playerError() {
  return translation::get(2499, "Can't load Audio-/Video-Player (e.g. MacOS < 10.15 Catalina)");
}

}  // namespace

// Ports are tested before each use and may be empty, but nowMs is called directly and must be set.
TPlaylistPlayer::TPlaylistPlayer(IMediaCenter& center, TPlaylistPlayerPorts ports,
                                 std::function<qint64()> nowMs)
    : center(center), p(std::move(ports)), nowMs(std::move(nowMs)) {}

TPlayList* TPlaylistPlayer::list(int number) const { return p.list ? p.list(number) : nullptr; }

// Whole seconds, cut off rather than rounded. An entry of 10.4 s therefore still runs at 10 and
// ends when the count reaches 11. Since an entry's start time is set back by its offset, the
// offset counts as already elapsed.
int TPlaylistPlayer::getPlayElapsed(bool list2, qint64 now) const {
  const qint64 start = list2 ? playDurationStart2 : playDurationStart;
  return int((now - start) / 1000);
}

// Turns negative once the entry has run past its duration.
double TPlaylistPlayer::getPlayRest(bool list2, qint64 now) const {
  return (list2 ? playDuration2 : playDuration) - getPlayElapsed(list2, now);
}

void TPlaylistPlayer::showDuration(int number, double duration, bool resetTrack) {
  if (p.showDuration) p.showDuration(number, duration, resetTrack);
}

void TPlaylistPlayer::setPlayerTimerEnabled(bool enabled) {
  playerTimerEnabled = enabled;
  if (p.timerEnabledChanged) p.timerEnabledChanged(enabled);
}

// ---- choosing the entry --------------------------------------------------------------------

int TPlaylistPlayer::chooseEntry(bool list2, int direction, int index) {
  // A held pause outranks even an explicit index, so a paused list resumes first; a pause value of
  // 0 means not paused. The result -1 says only that no new entry is to be loaded: the caller may
  // still have to resume.
  if ((list2 ? pauseValue2 : pauseValue) != 0) return -1;
  if (index >= 0) return index;
  const int current = list2 ? mediaIndex2 : mediaIndex;
  const TPlayList* l = list(list2 ? 2 : 1);
  const int count = l ? l->count() : 0;
  if (direction < 0) return current >= 0 ? current - 1 : -1;
  // Stepping past the last entry ends the list as a side effect: with 3 entries and entry 2
  // current, playlistEndReached runs before -1 comes back. A list without a current entry ends the
  // same way.
  if (direction > 0) {
    if (current == -1 || current >= count - 1) {
      playlistEndReached(list2);
      return -1;
    }
    return current + 1;
  }
  // Direction 0 starts the first entry only when none is current, so pressing play on a running
  // list doesn't restart it.
  return current == -1 && count > 0 ? 0 : -1;
}

// Checks the upper bound only; callers make sure that chosen isn't negative. Without this test
// playEntry1 and playEntry2 would index past the list's end.
bool TPlaylistPlayer::refused(bool list2, int chosen) {
  const TPlayList* l = list(list2 ? 2 : 1);
  const int count = l ? l->count() : 0;
  if (chosen < count) return false;
  mlog::info(QString("playMedia: request for non existing file: %1/%2").arg(chosen).arg(count));
  return true;
}

// Lets an entry end together with the leg when the two are less than 10 s apart: with 100 s left,
// durations of 95 and 108 both become 100. If the leg has under 10 s left and the entry is much
// longer, the rest is added on top: 40 s with 6 s left becomes 46.
void TPlaylistPlayer::fitToLeg(double& duration) const {
  if (!sync || !p.legDurationRest) return;
  const double rest = p.legDurationRest();
  const double d = rest - duration;
  if (d > -10 && d < 10) duration = rest;
  else if (rest < 10) duration += rest;
}

// ---- list 1 --------------------------------------------------------------------------------

void TPlaylistPlayer::playMedia(int direction, int index, double offset, bool startPlay,
                                bool resetTrack, bool /*noScroll*/, qint64 now) {
  if (playlistsDeactivated) return;
  // Holds syncMedia off while list 1 changes its entry. Each return below has to set the flag
  // again, or the lists would stop syncing.
  playListCanSyncMedia1 = false;
  restartCountVideo = 0;
  const int chosen = chooseEntry(false, direction, index);
  if (chosen >= 0 && refused(false, chosen)) {
    playListCanSyncMedia1 = true;
    return;
  }
  // Tells a resume from the other reasons for -1, such as the list's end or a step back from the
  // first entry.
  const bool resumed = chosen < 0 && pauseValue > 0;
  if (chosen >= 0) {
    const TPlayEntry& entry = *(*list(1))[chosen];
    // Only entries that need the video player wait for it: videos, and audio when the center plays
    // it through FFMPEG. Both exits come before playEntry1, so the current entry and its times
    // stay as they were.
    if (!entry.isPause() &&
        (!TFileUtils::isAudio(entry.filename) || center.useFFMPEGAudio()) &&
        !TFileUtils::isImage(entry.filename)) {
      if (center.videoPlayerState() == 2) {
        playListCanSyncMedia1 = true;
        return;
      }
      if (center.videoPlayerState() == 0 && center.checkForPlayerVideo() != 1) {
        if (p.showError) p.showError(playerError());
        playListCanSyncMedia1 = true;
        return;
      }
    }
    playEntry1(chosen, offset, startPlay, now);
  } else if (resumed) {
    offset = pauseValue;
    if (displayAudio || displayVideo) {
      // Finds the media time at which the entry began, in milliseconds. Paused 20 s into an entry
      // with the player at 500,000,000 units, this gives 50,000 - 20,000 = 30,000.
      playDurationStartMedia = double(center.getVideoCurrentTime()) / 10'000 - pauseValue * 1000;
      // Sets the start back by the time already played, so the length of the pause doesn't count
      // as play time.
      playDurationStart = now - roundMediaTime(pauseValue * 1000);
      if (startPlay) {
        mlog::debug("PlayMedia: Start Play 2");
        center.playVideo();
      } else {
        mlog::debug("PlayMedia: Won't start Play 2");
      }
    } else {
      playDurationStart = now - roundMediaTime(pauseValue * 1000);
    }
  }
  // Must run before pauseValue is cleared below, as a resumed entry must not reset its track.
  showDuration(1, playDuration, resetTrack && pauseValue == 0);
  if (p.showPosition) p.showPosition(1, offset, playDuration);
  pauseValue = 0;
  playListCanSyncMedia1 = true;
  mlog::info("PlayMedia: finished");
}

// The index must be valid and list 1 present, which playMedia has checked. The members describing
// the entry are set first, then one of three branches handles a pause, a picture or a media file.
void TPlaylistPlayer::playEntry1(int index, double offset, bool startPlay, qint64 now) {
  const TPlayEntry& entry = *(*list(1))[index];
  const QString& file = entry.filename;
  if (center.isVideoPlaying()) center.stopVideoPlaying();
  playDuration = entry.duration;
  maxDuration = entry.maxDuration;
  startPos = entry.startPos;
  // Decided before fitToLeg changes the duration. With maxDuration 200, startPos 30 and a duration
  // of 100 the entry stops at 130, so it fades; an entry running to within a second of maxDuration
  // doesn't.
  doFadeOut = maxDuration > startPos + playDuration + 1;
  fadeLogged = false;
  fitToLeg(playDuration);
  playDurationStart = now - roundMediaTime(offset * 1000);
  if (entry.isPause()) {
    // Both lists use the same picture and media controls, so a pause in list 1 may hide them only
    // while list 2 shows nothing there.
    const bool list2Shows = displayImage2 || displayVideo2;
    if (displayImage && !list2Shows && p.hidePicture) p.hidePicture();
    if (displayVideo && !list2Shows) {
      mlog::debug("PlayMedia: Hide MediaPlayerControl");
      center.hideMediaControl();
    }
    displayImage = false;
    displayVideo = false;
    isPause = true;
    mlog::info(QString("PlayMedia: pause %1 s").arg(playDuration));
  } else if (TFileUtils::isImage(file)) {
    if (displayVideo2) center.stopImagePlaying();
    displayImage = true;
    firstPlaylistImage = true;
    // A picture of list 1 takes the view from list 2, so the flags of list 2 are cleared too.
    isPause = displayVideo = displayVideo2 = displayImage2 = false;
    if (p.showPicture) p.showPicture(file);
    firstRealImageLoaded = true;
    center.invisibleMediaControl();
    mlog::info("PlayMedia: picture " + file);
  } else {
    if (displayImage && firstPlaylistImage) {
      if (p.hidePicture) p.hidePicture();
      displayImage = false;
    }
    isPause = false;
    // 1.0 means that no fade has begun, so the player's current volume is the one to keep. After a
    // fade the player holds a lowered volume, and reading it would make that the new normal; the
    // remembered volume is restored instead.
    if (fadeOut == 1.0) {
      lastVolume = center.getVolume();
    } else {
      fadeOut = 1.0;
      center.setVideoVolume(lastVolume);
    }
    const bool audio = TFileUtils::isAudio(file);
    if (audio)
      mlog::debug(QString("PlayMedia: RestDuration %1 %2 %3")
                      .arg(isPause2)
                      .arg(endReached2)
                      .arg(getPlayRest(true, now)));
    // A video of list 1 gets the view only if list 2 is pausing, has ended or has under 10 s left.
    // Otherwise it runs as sound only, with displayAudio set, and list 2 keeps the view.
    if (!audio && (isPause2 || endReached2 || getPlayRest(true, now) < 10)) {
      mlog::debug("PlayMedia: isVideo");
      if (displayVideo2) center.stopImagePlaying();
      displayVideo = true;
      if (displayImage && p.hidePicture) p.hidePicture();
      displayImage = false;
      firstPlaylistImage = true;
      displayAudio = displayVideo2 = displayImage2 = false;
      // List 2 has lost the view and now counts as pausing, so pausePlayer takes its position from
      // the wall clock.
      isPause2 = true;
    } else {
      mlog::debug("PlayMedia: isAudio");
      displayVideo = false;
      displayAudio = true;
      if (center.isMediaControlMediaVideo()) center.resetMediaControlMedia();
    }
    if (displayVideo) center.resetMediaControlMedia();
    // Seconds into center units: offset 5 and startPos 30 give 350,000,000.
    startVideoMediaTime = roundMediaTime((offset + entry.startPos) * 1000 * 10'000);
    startVideoMediaToCheck = true;
    // The same file is only repositioned. A new one is loaded with its start position, and its
    // length is then reported in whole seconds.
    if (center.getVideoFile() != file + kMarker) {
      center.setVideoFileWithStart(file + kMarker, startVideoMediaTime);
      if (p.knownDuration)
        p.knownDuration(file, int(center.getVideoDuration() / 10'000'000));
    } else {
      center.setVideoCurrentTime(startVideoMediaTime);
    }
    mlog::debug(QString("PlayMedia: setStart to %1 - %2")
                    .arg(startVideoMediaTime)
                    .arg(center.getVideoCurrentTime()));
    center.setVideoVolume(lastVolume);
    if (displayVideo && callOr(p.playerTabActive, false)) center.showMediaControl();
    // The offset cancels out, leaving startPos in milliseconds: 35,000 - 5,000 = 30,000.
    // pausePlayer subtracts this from the player's time to get the position within the entry.
    playDurationStartMedia = double(startVideoMediaTime) / 10'000 - offset * 1000;
    if (p.legInfoForBpm && callOr(p.legRuns, false)) p.legInfoForBpm(entry.bpm);
    mlog::info(QString("PlayMedia: entry %1 %2 from %3 s for %4 s")
                   .arg(index)
                   .arg(file)
                   .arg(offset + entry.startPos)
                   .arg(playDuration));
    if (startPlay) {
      sameVideoMediaTime = 0;
      mlog::debug("PlayMedia: start play (" + center.getVideoStateStrX() + ")");
      center.playVideo();
      if (displayVideo) center.setMediaControlMediaVideo();
      mlog::debug("PlayMedia: started play (" + center.getVideoStateStrX() + ")");
    } else {
      mlog::debug("PlayMedia: won't start play");
    }
  }
  // Clearing endReached is what makes tickList1 watch this entry.
  endReached = false;
  mediaIndex = index;
}

// ---- list 2 --------------------------------------------------------------------------------

void TPlaylistPlayer::playMedia2(int direction, int index, double offset, bool startPlay,
                                 bool resetTrack, bool /*noScroll*/, qint64 now) {
  // Unlike in list 1, the player is checked before an entry is chosen, so pictures and pauses need
  // it as well.
  if (playlistsDeactivated || center.imagePlayerState() == 2) return;
  if (center.imagePlayerState() == 0 && center.checkForPlayerImage() != 1) {
    if (p.showError) p.showError(playerError());
    return;
  }
  mlog::info("playMedia2: reached");
  TPlayList* l = list(2);
  restartCountImage = 0;
  if (!l || l->count() == 0) {
    // Marks an empty list as ended, so the tick doesn't ask for an entry again and again. The sync
    // flag hasn't been cleared yet, so this return needn't restore it.
    endReached2 = true;
    mlog::debug("playMedia2: finished");
    return;
  }
  playListCanSyncMedia2 = false;
  const int chosen = chooseEntry(true, direction, index);
  if (chosen >= 0 && refused(true, chosen)) {
    playListCanSyncMedia2 = true;
    return;
  }
  if (chosen >= 0) {
    playEntry2(chosen, offset, startPlay, now);
  } else if (pauseValue2 > 0) {
    offset = pauseValue2;
    if (displayVideo2) {
      // Same reckoning as in playMedia: the media start in milliseconds first, then a wall-clock
      // start that leaves out the pause.
      playDurationStartMedia2 = double(center.getImageCurrentTime()) / 10'000 - pauseValue2 * 1000;
      playDurationStart2 = now - roundMediaTime(pauseValue2 * 1000);
      if (startPlay) {
        mlog::debug("PlayMedia2: Start Play");
        center.playImage();
      } else {
        mlog::debug("PlayMedia2: Won't start Play");
      }
    } else {
      playDurationStart2 = now - roundMediaTime(pauseValue2 * 1000);
    }
  }
  showDuration(2, playDuration2, resetTrack && pauseValue2 == 0);
  if (p.showPosition) p.showPosition(2, offset, playDuration2);
  pauseValue2 = 0;
  playListCanSyncMedia2 = true;
  mlog::info("PlayMedia2: finished");
}

// Needs a valid index, which playMedia2 has checked. All branches leave endReached2 false and the
// new index set, so tickList2 follows the entry from the next tick on.
void TPlaylistPlayer::playEntry2(int index, double offset, bool /*startPlay*/, qint64 now) {
  const TPlayEntry& entry = *(*list(2))[index];
  const QString& file = entry.filename;
  if (center.isImagePlaying()) {
    mlog::debug("PlayMedia2: Stop current Image");
    center.stopImagePlaying();
  }
  playDuration2 = entry.duration;
  fitToLeg(playDuration2);
  playDurationStart2 = now - roundMediaTime(offset * 1000);
  if (entry.isPause()) {
    if (displayImage2 && p.hidePicture) p.hidePicture();
    if (displayVideo2) {
      center.hideMediaControl();
      center.stopImagePlaying();
    }
    displayImage2 = displayVideo2 = false;
    isPause2 = true;
  } else if (TFileUtils::isImage(file)) {
    // A picture replaces the route video, which therefore has to stop first.
    if (displayVideo2) center.stopImagePlaying();
    displayImage2 = true;
    firstPlaylistImage = true;
    isPause2 = displayVideo2 = false;
    if (p.showPicture) p.showPicture(file);
    firstRealImageLoaded = true;
    center.invisibleMediaControl();
    mlog::info("PlayMedia2: picture " + file);
  } else {
    // Route videos are never fitted to the leg.
    playDuration2 = entry.duration;
    playDurationStart2 = now - roundMediaTime(offset * 1000);
    // Whatever picture the picture control holds (one of list 2, or the
    // start picture the last ride's stop showed) lies over the view.
    if (p.hidePicture) p.hidePicture();
    displayImage2 = isPause2 = false;
    displayVideo2 = true;
    firstPlaylistImage = true;
    center.resetMediaControlMedia();
    startImageMediaTime = roundMediaTime((offset + entry.startPos) * 10'000'000);
    startImageMediaToCheck = true;
    // The entry's start without the offset, while startImageMediaTime above includes it.
    startImageMediaTimeX = roundMediaTime(entry.startPos * 10'000'000);
    // Reset first, as checkContinuedRouteVideo sets it only when the route video continues the
    // previous one.
    exerciseMediaStart = 0;
    checkContinuedRouteVideo(index);
    if (center.getImageFile() != file + kMarker) {
      // The start position goes in before the file is set; list 1 passes both in one call.
      center.setImageCurrentTimeBefore(startImageMediaTime);
      center.setImageFile(file + kMarker);
      if (p.knownDuration)
        p.knownDuration(file, int(center.getImageDuration() / 10'000'000));
    } else {
      center.setImageCurrentTime(startImageMediaTime);
    }
    // List 2 plays without sound, so it can't cover what list 1 is playing.
    center.muteImage();
    if (callOr(p.playerTabActive, false)) center.showMediaControl();
    playDurationStartMedia2 = double(startImageMediaTime) / 10'000 - offset * 1000;
    // Restarts the count of ticks on which the player's clock stands still, which tickList2 keeps.
    sameImageMediaTime = 0;
    mlog::info(QString("PlayMedia2: entry %1 %2 from %3 s for %4 s")
                   .arg(index)
                   .arg(file)
                   .arg(offset + entry.startPos)
                   .arg(playDuration2));
    center.playImage();
    center.setMediaControlMediaImage();
  }
  endReached2 = false;
  mediaIndex2 = index;
}

void TPlaylistPlayer::checkContinuedRouteVideo(int index) {
  // The first entry has no predecessor to continue.
  if (index == 0) return;
  const TPlayEntry& previous = *(*list(2))[index - 1];
  const TPlayEntry& entry = *(*list(2))[index];
  if (previous.isPause() || callOr(p.curGPXZoomIndex, 0) <= 0 ||
      callOr(p.exerciseDurationGonePlanned, 0.0) <= 7200)
    return;
  // Drops the last five characters, that is a part number of one digit and an extension such as
  // ".mp4": "route_1.mp4" and "route_2.mp4" both become "route_" and count as parts of one video.
  // Names of ten characters or fewer are compared whole.
  auto cut = [](const QString& name) { return name.size() > 10 ? name.left(name.size() - 5) : name; };
  if (previous.filename != entry.filename && cut(previous.filename) == cut(entry.filename)) {
    exerciseMediaStart = previous.duration - previous.startPos;
    mlog::info(QString("set exerciseMediaStart: %1").arg(exerciseMediaStart));
  }
}

// ---- the tick ------------------------------------------------------------------------------

void TPlaylistPlayer::playerTimerTimer() {
  // Drops a tick that arrives while another is still running, for instance when a port opens a
  // dialog that keeps handling events. Otherwise an entry could be started twice.
  if (!playTimerCanChange) return;
  playTimerCanChange = false;
  // One time for both lists, so they are measured against the same moment.
  const qint64 now = nowMs();
  const bool videoBefore = displayVideo2;
  tickList1(now);
  tickList2(now);
  (void)videoBefore;
  playTimerCanChange = true;
}

// Gives -1 for a leg without an entry, which happens when the list is too short to reach that leg.
int TPlaylistPlayer::legEntry(int legNr) const {
  for (const auto& [leg, entry] : legPlaylist)
    if (leg == legNr) return entry;
  return -1;
}

void TPlaylistPlayer::tickList1(qint64 now) {
  if (endReached) {
    if (p.showPosition) p.showPosition(1, 0, playDuration);
    return;
  }
  if (playlistsDeactivated) return;
  const int e = getPlayElapsed(false, now);
  if (e < playDuration) {
    if (p.showPosition) p.showPosition(1, e, playDuration);
    // Fades during the entry's last second. At an interval of 100 ms each tick takes off 0.1, so
    // ten ticks bring the volume to zero; playEntry1 restores it for the next media file.
    if (doFadeOut && (displayAudio || displayVideo) && center.isVideoPlaying() &&
        playDuration - e <= 1) {
      if (!fadeLogged) mlog::info("PlayMedia: fade out entry " + QString::number(mediaIndex));
      fadeLogged = true;
      fadeOut = std::max(0.0, fadeOut - callOr(p.toolTimerIntervalMs, 100) / 1000.0);
      center.setVideoVolume(lastVolume * fadeOut);
    }
    return;
  }
  const TPlayList* l = list(1);
  const int count = l ? l->count() : 0;
  // Keeps list 1 within the current leg of a route while more than 5 s of the leg remain. If the
  // next entry belongs to the next leg, or the list is at its end, the leg's own first entry plays
  // again. With leg 0 mapped to entry 0 and leg 1 to entry 2, the end of entry 1 in leg 0 leads
  // back to entry 0.
  if (callOr(p.useOfGPXData, -1) > 0 && !legPlaylist.empty() &&
      callOr(p.legDurationRest, 0.0) > 5) {
    const int legNr = callOr(p.curLegNr, -1);
    const int v = legEntry(legNr + 1);
    const int h = mediaIndex + 1;
    if (v == h || h == count) {
      const int current = legEntry(legNr);
      if (current >= 0) {
        mlog::info(QString("PlayMediaX (Abs): %1").arg(current));
        playMedia(-1, current, 0, true, true, false, now);
        return;
      }
      // No entry belongs to this leg: go on with the next one rather than
      // stepping back.
    }
  }
  mlog::info("PlayMediaX (Ref)");
  // Without a leg to keep to, the list steps on; behind the last entry this ends it.
  playMedia(1, -1, 0, true, true, false, now);
}

void TPlaylistPlayer::tickList2(qint64 now) {
  if (endReached2) {
    if (p.showPosition) p.showPosition(2, 0, playDuration2);
    return;
  }
  // The video should be running but isn't, so it is started again, at most five times for an
  // entry. playMedia2 resets the count.
  if (displayVideo2 && !center.isImagePlaying() && center.imageFileSet() &&
      restartCountImage < 5) {
    mlog::debug("PlayerTimer: ImagePlay (Workaround 1-Windows)");
    ++restartCountImage;
    center.playImage();
  } else if (startImageMediaToCheck && center.isImagePlaying()) {
    // The player reports that it is playing while its clock still stands at the start position.
    // The replay is asked for once, on the 60th such tick; as soon as the clock has moved, the
    // check is over for this entry.
    if (center.getImageCurrentTime() == startImageMediaTime) {
      if (++sameImageMediaTime == 60) {
        if (p.replayImage) p.replayImage();
      }
    } else {
      startImageMediaToCheck = false;
    }
  }
  const int e2 = getPlayElapsed(true, now);
  if (e2 >= playDuration2) {
    // Remembered so that the player tab opens only when a video newly appears, not at each change
    // from one video to the next.
    const bool before = displayVideo2;
    playMedia2(1, -1, 0, true, true, false, now);
    if (displayVideo2 && !before && !callOr(p.playerTabActive, false) && p.openPlayerTab)
      p.openPlayerTab();
  } else if (p.showPosition) {
    p.showPosition(2, e2, playDuration2);
  }
}

// ---- Play, Pause, reset, end ---------------------------------------------------------------

void TPlaylistPlayer::startPlayer(const QString& sender) {
  // The sender decides what happens: "btPlay" skips the check whether a start is possible, and
  // only "btPlayerPlay" also starts the ride below, provided sync is on.
  if (sender != "btPlay" && !callOr(p.checkStartPossible, true)) return;
  mlog::debug("Start Exercise");
  if (p.showPlayerState) p.showPlayerState(true);
  const qint64 now = nowMs();
  // Direction 0 without an index resumes a paused list or starts one that has no current entry.
  // The timer goes on only after both lists have been started.
  playMedia(0, -1, 0, true, true, false, now);
  playMedia2(0, -1, 0, true, true, false, now);
  setPlayerTimerEnabled(true);
  if (sync && sender == "btPlayerPlay" && p.startRide) p.startRide();
}

void TPlaylistPlayer::pausePlayer(const QString& sender) {
  if (p.showPlayerState) p.showPlayerState(false);
  const qint64 now = nowMs();
  // Pictures and pauses have no media clock, so their position comes from the wall clock. For
  // media the player's own time counts, which stays right even if playback stalled: 42,000 ms less
  // a media start of 30,000 gives 12 s.
  if (displayImage || isPause) {
    pauseValue = double(now - playDurationStart) / 1000;
  } else if (displayAudio || displayVideo) {
    pauseValue = (double(center.getVideoCurrentTime()) / 10'000 - playDurationStartMedia) / 1000;
  }
  if (center.isVideoPlaying()) {
    mlog::debug("BtPlayerPauseClick: Stop current Video");
    center.stopVideoPlaying();
  }
  if (displayImage2 || isPause2) {
    pauseValue2 = double(now - playDurationStart2) / 1000;
  } else if (displayVideo2) {
    pauseValue2 = (double(center.getImageCurrentTime()) / 10'000 - playDurationStartMedia2) / 1000;
  }
  if (center.isImagePlaying()) {
    mlog::debug("BtPlayerPauseClick: Stop current Image");
    center.stopImagePlaying();
  }
  mlog::info(QString("Player paused (%1) at %2 / %3 s").arg(sender).arg(pauseValue).arg(pauseValue2));
  setPlayerTimerEnabled(false);
  // Only the player's own pause button pauses the ride as well, and only with sync on.
  if (sync && sender == "btPlayerPause" && p.pauseRide) p.pauseRide();
}

void TPlaylistPlayer::resetMediaPlayer() {
  setPlayerTimerEnabled(false);
  displayImage = displayImage2 = displayVideo = displayVideo2 = displayAudio = false;
  firstPlaylistImage = false;
  // Makes the ticks pass over both lists until an entry is loaded again.
  endReached = endReached2 = true;
  mlog::debug("ResetMediaPlayer: Stop current Video");
  if (center.isVideoPlaying()) center.stopVideoPlaying();
  mlog::debug("ResetMediaPlayer: Stop current Image");
  if (center.isImagePlaying()) center.stopImagePlaying();
  center.invisibleMediaControl();
  if (p.hidePicture) p.hidePicture();
  showDuration(1, playDuration, true);
  showDuration(2, playDuration2, true);
  playListCanSyncMedia1 = playListCanSyncMedia2 = playListCanSyncMedia3 = true;
  // Without a current entry the next start begins at the first one. The pause values have to go
  // too, as chooseEntry would otherwise take the start for a resume.
  mediaIndex = mediaIndex2 = -1;
  pauseValue = pauseValue2 = 0;
}

void TPlaylistPlayer::playlistEndReached(bool list2) {
  if (!list2) {
    mlog::info("PlaylistEndReached 1: Stop current Video");
    if (center.isVideoPlaying()) center.stopVideoPlaying();
    // The display flags are read here and in the next line before they are cleared, since they
    // tell whether this list has anything on show.
    if (displayImage && p.hidePicture) p.hidePicture();
    if (displayVideo) center.hideMediaControl();
    displayImage = displayVideo = displayAudio = isPause = false;
    // No index together with endReached marks a finished list: syncMedia then takes its position
    // as the full length, and direction 0 starts it from the top.
    mediaIndex = -1;
    endReached = true;
    playDuration = 0;
    showDuration(1, 0, true);
  } else {
    mlog::info("PlaylistEndReached 2: Stop current Image");
    if (center.isImagePlaying()) center.stopImagePlaying();
    if (displayImage2 && p.hidePicture) p.hidePicture();
    if (displayVideo2) center.hideMediaControl();
    displayImage2 = displayVideo2 = isPause2 = false;
    mediaIndex2 = -1;
    endReached2 = true;
    playDuration2 = 0;
    showDuration(2, 0, true);
  }
}

// ---- positions in the list -----------------------------------------------------------------

void TPlaylistPlayer::syncPlayListToExerciseTime(bool list2) {
  // Finds the entry that covers the planned exercise time. With durations of 60 and 120 and 100 s
  // gone, the second entry is chosen with an offset of 40. A time at or beyond the list's total
  // changes nothing.
  const TPlayList* l = list(list2 ? 2 : 1);
  if (!l || l->count() == 0) return;
  const double gone = callOr(p.exerciseDurationGonePlanned, 0.0);
  double sum = 0;
  for (int i = 0; i < l->count(); ++i) {
    const double before = sum;
    sum += (*l)[i]->duration;
    if (sum > gone) {
      const qint64 now = nowMs();
      if (list2) playMedia2(-1, i, gone - before, false, false, false, now);
      else playMedia(-1, i, gone - before, false, false, false, now);
      return;
    }
  }
}

void TPlaylistPlayer::seekPlayListToTime(int number, bool startPlay, double time) {
  const TPlayList* l = list(number);
  if (!l) return;
  const bool list2 = number == 2;
  double sum = 0;
  for (int i = 0; i < l->count(); ++i) {
    sum += (*l)[i]->duration;
    // A time within the last second of an entry already goes to the next one. With durations of 60
    // and 120, a time of 58 stays in the first entry and 59.5 goes to the second.
    if (time < sum - 1) {
      const double offset = time - (sum - (*l)[i]->duration);
      const qint64 now = nowMs();
      if (list2) {
        const bool before = displayVideo2;
        playMedia2(-1, i, offset, startPlay, false, false, now);
        if (displayVideo2 && !before && !callOr(p.playerTabActive, false) && p.openPlayerTab)
          p.openPlayerTab();
      } else {
        playMedia(-1, i, offset, startPlay, false, false, now);
      }
      return;
    }
  }
  // Only a time beyond the total ends the list; one within the last second of the last entry
  // leaves it as it is.
  if (time > sum) playlistEndReached(list2);
}

std::optional<double> TPlaylistPlayer::syncMedia(int shownList, qint64 now) {
  // Refuses while any list is changing its entry, because index and start time may not belong
  // together then.
  if (!(playListCanSyncMedia1 && playListCanSyncMedia2 && playListCanSyncMedia3 && sync)) return std::nullopt;
  const bool list2 = shownList == 2;
  const TPlayList* shown = list(list2 ? 2 : 1);
  if (!shown) return std::nullopt;
  const int index = list2 ? mediaIndex2 : mediaIndex;
  // Without a current entry the list has played to its end.
  const int before = index < 0 ? shown->count() : std::min(index, shown->count());
  // Adds the durations of the finished entries to the time spent in the current one: with entries
  // of 60 and 120 s, 15 s into the second gives 75. The other list is then moved to that point,
  // and the caller gets the position back.
  double position = 0;
  for (int i = 0; i < before; ++i) position += (*shown)[i]->duration;
  if (index >= 0) position += double(now - (list2 ? playDurationStart2 : playDurationStart)) / 1000.0;
  seekPlayListToTime(list2 ? 1 : 2, true, position);
  return position;
}

void TPlaylistPlayer::mapPlayListToLegs() {
  // Emptied before any early return, so no mapping of an earlier route stays behind; an empty
  // mapping turns off the leg handling in tickList1 and nextLeg.
  legPlaylist.clear();
  const TPlayList* l = list(1);
  if (!l || l->count() == 0 || !p.currentSequence) return;
  const std::optional<TPlayerSequence> sequence = p.currentSequence();
  if (!sequence || (sequence->legDurations.empty() && sequence->hasRoutePoints)) return;
  double legStart = callOr(p.curGpxData, -1);
  // Unless this is the last sequence, one more leg is counted after those with a duration. It has
  // no length of its own, hence the bounds test at the loop's end.
  const int legs = int(sequence->legDurations.size()) + (sequence->lastSequence ? 0 : 1);
  int entry = 0;
  double entryStart = 0;
  for (int leg = 0; leg < legs; ++leg) {
    // Skips entries that begin before the leg does. With entries of 60, 60 and 60 s, legs of 100 s
    // and a first leg starting at 0, leg 0 gets entry 0; entry 1 begins at 60, before leg 1 at
    // 100, so leg 1 gets entry 2, which begins at 120.
    while (entry < l->count() && roundMediaTime(entryStart) < legStart) {
      entryStart += (*l)[entry]->duration;
      ++entry;
    }
    // The list is used up, so this leg and all later ones stay without an entry.
    if (entry >= l->count()) break;
    legPlaylist.emplace_back(leg, entry);
    entryStart += (*l)[entry]->duration;
    ++entry;
    if (leg < int(sequence->legDurations.size())) legStart += sequence->legDurations[size_t(leg)];
  }
}

void TPlaylistPlayer::nextLeg(int newLegNr, bool sequenceChanged) {
  if (legPlaylist.empty() || callOr(p.useOfGPXData, -1) <= 0) return;
  const int entry = sequenceChanged ? legPlaylist.back().second : legEntry(newLegNr);
  // Moves forward only. A leg without an entry gives -1 and is ignored, as is an entry already
  // reached or passed. After a change of sequence the last mapped entry is the target.
  if (entry > mediaIndex) {
    mlog::info(QString("PlayMediaX (nextLeg): %1").arg(entry));
    playMedia(-1, entry, 0, true, true, false, nowMs());
  }
}

// Stops at the first match and passes over a list that isn't there.
bool TPlaylistPlayer::anyFile(const std::function<bool(const QString& file)>& test) const {
  for (int number : {1, 2})
    if (const TPlayList* l = list(number))
      for (int i = 0; i < l->count(); ++i)
        if (test((*l)[i]->filename)) return true;
  return false;
}

// Looks at both lists even while playlists are deactivated, unlike the two checks below.
bool TPlaylistPlayer::playListsContainVideo() const {
  return anyFile([](const QString& file) { return TFileUtils::isVideo(file); });
}

bool TPlaylistPlayer::hasWebMediaPlaylist() const {
  return !playlistsDeactivated &&
         anyFile([](const QString& file) { return file.contains("http:") || file.contains("https:"); });
}

// The lists differ here: list 1 needs the panel only for a video, list 2 for anything but a pause,
// pictures included.
bool TPlaylistPlayer::needsVideoPanel() const {
  if (playlistsDeactivated) return false;
  if (const TPlayList* l = list(1))
    for (int i = 0; i < l->count(); ++i)
      if (TFileUtils::isVideo((*l)[i]->filename)) return true;
  if (const TPlayList* l = list(2))
    for (int i = 0; i < l->count(); ++i)
      if (!(*l)[i]->isPause()) return true;
  return false;
}
