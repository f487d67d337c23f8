/*
 * Moves the video panel between the main window and a second-screen window, toggles the lyrics
 * when there is one display, and reopens stalled media at the position they had reached. Double
 * click, closing the second window and its key all end in pVideoDblClick(), which flips the media
 * center's second-screen flag and then calls moveOut() or moveBack(). Which windows exist and how
 * they are laid out is left to the ports, while the player's display flags decide whether the
 * media control is brought to the front.
 */
#include "media/video_panel.h"

#include "media/media_center_port.h"
#include "media/play_list.h"
#include "media/playlist_player.h"

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"

TVideoPanel::TVideoPanel(IMediaCenter& center, TPlaylistPlayer& player, TVideoPanelPorts ports)
    : center(center), player(player), p(std::move(ports)) {}

// With several displays each accepted call swaps the video's window. With one display a double
// click on the video toggles the lyrics instead, but a call from the main window still swaps.
void TVideoPanel::pVideoDblClick(TSender sender) {
  const int screens = p.screenCount ? p.screenCount() : 1;
  if (screens > 1 || sender == TSender::mainWindow) {
    // Closing the second window passes no sender: only while it holds the video.
    if (sender == TSender::none && !center.videoOnSecondScreen()) return;
    mlog::info("Current Video/Image-Position " +
               TStringUtils::IntToStrFormated(center.getVideoCurrentTimeX()) + "/" +
               TStringUtils::IntToStrFormated(center.getImageCurrentTimeX()));
    // The flag is flipped before any window is touched. With several displays, a close reported
    // through secondClosed() while moveBack() closes the window then finds it cleared and returns
    // above, instead of moving the panel out again.
    center.setVideoOnSecondScreen(!center.videoOnSecondScreen());
    if (center.videoOnSecondScreen()) moveOut();
    else moveBack();
    return;
  }
  // One display: the memo shows or hides the lyrics.
  if (displayedLyrics.isEmpty()) {
    isDisplayedLyrics = false;
    if (p.showNextMediaInfo) p.showNextMediaInfo();
  } else if (isDisplayedLyrics) {
    if (p.hideMemo) p.hideMemo();
    isDisplayedLyrics = false;
  } else {
    if (p.showLyrics) p.showLyrics(displayedLyrics);
    isDisplayedLyrics = true;
  }
}

// Fullscreen is left first, then the window is made or reused, placed on its display and given the
// panel. The media can be resized only after that, because movePanelToSecond() returns the client
// size it needs.
void TVideoPanel::moveOut() {
  if (p.inFullscreen && p.inFullscreen() && p.leaveFullscreen) p.leaveFullscreen();
  if (!p.secondExists()) p.createSecond();
  else p.setSecondNoResize(true);
  const int screens = p.screenCount ? p.screenCount() : 1;
  const int current = p.currentDisplay ? p.currentDisplay() : 0;
  // Takes the other display: from display 0 of two it goes to 1, from display 1 to 0. With a
  // single display the target is 0, the one in use.
  const int target = screens >= 2 && current == 0 ? 1 : 0;
  p.showSecondOn(p.screenGeometry(target));
  const QSize client = p.movePanelToSecond();
  if (player.displayVideo || player.displayVideo2) {
    if (p.raisePanel) p.raisePanel();
    center.showMediaControlX();
  }
  if (p.sizeImageControlLikePanel) p.sizeImageControlLikePanel();
  center.resize(client.width(), client.height(), 1);
  const QRect bounds = p.screenGeometry(target);
  mlog::info(QString("myResizeVideo2nd %1/%2*%3/%4 %5x%6")
                 .arg(client.width())
                 .arg(client.width())
                 .arg(client.height())
                 .arg(client.height())
                 .arg(bounds.left())
                 .arg(bounds.top()));
  center.logSizeAndPos();
  // A reused window was barred from resizing above; the bar is lifted once panel and media have
  // their size.
  p.setSecondNoResize(false);
  if (p.showTrainingsPage) p.showTrainingsPage();
}

// The panel leaves the second window before that window is closed, so closing does not take the
// panel along. Without a second window there is nothing to undo.
void TVideoPanel::moveBack() {
  if (!p.secondExists()) return;
  p.movePanelBack();
  p.closeSecond();
  if (p.showPlayerTab) p.showPlayerTab();
  if (player.displayVideo || player.displayVideo2) {
    if (p.raisePanel) p.raisePanel();
    center.showMediaControlX();
  }
}

