/*
 * Finds or creates the ride screen's Qt widgets and binds them by name to the geometry adapter, so
 * that the layout can place them through the store. The constructor builds the whole tree, parents
 * before children, because a new widget looks up its parent by name. The layout then works through
 * the hooks: text is measured and rings are changed at once, while the riders' grid rows and
 * columns are only kept, in logical units. afterApply() turns those into pixels with the zoom and
 * matches zone rings and icons to their places, so it has to run once the widgets have their new
 * geometry.
 */
#include "app/layout/ride_screen_widgets.h"

#include "app/display/rider_grid_view.h"
#include "app/display/widget_progress.h"
#include "foundation/integer_utils.h"
#include "ui/bitmap_container.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_view.h"
#include "ui/logical_geometry.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

namespace {

const QString kWhiteText = QStringLiteral("color: white");

// An image button: its named picture scaled into its rectangle. The
// owner of its action may name another picture in the property "picture".
class TPictureButton : public QWidget {
public:
  TPictureButton(QWidget* parent, QString picture) : QWidget(parent), picture(std::move(picture)) {}

protected:
  // The picture is fetched again only when its name or its pixel size changes; other paints reuse
  // the cached one. Setting the property does not repaint by itself, so a new name shows with the
  // next paint.
  void paintEvent(QPaintEvent*) override {
    if (width() <= 0 || height() <= 0) return;
    const QVariant named = property("picture");
    const QString wanted = named.isValid() ? named.toString() : picture;
    // A pixmap's size counts device pixels: a 40 x 40 widget on a screen with the ratio 1.5 needs
    // one of 60 x 60.
    if (cached.size() != size() * devicePixelRatioF() || cachedName != wanted) {
      cached = TBitmapContainer::getBitmap(wanted, size(), devicePixelRatioF());
      cachedName = wanted;
    }
    QPainter(this).drawPixmap(0, 0, cached);
  }

private:
  QString picture;
  QString cachedName;
  QPixmap cached;
};

// The pictures of the images the ride screen makes.
const std::map<QString, QString>& pictures() {
  // Built on first use. Callers read it with at(), which throws for an unknown key, so a part
  // added to the lists in build() or bindRider() needs an entry here too.
  static const std::map<QString, QString> table{
      {"DoubleUp", "WattPPG"}, {"Up", "WattPG"},      {"Down", "WattMG"},
      {"DoubleDown", "WattMMG"}, {"SetupBt", "RiderModeSetup"}, {"StepBackward", "StepBackwardD"},
      {"Backward", "BackwardD"}, {"Forward", "ForwardD"}, {"StepForward", "StepForwardD"},
      {"Play", "PlayRound"},     {"Pause", "PauseRound"}, {"Stop", "StopA"}};
  return table;
}

// Each name is both the ending of the widgets' names and the key into pictures().
const char* const kWattParts[] = {"DoubleUp", "Up", "Down", "DoubleDown", "SetupBt"};
const char* const kRiderLabels[] = {"Name",   "Type1",     "Value1",    "Value1Lap", "Info1",
                                    "Type2",  "Type3",     "Type4",     "Value2",    "Value3",
                                    "Value4", "Value2Lap", "Value3Lap", "Value4Lap"};
struct TCaptioned {
  const char* name;
  const char* caption;
};
constexpr TCaptioned kQuickButtons[] = {
    {"btQuickMinus50", "-50 W"}, {"btQuickMinus25", "-25 W"}, {"btQuickMinus10", "- 10 W"},
    {"btQuickMinus1", "-1 W"},   {"btQuickPlus1", "+1 W"},    {"btQuickPlus10", "+ 10 W"},
    {"btQuickPlus25", "+25 W"},  {"btQuickPlus50", "+50 W"}};

// Runs a function after the watched widget was enabled or disabled.
class TEnabledWatch : public QObject {
public:
  // The parent owns the watch, because installing an event filter does not hand over ownership.
  TEnabledWatch(QObject* parent, std::function<void()> changed)
      : QObject(parent), changed(std::move(changed)) {}

protected:
  // Qt sends EnabledChange when the new state is already set, so changed() can read isEnabled().
  // The event is passed on, and the widget still handles it itself.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) changed();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> changed;
};

// A ride button's picture: an icon is drawn smaller than its largest
// pixmap but never larger, and a button on a large screen at a high zoom
// grows past 64 pixels.
QIcon rideIcon(const QString& picture) {
  QIcon icon;
  for (int side : {64, 256}) icon.addPixmap(TBitmapContainer::getBitmap(picture, QSize(side, side)));
  return icon;
}

// Calls set only for a differing value, which spares the grids needless layout work; the result
// tells whether it was called.
template <typename T>
bool setIfChanged(T current, T wanted, const std::function<void()>& set) {
  if (current == wanted) return false;
  set();
  return true;
}

}  // namespace

