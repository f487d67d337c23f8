#include "app/editor/view/editor_grid_alignment.h"

#include "app/editor/editor_grid.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"

#include <QColor>
#include <QScrollBar>

#include <cmath>
#include <utility>

TEditorGridAlignment::TEditorGridAlignment(TGridView& legs, TGridView& list1, TGridView& list2,
                                           TEditorGridAlignmentPorts ports)
    : QObject(&legs), legs(&legs), list1(&list1), list2(&list2), ports(std::move(ports)) {
  // Rows of a second and of an hour side by side: the grids scroll by
  // pixels, or the same relative place would be a different time in each.
  for (TGridView* grid : {&legs, &list1, &list2}) grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  connect(legs.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { sgExerciseTopLeftChanged(); });
}

bool TEditorGridAlignment::isFillerRow(const TGridView& grid, int row) {
  const TGridModel* model = grid.gridModel();
  return model && row >= 0 && row < model->rowCount() && model->cell(row, 0).isEmpty();
}

void TEditorGridAlignment::removeFillerRows() {
  for (TGridView* grid : {legs.data(), list1.data(), list2.data()}) {
    TGridModel* model = grid ? grid->gridModel() : nullptr;
    if (!model) continue;
    // The grid's only row stays, even empty.
    while (model->rowCount() >= 2 && isFillerRow(*grid, model->rowCount() - 1))
      model->removeRowsAt(model->rowCount() - 1, 1);
  }
}

int TEditorGridAlignment::rowsHeight(const TGridView& grid) {
  int total = 0;
  for (int row = 0; row < (grid.gridModel() ? grid.gridModel()->rowCount() : 0); ++row)
    total += grid.isRowHidden(row) ? 0 : grid.rowHeight(row);
  return total;
}

bool TEditorGridAlignment::padGrid(TGridView& grid, int target) {
  TGridModel* model = grid.gridModel();
  if (!model) return false;
  bool added = false;
  int total = rowsHeight(grid);
  // One row normally does; a row the view will not make as low as asked
  // ends it beyond the target.
  for (int filler = TEditorGrid::fillerHeight(total, target); filler > 0;
       filler = TEditorGrid::fillerHeight(total, target)) {
    const int row = model->rowCount();
    model->insertRowCopies(row - 1, 1);
    for (int column = 0; column < model->columnCount(); ++column) {
      model->setCell(row, column, {});
      model->setPicture(row, column, {});
      model->setCellColour(row, column, {});
    }
    model->setRowColour(row, QColor::fromRgba(TEditorGrid::kFillerColour));
    model->setRowHeight(row, filler);
    grid.setRowHeight(row, filler);
    added = true;
    // A row the view does not show adds nothing: one is enough then.
    const int shown = grid.rowHeight(row);
    if (shown <= 0) break;
    total += shown;
  }
  return added;
}

void TEditorGridAlignment::equaliseEditorGridHeights() {
  if (!legs || !list1 || !list2) return;
  if (!ports.editorOwnsLists || !ports.editorOwnsLists()) return;
  if (ports.heightsDisabled && ports.heightsDisabled()) return;
  removeFillerRows();
  const int legsHeight = rowsHeight(*legs);
  const int musicHeight = rowsHeight(*list1);
  const TEditorGrid::TPadding pad = TEditorGrid::equaliseHeights(legsHeight, musicHeight, rowsHeight(*list2));
  // The music fill has room while the legs last longer than the music.
  if (ports.autoMusicEnabled) ports.autoMusicEnabled(legsHeight > musicHeight);
  if (padGrid(*legs, pad.legs) && ports.legFillerAdded) ports.legFillerAdded();
  padGrid(*list1, pad.playList);
  padGrid(*list2, pad.playList2);
  sgExerciseTopLeftChanged();
}

void TEditorGridAlignment::sgExerciseTopLeftChanged() {
  if (!legs || !ports.editorOwnsLists || !ports.editorOwnsLists()) return;
  const QScrollBar* lead = legs->verticalScrollBar();
  if (lead->maximum() <= 0) return;
  const double place = double(lead->value()) / lead->maximum();
  // The playlists have no scroll handler of their own: nothing echoes back.
  for (TGridView* list : {list1.data(), list2.data()}) {
    QScrollBar* follow = list ? list->verticalScrollBar() : nullptr;
    if (follow && follow->maximum() > 0) follow->setValue(int(std::lround(place * follow->maximum())));
  }
}
