#pragma once
// What every layout of the whole window keeps, checked on the live widgets:
// each control on the screen inside its parent with sizes of at least 0, and
// siblings overlapping only where the layout lays one over the other.

#include "app/layout/main_layout.h"
#include "ui/button_looks.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// fullScreen: the tab headers are pushed above the window on purpose;
// laidOver: a page's own pairs that its layout lays one over the other.
inline void expectWindowInvariants(TMainLayout& layout, bool fullScreen,
                                   const std::set<std::pair<QString, QString>>& laidOver = {}) {
  // Declared overlays: the tab control over the menu's unfolded background
  // and the question panel over the pages.
  std::set<std::pair<QString, QString>> overlays{
      {"TabControl", "pMenu"}, {"pQuestion", "TabControl"}, {"pQuestion", "pMenu"}};
  overlays.insert(laidOver.begin(), laidOver.end());
  std::vector<QWidget*> shown;
  for (const QString& name : layout.store().names()) {
    QWidget* widget = layout.adapter().widget(name);
    if (!widget || !widget->isVisible()) continue;  // on the screen, page included
    const QRect rect = widget->geometry();
    EXPECT_GE(rect.width(), 0) << name.toStdString();
    EXPECT_GE(rect.height(), 0) << name.toStdString();
    QRect parent = widget->parentWidget()->rect();
    if (name == "TabControl" && fullScreen) parent.setTop(rect.top());
    EXPECT_TRUE(parent.contains(rect))
        << name.toStdString() << " " << rect.x() << "," << rect.y() << " " << rect.width() << "x"
        << rect.height() << " in " << parent.width() << "x" << parent.height();
    shown.push_back(widget);
  }
  for (QWidget* a : shown) {
    for (QWidget* b : shown) {
      if (a >= b || a->parentWidget() != b->parentWidget()) continue;
      if (overlays.count({a->objectName(), b->objectName()}) ||
          overlays.count({b->objectName(), a->objectName()}))
        continue;
      EXPECT_FALSE(a->geometry().intersects(b->geometry()))
          << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
    }
  }
}

// The overlays the layout rules declare across the whole window, beside the
// tab control's and the question panel's above: the workout info panel on
// the workout grid, pause on play (they take turns in one rectangle), the
// zone rings tagged with a gauge on that gauge, the question panel and its
// dimmed background over everything, the race scene under the ride
// panel's parts, the workout's times over its chart, and the leg's times
// over the foot of the progress ring and the top of the play bar (they end
// where the play picture begins), a zone list's header, add and reset
// images in the top band of the list's boxes, above its first row, and the
// start page's header picture under the page's greeting, code box, rider
// boxes and buttons (the page sets them on it from its top corner down),
// the save/open panel brought to the front over the pages while it
// asks for a file (it takes their place, the pages behind it disabled), and
// a rider gauge's rings on one another with the main value inside them,
// and the simple editor's button panel over the playlist column's second
// list, on a narrow page over both lists (they show when the panel is
// folded away).
// Reviewed: it grows only with a rule that lays one control over another.
inline std::set<std::pair<QString, QString>> zoneListHeaderOverlays() {
  std::set<std::pair<QString, QString>> pairs;
  for (const char* rider : {"1", "2"})
    for (const QString list : {"Watt", "BPM"}) {
      const QString names = "rZonesUser" + list + rider, values = "rZonesUser" + list + "Values" + rider;
      const QString header = "lZones" + list + rider;
      pairs.insert({header, names});
      pairs.insert({header, values});
      pairs.insert({"btZones" + list + "Add" + rider, names});
      pairs.insert({"btReset" + list + "Zones" + rider, values});
    }
  return pairs;
}

// A rider's gauge view: its four rings share one square, and the main
// quantity's labels (slot 1) sit inside them.
inline std::set<std::pair<QString, QString>> gaugeRingOverlays() {
  std::set<std::pair<QString, QString>> pairs;
  for (const QString rider : {"1", "2"}) {
    const QString p = "pRider" + rider, l = "lRider" + rider;
    const QStringList rings{p + "Out", p + "In", p + "FTP", p + "Balance"};
    for (int i = 0; i < rings.size(); ++i) {
      for (int j = i + 1; j < rings.size(); ++j) pairs.insert({rings[i], rings[j]});
      for (const QString& label : {l + "Value1", l + "Type1", l + "Info1", l + "Value1Lap"})
        pairs.insert({rings[i], label});
    }
  }
  return pairs;
}