// Passes mainWindow as sender, so the shortcut swaps the window even when one display is left,
// where a double click on the video would toggle the lyrics.
void TVideoPanel::secondKeyUp(int key, bool onlyCtrl) {
  if (onlyCtrl && (key == 70 || key == 102)) pVideoDblClick(TSender::mainWindow);
}

void TVideoPanel::secondResized(const QSize& client) {
  if (player.displayVideo || player.displayVideo2) {
    if (p.raisePanel) p.raisePanel();
    center.showMediaControlX();
  }
  if (p.sizeImageControlLikePanel) p.sizeImageControlLikePanel();
  center.resize(client.width(), client.height(), 1);
  mlog::info(QString("myResizeVideo2nd(Resize) %1*%2").arg(client.width()).arg(client.height()));
  center.logSizeAndPos();
}

// File and position are read before clearVideoFile(), since they describe the media being closed.
// The player's count of ticks without movement starts again at 0, so that the reopened video is
// not taken for stalled at once. With counted set the log shows the number of this attempt: a
// counter of 2 logs "(3)" and then becomes 3.
void TVideoPanel::replayVideo(bool counted) {
  if (!center.isVideoPlaying()) return;
  const QString file = center.getVideoFile();
  const int64_t time = center.getVideoCurrentTime();
  mlog::info(counted ? QString("Replay Video %1 (%2)").arg(file).arg(replayCountVideo + 1)
                     : "Replay Video " + file);
  center.clearVideoFile();
  center.setVideoFileWithStart(file, time);
  player.sameVideoMediaTime = 0;
  center.playVideo();
  if (player.displayVideo) {
    center.setMediaControlMediaVideo();
    if (p.playerTabActive && p.playerTabActive()) center.showMediaControl();
  }
  if (counted) ++replayCountVideo;
}

// Works like replayVideo() for the second player, except that the position is handed over before
// the file is set, and the sound is muted again before playing. displayVideo2 tells whether this
// player's picture is on show.
void TVideoPanel::replayImage(bool counted) {
  if (!center.isImagePlaying()) return;
  const QString file = center.getImageFile();
  const int64_t time = center.getImageCurrentTime();
  mlog::info(counted ? QString("Replay Image %1 (%2)").arg(file).arg(replayCountImage + 1)
                     : "Replay Image");
  center.clearImageFile();
  center.setImageCurrentTimeBefore(time);
  center.setImageFile(file);
  center.muteImage();
  player.sameImageMediaTime = 0;
  center.playImage();
  if (player.displayVideo2) {
    center.setMediaControlMediaImage();
    if (p.playerTabActive && p.playerTabActive()) center.showMediaControl();
  }
  if (counted) ++replayCountImage;
}

void TVideoPanel::cbPlayDynamicVideoSpeedChange(bool fromUser) {
  mlog::info(QString("cbPlayDynamicVideoSpeedChange ") + (useDynamicVideoSpeed ? "true" : "false"));
  if (fromUser && p.configurationChanged) p.configurationChanged();
  // Acts only when the switch is off during a route ride: the video is stopped, put back to its
  // own speed and started again. Switching on changes nothing here.
  if (p.routeRide && p.routeRide() && !useDynamicVideoSpeed) {
    center.stopImagePlaying();
    center.resetSpeedForImage();
    center.playImage();
  }
}

// The tests run from strongest to weakest: a picture already loaded silences both hints, and
// without a workout listsEmpty is not looked at.
QString TVideoPanel::playerHint(bool workoutLoaded, bool listsEmpty) const {
  if (player.firstRealImageLoaded) return QString();
  if (!workoutLoaded)
    return translation::get(2266,
                            "This dialog is to display your media-content for your workout to "
                            "train with. Currently no media-files is loaded. Please open it with "
                            "the green buttons on startpage.");
  if (!listsEmpty) return QString();
  return translation::get(2276,
                          "This dialog is to display your media-content for your workout to train "
                          "with. Your current exercise won´t contain any media-data so this "
                          "display is empty.");
}
