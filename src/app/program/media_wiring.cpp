/*
 * Joins the media center, the playlists' player and the video panel to the ride, the pages, the
 * layout and the configuration. They are built in the order center, player, panel, because each
 * takes the earlier ones by reference. After that the tool timer's job drives the player through
 * tick(), and the player calls back through its ports for the ride's state, pictures and page
 * hooks. Clips and pictures share pVideo_: imageControl_ lies in it, and picture_ keeps the
 * unscaled picture for every later fit. The player's firstRealImageLoaded flag decides, with its
 * video flags, whether the hint for an empty panel may be drawn.
 */
#include "app/program/media_wiring.h"

#include "app/display/exercise_panel.h"
#include "app/display/leg_texts.h"
#include "app/layout/main_layout.h"
#include "app/ride/view/ride_program.h"
#include "app/shell/page_controller.h"
#include "app/shell/shell_context.h"
#include "app/shell/spindora_f.h"
#include "app/shell/tool_timer.h"
#include "media/av_media_player.h"
#include "media/engine/av_player.h"
#include "media/engine/media_engine.h"
#include "media/media_center.h"
#include "media/play_list.h"
#include "media/playlist_player.h"
#include "media/video_panel.h"
#include "media/views/media_control.h"
#include "model/workout/exercise.h"
#include "model/workout/leg.h"

#include "ui/logical_geometry.h"
#include "ui/event_watch.h"
#include "ui/tab_control.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>

namespace {
// With 100 ms between tries, 50 tries mean 49 waits, so a file that does not start is given up
// after about 4.9 seconds.
constexpr int kPreviewTries = 50;
}  // namespace

// Each function asks Qt anew at every call, so a screen plugged in or removed later is seen. The
// window is kept as a bare pointer and must outlive the list.
TScreenList TScreenList::ofApplication(QWidget* window) {
  TScreenList list;
  list.count = [] { return int(QGuiApplication::screens().size()); };
  list.geometry = [](int index) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    // An index outside the list gives an empty rectangle, so a caller may ask for a screen that
    // has just gone.
    return index >= 0 && index < screens.size() ? screens[index]->geometry() : QRect();
  };
  list.windowDisplay = [window] {
    return window && window->screen() ? int(QGuiApplication::screens().indexOf(window->screen()))
                                      : 0;
  };
  return list;
}

// later_ is the context object of the queued calls and preview timers. Qt drops what is still
// pending for it once it is destroyed, so nothing late runs on a wiring that is gone.
TMediaWiring::TMediaWiring(TDeps deps) : d(std::move(deps)), later_(std::make_unique<QObject>()) {
  makeCenter();
  makePlayer();
  makePanel();
  // The ride and the exercise panel get this object only now: their calls go straight to player_
  // and center_ without a null test.
  d.ride.setMedia(this);
  d.exercisePanel.attachMedia(this);
  d.dispatcher.setJob(TToolTimerJob::player, [this] { tick(); });
  d.dispatcher.setPlayListsContainVideo([this] { return player_->playListsContainVideo(); });
  d.pages.setTabHandler("player", [this] { tiPlayerClick(); });
  d.layout.screenViews().ports.recreateVideoView = [this] { center_->recreateView(); };
}

// Takes back each link the constructor made before the parts behind it go, since the lambdas hold
// this pointer and the dispatcher, pages and layout would otherwise go on calling them.
TMediaWiring::~TMediaWiring() {
  d.context.toolTimer.playerTimerEnabled = false;
  d.dispatcher.setJob(TToolTimerJob::player, {});
  d.dispatcher.setPlayListsContainVideo({});
  d.pages.setTabHandler("player", {});
  d.layout.screenViews().ports.recreateVideoView = {};
  d.exercisePanel.attachMedia(nullptr);
  d.ride.setMedia(nullptr);
  // Otherwise closing the second window during the teardown would still call into panel_.
  if (second_) second_->onClose = nullptr;
  // The view forgets its player before the players go.
  center_.reset();
}

