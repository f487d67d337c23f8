/*
 * Builds the downloads page and turns its clicks into listings, downloads and uploads, while the
 * surrounding program is reached through optional hooks and the cloud object. A listing travels
 * from a reading or a cloud answer into the list, from there into the grid model, and then through
 * the filters and the column layout to the view. The grid is shared by several kinds of content,
 * and gridTag together with dropDownsOn decides how a click, a header and the column widths are
 * treated. Catalogue rows carry their entry's list index in the last column, so a click leads back
 * to the entry even after rows were removed. Transfers switch the buttons off before they start,
 * and the answers from the cloud switch them on again.
 */
#include "app/downloads/downloads_page.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "ui/bitmap_container.h"
#include "ui/grid_view.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

QPushButton* downloadsButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

QLabel* downloadsLabel(QWidget* parent, const char* name, const QString& text = {}) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

QWidget* downloadsBar(QWidget* parent, const char* name) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(name);
  return bar;
}

// Indexed by the position in btDownloadsUpdateFilter, so both must keep the same order and length:
// item 2, "Audio Only (A)", belongs to " (A)".
const char* const kFilterSuffixes[] = {" (All)", " (A+V)", " (A)", " (V)", " (E)"};

}  // namespace

TDownloadsPage::TDownloadsPage(QWidget* pageWidget) : page(pageWidget) {
  // Named pictures; "Diagram:<row>" is the entry's own diagram (base64).
  grid.setPictureSource([this](const QString& name, int height) -> QPixmap {
    if (name.startsWith(QLatin1String("Diagram:"))) {
      // The row number follows the eight characters of the prefix: "Diagram:12" asks for the entry
      // of row 12. A row without an entry, or an image that doesn't decode, gives an empty pixmap.
      const TDownloadExercise* entry = entryOfRow(name.mid(8).toInt());
      QPixmap pixmap;
      if (!entry || !pixmap.loadFromData(QByteArray::fromBase64(entry->image.toLatin1()))) return {};
      return pixmap.scaledToHeight(std::max(1, height - 4), Qt::SmoothTransformation);
    }
    // Named pictures are square and leave eight pixels of the row height free: a height of 24
    // gives a side of 16. The lower bound of 1 keeps the size valid for very low rows.
    const int side = std::max(1, height - 8);
    return TBitmapContainer::getBitmap(name, QSize(side, side));
  });
  build();
  // The page widget is handed in from outside, so its resize and show events are caught by a
  // filter instead of an override.
  page->installEventFilter(this);
}

