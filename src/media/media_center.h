#pragma once
// The media center: the one object through which the program plays media.
// It owns player 1 (playlist 1: music, and videos with sound), player 2
// (playlist 2: the route or picture video, silent, its speed following the
// ride), the one video view both share, the platform players of music mode
// and the alarm, and the players that measure durations. Players and view
// are made on first use. Everything runs on the main thread except the log
// hook, which hands its work to the main thread.

#include "media/media_center_port.h"
#include "media/media_ports.h"

#include <QStringList>

#include <functional>
#include <memory>

class TAVPlayer;
class QObject;

struct TMediaCenterDeps {
  std::function<std::unique_ptr<TAVPlayer>(const QString& name)> createPlayer;
  std::function<std::unique_ptr<IPlatformMediaPlayer>()> createPlatformPlayer;
  IMediaViewHost* viewHost = nullptr;
  std::function<QStringList()> audioDeviceNames;
  int processorCount = 1;
  QString appPathRef;  // the data folder, ending in a separator
  // A hardware decoder failed: the preferences' switch is unticked, the
  // configuration saved and the rider told (runs on the main thread).
  std::function<void()> hardwareFailed;
  // The configured view kind ("VideoPlayer"), read when the view is made:
  // a first start reads its configuration after the center exists. Unset:
  // the kind given at construction.
  std::function<QString()> videoPlayer;
  // The sound output the rider chose in an earlier run ("AudioDevice", a
  // device name), read when player 1 first plays. Empty: the system default.
  std::function<QString()> storedAudioDevice;
  // Shows the view on a later pass of the main thread (an SDL view made
  // anew is shown once its window settled).
  std::function<void()> showViewLater;
};

class TMyMediaCenter : public IMediaCenter {
public:
  static constexpr int64_t kUnitsPerSecond = 10'000'000;

  // Fields and settings as the main window creates the center with:
  // "VideoHardwareAccelerated", "FFMPEGAudioPlayer", "VideoPlayer".
  TMyMediaCenter(TMediaCenterDeps deps, bool hwAccelerated, bool ffmpegAudioPlayer,
                 const QString& videoPlayer);
  ~TMyMediaCenter() override;
  TMyMediaCenter(const TMyMediaCenter&) = delete;
  TMyMediaCenter& operator=(const TMyMediaCenter&) = delete;

  // Players and view.
  int videoPlayerState() const override { return videoPlayerInitialised; }
  int imagePlayerState() const override { return imagePlayerInitialised; }
  int checkForPlayerVideo() override;
  int checkForPlayerImage() override;
  void createView();
  // The window entered or left full screen: an OpenGL or SDL view is made
  // anew in the old one's place with its player; the standard view stays.
  void recreateView();
  // A chosen sound output needs FFmpeg: music mode cannot choose one.
  bool useFFMPEGAudio() const override {
    return useFFMPEGAudioPlayer || !preferredAudioDevice().isEmpty();
  }
  // Music files of playlists opened from now on play through FFmpeg.
  void setUseFFMPEGAudio(bool on) { useFFMPEGAudioPlayer = on; }
  void setVideoHWAccelerated(bool on);
  TAVPlayer* videoPlayer() const { return avPlayerVideo.get(); }
  TAVPlayer* imagePlayer() const { return avPlayerImage.get(); }
  IMediaControl* control() const { return avPlayerControl.get(); }

  // Playlist 1.
  void setVideoFileWithStart(const QString& file, int64_t start) override;
  void setVideoFile(const QString& file);
  void setVideoFileAndPlay(const QString& file);
  void clearVideoFile() override;
  QString getVideoFile() const override { return avPlayerVideoFilename; }
  void playVideo() override;
  void stopVideoPlaying() override;
  bool isVideoPlaying() const override;
  void setVideoCurrentTime(int64_t time) override;
  int64_t getVideoCurrentTime() const override;
  int64_t getVideoCurrentTimeX() const override;
  double getVideoCurrentPos() const;
  int64_t getVideoDuration() const override;
  void setVideoVolume(double volume) override;
  double getVolume() const override { return mediaPlayerVideoVolume; }
  QString getVideoStateStr() const;
  QString getVideoStateStrX() const override;