void TMediaWiring::makeCenter() {
  TConfigList& config = d.context.configList;
  TMediaCenterDeps deps;
  // The engine is asked for inside the call, not here, so filling in these functions does not
  // itself load the media module.
  deps.createPlayer = [](const QString& name) { return mediaEngine().createPlayer(name); };
  deps.createPlatformPlayer = [] {
    return std::make_unique<TAVMediaPlayer>([] { return mediaEngine().createPlayer("Music"); });
  };
  viewHost_ = std::make_unique<TMediaViewHost>();
  // panel_ does not exist yet at this point; the lambda reads it at the double click, after
  // makePanel has filled it.
  viewHost_->onDoubleClick = [this] { panel_->pVideoDblClick(TVideoPanel::TSender::video); };
  deps.viewHost = viewHost_.get();
  deps.audioDeviceNames = [] { return mediaEngine().audioDeviceNames(); };
  deps.processorCount = QThread::idealThreadCount();
  deps.appPathRef = d.context.folders.appPathRef;
  // The center gets this setting when it is built, so the stored false counts from the next start,
  // which is why the message asks for one.
  deps.hardwareFailed = [this] {
    d.context.configList.storeBooleanValue("VideoHardwareAccelerated", false);
    d.context.shell.configSaveBits |= 1;
    d.context.questions.showInfo(
        translation::get(2758, "We had to deactivate the hardware-acceleration for "
                               "Music/Video-Player. Please restart Spindora once to get the "
                               "video displayed also."),
        TInfoType::information);
  };
  // Reads the configuration at each call, so a player chosen later is seen, while the constructor
  // below gets only the value of this moment.
  deps.videoPlayer = [this] {
    return d.context.configList.getStringValue("VideoPlayer", "Standard+", false);
  };
  deps.showViewLater = [this] {
    // Queued, so the view is shown from the event loop after the center's current call has
    // returned, not in the middle of it.
    QMetaObject::invokeMethod(
        later_.get(), [this] { center_->showMediaControl(); }, Qt::QueuedConnection);
  };
  deps.storedAudioDevice = [this] {
    return d.context.configList.getStringValue("AudioDevice", "", false);
  };
  center_ = std::make_unique<TMyMediaCenter>(
      deps, config.getBooleanValue("VideoHardwareAccelerated", true),
      config.getBooleanValue("FFMPEGAudioPlayer", false),
      config.getStringValue("VideoPlayer", "Standard+", false));
  center_->muteImage();
  center_->openMovieBlock =
      config.getBooleanValue("VideoOpenBlockMode", TMyMediaCenter::openMovieBlockOSDefault);
}

