#pragma once
// Questions and information, never modal. Any thread posts a question (text,
// Yes and No codes, and its own object and text for the answer) or an
// information into a guarded slot; the deferred-action worker shows it on the
// panel; the answer buttons run the Yes, No and OK dispatchers: common steps
// that give the window back, then the code's row of TAnswerRouter.
//
// A later post replaces an earlier one not yet shown; a question replaced on
// display or in the slot gives back what it holds (its code's release row,
// its object freed, a queued question put back at the head of the queue), so
// nothing leaks and the queue never stays blocked.

#include "app/shell/answer_router.h"
#include "app/shell/panel_overlays.h"
#include "app/shell/question_layout.h"
#include "app/shell/startup_ports.h"
#include "foundation/email_utils.h"

#include <QString>

#include <any>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// One posted or queued question with what its answer needs.
struct TQuestionEntry {
  QString text;
  int modalResultYes = 0;
  int modalResultNo = 0;
  std::any modalResultObject;
  QString modalResultString;
  bool fromQueue = false;  // taken from the question queue
  // The question on display posted again with the tips on top: it shares the
  // displayed question's object, which only the displayed one gives back.
  bool tipRepeat = false;
};

struct TInfoEntry {
  QString text;
  TInfoType type = TInfoType::information;
  int number = 0;  // 0 = anonymous
  qint64 hideAt = 0;  // epoch ms when it closes itself; 0 = never
};

// The panel's widgets as the controller drives them.
class IQuestionView {
public:
  virtual ~IQuestionView() = default;
  // Builds the panel for the layout, shows it and brings it to the front.
  virtual void showPanel(const QString& text, const TQuestionLayout& layout) = 0;
  virtual void hidePanel() = 0;
  virtual bool panelVisible() const = 0;
  virtual int panelBottom() const = 0;
  virtual QString inputText() const = 0;
  virtual void setButtonsEnabled(bool enabled) = 0;
  virtual void hideInput() = 0;
};

// The rest of the window, as showing and answering touch it. Each step does
// nothing until the page, menu, display and remote parts provide it.
class IQuestionWindow {
public:
  virtual ~IQuestionWindow() = default;
  virtual void enablePanels(bool /*enabled*/) {}
  virtual void showBackground() {}
  virtual void hideBackground() {}
  virtual void hideRouteMap() {}
  // Hides the start page when it is the menu's active panel.
  virtual void hideStartPage() {}
  // Shows the page that was active before the question (start page,
  // invitation, help, or the route map on the GPX tab).
  virtual void restoreActivePage() {}
  // Hides the workout panel again when rehide is set.
  virtual void rehideExercise() {}
  // Brings the side menu to the front when unfolded and no background shows.
  virtual void bringMenuToFront() {}
  // Lets the remote link report the panel at once (lastRemoteInfo).
  virtual void markRemoteInfo() {}
  // The player tab's click when it is the current tab.
  virtual void playerTabRule(const TControlId& /*sender*/) {}
  virtual void clearBusyCursor() {}
  virtual void tabClickCheck() {}
  virtual bool firstReadExercisesDone() { return true; }
  virtual QString bluetoothSearchTips() { return {}; }
  // Names, start-page labels and ride facts for the captions.
  virtual TQuestionFacts facts() { return {}; }
};

class TQuestionPanel {
public:
  using TClock = std::function<qint64()>;  // epoch ms
  enum class TDisplay { hidden, question, information };

  explicit TQuestionPanel(TClock clock = {});

  void setView(IQuestionView* view) { this->view = view; }
  void setWindow(IQuestionWindow* window) { this->window = window ? window : &noWindow; }
  void setOverlays(IPanelOverlay* browser, IPanelOverlay* videoChat) { overlays.setOverlays(browser, videoChat); }
  // After an answer, once the overlays are back: the layout gives a panel
  // that a page shortened its height again.
  void setAfterAnswerLayout(std::function<void()> step) { afterAnswerLayout = std::move(step); }
  TAnswerRouter& router() { return answerRouter; }

  // ---- any thread ---------------------------------------------------------
  void showQuestion(const QString& text, int yesCode, int noCode, std::any object = {},
                    const QString& string = {});
  void showInfo(const QString& text, TInfoType type) { showInfo2(text, type, 0); }
  void showInfo2(const QString& text, TInfoType type, int number);
  // A question that must not be lost: shown one at a time.
  void appendToQueue(TQuestionEntry entry);
  // Withdraws information number while it still waits; false when it was
  // already shown (or never posted).
  bool withdrawInfo(int number);
  void setInQuestionQueue(bool value);
  bool inQuestionQueue() const;
  int queueLength() const;
  // Whether the worker's rows have something here: a posted question or
  // information, a queue, or information that closes at its time.
  bool busy() const;
  // Called after each post from any thread: the worker's clock may rest and
  // must run again to show it.
  std::function<void()> posted;

