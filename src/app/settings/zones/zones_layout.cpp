#include "app/settings/zones/zones_layout.h"

#include "app/settings/zones/zone_list_edit.h"
#include "ui/logical_geometry.h"

#include <algorithm>

namespace zonesnames {
namespace {
QString numbered(const char* base, int rider) { return base + QString::number(rider); }
QString rowName(const QString& base, int rider, int row) {
  return base + QString::number(rider) + "_" + QString::number(row);
}
}  // namespace

QString column(int rider) { return numbered("rZonesUser", rider); }
QString profileName(int rider) { return numbered("lZonesProfileName", rider); }
QString save(int rider) { return numbered("btZonesSave", rider); }
QString header(int rider, const QString& list) { return "lZones" + list + QString::number(rider); }
QString namesBox(int rider, const QString& list) { return "rZonesUser" + list + QString::number(rider); }
QString valuesBox(int rider, const QString& list) {
  return "rZonesUser" + list + "Values" + QString::number(rider);
}
QString name(int rider, const QString& list, int row) { return rowName("lZones" + list, rider, row); }
QString square(int rider, const QString& list, int row) {
  return rowName("rZones" + list + "Rect", rider, row);
}
QString lower(int rider, const QString& list, int row) {
  return rowName("eZones" + list + "From", rider, row);
}
QString dash(int rider, const QString& list, int row) { return rowName("lZones" + list + "X", rider, row); }
QString upper(int rider, const QString& kind, int row) { return rowName("eZones" + kind, rider, row); }
QString remove(int rider, const QString& list, int row) {
  return rowName("btZones" + list + "Delete", rider, row);
}
QString add(int rider, const QString& list) { return "btZones" + list + "Add" + QString::number(rider); }
QString reset(int rider, const QString& list) {
  return "btReset" + list + "Zones" + QString::number(rider);
}
QString scrollArea() { return QStringLiteral("sbZones"); }
QString scrollPanel() { return QStringLiteral("sbZonesPanel"); }
}  // namespace zonesnames

namespace zn = zonesnames;

namespace {
const QString kWatt = QStringLiteral("Watt");
const QString kBPM = QStringLiteral("BPM");
constexpr float kRowHeight = 25;
// The lower bound ends where the dash begins (87): at 57 wide it ran 2
// under the dash.
constexpr float kLowerWidth = 55;
// A list box from its top to the foot of its last delete image: the first
// row 38 down, the rows 33 apart, the image 5 above its row, 33 high, and 3
// below it; the gaps between the rows come on top.
constexpr float kListHeightWithoutGaps = 38 - 5 + (kZoneRows - 1) * 33 + 33 + 3;
// Besides the lists: the column's top (5) and the power list's header row
// (50 with one column, 33 with two); with two, 10 more, half of it between
// the lists and half at the page's foot.
constexpr float kOneColumnOverhead = 5 + 50;
constexpr float kTwoColumnOverhead = 5 + 33 + 10;
// The least space between the power and the heart-rate list of a column.
constexpr float kListSpace = 5;
}  // namespace