// The ports hold a reference to the ride's state and read it live at each call, so they see leg
// and sequence changes without being told. The ride must therefore outlive player_.
void TMediaWiring::makePlayer() {
  TRideState& s = d.ride.state();
  TPlaylistPlayerPorts ports;
  ports.list = [this](int list) -> TPlayList* {
    // List 1 is the main playlist; any other number means the second one, which may be null.
    return list == 1 ? &d.playList : d.playList2.get();
  };
  ports.legDurationRest = [&s] { return s.legDurationRest; };
  ports.legRuns = [&s] { return s.curLeg != nullptr; };
  ports.curLegNr = [&s] { return s.curLegNr; };
  ports.curGpxData = [&s] { return s.curGpxData; };
  ports.useOfGPXData = [&s] { return s.useOfGPXData.load(); };
  ports.exerciseDurationGonePlanned = [&s] { return s.exerciseDurationGonePlanned; };
  // Without a current sequence or workout there is nothing to describe, and the player gets
  // nullopt instead of an empty sequence.
  ports.currentSequence = [&s]() -> std::optional<TPlayerSequence> {
    if (!s.curSeq || !s.exercise) return std::nullopt;
    TPlayerSequence sequence;
    for (const auto& leg : s.curSeq->legList) sequence.legDurations.push_back(leg->duration);
    sequence.hasRoutePoints = s.curSeq->gpxList != nullptr;
    // Sequence numbers count from 0: with three sequences, number 2 is the last, as 2 >= 3 - 1. A
    // number beyond the end counts as last too.
    sequence.lastSequence = s.curSeqNr >= int(s.exercise->sequenceList.size()) - 1;
    return sequence;
  };
  ports.legInfoForBpm = [this, &s](int bpm) {
    if (!s.curLeg || !s.exercise) return;
    TUpdateLabelList& labels = d.context.updateLabelList;
    const bool race = s.exercise->exerciseType == TExerciseType::RACE;
    // Works on the text that is shown now and queues a new one only if it differs, so a repeated
    // tempo causes no label updates.
    const QString shown = labels.getCurrentText("lLegInfo");
    const QString text = TLegTexts::legInfoForMedia(shown, s.curLeg->rpm, bpm, race);
    if (text != shown) labels.addNewElement("lLegInfo", text);
  };
  ports.checkStartPossible = [] { return true; };
  // The player's own buttons go through the ride's start and pause handlers, so the ride runs and
  // halts with the player; the name passed tells which button asked.
  ports.startRide = [this] { d.ride.rideStart().btPlayClickInner("btPlayerPlay"); };
  ports.pauseRide = [this] { d.ride.pause().btPauseClickX("btPlayerPause"); };
  ports.showPicture = [this](const QString& file) { showPicture(file); };
  ports.hidePicture = [this] {
    if (imageControl_) imageControl_->hide();
  };
  ports.playerTabActive = [this] { return d.pages.getActivePanel() == "tiPlayer"; };
  ports.openPlayerTab = [this] { d.pages.showPanel("tiPlayer"); };
  ports.showError = [this](const QString& text) {
    d.context.questions.showInfo(text, TInfoType::error);
  };
  ports.toolTimerIntervalMs = [this] {
    // player_ is assigned only after the TPlaylistPlayer constructor returns, so this port must
    // not be called from inside it. The period is worked out at each call because the lists can
    // gain or lose video.
    return toolTimerPeriods(player_->playListsContainVideo(), d.context.toolTimer.useOfGPXData,
                            d.context.toolTimer.slowHardware)
        .interval;
  };
  ports.timerEnabledChanged = [this](bool enabled) {
    d.context.toolTimer.playerTimerEnabled = enabled;
  };
  ports.replayImage = [this] { panel_->replayImage(true); };
  // The page's hooks are tested at each call, not when the port is made, so the page may set them
  // later or leave them empty.
  ports.showDuration = [this](int list, double duration, bool resetTrack) {
    if (pageHooks.showDuration) pageHooks.showDuration(list, duration, resetTrack);
  };
  ports.showPosition = [this](int list, double position, double duration) {
    if (pageHooks.showPosition) pageHooks.showPosition(list, position, duration);
  };
  ports.showPlayerState = [this](bool playing) {
    if (pageHooks.showPlayerState) pageHooks.showPlayerState(playing);
  };
  ports.knownDuration = [this](const QString& file, int seconds) {
    if (pageHooks.knownDuration) pageHooks.knownDuration(file, seconds);
  };
  player_ = std::make_unique<TPlaylistPlayer>(*center_, std::move(ports), d.nowMs);
  // A workout read for riding ticks "Sync".
  player_->sync = true;
}

