/*
 * Composes a result picture from the ride's diagram and charts, then asks whether to post it. A
 * click fills picture, pictureFile and title, which wait there for the answer. If a GPX file lies
 * beside the training, a polling timer first adds the map's picture and only then asks. The answer
 * comes back through two callbacks in the shared file operations: one titles, saves and uploads
 * the picture, the other discards it. The upload runs on its own thread and hands its result back
 * through the main thread's queue.
 */
#include "app/program/share_wiring.h"

#include "app/display/exercise_chart_view.h"
#include "app/display/exercise_panel.h"
#include "app/history/share_picture.h"
#include "app/program/app_context.h"
#include "app/program/gpx_map_wiring.h"
#include "app/shell/file_answers.h"
#include "app/shell/url_opener.h"
#include "foundation/date_time.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/training/training.h"
#include "ui/bitmap_container.h"

#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QWidget>

TShareWiring::TShareWiring(TShareWiringParts parts) : p(std::move(parts)) {
  p.fileOps.shareResult = [this](const QString& comment) { shareResult(comment); };
  p.fileOps.dropShareScreenshot = [this] { dropShareScreenshot(); };
}

TShareWiring::~TShareWiring() {
  // The timer's callback uses this object, so it goes before anything else is taken down.
  mapWait.reset();
  *alive = false;
  p.fileOps.shareResult = nullptr;
  p.fileOps.dropShareScreenshot = nullptr;
  // Destroying a joinable std::thread ends the program, so this waits for a running upload. Its
  // queued result then finds alive false and touches nothing here.
  if (upload && upload->joinable()) upload->join();
}

// Gives a null image for a missing or hidden widget, which callers use to leave a part out.
QImage TShareWiring::grabbed(const char* name) const {
  QWidget* widget = p.window ? p.window->findChild<QWidget*>(name) : nullptr;
  return widget && widget->isVisible() ? widget->grab().toImage() : QImage();
}

void TShareWiring::btTrainingsShareClick() {
  TTraining* training = p.training ? p.training() : nullptr;
  if (!training || !training->isStored || training->filename.isEmpty()) {
    mlog::info("btTrainingsShareClick: the shown training is not stored");
    return;
  }
  pictureFile = TSharePicture::pictureName(training->filename);
  title = training->exercise + " - " + TDateTimeUtils::toQDateTime(training->started).toString("dd.MM.yyyy");
  TSharePictureParts parts;
  parts.diagram = p.panel.display().chart()->grab().toImage();
  parts.chart = grabbed("iTraining");
  if (const QImage bpm = grabbed("iTrainingBPM"); !bpm.isNull()) parts.bpmZones = bpm;
  if (const QImage watt = grabbed("iTrainingWatt"); !watt.isNull()) parts.wattZones = watt;
  parts.logo = TBitmapContainer::getBitmap("LogoBigDark", QSize(162, 42), 1.0).toImage();
  if (parts.chart.isNull()) parts.chart = QImage(parts.diagram.width(), 1, QImage::Format_ARGB32);
  picture = TSharePicture::compose(std::move(parts));
  // A route ridden: the map band shows its track, taken from the GPX tab
  // once the map stands there (a hidden web view gives no picture).
  QString gpx = pictureFile;
  // The route is looked for under the picture's own name: ride.jpeg leads to ride.gpx.
  gpx.replace(".jpeg", ".gpx");
  if (QFileInfo::exists(gpx) && p.showTab && p.nowMs) {
    p.showTab("tiGPX");
    mapWaitStarted = p.nowMs();
    // Zero means the map has not yet been seen loaded; waitForMap sets the real time.
    mapEarliest = 0;
    if (!p.map.map().downloadMapFinished) mlog::info("Wait for map download finished");
    // The timer is made and connected once; a later click restarts it, so one tick never runs the
    // callback twice.
    if (!mapWait) {
      mapWait = std::make_unique<QTimer>();
      mapWait->setInterval(250);
      QObject::connect(mapWait.get(), &QTimer::timeout, [this] { waitForMap(); });
    }
    mapWait->start();
    return;
  }
  askToPost();
}

// Runs every 250 ms until the map has stood for 3 s or 30 s have passed since the click. A map
// loaded at 5000 ms is taken from 8000 ms on. One loaded at 28000 ms would be due at 31000 ms, but
// the limit ends the wait first and it is taken then.
void TShareWiring::waitForMap() {
  const qint64 now = p.nowMs();
  auto* view = dynamic_cast<QWidget*>(p.map.map().view());
  const bool loaded = view && view->isVisible() && p.map.map().downloadMapFinished;
  if (loaded && mapEarliest == 0) {
    mlog::info("Wait for doShareScreenshot");
    mapEarliest = now + 3000;
  }
  const bool timedOut = now - mapWaitStarted > 30000;
  if (!timedOut && (mapEarliest == 0 || now < mapEarliest)) return;
  mapWait->stop();
  if (loaded && picture) {
    mlog::info("Capture map screenshot");
    picture = TSharePicture::addMap(*picture, view->grab().toImage());
  } else {
    mlog::info("Share picture without map: the map did not load");
  }
  p.showTab("tiTrainings");
  askToPost();
}

void TShareWiring::askToPost() {
  p.context.questions.showQuestion(
      translation::get(3093, "Should I post your training result on Facebook?"), 77, 77, {}, title);
}

// An empty comment falls back to the title built at the click. Without a waiting picture nothing
// happens, so a repeated answer cannot post twice.
void TShareWiring::shareResult(const QString& comment) {
  if (!picture) return;
  const QString site = p.context.configList.getStringValue("ShareLinkURL", "", false);
  const QImage titled = TSharePicture::addTitle(*picture, comment.isEmpty() ? title : comment,
                                                "powered by " + site);
  picture.reset();
  mlog::info("Save ShareScreenshot");
  if (!titled.save(pictureFile, "JPEG")) {
    mlog::error("Save ShareScreenshot failed: " + pictureFile);
    return;
  }
  mlog::info("Saved ShareScreenshot");
  TShareUploadTarget target{p.context.configList.getStringValue("ShareUploadURL", "", false),
                            p.context.configList.getStringValue("ShareUploadUser", "", false),
                            p.context.configList.getStringValue("ShareUploadPassword", "", false), site};
  mlog::info("shareSocial");
  if (target.address.isEmpty()) {
    p.context.questions.showInfo(translation::get(2293, "Sharing not successful: ") + "no results site",
                                 TInfoType::error);
    return;
  }
  // Assigning over a joinable thread would end the program, so an earlier upload is waited for
  // here, blocking the caller meanwhile.
  if (upload && upload->joinable()) upload->join();
  // The worker gets its own copy because pictureFile is cleared while it may still be running.
  const QString file = pictureFile;
  upload = std::make_unique<std::thread>([this, file, target, alive = alive] {
    const TShareUploadResult result = TShareUpload::upload(file, target);
    TMainThread::queue([this, result, alive] {
      // The flag is shared, so it can still be read after this object has gone.
      if (!*alive) return;
      if (!result.ok) {
        p.context.questions.showInfo(translation::get(2293, "Sharing not successful: ") + result.error,
                                     TInfoType::error);
        return;
      }
      mlog::info("Open share link");
      p.opener.openUrl(QUrl(result.link));
    });
  });
  pictureFile.clear();
}

void TShareWiring::dropShareScreenshot() {
  picture.reset();
  pictureFile.clear();
}
