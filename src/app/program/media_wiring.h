#pragma once
// The media in the running program: the media center with its view, the
// playback of the workout's playlists on the tool timer's player job, the
// video panel on the "tiPlayer" tab with its picture control and hint, the
// second screen behind the display list, the ride's media link and the
// display duties' route video. main() builds it once the ride exists.

#include "app/display/ride_duty_ports.h"
#include "app/ride/ride_ports.h"

#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QWidget;
class TExercisePanel;
class TMainLayout;
class TMyMediaCenter;
class TMediaViewHost;
class TPageController;
class TPlayList;
class TPlaylistPlayer;
class TRideProgram;
class TSecond;
class TShellContext;
class TSpindoraF;
class TToolTimerDispatcher;
class TVideoPanel;

// The displays the second screen chooses from (the program's: Qt's screens).
struct TScreenList {
  std::function<int()> count;
  std::function<QRect(int index)> geometry;
  // The display the main window is on.
  std::function<int()> windowDisplay;
  static TScreenList ofApplication(QWidget* window);
};

class TMediaWiring : public IRideMedia, public IMediaPort {
public:
  struct TDeps {
    TShellContext& context;
    TSpindoraF& window;
    TMainLayout& layout;
    TPageController& pages;
    TToolTimerDispatcher& dispatcher;
    TRideProgram& ride;
    TExercisePanel& exercisePanel;
    TPlayList& playList;
    std::unique_ptr<TPlayList>& playList2;
    TScreenList screens;
    std::function<qint64()> nowMs;
  };
  explicit TMediaWiring(TDeps deps);
  ~TMediaWiring() override;
  TMediaWiring(const TMediaWiring&) = delete;
  TMediaWiring& operator=(const TMediaWiring&) = delete;

  TMyMediaCenter& center() { return *center_; }
  TPlaylistPlayer& player() { return *player_; }
  TVideoPanel& panel() { return *panel_; }
  QWidget* pVideo() const { return pVideo_; }
  QWidget* playerPage() const { return page_; }
  // The logical size of the tab control's page on screen, which the player
  // page gets when it shows (a hidden page keeps an old size).
  QSizeF tabPageSize() const;
  TSecond* second() const { return second_.get(); }
  qint64 nowMs() const { return d.nowMs(); }
  // Ctrl+F on the main window.
  void toggleSecondScreen();
  // The player tab opened (tiPlayerClick).
  void tiPlayerClick();
  // Run first when the player tab opens: the player takes the playlists
  // back from the editor (playListOwner 0).
  std::function<void()> playerOpened;
  // The loader opened a workout's playlists (workoutFile: from the
  // workout's own playlist file).
  void playListsOpened(bool workoutFile);
  // The loaded workout's start picture, when it names one, in the video
  // panel (a missing file is logged only).
  void showWorkoutPicture(const QString& file);
  // Lays the player tab out again (the video panel and the page around it).
  void placePanel();
  // "Play" of the play files' context menu: the file plays in the music and
  // video player (a video in the panel on the player tab, a picture in the
  // picture control) outside the playlists; the next ride's start ends it.
  void previewPlayFile(const QString& file);
  // "Stop Play": the previewed file stops.
  void stopPreview();

  // The player page's part of the playback's display (filled by the page).
  struct TPageHooks {
    std::function<void(int list, double duration, bool resetTrack)> showDuration;
    std::function<void(int list, double position, double duration)> showPosition;
    std::function<void(bool playing)> showPlayerState;
    std::function<void(const QString& file, int seconds)> knownDuration;
    // The video panel's logical rectangle in the player area on a page of
    // that logical size; unset: the whole page.
    std::function<QRectF(float width, float height)> videoArea;
    std::function<void()> listsOpened;
    // "Stop Play" of the play files' context menu offered or not.
    std::function<void(bool enabled)> stopPlayEnabled;
  };
  TPageHooks pageHooks;

  // IRideMedia.
  void initAlarmSound() override;
  void playAlarm() override;
  bool syncWithRide() const override;
  void startPlayer(const TControlId& sender) override;
  void pausePlayer(const TControlId& sender) override;
  void resetMediaPlayer() override;
  void previewEnded() override;
  void syncPlayListsToExerciseTime() override;
  void openPlayerPageIfNeeded() override;
  void legStarted(int seqNr, int legNr) override;
  void hideMediaControl() override;
  bool routeVideoShown() const override;
  void clearImageFile() override;
  void forgetPlayPositions() override;
  void showImage(const QString& filename) override;
  void markRealImageLoaded() override;
  void playlistEndReached() override;

  // IMediaPort: the route video for the display duties.
  bool routeVideoPlaying() const override;
  qint64 imageCurrentTime() const override;
  double imageCurrentPos() const override;
  void setImageCurrentTime(qint64 time) override;
  void resetSpeedForImage() override;
  void changeSpeedForImage(double factor) override;
  double imageSpeed() const override;
  double routeVideoOffset() const override;
  bool endReached2() const override;
  void movePlayDurationStart2(double seconds) override;

private:
  // The video panel placed by the layout among the player area's controls.
  void bindPanel();
  void makeCenter();
  void makePlayer();
  void makePanel();
  // False when the file holds no picture.
  bool showPicture(const QString& file);
  // The shown picture scaled to the panel's size.
  void fitPicture();
  void drawHint();
  // The hint for an empty panel is due: no real picture came, and no clip
  // shows, whose view it would lie over.
  bool hintDue() const;
  void tick();
  // The previewed file is asked to play until the player reports it plays.
  void playPreview(int triesLeft);
  void setStopPlayEnabled(bool enabled);

  TDeps d;
  std::unique_ptr<TMediaViewHost> viewHost_;
  std::unique_ptr<TMyMediaCenter> center_;
  std::unique_ptr<TPlaylistPlayer> player_;
  std::unique_ptr<TVideoPanel> panel_;
  std::unique_ptr<TSecond> second_;
  QWidget* page_ = nullptr;
  QWidget* pVideo_ = nullptr;
  QLabel* imageControl_ = nullptr;
  // The picture the picture control shows, at its own size; null while it
  // shows the hint for an empty panel.
  QPixmap picture_;
  QObject* pageFilter_ = nullptr;
  // placePanel runs once more for a page its own layout resized.
  bool placingAgain_ = false;
  // Calls queued for a later pass of the main thread end with the wiring.
  std::unique_ptr<QObject> later_;
  int lastSeqNr_ = -1;
  // Counts the previews and their ends: a later play request of an ended
  // preview is dropped.
  int previewRun_ = 0;
};