void TZonesLayout::setDesign(const QString& host) {
  store.setRect(zn::scrollArea(), {0, 0, 960, 640});
  store.setParent(zn::scrollArea(), host);
  for (int r = 1; r <= 2; ++r) {
    const QString col = zn::column(r);
    store.setRect(col, {r == 1 ? 10.0F : 480.0F, 5, 470, 624});
    store.setParent(col, zn::scrollPanel());
    auto inColumn = [&](const QString& name, TLogicalRect rect) {
      store.setRect(name, rect);
      store.setParent(name, col);
    };
    inColumn(zn::profileName(r), {48, 5, 400, 25});
    inColumn(zn::save(r), {412, 5, 32, 33});
    for (const QString& list : {kWatt, kBPM}) {
      const float y = list == kWatt ? 50 : 340;
      inColumn(zn::namesBox(r, list), {0, y, 220, 280});
      inColumn(zn::valuesBox(r, list), {225, y, 230, 280});
      inColumn(zn::header(r, list), {48, y, 400, 30});
      inColumn(zn::add(r, list), {8, y, 32, 33});
      inColumn(zn::reset(r, list), {420, y, 32, 33});
      const QString names = zn::namesBox(r, list);
      const QString values = zn::valuesBox(r, list);
      for (int k = 1; k <= kZoneRows; ++k) {
        const float rowY = 38 + 33 * (k - 1);
        store.setRect(zn::name(r, list, k), {8, rowY, 180, kRowHeight});
        store.setParent(zn::name(r, list, k), names);
        auto inValues = [&](const QString& name, float x, float w, float h) {
          store.setRect(name, {x, rowY, w, h});
          store.setParent(name, values);
        };
        inValues(zn::square(r, list, k), 0, 23, kRowHeight);
        inValues(zn::lower(r, list, k), 32, kLowerWidth, kRowHeight);
        inValues(zn::dash(r, list, k), 87, 17, kRowHeight);
        inValues(zn::remove(r, list, k), 187, 32, 33);
        if (list == kWatt) {
          inValues(zn::upper(r, "Watt", k), 106, 57, kRowHeight);
          inValues(zn::upper(r, "Pace", k), 106, 57, kRowHeight);
        } else {
          inValues(zn::upper(r, "BPM", k), 106, 57, kRowHeight);
        }
      }
    }
  }
}

void TZonesLayout::placeZoneRows(float height, int listsDown) {
  // The gaps share what the page leaves below the lists' fixed parts, so
  // that the lists end on the page and never over each other (counting
  // rows of 25 instead of the 33 they stand apart let them run 87 past a
  // low page). A page too low for the rows keeps them apart at gap 0.
  const int lists = std::max(1, listsDown);
  const float overhead = lists == 1 ? kOneColumnOverhead : kTwoColumnOverhead * float(lists) / 2;
  const float free = height - overhead - float(lists) * kListHeightWithoutGaps;
  const float gap = std::clamp(free / float(kZoneRows * lists), 0.0F, 20.0F);
  for (int k = 1; k <= kZoneRows; ++k) {
    const float y = k * gap + 38 + 33 * (k - 1);
    for (int r = 1; r <= 2; ++r)
      for (const QString& list : {kWatt, kBPM}) {
        for (const QString& name : {zn::square(r, list, k), zn::name(r, list, k), zn::lower(r, list, k),
                                    zn::dash(r, list, k)})
          store.setY(name, y);
        for (const QString& kind : list == kWatt ? QStringList{"Watt", "Pace"} : QStringList{"BPM"})
          store.setY(zn::upper(r, kind, k), y);
        store.setY(zn::remove(r, list, k), y - 5);
      }
  }
  const QString last = zn::remove(1, kWatt, kZoneRows);
  const float boxHeight = store.y(last) + store.height(last) + 3;
  for (int r = 1; r <= 2; ++r)
    for (const QString& list : {kWatt, kBPM}) {
      store.setHeight(zn::namesBox(r, list), boxHeight);
      store.setHeight(zn::valuesBox(r, list), boxHeight);
    }
}

void TZonesLayout::arrange(float xwidth, float xheight, bool twoColumns) {
  const bool scrolls = scrollBarExtent > 0 && store.contains(zn::scrollArea());
  // The room an arrangement gives the names: the page's width, less the
  // bar's where its lists run past the page's foot. Side by side where the
  // names fit there, else one under the other.
  const auto room = [&](bool stacked) {
    stacked_ = stacked;
    place(xwidth, xheight, twoColumns);
    return scrolls && listsFoot(twoColumns) > xheight ? xwidth - scrollBarExtent : xwidth;
  };
  const float sideRoom = room(false);
  stacked_ = widthForNames(twoColumns, false) > sideRoom;
  const float namesNeed = widthForNames(twoColumns, stacked_);
  // A page too narrow even for that scrolls across: its bar stands at the
  // foot, and the lists end above it.
  const float height = namesNeed > xwidth && scrolls ? std::max(0.0F, xheight - scrollBarExtent) : xheight;
  place(std::max(xwidth, namesNeed), height, twoColumns);
  if (!store.contains(zn::scrollArea())) return;
  store.setRect(zn::scrollArea(), {0, 0, std::max(0.0F, xwidth), std::max(0.0F, xheight)});
  // A page too low for the lists scrolls down to them: its bar stands at
  // the right, and the columns end before it.
  if (listsFoot(twoColumns) > height && scrolls) {
    const float width = std::max({0.0F, xwidth - scrollBarExtent, namesNeed});
    place(width, height, twoColumns);
  }
}