void TDownloadsPage::build() {
  // The window's layout places the bars and their controls; only the
  // platform bar keeps a layout, for the controls its owner puts into it.
  pDownload1 = downloadsBar(page, "pDownload1");
  btHelp = downloadsButton(pDownload1, "btHelp", translation::get(1030, "Help"));
  btWebsite = downloadsButton(pDownload1, "btWebsite", "www");
  btDownloadMediaCodecs = downloadsButton(pDownload1, "btDownloadMediaCodecs", "Codecs");

  pDownload4 = downloadsBar(page, "pDownload4");
  new QHBoxLayout(pDownload4);

  pDownload3 = downloadsBar(page, "pDownload3");
  lDownloadsCloudKey = downloadsLabel(pDownload3, "lDownloadsCloudKey", "Cloud-Key");
  eDownloadsCloudKey = new QLineEdit(pDownload3);
  eDownloadsCloudKey->setObjectName("eDownloadsCloudKey");
  eDownloadsCloudKey->setEchoMode(QLineEdit::Password);
  btDownloadsDownloadFromCloud =
      downloadsButton(pDownload3, "btDownloadsDownloadFromCloud", "Check for Cloud-Content");
  lDownloadsAdminKey = downloadsLabel(pDownload3, "lDownloadsAdminKey", "Admin-Key");
  eDownloadsAdminKey = new QLineEdit(pDownload3);
  eDownloadsAdminKey->setObjectName("eDownloadsAdminKey");
  eDownloadsAdminKey->setEchoMode(QLineEdit::Password);
  btDownloadUploadToCloud = downloadsButton(pDownload3, "btDownloadUploadToCloud", "Upload to Cloud");
  btDownloadsInfo = downloadsButton(pDownload3, "btDownloadsInfo", "Info");
  lDownloadsCloudInfo = downloadsLabel(pDownload3, "lDownloadsCloudInfo");
  lDownloadsCloudInfo->setWordWrap(true);

  pDownload2 = downloadsBar(page, "pDownload2");
  btDownloadCheckForUpdates = downloadsButton(pDownload2, "btDownloadCheckForUpdates", {});
  btDownloadsUpdateFilter = new QComboBox(pDownload2);
  btDownloadsUpdateFilter->setObjectName("btDownloadsUpdateFilter");
  // The item's index is more than a position: it is handed to the reading as filterMode, stored as
  // the user's choice and used to pick the suffix of the button text.
  btDownloadsUpdateFilter->addItems({"All (All)", "with Audio+Video (A&V)", "Audio Only (A)", "Video Only (V)",
                                     "Exercise Only (E)"});
  // Each bar carries its text on a label lying on it: the bar goes to the
  // workouts page with its text while a workout downloads.
  const auto bar = [this](const char* name, const char* label, QLabel*& text) {
    auto* progress = new QProgressBar(pDownload2);
    progress->setObjectName(name);
    progress->setTextVisible(false);
    text = downloadsLabel(progress, label);
    text->setAlignment(Qt::AlignCenter);
    // Without this the label would take the mouse events meant for the bar beneath it.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    return progress;
  };
  pbDownloadStep = bar("pbDownloadStep", "lDownloadStep", lDownloadStep);
  pbDownloadAll = bar("pbDownloadAll", "lDownloadAll", lDownloadAll);
  sgDownloads = new TGridView(pDownload2);
  sgDownloads->setObjectName("sgDownloads");
  sgDownloads->setGridModel(&grid);

  QObject::connect(sgDownloads, &TGridView::cellClicked, this,
                   [this](int row, int col) { sgDownloadsCellClick(row, col); });
  // Columns 11 to 13 offer no drop-down.
  sgDownloads->setHeaderFilters([this](int col) {
    return dropDownsOn && col >= 0 && col < grid.columnCount() && (col < 11 || col > 13);
  });
  QObject::connect(sgDownloads, &TGridView::headerFilterRequested, this, [this](int col, const QPoint& at) {
    const QStringList values = filterDropDownData(col);
    if (values.isEmpty()) return;
    QMenu menu;
    for (const QString& value : values) menu.addAction(value);
    // The menu runs its own event loop and returns null when it is dismissed; the filters then
    // stay as they were.
    if (QAction* chosen = menu.exec(at)) sgDownloadsFilterSelect(col, chosen->text());
  });
  QObject::connect(btHelp, &QPushButton::clicked, this, [this] {
    // The hook is looked up at the click and not while connecting, so the owner may set or replace
    // hooks after the page was constructed.
    if (hooks.showHelp) hooks.showHelp();
  });
  QObject::connect(btDownloadMediaCodecs, &QPushButton::clicked, this, [this] {
    if (hooks.mediaCodecs) hooks.mediaCodecs();
  });
  QObject::connect(btDownloadCheckForUpdates, &QPushButton::clicked, this, [this] {
    if (hooks.checkForUpdates) hooks.checkForUpdates();
  });
  // The activated signal comes only from a choice by the user, not from setCurrentIndex. So the
  // handler may set the index itself without being called again, and passing true for byUser is
  // right here.
  QObject::connect(btDownloadsUpdateFilter, qOverload<int>(&QComboBox::activated), this,
                   [this](int item) { btDownloadsUpdateFilterChange(item, true); });
  QObject::connect(btDownloadsDownloadFromCloud, &QPushButton::clicked, this,
                   [this] { btDownloadsDownloadFromCloudClick(false); });
  QObject::connect(btDownloadsInfo, &QPushButton::clicked, this, [this] { btDownloadsDownloadFromCloudClick(true); });
  QObject::connect(btDownloadUploadToCloud, &QPushButton::clicked, this, [this] { btDownloadUploadToCloudClick(); });
  // Only the characters a key may hold can be typed.
  for (QLineEdit* edit : {eDownloadsCloudKey, eDownloadsAdminKey}) {
    // QLineEdit holds back editingFinished while its text isn't acceptable. The asterisk must
    // therefore stay in the set, because the masked key consists of it, and the empty text must
    // match so that a key can be cleared.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Za-z_\\-+:() *]*"), edit));
    QObject::connect(edit, &QLineEdit::editingFinished, this,
                     [this, edit] { keyEditExit(edit == eDownloadsAdminKey); });
  }
  // The index -1 makes the handler take the stored filter, and false keeps it from storing that
  // value again. It has to come after the combo box and the update button were created, since it
  // writes to both.
  btDownloadsUpdateFilterChange(-1, false);
}

// Puts only asterisks into the edits, as many as the key has characters, which is what keyEditExit
// later recognises as unchanged. The keysChanged hook isn't called; that happens only for keys
// taken from an edit.
void TDownloadsPage::setKeys(const QString& cloud, const QString& admin) {
  cloudKey = cloud;
  adminKey = admin;
  eDownloadsCloudKey->setText(QString(cloud.size(), '*'));
  eDownloadsAdminKey->setText(QString(admin.size(), '*'));
}

// Takes over a key from its edit and masks it. With "Ride7x" stored the edit shows six asterisks,
// and leaving it untouched ends at the mask test; typing "Tour22" replaces the key, masks the edit
// again and reports both keys. Clearing the edit clears the stored key as well. A second call
// right after the first changes nothing, so the click handlers can call it in addition to the
// signal.
void TDownloadsPage::keyEditExit(bool adminEdit) {
  QLineEdit* edit = adminEdit ? eDownloadsAdminKey : eDownloadsCloudKey;
  QString& stored = adminEdit ? adminKey : cloudKey;
  const QString typed = edit->text().trimmed();
  const QString mask(typed.size(), '*');
  // The edit shows the stored key masked; only a typed key replaces it.
  if (typed == mask && mask.size() == stored.size()) return;
  stored = typed;
  edit->setText(mask);
  // The third argument is false while the admin key is "GROUP_SESSION", which lets the receiver
  // tell that value from a key the user entered.
  if (hooks.keysChanged) hooks.keysChanged(cloudKey, adminKey, adminKey != "GROUP_SESSION");
}