void TMediaWiring::makePanel() {
  page_ = d.window.page("tiPlayer");
  // Owned by whichever window is its parent: first the player page, later perhaps the second
  // window. It has to be moved back before that window is destroyed, or it would be deleted along
  // with it.
  pVideo_ = new QWidget(page_);
  pVideo_->setObjectName("pVideo");
  pVideo_->setAutoFillBackground(true);
  QPalette palette = pVideo_->palette();
  // An opaque dark grey; drawHint fills with the same colour, so the hint has no visible edge
  // against the panel.
  palette.setColor(QPalette::Window, QColor::fromRgba(0xFF272727u));
  pVideo_->setPalette(palette);
  imageControl_ = new QLabel(pVideo_);
  imageControl_->setObjectName("ImageControl");
  imageControl_->setAlignment(Qt::AlignCenter);
  // Around a picture the panel's colour, never what lies under the control
  // (the last frame of a clip its view still holds).
  imageControl_->setAutoFillBackground(true);
  imageControl_->setPalette(palette);
  imageControl_->hide();
  pVideo_->lower();
  // Placed with the player's controls in the player area, whose layout
  // gives it its room; its owner shows and hides it.
  bindPanel();
  // The panel keeps the player area's size.
  pageFilter_ = new TEventWatch(page_, QEvent::Resize, [this] { placePanel(); });
  page_->installEventFilter(pageFilter_);
  center_->setParent(pVideo_);

  TVideoPanelPorts ports;
  ports.screenCount = d.screens.count;
  ports.screenGeometry = d.screens.geometry;
  ports.currentDisplay = d.screens.windowDisplay;
  ports.inFullscreen = [this] { return d.layout.screenViews().viewFlags().inFullscreenMode; };
  ports.leaveFullscreen = [this] {
    if (d.layout.menu()) d.layout.menu()->resetFullScreen();
  };
  ports.secondExists = [this] { return second_ != nullptr; };
  ports.createSecond = [this] {
    // A new window replaces any earlier one and gets its callbacks here. onClose is the one the
    // destructor clears again.
    second_ = std::make_unique<TSecond>();
    second_->onClose = [this] { panel_->secondClosed(); };
    second_->onKeyUp = [this](int key, Qt::KeyboardModifiers modifiers) {
      // Compared for equality, so only Ctrl alone counts; Ctrl+Shift arrives as false.
      panel_->secondKeyUp(key, modifiers == Qt::ControlModifier);
    };
    // While the panel is on the second window, placePanel leaves it alone, so this handler has to
    // keep it at the window's size.
    second_->onResize = [this] {
      pVideo_->setGeometry(second_->rect());
      panel_->secondResized(second_->size());
    };
  };
  ports.setSecondNoResize = [this](bool noResize) {
    if (second_) second_->noResize = noResize;
  };
  ports.showSecondOn = [this](const QRect& bounds) {
    // The maximized state is dropped first so that the new geometry takes hold; showMaximized then
    // fills the screen on which the bounds lie.
    second_->setWindowState(Qt::WindowNoState);
    second_->setGeometry(bounds);
    second_->showMaximized();
  };
  ports.closeSecond = [this] { second_->close(); };
  ports.movePanelToSecond = [this] {
    // The second window holds it: the page's layout leaves it there.
    d.layout.adapter().bind("pVideo", nullptr);
    // Qt hides a widget whose parent changes, hence the show() further down.
    pVideo_->setParent(second_.get());
    pVideo_->setGeometry(second_->rect());
    pVideo_->show();
    return second_->size();
  };
  ports.movePanelBack = [this] {
    // The parent has to change first: placePanel goes by it to tell whether the panel is still on
    // the second window, and would leave the panel's geometry untouched otherwise.
    pVideo_->setParent(page_);
    bindPanel();
    placePanel();
    pVideo_->show();
  };
  ports.raisePanel = [this] {
    pVideo_->show();
    pVideo_->raise();
  };
  ports.sizeImageControlLikePanel = [this] {
    imageControl_->setGeometry(pVideo_->rect());
    fitPicture();
  };
  ports.showTrainingsPage = [this] { d.pages.showPanel("tiTrainings"); };
  ports.showPlayerTab = [this] { d.pages.showPanel("tiPlayer"); };
  ports.routeRide = [this] { return d.ride.state().useOfGPXData > 0; };
  ports.configurationChanged = [this] { d.context.shell.configSaveBits |= 1; };
  ports.playerTabActive = [this] { return d.pages.getActivePanel() == "tiPlayer"; };
  panel_ = std::make_unique<TVideoPanel>(*center_, *player_, std::move(ports));
  panel_->useDynamicVideoSpeed =
      d.context.configList.getBooleanValue("DynamicVideo", TVideoPanel::useDynamicVideoSpeedDefault);
  panel_->cbPlayDynamicVideoSpeedChange(false);
  // Has to come after panel_ is made, because placing the panel may draw the hint, whose text
  // comes from panel_.
  placePanel();
}

// Used at the start and again when the panel returns from the second window, since moving it there
// binds the name to nothing.
void TMediaWiring::bindPanel() {
  TGeometryStore& store = d.layout.store();
  store.setParent("pVideo", "rPlayer");
  store.setPlacedOnly("pVideo");
  d.layout.adapter().bind("pVideo", pVideo_);
}

// The page size in logical units, that is widget pixels divided by the zoom: 1200 pixels at zoom
// 1.5 give 800. A zoom of 0 or less counts as 1. The page shown now comes first, then the player
// page, and if that has no size either, the layout's stored values.
QSizeF TMediaWiring::tabPageSize() const {
  const double zoom = d.layout.scale().zoom() > 0 ? d.layout.scale().zoom() : 1;
  const QWidget* shown = d.window.tabControl() ? d.window.tabControl()->currentWidget() : nullptr;
  const QWidget* page = shown ? shown : page_;
  if (page && !page->size().isEmpty()) return QSizeF(page->width() / zoom, page->height() / zoom);
  // A tab control not shown since the window's last resize: its place in
  // the window's layout.
  return QSizeF(d.layout.store().width("TabControl"), d.layout.frame().getTabHeight());
}