  // ---- main thread --------------------------------------------------------
  // The worker's part: the information time-out, the queue, then the waiting
  // information, else the waiting question.
  void processPending();
  // Its steps as the worker's rows: the next queued question (16), the
  // waiting information or question (31), the information time-out (61).
  void processQueue() { takeFromQueue(); }
  // Shows a pending information, else a pending question; false when
  // neither waited (the worker row then fills the save/open grid).
  bool processShowPending();
  void processInfoTimeOut() { closeTimedOutInfo(); }
  void showQuestionDlg(TQuestionEntry entry);
  void showInfoDlg(const TInfoEntry& info);
  void hideControlsUnderQuestion();
  void restoreControlsAfterQuestion();

  void btQuestionYesClick(const TControlId& sender = "btQuestionYes");
  void btQuestionNoClick(const TControlId& sender = "btQuestionNo");
  void btQuestionOKClick(const TControlId& sender = "btQuestionOK");
  void btQuestionTipClick();
  // Closes information number (not 0) and nothing else: withdrawn while it
  // waits, closed with OK while it is on display.
  void closeInfo(int number);
  // Takes back the question of that Yes code when what it asks no longer
  // applies: dropped while it waits, closed unanswered while it shows (the
  // code's release row runs). False when there was none.
  bool withdrawQuestion(int yesCode);

  void processAnswerYes(const TControlId& sender);
  void processAnswerNo(const TControlId& sender);
  void processAnswerOK(const TControlId& sender);

  // The state on display.
  TDisplay display() const { return displayState; }
  // The buttons of the panel on display (the remote link mirrors them).
  const TQuestionLayout& layoutOnDisplay() const { return shownLayout; }
  int modalFollowUpYes() const { return shown.modalResultYes; }
  int modalFollowUpNo() const { return shown.modalResultNo; }
  // A row that ends its question's code (116 sets -1, 125 sets 0).
  void setModalFollowUpYes(int code) { shown.modalResultYes = code; }
  int modalResultGiven() const { return resultGiven; }
  void setModalResultGiven(int value) { resultGiven = value; }
  const std::any& modalResultObject() const { return shown.modalResultObject; }
  const QString& modalResultString() const { return shown.modalResultString; }
  int showInfoNo() const { return infoNo; }
  TInfoType showInfoType() const { return infoType; }
  // The worker presses OK once this time has passed (0 = never). The time
  // belongs to the information posted last while it waits, else to the one
  // on display; a later panel never inherits it.
  void setHideInfoAt(qint64 ms);

private:
  enum class TAnswerKind { yes, no, ok };
  // Whether an answer of that kind has something to answer.
  bool answerable(TAnswerKind kind) const;
  // Logs and returns true when there is nothing to answer.
  bool ignoredAnswer(TAnswerKind kind, const char* name) const;
  class TAnswerScope;
  void dropTipRepeat();
  void commonAnswerSteps(TAnswerKind kind);
  void runRow(const TAnswerRouter::THandler* row, const TControlId& sender);
  void disableAnswerButtons();
  // Gives back what a question dropped without an answer holds.
  void release(TQuestionEntry& entry);
  void releaseShownQuestion();
  void releaseDropped();
  void takeFromQueue();
  void closeTimedOutInfo();
  qint64 now() const;

  TClock clock;
  TAnswerRouter answerRouter;
  std::function<void()> afterAnswerLayout;
  IQuestionWindow noWindow;
  IQuestionWindow* window = &noWindow;
  IQuestionView* view = nullptr;
  // The browser and the video chat hidden under the panel.
  TOverlayCover overlays;

  // The posting slots and the queue, written from any thread.
  mutable std::mutex mutex;
  std::optional<TQuestionEntry> pendingQuestion;
  std::optional<TInfoEntry> pendingInfo;
  std::vector<TQuestionEntry> dropped;  // replaced in the slot, released on the main thread
  std::deque<TQuestionEntry> queue;
  bool inQueue = false;

  // Main thread only.
  TDisplay displayState = TDisplay::hidden;
  TQuestionEntry shown;
  TQuestionLayout shownLayout;
  TInfoType infoType = TInfoType::information;
  int infoNo = 0;
  int resultGiven = -1;
  qint64 hideInfoAt = 0;
  // An answer's row is running: the rows it chains to (OK continuing with
  // No) answer the same question.
  bool answering = false;
};

// The panel as the foundation's senders post to it (the mail sender reports
// its outcome from its own thread). Types count as in TInfoType.
class TQuestionInfoPoster : public IInfoPoster {
public:
  explicit TQuestionInfoPoster(TQuestionPanel& panel) : panel(panel) {}
  void showInfo(const QString& info, int infoType) override;
  void showQuestion(const QString& question, int modalFollowUpYes, int modalFollowUpNo) override;

private:
  TQuestionPanel& panel;
};
