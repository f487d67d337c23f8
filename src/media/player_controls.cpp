/*
 * Keeps the state of the player's buttons, volume and information lines, and passes actions on
 * through ports. User actions and playback events change the button fields, call the ports they
 * need and end in notify, which lets the page redraw. The volume methods meet in
 * updateVolumeDisplay, which reads the volume back from the player and also switches deactivated
 * playlists on again. Information lines go through setMediaText, collectMediaInfo and
 * showMediaInfo, in that order.
 */
#include "media/player_controls.h"

#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <algorithm>
#include <cmath>

namespace {

// Lets the controls work with ports that are not set. The fallback also fixes the result type, so
// a double port needs a double fallback.
template <class R, class F, class... A>
R portOr(const F& port, R fallback, A&&... args) {
  return port ? port(std::forward<A>(args)...) : fallback;
}

}  // namespace

TPlayerControls::TPlayerControls(TPlayerControlsPorts ports) : p(std::move(ports)) {
  play.picture = "PlayRound";
  pause = {false, false, "PauseRoundG"};
  stepBackward = {false, true, "PlayBackwardD"};
  stepForward = {false, true, "PlayForwardD"};
  mute = {true, true, "VolumeMuteA"};
  unmute = {false, false, "VolumeUnmuteD"};
  audioInfo.enabled = videoInfo.enabled = lyrics.enabled = false;
}

// ---- transport -----------------------------------------------------------------------------

void TPlayerControls::showPlayerPlaying() {
  const bool all = portOr(p.allFunctionalities, true);
  // Play is disabled in both cases: others get Pause in its place, while a guest of a group
  // session cannot pause and sees only a gray Play.
  play.enabled = false;
  if (!portOr(p.groupGuest, false)) {
    pause = {true, all, "PauseRound"};
    play.visible = false;
  } else {
    play.picture = "PlayRoundG";
    play.visible = all && !portOr(p.inFullscreen, false);
    pause.visible = false;
  }
  notify();
}

void TPlayerControls::showPlayerStopped() {
  play = {!portOr(p.groupGuest, false), portOr(p.allFunctionalities, true) &&
                                            !portOr(p.inFullscreen, false), "PlayRound"};
  pause = {false, false, "PauseRoundG"};
  // The step buttons stay off until setStepButtons is called for the shown list.
  stepBackward.enabled = stepForward.enabled = false;
  stepBackward.picture = "PlayBackwardD";
  stepForward.picture = "PlayForwardD";
  notify();
}

void TPlayerControls::setStepButtons(int list, int index, bool enable) {
  // A report for the list that is not shown must not change the buttons, which belong to the shown
  // one.
  if (shownList != list || portOr(p.groupGuest, false)) return;
  // The first entry has no step back and the last none forward: with 3 entries, index 2 gives 2 +
  // 1 = 3 and turns forward off.
  stepBackward.enabled = index != 0 && enable;
  stepForward.enabled = index + 1 != portOr(p.listCount, 0, list) && enable;
  stepBackward.picture = stepBackward.enabled ? "PlayBackwardA" : "PlayBackwardD";
  stepForward.picture = stepForward.enabled ? "PlayForwardA" : "PlayForwardD";
  notify();
}

void TPlayerControls::playerStepBackward(const QString& sender) {
  // -1 means not answered yet, so doPlayerStep asks again for each new press.
  modalResultGiven = -1;
  doPlayerStep(sender, -1);
}

void TPlayerControls::playerStepForward(const QString& sender) {
  modalResultGiven = -1;
  doPlayerStep(sender, 1);
}

void TPlayerControls::doPlayerStep(const QString& sender, int direction) {
  // A refused check ends the step before anything has changed. To run the step after a Yes,
  // modalResultGiven must hold something other than -1 first.
  if (modalResultGiven == -1 && !portOr(p.confirmGPXJump, true, sender)) return;
  // The ride's buttons are locked while the step runs, and the group is synchronised after it so
  // that it gets the new position.
  if (p.enabledWardButtons) p.enabledWardButtons(false);
  if (p.playStep) p.playStep(shownList == 2, direction);
  if (p.syncMedia) p.syncMedia();
  if (p.enabledWardButtons) p.enabledWardButtons(true);
}

// ---- sound ---------------------------------------------------------------------------------

