/*
 * Connects the workout library's page to the configuration, the question panels, the tool timer,
 * the loaded workout and the answer handlers. The constructor fills the page's hooks and the
 * answer operations with lambdas that read the shared context when they are called, so later
 * changes of folders, riders or settings are picked up. Row clicks are stored in the context's
 * tool timer fields, and the timer's dispatcher calls back into the page to carry them out. The
 * description and the riders' FTP hint both start from the loader's current workout and do nothing
 * without one.
 */
#include "app/program/library_wiring.h"

#include "app/library/exercise_filter_bar.h"
#include "app/library/exercise_library.h"
#include "app/library/exercise_loader.h"
#include "app/library/exercise_opener.h"
#include "app/library/exercises_page.h"
#include "app/program/answer_wiring.h"
#include "app/program/app_context.h"
#include "app/shell/shell_services.h"
#include "app/shell/shell_tool_timer.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "model/rider/rider.h"
#include "model/workout/exercise.h"
#include "online/cloud/my_cloud_helper.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

// The window is the QObject parent, so Qt deletes this object with it if it still exists then. The
// links are moved into l before wirePage and wireAnswers use them.
TLibraryPageWiring::TLibraryPageWiring(TLibraryPageLinks links)
    : QObject(&links.window), l(std::move(links)) {
  wirePage();
  wireAnswers();
  // The workout panel's description badge opens the description.
  descriptionBadge = l.window.findChild<QWidget*>("rExerciseDescription");
  // A window without this badge is accepted; the description then stays reachable through the
  // answer operation set in wireAnswers.
  if (descriptionBadge) {
    descriptionBadge->setCursor(Qt::PointingHandCursor);
    descriptionBadge->installEventFilter(this);
  }
}

// The index counts from 0 and the check box names from 1: index 1 asks cbConnectionsRider2. With
// no riders at all the first place counts as active and the second does not, whatever the check
// boxes say.
bool TLibraryPageWiring::riderActive(int index) const {
  TAppContext& c = l.context;
  if (!c.riderList || c.riderList->empty()) return index == 0;
  return c.enableCheckBoxList.getCurrentState("cbConnectionsRider" + QString::number(index + 1));
}

// Starts from the hooks the page already has, so those not assigned here are kept. The page gets
// the whole set at the end.
void TLibraryPageWiring::wirePage() {
  TAppContext& c = l.context;
  TExercisesPageHooks hooks = l.page.pageHooks();
  hooks.showError = [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); };
  hooks.showQuestion = [&c](const QString& text, int yes, int no, const QString& string) {
    c.questions.showQuestion(text, yes, no, {}, string);
  };
  // Clicks wait for the tool timer's next tick.
  hooks.requestOpen = [&c](int row) { c.toolTimer.selectSGExercisesRow = row; };
  hooks.requestInfo = [&c](int row) { c.toolTimer.selectSGExercisesInfoRow = row; };
  // Reads back the same field that requestOpen writes, so the page can see a click that is still
  // waiting; pendingInfo does this for the info row.
  hooks.pendingOpen = [&c] { return c.toolTimer.selectSGExercisesRow; };
  hooks.pendingInfo = [&c] { return c.toolTimer.selectSGExercisesInfoRow; };
  // The other half of the delayed click: the dispatcher calls these two to do the actual work on
  // the page for a stored row.
  l.toolTimer.dispatcher().setGrid(
      {[this](int row, bool askWarmUp) { l.page.sgExercisesCellButtonClickInner(row, askWarmUp); },
       [this](int row) { l.page.sgExercisesCellClickInner(row); }});
  hooks.storeString = [&c](const QString& key, const QString& value) {
    c.configList.storeStringValue(key, value);
  };
  hooks.markConnectionsChanged = l.markConnectionsChanged;
  hooks.busy = [this](bool busy) {
    if (busy) l.services.showHourglass();
    else l.services.hideHourglass();
  };
  hooks.showVideos = [&c] { return c.configList.getBooleanValue("ShowVideos2", true); };
  hooks.afterGridLoad = [this] { checkRiderFTPForExercise(); };
  // Whether group sessions are available is checked at the click; without the function the click
  // leaves just a log line.
  hooks.createGroupSession = [&c] {
    if (c.createGroupSession) c.createGroupSession();
    else mlog::info("btExercisesCreateGroupSessionClick: no cloud helper");
  };
  hooks.saveFileDialog = [this](const QString& title, const QString& folder, const QString& filter,
                                const QString& name) {
    return l.services.showSaveFileDialog(title, folder, filter, name);
  };
  hooks.downloadsFolder = [&c] { return TFileUtils::getAppSharedDownloadsPath(c.folders.appPathRef); };
  // The context is put together at each call, so the folders and external devices are the current
  // ones. It points to the library without owning it.
  hooks.marksContext = [this, &c] {
    TMarksContext m;
    m.library = &l.library;
    m.riders = l.riders;
    m.riderActive = [this](int i) { return riderActive(i); };
    m.dataRoot = c.folders.appPathRef;
    m.appPath = c.folders.appPath;
    m.externalDevice1 = c.storage.externalDevice1;
    m.externalDevice2 = c.storage.externalDevice2;
    return m;
  };
  // Also built per call. The language comes from the library's settings and the unit system from
  // the loader, so a change in either is seen the next time.
  hooks.infoContext = [this, &c] {
    TExerciseInfoContext i;
    i.library = &l.library;
    i.appPath = c.folders.appPath;
    i.dataRoot = c.folders.appPathRef;
    i.externalDevice1 = c.storage.externalDevice1;
    i.externalDevice2 = c.storage.externalDevice2;
    i.language = l.library.settings().language;
    i.baseAddress = TMyCloudHelper::contentBaseAddress(
        c.myCloudHelper.get(), c.configList.getStringValue("DownloadURLY", "", false));
    i.showVideos = c.configList.getBooleanValue("ShowVideos2", true);
    i.metricSystem = l.loader.metricSystem;
    return i;
  };
  l.page.setHooks(std::move(hooks));
}