bool TDownloadsPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) layoutColumns();
  // The base class returns false, so the page still handles the event itself.
  return QObject::eventFilter(watched, event);
}

// ---- opening and the content list --------------------------------------------------------

void TDownloadsPage::tiDownloadClick(TDownloadsMode mode) {
  mlog::info("tiDownloadClick");
  // The mode decides which of three bars is visible: pDownload4 for a platform, pDownload3 for
  // both cloud modes and pDownload1 otherwise. The content of the grid isn't touched here; whoever
  // opens the page fills it separately.
  pageMode = mode;
  showAll(0, {});
  showStep(0, {});
  const bool platform = mode == TDownloadsMode::platform;
  const bool cloudMode = mode == TDownloadsMode::cloudDownload || mode == TDownloadsMode::cloudUpload;
  const bool uploading = mode == TDownloadsMode::cloudUpload;
  pDownload1->setVisible(!platform && !cloudMode);
  pDownload3->setVisible(cloudMode);
  pDownload4->setVisible(platform);
  sgDownloads->setToolTip(platform ? translation::get(7081, "Download the exercise with the cloud symbol and show "
                                                            "details for the exercise with the info-symbol")
                                   : translation::get(7082, "Download the exercise with the cloud symbol and show "
                                                            "the files to download with the info-symbol"));
  if (cloudMode) {
    eDownloadsCloudKey->setToolTip(
        uploading ? translation::get(7090, "Input the cloud-key the user can download the workout with after you "
                                           "have uploaded")
                  : translation::get(7089, "Input the cloud-key you get from your coach/friend to download an "
                                           "exercise"));
    lDownloadsAdminKey->setVisible(uploading);
    eDownloadsAdminKey->setVisible(uploading);
    btDownloadUploadToCloud->setVisible(uploading);
    // Listing one's uploads needs the Admin-Key. When uploading, its edit is visible and the key
    // can still be typed; when downloading, the edit is hidden, so the button appears only if a
    // key is already stored.
    btDownloadsInfo->setVisible(uploading || !adminKey.isEmpty());
    btDownloadsDownloadFromCloud->setVisible(!uploading);
  }
  const bool updates = !cloudMode && !platform;
  btDownloadCheckForUpdates->setVisible(updates);
  btDownloadsUpdateFilter->setVisible(updates);
  // Passing the current index back changes no selection; it renews the text of the update button.
  if (updates) btDownloadsUpdateFilterChange(btDownloadsUpdateFilter->currentIndex(), false);
  if (hooks.unselectSideMenu) hooks.unselectSideMenu();
  layoutColumns();
}

void TDownloadsPage::displayDownloadList() {
  if (!hooks.readArgs) return;
  TDownloadListRead args = hooks.readArgs();
  TDownloadedFiles record =
      hooks.recordFile ? TDownloadsGrid::readDownloadedFiles(hooks.recordFile()) : TDownloadedFiles{};
  // Only a pointer to the local record is passed, so the record has to live until the reading is
  // done.
  args.downloadedFiles = &record;
  if (hooks.downloadCode) args.code = hooks.downloadCode();
  args.filterMode = btDownloadsUpdateFilter->currentIndex();
  args.clearList = true;
  list.clearList = true;
  // Must come before the reading, which appends: otherwise the earlier entries would be listed a
  // second time.
  renewList();
  list.read(args);
  // Works on the entries just read, so it stands between the reading and the filling of the grid.
  list.workGroup();
  fillDownloadsGrid();
}

void TDownloadsPage::renewList() {
  // A reading appends to the list. The entry a download was started with
  // is used by its run (and by the library's row after it) without a share:
  // while a download may hold one, the last entries are kept aside, and go
  // at the first renewal that finds none held.
  std::vector<std::unique_ptr<TDownloadExercise>> last = list.downloadExerciseList.takeAll();
  // Without the hook nothing counts as held. Clearing retired frees the entries set aside earlier,
  // and the ones just taken out are freed when last goes out of scope.
  if (!hooks.entriesHeld || !hooks.entriesHeld()) {
    retired.clear();
    return;
  }
  for (auto& entry : last) retired.push_back(std::move(entry));
}

// Shows a table supplied from outside under its own tag. The cell texts "Info" and "Download" are
// turned into pictures, the first one under the name "WorkoutInfo", and cells beyond the last
// header are ignored. These rows have no entries in the list, which is why clicks on them are
// passed on by row and column.
void TDownloadsPage::showPlatformGrid(const QString& tag, const QStringList& header,
                                      const QList<QStringList>& rows) {
  gridTag = tag;
  filters.clear();
  dropDownsOn = false;
  grid.reset(int(rows.size()), int(header.size()));
  for (int c = 0; c < header.size(); ++c) grid.setHeader(c, header[c]);
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size() && c < header.size(); ++c) {
      const QString& cell = rows[r][c];
      if (cell == "Info" || cell == "Download") grid.setPicture(r, c, cell == "Info" ? "WorkoutInfo" : cell);
      else grid.setCell(r, c, cell);
    }
  sgDownloads->applyRows();
  layoutColumns();
}

