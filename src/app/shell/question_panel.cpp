/*
 * Carries questions and information from any posting thread to the panel and the answers back to
 * the router's rows. Posting fills one slot for a question, one for an information, or the queue,
 * all under the mutex; processPending then runs on the main thread, moves the next queued question
 * into the slot and shows what waits. An answer first gives the window back in commonAnswerSteps
 * and then runs the row of its code, which still reads the codes and the object from shown. The
 * mutex is not recursive, so rows, view, window and the posted callback are called without holding
 * it, apart from plain window queries made beforehand.
 */
#include "app/shell/question_panel.h"

#include "foundation/mlog.h"
#include "model/training/training.h"
#include "model/training/training_upload_list.h"

#include <QDateTime>

namespace {
constexpr int kNoWindowCode = 116;  // platform login: the window stays usable

// The name of the training an upload question carries.
QString uploadTrainingName(const std::any& object) {
  // The pointer form of any_cast yields null instead of throwing when the question carries nothing
  // or an object of another type; the name is then empty.
  const auto* upload = std::any_cast<std::shared_ptr<TTrainingUpload>>(&object);
  if (!upload || !*upload || !(*upload)->training) return {};
  // Held until the name has been copied into the return value.
  TTrainingGuard guard((*upload)->training->mutex());
  return (*upload)->training->exercise;
}
}  // namespace

TQuestionPanel::TQuestionPanel(TClock clock) : clock(std::move(clock)) {}