void TLibraryPageWiring::wireAnswers() {
  TAnswerOps& ops = l.answers.ops();
  // A handler that is already set is kept; the other operations below are assigned without such a
  // check.
  if (!ops.settings.markConnectionsChanged) ops.settings.markConnectionsChanged = l.markConnectionsChanged;
  ops.library.btExerciseDescriptionClick = [this](const QString& input) { showDescription(input); };
  TFileAnswerOps& files = l.answers.fileOps();
  // Yields a file name only for a workout that is found and local; an unknown code and one that is
  // not local both give an empty string.
  files.workoutFileOfCode = [this](const QString& code) {
    const TDisplayExerciseBase* v = l.library.getDisplayExerciseByCode(code, kForPlay);
    return v && TDisplayExercise::isLocal(v) ? v->filename : QString();
  };
  files.closeExerciseDetailRows = [this] { l.page.closeExerciseDetailRows(); };
  TPlanAnswerOps& plans = l.answers.planOps();
  plans.offeredPlan = [this] { return l.page.offeredPlan(); };
  plans.hidePlanButton = [this] { l.page.hidePlanButton(); };
  // The rider object is ignored; the flag alone picks the number passed on, true giving 1 and
  // false giving 2.
  plans.showNextPlanWorkout = [this](TRider&, bool rider1) {
    l.library.checkWorkoutOfTheDay(rider1 ? 1 : 2);
  };
}

// Reached from the badge with an empty input and from the answer operation with the input it was
// given. The description itself decides whether it is shown as a question, with 105 for yes and 0
// for no, or as plain information.
void TLibraryPageWiring::showDescription(const QString& input) {
  const TExercise* exercise = l.loader.exercise();
  if (!exercise) return;
  TDescriptionContext d;
  d.riders = l.riders;
  d.riderActive = [this](int i) { return riderActive(i); };
  d.metricSystem = l.loader.metricSystem;
  const TDescription description = TExerciseOpener::description(*exercise, input, d);
  if (description.question) l.context.questions.showQuestion(description.text, 105, 0);
  else l.context.questions.showInfo(description.text, TInfoType::information);
}

// Runs after the grid has loaded. Both arrays are filled by rider place: a missing rider gives
// false and 0, while one who is present but not active keeps the real FTP with shown set to false.
// An empty hint means that nothing is displayed.
void TLibraryPageWiring::checkRiderFTPForExercise() {
  const TExercise* exercise = l.loader.exercise();
  if (!exercise || !l.riders) return;
  const std::array<TRider*, 2> riders = l.riders();
  std::array<bool, 2> shown{false, false};
  std::array<int, 2> ftp{0, 0};
  for (size_t i = 0; i < 2; ++i) {
    // The null check comes first because riderActive can return true for place 0 with no rider
    // there.
    shown[i] = riders[i] && riderActive(int(i));
    ftp[i] = riders[i] ? riders[i]->getFTP(TDateTimeUtils::now()) : 0;
  }
  const QString hint = TExerciseOpener::riderFTPHint(*exercise, riders, shown, ftp);
  if (!hint.isEmpty()) l.context.questions.showInfo(hint, TInfoType::information);
  mlog::info("Select Exercise finished");
}

// Reacts to the release of any mouse button on the badge and returns true, so the badge itself
// does not get that event. Other events take the normal path.
bool TLibraryPageWiring::eventFilter(QObject* watched, QEvent* event) {
  if (watched == descriptionBadge && event->type() == QEvent::MouseButtonRelease) {
    showDescription(QString());
    return true;
  }
  return QObject::eventFilter(watched, event);
}