// Common last step of the catalogue and of a cloud listing. The tag and the drop-down switch are
// set first because the layout reads both, and the filters are emptied so that conditions of the
// previous content don't hide new rows.
void TDownloadsPage::fillDownloadsGrid() {
  gridTag = "DW";
  filters.clear();
  dropDownsOn = true;
  TDownloadsGrid::fill(grid, list.downloadExerciseList);
  applyFilters();
  layoutColumns();
}

// Replaces whatever filters were set by a single condition on the code column and returns how many
// rows remain visible. An empty code shows every row again.
int TDownloadsPage::filterByCode(const QString& code) {
  filters.clear();
  if (!code.isEmpty()) filters[TDownloadsGrid::kCodeColumn] = code;
  applyFilters();
  return grid.rowCount() - grid.hiddenCount();
}

namespace {

QString contentTypeText(const QString& av) {
  if (av == QLatin1String("A+V")) return translation::get(1362, "A+V: with road video and music");
  if (av == QLatin1String("V")) return translation::get(1363, "V: with road video");
  if (av == QLatin1String("A")) return translation::get(1364, "A: with music");
  return translation::get(1365, "only the workout with all necessary files (e.g. gpx-data)");
}

}  // namespace

void TDownloadsPage::explainContentTypes() {
  // The rows the filter hides go, so that each explanation sits under its
  // own row and no filter can separate the two again.
  for (int r = grid.rowCount() - 1; r >= 0; --r)
    if (!grid.passes(r)) grid.removeRowsAt(r, 1);
  // May only be cleared after the loop above, because passes() evaluates these conditions to find
  // the rows that have to go.
  filters.clear();
  grid.setRowFilter({});
  gridTag = "CODE";
  dropDownsOn = false;
  // Runs from the bottom up so that an inserted row doesn't shift the rows still to be handled.
  // With two rows, row 1 gets its explanation at 2 first, then row 0 gets one at 1, and the result
  // is row, text, row, text.
  for (int r = grid.rowCount() - 1; r >= 0; --r) {
    const QString text = contentTypeText(grid.cell(r, TDownloadsGrid::kAVColumn));
    grid.insertRowCopies(r, 1);
    // The copy keeps no cell of its row: a click on it finds no entry.
    for (int c = 0; c < grid.columnCount(); ++c) {
      grid.setCell(r + 1, c, QString());
      grid.setPicture(r + 1, c, QString());
    }
    grid.setCell(r + 1, 0, text);
  }
  sgDownloads->applyRows();
  layoutColumns();
}

// Chooses the font, measures the cells and applies the widths TDownloadsGrid::layoutColumns
// returns. A grid without rows, or with at most one column, is left as it is, so calls before the
// first filling do nothing.
void TDownloadsPage::layoutColumns() {
  if (!sgDownloads || grid.columnCount() <= 1 || grid.rowCount() < 1) return;
  QFont font = sgDownloads->font();
  font.setPixelSize(TDownloadsGrid::cellFontSize(hooks.windowWidth ? hooks.windowWidth() : page->width()));
  // Has to be set before the metrics are taken below, or the widths would be measured for the
  // previous font size.
  sgDownloads->setFont(font);
  if (hooks.look) TDownloadsGrid::applyLook(grid, gridTag, dropDownsOn, hooks.look());
  TDownloadsGrid::TLayoutInput in;
  in.tag = gridTag;
  in.gridWidth = sgDownloads->viewport()->width();
  in.allFunctionalities = hooks.allFunctionalities && hooks.allFunctionalities();
  const QFontMetrics metrics(sgDownloads->font());
  for (int c = 0; c < grid.columnCount(); ++c) {
    int width = metrics.horizontalAdvance(grid.header(c));
    // Rows hidden by a filter are measured too, so filtering alone doesn't make the columns
    // narrower. Twelve pixels are added to the widest text, or to the header if that is wider.
    for (int r = 0; r < grid.rowCount(); ++r) width = std::max(width, metrics.horizontalAdvance(grid.cell(r, c)));
    in.content.push_back(width + 12);
  }
  // Only these two lists have the author, audio/video and status columns at the expected
  // positions; for other tags the three lists stay empty.
  if (gridTag == "DW" || gridTag == "CODE") {
    for (int r = 0; r < grid.rowCount(); ++r) {
      in.authors << grid.cell(r, TDownloadsGrid::kAuthorColumn);
      in.avTexts << grid.cell(r, TDownloadsGrid::kAVColumn);
      in.statuses << grid.cell(r, 1);
    }
  }
  const TDownloadsGrid::TLayout layout = TDownloadsGrid::layoutColumns(in);
  for (int c = 0; c < int(layout.widths.size()); ++c) sgDownloads->setGridColumnWidth(c, layout.widths[size_t(c)]);
  // Word wrap applies to the whole view, so it goes on as soon as one of the two columns needs it.
  sgDownloads->setWordWrap(layout.wrapName || layout.wrapComment);
}