TRideScreenWidgets::TRideScreenWidgets(QWidget* panel, TGeometryStore& store,
                                       TGeometryAdapter& adapter,
                                       std::array<TRiderGridView*, 2> riders,
                                       std::function<double()> zoom)
    : panel(panel), store(store), adapter(adapter), riders(riders), zoom(std::move(zoom)) {
  // Has to come after the members are set, since it uses the adapter, the store and the rider
  // views. The watches installed there capture this, so this object must stay in place as long as
  // the buttons can change state.
  build();
}

// Bound widgets come first, then a search by object name through the panel's whole window. Without
// a panel only bound names are found, and the result may be null.
QWidget* TRideScreenWidgets::find(const QString& name) const {
  if (QWidget* bound = adapter.widget(name)) return bound;
  if (!panel) return nullptr;
  // findChild() looks at descendants only and would miss a panel that is itself the window.
  if (panel->objectName() == name) return panel;
  return panel->window()->findChild<QWidget*>(name);
}

// A widget that already exists under the name is kept as it is, so kind, parent and picture count
// only for a new one. Its class may therefore differ from kind, which is why the callers test for
// QPushButton before they set an icon.
QWidget* TRideScreenWidgets::make(const QString& name, const QString& parent, const char* kind,
                                  const QString& picture) {
  QWidget* widget = find(name);
  if (!widget) {
    // The parent must have been made or bound before; if it is not found, the new widget has no
    // parent.
    QWidget* holder = find(parent);
    const QString what(kind);
    if (what == "label") {
      auto* label = new QLabel(holder);
      label->setStyleSheet(kWhiteText);
      widget = label;
    } else if (what == "button") {
      widget = new QPushButton(holder);
    } else if (what == "image") {
      widget = new TPictureButton(holder, picture);
    } else if (what == "ring") {
      auto* ring = new TWidgetProgress(holder);
      ring->setValueIndicator(false);
      ring->setUnfinishedColor(QColor(0xFF474747u));
      widget = ring;
    } else {
      widget = new QWidget(holder);
    }
    widget->setObjectName(name);
  }
  // Found widgets are bound as well, so the layout reaches them by the same name as the new ones.
  adapter.bind(name, widget);
  return widget;
}

