/*
 * Turns the media center's player states into text, once for the log and once for two lines on the
 * page. Both paths read fresh snapshots through ports.media, and unset ports are skipped or give
 * an empty value. The replay handlers only pass the click on.
 */
#include "app/settings/debug_page.h"

#include "foundation/mlog.h"
#include "foundation/string_utils.h"

namespace {

QString flags(std::initializer_list<bool> values) {
  QStringList texts;
  for (bool value : values) texts << TStringUtils::BoolToStr(value);
  return texts.join('/');
}

}  // namespace

void TDebugPage::logPerformanceInfo() const {
  // The report needs the port to be set and to answer true; the log level is tested before the
  // players are read, so a silent log costs no state queries.
  if (!ports.performanceInfoExists || !ports.performanceInfoExists()) return;
  if (mlog::infoLevel == 0 || !ports.media) return;
  const TPlayerState video = ports.media->videoPlayer();
  const TPlayerState image = ports.media->imagePlayer();
  mlog::info("current Video-Settings: " +
             flags({video.displayImage, video.displayVideo, video.isPause, video.playing}) + " " +
             flags({image.displayImage, image.displayVideo, image.isPause, image.playing}) + " " +
             flags({ports.media->mediaControlVisible(), ports.media->mediaControlMediaVideo(),
                    ports.media->mediaControlMediaImage()}));
  mlog::info("Timer-Interval: " +
             QString::number(ports.toolTimerInterval ? ports.toolTimerInterval() : 0));
  mlog::info(ports.performanceReport ? ports.performanceReport() : QString());
}

QString TDebugPage::playerLine(const TPlayerState& s, bool withAudio) {
  QString word = "Nothing ";
  // The first match wins: a paused player reads "Pause" whatever it displays, and video goes
  // before audio and image. Without withAudio an audio state falls through to the image test.
  if (s.isPause) word = "Pause ";
  else if (s.displayVideo) word = "Video ";
  else if (withAudio && s.displayAudio) word = "Audio ";
  else if (s.displayImage) word = "Image ";
  return word + " " + s.stateText + "  " + TStringUtils::IntToStrFormated(s.position) + "/" +
         TStringUtils::IntToStrFormated(s.duration) + " " + s.file;
}

void TDebugPage::btDebugCheckClick() {
  if (!ports.media) return;
  lDebugPlayerVideo = playerLine(ports.media->videoPlayer(), true);
  lDebugPlayerImage = playerLine(ports.media->imagePlayer(), false);
}

void TDebugPage::btDebugPlayVideoClick() const {
  if (ports.replayVideo) ports.replayVideo();
}

void TDebugPage::btDebugPlayImageClick() const {
  if (ports.replayImage) ports.replayImage();
}