// Lays out the player page and fits the panel into the area the page leaves for video. The page
// hook works in logical units; physicalRect turns its answer back into pixels.
void TMediaWiring::placePanel() {
  if (!pVideo_) return;
  // While the second window holds the video the player page is laid out all
  // the same (the ride panel, the lists and the controls follow the window);
  // only the panel stays where that window put it.
  const bool onSecond = second_ && pVideo_->parentWidget() == second_.get();
  TGeometryStore& store = d.layout.store();
  const double zoom = d.layout.scale().zoom() > 0 ? d.layout.scale().zoom() : 1;
  const QSize page = page_->size();
  const float width = float(page.width() / zoom);
  const float height = float(page.height() / zoom);
  // Called even when the panel is on the second window, because the hook also lays out the rest of
  // the page. Without a hook the video gets the whole page.
  const QRectF area = pageHooks.videoArea ? pageHooks.videoArea(width, height)
                                          : QRectF(0, 0, width, height);
  // Laying the page out commits the window's geometry, which can resize the
  // page under this call (leaving full screen does): the panel is placed
  // for the page's new size, not the size read before.
  if (page_->size() != page && !placingAgain_) {
    // The flag allows one repeat only. If the page changes size again during the nested call, that
    // call goes on with the size it read, so the two cannot call each other without end.
    placingAgain_ = true;
    placePanel();
    placingAgain_ = false;
    return;
  }
  if (onSecond) return;
  const TLogicalRect rect{float(area.x()), float(area.y()), float(area.width()),
                          float(area.height())};
  // The store keeps the logical rectangle while the widget gets the pixel one, so both must be set
  // together.
  store.setRect("pVideo", rect);
  pVideo_->setGeometry(physicalRect(rect, zoom));
  imageControl_->setGeometry(pVideo_->rect());
  // Unlike the store, the center gets pixels, with the zoom beside them.
  center_->resize(pVideo_->width(), pVideo_->height(), zoom);
  // The hint is painted at the exact size of the control, so it is drawn anew at each placement; a
  // picture is only fitted again.
  if (hintDue()) drawHint();
  else fitPicture();
}

// Holds as long as no real content has been marked and neither video flag is set. Code that puts
// content into the panel has to set firstRealImageLoaded, or the next layout paints the hint over
// it.
bool TMediaWiring::hintDue() const {
  return !player_->firstRealImageLoaded && !player_->displayVideo && !player_->displayVideo2;
}

// Returns false if the file could not be read as a picture. The control is shown in either case,
// then empty in the panel's colour.
bool TMediaWiring::showPicture(const QString& file) {
  picture_ = QPixmap(file);
  imageControl_->setGeometry(pVideo_->rect());
  // The old pixmap must go first: fitPicture skips its work when the shown size already fits, so a
  // second picture of the same proportions would leave the first one standing.
  imageControl_->setPixmap(QPixmap());
  fitPicture();
  imageControl_->show();
  imageControl_->raise();
  return !picture_.isNull();
}