// The order matters: a panel comes before what it holds, and the rider views are bound before
// lRider2Diff and the quick row are added.
void TRideScreenWidgets::build() {
  make("rProgress", "pExercise", "panel");
  make("pOut", "rProgress", "ring");
  for (const char* label : {"lLegInfo", "lWattLeg", "lTimeLeg"})
    static_cast<QLabel*>(make(label, "pOut", "label"))->setAlignment(Qt::AlignCenter);
  for (const char* label : {"lNextInfo", "lNextLegType", "lNextWattType", "lNextTimeType",
                            "lNextLegInfo", "lNextWattLeg", "lNextTimeLeg", "lGoneTimeLeg",
                            "lResTimeLeg", "lGoneTimeExercise", "lResTimeExercise", "rExercise",
                            "mNextInfo"})
    make(label, "rProgress", "label");
  // The play bar: the ride's buttons in rectangles of their own, pause on
  // play's place; the step and jump buttons wait for their actions.
  make("pPlay", "rProgress", "panel");
  for (const char* part : {"StepBackward", "Backward", "Play", "Stop", "Forward", "StepForward"}) {
    make(QString("r") + part, "pPlay", "panel");
    QWidget* image = make(QString("bt") + part, QString("r") + part, "image", pictures().at(part));
    // A QPushButton here existed before and carries the ride's action, so it only swaps its text
    // for an icon. A newly made image is a TPictureButton and goes to the other branch, where it
    // is disabled.
    if (auto* button = qobject_cast<QPushButton*>(image)) {
      button->setText({});
      button->setFlat(true);
      button->setIcon(rideIcon(pictures().at(part)));
    } else {
      image->setEnabled(false);
    }
  }
  // It sits in rPlay, the rectangle of btPlay, so only one of the two may be visible at a time.
  if (QWidget* pause = make("btPause", "rPlay", "image", pictures().at("Pause"))) {
    if (auto* button = qobject_cast<QPushButton*>(pause)) {
      button->setText({});
      button->setFlat(true);
      button->setIcon(rideIcon(pictures().at("Pause")));
    }
  }
  // Play and pause take turns: the ride enables one of them.
  for (const char* name : {"btPlay", "btPause"}) {
    // The layout sets the place only; if it also set the visibility, it would undo the choice of
    // showPlayOrPause().
    store.setPlacedOnly(name);
    if (QWidget* button = find(name))
      button->installEventFilter(new TEnabledWatch(button, [this] { showPlayOrPause(); }));
  }
  for (int rider : {1, 2}) bindRider(rider);
  if (QWidget* line = make("lRider2Diff", "pExercise", "panel")) {
    // A plain child widget lets its parent show through; filling it with the palette's window
    // colour makes the line visible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor(0xFFFF00FFu));
    line->setPalette(palette);
  }
  make("pQuick", "pExercise", "panel");
  for (const TCaptioned& b : kQuickButtons) {
    auto* button = static_cast<QPushButton*>(make(b.name, "pQuick", "button"));
    // A button that already has a text keeps it; the caption is for those without one.
    if (button->text().isEmpty()) button->setText(b.caption);
    button->setEnabled(false);
  }
  make("rbQuick1", "pQuick", "image", "SelectorSelected");
  make("rbQuick2", "pQuick", "image", "SelectorUnselected");
  // The watches react to later changes only, so the first state has to be set here.
  showPlayOrPause();
}

// A rider without a view gets no widgets at all, and the other methods skip it in the same way.
void TRideScreenWidgets::bindRider(int rider) {
  const QString r = QString::number(rider);
  TRiderGridView* view = riders[size_t(rider - 1)];
  if (!view) return;
  // These three belong to the view and are bound first: the make() calls below look up pRider and
  // rRider as parents by these names.
  adapter.bind("pRider" + r, view->tablePanel());
  adapter.bind("rRider" + r, view->gauge());
  adapter.bind("sgRider" + r, view->grid());
  // showRiders() decides which of the two is seen, so the layout must leave their visibility
  // alone.
  store.setPlacedOnly("pRider" + r);
  store.setPlacedOnly("rRider" + r);
  for (TWidgetProgress* ring : {view->ringOut(), view->ringIn(), view->ringFTP(), view->ringBalance()}) {
    // Bound under the ring's own object name, which is the name ringWidget() is later asked for.
    adapter.bind(ring->objectName(), ring);
    // The display shows and hides the FTP and balance rings.
    store.setPlacedOnly(ring->objectName());
  }
  for (const char* label : kRiderLabels) make("lRider" + r + label, "rRider" + r, "label");
  // The display shows the speed's lap value only while it differs from the
  // speed itself: the layout places it and leaves its visibility to the
  // display (a re-layout showed it again after every paint that hid it).
  store.setPlacedOnly("lRider" + r + "Value3Lap");
  make("rRider" + r + "Watt", "rRider" + r, "panel");
  // Each image lies in a rectangle of its own inside the watt row, so its x counts from that
  // rectangle and not from the row.
  for (const char* part : kWattParts) {
    make("rRider" + r + part, "rRider" + r + "Watt", "panel");
    make("btRider" + r + part, "rRider" + r + part, "image", pictures().at(part))->setEnabled(false);
  }
  make("lRider" + r + "Gear", "rRider" + r + "Watt", "label");
  make("btRider" + r + "Pause", "rRider" + r, "image", "PauseRound");
  const TCaptioned buttons[] = {{"btWattMinus", "-10 W"}, {"btLap", "Lap"},
                                {"btRider", "||"},        {"btWattPlus", "+10 W"}};
  for (const TCaptioned& b : buttons) {
    // The rider's number is the ending, except for the pause button: rider 1 gets btWattMinus1,
    // btLap1 and btWattPlus1, but btRider1Play.
    const QString name = QString(b.name) + r + (QString(b.name) == "btRider" ? "Play" : "");
    auto* button = static_cast<QPushButton*>(make(name, "pRider" + r, "button"));
    if (button->text().isEmpty()) button->setText(b.caption);
    button->setEnabled(false);
  }
}

