#pragma once
// The ride screen's layout checked through the real program's window while
// a workout is ridden on the simulated trainer (the ride's clock is the
// test's): at three sizes and two zooms, in the compressed view, the normal
// view and full screen, the ride panel keeps the layout's invariants on
// its live widgets, stands still while the ride goes on (no control moves,
// flickers or changes its font between seconds of riding), and each is
// saved as a screenshot named by the riders, the view, the size and the
// zoom.

#include "ride_window_rig.h"
#include "window_relayout.h"
#include "../layout/ride_screen_invariants.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <map>

namespace ride_layout {

// Where a shown control is and the size of its font: the automatic font
// sizes follow the width class, so riding at one size changes neither.
struct TPlaced {
  QRect rect;
  qreal pointSize = 0;
  int pixelSize = 0;
  bool operator==(const TPlaced&) const = default;
};
using TSnapshot = std::map<QString, TPlaced>;

inline TPlaced placed(const QWidget* widget) {
  return {widget->geometry(), widget->font().pointSizeF(), widget->font().pixelSize()};
}

// Every shown control of the ride screen.
inline TSnapshot snapshot(QWidget* screen) {
  TSnapshot shown{{screen->objectName(), placed(screen)}};
  for (QWidget* widget : screen->findChildren<QWidget*>())
    if (widget->isVisible() && !widget->objectName().isEmpty())
      shown[widget->objectName()] = placed(widget);
  return shown;
}

// The re-layouts after a change come at most once a second (the chain's
// spacing, on the layout's clock): the screen has settled when it stays the
// same for more than that. Where the layout's clock is the rig's, the
// clock jumps past the spacing and the chain is served until nothing waits
// in it; a test with a clock of its own waits the second and a half.
inline TSnapshot settled(QWidget* screen) {
  TSnapshot last = snapshot(screen);
  for (int round = 0; round < 20; ++round) {
    if (rigLayoutClock && rigLayout) window_relayout::settle(*rigLayout, rigLayoutClockJumps);
    else waitUntil([] { return false; }, 1500);
    TSnapshot now = snapshot(screen);
    if (now == last) return now;
    last = std::move(now);
  }
  ADD_FAILURE() << "the ride panel does not settle";
  return last;
}

// The ride screen's controls lie in the ride panel, or in the compressed
// view on its page beside the panel.
inline QWidget* rideScreen(const TWindowView& view) {
  QWidget* panel = view.find<QWidget>("pExercise");
  if (!panel) return nullptr;
  return panel->parentWidget()->objectName() == "tiCompressedView" ? panel->parentWidget() : panel;
}

inline QRect inWindow(const QWidget& window, const QWidget* widget) {
  return {widget->mapTo(&window, QPoint(0, 0)), widget->size()};
}

// The ride band leaves every entry of the side menu uncovered. Outside the
// compressed view it reaches the right edge of what holds it: the window's
// on the window itself, the page's on a tab page (the tab control ends a
// gap and its frame short of the window's edge), and then it stands below
// the tab headers, which the rider clicks to leave the page (full screen
// lays the pages' headers under the band on purpose).
inline void expectBesideTheSideMenu(const TWindowView& view, const QWidget* screen, bool fullScreen = false) {
  const QRect band = inWindow(view.window, screen);
  for (const QLabel* row : view.window.findChildren<QLabel*>()) {
    if (!row->objectName().startsWith("menuRow") || !row->isVisible()) continue;
    const QRect entry = inWindow(view.window, row);
    EXPECT_FALSE(band.intersects(entry)) << "the ride band " << band.x() << "," << band.y() << " "
                                         << band.width() << "x" << band.height() << " covers "
                                         << row->objectName().toStdString() << " at " << entry.x() << ","
                                         << entry.y();
  }
  if (screen->objectName() != "pExercise") return;
  const QWidget* holder = screen->parentWidget();
  const auto* tabs = view.find<QTabWidget>("TabControl");
  const bool onPage = tabs && tabs->isAncestorOf(screen);
  const int edge = onPage ? inWindow(view.window, holder).right() : view.window.width() - 1;
  EXPECT_GE(band.right(), edge - 3) << "the ride band on " << holder->objectName().toStdString() << " ends at "
                                    << band.right() << " of " << edge;
  if (!tabs || !tabs->isVisible() || fullScreen) return;
  const QRect headers = inWindow(view.window, tabs->tabBar());
  EXPECT_FALSE(band.intersects(headers)) << "the ride band " << band.x() << "," << band.y() << " " << band.width()
                                         << "x" << band.height() << " on " << holder->objectName().toStdString()
                                         << " covers the tab headers at " << headers.x() << "," << headers.y();
}

// The shown controls of a page a rider reads or clicks: labels, buttons,
// edits, lists and bars (the panels behind them are frames only).
inline std::vector<QWidget*> shownLeaves(QWidget* page) {
  std::vector<QWidget*> leaves;
  for (QWidget* widget : page->findChildren<QWidget*>()) {
    if (!widget->isVisible() || widget->objectName().isEmpty() || widget->objectName().startsWith("qt_")) continue;
    if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
        qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
        qobject_cast<QProgressBar*>(widget) || qobject_cast<QPlainTextEdit*>(widget))
      leaves.push_back(widget);
  }
  return leaves;
}