inline const std::set<std::pair<QString, QString>>& declaredWindowOverlays() {
  static const std::set<std::pair<QString, QString>> overlays = [] {
    std::set<std::pair<QString, QString>> all{
      {"TabControl", "pMenu"},
      {"lGoneTimeExercise", "rExercise"},
      {"lResTimeExercise", "rExercise"},
      // The route's slope profile, its button and the description badge
      // stand on the chart.
      {"rGPXZoom", "rExercise"},
      {"rGPXZoomBT", "rExercise"},
      {"rExerciseDescription", "rExercise"},
      // The next-info box, centred over the chart for its seconds and up
      // to four fifths of it: on a low chart (the split view's strip) it
      // reaches the workout's times at the chart's top.
      {"mNextInfo", "rExercise"},
      {"mNextInfo", "lGoneTimeExercise"},
      {"mNextInfo", "lResTimeExercise"},
      {"lGoneTimeLeg", "pOut"},
      {"lGoneTimeLeg", "pPlay"},
      {"lResTimeLeg", "pOut"},
      {"lResTimeLeg", "pPlay"},
      {"pQuestion", "*"},
      {"pBackground", "*"},
      {"sgExercisesPanel", "sgExercises"},
      {"btPause", "btPlay"},
      {"rPause", "rPlay"},
      // With two riders each one's pause image stands halfway between his
      // last value row and his watt buttons, on the watt row's empty top
      // margin (the ride screen's checks keep it off the buttons).
      {"btRider1Pause", "rRider1Watt"},
      {"btRider2Pause", "rRider2Watt"},
      {"pRaceScene", "*"},
      {"iStartPage", "*"},
      {"pSaveOpen", "TabControl"},
      {"pEditorSimple", "sgPlayList2"},
      {"pEditorSimple", "sgEditorPlayList2"},
      // On a page too narrow for the panel over the video list alone.
      {"pEditorSimple", "sgPlayList"},
      {"pEditorSimple", "sgEditorPlayList"},
    };
    all.merge(zoneListHeaderOverlays());
    all.merge(gaugeRingOverlays());
    // The compressed view lays the ride panel over the whole compressed page
    // and moves the riders, the progress area and the chart beside it onto
    // the page, over the panel (elsewhere they are the panel's own).
    for (const char* moved : {"pRider1", "rRider1", "rRider1Setup", "pRider2", "rRider2", "rRider2Setup",
                              "rProgress", "rExercise", "iExercise", "btReconnectSome", "pReconnectSome",
                              "rCountdown", "rGPXZoom", "lGoneTimeExercise", "lResTimeExercise", "mNextInfo"})
      all.insert({"pExercise", moved});
    return all;
  }();
  return overlays;
}

inline bool declaredOverlay(const QWidget* a, const QWidget* b) {
  const auto& overlays = declaredWindowOverlays();
  const QString an = a->objectName(), bn = b->objectName();
  for (const auto& [x, y] : {std::pair{an, bn}, std::pair{bn, an}})
    if (overlays.count({x, y}) || overlays.count({x, "*"})) return true;
  return false;
}

// A button's caption is cut when its one line is wider than the button
// leaves for it (its picture and the style's padding taken off).
inline bool buttonCaptionCut(const QAbstractButton* button) {
  QString text = button->text();
  text.remove('&');
  if (text.isEmpty() || text.contains('\n')) return false;
  int room = button->width() - 4;
  if (!button->icon().isNull()) room -= button->iconSize().width() + 4;
  if (button->inherits("QCheckBox") || button->inherits("QRadioButton")) room -= 20;
  return QFontMetricsF(button->font()).horizontalAdvance(text) > room + 0.5;
}

// A button with a caption clearly lower than its font's line shows it
// clipped (or not at all); a tenth of the line (its leading and the
// descenders' room) may be missing.
inline bool buttonCaptionTooLow(const QAbstractButton* button) {
  QString text = button->text();
  text.remove('&');
  if (text.isEmpty()) return false;
  return button->height() + 0.5 < 0.9 * QFontMetricsF(button->font()).height();
}

// A control on the panel of a scroll area: the panel may reach past the area
// (the rider scrolls to what lies beyond), so the control lies inside its
// parent, and the area, checked itself, inside the window.
inline bool inScrolledContent(const QWidget* widget) {
  for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
    if (auto* area = qobject_cast<const QScrollArea*>(up); area && area->widget() &&
                                                            (area->widget() == widget || area->widget()->isAncestorOf(widget)))
      return true;
  return false;
}

