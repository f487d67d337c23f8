/*
 * Builds the player page's controls, shows the player's state in them and reports what the user
 * does through the handlers in h, skipping a handler that is not set. The constructor gives the
 * controls their object names and binds them to the geometry adapter under these names. State
 * comes in through calls such as render, setTimes and showPlayList. For the file list, filterRows,
 * the model and the three filter conditions belong together: the row filter reads them by model
 * row. Play lists and their rows count from 1 towards the handlers and callers, but from 0 in the
 * views.
 */
#include "media/views/player_page.h"

#include "media/player_controls.h"

#include "foundation/integer_utils.h"
#include "foundation/translation.h"

#include "ui/bitmap_container.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

#include <algorithm>

namespace {

// The lists' font size on a narrow window and their rows' height (logical).
constexpr int kNarrowFontSize = 10;
constexpr int kGridRowHeight = 25;

// The transport row, left to right, with the picture each starts with.
const std::pair<const char*, const char*> kPlayerRowButtons[] = {
    {"btPlayerOpenListFold", "SongListFoldA"}, {"btPlayerStepBackward", "PlayBackwardD"},
    {"btPlayerPlay", "PlayRound"},             {"btPlayerPause", "PauseRoundG"},
    {"btPlayerStepForward", "PlayForwardD"},   {"btPlayListOpen", "OpenA"},
    {"btPlayListSave", "SaveD"},               {"btPlaylistDelete", "DeleteD"},
    {"btPlaylistClear", "ListClearD"},         {"btPlaylistShuffle", "ShuffleD"},
    {"btPlayLMute", "VolumeMuteA"},            {"btPlayLUnmute", "VolumeUnmuteD"},
    {"btPlayPlayListFold", "PlayListFoldA"}};

const char* const kInfoButtons[] = {"btPlayer_DisplayAudioInfo", "btPlayer_DisplayVideoInfo",
                                    "btPlayer_DisplayLyrics"};

// The volume's percentage in its band beside the bar; upright beside a vertical bar.
class TPlayerVolumeLabel : public QLabel {
public:
  using QLabel::QLabel;
  void setUpright(bool value) {
    if (upright == value) return;
    upright = value;
    update();
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    if (!upright) {
      QLabel::paintEvent(event);
      return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Moving the origin to the top right corner and turning by 90 degrees makes the text run
    // downwards. In a label 20 wide and 100 high the text gets a 100x20 rectangle, whose corner
    // (0, 0) lands at (20, 0) and whose corner (100, 20) lands at (0, 100).
    painter.translate(width(), 0);
    painter.rotate(90);
    painter.drawText(QRect(0, 0, height(), width()), int(alignment()), text());
  }

private:
  bool upright = false;
};

void fillPlayerGrid(TGridModel& model, const QStringList& headers, int rows) {
  model.reset(rows, int(headers.size()));
  for (int c = 0; c < headers.size(); ++c) model.setHeader(c, headers[c]);
  model.setTextColour(QColor::fromRgba(0xFFFFFFFFu));
}

}  // namespace

// The controls are children of the page widget, while the grid models are children of this object.
// The connections use this object as their context, so Qt drops them when it goes, even if the
// page's widgets live on.
TPlayerPage::TPlayerPage(QWidget* page, TGeometryStore& store, TGeometryAdapter& adapter,
                         TPlayerPageHandlers handlers)
    : page(page), store(store), adapter(adapter), h(std::move(handlers)) {
  for (const auto& [name, picture] : kPlayerRowButtons) pictureButton(name, picture);
  // Over the play files: reads another media folder into them.
  pictureButton("btPlayOpenList", "OpenA")
      ->setToolTip(translation::get(4000, "Choose a folder to read all media files"));
  for (const char* name : kInfoButtons) {
    auto* button = new QToolButton(page);
    button->setObjectName(name);
    // Stays off until render enables it from the player's state.
    button->setEnabled(false);
    const QString control = name;
    connect(button, &QToolButton::clicked, this, [this, control] {
      if (h.clicked) h.clicked(control);
    });
    buttons[name] = button;
    adapter.bind(name, button);
  }
  buttons["btPlayer_DisplayAudioInfo"]->setText("Display Audio Info");
  buttons["btPlayer_DisplayVideoInfo"]->setText("Display Video Info");
  buttons["btPlayer_DisplayLyrics"]->setText("Display Lyrics");

  volume = new QSlider(Qt::Horizontal, page);
  volume->setObjectName("tbPlayVolume");
  volume->setRange(0, 100);
  // Set before the connection below, so the starting value is not reported as a volume change.
  volume->setValue(100);
  connect(volume, &QSlider::valueChanged, this, [this](int value) {
    if (h.volumeChanged) h.volumeChanged(value);
  });
  track = new QSlider(Qt::Horizontal, page);
  track->setObjectName("playTrackBar");
  track->setEnabled(false);  // shows the position only
  volumeLabel = new TPlayerVolumeLabel("100%", page);
  volumeLabel->setObjectName("lPlayVolume");
  gone = new QLabel(page);
  gone->setObjectName("lPlayerGone");
  rest = new QLabel(page);
  rest->setObjectName("lPlayerRest");
  duration = new QLabel(page);
  duration->setObjectName("lPlayerDur");
  video = new QRadioButton("Video/Audio", page);
  video->setObjectName("rbPlayVideo");
  video->setChecked(true);
  image = new QRadioButton("Video(m)/Images", page);
  image->setObjectName("rbPlayImage");
  // Qt emits clicked for a user's click but not for setChecked, so choosing a list from the
  // program does not come back here. The handler gets the list's number, 1 or 2.
  connect(video, &QRadioButton::clicked, this, [this] {
    if (h.listChosen) h.listChosen(1);
  });
  connect(image, &QRadioButton::clicked, this, [this] {
    if (h.listChosen) h.listChosen(2);
  });
  sync = new QCheckBox("Sync", page);
  sync->setObjectName("cbSync");
  connect(sync, &QCheckBox::clicked, this, [this] {
    if (h.clicked) h.clicked("cbSync");
  });
  edit = new QCheckBox("Edit", page);
  edit->setObjectName("cbPlayEdit");
  connect(edit, &QCheckBox::clicked, this, [this] {
    if (h.clicked) h.clicked("cbPlayEdit");
  });
  auto* addPause = new QPushButton("add Pause", page);
  addPause->setObjectName("btPlayListAddPause");
  connect(addPause, &QPushButton::clicked, this, [this] {
    if (h.clicked) h.clicked("btPlayListAddPause");
  });
  buttons["btPlayListAddPause"] = addPause;
  startEdit = new QLineEdit("0:00:00,0", page);
  startEdit->setObjectName("teStartPos");
  durationEdit = new QLineEdit("0:00:00,0", page);
  durationEdit->setObjectName("teDuration");
  for (QLineEdit* time : {startEdit, durationEdit}) {
    // Both time fields share one handler, which tells them apart by the captured object name. The
    // report comes when editing ends, not with each typed character.
    const QString name = time->objectName();
    connect(time, &QLineEdit::editingFinished, this, [this, name] {
      if (h.timeEdited) h.timeEdited(name);
    });
  }
  memo = new QPlainTextEdit(page);
  memo->setObjectName("mMediaInfo");
  memo->setReadOnly(true);
  memo->setStyleSheet("QPlainTextEdit { background: #FFA07A; color: black; }");
  memo->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{volume, track, volumeLabel, gone, rest,
                                                     duration, video, image, sync, memo, edit,
                                                     addPause, startEdit, durationEdit})
    adapter.bind(w->objectName(), w);
  store.setPlacedOnly("mMediaInfo");

