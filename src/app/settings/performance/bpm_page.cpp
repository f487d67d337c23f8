#include "app/settings/performance/bpm_page.h"

#include "app/settings/performance/bpm_form.h"
#include "foundation/translation.h"
#include "ui/button_looks.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

QColor bpmColour(quint32 argb) { return QColor::fromRgba(argb); }

Qt::Alignment bpmAlignment(TCellAlign align) {
  switch (align) {
    case TCellAlign::right: return Qt::AlignRight | Qt::AlignVCenter;
    case TCellAlign::centre: return Qt::AlignCenter;
    case TCellAlign::left: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

QString bpmTr(int id, const char* text) { return translation::get(id, QString::fromUtf8(text)); }

// The six rows of the panel: edit y and duration label y.
constexpr float kBPMEditY[6] = {72, 108, 144, 180, 216, 252};
// The two riders' edit columns.
constexpr float kBPMEditX[2] = {219, 491};
constexpr float kBPMEditWidth = 70;
const char* const kBPMEditNames[6] = {"eBPM5s", "eBPM20s", "eBPM1m", "eBPM4m", "eBPM5m", "eBPM20m"};
const char* const kBPMResultNames[4] = {"lBPMVO2MAX", "lBPMAWC", "lBPMCP", "lBPMFTP"};
constexpr float kBPMResultY[4] = {76, 146, 218, 254};
const QString kScrollArea = QStringLiteral("sbBPM");
const QString kScrollPanel = QStringLiteral("sbBPMPanel");
// Qt draws a cell's text inside its focus frame's margin on either side
// and lays it out in whole pixels.
constexpr int kCellTextMargin = 8;

// The least size a cell's text takes, in pixels at the zoom.
constexpr float kLeastTextSize = 8;
// The size the grid's look gives every cell while the input panel shows
// (the power ranges among them).
constexpr float kRangesTextSize = 16;

// A column narrower than one of its texts at the least size (a rider's
// "User 1" over a column of the narrow table's share) is widened to it; the
// columns with room to spare beyond their own texts' need give the pixels,
// each in proportion to its room, so the grid keeps its width. Texts over
// merged columns and wrapped ones are left to their cells.
void widenColumnsForTheirTexts(QTableWidget& table, const TCellTable& cells, int leastPixels) {
  const int columns = cells.columnCount();
  std::vector<int> need(size_t(columns), 0);
  for (int r = 0; r < cells.rowCount(); ++r)
    for (int c = 0; c < columns; ++c) {
      const TCell& cell = cells.at(c, r);
      const auto span = cells.spans().find({c, r});
      if (cell.text.isEmpty() || cell.wrap || (span != cells.spans().end() && span->second.columns > 1)) continue;
      QFont font;
      font.setBold(cell.bold);
      font.setPixelSize(leastPixels);
      font = font.resolve(table.font());
      const int width = int(std::ceil(QFontMetricsF(font).horizontalAdvance(cell.text))) + kCellTextMargin;
      need[size_t(c)] = std::max(need[size_t(c)], width);
    }
  int missing = 0;
  int spare = 0;
  for (int c = 0; c < columns; ++c) {
    const int width = table.columnWidth(c);
    missing += std::max(0, need[size_t(c)] - width);
    spare += std::max(0, width - need[size_t(c)]);
  }
  if (missing == 0 || spare < missing) return;
  // Each giving column's share, rounded down; the pixels left over come
  // from the columns with the most room, one each.
  std::vector<std::pair<int, int>> givers;  // (room, column)
  int given = 0;
  std::vector<int> widths(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    const int width = table.columnWidth(c);
    const int room = width - need[size_t(c)];
    widths[size_t(c)] = std::max(width, need[size_t(c)]);
    if (room <= 0) continue;
    const int share = int(qint64(missing) * room / spare);
    widths[size_t(c)] = width - share;
    given += share;
    givers.emplace_back(room - share, c);
  }
  std::stable_sort(givers.begin(), givers.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; given < missing && i < givers.size(); ++i, ++given) --widths[size_t(givers[i].second)];
  for (int c = 0; c < columns; ++c) table.setColumnWidth(c, widths[size_t(c)]);
}

}  // namespace

void renderCellTable(QTableWidget& table, const TCellTable& cells, bool panelShown, float xwidth, double zoom) {
  const auto px = [zoom](float logical) { return int(std::lround(double(logical) * zoom)); };
  table.setUpdatesEnabled(false);
  table.clearSpans();
  table.clear();
  table.setRowCount(cells.rowCount());
  table.setColumnCount(cells.columnCount());
  table.setStyleSheet(QString("QTableWidget { background-color: %1; gridline-color: transparent; }")
                          .arg(bpmColour(cells.background).name(QColor::HexArgb)));
  table.setVerticalScrollBarPolicy(cells.verticalScrollBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // The table's sizes are the grid's: no frame takes room from its cells,
  // no least height of Qt's headers makes rows taller than the table asked
  // (a short tab at a zoom would push the last ones out of an unscrolled
  // grid), and the pixels of the zoom's rounding never call a scroll bar.
  table.setFrameShape(QFrame::NoFrame);
  table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table.verticalHeader()->setMinimumSectionSize(0);
  table.horizontalHeader()->setMinimumSectionSize(0);
  QLinearGradient fixedFill(0, 0, 0, 1);
  fixedFill.setCoordinateMode(QGradient::ObjectMode);
  fixedFill.setColorAt(0, bpmColour(0xFF41484F));
  fixedFill.setColorAt(1, bpmColour(0xFF343638));
  // Each edge rounded where it lies, so that the cells together are as
  // large as their logical sum at the zoom, not a pixel per cell more.
  const auto edgesAt = [&px](const std::vector<float>& sizes, int count, const auto& apply) {
    float at = 0;
    for (int i = 0; i < count; ++i) {
      const float next = at + sizes[size_t(i)];
      apply(i, std::max(0, px(next) - px(at)));
      at = next;
    }
  };
  edgesAt(cells.columnWidths, cells.columnCount(), [&table](int c, int width) { table.setColumnWidth(c, width); });
  widenColumnsForTheirTexts(table, cells, px(kLeastTextSize));
  edgesAt(cells.rowHeights, cells.rowCount(), [&table](int r, int height) { table.setRowHeight(r, height); });
  for (int r = 0; r < cells.rowCount(); ++r) {
    for (int c = 0; c < cells.columnCount(); ++c) {
      const TCell& cell = cells.at(c, r);
      auto* item = new QTableWidgetItem(cell.text);
      item->setFlags(Qt::ItemIsEnabled);
      item->setTextAlignment(bpmAlignment(cell.align));
      if (cell.fill != 0) item->setBackground(bpmColour(cell.fill));
      QFont font = item->font();
      font.setBold(cell.bold);
      // The grid's look comes last: it wins over what the cell set.
      const bool fixed = r < cells.fixedRows;
      if (fixed) item->setBackground(QBrush(fixedFill));
      if (panelShown || !fixed) {
        font.setPixelSize(px(panelShown || xwidth < 1100 ? kRangesTextSize : 18));
        item->setForeground(QColor(Qt::white));
      }
      // A text wider than its column at that size (a narrow tab, "User 1")
      // takes a smaller one, just small enough, down to the least size at
      // the zoom (its column holds it there).
      const auto span = cells.spans().find({c, r});
      if (!cell.text.isEmpty() && (span == cells.spans().end() || span->second.columns <= 1)) {
        QFont shown = font.resolve(table.font());
        int size = QFontInfo(shown).pixelSize();
        const double room = table.columnWidth(c) - kCellTextMargin;
        // A row shorter than the text (a short tab) asks the same of its height.
        const double rowRoom = span == cells.spans().end() || span->second.rows <= 1
                                   ? table.rowHeight(r)
                                   : std::numeric_limits<double>::max();
        bool fitted = false;
        while (size > px(kLeastTextSize) && (QFontMetricsF(shown).horizontalAdvance(cell.text) > room ||
                                QFontMetricsF(shown).height() > rowRoom)) {
          shown.setPixelSize(--size);
          fitted = true;
        }
        if (fitted) font.setPixelSize(size);
      }
      item->setFont(font);
      table.setItem(r, c, item);
    }
  }
  for (const auto& [at, span] : cells.spans())
    if (span.columns > 1 || span.rows > 1) table.setSpan(at.second, at.first, span.rows, span.columns);
  if (cells.scrollToRow >= 0 && cells.columnCount() > 0)
    table.scrollToItem(table.item(cells.scrollToRow, 1), QAbstractItemView::PositionAtCenter);
  table.setUpdatesEnabled(true);
}

TBPMPage::TBPMPage(QWidget* host, TFBPM& form, TGeometryStore& store, TGeometryAdapter& adapter,
                   std::function<void()> commit)
    : QObject(host), form(form), store(store), adapter(adapter), commit(std::move(commit)) {
  build(host);
  translate();
}

template <typename T>
T* TBPMPage::make(QWidget* parent, const QString& name, float x, float y, float w, float h) {
  return makePlacedControl<T>(store, adapter, parent, name, {x, y, w, h});
}

void TBPMPage::build(QWidget* host) {
  // Everything lies on the panel of a scroll area that fills the page, so a
  // page too small for it scrolls to the rest.
  area = make<QScrollArea>(host, kScrollArea, 0, 0, 960, 640);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->viewport()->setAutoFillBackground(false);
  // The page's colour of the style shows through the area and its panel.
  area->setStyleSheet(QStringLiteral("QScrollArea#%1, QWidget#qt_scrollarea_viewport, QWidget#%2 "
                                     "{ background: transparent; }")
                          .arg(kScrollArea, kScrollPanel));
  scrollPanel = new QWidget;
  scrollPanel->setObjectName(kScrollPanel);
  scrollPanel->setAutoFillBackground(false);
  area->setWidget(scrollPanel);
  adapter.bindHost(kScrollPanel, scrollPanel);
  panel = make<QWidget>(scrollPanel, "pBPM", 5, 5, 778, TFBPM::kPanelHeight);
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setStyleSheet("#pBPM { background-color: #272727; } QLabel { color: white; }");
  titles[0] = make<QLabel>(panel, "lBPMTitle1", 8, 8, 230, 26);
  titles[1] = make<QLabel>(panel, "lBPMTitle2", 240, 8, 273, 26);
  const char* const durations[6] = {"lBPM5s", "lBPM20s", "lBPM1m", "lBPM4m", "lBPM5m", "lBPM20m"};
  for (int i = 0; i < 6; ++i) {
    // Centred in the room between the two riders' edits, touching neither.
    titles[size_t(i + 2)] = make<QLabel>(panel, durations[i], kBPMEditX[0] + kBPMEditWidth, kBPMEditY[i] + 4,
                                         kBPMEditX[1] - kBPMEditX[0] - kBPMEditWidth, 26);
    titles[size_t(i + 2)]->setAlignment(Qt::AlignCenter);
    titles[size_t(i + 2)]->setStyleSheet("font-size: 18px;");
  }
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
  for (int s = 1; s <= 2; ++s) {
    const QString n = QString::number(s);
    const char* colour = s == 1 ? "#EA4FA3" : "#A95DE4";
    // Each name runs from its rider's DIY button to the edits' column: the
    // first ends right-aligned over its edits, the second starts over its.
    riderNames[size_t(s - 1)] = s == 1 ? make<QLabel>(panel, "lBPMRider" + n, 100, 42, 188, 26)
                                       : make<QLabel>(panel, "lBPMRider" + n, 493, 41, 193, 26);
    riderNames[size_t(s - 1)]->setStyleSheet(QString("color: %1; font-size: 16px;").arg(colour));
    if (s == 1) riderNames[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int i = 0; i < 6; ++i) {
      auto* edit = make<QLineEdit>(panel, kBPMEditNames[i] + n, kBPMEditX[s - 1], kBPMEditY[i], kBPMEditWidth, 30);
      edit->setAlignment(Qt::AlignRight);
      edit->setValidator(digits);
      edit->setStyleSheet(QString("color: %1; font-size: 18px;").arg(colour));
      edits[size_t(s - 1)][size_t(i)] = edit;
      connect(edit, &QLineEdit::textEdited, this, [this] {
        if (changed) changed();
      });
      connect(edit, &QLineEdit::editingFinished, this, [this, s, i, edit] {
        if (rendering) return;
        form.editExit(s, i, edit->text());
        render();
      });
    }
    for (int j = 0; j < 4; ++j) {
      // Beside their rider's edits: the second rider's end at the panel's edge.
      auto* label = make<QLabel>(panel, kBPMResultNames[j] + n, s == 1 ? 8 : 561, kBPMResultY[j],
                                 s == 1 ? 210 : 208, 26);
      label->setStyleSheet("font-size: 16px;");
      if (s == 2) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      results[size_t(s - 1)][size_t(j)] = label;
    }
    auto* profile = make<QPushButton>(panel, "btBPMProfile" + n, s == 1 ? 296 : 400, 40, 89, 25);
    auto* diy = make<QPushButton>(panel, "btBPMDIY" + n, s == 1 ? 8 : 689, 40, 89, 25);
    // The corner buttons in the black look, its hover look under the mouse;
    // their own corners and font size over the look's.
    for (QPushButton* button : {profile, diy}) {
      button->setStyleSheet("font-size: 14px; border-radius: 3px;");
      setButtonStyle(button, QStringLiteral("ButtonCStyle_Black"));
      bindCornerHover(button);
    }
    profileButtons[size_t(s - 1)] = profile;
    diyButtons[size_t(s - 1)] = diy;
    connect(profile, &QPushButton::clicked, this, [this, s] {
      form.btBPMProfileClick(s);
      render();
    });
    connect(diy, &QPushButton::clicked, this, [this, s] {
      form.btBPMDIYClick(s);
      render();
    });
  }
  grid = make<QTableWidget>(scrollPanel, "sgBPM", 5, 292, 590, 300);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setWordWrap(true);
  memo = make<QPlainTextEdit>(scrollPanel, "mBPM", 600, 5, 300, 400);
  memo->setReadOnly(true);
  memo->setStyleSheet("font-size: 14px;");
  for (int i = 0; i < 2; ++i) {
    legends[size_t(i)] = make<QLabel>(scrollPanel, "lBPMZones" + QString::number(i + 1), 7, 0, 600, 25);
    legends[size_t(i)]->setAlignment(Qt::AlignCenter);
  }
  // Logical sizes, shown at the window's zoom.
  setFontSize(18);
}

void TBPMPage::setFontSize(float size) {
  legendSize = size;
  fitLegends();
}

void TBPMPage::fitLegends() {
  const std::array<float, 2> sizes{legendSize, 12};
  for (size_t i = 0; i < legends.size(); ++i) {
    const QString name = "lBPMZones" + QString::number(i + 1);
    QFont font = legends[i]->font();
    // In logical pixels, with room for the zoom's rounding of the size.
    const auto fits = [&](float size) {
      font.setPixelSize(std::max(1, int(std::lround(size))));
      return QFontMetricsF(font).horizontalAdvance(legends[i]->text()) * 1.03 + 2 <= store.width(name);
    };
    float size = sizes[i];
    while (size > 8 && store.width(name) > 0 && !fits(size)) size = std::max(8.0F, size - 1);
    store.setFontSize(name, size);
  }
}

void TBPMPage::translate() {
  titles[0]->setText(bpmTr(1307, "Power-Ranges") + ":");
  titles[1]->setText(bpmTr(1308, "Please input your best values"));
  const std::pair<int, const char*> durations[6] = {{1309, "5 sec"}, {1726, "20 sec"}, {1310, "1 min"},
                                                    {1730, "4 min"}, {1311, "5 min"}, {1312, "20 min"}};
  const char* const marks[6] = {"**", "*", "**", "*", "**", "*/**"};
  for (int i = 0; i < 6; ++i)
    titles[size_t(i + 2)]->setText(bpmTr(durations[i].first, durations[i].second) + marks[i]);
  for (int s = 0; s < 2; ++s) {
    profileButtons[size_t(s)]->setText(bpmTr(1457, "Profile") + "**");
    diyButtons[size_t(s)]->setText(bpmTr(2522, "DIY") + "*");
  }
  legends[0]->setText(bpmTr(5012, "Health zone") + " (50-60%) - " +
                      bpmTr(5013, "Fatburning/Basic endurance BE1") + " (60-70%) - " +
                      bpmTr(5014, "Aerobic zone/Basic endurance BE2") + " (70-80%)");
  legends[1]->setText(bpmTr(5015, "Anaerobic zone/Development zone DZ") + " (80-90%) -  " +
                      bpmTr(5016, "Danger zone") + " (90-100%) - " + bpmTr(5017, "Maximum") + " (100%)");
}

void TBPMPage::render(const QString& tabPage) {
  rendering = true;
  page = tabPage;
  // The ranges' rows hold their texts at the zoom they are shown at.
  if (const float least = leastRangesRow(); least != form.leastRowHeight) {
    form.leastRowHeight = least;
    if (form.view == TBPMView::ranges) form.relayout();
  }
  store.setParent(kScrollArea, page);
  fitScrollArea();
  store.setVisible("pBPM", form.panelVisible);
  store.setWidth("pBPM", form.panelWidth);
  for (int s = 0; s < 2; ++s) {
    const TBPMSlot& slot = form.riderSlots[size_t(s)];
    const QString n = QString::number(s + 1);
    riderNames[size_t(s)]->setText(slot.name);
    store.setVisible("lBPMRider" + n, slot.shown);
    for (int i = 0; i < 6; ++i) {
      QLineEdit* edit = edits[size_t(s)][size_t(i)];
      if (!edit->hasFocus() && edit->text() != slot.edits[size_t(i)]) edit->setText(slot.edits[size_t(i)]);
      store.setVisible(edit->objectName(), slot.shown);
    }
    const std::array<QString, 4> texts{slot.vo2max, slot.awc, slot.cp, slot.ftp};
    for (int j = 0; j < 4; ++j) {
      results[size_t(s)][size_t(j)]->setText(texts[size_t(j)]);
      store.setVisible(results[size_t(s)][size_t(j)]->objectName(), slot.shown);
    }
    profileButtons[size_t(s)]->setEnabled(slot.profileEnabled);
    diyButtons[size_t(s)]->setEnabled(slot.diyEnabled);
    store.setVisible("btBPMProfile" + n, slot.shown && slot.profileShown);
    store.setVisible("btBPMDIY" + n, slot.shown);
  }
  const TCellTable& cells = form.grid;
  store.setRect("sgBPM", {cells.x, cells.y, cells.width, cells.height});
  store.setVisible("sgBPM", true);
  store.bringToFront("sgBPM");
  const double shownAt = zoom ? zoom() : adapter.zoom();
  renderCellTable(*grid, cells, form.panelVisible, form.xwidth, shownAt > 0 ? shownAt : 1.0);
  memo->setPlainText(form.memo);
  store.setRect("mBPM", {form.memoX, form.memoY, form.memoWidth, form.memoHeight});
  store.setVisible("mBPM", form.memoVisible);
  for (int i = 0; i < 2; ++i) {
    const QString name = "lBPMZones" + QString::number(i + 1);
    store.setVisible(name, form.legendVisible);
    store.setRect(name, {7, i == 0 ? form.legendY1 : form.legendY2, form.legendWidth, 25});
  }
  fitLegends();
  if (commit) commit();
  fitScrollPanel();
  rendering = false;
  // A page that scrolls sideways shows its bar over the bottom of its room:
  // the view is built again to end above the bar, and again to fill the
  // room when the bar goes (the bar comes with the width alone, so once).
  const float bar = sidewaysBar();
  if (bar != form.sidewaysBar && !fittingBar) {
    form.sidewaysBar = bar;
    form.relayout();
    fittingBar = true;
    render(tabPage);
    fittingBar = false;
  }
}

void TBPMPage::fitScrollArea() {
  // Both pages are the tab control's, of one size: the one the area stands
  // on gives it.
  const QWidget* on = area->parentWidget();
  const double shownAt = zoom ? zoom() : adapter.zoom();
  if (!on || shownAt <= 0) return;
  store.setRect(kScrollArea, {0, 0, float(on->width() / shownAt), float(on->height() / shownAt)});
}

QSize TBPMPage::viewSize() const {
  // The area fills its page without a frame; the page's size holds already
  // where the area's own waits for the page to show.
  const QWidget* on = area->parentWidget();
  return on ? on->size() : area->maximumViewportSize();
}

float TBPMPage::leastRangesRow() const {
  const double shownAt = zoom ? zoom() : adapter.zoom();
  const double z = shownAt > 0 ? shownAt : 1.0;
  QFont font = grid->font();
  font.setBold(true);
  font.setPixelSize(int(std::lround(kRangesTextSize * z)));
  // The text's line, the grid's line under it and a pixel for the
  // rounding of the row's edges at the zoom, in whole logical pixels.
  return float(std::ceil((QFontMetricsF(font).height() + 2) / z));
}

float TBPMPage::sidewaysBar() const {
  if (scrollPanel->minimumWidth() <= viewSize().width()) return 0;
  const double shownAt = zoom ? zoom() : adapter.zoom();
  const int bar = area->horizontalScrollBar()->sizeHint().height();
  return float(std::ceil(bar / (shownAt > 0 ? shownAt : 1.0)));
}

// The panel reaches as far as the shown controls, so the page scrolls to
// the last of them and no further.
void TBPMPage::fitScrollPanel() {
  QSize size(0, 0);
  for (const QWidget* control : scrollPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control->isHidden()) continue;
    const QRect placed = control->geometry();
    size = size.expandedTo(QSize(placed.x() + placed.width(), placed.y() + placed.height()));
  }
  // A control that rounds a pixel past the view asks for no bar.
  const QSize view = viewSize();
  if (size.width() <= view.width() + 1) size.setWidth(std::min(size.width(), view.width()));
  if (size.height() <= view.height() + 1) size.setHeight(std::min(size.height(), view.height()));
  if (scrollPanel->minimumSize() != size) scrollPanel->setMinimumSize(size);
}
