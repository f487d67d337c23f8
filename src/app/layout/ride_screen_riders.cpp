// The rider panels: grid rows, watt buttons and their row, the gauges' order
// and the value labels' columns.
#include "app/layout/ride_screen.h"

#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "ui/logical_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

float rounded(float value) { return float(TIntegerUtils::roundEven(value)); }

constexpr float kGridRow = 22;
constexpr float kImageY = 15;

// How much the grid's header row grows from the spare height of its rows.
float headerGrowth(float spare) {
  if (spare >= 24) return 4;
  if (spare <= 11) return 0;
  if (spare >= 18) return 3;
  if (spare >= 12) return 2;
  return 1;
}

}  // namespace

void TRideScreen::setRiderGridRowHeight(int rider, bool withBeginUpdate) {
  Q_UNUSED(withBeginUpdate);  // the grid's updates are bracketed by setGridRows
  mlog::info("setRiderGridRowHeight");
  if (rider != 1) rider = 2;
  const QString r = QString::number(rider);
  const TRideFacts ride = facts();
  const float height = store.height("sgRider" + r);
  float header = view.inCompressedView ? height / 5 : kGridRow;
  header += headerGrowth((height - 4 * header) - header);
  if (hooks.setGridRows)
    hooks.setGridRows(rider, {header, height - 4 * header, header, header, header});

  if (!view.inCompressedView && rider == 1) {
    bitmapWidthRound = kImageShare * store.height("rRider1");
    if (hooks.raiseListGridRows) hooks.raiseListGridRows(bitmapWidthRound + 4);
  }
  const float side = wattImageSide(rider);
  store.setHeight("btRider" + r + "DoubleDown", side);
  bringRiderControlsToFront(rider);

  if (rider == 1 && hooks.configurePie) {
    for (int other : {1, 2}) {
      const TRiderFacts& who = ride.riders[size_t(other - 1)];
      if (!who.assigned) continue;
      if (ride.workoutLoaded && ride.heartRateControlled) {
        if (who.maxBPM > 0) hooks.configurePie(other, true);
      } else if (who.ftp > 0) {
        hooks.configurePie(other, false);
      }
    }
  }
  // The ring's labels lie on the ring (they are the gauge panel's, not the
  // ring's children here).
  const TLogicalRect inner = store.rect("pRider" + r + "In");
  for (const char* label : {"Type1", "Value1", "Value1Lap", "Info1"}) {
    store.setX("lRider" + r + label, inner.x);
    store.setWidth("lRider" + r + label, inner.width);
  }
  for (const char* image : {"Down", "Up", "DoubleUp", "SetupBt", "DoubleDown"}) {
    store.setHeight("btRider" + r + image, side);
    store.setWidth("btRider" + r + image, side);
  }
  const float rowHeight = store.height("btRider" + r + "Up") + 20;
  store.setRect("rRider" + r + "Watt", {0, wattRowTop(rider), store.width("rRider" + r), rowHeight});
  store.setY("btRider" + r + "DoubleDown", kImageY);
  for (const char* part : {"DoubleUp", "Up", "Down", "DoubleDown", "SetupBt"}) {
    store.setY("btRider" + r + part, kImageY);
    store.setHeight("rRider" + r + part, rowHeight);
  }
  rearrangeWattButtons(rider == 1);
}

float TRideScreen::wattImageSide(int rider) const {
  const QString r = QString::number(rider);
  if (view.inCompressedView) return 0.18f * store.height("rRider" + r);
  // A rider area narrowed to leave the chart room (two riders on a narrow
  // window) keeps its five images and their gaps inside it.
  return std::min(kImageShare * store.height("rRider1"), store.width("rRider" + r) / 6);
}

float TRideScreen::wattRowTop(int rider) const {
  const float rowHeight = wattImageSide(rider) + 20;
  float lift = 0;
  if (view.inCompressedView) lift = (rider == 1 && facts().phoneMode ? 0.025f : 0.05f) * rowHeight;
  return store.height("rRider" + QString::number(rider)) - rowHeight - lift;
}

void TRideScreen::bringRiderControlsToFront(int rider) {
  if (rider != 1 && rider != 2) return;
  const QString r = QString::number(rider);
  std::vector<QString> names;
  for (const char* part : {"Out", "In", "FTP", "Balance"}) names.push_back("pRider" + r + part);
  for (const char* image : {"DoubleUp", "Up", "Down", "DoubleDown"})
    names.push_back("btRider" + r + image);
  // Rider 2's set-up image keeps its place.
  if (rider == 1) names.push_back("btRider1SetupBt");
  store.raiseInOrder(names);
}