  filesModel = new TGridModel(this);
  filesView = new TGridView(page);
  filesView->setObjectName("sgPlayFiles");
  filesView->setGridModel(filesModel);
  // The filter looks up filterRows by the model's row number, so both have to keep the same order.
  // A row without an entry there is rejected instead of being read past the end.
  filesModel->setRowFilter([this](int row) {
    return row < int(filterRows.size()) && playFilePasses(filterRows[size_t(row)]);
  });
  connect(filesView, &TGridView::cellDoubleClicked, this, [this](int row, int) {
    if (h.playFileDoubleClicked) h.playFileDoubleClicked(row);
  });
  // The name and group columns yield to the others below the header's
  // own least width (fitPlayFileColumns).
  filesView->horizontalHeader()->setMinimumSectionSize(1);
  // The context menu: the file under the pointer is chosen first.
  filesPopup = new QMenu(filesView);
  filesPopup->setObjectName("playfilesPopup");
  const std::pair<int, const char*> items[] = {{1411, "Play"},
                                               {1412, "Add to Audio/Video-Playlist"},
                                               {1413, "Add to Video/Image-Playlist"},
                                               {1414, "Stop Play"}};
  for (int item = 0; item < 4; ++item) {
    QAction* action = filesPopup->addAction(translation::get(items[item].first, items[item].second));
    connect(action, &QAction::triggered, this, [this, item] {
      // The selected row counts first, then the current one; with neither, the handler gets -1.
      // The item number is the entry's place in the list above, from 0 for "Play" to 3 for "Stop
      // Play".
      const QModelIndexList chosen = filesView->selectionModel()->selectedRows();
      const int row = chosen.isEmpty() ? filesView->currentIndex().row() : chosen.first().row();
      if (h.playFilesPopupClicked) h.playFilesPopupClicked(item, row);
    });
  }
  // setStopPlayEnabled reaches "Stop Play" as the last action, so an entry added after it would be
  // switched in its place. It starts out disabled.
  filesPopup->actions().last()->setEnabled(false);
  // "Play" rests while a ride runs; the ride finds it by this name.
  filesPopup->actions().first()->setObjectName("playfilesPopupPlay");
  filesView->setContextMenuPolicy(Qt::CustomContextMenu);
  // The list reports the pointer in its rows' area.
  connect(filesView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex index = filesView->indexAt(at);
    // A click below the rows leaves the selection as it was, and the menu opens all the same; its
    // entries then act on the row chosen earlier.
    if (index.isValid()) filesView->selectRow(index.row());
    filesPopup->popup(filesView->viewport()->mapToGlobal(at));
  });
  // A double click on the empty list reaches its owner too: it opens a media folder.
  filesView->viewport()->installEventFilter(this);
  filesView->installEventFilter(this);
  // The window's zoom reaches the header's font after the list's.
  filesView->horizontalHeader()->installEventFilter(this);
  adapter.bind("sgPlayFiles", filesView);
  const char* filterNames[] = {"cbPlayFilesName", "cbPlayFilesGroup", "cbPlayFilesBPM"};
  for (int i = 0; i < 3; ++i) {
    filters[i] = new QComboBox(page);
    filters[i]->setObjectName(filterNames[i]);
    connect(filters[i], &QComboBox::activated, this, [this, i](int) {
      // Filters 0 and 1 use their own number as the column, which stands for name and group. The
      // condition has to be stored before the rows are applied, because the row filter reads it.
      // The "(All)" entry is passed on as "*".
      const int column = i == 2 ? TPlayFileRow::bpm : i;
      const QString value = filters[i]->currentText();
      conditions[i] = TPlayFilesFilters::condition(column, value == "(All)" ? "*" : value);
      filesView->applyRows(rowHeight());
      if (h.playFilesFilterChanged) h.playFilesFilterChanged();
    });
    adapter.bind(filterNames[i], filters[i]);
  }

  for (int l = 0; l < 2; ++l) {
    listModels[l] = new TGridModel(this);
    listViews[l] = new TGridView(page);
    listViews[l]->setObjectName(l == 0 ? "sgPlayList" : "sgPlayList2");
    listViews[l]->setGridModel(listModels[l]);
    listViews[l]->setRowDragEnabled(true);
    fillPlayerGrid(*listModels[l], TPlayListGridRows::headers(), 0);
    // Captured by value, since the loop variable is gone when the signals arrive. A click on the
    // first row of the second list is thus reported as list 2, row 1.
    const int list = l + 1;
    connect(listViews[l], &TGridView::cellClicked, this, [this, list](int row, int) {
      if (h.playListClicked) h.playListClicked(list, row + 1);
    });
    connect(listViews[l], &TGridView::cellDoubleClicked, this, [this, list](int row, int) {
      if (h.playListDoubleClicked) h.playListDoubleClicked(list, row + 1);
    });
    connect(listViews[l], &TGridView::rowDragged, this, [this, list](int from, int to) {
      if (h.playListRowDragged) h.playListRowDragged(list, from + 1, to + 1);
    });
    adapter.bind(listViews[l]->objectName(), listViews[l]);
  }
}

