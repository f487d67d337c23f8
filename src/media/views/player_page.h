#pragma once
// The player tab's widgets around the video panel: the play-files grid on
// the left, the two playlist grids on the right, the transport, playlist and
// sound controls, the information memo. The widgets are named as the page
// layout knows them, which places them through the geometry store; they
// show the state of TPlayerControls and the rows of the library and lists,
// and hand every click to their owner. Main thread only.

#include "media/play_files.h"
#include "media/playlist_grid_rows.h"

#include <QObject>
#include <QRectF>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <vector>

class QAbstractButton;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QCheckBox;
class QLineEdit;
class QComboBox;
class QSlider;
class QWidget;
class TGeometryAdapter;
class TGeometryStore;
class TGridModel;
class TGridView;
class TPlayerControls;
struct TPlayerButton;

struct TPlayerPageHandlers {
  // A picture button or check box by its name ("btPlayerPlay", ...).
  std::function<void(const QString& control)> clicked;
  std::function<void(int percent)> volumeChanged;
  std::function<void(int list)> listChosen;  // the radio buttons
  // Playlist grids (list 1, 2; grid rows 1-based as the lists count them).
  std::function<void(int list, int row)> playListClicked;
  std::function<void(int list, int row)> playListDoubleClicked;
  std::function<void(int list, int fromRow, int toRow)> playListRowDragged;
  std::function<void(int row)> playFileDoubleClicked;  // 0-based; -1: the list is empty
  std::function<void()> playFilesFilterChanged;
  // An entry of the play files' context menu ("playfilesPopup"): 0 "Play",
  // 1 "Add to Audio/Video-Playlist", 2 "Add to Video/Image-Playlist",
  // 3 "Stop Play"; row: the selected play file (0-based), -1 none.
  std::function<void(int item, int row)> playFilesPopupClicked;
  // A time edit (teStartPos, teDuration) was left.
  std::function<void(const QString& edit)> timeEdited;
};

class TPlayerPage : public QObject {
public:
  TPlayerPage(QWidget* page, TGeometryStore& store, TGeometryAdapter& adapter,
              TPlayerPageHandlers handlers);
  ~TPlayerPage() override;

  // The picture buttons' icons for buttons of that logical size.
  void setButtonIconSize(float logical);
  // The volume bar stands upright under the folded playlists.
  void setVolumeVertical(bool vertical);
  void render(const TPlayerControls& state);

  // The window's zoom: the lists' narrow font size and their rows' height
  // are logical, the shown lists take the new zoom at once.
  void setZoom(double zoom);
  // A narrow window (below 1400 logical) shows the lists in size 10, a
  // wide one in the page's font.
  void showPlayFiles(const std::vector<TPlayFileRow>& rows, bool narrowWindow);
  void updatePlayFileDurations(const std::vector<TPlayFileRow>& rows,
                               const std::vector<int>& changed);
  void showPlayList(int list, const std::vector<TPlayListGridRow>& rows,
                    const std::array<int, TPlayListGridRows::columnCount>& widths,
                    bool narrowWindow);
  // Column widths in pixels; the page's layout sets them again whenever it
  // gives a list another width or the zoom changes.
  void setPlayListColumnWidths(int list, const std::array<int, TPlayListGridRows::columnCount>& widths);
  void selectPlayListRow(int list, int row);
  void setPlayListsEnabled(bool enabled);
  void setSaveEnabled(bool enabled);
  // The play-files list's width in pixels at which its name and group show
  // their headers' captions whole beside B, T and D fitted to their texts.
  int playFilesLeastWidth() const;
  // "Stop Play" of the play files' context menu (usable while a preview plays).
  void setStopPlayEnabled(bool enabled);
  void setToolButtons(int rows);
  void setTimes(const QString& gone, const QString& rest, const QString& duration,
                int position, int maximum);
  void showMemo(const QString& text, int fontSize);
  void hideMemo();
  bool memoVisible() const;
  // The filter conditions chosen above the play-files grid (column → condition).
  bool playFilePasses(const TPlayFileRow& row) const;
  void setChosenList(int list);
  // "Sync" shows the playback's switch (a workout read for riding ticks it).
  void setSyncChecked(bool checked);
  // The selected row of a playlist grid (1-based), 0 when none.
  int selectedPlayListRow(int list) const;
  // The start and play time edits ("h:mm:ss,t").
  QString timeText(const QString& edit) const;
  void setTimeText(const QString& edit, const QString& text);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QAbstractButton* pictureButton(const QString& name, const QString& picture);
  void setPicture(const QString& name, const TPlayerButton& button);
  void fillFilters(const std::vector<TPlayFileRow>& rows);
  void applyGridLook(TGridView* view, bool narrow);
  void fitPlayFileColumns();
  // What a play-files column's header caption needs, in pixels.
  int captionWidth(int column) const;
  int rowHeight() const;

  QWidget* page;
  TGeometryStore& store;
  TGeometryAdapter& adapter;
  TPlayerPageHandlers h;
  double zoom_ = 1;
  bool filesNarrow = false;
  bool fittingFiles = false;
  std::array<bool, 2> listsNarrow{};
  std::map<QString, QAbstractButton*> buttons;
  TGridModel* filesModel = nullptr;
  TGridModel* listModels[2] = {nullptr, nullptr};
  TGridView* filesView = nullptr;
  QMenu* filesPopup = nullptr;
  TGridView* listViews[2] = {nullptr, nullptr};
  QSlider* volume = nullptr;
  QSlider* track = nullptr;
  QLabel* volumeLabel = nullptr;
  QLabel* gone = nullptr;
  QLabel* rest = nullptr;
  QLabel* duration = nullptr;
  QRadioButton* video = nullptr;
  QRadioButton* image = nullptr;
  QCheckBox* sync = nullptr;
  QCheckBox* edit = nullptr;
  QLineEdit* startEdit = nullptr;
  QLineEdit* durationEdit = nullptr;
  QPlainTextEdit* memo = nullptr;
  QComboBox* filters[3] = {nullptr, nullptr, nullptr};
  QString conditions[3];
  std::vector<TPlayFileRow> filterRows;
};