// The caption of a label or button, and the room the control draws it in:
// its width (-1 for a control whose caption may take several lines, which
// is measured elsewhere) and its height (-1: not measured).
struct TCaption {
  QString text;
  int room = -1;
  int roomHeight = -1;
};
inline TCaption captionOf(const QWidget* widget) {
  TCaption c;
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    if (label->wordWrap() || label->textFormat() == Qt::RichText) return c;
    c.text = label->text();
    const QRect contents = label->contentsRect();
    if (!c.text.contains('\n')) c.room = contents.width() - 2 * label->margin() - label->indent();
    c.roomHeight = contents.height() - 2 * label->margin();
  } else if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
    // The style draws the caption inside the button's frame and margins.
    c.text = push->text();
    QStyleOptionButton option;
    option.initFrom(push);
    option.text = c.text;
    option.icon = push->icon();
    option.iconSize = push->iconSize();
    const QRect contents = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    c.room = contents.width() - (push->icon().isNull() ? 0 : push->iconSize().width() + 4);
    c.roomHeight = contents.height();
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    c.text = button->text();
    c.room = button->width() - (button->icon().isNull() ? 4 : button->iconSize().width() + 8);
    if (qobject_cast<const QCheckBox*>(widget)) c.room -= 20;
    c.roomHeight = button->height();
  }
  c.text.remove('&');
  return c;
}

// A label's or button's caption is cut when its one line is wider than the
// room the control gives it. A push button draws its caption inside its
// contents rectangle; the outer letters' side bearings may stick out of it
// by a pixel each unseen.
// A button's caption of several lines is as wide as its widest line.
inline int captionAdvance(const QWidget* widget, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split('\n'))
    widest = std::max(widest, widget->fontMetrics().horizontalAdvance(line));
  return widest;
}

// The height a caption's lines take in the control's font: the letters'
// whole height on the last line, a line's spacing on each line above it.
inline int captionHeight(const QWidget* widget, const QString& text) {
  const int lines = int(text.count('\n')) + 1;
  return (lines - 1) * widget->fontMetrics().lineSpacing() + widget->fontMetrics().height();
}

// Whether the ink of a caption's lines (the tops of its capitals, the
// tails of "g" and "y") passes the top or the bottom of a room that high,
// the lines standing in its middle as the styles draw them (a label at its
// own alignment).
inline bool captionInkCut(const QWidget* widget, const QString& text, int roomHeight) {
  const QFontMetrics metrics = widget->fontMetrics();
  const QStringList lines = text.split('\n');
  const int block = captionHeight(widget, text);
  int top = (roomHeight - block) / 2;
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    if (label->alignment() & Qt::AlignTop) top = 0;
    else if (label->alignment() & Qt::AlignBottom) top = roomHeight - block;
  }
  const int firstBaseline = top + metrics.ascent();
  const int lastBaseline = firstBaseline + int(lines.size() - 1) * metrics.lineSpacing();
  const int inkTop = firstBaseline + metrics.tightBoundingRect(lines.first()).top();
  const int inkBottom = lastBaseline + metrics.tightBoundingRect(lines.last()).bottom();
  return inkTop < 0 || inkBottom > roomHeight - 1;
}

// What is cut of a control's caption ("" when it shows whole): too wide for
// its room, or its letters too high for it (a push button clips its caption
// to its contents rectangle inside frame and padding: the tops of the
// capitals or the tails of "g" and "y" go; a label or check box to its own
// rectangle).
inline std::string captionCutText(const QWidget* widget) {
  const TCaption c = captionOf(widget);
  if (c.text.isEmpty()) return {};
  const int bearings = qobject_cast<const QPushButton*>(widget) ? 2 : 0;
  const std::string name = widget->objectName().toStdString() + " cuts its caption \"" + c.text.toStdString() + "\"";
  if (c.room >= 0 && captionAdvance(widget, c.text) > c.room + bearings)
    return name + ": " + std::to_string(captionAdvance(widget, c.text)) + " px in " + std::to_string(c.room) + " px";
  if (c.roomHeight >= 0 && captionInkCut(widget, c.text, c.roomHeight))
    return name + " in height: " + std::to_string(captionHeight(widget, c.text)) + " px high in " +
           std::to_string(c.roomHeight) + " px";
  return {};
}

inline bool captionCut(const QWidget* widget) { return !captionCutText(widget).empty(); }

