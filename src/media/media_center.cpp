/*
 * Plays two media tracks side by side and shows one of them in a shared view. The first track goes
 * either to a platform player (music mode) or to a TAVPlayer, and videoMusicMode steers later
 * calls to the one in use; the second has its own TAVPlayer. Players and view are created on first
 * use, a file is usually named first and opened on the first play, and geometry set before the
 * view exists is kept and applied later. The rest covers changing the sound device, measuring
 * durations, the alarm and switching off hardware decoding after a failure.
 */
#include "media/media_center.h"

#include "media/engine/av_player.h"
#include "media/media_duration.h"

#include "foundation/file_utils.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <QFileInfo>

#include <cmath>
#include <exception>

namespace {


QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Converts seconds to units of 100 ns, rounded to whole milliseconds: 1.234 s becomes 1234 ms and
// then 12,340,000.
int64_t playerTime(double seconds) { return roundMediaTime(seconds * 1000) * 10'000; }

bool isStreamAddress(const QString& name) {
  return name.contains("https://") || name.contains("http://");
}

}  // namespace

QString stripMediaMarker(const QString& file) {
  QString name = file;
  // Removes the first marker only, wherever it stands: "clip.###.mp4" becomes "clip.mp4".
  const int at = name.indexOf(".###");
  if (at >= 0) name.remove(at, 4);
  return name;
}

// Rounds the ratio to hundredths and writes it as a reduced fraction for FFmpeg's setpts filter:
// 1.5 is 150/100 and becomes 3/2, 1.25 becomes 5/4. The filter multiplies timestamps, so a ratio
// above 1 slows the picture down. The caller gets the rounded ratio through the pointer, which may
// be null.
QString speedFilterFor(double ratio, double* rounded) {
  const double r = double(roundMediaTime(ratio * 100)) / 100;
  int64_t n = roundMediaTime(r * 100);
  int64_t d = 100;
  // The divisors all divide 100 and are tried from the largest down, so both parts stay whole. A
  // ratio of 1.02 finds only 2 and becomes 51/50.
  for (int divisor : {50, 25, 20, 10, 5, 4, 2}) {
    if ((divisor == 4 || divisor == 2) && n % 5 == 0) break;
    if (n % divisor == 0) {
      n /= divisor;
      d /= divisor;
      break;
    }
  }
  if (rounded) *rounded = r;
  return QString("setpts=%1/%2*PTS").arg(n).arg(d);
}

// appPathRef is filled from the member d, so d has to be declared before it in the class; members
// are initialised in declaration order, not in the order written here.
TMyMediaCenter::TMyMediaCenter(TMediaCenterDeps deps, bool hwAccelerated, bool ffmpegAudioPlayer,
                               const QString& videoPlayer)
    : d(std::move(deps)),
      useFFMPEGAudioPlayer(ffmpegAudioPlayer),
      appPathRef(d.appPathRef),
      videoPlayerKind(videoPlayer),
      hwAccelerate(hwAccelerated) {
  mlog::info("MediaCenter created");
  // A failure here is only logged. Without mediaPlayerVideo, audio files take the TAVPlayer path,
  // and without mediaPlayerAlarm the alarm stays silent.
  try {
    if (d.createPlatformPlayer) {
      mediaPlayerVideo = d.createPlatformPlayer();
      mediaPlayerAlarm = d.createPlatformPlayer();
    }
    mlog::info("MediaCenter initialised");
  } catch (const std::exception& e) {
    mlog::error("Can´t initialise MediaCenter: " + errorText(e));
  }
}

TMyMediaCenter::~TMyMediaCenter() {
  // The view forgets its player before the players go.
  if (avPlayerControl) avPlayerControl->setPlayer(nullptr);
}

// ---- players and view ----------------------------------------------------------------------

std::unique_ptr<TAVPlayer> TMyMediaCenter::makePlayer1() {
  std::unique_ptr<TAVPlayer> player = d.createPlayer("Video");
  player->setDisableSubtitle(true);
  player->OnLog = [this](TAVPlayer& sender, TAVLogLevel level, const QString& text) {
    onLogEvent(sender, avLevelOf(level), text);
  };
  player->setThreadCount(1);
  // The volume and the hardware switch are kept outside the player, so a player rebuilt by
  // setAudioDevice goes on with the same settings.
  player->setVolume(mediaPlayerVideoVolume);
  player->setHardwareAccelerated(hwAccelerate);
  return player;
}

int TMyMediaCenter::checkForPlayerVideo() {
  if (videoPlayerInitialised == 1 || videoPlayerInitialised == 2) return videoPlayerInitialised;
  // Entered as failed (2) before the attempt and raised to 1 only at its end. An exception
  // therefore leaves 2, and later calls return it at the top without trying again.
  videoPlayerInitialised = 2;
  mlog::info("MediaCenter-Video used TAVPlayer");
  try {
    avPlayerVideo = makePlayer1();
    // Both tracks share one view, so whichever player is needed first creates it. applyGeometry
    // then hands over the position, size and parent that were set while no view existed.
    if (!displayInitialised) {
      createView();
      displayInitialised = true;
      applyGeometry();
    }
    // The flag says whether a sound device has been chosen for this player. It stays false here,
    // so the first play looks up the preferred device.
    avPlayerVideoInitialised = false;
    avPlayerVideo->setAudioDevice(-1);
    videoPlayerInitialised = 1;
    mlog::info("MediaCenter-Video initialised");
  } catch (const std::exception& e) {
    mlog::error("Can´t initialise Video/Audio-Player: " + errorText(e));
  }
  return videoPlayerInitialised;
}

int TMyMediaCenter::checkForPlayerImage() {
  if (imagePlayerInitialised == 1 || imagePlayerInitialised == 2) return imagePlayerInitialised;
  // The same scheme as for the video player: 2 until everything has worked, and no second attempt
  // after a failure.
  imagePlayerInitialised = 2;
  mlog::info("MediaCenter.Image used TAVPlayer");
  try {
    avPlayerImage = d.createPlayer("Image");
    avPlayerImage->setDisableSubtitle(true);
    avPlayerImage->setDisableAudio(true);
    avPlayerImage->OnLog = [this](TAVPlayer& sender, TAVLogLevel level, const QString& text) {
      onLogEvent(sender, avLevelOf(level), text);
    };
    if (!displayInitialised) {
      createView();
      displayInitialised = true;
      applyGeometry();
    }
    const int n = d.processorCount;
    // One thread on up to two processors, two on three or four, and four from five upwards.
    const int threads = n <= 2 ? 1 : n > 4 ? 4 : 2;
    avPlayerImage->setThreadCount(threads);
    mlog::info(QString("NumberOfThreads: %1-%2").arg(threads).arg(n));
    avPlayerImage->setHardwareAccelerated(hwAccelerate);
    imagePlayerInitialised = 1;
    mlog::info("MediaCenter-Image initialised");
  } catch (const std::exception& e) {
    mlog::error("Can´t initialise Image-Player: " + errorText(e));
  }
  return imagePlayerInitialised;
}

void TMyMediaCenter::createView() {
  if (!d.viewHost) return;
  // Read anew for each view, so a changed setting takes effect with the next createView, for
  // example through recreateView.
  if (d.videoPlayer) videoPlayerKind = d.videoPlayer();
  if (videoPlayerKind == "OpenGL") {
    mlog::info("Use OpenGL-Video-Player");
    avPlayerControl = d.viewHost->createView(TMediaViewKind::OpenGL);
    if (avPlayerControl) return;
  } else if (videoPlayerKind == "SDL") {
    mlog::info("Use SDL-Video-Player");
    avPlayerControl = d.viewHost->createView(TMediaViewKind::SDL);
    if (avPlayerControl) return;
  }
  // A kind the host cannot make falls back to the standard view.
  if (videoPlayerKind == "OpenGL" || videoPlayerKind == "SDL")
    mlog::info("Video player " + videoPlayerKind + " not available, use Standard-Video-Player");
  avPlayerControl = d.viewHost->createView(TMediaViewKind::Standard);
  // Interpolation starts switched off and is turned on again below unless the kind is "Standard-".
  avPlayerControl->setInterpolationOff(true);
  if (videoPlayerKind == "Standard-") {
    mlog::info("Use Standard-Video-Player without Interpolation");
  } else {
    mlog::info("Use Standard-Video-Player with Interpolation");
    avPlayerControl->setInterpolationOff(false);
  }
}

void TMyMediaCenter::recreateView() {
  // Only the two named kinds are rebuilt; a standard view stays as it is.
  if (!avPlayerControl || (videoPlayerKind != "OpenGL" && videoPlayerKind != "SDL")) return;
  const double width = avPlayerControl->width(), height = avPlayerControl->height();
  const double x = avPlayerControl->x(), y = avPlayerControl->y();
  const bool shown = avPlayerControl->visible();
  TAVPlayer* bound = avPlayerControl->player();
  mlog::info("recreateView " + videoPlayerKind);
  // The old view lets go of its player before it is destroyed. The player itself lives on and is
  // bound to the new view with its file and position.
  avPlayerControl->setPlayer(nullptr);
  avPlayerControl.reset();
  createView();
  // The parent is set directly from viewParent, which setParent remembered when the first view was
  // attached.
  if (viewParent) avPlayerControl->setParentPanel(viewParent);
  avPlayerControl->setPlayer(bound);
  // By now avPlayerControl is the new view, so these setters act on it instead of only storing the
  // values.
  setWidth(width);
  setHeight(height);
  repos(x, y);
  if (videoPlayerKind == "SDL") {
    // Its window is placed in the new full-screen window first.
    avPlayerControl->setVisible(false);
    if (shown && d.showViewLater) d.showViewLater();
  } else {
    avPlayerControl->setVisible(shown);
  }
}

// The setters called here store their values while there is no view and pass them on once there is
// one. Calling them with the stored values therefore replays the early settings; if the host made
// no view, the values stay as they are.
void TMyMediaCenter::applyGeometry() {
  repos(playerPosX, playerPosY);
  resize(playerWidth, playerHeight, playerScale);
  setParent(playerParent);
}

void TMyMediaCenter::setVideoHWAccelerated(bool on) {
  hwAccelerate = on;
  mlog::info(on ? "MediaCenter: Activate Hardware Acceleration"
                : "MediaCenter: Deactivate Hardware Acceleration");
  // Players already made are switched here; players made later take hwAccelerate when they are
  // created.
  for (TAVPlayer* player : {avPlayerVideo.get(), avPlayerImage.get()})
    if (player) player->setHardwareAccelerated(on);
}

void TMyMediaCenter::setPlayerOptions(TAVPlayer& player, const QString& name) const {
  // The options are set for local files too, as an empty list, so "icy=1" from a stream played
  // before does not stay with the next file.
  player.setOptions(isStreamAddress(name) ? QStringList{"icy=1"} : QStringList{});
}

// ---- playlist 1 ----------------------------------------------------------------------------

void TMyMediaCenter::setVideoFileWithStart(const QString& file, int64_t start) {
  const QString name = stripMediaMarker(file);
  // The name is kept with its marker; openVideoName strips it each time the file is opened.
  avPlayerVideoFilename = file;
  try {
    // The platform player is used only for an audio file, with FFmpeg audio off and the player
    // present; otherwise the TAVPlayer takes over.
    if (useFFMPEGAudio() || !TFileUtils::isAudio(name) || !mediaPlayerVideo) {
      videoMusicMode = false;
      mlog::info("setVideoFile (videoMode): " + name);
      // Thrown for the catch below: the caller sees no exception, only videoFilenameSet turned
      // false and a log entry.
      if (checkForPlayerVideo() != 1) throw std::runtime_error("no player");
      // The start arrives in units of 100 ns and is divided by 10 to give microseconds: 10,000,000
      // becomes 1,000,000 for one second.
      avPlayerVideo->setStartTime(roundMediaTime(double(start) / 10));
      setPlayerOptions(*avPlayerVideo, name);
      // Nothing is opened yet. playVideo sees this flag and opens the file instead of resuming the
      // old one.
      newVideoFile = true;
      videoFilenameSet = true;
    } else {
      videoMusicMode = true;
      mlog::info("setVideoFile (musicMode): " + name);
      mediaPlayerVideo->setFileName(name);
      mediaPlayerVideo->setCurrentTime(start);
      mediaPlayerVideo->setVolume(mediaPlayerVideoVolume);
      videoFilenameSet = true;
    }
  } catch (const std::exception& e) {
    videoFilenameSet = false;
    mlog::error("Can't set filename video/audio-file " + name + ": " + errorText(e));
  }
}

void TMyMediaCenter::setVideoFile(const QString& file) { setVideoFileWithStart(file, 0); }

void TMyMediaCenter::setVideoFileAndPlay(const QString& file) {
  const QString name = stripMediaMarker(file);
  avPlayerVideoFilename = file;
  try {
    if (!useFFMPEGAudio() && TFileUtils::isAudio(name) && mediaPlayerVideo) {
      videoMusicMode = true;
      mlog::info("setVideoFileAndPlay (musicMode) " + name);
      mediaPlayerVideo->setFileName(name);
      mediaPlayerVideo->setVolume(mediaPlayerVideoVolume);
      mediaPlayerVideo->play();
    } else {
      videoMusicMode = false;
      mlog::info("setVideoFileAndPlay (videoMode) " + name);
      if (checkForPlayerVideo() != 1) throw std::runtime_error("no player");
      setPlayerOptions(*avPlayerVideo, name);
      if (!avPlayerVideoInitialised) usePreferredAudioDevice();
      avPlayerVideoInitialised = true;
      avPlayerVideo->OpenMovie(name, false, openMovieBlock);
      // The file is already open at this point, so a following playVideo must resume it and not
      // open it again.
      newVideoFile = false;
    }
    videoFilenameSet = true;
  } catch (const std::exception& e) {
    videoFilenameSet = false;
    mlog::error("Can't set filename video/audio-file " + name + ": " + errorText(e));
  }
}

void TMyMediaCenter::clearVideoFile() {
  videoFilenameSet = false;
  try {
    if (videoMusicMode) {
      if (mediaPlayerVideo) mediaPlayerVideo->clear();
    } else if (avPlayerVideo && avPlayerVideo->Playing()) {
      mlog::info("ClearVideoFile");
      avPlayerVideo->CloseMovie(true);
      avPlayerVideoFilename.clear();
    }
  } catch (const std::exception& e) {
    mlog::error("Can't clear video-file: " + errorText(e));
  }
}

void TMyMediaCenter::openVideoName(bool paused) {
  avPlayerVideo->OpenMovie(stripMediaMarker(avPlayerVideoFilename), paused, openMovieBlock);
}

void TMyMediaCenter::playVideo() {
  if (videoMusicMode) {
    if (mediaPlayerVideo) mediaPlayerVideo->play();
    return;
  }
  if (videoPlayerInitialised != 1) return;
  // The device is chosen once per player, just before it first plays. setVideoFileAndPlay does the
  // same, so whichever comes first settles it.
  if (!avPlayerVideoInitialised) usePreferredAudioDevice();
  avPlayerVideoInitialised = true;
  try {
    // A newly named file is opened, one already open is resumed. The flag is cleared first, so the
    // next call resumes even if this opening fails.
    if (newVideoFile) {
      newVideoFile = false;
      openVideoName(false);
    } else {
      avPlayerVideo->Play();
    }
  } catch (const std::exception&) {
    mlog::error("Can't play video/audio-file " + stripMediaMarker(avPlayerVideoFilename));
    try {
      // One retry: the movie is closed and the file opened from the start. A second failure is
      // logged and not passed on.
      avPlayerVideo->CloseMovie(true);
      openVideoName(false);
    } catch (const std::exception& e) {
      mlog::error("Can't play video/audio-file " + stripMediaMarker(avPlayerVideoFilename) + ": " +
                  errorText(e));
    }
  }
}

void TMyMediaCenter::stopVideoPlaying() {
  try {
    if (videoMusicMode) {
      if (mediaPlayerVideo) mediaPlayerVideo->stop();
    } else if (videoPlayerInitialised == 1) {
      // This path pauses and keeps the movie open, so playVideo goes on from the same place.
      avPlayerVideo->Pause();
    }
  } catch (const std::exception& e) {
    mlog::error("TMyMediaCenter.stopVideoPlaying: " + errorText(e));
  }
}

bool TMyMediaCenter::isVideoPlaying() const {
  if (videoMusicMode)
    return mediaPlayerVideo && mediaPlayerVideo->hasMedia() &&
           mediaPlayerVideo->state() == IPlatformMediaPlayer::TState::Playing;
  return videoPlayerInitialised == 1 && avPlayerVideo->Playing() && !avPlayerVideo->Paused();
}

void TMyMediaCenter::setVideoCurrentTime(int64_t time) {
  try {
    if (videoMusicMode) {
      if (mediaPlayerVideo) mediaPlayerVideo->setCurrentTime(time);
    } else if (avPlayerVideo) {
      // Callers count in 100 ns units, this player in seconds.
      avPlayerVideo->setPosition(double(time) / kUnitsPerSecond);
    }
  } catch (const std::exception& e) {
    mlog::error("setVideoCurrentTime: " + errorText(e));
  }
}

int64_t TMyMediaCenter::getVideoCurrentTime() const {
  if (videoMusicMode) return mediaPlayerVideo ? mediaPlayerVideo->currentTime() : 0;
  return avPlayerVideo ? playerTime(avPlayerVideo->Position()) : 0;
}

// Differs from getVideoCurrentTime only when there is no player: -1 here, so callers can tell that
// from a position of 0.
int64_t TMyMediaCenter::getVideoCurrentTimeX() const {
  if (videoMusicMode) return mediaPlayerVideo ? mediaPlayerVideo->currentTime() : -1;
  return avPlayerVideo ? playerTime(avPlayerVideo->Position()) : -1;
}

// In seconds and unrounded, for the TAVPlayer only; music mode gives 0.
double TMyMediaCenter::getVideoCurrentPos() const {
  if (videoMusicMode || !avPlayerVideo) return 0;
  return avPlayerVideo->Position();
}

int64_t TMyMediaCenter::getVideoDuration() const {
  if (videoMusicMode) return mediaPlayerVideo ? mediaPlayerVideo->duration() : 0;
  return avPlayerVideo ? playerTime(avPlayerVideo->Duration()) : 0;
}

void TMyMediaCenter::setVideoVolume(double volume) {
  // Tiny changes are skipped for the TAVPlayer, so going from 0.50 to 0.503 does nothing. In music
  // mode the value is passed on even when unchanged.
  if (!videoMusicMode && std::abs(volume - mediaPlayerVideoVolume) < 0.005) return;
  if (volume < 0.009) volume = 0;
  if (videoMusicMode) {
    if (mediaPlayerVideo) mediaPlayerVideo->setVolume(volume);
  } else if (videoPlayerInitialised == 1) {
    avPlayerVideo->setVolume(volume);
  }
  // Stored even if no player exists yet; makePlayer1 and the next music file start with it.
  mediaPlayerVideoVolume = volume;
}

QString TMyMediaCenter::getVideoStateStrX() const {
  if (videoMusicMode) {
    if (!mediaPlayerVideo) return "UNA";
    switch (mediaPlayerVideo->state()) {
      case IPlatformMediaPlayer::TState::Unavailable: return "UNA";
      case IPlatformMediaPlayer::TState::Playing: return "PLAY";
      case IPlatformMediaPlayer::TState::Stopped: return "STOPPED";
    }
    return "UNKN";
  }
  if (!avPlayerVideo || !avPlayerVideo->Playing()) return "STOPPED";
  return avPlayerVideo->Paused() ? "PAUSED" : "PLAY";
}

// In music mode this is the number of the platform player's state, otherwise a word such as
// "PLAY". Callers that compare texts have to allow for both, or use getVideoStateStrX.
QString TMyMediaCenter::getVideoStateStr() const {
  if (videoMusicMode && mediaPlayerVideo) return QString::number(int(mediaPlayerVideo->state()));
  return getVideoStateStrX();
}

// ---- playlist 2 ----------------------------------------------------------------------------

void TMyMediaCenter::setImageFile(const QString& file) {
  const QString name = stripMediaMarker(file);
  avPlayerImageFilename = file;
  try {
    if (checkForPlayerImage() != 1) throw std::runtime_error("no player");
    setPlayerOptions(*avPlayerImage, name);
    // As with the first track, the file is only noted here and opened by playImage.
    newImageFile = true;
    imageFilenameSet = true;
  } catch (const std::exception& e) {
    imageFilenameSet = false;
    mlog::error("Can't set filename video-file " + name + ": " + errorText(e));
  }
}

void TMyMediaCenter::clearImageFile() {
  imageFilenameSet = false;
  try {
    if (avPlayerImage && avPlayerImage->Playing()) {
      mlog::info("ClearImageFile");
      avPlayerImage->CloseMovie(true);
      avPlayerImageFilename.clear();
    }
    // Runs whether or not a movie was open, so a changed speed does not carry over to the next
    // file.
    resetSpeedForImage();
  } catch (const std::exception& e) {
    mlog::error("Can't clear image-file: " + errorText(e));
  }
}

void TMyMediaCenter::playImage() {
  if (imagePlayerInitialised != 1) return;
  const QString name = stripMediaMarker(avPlayerImageFilename);
  try {
    // Open, resume and the single retry work as in playVideo. There is no sound device to choose,
    // because this player has its audio disabled.
    if (newImageFile) {
      newImageFile = false;
      avPlayerImage->OpenMovie(name, false, openMovieBlock);
    } else {
      avPlayerImage->Play();
    }
  } catch (const std::exception&) {
    mlog::error("Can't play video-file " + name);
    try {
      avPlayerImage->CloseMovie(true);
      avPlayerImage->OpenMovie(name, false, openMovieBlock);
    } catch (const std::exception& e) {
      mlog::error("Can't play video-file " + name + ": " + errorText(e));
    }
  }
  // The original waited 100 ms here for the open thread; the player's own
  // hand-overs make that wait unnecessary.
}

void TMyMediaCenter::stopImagePlaying() {
  if (imagePlayerInitialised == 1) avPlayerImage->Pause();
}

bool TMyMediaCenter::isImagePlaying() const {
  return imagePlayerInitialised == 1 && avPlayerImage->Playing() && !avPlayerImage->Paused();
}

void TMyMediaCenter::setImageCurrentTime(int64_t time) {
  try {
    if (avPlayerImage) avPlayerImage->setPosition(double(time) / kUnitsPerSecond);
  } catch (const std::exception& e) {
    mlog::error("setImageCurrentTime: " + errorText(e));
  }
}

void TMyMediaCenter::setImageCurrentTimeBefore(int64_t time) {
  // Makes the player if necessary, as this may be called before a file is set. The division by 10
  // turns 100 ns units into the microseconds the start time is given in.
  if (checkForPlayerImage() == 1) avPlayerImage->setStartTime(roundMediaTime(double(time) / 10));
}

int64_t TMyMediaCenter::getImageCurrentTime() const {
  if (!avPlayerImage) return 0;
  // The speed filter stretches the player's timeline, and dividing takes that out again: position
  // 15 s at a speed of 1.5 is reported as 10 s. getImageCurrentPos returns the undivided 15.
  return playerTime(avPlayerImage->Position() / avPlayerImageSpeed);
}

int64_t TMyMediaCenter::getImageCurrentTimeX() const {
  return avPlayerImage ? getImageCurrentTime() : -1;
}

double TMyMediaCenter::getImageCurrentPos() const {
  return avPlayerImage ? avPlayerImage->Position() : 0;
}

int64_t TMyMediaCenter::getImageDuration() const {
  return avPlayerImage ? playerTime(avPlayerImage->Duration()) : 0;
}

QString TMyMediaCenter::getImageStateStr() const {
  if (!avPlayerImage || !avPlayerImage->Playing()) return "STOPPED";
  return avPlayerImage->Paused() ? "PAUSED" : "PLAY";
}

void TMyMediaCenter::muteImage() {
  if (imagePlayerInitialised != 1) return;
  mlog::info("Mute Image");
  avPlayerImage->setVolume(0);
}

void TMyMediaCenter::changeSpeedForImage(double ratio) {
  double r = 1;
  const QString filter = speedFilterFor(ratio, &r);
  // Steps of up to 0.01 are ignored, so small fluctuations do not set a new filter each time. The
  // extra 1e-9 absorbs floating-point error, as 1.01 - 1.00 comes out slightly above 0.01.
  if (std::abs(r - avPlayerImageSpeed) <= 0.01 + 1e-9) return;
  avPlayerImageSpeed = r;
  mlog::info("Image Speed " + filter);
  if (avPlayerImage) avPlayerImage->setVideoFilters(filter);
}

void TMyMediaCenter::resetSpeedForImage() {
  // The speed is kept in hundredths, so this range means exactly 1 and there is no filter to
  // remove.
  if (avPlayerImageSpeed > 0.99 && avPlayerImageSpeed < 1.01) return;
  if (avPlayerImage) avPlayerImage->setVideoFilters(QString());
  avPlayerImageSpeed = 1;
  mlog::info("Reset Image Speed");
}

// ---- the view ------------------------------------------------------------------------------

void TMyMediaCenter::setMediaControlMediaVideo() {
  if (avPlayerControl && avPlayerVideo) avPlayerControl->setPlayer(avPlayerVideo.get());
}

void TMyMediaCenter::setMediaControlMediaImage() {
  // The view shows one player at a time; binding this one replaces the video player, and both can
  // go on playing.
  if (avPlayerControl && avPlayerImage) avPlayerControl->setPlayer(avPlayerImage.get());
}

void TMyMediaCenter::resetMediaControlMedia() {
  if (avPlayerControl) avPlayerControl->setPlayer(nullptr);
}

bool TMyMediaCenter::isMediaControlMediaVideo() const {
  return avPlayerControl && avPlayerVideo && avPlayerControl->player() == avPlayerVideo.get();
}

bool TMyMediaCenter::isMediaControlMediaImage() const {
  return avPlayerControl && avPlayerImage && avPlayerControl->player() == avPlayerImage.get();
}

bool TMyMediaCenter::isMediaControlVisible() const {
  // A view without a player counts as not visible, even if it is shown.
  return avPlayerControl && avPlayerControl->visible() && avPlayerControl->player();
}

void TMyMediaCenter::showMediaControl() {
  if (avPlayerControl && !avPlayerControl->visible()) avPlayerControl->setVisible(true);
}

void TMyMediaCenter::showMediaControlX() {
  if (!avPlayerControl) return;
  avPlayerControl->setVisible(true);
  avPlayerControl->bringToFront();
}

void TMyMediaCenter::hideMediaControl() {
  // On a second screen the view stays up. invisibleMediaControl hides it regardless.
  if (onSecondScreen || !avPlayerControl) return;
  avPlayerControl->setVisible(false);
}

void TMyMediaCenter::invisibleMediaControl() {
  if (avPlayerControl) avPlayerControl->setVisible(false);
}

void TMyMediaCenter::deactivateInterpolation(bool off) {
  if (avPlayerControl && videoPlayerKind != "OpenGL" && videoPlayerKind != "SDL")
    avPlayerControl->setInterpolationOff(off);
}

void TMyMediaCenter::setParent(QObject* panel) {
  if (!avPlayerControl) {
    // Only remembered; applyGeometry calls this method again once the view exists.
    playerParent = panel;
    return;
  }
  // The view stays in the video panel; the panel is what moves.
  if (panel && !avPlayerControl->hasParent()) {
    // The first parent stays: later calls, and calls with null, change nothing. viewParent keeps
    // it for recreateView.
    avPlayerControl->setParentPanel(panel);
    viewParent = panel;
  }
}

void TMyMediaCenter::repos(double x, double y) {
  if (!avPlayerControl) {
    playerPosX = x;
    playerPosY = y;
    return;
  }
  avPlayerControl->setPosition(x, y);
}

void TMyMediaCenter::resize(double width, double height, double scale) {
  if (!avPlayerControl) {
    playerWidth = width;
    playerHeight = height;
    playerScale = scale;
    return;
  }
  // With a view present the scale appears only in this log line; the size is passed on unscaled.
  mlog::info(QString("MediaPlayerControl.size %1x%2 Scale: %3").arg(width).arg(height).arg(scale));
  avPlayerControl->setWidth(width);
  avPlayerControl->setHeight(height);
}

void TMyMediaCenter::setWidth(double width) {
  if (!avPlayerControl) {
    playerWidth = width;
    return;
  }
  mlog::info(QString("MediaPlayerControl.setWidth %1").arg(width));
  avPlayerControl->setWidth(width);
}

void TMyMediaCenter::setHeight(double height) {
  if (!avPlayerControl) {
    playerHeight = height;
    return;
  }
  mlog::info(QString("MediaPlayerControl.setHeight %1").arg(height));
  avPlayerControl->setHeight(height);
}

double TMyMediaCenter::getVideoScreenWidth(double width, double height) const {
  if (!avPlayerVideo && !avPlayerImage) return width;
  int w = 0, h = 0;
  // The second track's picture size is asked first, and the first track's is used when there is no
  // image player or it has no width yet.
  if (avPlayerImage) {
    w = avPlayerImage->VideoWidth();
    h = avPlayerImage->VideoHeight();
  }
  if ((!avPlayerImage || w <= 0) && avPlayerVideo) {
    w = avPlayerVideo->VideoWidth();
    h = avPlayerVideo->VideoHeight();
  }
  if (w <= 0 || height <= 0 || width <= 0) return width;
  // The larger of the two reductions decides, so the picture fits the box in both directions.
  // 1920x1080 in 800x600 gives 1.8 and 2.4, hence a width of 800; in 800x400 it gives 2.7 and 2.4,
  // hence about 711.
  const double f = h / height, g = w / width;
  return w / std::max(f, g);
}

void TMyMediaCenter::logSizeAndPos() const {
  if (!avPlayerControl) {
    mlog::info("myResizeVideo: no control");
    return;
  }
  mlog::info(QString("myResizeVideo %1*%2 %3x%4")
                 .arg(roundMediaTime(avPlayerControl->width()))
                 .arg(roundMediaTime(avPlayerControl->height()))
                 .arg(roundMediaTime(avPlayerControl->x()))
                 .arg(roundMediaTime(avPlayerControl->y())));
}

// ---- sound output --------------------------------------------------------------------------

int TMyMediaCenter::getAudioDevice() const {
  // Before a device has been chosen for the player the answer is -1, the value that also selects
  // the default device.
  return avPlayerVideoInitialised && avPlayerVideo ? avPlayerVideo->AudioDevice() : -1;
}

QStringList TMyMediaCenter::getAudioDeviceNameList() const {
  return d.audioDeviceNames ? d.audioDeviceNames() : QStringList();
}

QString TMyMediaCenter::preferredAudioDevice() const {
  // A device picked during this run goes before the stored setting.
  if (!chosenAudioDevice.isEmpty()) return chosenAudioDevice;
  return d.storedAudioDevice ? d.storedAudioDevice() : QString();
}

void TMyMediaCenter::usePreferredAudioDevice() {
  const QString wanted = preferredAudioDevice();
  if (wanted.isEmpty() || !avPlayerVideo) return;
  const QStringList devices = getAudioDeviceNameList();
  // Looked up by name at the time of use, because a device's number can change when others are
  // plugged in or removed.
  const int index = int(devices.indexOf(wanted));
  if (index < 0) {
    // Unplugged since it was chosen: the system default plays.
    mlog::info("Audio device " + wanted + " not found, use the default");
    return;
  }
  avPlayerVideo->setAudioDevice(index);
  mlog::info(QString("Use audio device %1 of %2: %3").arg(index).arg(devices.size()).arg(wanted));
}

// Moves the first track to another sound device by rebuilding its player: note what was open and
// where, destroy the player, make a new one, select the device, reopen. Returns the name of the
// device in use, empty if there is none or if nothing has been played yet.
QString TMyMediaCenter::setAudioDevice(int nr) {
  useFFMPEGAudioPlayer = true;
  QString name;
  const QStringList known = getAudioDeviceNameList();
  if (nr >= 0 && nr < known.size()) chosenAudioDevice = known[nr];
  // Nothing has been opened so far, so there is nothing to rebuild. The choice is kept in
  // chosenAudioDevice and applied by usePreferredAudioDevice at the first play.
  if (!avPlayerVideoInitialised && !videoMusicMode) return name;
  const bool shown = isMediaControlMediaVideo();
  // The view must let go of the player before it is destroyed below; it is bound to the new one
  // further down.
  if (shown) resetMediaControlMedia();
  const bool fromMusic = videoMusicMode;
  bool wasOpen = false, wasPlaying = false;
  double position = 0;
  int64_t musicPosition = 0;
  if (fromMusic && mediaPlayerVideo) {
    const auto state = mediaPlayerVideo->state();
    if (state == IPlatformMediaPlayer::TState::Playing ||
        state == IPlatformMediaPlayer::TState::Stopped) {
      // A stopped music file counts as open too. It is reopened at its position but not started.
      wasOpen = true;
      musicPosition = mediaPlayerVideo->currentTime();
      wasPlaying = state == IPlatformMediaPlayer::TState::Playing;
      if (wasPlaying) mediaPlayerVideo->stop();
      mediaPlayerVideo->clear();
    }
  } else if (avPlayerVideo && avPlayerVideo->Playing()) {
    wasOpen = true;
    position = avPlayerVideo->Position();
    // Kept apart from wasOpen, so a paused movie is still paused on the new device.
    wasPlaying = !avPlayerVideo->Paused();
    if (wasPlaying) avPlayerVideo->Pause();
    mlog::info("setAudioDevice");
    avPlayerVideo->CloseMovie(true);
  }
  try {
    if (avPlayerVideo) avPlayerVideo->FreeAVPlayer();
    avPlayerVideo.reset();
    avPlayerVideo = makePlayer1();
    videoPlayerInitialised = 1;
    if (shown) setMediaControlMediaVideo();
    const QStringList devices = getAudioDeviceNameList();
    if (nr < devices.size()) avPlayerVideo->setAudioDevice(nr);
    const int device = avPlayerVideo->AudioDevice();
    name = device >= 0 && device < devices.size() ? devices[device] : QString();
    mlog::info(QString("Set audio device to %1 of %2: %3").arg(device).arg(devices.size()).arg(name));
    if (wasOpen) {
      // Music hands over its position as a start time before the opening, converted from 100 ns
      // units to microseconds; a movie is moved to its position in seconds afterwards.
      if (fromMusic) avPlayerVideo->setStartTime(roundMediaTime(double(musicPosition) / 10));
      // Opened paused, so no sound is heard from the wrong place before the position is set. Both
      // modes store avPlayerVideoFilename, so the name is right for music as well.
      openVideoName(true);
      if (fromMusic) {
        // From here on the TAVPlayer holds the music, and later calls such as stopVideoPlaying
        // have to reach it.
        videoMusicMode = false;
        avPlayerVideoInitialised = true;
      } else {
        avPlayerVideo->setPosition(position);
      }
      if (wasPlaying) avPlayerVideo->Play();
    }
  } catch (const std::exception& e) {
    mlog::error("setAudioDevice: " + errorText(e));
  }
  return name;
}

QString TMyMediaCenter::nextAudioDevice() {
  const int count = int(getAudioDeviceNameList().size());
  const int device = avPlayerVideo ? avPlayerVideo->AudioDevice() : -1;
  // Goes round the list: with three devices, -1 leads to 0, then 1, 2 and back to 0. An empty list
  // also gives 0.
  return setAudioDevice(device + 1 >= count ? 0 : device + 1);
}

// ---- durations -----------------------------------------------------------------------------

void TMyMediaCenter::initDurationGetter() {
  try {
    if (!avPlayerDurationGetter && d.createPlayer) {
      avPlayerDurationGetter = d.createPlayer("Duration");
      avPlayerDurationGetter->setDisableSubtitle(true);
    }
  } catch (const std::exception& e) {
    mlog::error("Can´t initialise DurationGetter: " + errorText(e));
  }
}

// Frees both players; measureWithPlayer creates its own again when it is next needed.
void TMyMediaCenter::resetDurationGetter() {
  mediaPlayerDurationGetter.reset();
  avPlayerDurationGetter.reset();
}

bool TMyMediaCenter::inDownloads(const QString& file) const {
  // Only a file really inside the downloads folder: the canonical path, so
  // that ".." in a downloaded playlist cannot reach outside it.
  const QString downloads = QFileInfo(appPathRef + "downloads").canonicalFilePath();
  const QString canonical = QFileInfo(file).canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist, so a missing folder or file gives
  // false. The added slash keeps a neighbour such as "downloads2" from matching.
  return !downloads.isEmpty() && !canonical.isEmpty() && canonical.startsWith(downloads + "/");
}

double TMyMediaCenter::measureWithPlayer(const QString& file) {
  if (!avPlayerDurationGetter) initDurationGetter();
  if (!avPlayerDurationGetter) throw std::runtime_error("no duration player");
  if (avPlayerDurationGetter->Playing()) avPlayerDurationGetter->CloseMovie(true);
  // Opened paused and blocking, so the file is neither played nor still loading when its duration
  // is read in the next step.
  avPlayerDurationGetter->OpenMovie(file, true, true);
  const double duration = avPlayerDurationGetter->Duration();
  avPlayerDurationGetter->CloseMovie(true);
  return duration;
}

// Tries the cheapest source first: the MPEG information of an audio file, then a probe, then
// opening the file in a player. Returns seconds, 0 for a file deleted here as too small, and -1
// when every attempt failed.
double TMyMediaCenter::getDurationGetter(const QString& stored) {
  const QString file = TFileUtils::adjustFilenameToOS(stored);
  mlog::info("getDuration for " + file);
  const QFileInfo info(file);
  const QString suffix = info.suffix().toLower();
  const bool media = suffix == "mp3" || suffix == "wav" || suffix == "mp4" || suffix == "avi";
  if (info.exists() && media && info.size() < 1000) {
    const QString size = TStringUtils::IntToStrFormated(info.size());
    // Deleting is limited to files inside the downloads folder. A small file elsewhere belongs to
    // the user and is only noted in the log.
    if (inDownloads(file)) {
      mlog::info("File was too small to be a mp3/mp4-file -> delete it (" + size + ")");
      QFile::remove(file);
      return 0;
    }
    mlog::info("Not sure if I can get duration as file is very small to be a mp3/mp4-file (" +
               size + ")");
  }
  if (TFileUtils::isAudio(file)) {
    const int seconds = TMediaDuration::mpegSeconds(file);
    mlog::info(QString("Duration (mpeginfo): %1").arg(seconds));
    // A result of 0 is no answer; the slower methods below get their turn.
    if (seconds > 0) return seconds;
  }
  try {
    const double probed = TMediaDuration::probeSeconds(file);
    if (probed <= 0) {
      const double measured = measureWithPlayer(file);
      mlog::info(QString("Duration (avPlayerDurationGetter)²: %1").arg(measured));
      return measured;
    }
    mlog::info(QString("Duration (mediaPlayerDurationGetter): %1").arg(probed));
    return probed;
  } catch (const std::exception& e) {
    mlog::info("Duration-Exception: " + errorText(e));
  }
  // Reached when the probe, or the player measurement following it, threw an exception. In the
  // second case the player is tried once more.
  try {
    const double measured = measureWithPlayer(file);
    mlog::info(QString("Duration (avPlayerDurationGetter): %1").arg(measured));
    return measured;
  } catch (const std::exception& e) {
    mlog::info("Duration-Exception: " + errorText(e));
  }
  return -1;
}

QString TMyMediaCenter::getDurationGetterStr(const QString& file) {
  const double duration = getDurationGetter(file);
  // -1 means unknown and gives an empty text; a duration of 0 is still formatted.
  if (duration <= -1) return QString();
  return TStringUtils::getDurationStrX(duration);
}

// ---- the alarm -----------------------------------------------------------------------------

void TMyMediaCenter::initAlarmSound(const QString& appPath) {
  if (alarmSoundInited) return;
  // Set before the attempt, so a failure is logged once and not tried again.
  alarmSoundInited = true;
  mlog::info("initAlarmSound");
  try {
    if (mediaPlayerAlarm)
      mediaPlayerAlarm->setFileName(
          TFileUtils::adjustFilenameToOS(appPath + "media" + "\\" + "AlarmSound.mp3"));
  } catch (const std::exception& e) {
    mlog::info("initAlarmSound-Exception: " + errorText(e));
  }
  mlog::info("initedAlarmSound");
}

void TMyMediaCenter::playAlarm() {
  if (!mediaPlayerAlarm || !mediaPlayerAlarm->hasMedia()) return;
  // Rewound first, so an alarm that has already sounded starts from the beginning.
  mediaPlayerAlarm->setCurrentTime(0);
  mediaPlayerAlarm->play();
}

// ---- log hook ------------------------------------------------------------------------------

void TMyMediaCenter::onLogEvent(TAVPlayer& sender, int level, const QString& text) {
  const bool video = &sender == avPlayerVideo.get();
  mlog::info(QString(video ? "AVPlayer-Video-Log: " : "AVPlayer-Image-Log: ") +
             QString::number(level) + " " + text);
  // The text is lowered before comparing, so the spelling of the message in capitals does not
  // matter. Other log lines end here.
  if (!text.toLower().contains("hwaccel initialisation returned error")) return;
  // The player's thread logs this; the switch and the players belong to
  // the main thread.
  TMainThread::queue([this] {
    mlog::info("Deactivate HardwareAccelaration");
    if (d.hardwareFailed) d.hardwareFailed();
    // Switches off both existing players and, through hwAccelerate, those made later.
    setVideoHWAccelerated(false);
  });
}