// A rider who is not wanted loses both table and gauge; one who was already shown keeps whichever
// of the two is open. riderShown holds the last call's choice to tell a returning rider from one
// who stayed.
void TRideScreenWidgets::showRiders(bool rider1, bool rider2, bool compressed) {
  const std::array<bool, 2> wanted{rider1, rider2};
  for (int rider : {1, 2}) {
    TRiderGridView* view = riders[size_t(rider - 1)];
    if (!view) continue;
    const QString r = QString::number(rider);
    const bool shown = wanted[size_t(rider - 1)];
    if (!shown) {
      view->tablePanel()->hide();
      view->gauge()->hide();
    } else if (!riderShown[size_t(rider - 1)]) {
      // A rider coming back starts in the gauge view.
      view->tablePanel()->hide();
      view->gauge()->show();
    }
    riderShown[size_t(rider - 1)] = shown;
    // isHidden() gives the widget's own setting. isVisible() would also be false while a parent is
    // hidden, and the store would then take a shown rider for a hidden one.
    store.setVisible("pRider" + r, !view->tablePanel()->isHidden());
    store.setVisible("rRider" + r, !view->gauge()->isHidden());
  }
  // The separator stands between two riders; the per-rider pause buttons
  // and the quick row's rider choice only serve two.
  const bool both = rider1 && rider2;
  // (the compressed view stacks the riders over the chart: no line).
  store.setVisible("lRider2Diff", both && !compressed);
  for (const char* name : {"btRider1Play", "btRider2Play", "rbQuick1", "rbQuick2"})
    store.setVisible(name, both);
}

void TRideScreenWidgets::showPlayOrPause() {
  QWidget* play = find("btPlay");
  QWidget* pause = find("btPause");
  if (!play || !pause) return;
  // Pause shows only when it is enabled and play is not. If both are enabled or both disabled,
  // play shows, grey in the second case.
  const bool paused = pause->isEnabled() && !play->isEnabled();
  play->setVisible(!paused);
  pause->setVisible(paused);
  // A Play that cannot be pressed shows grey (a continued ride too old to
  // ride on offers only Stop).
  if (auto* button = qobject_cast<QPushButton*>(play)) {
    const QString picture = play->isEnabled() ? QStringLiteral("PlayRound") : QStringLiteral("PlayRoundG");
    // On a QPushButton the property serves as a note of the icon in use, so the pixmaps are not
    // made again at each call. It is empty at first, which lets the first call set the icon.
    if (button->property("picture").toString() != picture) {
      button->setProperty("picture", picture);
      button->setIcon(rideIcon(picture));
    }
  }
}

// The view sets its own columns, and they are read back from the grid. Without a view the result
// is five zeros.
std::array<float, 5> TRideScreenWidgets::setupRiderGrid(int rider, bool compressed, float xwidth) {
  std::array<float, 5> widths{};
  TRiderGridView* view = riders[size_t(rider - 1)];
  if (!view) return widths;
  // The display's set-up gives the columns for the grid's width (pixels).
  view->setupRiderGrid(compressed, TIntegerUtils::roundEven(xwidth));
  // Only the compressed view's widths are taken back to logical units: at a zoom of 1.5 a column
  // of 90 pixels returns as 60, and otherwise as 90.
  const double z = compressed && zoom ? zoom() : 1.0;
  for (int c = 0; c < 5; ++c) widths[size_t(c)] = float(view->grid()->columnWidth(c) / z);
  return widths;
}

TWidgetProgress* TRideScreenWidgets::ringWidget(const QString& name) const {
  return qobject_cast<TWidgetProgress*>(find(name));
}

