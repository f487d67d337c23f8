#pragma once
// The main window. It stays thin: it builds the widgets and pages and forwards
// Qt events to the controllers; program state lives in the controllers and
// the models main() hands them, never in a control's caption or visibility.

#include "app/shell/question_panel.h"
#include "app/shell/shell_state.h"
#include "app/shell/start_settings.h"
#include "ui/tab_control.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>


class QWidget;
class TQuestionPanelWidget;
class TShellServices;

class TSpindoraF : public QMainWindow {
  Q_OBJECT
public:
  // questions: the panel's controller, shown over the pages; start: the
  // flags of the first activation.
  TSpindoraF(TQuestionPanel& questions, TShellStart& start, QWidget* parent = nullptr);
  ~TSpindoraF() override;

  TTabControl* tabControl() const { return TabControl; }
  // The page widget of a tab item by its object name ("tiEditor"), or null.
  QWidget* page(const QString& name) const;
  // The question and information panel over the pages.
  TQuestionPanelWidget* questionPanel() const { return pQuestion; }

  // Puts the tab row at the top or the bottom; as designed leaves it.
  void placeTabRow(TTabPosition position);

  // Runs once, when the window is first shown after its creation (or, shown
  // before, once it is given): the first activation (the initialisation
  // routine and what follows it).
  void setFirstActivation(std::function<void()> handler);
  // Puts the window on the screen at once with its pages hidden behind
  // cover (a child covering it: the start's status window) and returns once
  // that has been painted, or after half a second without an exposure. The
  // pages built meanwhile come in with showPages(), as show() would bring
  // them; the first activation waits for its handler.
  void showBehind(QWidget* cover);
  void showPages();
  // The form layout's resize event (FormResize) and the closing of the
  // window (saving); without them the tab control fills the window. A
  // handler given after the window has been resized runs once at once.
  void setResizeHandler(std::function<void()> handler);
  void setCloseHandler(std::function<void()> handler) { closeHandler = std::move(handler); }
  // The close request (FormCloseQuery): false keeps the window open.
  void setCloseQuery(std::function<bool()> query) { closeQuery = std::move(query); }
  // The root of every control the form layout places ("layout").
  QWidget* rootLayout() const { return centralWidget(); }
  // Enables or disables the side menu and every page at once (the start
  // page, the ride panel, the library, the download page, the debug page,
  // the tab control, the invitation, media selector and help panels where
  // they exist); a panel that stays usable over them (the save/open panel)
  // keeps its own state.
  void enablePanels(bool enabled);
  // The busy cursor's owner, made after the window (null: none).
  void setShellServices(TShellServices* services) { shellServices = services; }
  // What the question captions name (the riders, the start page's boxes, the
  // ride's state), from the pages that know it; without it none are named.
  void setQuestionFacts(std::function<TQuestionFacts()> facts) { questionFacts = std::move(facts); }
  // The route map under a question: hide hides it when it shows, showAgain
  // shows it after the answer when its tab is the page shown.
  void setQuestionRouteMap(std::function<void()> hide, std::function<void()> showAgain) {
    hideRouteMapForQuestion = std::move(hide);
    showRouteMapAfterQuestion = std::move(showAgain);
  }
  // The start page under a question: hide hides it when it is the page
  // shown, showAgain gives it back after the answer.
  void setQuestionStartPage(std::function<void()> hide, std::function<void()> showAgain) {
    hideStartPageForQuestion = std::move(hide);
    showStartPageAfterQuestion = std::move(showAgain);
  }
  // A released key no control took (FormKeyUp; auto-repeats are left out)
  // and the mouse wheel over the window (FormMouseWheel).
  void setKeyUpHandler(std::function<void(int key, Qt::KeyboardModifiers modifiers)> handler) {
    keyUpHandler = std::move(handler);
  }
  void setWheelHandler(std::function<void(int delta)> handler) { wheelHandler = std::move(handler); }

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  // The window's side of a question: the pages are disabled while it shows,
  // and the busy cursor goes, since the program now waits for the user.
  class TQuestionWindowPort : public IQuestionWindow {
  public:
    explicit TQuestionWindowPort(TSpindoraF& window) : window(window) {}
    void enablePanels(bool enabled) override;
    void hideRouteMap() override;
    void hideStartPage() override;
    void restoreActivePage() override;
    void clearBusyCursor() override;
    TQuestionFacts facts() override;

  private:
    TSpindoraF& window;
  };

  void createPages();
  void createQuestionPanel();
  void queueFirstActivation();

  TQuestionPanel& questions;
  TShellStart& start;
  TShellServices* shellServices = nullptr;
  TTabControl* TabControl = nullptr;
  std::function<void()> firstActivation;
  std::function<void()> resizeHandler;
  std::function<void()> closeHandler;
  std::function<bool()> closeQuery;
  std::function<void(int key, Qt::KeyboardModifiers modifiers)> keyUpHandler;
  std::function<void(int delta)> wheelHandler;
  std::function<TQuestionFacts()> questionFacts;
  std::function<void()> hideRouteMapForQuestion;
  std::function<void()> showRouteMapAfterQuestion;
  std::function<void()> hideStartPageForQuestion;
  std::function<void()> showStartPageAfterQuestion;
  TQuestionPanelWidget* pQuestion = nullptr;
  TQuestionWindowPort questionWindow{*this};
  // Shown since its creation, the first activation not yet queued.
  bool shownBeforeActivation = false;
  bool resizedWithoutHandler = false;
  // What showBehind() put over the pages; in front of them until it goes.
  QPointer<QWidget> cover;
};
