/*
 * Builds the widgets of the zones editor and carries text between them and the form's rows. Each
 * control is made under a name from zonesnames, which is also its key in the geometry store, the
 * adapter and the page's own map. Typing goes from an edit through its role into a row of the
 * form; render() goes the other way, putting texts straight into the widgets and visibility into
 * the store, then calls commit and sizes the scrolled panel. The two measuring methods turn style
 * and font pixels into the logical units in which TZonesLayout reckons.
 */
#include "app/settings/zones/zones_page.h"

#include "app/settings/zones/zones_form.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace zn = zonesnames;

namespace {

const QString kZonesWatt = QStringLiteral("Watt");
const QString kZonesBPM = QStringLiteral("BPM");

// The colour squares, the same in both lists and for both riders.
constexpr const char* kZoneSquareFills[kZoneRows] = {"#8520D3", "#9C23C2", "#DF2D8E", "#E54D73",
                                                     "#EB7057", "#F8B41F", "#FED702"};

const char* const kZonesBoxStyle = "background-color: #272727; border: none;";
const char* const kZonesTextStyle = "color: white; font-size: 16px; background: transparent;";
const char* const kZonesEditStyle =
    "color: white; font-size: 16px; background-color: #3a3a3a; border: 1px solid #555;";

}  // namespace

// All controls exist once the constructor returns, but they hold no zone data until render() runs.
// The host is the QObject parent, so the page goes with it.
TZonesPage::TZonesPage(QWidget* host, TfZones& form, TGeometryStore& store, TGeometryAdapter& adapter,
                       std::function<void()> commit)
    : QObject(host), form(form), store(store), adapter(adapter), commit(std::move(commit)) {
  build(host);
}

// The parent owns the widget. The name must be unique: a second widget of the same name would
// replace the first in the map, and the "#name" style selectors match on it too.
template <typename T>
T* TZonesPage::make(QWidget* parent, const QString& name) {
  auto* widget = new T(parent);
  widget->setObjectName(name);
  adapter.bind(name, widget);
  widgets[name] = widget;
  return widget;
}

void TZonesPage::build(QWidget* host) {
  // The columns lie on the panel of a scroll area that fills the page, so a
  // page too low for the lists scrolls down to them.
  auto* area = make<QScrollArea>(host, zn::scrollArea());
  area->setFrameShape(QFrame::NoFrame);
  // The area stretches the panel to the view but never below the panel's minimum size, so the
  // minimum set in fitScrollPanel() decides whether the page scrolls.
  area->setWidgetResizable(true);
  area->viewport()->setAutoFillBackground(false);
  // The page's colour of the style shows through the area and its panel.
  area->setStyleSheet(QStringLiteral("QScrollArea#%1, QWidget#qt_scrollarea_viewport, QWidget#%2 "
                                     "{ background: transparent; }")
                          .arg(zn::scrollArea(), zn::scrollPanel()));
  // Made without a parent because setWidget() takes ownership. It does not go through make(), so
  // it is not in the widget map and is kept in scrollPanel instead.
  auto* panel = new QWidget;
  panel->setObjectName(zn::scrollPanel());
  panel->setAutoFillBackground(false);
  area->setWidget(panel);
  adapter.bindHost(zn::scrollPanel(), panel);
  scrollPanel = panel;
  for (int r = 1; r <= 2; ++r) {
    auto* column = make<QWidget>(panel, zn::column(r));
    column->setAttribute(Qt::WA_StyledBackground);
    // The selector keeps the box style on the column itself; bare declarations would pass down to
    // every control inside it.
    column->setStyleSheet(QString("#%1 { %2 }").arg(zn::column(r), kZonesBoxStyle));
    make<QLabel>(column, zn::profileName(r))->setStyleSheet(kZonesTextStyle);
    // The pending-save marker is a state; its image stays hidden.
    make<QPushButton>(column, zn::save(r))->setText("\u2713");
    for (const QString& list : {kZonesWatt, kZonesBPM}) buildList(r, list, column);
  }
}