qint64 TQuestionPanel::now() const {
  return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

// ---- posting (any thread) ---------------------------------------------------

void TQuestionPanel::showQuestion(const QString& text, int yesCode, int noCode, std::any object,
                                  const QString& string) {
  TQuestionEntry entry{text, yesCode, noCode, std::move(object), string, false};
  {
    // The replaced question is given back on the main thread, where its
    // object may be freed safely.
    std::lock_guard lock(mutex);
    if (pendingQuestion) dropped.push_back(std::move(*pendingQuestion));
    pendingQuestion = std::move(entry);
  }
  // Called after the lock is released, because the callback may ask busy(), which takes the same
  // mutex.
  if (posted) posted();
}

void TQuestionPanel::showInfo2(const QString& text, TInfoType type, int number) {
  {
    std::lock_guard lock(mutex);
    // An information still waiting is simply overwritten, as it holds no object to give back. The
    // new entry starts with hideAt 0, so a closing time has to be set after the post.
    pendingInfo = TInfoEntry{text, type, number};
  }
  if (posted) posted();
}

void TQuestionPanel::appendToQueue(TQuestionEntry entry) {
  if (entry.modalResultObject.has_value()) mlog::info("ModalResultObject (1)");
  entry.fromQueue = false;
  {
    std::lock_guard lock(mutex);
    queue.push_back(std::move(entry));
  }
  if (posted) posted();
}

// Dropped questions count as work too, since their release has to happen on the main thread. A
// panel on display counts only while it has a closing time; otherwise it just waits for a click.
bool TQuestionPanel::busy() const {
  {
    std::lock_guard lock(mutex);
    // A queue behind a question on display waits for its answer, a click.
    if (pendingQuestion || pendingInfo || (!queue.empty() && !inQueue) || !dropped.empty())
      return true;
  }
  return displayState != TDisplay::hidden && hideInfoAt > 0;
}

void TQuestionPanel::setHideInfoAt(qint64 ms) {
  {
    std::lock_guard lock(mutex);
    if (pendingInfo) {
      // The time travels with the waiting entry and takes effect when showInfoDlg copies it, so
      // the panel now on display keeps its own.
      pendingInfo->hideAt = ms;
      return;
    }
  }
  hideInfoAt = ms;
}

bool TQuestionPanel::withdrawInfo(int number) {
  std::lock_guard lock(mutex);
  if (!pendingInfo || pendingInfo->number != number) return false;
  pendingInfo.reset();
  return true;
}

// While the flag is set, takeFromQueue hands out nothing. The answer steps here do not clear it,
// so after a queued question is answered the next one waits until this is called with false.
void TQuestionPanel::setInQuestionQueue(bool value) {
  std::lock_guard lock(mutex);
  inQueue = value;
}

bool TQuestionPanel::inQuestionQueue() const {
  std::lock_guard lock(mutex);
  return inQueue;
}

int TQuestionPanel::queueLength() const {
  std::lock_guard lock(mutex);
  return static_cast<int>(queue.size());
}

void TQuestionInfoPoster::showInfo(const QString& info, int infoType) {
  // A number outside the range of TInfoType is shown as plain information rather than cast to an
  // invalid value.
  const bool known = infoType >= 0 && infoType <= static_cast<int>(TInfoType::custom);
  panel.showInfo(info, known ? static_cast<TInfoType>(infoType) : TInfoType::information);
}

void TQuestionInfoPoster::showQuestion(const QString& question, int modalFollowUpYes,
                                       int modalFollowUpNo) {
  panel.showQuestion(question, modalFollowUpYes, modalFollowUpNo);
}

// ---- showing (main thread) --------------------------------------------------

void TQuestionPanel::processPending() {
  // The time-out comes first so that an expired panel closes before a new one opens. The queue
  // comes before showing, so a question taken from it can appear in the same run.
  closeTimedOutInfo();
  takeFromQueue();
  processShowPending();
}

bool TQuestionPanel::processShowPending() {
  releaseDropped();
  std::optional<TInfoEntry> info;
  std::optional<TQuestionEntry> question;
  {
    std::lock_guard lock(mutex);
    // An information goes first; a question beside it waits one run.
    if (pendingInfo) {
      info = std::move(pendingInfo);
      // Moving out of an optional leaves it engaged with an emptied entry; without the reset the
      // slot would still count as filled.
      pendingInfo.reset();
    } else if (pendingQuestion) {
      question = std::move(pendingQuestion);
      pendingQuestion.reset();
    }
  }
  // Shown outside the lock, because both dialogs may release the displayed question, which locks
  // the mutex again.
  if (info) showInfoDlg(*info);
  if (question) showQuestionDlg(std::move(*question));
  return info || question;
}

void TQuestionPanel::takeFromQueue() {
  // Queued questions are held back until the window has read its exercises for the first time;
  // those posted directly are not.
  if (!window->firstReadExercisesDone()) return;
  std::lock_guard lock(mutex);
  if (queue.empty() || inQueue) return;
  mlog::info("show Question from Queue (" + QString::number(queue.size()) + ")");
  inQueue = true;
  mlog::info("ModalResultObject (17)");
  TQuestionEntry entry = std::move(queue.front());
  queue.pop_front();
  // Closes the first gap before a full stop: "Load file ." becomes "Load file.".
  if (const int at = entry.text.indexOf(" ."); at >= 0) entry.text.replace(at, 2, ".");
  entry.fromQueue = true;
  if (pendingQuestion) dropped.push_back(std::move(*pendingQuestion));
  pendingQuestion = std::move(entry);
}

void TQuestionPanel::closeTimedOutInfo() {
  // The second half of the rule follows below: a panel with Yes or No keeps waiting even when its
  // time has passed.
  if (hideInfoAt <= 0 || now() < hideInfoAt || displayState == TDisplay::hidden) return;
  // Only a panel without Yes and No closes itself.
  if (shownLayout.yesVisible || shownLayout.noVisible) return;
  hideInfoAt = 0;
  btQuestionOKClick();
}

// Must be called without the mutex held, as the queue branch locks it and a release row may post
// again.
void TQuestionPanel::release(TQuestionEntry& entry) {
  // The displayed question owns what its tips copy shares.
  if (entry.tipRepeat) return;
  if (entry.fromQueue) {
    // A queued question must not be lost: it is asked again, and the queue
    // goes on.
    entry.fromQueue = false;
    mlog::info("Question back to queue: " + QString::number(entry.modalResultYes));
    std::lock_guard lock(mutex);
    // Goes to the front, so it is the next one asked and the order of the queue is kept. Clearing
    // inQueue is what allows takeFromQueue to fetch it.
    queue.push_front(std::move(entry));
    inQueue = false;
    return;
  }
  mlog::info("Question dropped without answer: " + QString::number(entry.modalResultYes) + "/" +
             QString::number(entry.modalResultNo));
  if (const TAnswerRouter::THandler* row = answerRouter.releaseRow(entry.modalResultYes)) {
    // There was no click and no typed text, so the sender and the input stay empty.
    TAnswer answer{entry.modalResultYes, entry.modalResultNo, entry.modalResultObject,
                   entry.modalResultString, {}, {}};
    (*row)(answer);
  }
  entry.modalResultObject.reset();
}

void TQuestionPanel::releaseShownQuestion() {
  if (displayState != TDisplay::question) return;
  // Set before the release row runs, so that code called from it finds no question on display to
  // answer or release a second time.
  displayState = TDisplay::hidden;
  dropTipRepeat();
  release(shown);
}

void TQuestionPanel::dropTipRepeat() {
  std::lock_guard lock(mutex);
  // Erased rather than moved to dropped: the copy shares the displayed question's object and has
  // nothing of its own to give back.
  if (pendingQuestion && pendingQuestion->tipRepeat) pendingQuestion.reset();
}

void TQuestionPanel::releaseDropped() {
  std::vector<TQuestionEntry> entries;
  {
    std::lock_guard lock(mutex);
    // Swapped out under the lock and released after it. A question that a release row displaces
    // meanwhile lands in the emptied list and is handled in a later call.
    entries.swap(dropped);
  }
  for (TQuestionEntry& entry : entries) release(entry);
}

void TQuestionPanel::showQuestionDlg(TQuestionEntry entry) {
  window->clearBusyCursor();
  // -1 stands for no answer yet; Yes sets 1 and No sets 0, while OK leaves the value as it is.
  resultGiven = -1;
  if (entry.tipRepeat) {
    // The question on display again, with the tips: it takes over the
    // displayed question's object. Without that question it has nothing to
    // ask.
    if (displayState != TDisplay::question) return;
    // Marking the panel hidden makes the releaseShownQuestion below skip the question on display,
    // whose object lives on in this entry.
    displayState = TDisplay::hidden;
    entry.tipRepeat = false;
  }
  releaseShownQuestion();
  hideInfoAt = 0;
  TQuestionFacts facts = window->facts();
  facts.modalResultString = entry.modalResultString;
  const int code = entry.modalResultYes;
  // The upload question's edit field starts with the training's name: Yes
  // renames the training to whatever the field holds then.
  if (code == 36 || code == 37) facts.uploadWorkoutName = uploadTrainingName(entry.modalResultObject);
  shownLayout = questionLayout(code, facts);
  if (shownLayout.showBackground) window->showBackground();
  mlog::info("Ask: " + entry.text + " " + QString::number(code) + "/" +
             QString::number(entry.modalResultNo));
  // The prepared text goes to the view only; shown keeps the raw text, from which the tips copy is
  // made.
  const QString text = getImprovedText(entry.text, facts.waitingForPlatformLogin);
  shown = std::move(entry);
  // Has to follow questionLayout, which needs the string for the Yes caption. The answer's row
  // then receives an empty string.
  if (shownLayout.clearResultString) shown.modalResultString.clear();
  displayState = TDisplay::question;
  if (view) view->showPanel(text, shownLayout);
  if (code != kNoWindowCode) {
    // Comes after showPanel, because the overlays to hide are chosen by the bottom edge of the
    // panel just built.
    hideControlsUnderQuestion();
    window->hideRouteMap();
    window->enablePanels(false);
  }
  window->hideStartPage();
  window->markRemoteInfo();
}

void TQuestionPanel::showInfoDlg(const TInfoEntry& info) {
  // A question that came from the queue returns to it here and is asked again later; any other one
  // ends with its release row.
  releaseShownQuestion();
  const bool wasHidden = !view || !view->panelVisible();
  // Both codes are 0, which is how processAnswerOK recognises an information and stops after the
  // common steps.
  shown = TQuestionEntry{info.text, 0, 0, {}, {}, false};
  shownLayout = infoLayout();
  displayState = TDisplay::information;
  infoType = info.type;
  infoNo = info.number;
  hideInfoAt = info.hideAt;
  if (wasHidden) {
    for (IPanelOverlay* overlay : {overlays.browser(), overlays.videoChat()})
      if (overlay && !overlay->tabActive() && overlay->isVisible()) overlay->hideOverlay();
    window->hideRouteMap();
  }
  const QString text = getImprovedText(info.text, window->facts().waitingForPlatformLogin);
  if (view) view->showPanel(text, shownLayout);
  window->hideStartPage();
  hideControlsUnderQuestion();
  window->clearBusyCursor();
  window->markRemoteInfo();
  mlog::info("show: " + info.text);
}

void TQuestionPanel::hideControlsUnderQuestion() {
  const int bottom = view ? view->panelBottom() : 0;
  overlays.hide([bottom](const IPanelOverlay& overlay) { return overlay.coversPanel(bottom); });
}

void TQuestionPanel::restoreControlsAfterQuestion() {
  overlays.restore();
  if (afterAnswerLayout) afterAnswerLayout();
}

// ---- answers (main thread) --------------------------------------------------

void TQuestionPanel::disableAnswerButtons() {
  if (view) view->setButtonsEnabled(false);
}

// The answering flag is needed because commonAnswerSteps has already set the display to hidden
// when a row runs; without it, an OK row that continues with No would be ignored.
bool TQuestionPanel::answerable(TAnswerKind kind) const {
  if (answering) return true;
  if (displayState == TDisplay::question) return true;
  return displayState == TDisplay::information && kind == TAnswerKind::ok;
}

void TQuestionPanel::btQuestionYesClick(const TControlId& sender) {
  if (!answerable(TAnswerKind::yes)) return;
  disableAnswerButtons();
  processAnswerYes(sender);
}

void TQuestionPanel::btQuestionNoClick(const TControlId& sender) {
  if (!answerable(TAnswerKind::no)) return;
  disableAnswerButtons();
  if (view) view->hideInput();
  processAnswerNo(sender);
}

void TQuestionPanel::btQuestionOKClick(const TControlId& sender) {
  if (!answerable(TAnswerKind::ok)) return;
  disableAnswerButtons();
  infoNo = 0;
  processAnswerOK(sender);
  // Read again after the answer, since its row may have changed the state of the window.
  const TQuestionFacts facts = window->facts();
  if (!facts.panelFullSize && facts.waitingForPlatformLogin) window->tabClickCheck();
}

void TQuestionPanel::btQuestionTipClick() {
  if (displayState != TDisplay::question) return;
  // The same question again, with the search tips on top. Until the worker
  // shows it, the question on display stays answerable as it is.
  TQuestionEntry again = shown;
  again.tipRepeat = true;
  again.text = window->bluetoothSearchTips() + "\r\n\r\n\r\n" + again.text;
  std::lock_guard lock(mutex);
  // If the waiting question is itself an earlier tips copy, release returns at once for it, so a
  // second click does no harm to the shared object.
  if (pendingQuestion) dropped.push_back(std::move(*pendingQuestion));
  pendingQuestion = std::move(again);
}

void TQuestionPanel::closeInfo(int number) {
  if (number == 0 || withdrawInfo(number)) return;
  if (displayState == TDisplay::information && infoNo == number) btQuestionOKClick();
}

// Leaves shown untouched, because the row that follows takes its codes, string and object from
// there. When one answer chains to another these steps run again, so they have to bear repetition.
void TQuestionPanel::commonAnswerSteps(TAnswerKind kind) {
  displayState = TDisplay::hidden;
  hideInfoAt = 0;
  dropTipRepeat();
  window->enablePanels(true);
  if (view) view->hidePanel();
  if (kind == TAnswerKind::yes) {
    window->restoreActivePage();
    window->rehideExercise();
  } else {
    window->rehideExercise();
    window->restoreActivePage();
  }
  window->bringMenuToFront();
  restoreControlsAfterQuestion();
  window->markRemoteInfo();
}

bool TQuestionPanel::withdrawQuestion(int yesCode) {
  bool withdrawn = false;
  {
    std::lock_guard lock(mutex);
    // A tips copy is passed over here; it disappears together with the displayed question below.
    if (pendingQuestion && !pendingQuestion->tipRepeat && pendingQuestion->modalResultYes == yesCode) {
      dropped.push_back(std::move(*pendingQuestion));
      pendingQuestion.reset();
      withdrawn = true;
    }
  }
  if (displayState == TDisplay::question && shown.modalResultYes == yesCode) {
    releaseShownQuestion();
    // Borrows the steps of No to give the window back, but no No row runs and no result is
    // recorded.
    commonAnswerSteps(TAnswerKind::no);
    withdrawn = true;
  }
  releaseDropped();
  if (withdrawn) mlog::info("Question withdrawn: " + QString::number(yesCode));
  return withdrawn;
}

void TQuestionPanel::runRow(const TAnswerRouter::THandler* row, const TControlId& sender) {
  if (!row) return;
  TAnswer answer{shown.modalResultYes, shown.modalResultNo, shown.modalResultObject,
                 shown.modalResultString, view ? view->inputText() : QString(), sender};
  (*row)(answer);
}

// Keeps answering set while an answer's row runs.
class TQuestionPanel::TAnswerScope {
public:
  // The former value is kept for nesting: when an OK row calls No, the inner scope restores true
  // and only the outer one returns to false.
  explicit TAnswerScope(bool& flag) : flag(flag), outer(flag) { flag = true; }
  ~TAnswerScope() { flag = outer; }
  TAnswerScope(const TAnswerScope&) = delete;
  TAnswerScope& operator=(const TAnswerScope&) = delete;

private:
  bool& flag;
  bool outer;
};

bool TQuestionPanel::ignoredAnswer(TAnswerKind kind, const char* name) const {
  if (answerable(kind)) return false;
  mlog::info(QString("Answer ") + name + " ignored: no question on display");
  return true;
}

void TQuestionPanel::processAnswerYes(const TControlId& sender) {
  if (ignoredAnswer(TAnswerKind::yes, "Yes")) return;
  TAnswerScope scope(answering);
  const int code = shown.modalResultYes;
  mlog::info("Answer Yes: " + QString::number(code));
  resultGiven = 1;
  commonAnswerSteps(TAnswerKind::yes);
  // A code of 0 or below has no row to run; setModalFollowUpYes can put such a value in place.
  if (code <= 0) {
    window->playerTabRule(sender);
    return;
  }
  runRow(answerRouter.yesRow(code), sender);
}

void TQuestionPanel::processAnswerNo(const TControlId& sender) {
  if (ignoredAnswer(TAnswerKind::no, "No")) return;
  TAnswerScope scope(answering);
  const int code = shown.modalResultNo;
  mlog::info("Answer No: " + QString::number(code));
  resultGiven = 0;
  commonAnswerSteps(TAnswerKind::no);
  if (code <= 0) {
    window->playerTabRule(sender);
    return;
  }
  // The lookup takes both codes, so the same No code can lead to different rows depending on its
  // question.
  runRow(answerRouter.noRow(shown.modalResultYes, code), sender);
}

void TQuestionPanel::processAnswerOK(const TControlId& sender) {
  if (ignoredAnswer(TAnswerKind::ok, "OK")) return;
  TAnswerScope scope(answering);
  const int code = shown.modalResultYes;
  mlog::info("Answer OK " + QString::number(code));
  commonAnswerSteps(TAnswerKind::ok);
  if (code == 0) {
    window->hideBackground();
    return;
  }
  // OK has no code of its own and is looked up by the Yes code.
  if (const TAnswerRouter::THandler* row = answerRouter.okRow(code)) {
    runRow(row, sender);
    return;
  }
  // Reached when the code has no OK row; these three close without the player tab's click.
  if (code != 117 && code != 119 && code != 137) window->playerTabRule(sender);
}