// Where a control lies for the overlap check: in full screen the tab
// control's headers are pushed out of sight (above the window, or under
// the ride panel that stands above the pages), so only its pages count.
inline QRect overlapGeometry(const QWidget* widget, bool fullScreen) {
  if (fullScreen && widget->objectName() == "TabControl")
    if (auto* tabs = qobject_cast<const QTabWidget*>(widget))
      return widget->geometry().adjusted(0, tabs->tabBar()->height(), 0, 0);
  return widget->geometry();
}

// The invariants of the whole window on every control the layout places:
// inside its parent and inside the window, sizes of at least 0, siblings
// overlapping only as declared, fonts of at least 5 px, and (captions)
// button captions that fit. Rounding of one pixel is allowed at the far
// edges of a parent the layout places (a child's edges and its parent's
// width are rounded apart); a parent Qt sizes (a tab page) has its pixels,
// which the layout reads back, and gets none.
inline void expectWholeWindowInvariants(TMainLayout& layout, bool fullScreen, bool captions = true) {
  std::vector<QWidget*> shown;
  for (const QString& name : layout.store().names()) {
    QWidget* widget = layout.adapter().widget(name);
    if (!widget || !widget->isVisible()) continue;
    const QRect rect = widget->geometry();
    EXPECT_GE(rect.width(), 0) << name.toStdString();
    EXPECT_GE(rect.height(), 0) << name.toStdString();
    const int rounding = layout.store().contains(widget->parentWidget()->objectName()) ? 1 : 0;
    QRect parent = widget->parentWidget()->rect().adjusted(0, 0, rounding, rounding);
    if (name == "TabControl" && fullScreen) parent.setTop(rect.top());
    EXPECT_TRUE(parent.contains(rect))
        << name.toStdString() << " " << rect.x() << "," << rect.y() << " " << rect.width() << "x"
        << rect.height() << " in " << widget->parentWidget()->objectName().toStdString() << " "
        << parent.width() - rounding << "x" << parent.height() - rounding;
    QWidget* window = widget->window();
    const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), rect.size());
    QRect windowRect = window->rect().adjusted(0, 0, 1, 1);
    if (fullScreen) windowRect.setTop(std::min(windowRect.top(), inWindow.top()));
    EXPECT_TRUE(rect.isEmpty() || inScrolledContent(widget) || windowRect.contains(inWindow))
        << name.toStdString() << " leaves the window at " << inWindow.x() << "," << inWindow.y() << " "
        << inWindow.width() << "x" << inWindow.height();
    EXPECT_GE(QFontInfo(widget->font()).pixelSize(), 5) << name.toStdString() << "'s font";
    if (captions)
      if (auto* button = qobject_cast<QAbstractButton*>(widget); button && rect.width() > 0) {
        EXPECT_FALSE(buttonCaptionCut(button))
            << name.toStdString() << " cuts its caption \"" << button->text().toStdString() << "\" at "
            << rect.width() << " px";
        EXPECT_FALSE(buttonCaptionTooLow(button))
            << name.toStdString() << " is " << rect.height() << " px high for its caption \""
            << button->text().toStdString() << "\" (line "
            << QFontMetricsF(button->font()).height() << " px)";
      }
    shown.push_back(widget);
  }
  for (QWidget* a : shown)
    for (QWidget* b : shown) {
      if (a >= b || a->parentWidget() != b->parentWidget() || declaredOverlay(a, b)) continue;
      if (a->geometry().isEmpty() || b->geometry().isEmpty()) continue;
      EXPECT_FALSE(overlapGeometry(a, fullScreen).intersects(overlapGeometry(b, fullScreen)))
          << a->objectName().toStdString() << " " << a->x() << "," << a->y() << " " << a->width() << "x"
          << a->height() << " overlaps " << b->objectName().toStdString() << " " << b->x() << "," << b->y()
          << " " << b->width() << "x" << b->height();
    }
}

// A text the layout lays over another control (the workout's times on its
// chart, a gauge's value in its rings, a list's header on its boxes) is
// drawn in front of it: under it, it does not show. Only the panels that
// cover the pages on purpose (the question, its dimmed background, the
// save/open panel) stand over texts, and a gauge's rings, see-through
// around them, over the values inside them.
inline void expectTextsInFrontOfWhatTheyStandOn(TMainLayout& layout) {
  static const QStringList covers{"pQuestion", "pBackground", "pSaveOpen"};
  std::vector<QWidget*> shown;
  for (const QString& name : layout.store().names())
    if (QWidget* widget = layout.adapter().widget(name); widget && widget->isVisible() && !widget->geometry().isEmpty())
      shown.push_back(widget);
  for (QWidget* a : shown) {
    auto* label = qobject_cast<QLabel*>(a);
    if (!label || label->text().trimmed().isEmpty()) continue;
    const QObjectList& siblings = label->parentWidget()->children();
    for (QWidget* b : shown) {
      if (b == a || b->parentWidget() != a->parentWidget() || qobject_cast<QLabel*>(b) ||
          b->inherits("TWidgetProgress") || covers.contains(b->objectName()) ||
          !a->geometry().intersects(b->geometry()))
        continue;
      EXPECT_LT(siblings.indexOf(b), siblings.indexOf(a))
          << a->objectName().toStdString() << " \"" << label->text().left(40).toStdString() << "\" lies under "
          << b->objectName().toStdString();
    }
  }
}