// Measures at the whole pixel size the zoom leads to and divides the result back, so rounding of
// the font size is included. Size 13 at zoom 1.25 is measured at 16 pixels, and 80 pixels of text
// return as 64. zoom() must not give 0.
float TRideScreenWidgets::textWidth(const QString& text, float size, bool bold) const {
  const double z = zoom ? zoom() : 1.0;
  QFont font = panel ? panel->font() : QFont();
  // Qt refuses a pixel size of 0 or less, hence the lower limit of 1 for tiny sizes.
  font.setPixelSize(std::max(1, TIntegerUtils::roundEven(size * z)));
  font.setBold(bold);
  return float(QFontMetricsF(font).horizontalAdvance(text) / z);
}

// The same way as textWidth(), so both results are in the layout's units and fit together.
float TRideScreenWidgets::textHeight(float size, bool bold) const {
  const double z = zoom ? zoom() : 1.0;
  QFont font = panel ? panel->font() : QFont();
  font.setPixelSize(std::max(1, TIntegerUtils::roundEven(size * z)));
  font.setBold(bold);
  return float(QFontMetricsF(font).height() / z);
}

// The functions capture this, so the hooks must not be called once this object is gone. Names that
// match no suitable widget are ignored or answered with an empty optional.
void TRideScreenWidgets::fillHooks(TRideScreenHooks& hooks) {
  hooks.ring = [this](const QString& name) -> std::optional<TRingOptions> {
    const TWidgetProgress* ring = ringWidget(name);
    if (!ring) return std::nullopt;
    return TRingOptions{ring->thickness(), ring->unfinishedThickness(), ring->circleMargin()};
  };
  hooks.setRing = [this](const QString& name, const TRingOptions& options) {
    TWidgetProgress* ring = ringWidget(name);
    if (!ring) return;
    // The bracket groups the three settings into one update of the ring.
    ring->beginUpdate();
    ring->setThickness(options.thickness);
    ring->setUnfinishedThickness(options.unfinishedThickness);
    ring->setCircleMargin(options.margin);
    ring->endUpdate();
  };
  hooks.setGridRows = [this](int rider, const std::array<float, 5>& heights) {
    // Only kept here; afterApply() sets the rows. A later call for the same rider replaces the
    // heights.
    gridRows[rider] = heights;
  };
  hooks.setGridColumns = [this](int rider, const std::array<float, 5>& widths) {
    gridColumns[rider] = widths;
  };
  hooks.raiseListGridRows = [this](float height) {
    for (const char* name : {"sgExercises", "sgDownloads", "sgDevices", "sgProfiles",
                             "sgBrowserFavorits"}) {
      // The reference points into the map, so a grid found once is remembered. QPointer turns null
      // when the grid is destroyed, and the next call searches again.
      QPointer<QTableView>& grid = listGrids[QString::fromLatin1(name)];
      if (!grid && panel) grid = panel->window()->findChild<QTableView*>(name);
      // A grid of the grid layer takes its rows' heights from its model;
      // a new default would reset them.
      if (!grid || qobject_cast<TGridView*>(grid.data())) continue;
      const int pixels = TIntegerUtils::roundEven(height * (zoom ? zoom() : 1.0));
      // Rows only grow: a height of 40 at zoom 1.5 raises a default below 60 pixels to 60 and
      // leaves a larger one as it is.
      if (grid->verticalHeader()->defaultSectionSize() < pixels)
        grid->verticalHeader()->setDefaultSectionSize(pixels);
    }
  };
  hooks.textWidth = [this](const QString& text, float size, bool bold) {
    return textWidth(text, size, bold);
  };
  hooks.textHeight = [this](float size, bool bold) { return textHeight(size, bold); };
  hooks.caption = [this](const QString& name) -> std::optional<QString> {
    QWidget* widget = find(name);
    // qobject_cast gives null for a null pointer too, so a missing widget ends at the empty
    // optional like one without text.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    return std::nullopt;
  };
  hooks.setCaption = [this](const QString& name, const QString& text) {
    QWidget* widget = find(name);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
  };
  hooks.setBold = [this](const QString& name, bool bold) {
    QWidget* widget = find(name);
    if (!widget || widget->font().bold() == bold) return;
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
  };
  hooks.alignText = [this](const QString& name, int alignment) {
    auto* label = qobject_cast<QLabel*>(find(name));
    if (!label) return;
    // Only the sign counts: negative is left, zero centred, positive right. Vertically the text is
    // centred in each case.
    const Qt::Alignment wanted =
        (alignment < 0 ? Qt::AlignLeft : alignment > 0 ? Qt::AlignRight : Qt::AlignHCenter) |
        Qt::AlignVCenter;
    if (label->alignment() != wanted) label->setAlignment(wanted);
  };
  hooks.monitorCount = [] { return int(QGuiApplication::screens().size()); };
}