TPlayerPage::~TPlayerPage() = default;

bool TPlayerPage::eventFilter(QObject* watched, QEvent* event) {
  // The window's zoom can set the list's font after it was filled, and its
  // header's after that: the columns are fitted to their texts again.
  if (event->type() == QEvent::FontChange && (watched == filesView || watched == filesView->horizontalHeader()))
    fitPlayFileColumns();
  // A new width (the page's layout, a vertical scroll bar coming or going)
  // gives the name and group columns another room.
  if (event->type() == QEvent::Resize && (watched == filesView || watched == filesView->viewport()))
    fitPlayFileColumns();
  // The row -1 tells the handler that no file was hit. The test for an empty model keeps this
  // apart from the cellDoubleClicked report, which gives a real row.
  if (event->type() == QEvent::MouseButtonDblClick && watched == filesView->viewport() &&
      filesModel->rowCount() == 0 && h.playFileDoubleClicked)
    h.playFileDoubleClicked(-1);
  return QObject::eventFilter(watched, event);
}

// Makes a button of the page, enters it in buttons for later look-up and reports its clicks by
// name. The picture's name is kept as a property as well, because an icon cannot be asked for it
// and setPicture compares it to see whether a new icon is needed.
QAbstractButton* TPlayerPage::pictureButton(const QString& name, const QString& picture) {
  auto* button = new QToolButton(page);
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setIcon(QIcon(TBitmapContainer::getBitmap(picture, QSize(64, 64))));
  button->setProperty("picture", picture);
  connect(button, &QToolButton::clicked, this, [this, name] {
    if (h.clicked) h.clicked(name);
  });
  buttons[name] = button;
  adapter.bind(name, button);
  return button;
}