void TRideScreen::rearrangeWattButtons(bool rider1) {
  const QString r = rider1 ? "1" : "2";
  const QString row = "rRider" + r;
  const float b = store.width("btRider" + r + "Down");
  const float w = store.width("rRider" + r);
  const bool up = store.visible(row + "Up");
  const bool doubleUp = store.visible(row + "DoubleUp");
  const bool setup = store.visible(row + "SetupBt");
  float x = 0;
  // The rectangle of a part side by side from 0, its image at imageX.
  auto place = [&](const char* part, float width, float imageX) {
    store.setX(row + part, x);
    store.setWidth(row + part, width);
    store.setX("btRider" + r + part, imageX);
    x += width;
  };
  const QString gear = "lRider" + r + "Gear";
  if (up && doubleUp) {
    const float g = setup ? (w - 5 * b) / 6 : (w - 4 * b) / 5;
    place("DoubleUp", b + 1.5f * g, g);
    place("Up", b + g, 0.5f * g);
    place("Down", b + g, 0.5f * g);
    place("DoubleDown", setup ? b + g : b + 1.5f * g, 0.5f * g);
    // The set-up rectangle ends with the row: the down rectangle's width
    // and a whole gap would reach half a gap past it.
    if (setup) place("SetupBt", w - x, 0.7f * g);
    store.setVisible(gear, false);
  } else if (setup) {
    // The row fills w = 3b + 4g exactly; a hidden rectangle's width is
    // never read (it may be left from another case).
    const float g = (w - 3 * b) / 4;
    place("DoubleUp", b + g, g);
    place("DoubleDown", b + g, g);
    place("SetupBt", b + 2 * g, 0);
    store.setVisible(gear, false);
  } else {
    const float g = (w - 2 * b) / 3;
    const float half = b + 1.5f * g;
    place("DoubleUp", half, g);
    place("DoubleDown", half, 0.5f * g);
    const float small = 0.6f * half;
    store.setRect(row + "Up", {0, store.y(row + "Up"), small, store.height(row + "Up")});
    store.setX("btRider" + r + "Up", 0.5f * g);
    store.setRect(row + "Down", {w - small, store.y(row + "Down"), small, store.height(row + "Down")});
    store.setX("btRider" + r + "Down", small - b - store.x("btRider" + r + "Up"));
    const float gearX = store.x(row + "Up") + store.width(row + "Up");
    store.setRect(gear, {gearX, store.y("btRider" + r + "Up"), store.x(row + "Down") - gearX,
                         store.height("btRider" + r + "Up")});
    store.setVisible(gear, up);
  }
}

void TRideScreen::rearrangeRiderValues() {
  const TRideFacts ride = facts();
  for (int rider : {1, 2}) rearrangeRiderValues(rider, ride);
}

void TRideScreen::rearrangeRiderValues(int rider, const TRideFacts& ride) {
  const QString r = "lRider" + QString::number(rider);
  const float room = store.x("pRider" + QString::number(rider) + "Out");
  float nameX = 0, valueX = 0, lapX = 0;
  std::optional<float> valueWidth;
  const auto width = [this](const QString& text, const QString& font) {
    return hooks.textWidth ? hooks.textWidth(text, store.control(font).fontSize, false) : 0;
  };
  if (view.inCompressedView) {
    const float caption = width("500m", r + "Type2");
    const float value = width("5:00", r + "Value2");
    nameX = rounded(0.03f * room);
    const bool both = store.visible("rRider1") && store.visible("rRider2");
    const float end = nameX + (both ? 1.02f : 1.1f) * caption;
    valueWidth = (both ? 1.02f : 1.05f) * value;
    lapX = rounded(0.8f * room);
    valueX = end + (lapX - end - *valueWidth) / 2;
  } else {
    const TRiderFacts& who = ride.riders[size_t(rider - 1)];
    const bool wide = !who.assigned || who.bike || ride.runDisplay;
    nameX = rounded((wide ? 0.03f : 0.01f) * room);
    // The unit column holds the widest unit ("km/h") even when the rider
    // area is narrowed beside the chart.
    float unit = 0;
    for (const char* row : {"2", "3", "4"}) unit = std::max(unit, width("km/h", r + "Type" + row));
    // The value column keeps its width; the lap column gives up what the
    // units take beyond their share.
    const float share = rounded(0.33f * room);
    valueX = std::max(share, std::ceil(nameX + 1.05f * unit));
    lapX = std::min(room, rounded((wide ? 0.72f : 0.8f) * room) + valueX - share);
  }
  store.setX(r + "Name", nameX);
  // The name ends where the rings begin: a fifth more would run into them.
  store.setWidth(r + "Name", std::max(0.0f, room - nameX));
  const bool fixedValue = valueWidth && store.width("rRider" + QString::number(rider)) > 400;
  for (const char* row : {"2", "3", "4"}) {
    store.setX(r + "Type" + row, nameX);
    store.setWidth(r + "Type" + row, valueX - nameX);
    store.setX(r + "Value" + row, valueX);
    store.setWidth(r + "Value" + row, fixedValue ? *valueWidth : 0.97f * (lapX - valueX));
    store.setX(r + "Value" + row + "Lap", lapX);
    store.setWidth(r + "Value" + row + "Lap", room - lapX);
  }
  mlog::info("Rearrange Rider-Values: " + QString::number(room) + " " + QString::number(room) +
             " " + QString::number(store.width("rRider" + QString::number(rider))) + " " +
             (view.inCompressedView ? "true" : "false"));
}