// Reads the geometry the widgets have now; called before the new places are applied, it would copy
// the old ones to zone rings and icons.
void TRideScreenWidgets::afterApply() {
  const double z = zoom ? zoom() : 1.0;
  // The zone rings lie on their gauge with its size and ring.
  for (const char* gauge : {"pRider1Out", "pRider1In", "pRider2Out", "pRider2In"}) {
    TWidgetProgress* owner = ringWidget(gauge);
    if (!owner || !owner->parentWidget()) continue;
    // Only the inner gauges pass on their circle margin; zone rings of the outer gauges keep their
    // own.
    const bool inner = QString(gauge).endsWith("In");
    for (TWidgetProgress* zone : owner->parentWidget()->findChildren<TWidgetProgress*>(
             QString(), Qt::FindDirectChildrenOnly)) {
      // Zone rings are siblings of their gauge, known by a tag made of its name: pRider1Out_Watt
      // or pRider1Out_BPM. Other rings under the same parent are left alone.
      if (zone == owner || (zone->tagString != QString(gauge) + "_Watt" &&
                            zone->tagString != QString(gauge) + "_BPM"))
        continue;
      // A zone ring that already matches is skipped, so repeated calls do not redraw it.
      if (zone->geometry() == owner->geometry() && zone->thickness() == owner->thickness() &&
          zone->unfinishedThickness() == owner->unfinishedThickness() &&
          (!inner || zone->circleMargin() == owner->circleMargin()))
        continue;
      zone->beginUpdate();
      zone->setGeometry(owner->geometry());
      zone->setThickness(owner->thickness());
      zone->setUnfinishedThickness(owner->unfinishedThickness());
      if (inner) zone->setCircleMargin(owner->circleMargin());
      zone->endUpdate();
    }
  }
  for (int rider : {1, 2}) {
    TRiderGridView* view = riders[size_t(rider - 1)];
    if (!view) continue;
    QTableWidget* grid = view->grid();
    bool updatesOff = false;
    // Updates go off at the first real change and on again once at the end. An unchanged grid is
    // not touched, as switching updates back on makes Qt repaint it.
    auto off = [&] {
      if (!updatesOff) grid->setUpdatesEnabled(false);
      updatesOff = true;
    };
    // Until the layout has given rows for this rider there is no entry, and the grid keeps its
    // heights.
    if (const auto rows = gridRows.find(rider); rows != gridRows.end())
      for (int row = 0; row < 5; ++row) {
        const int pixels = TIntegerUtils::roundEven(rows->second[size_t(row)] * z);
        setIfChanged(grid->rowHeight(row), pixels, [&] { off(); grid->setRowHeight(row, pixels); });
      }
    if (const auto columns = gridColumns.find(rider); columns != gridColumns.end()) {
      // Edges rounded, so the columns fill the grid exactly.
      float left = 0;
      for (int c = 0; c < 5; ++c) {
        // Five columns of 20.4 at zoom 1 have their edges at 20, 41, 61, 82 and 102, so the widths
        // are 20, 21, 20, 21 and 20. Rounded one by one they would add up to 100 and leave 2
        // pixels bare.
        const int x0 = TIntegerUtils::roundEven(left * z);
        left += columns->second[size_t(c)];
        const int pixels = std::max(0, TIntegerUtils::roundEven(left * z) - x0);
        setIfChanged(grid->columnWidth(c), pixels, [&] { off(); grid->setColumnWidth(c, pixels); });
      }
    }
    if (updatesOff) grid->setUpdatesEnabled(true);
  }
  // The ride's own buttons show their pictures at their size.
  for (const char* name : {"btPlay", "btPause", "btStop"})
    if (auto* button = qobject_cast<QPushButton*>(find(name)); button && button->iconSize() != button->size())
      button->setIconSize(button->size());
}