// Every shown control the style fills (a panel, the info panel on the
// workout grid) shows that fill behind it, whatever was polished or
// restyled since: a fill lost leaves the platform's white in a dark page.
// Ring gauges take the fill as their ring's colour and are left out.
inline void expectStyleFillsShow(TMainLayout& layout) {
  QWidget* tabs = layout.adapter().widget("TabControl");
  if (!tabs) return;
  for (const auto& [name, colour] : layout.styles().fillColours()) {
    QWidget* widget = tabs->window()->findChild<QWidget*>(name);
    if (!widget || !widget->isVisible() || !widget->autoFillBackground() || widget->inherits("TWidgetProgress"))
      continue;
    EXPECT_EQ(widget->palette().color(widget->backgroundRole()).name(QColor::HexArgb).toStdString(),
              colour.name(QColor::HexArgb).toStdString())
        << name.toStdString() << " does not show the style's fill";
  }
}

// Texts the layout gives the room they need on their one line: the Rider
// tab's BMI lines (their values block is as wide as they are), the
// cells of the editor's legs grid where it is as wide as its columns'
// design (short numbers and times, its columns logical widths at the
// zoom) and the cells of the training page's laps grid at every zoom. The check asks what Qt asks before it
// elides: the text's advance in the font it is drawn in against the room
// its rectangle leaves.
inline void expectWholeGridRows(TMainLayout& layout);

// A grid by its name: bound to the layout, or made by its page's own code
// (found among the tab control's pages).
inline QTableView* gridNamed(TMainLayout& layout, const QString& name) {
  if (auto* grid = qobject_cast<QTableView*>(layout.adapter().widget(name))) return grid;
  QWidget* tabs = layout.adapter().widget("TabControl");
  return tabs ? tabs->findChild<QTableView*>(name) : nullptr;
}

// Every text of a shown grid's cells on its one line: its advance in the
// font it is drawn in against the room its cell leaves.
inline void expectWholeCells(const QTableView* grid) {
  if (!grid || !grid->isVisible() || !grid->model()) return;
  const QAbstractItemModel& model = *grid->model();
  const QString name = grid->objectName();
  // The item's text keeps this margin to either side of its cell.
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  const int line = grid->showGrid() ? 1 : 0;
  for (int row = 0; row < model.rowCount(); ++row) {
    if (grid->isRowHidden(row)) continue;
    for (int column = 0; column < model.columnCount(); ++column) {
      if (grid->isColumnHidden(column) || grid->columnWidth(column) <= 0) continue;
      if (grid->columnSpan(row, column) > 1 || grid->rowSpan(row, column) > 1) continue;
      const QModelIndex index = model.index(row, column);
      const QString text = index.data(Qt::DisplayRole).toString();
      if (text.isEmpty() || text.contains('\n')) continue;
      QFont font = grid->font();
      if (const QVariant own = index.data(Qt::FontRole); own.isValid()) font = own.value<QFont>().resolve(font);
      const int room = grid->columnWidth(column) - line - 2 * margin;
      EXPECT_LE(QFontMetricsF(font).horizontalAdvance(text), room + 0.5)
          << name.toStdString() << " row " << row << " column " << column << " cuts \"" << text.toStdString()
          << "\" at " << grid->columnWidth(column) << " px";
    }
  }
}

// A shown edit's text on its one line: its advance against the room inside
// the edit's frame less the margin the edit keeps on either side.
inline void expectWholeEditText(const QLineEdit* edit) {
  if (!edit || !edit->isVisible() || edit->text().isEmpty()) return;
  const double text = QFontMetricsF(edit->font()).horizontalAdvance(edit->text());
  const int room = edit->contentsRect().width() - 2 * 2;
  EXPECT_LE(text, room + 0.5) << edit->objectName().toStdString() << " cuts \"" << edit->text().toStdString()
                              << "\" at " << edit->width() << " px";
}