void TPlayerControls::setVolume(double volume) {
  // The steps may leave the range: 0.05 less 0.1 is clamped to 0.
  lastVolume = std::clamp(volume, 0.0, 1.0);
  if (p.setPlayerVolume) p.setPlayerVolume(lastVolume);
  // A volume chosen directly replaces the remembered one, so Unmute after sliding to 0 returns to
  // full volume.
  lastVolumeBeforeMute = 1.0;
  updateVolumeDisplay();
}

void TPlayerControls::tbPlayVolumeValueChanged(int percent) { setVolume(percent / 100.0); }

void TPlayerControls::decVolume() { setVolume(portOr(p.playerVolume, lastVolume) - 0.1); }
void TPlayerControls::decVolumeFine() { setVolume(portOr(p.playerVolume, lastVolume) - 0.01); }
void TPlayerControls::incVolume() { setVolume(portOr(p.playerVolume, lastVolume) + 0.1); }
void TPlayerControls::incVolumeFine() { setVolume(lastVolume + 0.01); }

void TPlayerControls::btPlayLMuteClick() {
  const bool entries = portOr(p.listCount, 0, 1) > 0 || portOr(p.listCount, 0, 2) > 0;
  // Muting what is already silent is taken as a wish to stop the playlists, but only asked when a
  // list has entries. The Yes leads to deactivatePlaylists.
  if (lastVolume == 0 && entries) {
    if (p.showQuestion)
      p.showQuestion(translation::get(3024, "Should I deactivate the playlists for this workout "
                                            "this run?"),
                     23, 0);
    return;
  }
  // The test keeps a repeated Mute from storing 0, which would leave Unmute without a sound to
  // return to.
  if (lastVolume > 0) lastVolumeBeforeMute = lastVolume;
  // Set before updateVolumeDisplay, which shows the volume the player reports.
  if (p.setPlayerVolume) p.setPlayerVolume(0);
  lastVolume = 0;
  unmute.visible = true;
  mute.visible = false;
  updateVolumeDisplay();
}

void TPlayerControls::btPlayLUnmuteClick(bool clicked) {
  // At full volume there is nothing to raise, so a click moves to the next audio device instead.
  // The remote passes false and never gets here.
  if (clicked && portOr(p.allowAudioDeviceChange, false) && lastVolume == 1.0) {
    const int state = portOr(p.videoPlayerState, 0);
    if (state == 2) return;
    // The setup call has to stand before the showError test, or the player would not be set up
    // when that port is missing.
    if (state == 0 && portOr(p.setUpVideoPlayer, 2) != 1 && p.showError)
      p.showError(translation::get(2499, "Can't load Audio-/Video-Player (e.g. MacOS < 10.15 "
                                         "Catalina)"));
    const QString device = portOr(p.nextAudioDevice, QString());
    if (p.showNotice) p.showNotice(translation::get(2102, "Audio-Output to:") + " " + device, 5);
    if (p.applyMicrophoneRouting) p.applyMicrophoneRouting();
    return;
  }
  // Works in two stages: after muting at 0.4, the first Unmute returns to 0.4 and swaps the
  // buttons, the next one goes to 1.0.
  if (lastVolume > 0) {
    lastVolume = 1.0;
  } else {
    lastVolume = lastVolumeBeforeMute;
    unmute.visible = false;
    mute.visible = true;
  }
  if (p.setPlayerVolume) p.setPlayerVolume(lastVolume);
  updateVolumeDisplay();
}

// Arguments are compared exactly, including case; an unknown one is only logged.
void TPlayerControls::remoteSpeaker(const QString& argument) {
  if (argument == "MUTE") btPlayLMuteClick();
  else if (argument == "UNMUTE") btPlayLUnmuteClick(false);
  else if (argument == "MINUSMINUS") decVolume();
  else if (argument == "ShiftMinus") decVolumeFine();
  else if (argument == "ShiftPlus") incVolumeFine();
  else if (argument == "PLUSPLUS") incVolume();
  else mlog::info("remote SPEAKER: unknown argument " + argument);
}

// Meant for volume 0: with any sound left, updateVolumeDisplay would switch the playlists on again
// at once.
void TPlayerControls::deactivatePlaylists() {
  if (p.setPlaylistsDeactivated) p.setPlaylistsDeactivated(true);
  gridsEnabled = false;
  audioInfo.enabled = videoInfo.enabled = lyrics.enabled = false;
  updateVolumeDisplay();
}