void TZonesLayout::place(float xwidth, float xheight, bool twoColumns) {
  placeZoneRows(xheight, listsDown(twoColumns, stacked_));
  if (twoColumns || stacked_) arrangeColumns(xwidth, xheight);
  else arrangeOne(xwidth);
}

int TZonesLayout::listsDown(bool twoColumns, bool stacked) const {
  if (!stacked) return twoColumns ? 2 : 1;
  return twoColumns ? 4 : 2;
}

// The arrangements share the width out by fixed rules, so the need is the
// width those rules turn into name edits of namesWidth (a names box of at
// most 400 with one column and a column of at most 700 set the limit).
float TZonesLayout::widthForNames(bool twoColumns, bool stacked) const {
  if (namesWidth <= 0) return 0;
  const float x1 = store.x(zn::column(1));
  const float box = namesWidth + store.x(zn::name(1, kWatt, 1)) + 3;
  const float column = std::min(box + store.width(zn::valuesBox(1, kWatt)), 700.0F);
  if (stacked) return column + 2 * x1;
  if (twoColumns) return 2 * column + 3 * x1;
  return 2 * std::min(box, 400.0F) + store.width(zn::valuesBox(1, kWatt)) +
         store.width(zn::valuesBox(1, kBPM)) + 3 * x1;
}

float TZonesLayout::listsFoot(bool twoColumns) const {
  float foot = 0;
  for (int r = 1; r <= (twoColumns ? 2 : 1); ++r)
    for (const QString& list : {kWatt, kBPM}) {
      const QString box = zn::namesBox(r, list);
      foot = std::max(foot, store.y(zn::column(r)) + store.y(box) + store.height(box));
    }
  return foot;
}

void TZonesLayout::arrangeColumns(float xwidth, float xheight) {
  const float x1 = store.x(zn::column(1));
  // Beside each other, the columns share the page; one under the other,
  // each takes it.
  const float w = std::min(stacked_ ? xwidth - 2 * x1 : (xwidth - 3 * x1) / 2, 700.0F);
  store.setWidth(zn::column(1), w);
  store.setWidth(zn::column(2), w);
  const float free = xwidth - (x1 + 2 * w);
  for (int r = 1; r <= 2; ++r)
    for (const QString& list : {kWatt, kBPM}) store.setX(zn::namesBox(r, list), 0);
  const QString watt1 = zn::namesBox(1, kWatt);
  const QString bpm1 = zn::namesBox(1, kBPM);
  float k = xheight - store.height(watt1) - store.height(bpm1) - 33;
  float wattY = 33;
  if (k > 70) {
    wattY = 50;
    k -= 17;
  }
  // A page too low for both lists lets them run past its foot, but never
  // over each other.
  const float bpmY = wattY + store.height(watt1) + std::max(k > 80 ? 80 : k / 2, kListSpace);
  if (stacked_) {
    // Rider 2's column starts where rider 1's ends (at the foot of its
    // heart-rate list), the space of two columns beside each other apart.
    store.setX(zn::column(2), x1);
    store.setY(zn::column(2), store.y(zn::column(1)) + bpmY + store.height(bpm1) + x1);
  } else {
    store.setX(zn::column(2), x1 + w + std::min(free, 100.0F));
    store.setY(zn::column(2), store.y(zn::column(1)));
  }
  const float namesWidth = w - store.width(zn::valuesBox(1, kWatt));
  // A one-column arrangement moved the heart-rate header and add image
  // beside the power list; under it they stand over their list again.
  for (int r = 1; r <= 2; ++r) {
    store.setX(zn::header(r, kBPM), store.x(zn::header(r, kWatt)));
    store.setX(zn::add(r, kBPM), store.x(zn::add(r, kWatt)));
  }
  for (int r = 1; r <= 2; ++r) {
    store.setY(zn::namesBox(r, kWatt), wattY);
    store.setY(zn::valuesBox(r, kWatt), wattY);
    store.setY(zn::namesBox(r, kBPM), bpmY);
    store.setY(zn::valuesBox(r, kBPM), bpmY);
    for (const QString& list : {kWatt, kBPM}) {
      store.setWidth(zn::namesBox(r, list), namesWidth);
      store.setX(zn::valuesBox(r, list), store.x(watt1) + namesWidth);
      for (int row = 1; row <= kZoneRows; ++row)
        store.setWidth(zn::name(r, list, row), namesWidth - store.x(zn::name(1, kWatt, 1)) - 3);
    }
    store.setX(zn::save(r), store.x(zn::valuesBox(r, kWatt)) + store.x(zn::remove(r, kWatt, 1)));
    for (const QString& list : {kWatt, kBPM})
      store.setX(zn::reset(r, list), store.width(zn::column(r)) - store.width(zn::reset(r, list)) - 10);
  }
}

