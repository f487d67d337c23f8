#pragma once
// The professional editor's three grids side by side: the legs grid
// sgExercise and the two playlist grids, each row as high as its leg or
// entry lasts. The shorter grids get a filler row (empty first cell) at
// their end up to the tallest, and the legs grid leads the scrolling: the
// playlists follow it to the same relative place, so what plays during a
// leg stays level with it. Main thread only.

#include <QObject>
#include <QPointer>

#include <functional>

class TGridView;

struct TEditorGridAlignmentPorts {
  // The editor holds the lists (playListOwner 1): the legs grid leads their scrolling.
  std::function<bool()> editorOwnsLists;
  // "DisableEditorHeight": rows keep the standard height, nothing is padded.
  std::function<bool()> heightsDisabled;
  // The music fill has room (the legs last longer than the first playlist).
  std::function<void(bool enabled)> autoMusicEnabled;
  // A filler row went under the legs: a leg can be stretched to the playlist.
  std::function<void()> legFillerAdded;
};

class TEditorGridAlignment : public QObject {
public:
  TEditorGridAlignment(TGridView& legs, TGridView& list1, TGridView& list2, TEditorGridAlignmentPorts ports);

  // Pads the shorter grids to the tallest (after any of them was filled).
  void equaliseEditorGridHeights();
  // Deletes the filler rows at the end of the three grids.
  void removeFillerRows();
  // The legs grid scrolled: the playlists follow to the same relative place.
  void sgExerciseTopLeftChanged();

  static bool isFillerRow(const TGridView& grid, int row);

private:
  static int rowsHeight(const TGridView& grid);
  // True when a filler row was added.
  static bool padGrid(TGridView& grid, int target);

  QPointer<TGridView> legs;
  QPointer<TGridView> list1;
  QPointer<TGridView> list2;
  TEditorGridAlignmentPorts ports;
};