// Every item of a shown choice on its one line in the choice's text field
// (the field less a pixel to either side, where the item is drawn).
inline void expectWholeChoiceItems(const QComboBox* combo) {
  if (!combo || !combo->isVisible()) return;
  const int room = comboTextRoom(combo);
  const QFontMetricsF metrics(combo->font());
  for (int i = 0; i < combo->count(); ++i)
    EXPECT_LE(metrics.horizontalAdvance(combo->itemText(i)), room + 0.5)
        << combo->objectName().toStdString() << " cuts \"" << combo->itemText(i).toStdString() << "\" at "
        << combo->width() << " px";
}

// The zones editor's name edits: "lZonesWatt1_1" ... "lZonesBPM2_7".
inline void expectWholeZoneNames(TMainLayout& layout) {
  for (int rider = 1; rider <= 2; ++rider)
    for (const char* list : {"Watt", "BPM"})
      for (int row = 1; row <= 7; ++row)
        expectWholeEditText(qobject_cast<QLineEdit*>(
            layout.adapter().widget(QString("lZones%1%2_%3").arg(list).arg(rider).arg(row))));
}

inline void expectWholeTexts(TMainLayout& layout) {
  // The preferences' choices and the zones editor's names.
  for (const char* name : {"cbConfigLogging", "cbConfigUnits", "cbConfigVideoChecks", "cbConfigVideoPlayer",
                           "cbConfigBLEWait"})
    expectWholeChoiceItems(qobject_cast<QComboBox*>(layout.adapter().widget(name)));
  expectWholeZoneNames(layout);
  expectWholeGridRows(layout);
  for (const QString name : {"lConnectionsBMI1", "lConnectionsBMI2"}) {
    auto* label = qobject_cast<QLabel*>(layout.adapter().widget(name));
    if (!label || !label->isVisible() || label->text().isEmpty() || label->wordWrap()) continue;
    const double text = QFontMetricsF(label->font()).horizontalAdvance(label->text());
    EXPECT_GE(label->contentsRect().width() + 0.5, text)
        << name.toStdString() << " cuts \"" << label->text().toStdString() << "\" at "
        << label->contentsRect().width() << " px";
  }
  auto* grid = qobject_cast<QTableView*>(layout.adapter().widget("sgExercise"));
  // A grid narrower than its seven columns of 55 and the scroll bar's 25
  // (logical) takes the width from its columns in stages, a target or a
  // time giving up its last characters by design; wider, every column has
  // its 55 at the zoom, room for each of its texts.
  if (grid && layout.store().width("sgExercise") >= 7 * 55 + 25) expectWholeCells(grid);
  // The training page's laps grid: its columns widen to their texts.
  expectWholeCells(gridNamed(layout, "sgTrainingLaps"));
}

// The grids whose rows the program sets to a height of its own: each shown
// row is as high as the line of every text it holds, in the font the text
// is drawn in (the cell's own or the grid's at the zoom), less the grid
// line; a lower row shows its texts cut at the top and the foot.
inline void expectWholeGridRows(TMainLayout& layout) {
  for (const QString name : {"sgTrainingLaps", "sgRider1", "sgRider2", "sgStorage", "sgStorageFiles",
                             "sgDownloads", "sgPlayList", "sgPlayList2", "sgPlayFiles", "sgExercise",
                             "sgEditorPlayList", "sgEditorPlayList2", "sgBPM"}) {
    QTableView* grid = gridNamed(layout, name);
    if (!grid || !grid->isVisible() || !grid->model()) continue;
    const QAbstractItemModel& model = *grid->model();
    const int line = grid->showGrid() ? 1 : 0;
    for (int row = 0; row < model.rowCount(); ++row) {
      if (grid->isRowHidden(row) || grid->rowHeight(row) <= 0) continue;
      // The row's tallest line, and a text drawn in it.
      double needed = 0;
      QString tallest;
      for (int column = 0; column < model.columnCount(); ++column) {
        if (grid->isColumnHidden(column) || grid->columnWidth(column) <= 0 || grid->rowSpan(row, column) > 1)
          continue;
        const QModelIndex index = model.index(row, column);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.trimmed().isEmpty() || text.contains('\n')) continue;
        QFont font = grid->font();
        if (const QVariant own = index.data(Qt::FontRole); own.isValid()) font = own.value<QFont>().resolve(font);
        if (const double height = QFontMetricsF(font).height(); height > needed) {
          needed = height;
          tallest = text;
        }
      }
      EXPECT_LE(needed, grid->rowHeight(row) - line + 0.5)
          << name.toStdString() << " row " << row << " cuts \"" << tallest.toStdString() << "\" at "
          << grid->rowHeight(row) << " px high (its line " << needed << " px)";
    }
  }
}