// No two shown controls of the page overlap and no caption is cut.
inline void expectNothingCoveredOrCut(const TWindowView& view, QWidget* page) {
  const std::vector<QWidget*> leaves = shownLeaves(page);
  for (size_t i = 0; i < leaves.size(); ++i) {
    const QRect a = inWindow(view.window, leaves[i]);
    EXPECT_EQ(captionCutText(leaves[i]), "");
    for (size_t j = i + 1; j < leaves.size(); ++j) {
      const QRect b = inWindow(view.window, leaves[j]);
      EXPECT_FALSE(a.intersects(b)) << leaves[i]->objectName().toStdString() << " " << a.x() << "," << a.y() << " "
                                    << a.width() << "x" << a.height() << " overlaps "
                                    << leaves[j]->objectName().toStdString() << " " << b.x() << "," << b.y() << " "
                                    << b.width() << "x" << b.height();
    }
  }
}

inline void expectChecked(const TWindowView& view, const QString& name) {
  QWidget* screen = rideScreen(view);
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->isVisible());
  const TSnapshot before = settled(screen);
  expectBesideTheSideMenu(view, screen, name == "fullscreen");
  expectRideScreenInvariants(screen);
  expectRidePartsApart(screen);
  EXPECT_GT(expectTaggedRingsOnTheirGauges(screen), 0) << "the riders' zone rings";
  // Riding on: the values change, the layout does not.
  const int gone = goneSeconds(view);
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 5));
  EXPECT_GE(goneSeconds(view), gone + 5);
  waitUntil([] { return false; }, 300);
  const TSnapshot after = snapshot(screen);
  for (const auto& [control, was] : before) {
    const auto found = after.find(control);
    if (found == after.end()) {
      ADD_FAILURE() << control.toStdString() << " went while riding";
      continue;
    }
    EXPECT_EQ(found->second.rect, was.rect) << control.toStdString() << " moved while riding";
    EXPECT_EQ(found->second.pointSize, was.pointSize) << control.toStdString() << "'s font changed while riding";
    EXPECT_EQ(found->second.pixelSize, was.pixelSize) << control.toStdString() << "'s font changed while riding";
  }
  screenshot(view.window, name);
}

// The side menu has an entry with the text.
inline bool menuHasEntry(TSpindoraF& window, const QString& entry) {
  for (QLabel* label : window.findChildren<QLabel*>())
    if (label->objectName().startsWith("menuLabel") && label->text() == entry) return true;
  return false;
}

// The lines the layout writes while it lays the ride screen out.
inline void expectLayoutLogged() {
  QString log;
  const QDir folder(dataRoot() + "logs");
  for (const QString& file : folder.entryList({"*.log"}, QDir::Files))
    log += QString::fromUtf8(fileBytes(folder.filePath(file)));
  for (const char* line : {"rExerciseHeight=", "Rearrange Rider-Values: ", "Base-Font-Size: "})
    EXPECT_TRUE(log.contains(line)) << line;
}

// Three sizes and two zooms in the view shown; the screenshots are named
// view_size_zoom after the program's prefix (the riders).
inline void checkEverySize(TSpindoraF& window, const QString& viewName) {
  const TWindowView view{window};
  auto* zoom = view.find<QSlider>("tbConfigScale");
  ASSERT_NE(zoom, nullptr);
  for (const QSize size : {QSize(1024, 600), QSize(1366, 768), QSize(1600, 900), QSize(1920, 1080)})
    for (int percent : {100, 150}) {
      const QString name =
          QString("%1_%2x%3_%4").arg(viewName).arg(size.width()).arg(size.height()).arg(percent);
      SCOPED_TRACE(name.toStdString());
      window.resize(size);
      // The zoom as the rider drags it on the preferences page (5 % a step).
      zoom->setValue(percent / 5);
      ASSERT_NO_FATAL_FAILURE(expectChecked(view, name));
    }
  window.resize(1366, 768);
  zoom->setValue(100 / 5);
}

// A minute into the workout, which Play opened in the compressed view:
// every size there, then on the trainings page in the normal view, and in
// full screen from the side menu; the layout's log lines.
inline void checkEveryView(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_TRUE(waitUntil([&] { return standsOn(view, "pExercise", "tiCompressedView"); }))
      << "Play opens the compressed view";
  ASSERT_NO_FATAL_FAILURE(checkEverySize(window, "compressed"));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiTrainings"));
  ASSERT_TRUE(waitUntil([&] { return !standsOn(view, "pExercise", "tiCompressedView"); }));
  ASSERT_NO_FATAL_FAILURE(checkEverySize(window, "normal"));
  // The phone's menu has the shorter text.
  const bool phone = menuHasEntry(window, "Fullscreen on");
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, phone ? "Fullscreen on" : "Video-Fullscreen on"));
  ASSERT_NO_FATAL_FAILURE(expectChecked(view, "fullscreen"));
  expectLayoutLogged();
}

}  // namespace ride_layout