void TZonesLayout::arrangeOne(float xwidth) {
  const QString watt = zn::namesBox(1, kWatt);
  const QString bpm = zn::namesBox(1, kBPM);
  const QString wattValues = zn::valuesBox(1, kWatt);
  const QString bpmValues = zn::valuesBox(1, kBPM);
  const float x1 = store.x(zn::column(1));
  // The column starts x1 into the page and ends at its right edge, where
  // the heart-rate list ends at most.
  store.setWidth(zn::column(1), xwidth - x1);
  const float w =
      std::min((xwidth - (store.width(bpmValues) + store.width(wattValues) + 3 * x1)) / 2, 400.0F);
  store.setWidth(watt, w);
  store.setWidth(bpm, w);
  store.setY(watt, 50);
  store.setY(wattValues, 50);
  store.setX(wattValues, store.x(watt) + w);
  const float free = xwidth - (x1 + 2 * w + store.width(wattValues) + store.width(bpmValues));
  store.setX(bpm, store.x(wattValues) + store.width(wattValues) + std::min(free, 100.0F));
  store.setX(zn::add(1, kBPM), store.x(bpm));
  store.setX(zn::header(1, kBPM), store.x(bpm) + 40);
  store.setX(bpmValues, store.x(bpm) + w);
  store.setY(bpm, 50);
  store.setY(bpmValues, store.y(wattValues));
  for (const QString& list : {kWatt, kBPM})
    for (int row = 1; row <= kZoneRows; ++row)
      store.setWidth(zn::name(1, list, row), w - store.x(zn::name(1, kWatt, 1)) - 3);
  store.setX(zn::save(1), store.x(wattValues) + store.x(zn::remove(1, kWatt, 1)));
  const QString resetWatt = zn::reset(1, kWatt);
  const QString resetBPM = zn::reset(1, kBPM);
  store.setX(resetWatt, store.x(wattValues) + store.width(wattValues) - store.width(resetWatt) - 10);
  store.setX(resetBPM, store.x(bpmValues) + store.width(bpmValues) - store.width(resetBPM) - 10);
}

void TZonesLayout::placeHeaders() {
  for (int r = 1; r <= 2; ++r) {
    const QString col = zn::column(r);
    const QString name = zn::profileName(r);
    store.setWidth(name, std::max(0.0F, store.width(col) - store.x(name) - 3));
    for (const QString& list : {kWatt, kBPM}) {
      // A header ends before its list's reset image: across the column it
      // ran under that image and, with one column, past the page and over
      // the heart-rate list's header.
      const QString header = zn::header(r, list);
      const QString reset = zn::reset(r, list);
      store.setWidth(header, std::max(0.0F, store.x(reset) - store.x(header) - 3));
      const float y = store.y(zn::namesBox(r, list));
      store.setY(header, y);
      store.setY(zn::add(r, list), y);
      store.setY(zn::reset(r, list), y);
    }
  }
  // Both columns reach down to their heart-rate lists: a column of design
  // height would cut the lower rows off on a tall page.
  for (int r = 1; r <= 2; ++r) {
    const QString bpm = zn::namesBox(r, kBPM);
    store.setHeight(zn::column(r), store.y(bpm) + store.height(bpm));
  }
}