// Switches the controls that start or disturb a transfer. The filter combo box and the key edits
// aren't among them and stay usable meanwhile.
void TDownloadsPage::enabledDownloadButtons(bool enabled) {
  mlog::info("enabledDownloadButtons " + TStringUtils::BoolToStr(enabled));
  enabledState = enabled;
  for (QWidget* w : std::initializer_list<QWidget*>{btDownloadCheckForUpdates, sgDownloads,
                                                     btDownloadsDownloadFromCloud, btDownloadUploadToCloud,
                                                     btDownloadsInfo, btHelp})
    w->setEnabled(enabled);
  mlog::info("enabledDownloadButtons: finished");
}

void TDownloadsPage::btDownloadsUpdateFilterChange(int item, bool byUser) {
  // An index outside 0 to 4 means no choice: the stored filter is used, limited to the same range,
  // so a stored 7 becomes 4. Without the hook it is 1, "with Audio+Video". This also keeps the
  // access to kFilterSuffixes in range.
  if (item < 0 || item > 4) item = hooks.downloadFilter ? std::clamp(hooks.downloadFilter(), 0, 4) : 1;
  if (btDownloadsUpdateFilter->currentIndex() != item) btDownloadsUpdateFilter->setCurrentIndex(item);
  btDownloadCheckForUpdates->setText(translation::get(1113, "Check for Updates") + kFilterSuffixes[item]);
  if (byUser && hooks.storeDownloadFilter) hooks.storeDownloadFilter(item);
}

void TDownloadsPage::showAll(int value, const QString& text) {
  // QProgressBar ignores a value outside its range and would keep showing the old one; limited to
  // 0 to 100, a value of 130 shows a full bar.
  pbDownloadAll->setValue(std::clamp(value, 0, 100));
  lDownloadAll->setText(text);
}

void TDownloadsPage::showStep(int value, const QString& text) {
  pbDownloadStep->setValue(std::clamp(value, 0, 100));
  lDownloadStep->setText(text);
}

int TDownloadsPage::allValue() const { return pbDownloadAll->value(); }
int TDownloadsPage::stepValue() const { return pbDownloadStep->value(); }

// ---- filters -----------------------------------------------------------------------------

QStringList TDownloadsPage::filterDropDownData(int column) const {
  // An empty result makes the header handler open no menu.
  if (!dropDownsOn || column < 0 || column >= grid.columnCount()) return {};
  QStringList cells;
  // Over all rows, the hidden ones too.
  for (int r = 0; r < grid.rowCount(); ++r) cells << grid.cell(r, column);
  return TDownloadsGrid::dropDownValues(column, cells);
}

void TDownloadsPage::sgDownloadsFilterSelect(int column, const QString& value) {
  mlog::info("sgDownloads.FilterSelect " + QString::number(column) + " " + value);
  const QString condition = TDownloadsGrid::filterCondition(column, value);
  // An empty condition stands for no filter, so the column's entry is removed and not kept as a
  // condition. Filters on other columns stay in force.
  if (condition.isEmpty()) filters.erase(column);
  else filters[column] = condition;
  applyFilters();
}

void TDownloadsPage::applyFilters() {
  if (filters.empty()) grid.setRowFilter({});
  else
    grid.setRowFilter([this](int row) {
      // A row is visible only if it meets the conditions of all filtered columns. The function
      // reads the filters member at each call and holds no copy, so a later change of the map
      // takes effect as soon as the rows are evaluated again.
      for (const auto& [column, condition] : filters)
        if (!TDownloadsGrid::cellMatches(column, condition, grid.cell(row, column))) return false;
      return true;
    });
  sgDownloads->applyRows();
}

// ---- clicks ------------------------------------------------------------------------------

TDownloadExercise* TDownloadsPage::entryOfRow(int row) const {
  // Grids with fewer than 16 columns, such as the list of uploads, have no index column, so their
  // rows never lead to an entry.
  if (row < 0 || row >= grid.rowCount() || grid.columnCount() < TDownloadsGrid::kColumns) return nullptr;
  bool ok = false;
  // The last cell holds the position in the list, which can differ from the row: row 2 with "5" in
  // it means entry 5. The emptied explanation rows fail the conversion and give null, as does an
  // index left from a list that has since been emptied.
  const int index = grid.cell(row, grid.columnCount() - 1).toInt(&ok);
  if (!ok || index < 0 || index >= list.downloadExerciseList.count()) return nullptr;
  return list.downloadExerciseList[index];
}