void TZonesPage::buildList(int r, const QString& list, QWidget* column) {
  const bool heartRate = list == kZonesBPM;
  auto* names = make<QWidget>(column, zn::namesBox(r, list));
  auto* values = make<QWidget>(column, zn::valuesBox(r, list));
  for (QWidget* box : {names, values}) {
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QString("#%1 { %2 }").arg(box->objectName(), kZonesBoxStyle));
  }
  // The header and the two buttons start at the same height as the boxes. Being made after them,
  // they lie on top and get the clicks.
  auto* header = make<QLabel>(column, zn::header(r, list));
  header->setStyleSheet(kZonesTextStyle);
  auto* add = make<QPushButton>(column, zn::add(r, list));
  add->setText("+");
  connect(add, &QPushButton::clicked, this, [this, r, heartRate] { form.addZone(r, heartRate); });
  auto* reset = make<QPushButton>(column, zn::reset(r, list));
  reset->setText("\u21BA");
  connect(reset, &QPushButton::clicked, this, [this, r, heartRate] { form.btResetZonesClick(r, heartRate); });
  // These limit the characters, not the form of the value: "1::2" passes as a pace, and so does an
  // empty text. The edits do not own their validators; the page does.
  auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
  auto* paceChars = new QRegularExpressionValidator(QRegularExpression("[0-9:]*"), this);
  for (int k = 1; k <= kZoneRows; ++k) {
    auto* name = make<QLineEdit>(names, zn::name(r, list, k));
    name->setStyleSheet(kZonesEditStyle);
    // The role is rider, list, row counted from 0 and part: 0 for the name, 1 for the first upper
    // bound, 2 for the pace. The edit of k = 3 thus writes rows[2].
    roles[name] = {r, heartRate, k - 1, 0};
    name->installEventFilter(this);
    // textEdited comes only from the user's input, not from setText(), so render() does not write
    // its own texts back into the form.
    connect(name, &QLineEdit::textEdited, this, [this, name] { takeText(name); });
    auto* square = make<QWidget>(values, zn::square(r, list, k));
    square->setAttribute(Qt::WA_StyledBackground);
    square->setStyleSheet(QString("background-color: %1;").arg(kZoneSquareFills[k - 1]));
    auto* lower = make<QLineEdit>(values, zn::lower(r, list, k));
    // The lower bound has no role and no handlers: its text only ever comes from the row.
    lower->setEnabled(false);
    lower->setAlignment(Qt::AlignRight);
    lower->setStyleSheet(kZonesEditStyle);
    auto* dash = make<QLabel>(values, zn::dash(r, list, k));
    dash->setText("-");
    dash->setAlignment(Qt::AlignCenter);
    dash->setStyleSheet(kZonesTextStyle);
    const QStringList kinds = heartRate ? QStringList{"BPM"} : QStringList{"Watt", "Pace"};
    for (const QString& kind : kinds) {
      auto* upper = make<QLineEdit>(values, zn::upper(r, kind, k));
      upper->setAlignment(Qt::AlignRight);
      upper->setStyleSheet(kZonesEditStyle);
      upper->setValidator(kind == "Pace" ? paceChars : digits);
      // A heart-rate bound has part 1 as well, so it is kept in upperWatt, where render() reads
      // it.
      roles[upper] = {r, heartRate, k - 1, kind == "Pace" ? 2 : 1};
      upper->installEventFilter(this);
      connect(upper, &QLineEdit::textEdited, this, [this, upper] { takeText(upper); });
      // Leaving a bound applies the rider's edits (not while the page itself
      // rewrites the edits).
      connect(upper, &QLineEdit::editingFinished, this, [this, r] {
        // Hiding the edit that has the focus takes the focus away and so also ends its editing;
        // without the flag, a refresh could call back into the form halfway through.
        if (!rendering) form.btZonesSaveClick(r, false);
      });
    }
    auto* remove = make<QPushButton>(values, zn::remove(r, list, k));
    remove->setText("\u2715");
    // deleteZone takes the row counted from 1, unlike the roles.
    connect(remove, &QPushButton::clicked, this,
            [this, r, heartRate, k] { form.deleteZone(r, heartRate, k); });
  }
}

// Stores the text as typed, without converting or checking it. The cast holds because only line
// edits are entered in roles.
void TZonesPage::takeText(QObject* edit) {
  auto it = roles.find(edit);
  if (it == roles.end()) return;
  const TEditRole role = it->second;
  TZoneRow& row = form.column(role.rider).list(role.heartRate).rows[size_t(role.row)];
  const QString text = static_cast<QLineEdit*>(edit)->text();
  (role.part == 0 ? row.name : role.part == 1 ? row.upperWatt : row.upperPace) = text;
}

// Takes the text before keyUp, so the form sees the row up to date. Keys that change no text, such
// as the arrows, reach keyUp too. Returning false leaves the event to the edit.
bool TZonesPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyRelease) return false;
  auto it = roles.find(watched);
  if (it == roles.end()) return false;
  takeText(watched);
  form.keyUp(it->second.rider, it->second.heartRate);
  return false;
}

void TZonesPage::setText(const QString& name, const QString& text) {
  auto it = widgets.find(name);
  if (it == widgets.end()) return;
  if (auto* edit = qobject_cast<QLineEdit*>(it->second)) {
    // Setting an equal text would still move the cursor and drop the selection and undo history
    // while the rider types.
    if (edit->text() != text) {
      edit->setText(text);
      // A text longer than its box reads from its first letter (setText
      // leaves the cursor, and so the view, at its end); the box the rider
      // types in keeps its cursor where he types.
      if (!edit->hasFocus()) edit->setCursorPosition(0);
    }
  } else if (auto* label = qobject_cast<QLabel*>(it->second)) {
    label->setText(text);
  }
}

