#pragma once
// The player page's controls without widgets: Play, Pause and the two step
// buttons, the sound controls (Mute, Unmute, the volume slider and the
// remote's volume commands), the two fold buttons and the information
// lines and lyrics of the playing media. The page renders this state; the
// media center, the playlist playback and the ride are ports. Main thread
// only.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct TPlayerButton {
  bool enabled = true;
  bool visible = true;
  QString picture;
};

struct TPlayerControlsPorts {
  // The music/video player's volume (0..1).
  std::function<double()> playerVolume;
  std::function<void(double volume)> setPlayerVolume;
  // The audio output: the center lets it be chosen; the player's state
  // (0 not set up, 1 usable, 2 unusable); setting it up gives that state.
  std::function<bool()> allowAudioDeviceChange;
  std::function<int()> videoPlayerState;
  std::function<int()> setUpVideoPlayer;
  std::function<QString()> nextAudioDevice;
  std::function<void()> applyMicrophoneRouting;
  // A message in the information memo for that many seconds.
  std::function<void(const QString& text, int seconds)> showNotice;
  std::function<void(const QString& text)> showError;
  std::function<void(const QString& text, int yesCode, int noCode)> showQuestion;
  // Entries of list 1 or 2.
  std::function<int(int list)> listCount;
  // The playback's "deactivated for this run" switch.
  std::function<bool()> playlistsDeactivated;
  std::function<void(bool deactivated)> setPlaylistsDeactivated;
  // The lists follow the ride's time again.
  std::function<void()> syncExercise;
  // Group session: this instance is a guest.
  std::function<bool()> groupGuest;
  std::function<bool()> allFunctionalities;
  std::function<bool()> inFullscreen;
  // Steps: the route-recording check (false: question 40 was posted), the
  // ride's step and jump buttons, the step itself, the group's position.
  std::function<bool(const QString& sender)> confirmGPXJump;
  std::function<void(bool enable)> enabledWardButtons;
  std::function<void(bool list2, int direction)> playStep;
  std::function<void()> syncMedia;
  // Something shown changed.
  std::function<void()> changed;
};

class TPlayerControls {
public:
  explicit TPlayerControls(TPlayerControlsPorts ports);

  // Transport.
  void showPlayerPlaying();
  void showPlayerStopped();
  void setStepButtonsList1(int index, bool enable) { setStepButtons(1, index, enable); }
  void setStepButtonsList2(int index, bool enable) { setStepButtons(2, index, enable); }
  void playerStepBackward(const QString& sender);
  void playerStepForward(const QString& sender);
  // The Yes to question 40 runs the step again without asking.
  void doPlayerStep(const QString& sender, int direction);

  // Sound.
  void tbPlayVolumeValueChanged(int percent);
  void btPlayLMuteClick();
  // clicked: the button (not the remote) was pressed.
  void btPlayLUnmuteClick(bool clicked);
  void decVolume();
  void decVolumeFine();
  void incVolume();
  void incVolumeFine();
  // The remote's "ACTION" "SPEAKER" commands.
  void remoteSpeaker(const QString& argument);
  // Yes to question 23.
  void deactivatePlaylists();
  void updateVolumeDisplay();

  // Folding.
  void toggleLeft() { displayLeft = !displayLeft; notify(); }
  void toggleRight() { displayRight = !displayRight; notify(); }

  // Information lines (lines of the media's text files, the run's shown lines).
  void setMediaText(int list, const QStringList& lines);
  // Indexes of lines not shown yet, shuffled by shuffle; the list's button
  // follows whether any remain.
  void collectMediaInfo(int list, bool displayMediaInfo,
                        const std::function<void(std::vector<int>&)>& shuffle);
  // The next line to show for kind (1 audio, 2 video, -1 either) and its
  // seconds; empty when none is due.
  QString showMediaInfo(int kind, bool list2ShowsVideo, int* seconds);
  static int mediaInfoSeconds(int length, bool list2);
  // The media-text files of a media file: the language file, then ".XX.txt".
  static QStringList mediaTextCandidates(const QString& mediaFile, const QString& language);
  static QString lyricsFile(const QString& mediaFile);

  // Shown state.
  TPlayerButton play, pause, stepBackward, stepForward, mute, unmute;
  TPlayerButton audioInfo, videoInfo, lyrics;
  int sliderPercent = 100;
  QString volumeLabel = "100%";
  bool gridsEnabled = true;
  int shownList = 1;  // "Video/Audio" 1, "Video(m)/Images" 2
  // "Edit" ticked: the start and play time edits replace the list choice.
  bool playEdit = false;
  bool displayLeft = true;
  bool displayRight = true;
  bool isDisplayedLyrics = false;
  bool mediaTextToDisplay[2] = {false, false};

  double lastVolume = 1.0;
  double lastVolumeBeforeMute = 1.0;
  int modalResultGiven = -1;

private:
  void setStepButtons(int list, int index, bool enable);
  void setVolume(double volume);
  void notify() {
    if (p.changed) p.changed();
  }

  TPlayerControlsPorts p;
  QStringList mediaText[2];
  std::vector<int> mediaTextIndexes[2];
  QStringList displayedMediaInfo;
};