void TDownloadsPage::sgDownloadsCellClick(int row, int column) {
  if (row < 0 || row >= grid.rowCount()) return;
  const int count = grid.columnCount();
  if (gridTag == "INFO") {
    mlog::info("sgDownloadsCellClick " + gridTag + " " + QString::number(column) + " " + QString::number(count));
    // Column 6 holds the delete picture and column 0 the id it acts on. Column 7 reacts only if
    // its picture was set, which showCloudExercises does when the file in column 8 exists.
    if (column == 6 && cloud) cloud->deleteCloudData(grid.cell(row, 0), row);
    else if (column == 7 && !grid.picture(row, 7).isEmpty() && hooks.openDownloaded)
      hooks.openDownloaded(grid.cell(row, 8), {});
    return;
  }
  if (TDownloadsGrid::isPlatformTag(gridTag)) {
    if (hooks.platformClick) hooks.platformClick(row, column);
    return;
  }
  const bool all = hooks.allFunctionalities && hooks.allFunctionalities();
  // Of the 16 columns, 13 is the download column. Column 12 shows the entry's info when all
  // functionalities are available and otherwise downloads as well; clicks on other columns end
  // below.
  const bool download = column == count - 3 || (!all && column == count - 4);
  const bool info = all && column == count - 4;
  if (!download && !info) return;
  TDownloadExercise* entry = entryOfRow(row);
  // An entry that already has a workout file is opened instead of downloaded again. This applies
  // to the "DW" grid only, not to a "CODE" list.
  if (gridTag == "DW" && download && entry && !entry->workoutfilename.isEmpty()) {
    if (hooks.openDownloaded) hooks.openDownloaded(entry->workoutfilename, entry->sportType);
    return;
  }
  const QString name = grid.cell(row, 0);
  // A name can refer to a workout of the library: in "Hill [CODE:AB12]" the mark starts at 5 and
  // the bracket is at 15, so 15 - 5 - 6 = 4 characters, "AB12", are taken. Without a closing
  // bracket the rest of the name counts. If the hook doesn't accept the code, the click goes on as
  // an ordinary one.
  if (const qsizetype at = name.indexOf("[CODE:"); at >= 0) {
    const qsizetype end = name.indexOf(']', at);
    const QString code = name.mid(at + 6, end < 0 ? -1 : end - at - 6).trimmed();
    if (hooks.openLibraryCode && hooks.openLibraryCode(code)) return;
  }
  mlog::info("sgDownloadsCellClick " + gridTag + " " + QString::number(column) + " " + QString::number(count));
  sgDownloads->selectRow(row);
  if (hooks.setAdditionalDownloaded) hooks.setAdditionalDownloaded(0);
  mlog::info("info=" + TStringUtils::BoolToStr(info) + " download=" + TStringUtils::BoolToStr(download));
  if (!entry) return;
  if (info) return showEntryInfo(*entry);
  if (hooks.hasWebMediaPlaylist && hooks.hasWebMediaPlaylist() && hooks.rideRunning && hooks.rideRunning()) {
    if (hooks.showInfo)
      hooks.showInfo(translation::get(2134, "You can´t start a download when an exercise with web-media-content "
                                            "is activated. Please stop the training first."));
    return;
  }
  enabledDownloadButtons(false);
  // False means that no download was started, so nothing would follow to switch the buttons on
  // again; it is done here.
  if (!startWorkoutDownload(entry)) enabledDownloadButtons(true);
}

void TDownloadsPage::showEntryInfo(const TDownloadExercise& e) {
  QString text = e.name;
  if (!e.author.isEmpty()) text += " (" + e.author + ")";
  if (!e.comment.isEmpty()) text += "\n" + e.comment;
  if (!e.description.isEmpty()) text += "\n" + e.description;
  text += "\n\n" + QString::number(e.necessaryFileList.count()) + " " +
          translation::get(2054, "new/updates files with") + " " +
          TStringUtils::getFileSizeString(e.getFileSize(), 1);
  for (const TNecessaryFile& f : e.necessaryFileList)
    text += "\n   " + QFileInfo(QString(f.filename).replace('\\', '/')).fileName() + " (" +
            TStringUtils::getFileSizeString(std::max<qint64>(0, f.filesize), 1) + ")";
  if (hooks.showInfo) hooks.showInfo(text);
}

// Writes the contents the entry already carries and hands the remaining files to the download.
// Returns true only if the downloadFiles hook accepted them; while another download runs it
// refuses before anything is written.
bool TDownloadsPage::startWorkoutDownload(TDownloadExercise* entry) {
  if (!entry) return false;
  if (hooks.downloadRunning && hooks.downloadRunning()) {
    if (hooks.showInfo)
      hooks.showInfo(translation::get(2315, "Please wait until the current download is finished to start the next "
                                            "download"));
    return false;
  }
  int written = 0;
  const auto write = [&written](const std::optional<QStringList>& content, const QString& file) {
    // A missing content or file name isn't an error; such a part is skipped and not counted.
    if (!content || file.isEmpty()) return false;
    try {
      QDir().mkpath(QFileInfo(file).absolutePath());
      TFileUtils::writeFile2(file, *content);
      ++written;
      return true;
    } catch (const std::exception& e) {
      // A failed write is only logged and left out of the count; the other parts and the download
      // itself go on.
      mlog::error("Can´t write " + file + ": " + e.what());
      return false;
    }
  };
  if (write(entry->sptxContent, entry->sptxFilename)) {
    mlog::info("Write " + entry->sptxFilename + " true");
    if (hooks.requestLibraryReread) hooks.requestLibraryReread();
  }
  write(entry->sptpContent, entry->sptpFilename);
  write(entry->gpxContent, entry->gpxFilename);
  // Files written here belong to the total and count as finished at once: with 4 necessary files
  // and 2 written ones the total is 6, of which 2 are already done.
  if (hooks.setAllMax) hooks.setAllMax(entry->necessaryFileList.count() + written);
  if (hooks.setAdditionalDownloaded) hooks.setAdditionalDownloaded(written);
  TNecessaryFileList files;
  // The download gets copies it owns, so the entry keeps its own list. The entry itself is passed
  // as a plain pointer, which is why renewList keeps old entries while one may be in use.
  for (const TNecessaryFile& f : entry->necessaryFileList) files.add(std::make_unique<TNecessaryFile>(f));
  return hooks.downloadFiles && hooks.downloadFiles(std::move(files), entry);
}