void TMediaWiring::fitPicture() {
  // The picture fills the panel as far as its proportions let it, at every
  // size the panel takes.
  if (picture_.isNull() || imageControl_->size().isEmpty()) return;
  // A picture of 1600 x 900 in a control of 800 x 600 becomes 800 x 450.
  const QSize fitted = picture_.size().scaled(imageControl_->size(), Qt::KeepAspectRatio);
  const QPixmap shown = imageControl_->pixmap();
  // Saves the smooth scaling when the size has not changed, as layouts come often. Scaling starts
  // from picture_ and not from the shown pixmap, so shrinking and growing the window does not blur
  // it.
  if (!shown.isNull() && shown.size() == fitted) return;
  imageControl_->setPixmap(
      picture_.scaled(imageControl_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TMediaWiring::drawHint() {
  const bool workout = d.ride.state().exercise != nullptr;
  const bool empty = d.playList.count() == 0 && (!d.playList2 || d.playList2->count() == 0);
  const QString text = panel_->playerHint(workout, empty);
  // A control that has no size yet gets a stand-by pixmap of 640 x 360, since painting needs a
  // pixmap that is not empty.
  const QSize size = imageControl_->size().isEmpty() ? QSize(640, 360) : imageControl_->size();
  QPixmap hint(size);
  hint.fill(QColor::fromRgba(0xFF272727u));
  if (!text.isEmpty()) {
    QPainter painter(&hint);
    QFont font = painter.font();
    font.setPixelSize(25);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Leaves 5 pixels free on each side: 800 wide gives a text width of 790 starting at 5. The
    // lower limit of 10 keeps the text box valid in a very narrow panel.
    const int width = std::max(10, size.width() - 10);
    painter.drawText(QRect((size.width() - width) / 2, 0, width, size.height()),
                     Qt::AlignCenter | Qt::TextWordWrap, text);
  }
  // Emptied so that a later fitPicture does not replace the hint with the picture shown before.
  picture_ = QPixmap();
  imageControl_->setPixmap(hint);
  imageControl_->show();
}

// Runs when the player tab is opened. The page's own playerOpened comes first, so that the panel
// is placed after whatever it changes; then the view or the picture is shown again, with a video
// going before a picture.
void TMediaWiring::tiPlayerClick() {
  mlog::info("tiPlayerClick");
  if (playerOpened) playerOpened();
  placePanel();
  mlog::info("tiPlayerClick: check2");
  if (player_->displayVideo || player_->displayVideo2) {
    pVideo_->show();
    center_->showMediaControl();
  } else if (player_->displayImage || player_->displayImage2) {
    pVideo_->show();
    imageControl_->show();
  }
  mlog::info("tiPlayerClick: finished");
}

void TMediaWiring::toggleSecondScreen() { panel_->pVideoDblClick(TVideoPanel::TSender::mainWindow); }

// Starts the panel and player afresh for newly opened lists. firstRealImageLoaded is cleared and
// then set again for a workout's own playlist file, so hintDue() at the end draws the hint only if
// there is no such file and no video flag is set.
void TMediaWiring::playListsOpened(bool workoutFile) {
  player_->resetMediaPlayer();
  player_->playlistsDeactivated = false;
  player_->sync = true;
  player_->mapPlayListToLegs();
  if (pageHooks.listsOpened) pageHooks.listsOpened();
  // The last workout's picture is none of this one's: the panel starts
  // empty again, with the hint for an empty panel until this workout's own
  // picture or playlists fill it.
  player_->firstRealImageLoaded = false;
  // Without this a later resize would bring the old workout's picture back through fitPicture.
  picture_ = QPixmap();
  // A workout's own playlist file is the panel's content from now on: the
  // hint for an empty panel is not drawn again, where it would lie over the
  // clip's view.
  if (workoutFile) player_->firstRealImageLoaded = true;
  if (hintDue()) drawHint();
}

// Shows one file outside the playlists: sound, clip, or, for everything else, a picture. The
// player's display flags are set by hand to match, because the layout, the tab handler and the
// hint go by them.
void TMediaWiring::previewPlayFile(const QString& file) {
  TPlaylistPlayer& player = *player_;
  const bool audio = TFileUtils::isAudio(file);
  const bool video = TFileUtils::isVideo(file);
  mlog::info("Preview " + file);
  if (audio || video) {
    // The music and video player must be usable (a music file may play
    // through the platform's player instead).
    if (!audio || center_->useFFMPEGAudio()) {
      // State 2 ends the preview without a message. In state 0 the player is checked now, and any
      // answer but 1 tells the user and ends it. The ride's state and the flags are still
      // untouched at this point.
      if (center_->videoPlayerState() == 2) return;
      if (center_->videoPlayerState() == 0 && center_->checkForPlayerVideo() != 1) {
        d.context.questions.showInfo(
            translation::get(2499, "Can't load Audio-/Video-Player (e.g. MacOS < 10.15 Catalina)"),
            TInfoType::error);
        return;
      }
    }
  }
  d.ride.state().previewUsed = true;
  // A new number makes the waiting tries of an earlier preview invalid.
  ++previewRun_;
  player.isPause = player.displayVideo2 = player.displayImage2 = player.isPause2 = false;
  if (center_->isImagePlaying()) center_->stopImagePlaying();
  if (audio) {
    player.displayVideo = player.displayImage = false;
    player.displayAudio = true;
    center_->invisibleMediaControl();
    center_->setVideoFileAndPlay(file);
    playPreview(kPreviewTries);
    setStopPlayEnabled(true);
  } else if (video) {
    player.displayVideo = true;
    player.displayAudio = player.displayImage = false;
    imageControl_->hide();
    center_->resetMediaControlMedia();
    // Read before the file is set, as the page may change at the end of this branch. On another
    // page the view is not shown here, and the player page is opened below instead.
    const bool onPlayer = d.pages.getActivePanel() == "tiPlayer";
    if (onPlayer) {
      pVideo_->show();
      center_->showMediaControl();
    }
    center_->setVideoFileWithStart(file, 0);
    playPreview(kPreviewTries);
    center_->setMediaControlMediaVideo();
    setStopPlayEnabled(true);
    // The clip is the panel's content: no hint for an empty panel over it.
    player.firstRealImageLoaded = true;
    // The clip shows on the player tab; where the tab control does not
    // offer it (the editor's pages), it shows with the editor's.
    if (!onPlayer) {
      const TTabControl* tabs = d.window.tabControl();
      if (tabs && tabs->isVisible() && tabs->isTabVisible(tabs->indexOf(page_))) d.pages.showPanel("tiPlayer");
      else d.pages.showTabControl("player;editor", "player", true);
    }
  } else {
    player.displayImage = true;
    player.displayVideo = player.displayAudio = false;
    center_->invisibleMediaControl();
    pVideo_->show();
    showPicture(file);
    player.firstRealImageLoaded = true;
  }
}

// A file that never starts is given up after these tries, a tenth of a
// second apart; a preview stopped, ended or followed by another is not
// asked again.
void TMediaWiring::playPreview(int triesLeft) {
  center_->playVideo();
  if (center_->isVideoPlaying() || triesLeft <= 1) return;
  // The run number is copied into the timer. If run 4 is waiting and stopPreview raises the number
  // to 5, the timer finds 4 against 5 and ends; otherwise it tries again with one try fewer.
  QTimer::singleShot(100, later_.get(), [this, triesLeft, run = previewRun_] {
    if (run == previewRun_ && !center_->isVideoPlaying()) playPreview(triesLeft - 1);
  });
}

void TMediaWiring::stopPreview() {
  mlog::info("Stop Preview");
  // Raised before the stop, so that a try still waiting cannot start the file again afterwards.
  ++previewRun_;
  setStopPlayEnabled(false);
  if (center_->isVideoPlaying()) center_->stopVideoPlaying();
}

// Unlike stopPreview, this resets the whole player and not just the playing file.
void TMediaWiring::previewEnded() {
  ++previewRun_;
  setStopPlayEnabled(false);
  player_->resetMediaPlayer();
}

void TMediaWiring::setStopPlayEnabled(bool enabled) {
  if (pageHooks.stopPlayEnabled) pageHooks.stopPlayEnabled(enabled);
}

// The display flags are set only after the file has been found and read, so a missing or broken
// picture does not count as the panel's content and the hint can still be drawn.
void TMediaWiring::showWorkoutPicture(const QString& file) {
  if (file.isEmpty()) return;
  if (!QFileInfo::exists(file)) {
    mlog::info("Exercises image file not existing: " + file);
    return;
  }
  mlog::info("Display image[1]: " + file);
  if (!showPicture(file)) {
    mlog::error("Can´t display image: " + file);
    return;
  }
  mlog::info("Displayed image[1]: " + file);
  player_->firstRealImageLoaded = true;
  player_->displayImage = true;
}

void TMediaWiring::tick() {
  // The player goes first, so the values copied below are those of this tick and not of the one
  // before.
  player_->playerTimerTimer();
  // The display duties compare the route video with the ride.
  TRideDutyState& duties = d.exercisePanel.duties().state;
  duties.startImageMediaTimeX = player_->startImageMediaTimeX;
  duties.exerciseMediaStart = player_->exerciseMediaStart;
  duties.useDynamicVideoSpeed = panel_->useDynamicVideoSpeed;
}

// ---- the ride ------------------------------------------------------------------------------

void TMediaWiring::initAlarmSound() { center_->initAlarmSound(d.context.folders.appPath); }

void TMediaWiring::playAlarm() { center_->playAlarm(); }

bool TMediaWiring::syncWithRide() const { return player_->sync; }

void TMediaWiring::startPlayer(const TControlId& sender) { player_->startPlayer(sender); }

void TMediaWiring::pausePlayer(const TControlId& sender) { player_->pausePlayer(sender); }

void TMediaWiring::resetMediaPlayer() { player_->resetMediaPlayer(); }

void TMediaWiring::syncPlayListsToExerciseTime() {
  player_->syncPlayListToExerciseTime(false);
  player_->syncPlayListToExerciseTime(true);
}

void TMediaWiring::openPlayerPageIfNeeded() {
  if (!player_->needsVideoPanel()) return;
  const QString active = d.pages.getActivePanel();
  // A rider on the browser or video chat page is not pulled away from it.
  if (active != "tiPlayer" && active != "tiBrowser" && active != "tiVideoChat")
    d.pages.showPanel("tiPlayer");
}

void TMediaWiring::legStarted(int seqNr, int legNr) {
  // Compared with the last number before that is overwritten in the next line; the other way round
  // no change would ever be seen.
  const bool sequenceChanged = seqNr != lastSeqNr_;
  lastSeqNr_ = seqNr;
  const TRideState& s = d.ride.state();
  if (sequenceChanged && s.curSeq && s.curSeq->gpxList) player_->mapPlayListToLegs();
  // The second argument is true only when a new sequence is entered past its first leg. Going from
  // sequence 0 to leg 0 of sequence 1 gives false, jumping to leg 2 of sequence 1 gives true, and
  // leg 3 after that gives false again.
  player_->nextLeg(legNr, sequenceChanged && legNr != 0);
}

void TMediaWiring::hideMediaControl() { center_->hideMediaControl(); }

bool TMediaWiring::routeVideoShown() const { return player_->displayVideo2; }

void TMediaWiring::clearImageFile() { center_->clearImageFile(); }

void TMediaWiring::forgetPlayPositions() {
  player_->pauseValue = player_->pauseValue2 = 0;
  // The index -1 names no entry, so no earlier position is left to go on from.
  player_->mediaIndex = player_->mediaIndex2 = -1;
}

void TMediaWiring::showImage(const QString& filename) {
  if (filename.isEmpty()) return;
  showPicture(filename);
  // A real picture is the panel's content now: the page's layouts no longer
  // draw the hint for an empty panel, which would lie over a clip the rider
  // starts later.
  player_->firstRealImageLoaded = true;
  player_->displayImage = true;
}

void TMediaWiring::markRealImageLoaded() { player_->firstRealImageLoaded = true; }

void TMediaWiring::playlistEndReached() {
  player_->playlistEndReached(false);
  player_->playlistEndReached(true);
  // Comes last, so the timer is off whatever the two calls above did with it.
  player_->setPlayerTimerEnabled(false);
}

// ---- the route video -----------------------------------------------------------------------

bool TMediaWiring::routeVideoPlaying() const { return player_->displayVideo2; }
qint64 TMediaWiring::imageCurrentTime() const { return center_->getImageCurrentTime(); }
double TMediaWiring::imageCurrentPos() const { return center_->getImageCurrentPos(); }
void TMediaWiring::setImageCurrentTime(qint64 time) { center_->setImageCurrentTime(time); }
void TMediaWiring::resetSpeedForImage() { center_->resetSpeedForImage(); }
void TMediaWiring::changeSpeedForImage(double factor) { center_->changeSpeedForImage(factor); }
double TMediaWiring::imageSpeed() const { return center_->getImageSpeed(); }
// A negative position in the route counts as 0, so the offset never lies before the start of the
// route.
double TMediaWiring::routeVideoOffset() const { return std::max(0, d.ride.state().curGpxData); }
bool TMediaWiring::endReached2() const { return player_->endReached2; }
// Moves the start back in whole milliseconds: 1.25 seconds take 1250 off, so a duration counted
// from this start grows by 1250 ms. Negative seconds shorten it.
void TMediaWiring::movePlayDurationStart2(double seconds) {
  player_->playDurationStart2 -= qRound64(seconds * 1000);
}
