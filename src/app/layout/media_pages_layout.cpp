#include "app/layout/media_pages_layout.h"

#include "app/layout/ride_screen.h"
#include "app/shell/my_menu_item_list.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"
#include "ui/logical_geometry.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <vector>

bool TVideoPanelLayout::myResizeVideoPanel(TGeometryStore& s, const TVideoPanelState& state) {
  if (!state.firstActivationFinished) return false;
  const QString video = QStringLiteral("pVideo");
  if (state.videoOnSecondScreen) {
    s.setWidth(video, float(state.secondClientSize.width()));
    s.setHeight(video, float(state.secondClientSize.height()));
    return true;
  }
  // Whatever stands left of the video takes its width: the group grid or the
  // play-files list.
  const QString left = state.groupSession ? QStringLiteral("sgGroupSession")
                       : state.displayLeft ? QStringLiteral("sgPlayFiles")
                                           : QString();
  float width = s.width("rPlayer");
  if (!left.isEmpty()) width -= s.width(left) + 2;
  if (state.displayRight) width -= s.width("sgPlayList") + 2;
  s.setWidth(video, width);
  if (!state.fullscreen && state.allFunctionalities) {
    s.setY(video, s.y("sgPlayFiles"));
    s.setHeight(video, s.height("sgPlayFiles"));
  } else {
    s.setY(video, 0);
    s.setHeight(video, s.height("rPlayer"));
  }
  s.setX(video, left.isEmpty() ? 0 : s.width(left) + 2);
  return true;
}

float TGroupGridLayout::cellFontSize(int row, int column, int rows, float xwidth) {
  const bool narrow = xwidth < 1400;
  // The header, the names and the totals row are smaller than the values.
  if (row == 0 || column == 0 || row == rows - 1) return narrow ? 11 : 12;
  return narrow ? 14 : 16;
}

std::array<float, TGroupGridLayout::kColumns> TGroupGridLayout::columnWidths(float gridWidth) {
  std::array<float, kColumns> widths{0, 75, 37, 75, 43};
  widths[0] = gridWidth - (widths[1] + widths[2] + widths[3] + widths[4]);
  return widths;
}

namespace {

// The width the texts of a column need in the fonts the model gives them
// (the view's font where it gives none), with the item's text margins.
int columnTextExtent(const TGridView& grid, int column, int firstRow, int lastRow) {
  const QAbstractItemModel* model = grid.model();
  const int margin = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
  int widest = 0;
  for (int row = std::max(0, firstRow); row <= std::min(lastRow, model->rowCount() - 1); ++row) {
    const QModelIndex index = model->index(row, column);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) continue;
    QFont font = grid.font();
    const QVariant own = index.data(Qt::FontRole);
    if (own.isValid()) font = own.value<QFont>().resolve(grid.font());
    widest = std::max(widest, int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + margin);
  }
  return widest;
}

const char* const kDesignExtents = "groupDesignExtents";

// The value columns at their design widths on the screen, each widened to
// hold its widest text; the names' column takes what the grid's frame (and
// a vertical scroll bar) leaves after them.
void fitGroupColumns(TGridView& grid) {
  const QVariantList design = grid.property(kDesignExtents).toList();
  const int columns = std::min(int(design.size()), grid.model()->columnCount());
  std::vector<int> values(size_t(std::max(0, columns)), 0);
  int names = grid.contentsRect().width();
  if (grid.verticalHeader()->isVisible()) names -= grid.verticalHeader()->width();
  if (grid.verticalScrollBar()->isVisible()) names -= grid.verticalScrollBar()->width();
  for (int c = 1; c < columns; ++c) {
    values[size_t(c)] = std::max(design[c].toInt(), columnTextExtent(grid, c, 0, grid.model()->rowCount() - 1));
    names -= values[size_t(c)];
  }
  // A grid narrower than the four value columns leaves no room for the
  // names: column 0 gets width 0 (hidden) until the grid grows again.
  for (int c = 0; c < columns; ++c) grid.setGridColumnWidth(c, c == 0 ? std::max(0, names) : values[size_t(c)]);
}

}  // namespace

void TGroupGridLayout::applyColumnWidths(const TGeometryStore& s, const TGeometryAdapter& adapter) {
  auto* grid = qobject_cast<TGridView*>(adapter.widget(QStringLiteral("sgGroupSession")));
  if (!grid || !grid->model() || !s.contains(QStringLiteral("sgGroupSession"))) return;
  const auto widths = columnWidths(s.width(QStringLiteral("sgGroupSession")));
  // The header's least section width follows its font (about 40 px at the
  // grid's header font): the 37 wide RPM column would grow past it.
  grid->horizontalHeader()->setMinimumSectionSize(1);
  // The design widths on the screen; a value text wider than its column
  // (a watt reading with its share of the FTP in the large font) widens it
  // at the names' cost. The grid has its applied width by now.
  QVariantList design;
  for (int c = 0; c < kColumns; ++c) design << (c == 0 ? 0 : adapter.extent(widths[size_t(c)]));
  grid->setProperty(kDesignExtents, design);
  fitGroupColumns(*grid);
  // The session refills the table every pass between commits: a text wider
  // than its column fits the columns again. One watcher per model.
  QAbstractItemModel* model = grid->model();
  const QString watcherName = QStringLiteral("groupColumnsWatcher");
  auto* watcher = grid->findChild<QObject*>(watcherName, Qt::FindDirectChildrenOnly);
  if (watcher && watcher->property("model").value<QObject*>() == model) return;
  delete watcher;
  watcher = new QObject(grid);
  watcher->setObjectName(watcherName);
  watcher->setProperty("model", QVariant::fromValue<QObject*>(model));
  QObject::connect(model, &QAbstractItemModel::dataChanged, watcher,
                   [grid](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                     for (int c = std::max(1, topLeft.column()); c <= bottomRight.column(); ++c) {
                       if (c >= grid->property(kDesignExtents).toList().size()) break;
                       if (columnTextExtent(*grid, c, topLeft.row(), bottomRight.row()) > grid->columnWidth(c)) {
                         fitGroupColumns(*grid);
                         return;
                       }
                     }
                   });
  QObject::connect(model, &QAbstractItemModel::modelReset, watcher, [grid] { fitGroupColumns(*grid); });
}