// ---- cloud -------------------------------------------------------------------------------

void TDownloadsPage::btDownloadsDownloadFromCloudClick(bool info) {
  if (!cloud) return;
  // A key set by a start-page code shows masked and stays; a typed one
  // replaces it.
  keyEditExit(false);
  keyEditExit(true);
  const QString rule = translation::get(2083, "Minimum one lower case, one upper case one number and beside the "
                                              "space only the following special characters _-+:() are allowed.");
  const auto refuse = [this](const QString& text) {
    if (hooks.showError) hooks.showError(text);
  };
  // A listing needs the Cloud-Key, the uploader's list the Admin-Key.
  if ((!info && cloudKey.isEmpty()) || (info && adminKey.isEmpty()))
    return refuse(info ? translation::get(2666, "You have to input a Admin-Key first to download data.")
                       : translation::get(2665, "You have to input a Cloud-Key first to download data."));
  // Codes of five characters or with a leading "q" count as group codes and needn't meet the rule
  // for Cloud-Keys.
  const bool group = cloudKey.size() == 5 || cloudKey.startsWith('q');
  if (!info && !group && !TCloudWorkouts::keyMatchesRule(cloudKey))
    return refuse(translation::get(2084, "Cloud-key isn´t matching the requirements:") + " " + rule);
  if (info && !TCloudWorkouts::keyMatchesRule(adminKey))
    return refuse(translation::get(2085, "Admin-key isn´t matching the requirements:") + " " + rule);
  // Done only after the key checks, so a refused click leaves the present list intact.
  renewList();
  cloud->list(cloudKey, adminKey, info);
}

void TDownloadsPage::btDownloadUploadToCloudClick() {
  if (!cloud || !hooks.prepareUpload) return;
  keyEditExit(false);
  keyEditExit(true);
  const TPreparedUpload prepared = hooks.prepareUpload(cloudKey, adminKey);
  // Without a prepared upload the reason is in the error text, and the buttons haven't been
  // switched off yet.
  if (!prepared.upload) {
    if (hooks.showError) hooks.showError(prepared.error);
    return;
  }
  enabledDownloadButtons(false);
  showStep(0, "Upload in Spindora-Cloud");
  showAll(0, {});
  cloud->upload(*prepared.upload);
}

// Starts an upload without showing errors itself: the returned text is the reason it couldn't
// start, and an empty text means it was handed to the cloud.
QString TDownloadsPage::uploadForInvitation(TPreparedUpload prepared, const QString& author) {
  if (!cloud) return translation::get(2068, "Can´t connect to Spindora-Cloud");
  if (!prepared.upload) return prepared.error;
  prepared.upload->fromInvitation = true;
  // The given author only fills a blank one; an author already set is kept.
  if (prepared.upload->author.trimmed().isEmpty()) prepared.upload->author = author;
  enabledDownloadButtons(false);
  showStep(0, "Upload in Spindora-Cloud");
  showAll(0, {});
  cloud->upload(*prepared.upload);
  return {};
}

void TDownloadsPage::btWizardDownloadCloudClick() {
  lDownloadsCloudInfo->setText(translation::get(
      2180, "You can download workouts uploaded from your trainer or yourself from our cloud here. You need to "
            "input the Cloud-Key the data was uploaded with and click to Cloud-Button to list the available "
            "workouts. You can start the upload of workouts in the Edit-dialog for a loaded workout."));
  tiDownloadClick(TDownloadsMode::cloudDownload);
  // Lists at once if a key is stored or still stands in the edit. Without this test a first visit
  // would begin with the message that a key is missing.
  if (!eDownloadsCloudKey->text().trimmed().isEmpty() || !cloudKey.isEmpty())
    btDownloadsDownloadFromCloudClick(false);
}

void TDownloadsPage::listGroupCode(const QString& code) {
  // Stores the code and its mask together, so the keyEditExit calls of the listing find the edit
  // unchanged and keep the code.
  setKeys(code, adminKey);
  lDownloadsCloudInfo->setText(
      translation::get(2192, "You can download group-workouts here and ride it with the group or alone:"));
  tiDownloadClick(TDownloadsMode::cloudDownload);
  btDownloadsDownloadFromCloudClick(false);
}