void TPlayerControls::updateVolumeDisplay() {
  const double volume = portOr(p.playerVolume, lastVolume);
  const int percent = TIntegerUtils::roundEven(volume * 100);
  volumeLabel = QString::number(percent) + "%";
  unmute.enabled = percent != 100;
  unmute.picture = unmute.enabled ? "VolumeUnmuteA" : "VolumeUnmuteD";
  const bool deactivated = portOr(p.playlistsDeactivated, false);
  if (percent != 0) {
    mute.enabled = true;
    mute.picture = "VolumeMuteA";
  } else {
    // Mute stays usable at 0% because another press leads to the question about the playlists;
    // once they are deactivated it has no more use.
    mute.enabled = !deactivated;
    mute.picture = "VolumeMuteD";
  }
  sliderPercent = percent;
  // Tests the volume and not the percentage, so even 0.004, shown as 0%, brings the lists back.
  // The switch is cleared before syncExercise, and later calls skip this block.
  if (deactivated && volume > 0) {
    if (p.setPlaylistsDeactivated) p.setPlaylistsDeactivated(false);
    gridsEnabled = true;
    if (p.syncExercise) p.syncExercise();
  }
  notify();
}

// ---- information lines ---------------------------------------------------------------------

void TPlayerControls::setMediaText(int list, const QStringList& lines) {
  // The old indexes point into the replaced lines and must go with them. The lines already shown
  // stay remembered, so a repeated text is not shown twice.
  mediaText[list == 2 ? 1 : 0] = lines;
  mediaTextIndexes[list == 2 ? 1 : 0].clear();
}

void TPlayerControls::collectMediaInfo(int list, bool displayMediaInfo,
                                       const std::function<void(std::vector<int>&)>& shuffle) {
  // Indexes are appended, so each call needs a setMediaText before it, or waiting lines would be
  // queued twice.
  const int k = list == 2 ? 1 : 0;
  std::vector<int>& indexes = mediaTextIndexes[k];
  for (int i = 0; i < mediaText[k].size(); ++i) {
    const QString line = mediaText[k][i].trimmed();
    // Compared trimmed, as showMediaInfo stores them.
    if (!line.isEmpty() && !displayedMediaInfo.contains(line)) indexes.push_back(i);
  }
  if (shuffle) shuffle(indexes);
  if (displayMediaInfo && !indexes.empty()) mediaTextToDisplay[k] = true;
  (k == 1 ? videoInfo : audioInfo).enabled = !indexes.empty();
  notify();
}

int TPlayerControls::mediaInfoSeconds(int length, bool list2) {
  // 20 s per 1,000 characters, at most 15 s: 300 characters give 6 s for list 1, and for list 2,
  // with 10 s more, 15 instead of 16.
  const int r = TIntegerUtils::roundEven(length / 1000.0 * 20);
  return list2 ? std::min(r + 10, 15) : std::min(r, 15);
}

QString TPlayerControls::showMediaInfo(int kind, bool list2ShowsVideo, int* seconds) {
  int k = -1;
  // With kind -1, list 2 goes first if it shows video and has lines waiting; otherwise list 1 is
  // tried. Kind 2 does not fall back to list 1.
  if ((kind == 2 || (kind == -1 && list2ShowsVideo)) && !mediaTextIndexes[1].empty()) k = 1;
  else if ((kind == 1 || kind == -1) && !mediaTextIndexes[0].empty()) k = 0;
  if (k < 0) return {};
  std::vector<int>& indexes = mediaTextIndexes[k];
  const QString line = mediaText[k][indexes.front()];
  displayedMediaInfo.append(line.trimmed());
  if (seconds) *seconds = mediaInfoSeconds(int(line.size()), k == 1);
  // Each index is used once, and the list's button goes off with the last.
  indexes.erase(indexes.begin());
  if (indexes.empty()) (k == 1 ? videoInfo : audioInfo).enabled = false;
  mediaTextToDisplay[k] = false;
  isDisplayedLyrics = false;
  notify();
  return line;
}

QStringList TPlayerControls::mediaTextCandidates(const QString& mediaFile,
                                                 const QString& language) {
  // The extension is replaced: "song.mp3" with language "DE" gives "song.DE.txt", then
  // "song.XX.txt".
  const int dot = int(mediaFile.lastIndexOf(u'.'));
  const QString base = dot >= 0 ? mediaFile.left(dot) : mediaFile;
  return {base + "." + language + ".txt", base + ".XX.txt"};
}

QString TPlayerControls::lyricsFile(const QString& mediaFile) {
  const int dot = int(mediaFile.lastIndexOf(u'.'));
  return (dot >= 0 ? mediaFile.left(dot) : mediaFile) + ".lyrics.txt";
}