void TGroupGridLayout::applyCellFonts(const TGeometryAdapter& adapter, float xwidth) {
  auto* grid = qobject_cast<TGridView*>(adapter.widget(QStringLiteral("sgGroupSession")));
  if (!grid || !grid->gridModel()) return;
  // As the adapter sizes every other font: never below one pixel.
  auto pixels = [&adapter](float logical) { return std::max(1, adapter.extent(logical)); };
  // Cell (0, 0) is a header cell, cell (1, 1) of three rows a value cell.
  grid->gridModel()->setFrameFontSizes(
      {pixels(cellFontSize(0, 0, 3, xwidth)), pixels(cellFontSize(1, 1, 3, xwidth))});
}

namespace {

const QString kGroupGrid = QStringLiteral("sgGroupSession");
const QString kGroupCombo = QStringLiteral("cbGroupSessionDisplay");
const QString kGroupClock = QStringLiteral("rGroupSessionTime");
const QString kRidePanel = QStringLiteral("pExercise");
// What the grid stands in for on the ride panel during a race.
const char* const kRaceHidden[] = {"rExercise", "lResTimeExercise", "lGoneTimeExercise", "lResTimeLeg"};

}  // namespace

void TGroupGridLayout::returnToPlayerPage(TGeometryStore& s) {
  // Only a grid the session bound is moved (a name the store does not know
  // would come into it shown).
  if (!s.contains(kGroupGrid)) return;
  const bool fromRidePanel = s.parent(kGroupGrid) == kRidePanel;
  for (const QString& name : {kGroupGrid, kGroupCombo, kGroupClock})
    if (s.contains(name)) s.setParent(name, QStringLiteral("rPlayer"));
  if (s.contains(kGroupCombo)) s.setVisible(kGroupCombo, s.visible(kGroupGrid));
  if (!fromRidePanel) return;
  for (const char* name : kRaceHidden) s.setVisible(name, true);
  // The route profile keeps the chart's place while it is the one shown.
  if (s.visible("gpxRect")) s.setVisible("rExercise", false);
}

void TGroupGridLayout::showGroupSessionGrid(TGeometryStore& s, TMyMenuItemList* menu) {
  if (!s.visible(kGroupGrid)) return;
  for (const QString& name : {kGroupGrid, kGroupCombo, kGroupClock})
    if (s.contains(name)) s.setParent(name, kRidePanel);
  const TLogicalRect chart = s.rect("rExercise");
  for (const char* name : kRaceHidden) s.setVisible(name, false);
  s.setVisible(kGroupCombo, false);
  s.setX(kGroupGrid, chart.x);
  s.setY(kGroupGrid, chart.y);
  s.setHeight(kGroupGrid, chart.height);
  s.setY(kGroupClock, chart.y);
  s.raiseInOrder({kGroupGrid, kGroupClock});
  if (menu && menu->showTime) {
    menu->showTime = false;
    menu->resizeMenu();
  }
}

void TGroupGridLayout::takePlayFilesPlace(TGeometryStore& s) {
  const QString files = QStringLiteral("sgPlayFiles");
  const QString combo = QStringLiteral("cbGroupSessionDisplay");
  returnToPlayerPage(s);
  if (!s.visible("sgGroupSession")) return;
  s.setVisible(files, false);
  s.setX(combo, s.x(files));
  s.setY(combo, s.y(files));
  s.setY("rGroupSessionTime", s.y(files));
  s.setX("sgGroupSession", s.x(files));
  s.setY("sgGroupSession", s.y(files) + s.height(combo) + 5);
}

float TGroupGridLayout::rearrangeGroupSessionGrid(TGeometryStore& s, const TGroupGridState& state) {
  const QString grid = QStringLiteral("sgGroupSession");
  const QString combo = QStringLiteral("cbGroupSessionDisplay");
  const QString clock = QStringLiteral("rGroupSessionTime");
  const bool video =
      !state.raceBackground && (state.playListContainsVideo || state.playList2HasEntries);
  const float files = s.width("sgPlayFiles");
  const float width = video ? files : std::max(files, kMinWidth);
  s.setWidth(grid, width);
  s.setWidth(combo, width - s.width("lGroupSessionTime"));
  if (s.visible(grid)) {
    const float comboRoom = s.height(combo) + 5;
    if (state.browserExists && s.x("browser") > 0) {
      s.setX("browser", s.x(grid) + width);
      s.setHeight("browser", s.height("rBrowser") - s.y("browser"));
      s.setWidth("browser", state.tabControlWidth - s.x("browser"));
      if (!state.raceBackground)
        s.setHeight(grid, state.tabHeight - s.y("browser") - comboRoom);
    } else if (!state.raceBackground) {
      s.setHeight(grid, s.height("sgPlayFiles") - comboRoom);
    }
  }
  if (state.raceBackground) {
    s.setX("pReconnectSome", s.x(grid) + width);
    s.setWidth("pReconnectSome", s.width("rExercise") - width);
    TRideScreen::placeRaceLogo(s);
    s.setX(clock, s.x("rExercise") + s.width("rExercise") - s.width(clock));
  } else {
    s.setX(clock, s.x(combo) + s.width(combo));
  }
  return width;
}