// The name must be one the constructor entered in buttons, as the entry is used without a check.
// Visibility goes through the store instead of the widget. An empty picture name keeps the present
// icon, and an unchanged one avoids loading the same bitmap again.
void TPlayerPage::setPicture(const QString& name, const TPlayerButton& state) {
  QAbstractButton* button = buttons[name];
  button->setEnabled(state.enabled);
  store.setVisible(name, state.visible);
  if (!state.picture.isEmpty() && button->property("picture").toString() != state.picture) {
    button->setProperty("picture", state.picture);
    button->setIcon(QIcon(TBitmapContainer::getBitmap(state.picture, QSize(64, 64))));
  }
}

void TPlayerPage::setButtonIconSize(float logical) {
  const double zoom = adapter.zoom() > 0 ? adapter.zoom() : 1;
  // The icon leaves 6 logical units of the button free: a size of 38 at zoom 1.5 gives (38 - 6) *
  // 1.5 = 48 pixels. A zoom of 0 or less counts as 1.
  const int side = int((logical - 6) * zoom);
  for (const auto& [name, picture] : kPlayerRowButtons) {
    Q_UNUSED(picture);
    if (buttons[name]->iconSize() != QSize(side, side)) buttons[name]->setIconSize(QSize(side, side));
  }
  QAbstractButton* openFolder = buttons["btPlayOpenList"];
  // This button is sized by its own stored height, not by the row's: a height of 24 at zoom 1.25
  // gives 25 pixels. A height of 4 or less leaves no room for an icon and changes nothing.
  const int openSide = int((store.height("btPlayOpenList") - 4) * zoom);
  if (openSide > 0 && openFolder->iconSize() != QSize(openSide, openSide))
    openFolder->setIconSize(QSize(openSide, openSide));
}

void TPlayerPage::setVolumeVertical(bool vertical) {
  const Qt::Orientation orientation = vertical ? Qt::Vertical : Qt::Horizontal;
  if (volume->orientation() != orientation) volume->setOrientation(orientation);
  // The cast relies on the constructor having made volumeLabel as a TPlayerVolumeLabel; the member
  // has to keep that type.
  static_cast<TPlayerVolumeLabel*>(volumeLabel)->setUpright(vertical);
}