void TDownloadsPage::showCloudExercises() {
  if (!cloud) return;
  const QString info = cloud->exerciseInfo();
  if (cloud->exerciseIsDownloadInfo()) {
    const TCloudExerciseList& uploads = cloud->exerciseList();
    gridTag = "INFO";
    dropDownsOn = false;
    filters.clear();
    // The first six columns have headers; 6 and 7 hold the pictures for deleting and opening, and
    // 8 the file path. The click handler relies on these positions.
    grid.reset(int(uploads.size()), 9);
    const QStringList headers = {"ID", "CloudKey", "Uploaded", "sptxFilename", "sptpFilename",
                                 translation::get(1021, "Author")};
    for (int c = 0; c < headers.size(); ++c) grid.setHeader(c, headers[c]);
    for (int r = 0; r < int(uploads.size()); ++r) {
      const TCloudExercise& e = *uploads[size_t(r)];
      grid.setCell(r, 0, e.id);
      grid.setCell(r, 1, e.cloudKey);
      grid.setCell(r, 2, TDateTimeUtils::toQDateTime(e.uploaded).toString("yyyy-MM-dd hh:mm:ss.zzz"));
      grid.setCell(r, 3, e.sptxFilename);
      grid.setCell(r, 4, e.sptpFilename);
      grid.setCell(r, 5, e.author);
      grid.setPicture(r, 6, "DeleteA");
      if (QFileInfo(e.originalFilename).isFile()) grid.setPicture(r, 7, "Choose");
      grid.setCell(r, 8, e.originalFilename);
    }
    applyFilters();
    layoutColumns();
    showAll(100, info);
  } else {
    TCloudListingArgs args;
    args.workoutFolder = hooks.workoutFolder ? hooks.workoutFolder() : QString();
    args.read = hooks.readArgs ? hooks.readArgs() : TDownloadListRead{};
    TDownloadedFiles record =
        hooks.recordFile ? TDownloadsGrid::readDownloadedFiles(hooks.recordFile()) : TDownloadedFiles{};
    // The record is local and must outlive buildCloudListing below, which receives only its
    // address. The progress function likewise refers to the local info text.
    args.read.downloadedFiles = &record;
    args.progress = [this, &info](int percent) {
      showStep(percent, info + " (" + QString::number(percent) + "%)");
    };
    renewList();
    const int found = buildCloudListing(cloud->exerciseList(), list, std::move(args));
    fillDownloadsGrid();
    mlog::info("Found new " + QString::number(found) + " of " + QString::number(grid.rowCount()));
    const QString news = found == 0   ? translation::get(1247, "no new workouts found.")
                         : found == 1 ? translation::get(1248, "one new workout found.")
                                      : QString::number(found) + " " + translation::get(1249, "new workouts found.");
    showAll(100, info + ": " + news);
  }
  enabledDownloadButtons(true);
  showStep(100, info);
  // Asks only if a group code led to exactly one workout, since downloadFirstListedWorkout takes
  // row 0 without a further choice.
  if (!cloud->exerciseIsDownloadInfo() && TCloudWorkoutTexts::isGroupCode(cloud->listedKey()) &&
      grid.rowCount() == 1 && hooks.showQuestion)
    hooks.showQuestion(translation::get(3057, "Should I download this group-workout?"), 49, 0);
}

void TDownloadsPage::showNoCloudExercises() {
  // A group code that finds nothing is reported as an error and leads back to the start; for other
  // keys an empty result is just noted on the progress bars.
  if (cloud && TCloudWorkoutTexts::isGroupCode(cloud->listedKey())) {
    enabledDownloadButtons(true);
    QString text = translation::get(2103, "The code") + " " + cloud->listedKey() + " " +
                   translation::get(2104, " is not existing in our database.");
    if (hooks.differentSports && hooks.differentSports())
      text += "|" + translation::get(2746, "Hint: Perhaps you need to select the user profil with the correct "
                                           "type of sport first.");
    if (hooks.showError) hooks.showError(text);
    if (hooks.backToStart) hooks.backToStart();
    return;
  }
  enabledDownloadButtons(true);
  showAll(100, translation::get(2086, "Search for your cloud-content") + ": " +
                   translation::get(1247, "no new workouts found."));
  showStep(100, {});
}

void TDownloadsPage::downloadFirstListedWorkout() {
  // Row 0 is taken even if a filter hides it. An empty grid, or one without entries, gives null
  // and nothing happens.
  TDownloadExercise* entry = entryOfRow(0);
  if (!entry) return;
  enabledDownloadButtons(false);
  if (!startWorkoutDownload(entry)) enabledDownloadButtons(true);
}

void TDownloadsPage::removeGridRow(int row) {
  // Only the grid row goes. The entry stays in the list, so the index cells of the remaining rows
  // are still right.
  if (row >= 0 && row < grid.rowCount()) grid.removeRowsAt(row, 1);
}