  // Playlist 2.
  void setImageFile(const QString& file) override;
  void clearImageFile() override;
  QString getImageFile() const override { return avPlayerImageFilename; }
  bool imageFileSet() const override { return imageFilenameSet; }
  void playImage() override;
  void stopImagePlaying() override;
  bool isImagePlaying() const override;
  void setImageCurrentTime(int64_t time) override;
  void setImageCurrentTimeBefore(int64_t time) override;
  int64_t getImageCurrentTime() const override;
  int64_t getImageCurrentTimeX() const override;
  double getImageCurrentPos() const override;
  int64_t getImageDuration() const override;
  QString getImageStateStr() const;
  void muteImage() override;
  // The route video's presentation-time factor (above 1 slower).
  void changeSpeedForImage(double ratio) override;
  void resetSpeedForImage() override;
  double getImageSpeed() const override { return avPlayerImageSpeed; }

  // The view.
  void setMediaControlMediaVideo() override;
  void setMediaControlMediaImage() override;
  void resetMediaControlMedia() override;
  bool isMediaControlMediaVideo() const override;
  bool isMediaControlMediaImage() const override;
  bool isMediaControlVisible() const;
  void showMediaControl() override;
  void showMediaControlX() override;
  void hideMediaControl() override;
  void invisibleMediaControl() override;
  void deactivateInterpolation(bool off);
  void setParent(QObject* panel);
  void repos(double x, double y);
  void resize(double width, double height, double scale) override;
  void setWidth(double width);
  void setHeight(double height);
  double getVideoScreenWidth(double width, double height) const;
  void logSizeAndPos() const override;
  bool videoOnSecondScreen() const override { return onSecondScreen; }
  void setVideoOnSecondScreen(bool on) override { onSecondScreen = on; }

  // Sound output.
  int getAudioDevice() const;
  QStringList getAudioDeviceNameList() const;
  // Chooses the output of player 1; before player 1 first played the
  // choice waits for that play (the player keeps the system default until then).
  QString setAudioDevice(int nr);
  QString nextAudioDevice();
  // The output player 1 takes at its first play: the one chosen in this
  // run, else the stored one; empty for the system default.
  QString preferredAudioDevice() const;

  // Durations in seconds (-1: unknown).
  void initDurationGetter();
  void resetDurationGetter();
  double getDurationGetter(const QString& file);
  QString getDurationGetterStr(const QString& file);

  // The alarm.
  void initAlarmSound(const QString& appPath);
  void playAlarm();

  // FFmpeg's lines of the two players.
  void onLogEvent(TAVPlayer& sender, int level, const QString& text);

  bool musicMode() const { return videoMusicMode; }
  bool openMovieBlock = false;
  static constexpr bool openMovieBlockOSDefault = false;

private:
  std::unique_ptr<TAVPlayer> makePlayer1();
  void usePreferredAudioDevice();
  void applyGeometry();
  void openVideoName(bool paused);
  void setPlayerOptions(TAVPlayer& player, const QString& name) const;
  bool inDownloads(const QString& file) const;
  double measureWithPlayer(const QString& file);

  TMediaCenterDeps d;
  std::unique_ptr<TAVPlayer> avPlayerVideo;
  std::unique_ptr<TAVPlayer> avPlayerImage;
  std::unique_ptr<IPlatformMediaPlayer> mediaPlayerVideo;
  std::unique_ptr<IPlatformMediaPlayer> mediaPlayerAlarm;
  std::unique_ptr<IPlatformMediaPlayer> mediaPlayerDurationGetter;
  std::unique_ptr<TAVPlayer> avPlayerDurationGetter;
  std::unique_ptr<IMediaControl> avPlayerControl;
  QString avPlayerVideoFilename, avPlayerImageFilename;
  double avPlayerImageSpeed = 1.0;
  bool avPlayerVideoInitialised = false;
  bool videoFilenameSet = false, imageFilenameSet = false;
  bool useFFMPEGAudioPlayer = false;
  double mediaPlayerVideoVolume = 1.0;
  bool alarmSoundInited = false;
  bool videoMusicMode = false;
  QString chosenAudioDevice;
  QString appPathRef;
  QString videoPlayerKind;
  int videoPlayerInitialised = 0, imagePlayerInitialised = 0;
  bool displayInitialised = false;
  bool hwAccelerate = true;
  bool onSecondScreen = false;
  bool newVideoFile = false, newImageFile = false;
  double playerPosX = 0, playerPosY = 0, playerWidth = 0, playerHeight = 0, playerScale = 1;
  QObject* playerParent = nullptr;
  QObject* viewParent = nullptr;  // the panel the view sits in
};

// The media center's file name without its first ".###" marker.
QString stripMediaMarker(const QString& file);
// The presentation-time filter of a speed factor, "setpts=n/d*PTS", and
// the factor rounded to hundredths it stands for.
QString speedFilterFor(double ratio, double* rounded = nullptr);