void TPlayerPage::render(const TPlayerControls& s) {
  setPicture("btPlayerPlay", s.play);
  setPicture("btPlayerPause", s.pause);
  setPicture("btPlayerStepBackward", s.stepBackward);
  setPicture("btPlayerStepForward", s.stepForward);
  setPicture("btPlayLMute", s.mute);
  setPicture("btPlayLUnmute", s.unmute);
  // The fold buttons are on and visible in every state; just their picture tells whether the side
  // is shown.
  setPicture("btPlayerOpenListFold", {true, true, s.displayLeft ? "SongListFoldA" : "SongListUnfoldA"});
  setPicture("btPlayPlayListFold", {true, true, s.displayRight ? "PlayListFoldA" : "PlayListUnfoldA"});
  buttons["btPlayer_DisplayAudioInfo"]->setEnabled(s.audioInfo.enabled);
  buttons["btPlayer_DisplayVideoInfo"]->setEnabled(s.videoInfo.enabled);
  buttons["btPlayer_DisplayLyrics"]->setEnabled(s.lyrics.enabled);
  volumeLabel->setText(s.volumeLabel);
  if (volume->value() != s.sliderPercent) {
    // Without the blocker setValue would emit valueChanged, and the player's own volume would go
    // back to h.volumeChanged as if the user had moved the bar.
    const QSignalBlocker quiet(volume);
    volume->setValue(s.sliderPercent);
  }
  setPlayListsEnabled(s.gridsEnabled);
  setChosenList(s.shownList);
  if (edit->isChecked() != s.playEdit) {
    const QSignalBlocker quiet(edit);
    edit->setChecked(s.playEdit);
  }
}

// Counts from 1, like the rows the play list handlers receive. A list number other than 2 means
// the first list, here and in the other play list methods.
int TPlayerPage::selectedPlayListRow(int list) const {
  return listViews[list == 2 ? 1 : 0]->selectedRow() + 1;
}

QString TPlayerPage::timeText(const QString& name) const {
  return (name == "teStartPos" ? startEdit : durationEdit)->text();
}

void TPlayerPage::setTimeText(const QString& name, const QString& text) {
  (name == "teStartPos" ? startEdit : durationEdit)->setText(text);
}

// The handler hangs on clicked, which setChecked does not emit, so setting the box from the
// program is not reported as a user's choice.
void TPlayerPage::setSyncChecked(bool checked) {
  if (sync->isChecked() != checked) sync->setChecked(checked);
}

void TPlayerPage::setChosenList(int list) {
  // Both buttons are silenced because checking one radio button also unchecks its neighbour, which
  // would signal too.
  const QSignalBlocker a(video), b(image);
  (list == 2 ? image : video)->setChecked(true);
}

void TPlayerPage::setZoom(double zoom) {
  if (zoom == zoom_) return;
  zoom_ = zoom;
  applyGridLook(filesView, filesNarrow);
  // The columns fitted to the texts in the former size would cut them now.
  fitPlayFileColumns();
  // The play lists get their font and row height here; their column widths come from the caller
  // through setPlayListColumnWidths.
  for (int l = 0; l < 2; ++l) applyGridLook(listViews[l], listsNarrow[size_t(l)]);
}

