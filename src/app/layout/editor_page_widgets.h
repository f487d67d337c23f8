#pragma once
// The Editor tab in the running window: the page rectangle rEditor under the
// ride panel takes the editor's controls (found by name in the store: those
// on the tab, the file buttons and the duration edit), TEditorPageLayout
// places them, and the routine is registered with the resize chain, so a
// resize or zoom lays the page out while it shows. Controls the editor has
// not made are skipped. Main thread only.

#include "app/layout/editor_page_layout.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;
class TMainLayout;
class TSpindoraF;

struct TEditorPageWidgetPorts {
  std::function<QString()> activePanel;
  std::function<int()> editorMode;
  std::function<bool()> playList2HasEntries;
  std::function<void()> setEditorGridColumnWidths;
  std::function<void(bool shown)> showLegEditDetails;
  // Records where the ride panel now stands ("EDITOR").
  std::function<void(const QString& parentName)> setExerciseParent;
  // Whether the simple editor's heart-rate box shows: the editor owns that
  // rule (unset: the box stays hidden), the layout only asks it.
  std::function<bool()> singleHeartRate;
};

class TEditorPageWidgets : public QObject {
public:
  TEditorPageWidgets(TMainLayout& layout, TSpindoraF& window, TEditorPageWidgetPorts ports);
  ~TEditorPageWidgets() override;
  TEditorPageWidgets(const TEditorPageWidgets&) = delete;
  TEditorPageWidgets& operator=(const TEditorPageWidgets&) = delete;

  // Lays the page out (when the tab is offered) and carries it onto the
  // widgets; the editor's mode switch and playlist changes call it too.
  // Inside a general re-layout the page waits for its end (laid out once).
  void myResizeEditor();
  TEditorPageLayout& rules() { return *rules_; }

private:
  // Controls the editor made on the tab since the last layout go into rEditor.
  void adoptControls();
  int gridRows(const QString& name) const;
  void compactCaptions();
  // Buttons and labels of the page whose caption the laid-out size cannot
  // hold (a small zoom): buttons lose their padding on the side that lacks
  // room, then the caption's font shrinks until it shows whole.
  void fitNarrowCaptions();
  // The last fitting undone: a larger size may hold the caption in the
  // control's own looks.
  void undoNarrowCaptions();
  void fitNarrowCaption(QWidget& widget);
  // What the fitting changed on a control, to give back before the next.
  struct TNarrowed {
    QPointer<QWidget> widget;
    QString sheet;     // the control's own style sheet before
    QFont font;        // its font before, and whether it was its own
    bool ownFont = false;
    int fontSet = 0;   // the pixel size the fitting left it with
  };
  struct TShownCaption {
    QString text;
    QFont font;
    int aroundWidth = 0, aroundHeight = 0;
    bool wraps = false;  // a label that breaks its text into lines
  };
  // The control by its name in the layout, else in the window.
  QWidget* control(const QString& name) const;
  TShownCaption shownCaption(const QString& name) const;
  double zoom() const;
  // The logical width a button's or label's caption needs on its lines
  // (0: none, or a label that wraps).
  float captionWidth(const QString& name) const;
  float textWidth(const QString& name) const;
  bool captionFits(const QString& name, float width, float height) const;
  void setFoldImage(const QString& bitmap);
  bool tabOffered() const;
  QSizeF pageSize() const;
  // The scroll area on the tab and its panel, which the page lies on.
  QWidget* makeScrollPanel();
  void fitScrollPanel();
  void showPageTop();
  // The layout itself, whenever it is asked for.
  void layOutPage();

  TMainLayout& layout;
  TSpindoraF& window;
  TEditorPageWidgetPorts ports;
  std::unique_ptr<TEditorPageLayout> rules_;
  QPointer<QWidget> page;
  QPointer<QWidget> area;
  // The controls the last fitting changed, by name.
  std::map<QString, TNarrowed> narrowed;
  // The editor's mode at the last layout (none before the first).
  std::optional<int> modeLaidOut;
  // The fold image's picture this drew last: its bitmap and size, and the
  // picture's key as the control showed it.
  QString foldPicture;
  qint64 foldPictureShown = 0;
};
