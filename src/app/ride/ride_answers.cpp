/*
 * Connects the questions a ride's start leaves open with what each answer sets going.
 * registerAnswers hands the router one handler per question and answer; the handlers capture this
 * object, so it has to outlive the answers the router still delivers. Yes to the missing files
 * leads into downloadMissingFiles, which locks Play until the download reports its end, while
 * other answers press Play again or give the host's button back. Button changes go into the ride
 * state first and are painted from there through the view.
 */
#include "app/ride/ride_answers.h"

#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <memory>

void TRideAnswers::registerAnswers(TAnswerRouter& router) {
  router.setYes(42, [this](TAnswer& answer) {
    const auto* list = std::any_cast<std::shared_ptr<QStringList>>(&answer.object);
    if (!list || !*list) {
      mlog::error("Question 42: the attached object is no file list");
      return;
    }
    // list points into answer.object, which the reset below empties. This copy of the shared
    // pointer keeps the names alive for the download.
    const std::shared_ptr<QStringList> names = *list;
    mlog::info("ModalResultObject (62)");
    answer.object.reset();
    downloadMissingFiles(*names);
  });
  router.setNo(42, [](TAnswer& answer) {
    if (!answer.object.has_value()) return;
    mlog::info("ModalResultObject (36)");
    answer.object.reset();
  });
  router.setOK(42, [this](TAnswer& answer) {
    p.state.skipPlaylistCheck = true;
    mlog::info("ModalResultObject (50)");
    answer.object.reset();
    p.start.btPlayClickX(answer.sender);
  });

  constexpr int kHostReady = TRideStart::kHostReadyQuestion;
  router.setYes(kHostReady, [this](TAnswer&) {
    // A start the service did not write leaves the host where No does: the
    // failure is on the panel already, Play asks again.
    p.group.prepareHostStart(p.timer.gs, p.sessionTable, p.nowMs,
                             [this, alive = std::weak_ptr<int>(alive_)](bool ready) {
                               if (!ready && !alive.expired()) givePlayBack("host start not written");
                             });
  });
  router.setNo(kHostReady, [this](TAnswer&) { givePlayBack("modalFollowUpNo=48"); });

  for (int code : {102, 103}) {
    router.setYes(code, [this](TAnswer&) { activateAndStart(0); });
    router.setNo(code, [this](TAnswer&) {
      p.setModalResultGiven(-1);
      p.start.btPlayClickInner("btPlay");
    });
  }
  // Yes to 102 or 103 activates rider 0; OK to 103 activates rider 1 instead.
  router.setOK(103, [this](TAnswer&) { activateAndStart(1); });
}

void TRideAnswers::activateAndStart(int rider) {
  if (p.activateRider) p.activateRider(rider);
  else mlog::info("activateRider: not available yet");
  p.setModalResultGiven(-1);
  p.start.btPlayClickInner("btPlay");
}

void TRideAnswers::givePlayBack(const QString& why) {
  TRideButtons& b = p.state.buttons;
  b.stopEnabled = false;
  b.pauseShown = false;
  b.riderPlayEnabled = {true, true};
  setPlayEnabled(true, why);
}

void TRideAnswers::setPlayEnabled(bool enabled, const QString& why) {
  TRideButtons& b = p.state.buttons;
  b.playEnabled = enabled;
  // Disabling leaves playShown as it is: the button stays where it was and merely stops reacting.
  if (enabled) b.playShown = true;
  p.view.renderButtons(b);
  mlog::info((enabled ? "enabledPlay (" : "disabledPlay (") + why + ")");
}

void TRideAnswers::downloadMissingFiles(const QStringList& storedNames) {
  const TDownloadTarget target = p.downloadTarget ? p.downloadTarget() : TDownloadTarget{};
  TNecessaryFileList files = necessaryFilesFor(storedNames, target, rideDateTime(p.nowMs()));
  for (const TNecessaryFile& file : files)
    mlog::info("Download for the workout: " + file.ftpFilename + " -> " + file.filename);
  if (!p.downloadFiles) {
    // Without a download the Play buttons stay usable.
    mlog::info("downloadFiles: not available yet");
    // Returning before Play is disabled matters: no done callback would come to enable it again.
    return;
  }
  if (p.openDownloadPage) p.openDownloadPage();
  setPlayEnabled(false, "modalFollowUpYes=42");
  // The count is taken here because the next call moves the list away.
  if (p.setDownloadMax) p.setDownloadMax(int(files.size()));
  p.downloadFiles(std::move(files), [this] { setPlayEnabled(true, "download for the workout ended"); });
}