// Each column fits its texts; "B" keeps 30 at the least. Group and name
// then yield what the list's width lacks: the group at most a third of what
// B, T and D leave (less 25), the name the rest (less 20 for the scroll
// bar), and never more than the rows' visible width leaves it, so the list
// never scrolls sideways; neither gives up its header's caption unless the
// list is narrower than that needs (the page makes it that wide where it
// has the room: playFilesLeastWidth).
void TPlayerPage::fitPlayFileColumns() {
  // A scroll bar the new widths hide or show resizes the rows' area.
  if (fittingFiles) return;
  const QScopedValueRollback<bool> fitting(fittingFiles, true);
  filesView->setGridColumnWidth(TPlayFileRow::filename, 0);
  filesView->resizeColumnsToContents();
  // Fitting to the contents gives the filename column a width again, so it goes back to 0. It
  // stays in the model as data but takes no room, and the sums below leave it out.
  filesView->setGridColumnWidth(TPlayFileRow::filename, 0);
  const auto px = [this](float logical) { return TGeometryAdapter::physicalExtent(logical, zoom_); };
  const auto width = [this](int column) { return filesView->columnWidth(column); };
  filesView->setGridColumnWidth(TPlayFileRow::bpm, std::max(width(TPlayFileRow::bpm), px(30)));
  const int tail = width(TPlayFileRow::bpm) + width(TPlayFileRow::type) + width(TPlayFileRow::duration);
  const int grid = filesView->width();
  // The least width is the caption's, or the fitted width if that is smaller, so the column never
  // grows beyond what its texts need.
  const int groupCaption = std::min(width(TPlayFileRow::group), captionWidth(TPlayFileRow::group));
  // With px taken one to one, a list 400 wide and a tail of 100 leave (400 - 100 - 25) / 3 = 91
  // for the group. Texts needing 150 are cut to 91, texts needing 60 keep 60, and a caption of 95
  // would raise the result to 95.
  const int group = std::max(groupCaption, std::min(width(TPlayFileRow::group), (grid - tail - px(25)) / 3));
  filesView->setGridColumnWidth(TPlayFileRow::group, std::max(1, group));
  const int others = width(TPlayFileRow::group) + tail;
  // The rows' visible width from the list's own (its frame, and the
  // vertical scroll bar where it shows), also while a resize is pending.
  int rows = filesView->maximumViewportSize().width();
  if (const QScrollBar* bar = filesView->verticalScrollBar(); bar->isVisibleTo(filesView))
    rows -= bar->sizeHint().width();
  const int nameCaption = std::min(width(TPlayFileRow::name), captionWidth(TPlayFileRow::name));
  // Continuing with a group of 91, the others take 191. If the texts need 250 and the rows' area
  // is 383 wide, the name gets the least of 250, 400 - 191 - 20 = 189 and 383 - 191 = 192, so 189.
  int name = std::max(nameCaption, std::min({width(TPlayFileRow::name), grid - others - px(20), rows - others}));
  // A list the page could not make that wide gives up the captions' room
  // rather than scroll sideways: the group first (down to 20), then the name.
  if (const int excess = others + name - rows; excess > 0) {
    // With 180 for the rows, a tail of 120, a group of 45 and a name of 60, the excess is 45. The
    // group gives 25 and stops at 20; the name gives the remaining 20 and ends at 40, so the sum
    // is 180 again. The lower bound 0 keeps a column already below 20 from growing.
    const int fromGroup = std::clamp(width(TPlayFileRow::group) - px(20), 0, excess);
    filesView->setGridColumnWidth(TPlayFileRow::group, width(TPlayFileRow::group) - fromGroup);
    name -= std::clamp(name - px(20), 0, excess - fromGroup);
  }
  filesView->setGridColumnWidth(TPlayFileRow::name, std::max(1, name));
}

int TPlayerPage::captionWidth(int column) const {
  return filesView->headerCaptionWidth(filesView->model()->headerData(column, Qt::Horizontal).toString());
}

int TPlayerPage::playFilesLeastWidth() const {
  const auto px = [this](float logical) { return TGeometryAdapter::physicalExtent(logical, zoom_); };
  // QTableView makes sizeHintForColumn protected, while QAbstractItemView has it public, so the
  // call goes through the base class.
  const auto* view = static_cast<const QAbstractItemView*>(filesView);
  const auto fitted = [&](int column) {
    return std::max(view->sizeHintForColumn(column), filesView->horizontalHeader()->sectionSizeHint(column));
  };
  const int tail = std::max(fitted(TPlayFileRow::bpm), px(30)) + fitted(TPlayFileRow::type) +
                   fitted(TPlayFileRow::duration);
  // Name and group count with their captions alone, since fitPlayFileColumns may shrink them that
  // far; B, T and D count in full. Captions of 40 and 45, a tail of 115 and 20 for the scroll bar
  // make 220. No column is changed here, so the page can ask before it lays out the list.
  return captionWidth(TPlayFileRow::name) + captionWidth(TPlayFileRow::group) + tail + px(20);
}