void TZonesPage::render() {
  rendering = true;
  for (int r = 1; r <= 2; ++r) {
    TZonesColumn& col = form.column(r);
    store.setVisible(zn::column(r), col.shown);
    store.setVisible(zn::save(r), false);
    setText(zn::profileName(r), col.name);
    for (const QString& list : {kZonesWatt, kZonesBPM}) {
      const bool heartRate = list == kZonesBPM;
      TZoneListEdit& edit = col.list(heartRate);
      setText(zn::header(r, list), edit.header);
      if (auto* add = qobject_cast<QPushButton*>(widgets[zn::add(r, list)])) add->setEnabled(edit.addEnabled);
      store.setVisible(zn::reset(r, list), edit.resetShown);
      for (int k = 1; k <= kZoneRows; ++k) {
        const TZoneRow& row = edit.rows[size_t(k - 1)];
        setText(zn::name(r, list, k), row.name);
        setText(zn::lower(r, list, k), row.lower);
        store.setVisible(zn::name(r, list, k), row.nameShown);
        store.setVisible(zn::square(r, list, k), row.squareShown);
        // The first row never shows a lower bound, whatever its flag says.
        store.setVisible(zn::lower(r, list, k), row.lowerShown && k > 1);
        store.setVisible(zn::dash(r, list, k), row.dashShown);
        store.setVisible(zn::remove(r, list, k), row.deleteShown);
        if (heartRate) {
          setText(zn::upper(r, "BPM", k), row.upperWatt);
          store.setVisible(zn::upper(r, "BPM", k), row.upperWattShown);
        } else {
          // The power and pace edits lie at the same place in the row. Both are filled, and the
          // row's flags choose which one shows.
          setText(zn::upper(r, "Watt", k), row.upperWatt);
          setText(zn::upper(r, "Pace", k), row.upperPace);
          store.setVisible(zn::upper(r, "Watt", k), row.upperWattShown);
          store.setVisible(zn::upper(r, "Pace", k), row.upperPaceShown);
        }
      }
    }
  }
  if (commit) commit();
  // Comes after commit because it reads the placed geometry of the column widgets, not the store's
  // rectangles.
  fitScrollPanel();
  rendering = false;
}

// The panel reaches as far as the shown columns, so the page scrolls to the
// foot of the lowest list and no further.
void TZonesPage::fitScrollPanel() {
  if (!scrollPanel) return;
  auto* area = qobject_cast<QScrollArea*>(widgets[zn::scrollArea()]);
  QSize size(0, 0);
  for (int r = 1; r <= 2; ++r) {
    const QWidget* column = widgets[zn::column(r)];
    // Hidden columns do not count; with none shown the size stays 0 by 0 and nothing scrolls.
    if (!column || !store.visible(zn::column(r))) continue;
    const QRect placed = column->geometry();
    // Takes the larger right edge and the larger foot: columns at x 10 and 480, both at y 5 and
    // 470 by 624, give 950 by 629.
    size = size.expandedTo(QSize(placed.x() + placed.width(), placed.y() + placed.height()));
  }
  if (area) {
    // A column that rounds a pixel past the view asks for no bar.
    const QSize view = area->maximumViewportSize();
    // The view is measured as if no bars were shown, so a bar that is already there does not
    // change the outcome. With a view 800 high, a foot at 801 counts as 800, while 802 stays and
    // scrolls.
    if (size.width() <= view.width() + 1) size.setWidth(std::min(size.width(), view.width()));
    if (size.height() <= view.height() + 1) size.setHeight(std::min(size.height(), view.height()));
  }
  if (scrollPanel->minimumSize() != size) scrollPanel->setMinimumSize(size);
}

// Rounded up so that the columns leave at least the bar's breadth free: 17 pixels at zoom 1.5 give
// 12. Without an area the result is 0, which arrange() takes as a page that does not scroll.
float TZonesPage::scrollBarExtent(double zoom) const {
  auto it = widgets.find(zn::scrollArea());
  if (it == widgets.end() || !it->second) return 0;
  const QWidget* area = it->second;
  return float(std::ceil(area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area) /
                         std::max(0.01, zoom)));
}

// Measures with the first power-zone name edit, as all name edits share one style. The returned
// function holds copies of the font and zoom, so it must be fetched again when either changes. It
// is empty if the edit does not exist, and calling it then would throw.
std::function<float(const QString&)> TZonesPage::nameWidth(double zoom) const {
  auto it = widgets.find(zn::name(1, kZonesWatt, 1));
  QLineEdit* edit = it == widgets.end() ? nullptr : qobject_cast<QLineEdit*>(it->second);
  if (!edit) return {};
  // The style sheet's font comes with the polish.
  edit->ensurePolished();
  const QFont font = edit->font();
  return [font, zoom](const QString& name) {
    // The edit's border and the margins it keeps inside it on both sides,
    // and a pixel of its cursor.
    constexpr double kFrame = 2 * 1 + 2 * 2 + 1;
    // An advance of 100.2 pixels becomes 101 and, with the frame's 7, 108; at zoom 1.5 that is 72,
    // and 73 is returned.
    const double pixels = std::ceil(QFontMetricsF(font).horizontalAdvance(name)) + kFrame;
    // A pixel for the rounding of the logical width to even pixels.
    return float(std::ceil(pixels / std::max(0.01, zoom))) + 1;
  };
}
