#pragma once
// The workout's two playlists on the Editor tab, beside the leg editor: the
// music grid and the video grid, under each its start and play-time edits
// with Delete and Clear, and under the video grid the three buttons that
// line a video up with the music ("to next End", "down to End", "*Start").
// The grids are the editor's picture of the same lists the player tab
// shows; every change here goes to the lists at once and is stored when
// the workout's playlists are saved. Over the music grid the professional
// editor's music button fills the list while the legs last longer than it.
// While the editor owns the lists (gridContext's editor) a row is as high
// as its entry lasts. Main thread only.

#include "media/playlist_grid_rows.h"
#include "model/workout/leg.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <utility>

class QLineEdit;
class QPushButton;
class QWidget;
class TGeometryAdapter;
class TGeometryStore;
class TGridModel;
class TGridView;
class TPlayList;

struct TEditorPlaylistHooks {
  // Playlist 1 and 2 of the loaded workout (either may be null).
  std::function<std::pair<TPlayList*, TPlayList*>()> lists;
  // A list was changed here (1 or 2): the player's Save enabled, the
  // editor's changed mark set, the other views of the lists redrawn.
  std::function<void(int list)> changed;
  std::function<void(const QString& text)> showError;
  // The rider chose an entry's row (1 or 2, 1-based): the Beat page measures it.
  std::function<void(int list, int row)> rowClicked;
  // External device folders and file checks for the rows' names and colours.
  std::function<TPlayListGridContext()> gridContext;
  // The workout's legs in ride order and the edited leg's seconds (0: none):
  // a new pause lasts as long as the leg (or the other list's entry) that
  // starts where the list ends.
  std::function<TLegRefs()> legs;
  std::function<int()> editLegDuration;
  // The professional editor's music button (btEditorAutoMusic): the
  // automatic music fill, or the media selector (unset: logged only).
  std::function<void()> autoMusic;
  // The grids were filled again (their rows' heights may have changed).
  std::function<void()> refilled;
  // The window's zoom: the grids' column widths and row heights are
  // logical and show at it. Empty: the zoom the page's controls were last
  // placed at.
  std::function<double()> zoom;
};

class TEditorPlaylistPanel : public QObject {
public:
  // Grid names on the page: the player tab keeps sgPlayList/sgPlayList2.
  static inline const QString kGrid1 = QStringLiteral("sgEditorPlayList");
  static inline const QString kGrid2 = QStringLiteral("sgEditorPlayList2");

  TEditorPlaylistPanel(QWidget* page, TGeometryStore& store, TGeometryAdapter& adapter,
                       TEditorPlaylistHooks hooks);

  // Both grids filled again from the lists; a list without entries gets
  // its time fields reset, another its first row (or the kept one) chosen.
  void refresh();
  // The zoom the grids were last filled at (0: not yet).
  double filledZoom() const { return filledZoom_; }
  double zoom() const;
  // An entry row chosen (1-based, 0 the header) in list 1 or 2.
  void sgPlayListSelectCell(int list, int row);
  // resetEditorPlaylistTimeFields: "0:00:00,0" in both edits, the edits
  // and the list's Delete and Clear disabled.
  void resetEditorPlaylistTimeFields(bool first);

  void btEditorPlaylist2ToNextEndClick();
  void btEditorPlaylist2DownToNextEndClick();
  void btEditorPlaylist2AdjustStartClick();
  void btEditorPlaylistDeleteClick(int list);
  void btEditorPlaylistClearClick(int list);
  // "+Pause": a pause entry at the list's end, selected.
  void btEditorPlaylistAddPauseClick(int list);
  // teEditorPlaylistNStartExit / DurationExit (and Enter): the typed times
  // go to the chosen entry; a refused time is reported and changes nothing.
  bool saveStartPosDurationChange(int list);

  QWidget* control(const QString& name) const;
  TGridModel& model(int list) { return *models[list == 2 ? 1 : 0]; }
  int selectedRow(int list) const;  // 1-based; 0 none

private:
  void createControls(QWidget* page);
  void connectControls();
  template <class T> T* add(QWidget* page, const QString& name, float x, float y, float w, float h);
  void fillGrid(int list);
  void showEntryTimes(int list, int row);
  // The three video buttons enabled where their change is possible.
  void checkList2Buttons();
  // The music button works while the legs last longer than the music.
  void checkAutoMusic();
  void alignList2(const std::function<bool(const TPlayList&, TPlayList&, int)>& apply);
  void afterChange(int list, int row);
  TPlayList* list(int number) const;
  static QString prefix(int list);

  TGeometryStore& store;
  TGeometryAdapter& adapter;
  TEditorPlaylistHooks hooks;
  std::map<QString, QPointer<QWidget>> controls;
  TGridModel* models[2] = {nullptr, nullptr};
  TGridView* views[2] = {nullptr, nullptr};
  double filledZoom_ = 0;
};