// The narrow font is one of the lists' own; the wide window's is the
// page's, so the lists follow it as the zoom changes it. A list filled on
// a narrow window keeps size 10 until it is filled again.
void TPlayerPage::applyGridLook(TGridView* view, bool narrow) {
  if (narrow) {
    QFont font = view->font();
    // Set in pixels from the zoom, so size 10 at zoom 1.5 becomes 15. Being set on the list
    // itself, it no longer follows the page's font and has to be set anew by setZoom.
    font.setPixelSize(std::max(1, TIntegerUtils::roundEven(kNarrowFontSize * zoom_)));
    view->setFont(font);
  } else {
    // A default QFont has no attribute set of its own, which makes Qt take the font from the
    // parent again and ends an earlier narrow setting.
    view->setFont(QFont());
  }
  view->applyRows(rowHeight());
}

int TPlayerPage::rowHeight() const {
  return std::max(1, TGeometryAdapter::physicalExtent(float(kGridRowHeight), zoom_));
}

void TPlayerPage::showPlayFiles(const std::vector<TPlayFileRow>& rows, bool narrowWindow) {
  // Stored before the model is filled, because the row filter reads these entries and would
  // otherwise judge the new rows by the old files. The font comes next and the column fitting
  // after it, as the widths are measured from the texts in that font.
  filterRows = rows;
  fillPlayerGrid(*filesModel, {"Name", "Group", "B", "T", "D", "Filename"}, int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r) {
    for (int c = 0; c < TPlayFileRow::columnCount; ++c)
      filesModel->setCell(r, c, rows[size_t(r)].cells[c]);
    filesModel->setRowColour(r, QColor::fromRgba(rows[size_t(r)].colour));
  }
  filesNarrow = narrowWindow;
  applyGridLook(filesView, filesNarrow);
  fitPlayFileColumns();
  fillFilters(rows);
}

void TPlayerPage::updatePlayFileDurations(const std::vector<TPlayFileRow>& rows,
                                          const std::vector<int>& changed) {
  for (int r : changed) {
    // A row number that the new rows or the shown list do not have is skipped. For the others the
    // copy in filterRows and the duration cell change together, so the filter's data and the
    // display stay in step; the remaining cells are not written.
    if (r < 0 || r >= int(rows.size()) || r >= filesModel->rowCount()) continue;
    filterRows[size_t(r)] = rows[size_t(r)];
    filesModel->setCell(r, TPlayFileRow::duration, rows[size_t(r)].cells[TPlayFileRow::duration]);
  }
  // Durations that came after the list was shown are read whole.
  if (!changed.empty()) fitPlayFileColumns();
}

void TPlayerPage::setStopPlayEnabled(bool enabled) { filesPopup->actions().last()->setEnabled(enabled); }

void TPlayerPage::fillFilters(const std::vector<TPlayFileRow>& rows) {
  // Collects each value once, in the order of its first appearance: rows with 120, 98 and 120 give
  // 120 and 98.
  QStringList bpms;
  for (const TPlayFileRow& row : rows)
    if (!bpms.contains(row.cells[TPlayFileRow::bpm])) bpms.append(row.cells[TPlayFileRow::bpm]);
  const QStringList values[] = {TPlayFilesFilters::nameValues(rows),
                                TPlayFilesFilters::groupValues(rows),
                                TPlayFilesFilters::bpmValues(bpms)};
  for (int i = 0; i < 3; ++i) {
    const QSignalBlocker quiet(filters[i]);
    // Read before clear() empties the box. The choice is carried over by its text, as its position
    // may differ in the new list: a group that moved from entry 3 to entry 5 stays chosen. If the
    // text is gone, the first entry is chosen and the condition made from the old text is dropped
    // with it.
    const QString chosen = filters[i]->currentText();
    filters[i]->clear();
    filters[i]->addItems(values[i]);
    const int keep = filters[i]->findText(chosen);
    filters[i]->setCurrentIndex(keep >= 0 ? keep : 0);
    if (keep < 0) conditions[i].clear();
  }
}

bool TPlayerPage::playFilePasses(const TPlayFileRow& row) const {
  // A row is shown only if it meets all three conditions. Their numbers follow the filter boxes: 0
  // for the name, 1 for the group, 2 for the BPM.
  return TPlayFilesFilters::passes(row.cells[TPlayFileRow::name], conditions[0]) &&
         TPlayFilesFilters::passes(row.cells[TPlayFileRow::group], conditions[1]) &&
         TPlayFilesFilters::passes(row.cells[TPlayFileRow::bpm], conditions[2]);
}

void TPlayerPage::showPlayList(int list, const std::vector<TPlayListGridRow>& rows,
                               const std::array<int, TPlayListGridRows::columnCount>& widths,
                               bool narrowWindow) {
  const int l = list == 2 ? 1 : 0;
  TGridModel& model = *listModels[l];
  fillPlayerGrid(model, TPlayListGridRows::headers(), int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r) {
    const TPlayListGridRow& row = rows[size_t(r)];
    // Runs over the cells the row really has, so a row with fewer cells than headers is not read
    // past its end.
    for (int c = 0; c < row.cells.size(); ++c) model.setCell(r, c, row.cells[c]);
    model.setRowColour(r, QColor::fromRgba(row.colour));
    model.setRowHeight(r, row.height);
  }
  setPlayListColumnWidths(list, widths);
  // Remembered because setZoom has to repeat the look without knowing the window's width.
  listsNarrow[size_t(l)] = narrowWindow;
  applyGridLook(listViews[l], narrowWindow);
  if (!rows.empty()) listViews[l]->selectRow(0);
}

void TPlayerPage::setPlayListColumnWidths(int list,
                                          const std::array<int, TPlayListGridRows::columnCount>& widths) {
  TGridView* view = listViews[list == 2 ? 1 : 0];
  for (int c = 0; c < TPlayListGridRows::columnCount; ++c) view->setGridColumnWidth(c, widths[size_t(c)]);
}

void TPlayerPage::selectPlayListRow(int list, int row) {
  // The caller counts from 1, so row 1 selects the view's row 0; this is the reverse of
  // selectedPlayListRow.
  listViews[list == 2 ? 1 : 0]->selectRow(row - 1);
}

void TPlayerPage::setPlayListsEnabled(bool enabled) {
  listViews[0]->setEnabled(enabled);
  listViews[1]->setEnabled(enabled);
}

void TPlayerPage::setSaveEnabled(bool enabled) {
  // setPicture always writes the visibility, so the stored value is read and handed back to leave
  // it unchanged.
  setPicture("btPlayListSave", {enabled, store.visible("btPlayListSave"), enabled ? "SaveA" : "SaveD"});
}

void TPlayerPage::setToolButtons(int rows) {
  // Shuffling needs at least two rows, deleting and clearing one. With a single row Delete and
  // Clear are on while Shuffle is off. As with the save button, the stored visibility is passed
  // through.
  setPicture("btPlaylistShuffle", {rows >= 2, store.visible("btPlaylistShuffle"),
                                   rows >= 2 ? "ShuffleA" : "ShuffleD"});
  setPicture("btPlaylistDelete", {rows >= 1, store.visible("btPlaylistDelete"),
                                  rows >= 1 ? "DeleteA" : "DeleteD"});
  setPicture("btPlaylistClear", {rows >= 1, store.visible("btPlaylistClear"),
                                 rows >= 1 ? "ListClearA" : "ListClearD"});
}

void TPlayerPage::setTimes(const QString& goneText, const QString& restText,
                           const QString& durationText, int position, int maximum) {
  gone->setText(goneText);
  rest->setText(restText);
  duration->setText(durationText);
  // The range goes first: a slider limits its value to the present maximum, so a later position in
  // a longer title would be cut to the former one's end. A negative maximum counts as 0, and a
  // position of 130 with a maximum of 120 shows 120.
  track->setMaximum(std::max(0, maximum));
  track->setValue(std::clamp(position, 0, std::max(0, maximum)));
}

void TPlayerPage::showMemo(const QString& text, int fontSize) {
  QFont font = memo->font();
  font.setPointSize(fontSize);
  memo->setFont(font);
  memo->setPlainText(text);
  // The store and the widget are both told, so the stored state agrees with what is shown;
  // hideMemo does the same in reverse. Raising puts the memo above the controls it overlaps.
  store.setVisible("mMediaInfo", true);
  memo->show();
  memo->raise();
}

void TPlayerPage::hideMemo() {
  store.setVisible("mMediaInfo", false);
  memo->hide();
}

// isVisible also depends on the parents, so a memo that is open on a hidden page counts as not
// visible.
bool TPlayerPage::memoVisible() const { return memo->isVisible(); }
