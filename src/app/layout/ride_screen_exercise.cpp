// The exercise panel: the progress area with the leg circle and the play
// bar, the next leg's column, the time labels and the next-info box.
#include "app/layout/ride_screen.h"

#include "app/layout/side_menu.h"
#include "foundation/mlog.h"
#include "ui/logical_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// The ride buttons: step and jump rectangles, play, pause and stop.
const char* const kSteps[] = {"StepBackward", "Backward", "Forward", "StepForward"};
// Between the leg's gone and remaining times in the progress area's left half.
constexpr float kLegTimesGap = 2;
// The smallest font the next leg's heading shrinks to.
constexpr float kMinHeadingFont = 5;
// The workout's times over the chart: their width where the chart has room,
// the gap between them without the window's measures (with them, a digit's
// width), and the texts they show at least (minutes and seconds; the
// remaining time with its minus).
constexpr float kWorkoutTimeWidth = 90;
constexpr float kWorkoutTimesGap = 4;
constexpr float kMinWorkoutTimeFont = 8;
// The smallest font the next-info box's text shrinks to.
constexpr float kMinNextInfoFont = 8;
const char* const kGoneTimeSample = "00:00";
const char* const kRestTimeSample = "-00:00";

}  // namespace

void TRideScreen::rearrangeExercisePanel(const QString& pExerciseParent) {
  const TRideFacts ride = facts();
  if (pExerciseParent == "LAYOUT") {
    // Right of the folded menu, where the pages begin (at 0 it would lie
    // over the menu and leave the window's right edge uncovered).
    const float x = foldWidth();
    store.setX("pExercise", x);
    mlog::info("resizeTimer1 (" + QString::number(x) + ")");
  }
  store.setX("pRider1", 0);
  store.setX("rRider1", 0);
  if (view.inCompressedView) {
    const TLogicalRect gauge = store.rect("rRider1");
    const bool both = store.visible("rRider1") && store.visible("rRider2");
    store.setRect("rProgress",
                  {gauge.x + gauge.width, 0,
                   both ? store.width("pExercise") - gauge.width - store.width("rRider2") : gauge.width,
                   gauge.height});
  } else {
    const float width = progressWidth(store.width("btBackward"));
    // Right-aligned in the panel, 8 from its edge: beside the side menu the
    // panel is xwidth less the folded menu wide, on a tab page the page's
    // width (F1).
    store.setRect("rProgress", {store.width("pExercise") - width - 8, store.y("rExercise"),
                                width, rExerciseHeight});
    if (hooks.setMenuHeightSmall)
      hooks.setMenuHeightSmall(store.height("rProgress") + store.y("pExercise") + store.y("rProgress") + 4);
  }
  placeLegCircle(ride.freeTraining);
  rearrangeRideButtons(ride.showAllControls);
  if (hooks.positionExerciseChart) hooks.positionExerciseChart();
  // The route profile box and the countdown box stand on the chart: they
  // move with it (the chart takes its width only here, after the strip's
  // companions were placed on the one it had).
  if (hooks.layoutGpxZoom) hooks.layoutGpxZoom();
  centreCountdown();
  rearrangeExerciseTimeLabels();
  if (hooks.positionRider2Panel) hooks.positionRider2Panel();
  if (hooks.rearrangeRiderSetupPanels) {
    hooks.rearrangeRiderSetupPanels(true);
    hooks.rearrangeRiderSetupPanels(false);
  }
  // The current leg's labels on the circle, at fixed shares of its inner
  // diameter from the centre line.
  const TLogicalRect circle = store.rect("pOut");
  const TRingOptions ringOptions = ring("pOut").value_or(TRingOptions{});
  const float unit = (circle.height - 2 * ringOptions.margin - 2 * ringOptions.thickness) / 16;
  const float centre = circle.y + circle.height / 2;
  for (const char* label : {"lLegInfo", "lWattLeg", "lTimeLeg"}) {
    store.setX(label, 0);
    store.setWidth(label, circle.width);
  }
  store.setY("lLegInfo", centre - 3 * unit - store.height("lLegInfo"));
  store.setY("lWattLeg", centre - store.height("lWattLeg") / 2);
  store.setY("lTimeLeg", centre + 3 * unit);

  const float progress = store.width("rProgress");
  const float column = progress / 2;
  for (const char* label : {"lNextInfo", "lNextLegType", "lNextWattType", "lNextTimeType"})
    store.setX(label, column);
  store.setWidth("lNextInfo", progress - column);
  const std::optional<QString> type = hooks.caption ? hooks.caption("lNextLegType") : std::nullopt;
  if (hooks.rearrangeNextLegLabels) hooks.rearrangeNextLegLabels(type && type->size() == 1);
  const float valueWidth = progress - store.x("lNextTimeLeg") - 3;
  for (const char* label : {"lNextTimeLeg", "lNextWattLeg", "lNextLegInfo"})
    store.setWidth(label, valueWidth);
}

void TRideScreen::placeLegCircle(bool freeTraining) {
  const float y = store.y("pRider1Out");
  // The play bar takes the rider's watt row's line: on a low strip the
  // gauge's side would reach into it, so the circle ends where the bar begins.
  const float side = std::max(0.0f, std::min(store.width("pRider1Out"), store.y("rRider1Watt") - y));
  const float progress = store.width("rProgress");
  const float x = freeTraining ? (progress - side) / 2 : (progress / 2 - side) / 2 - 10;
  // A circle wider than the left half would stand out of the area.
  store.setRect("pOut", {std::max(0.0f, x), y, side, side});
  const std::optional<TRingOptions> out = ring("pRider1Out");
  const std::optional<TRingOptions> in = ring("pRider1In");
  if (!out || !in) return;
  const int thickness = in->thickness + in->margin - out->margin;
  setRing("pOut", {thickness, thickness, out->margin});
}

float TRideScreen::progressWidth(float button) const {
  return facts().freeTraining ? std::max(rExerciseHeight, 2 * button + 34) : 6 * button + 94;
}

void TRideScreen::rearrangeRideButtons(bool allControls) {
  const TRideFacts ride = facts();
  const float progress = store.width("rProgress");
  float x = 0;
  auto place = [&](const QString& part, float width) {
    store.setX("r" + part, x);
    store.setWidth("r" + part, width);
    if (store.visible("r" + part)) x += width;
  };
  auto centre = [this](const QString& part) {
    store.setX("bt" + part, (store.width("r" + part) - store.width("bt" + part)) / 2);
  };
  if (ride.freeTraining) {
    for (const char* step : kSteps) store.setVisible(QString("r") + step, false);
    for (const char* part : {"Play", "Stop"}) store.setVisible(QString("r") + part, true);
    place("Play", progress / 2);
    place("Stop", progress / 2);
    store.setX("rPause", store.x("rPlay"));
    store.setWidth("rPause", store.width("rPlay"));
    const float m = (progress - 2 * store.width("btPlay")) / 4;
    store.setX("btPlay", m);
    store.setX("btPause", m);
    store.setX("btStop", m / 2);
    return;
  }
  const bool six = allControls && (!ride.workoutLoaded || !ride.targetDistance);
  const float step = (progress - 20) / (six ? 6 : 4);
  store.setVisible("rStepBackward", true);
  store.setVisible("rStepForward", true);
  store.setVisible("rBackward", six);
  store.setVisible("rForward", six);
  for (const char* part : {"Play", "Stop"}) store.setVisible(QString("r") + part, true);
  place("StepBackward", step);
  place("Backward", step);
  place("Play", step + 10);
  store.setX("rPause", store.x("rPlay"));
  store.setWidth("rPause", step + 10);
  place("Stop", step + 10);
  place("Forward", step);
  place("StepForward", step);
  for (const char* part : {"StepBackward", "Backward", "Play", "Pause", "Stop", "Forward", "StepForward"})
    centre(part);
}

void TRideScreen::rearrangeRideLabels() {
  const TRideFacts ride = facts();
  const float circleY = store.y("pOut");
  store.setY("lNextLegInfo", circleY + store.y("lLegInfo"));
  store.setY("lNextWattLeg", circleY + store.y("lWattLeg"));
  store.setY("lNextTimeLeg", circleY + store.y("lTimeLeg"));
  store.setY("lNextLegType", store.y("lNextLegInfo"));
  store.setY("lNextWattType", store.y("lNextWattLeg"));
  store.setY("lNextTimeType", store.y("lNextTimeLeg"));
  store.setY("lNextInfo", 3);
  fitNextLegHeading();
  for (int rider : {1, 2}) {
    const QString r = "lRider" + QString::number(rider);
    store.setY(r + "Type1", store.y("lNextLegInfo"));
    store.setY(r + "Value1", store.y("lNextWattLeg"));
    store.setY(r + "Value1Lap", store.y("lNextTimeLeg"));
    store.setY(r + "Name", store.y("lNextInfo"));
    store.setY(r + "Type2", store.y("lNextLegType"));
    store.setY(r + "Type3", store.y("lNextWattType"));
    store.setY(r + "Type4", store.y("lNextTimeType"));
    for (const char* row : {"2", "3", "4"}) {
      store.setY(r + "Value" + row, store.y(r + "Type" + row));
      store.setY(r + "Value" + row + "Lap", store.y(r + "Type" + row));
    }
    // The pause image halfway between the last value row and the buttons.
    const QString b = "btRider" + QString::number(rider);
    const float last = store.y(r + "Type4") + store.height(r + "Type4");
    const float buttons = store.y("rRider" + QString::number(rider) + "Watt") + store.y(b + "Up");
    store.setY(b + "Pause", last + (buttons - last - store.height(b + "Pause")) / 2);
  }
  const TLogicalRect circle = store.rect("pOut");
  const float playTop = store.y("pPlay") + store.y("btPlay");
  // A third of the area each would lay the two times of a workout over one
  // another in the left half: they share that half, a small gap between.
  const float progress = store.width("rProgress");
  const float width = std::max(0.0f, std::min((progress - 9) / 3, (progress / 2 - 4 - kLegTimesGap) / 2));
  const float height = playTop - (0.82f * circle.height + circle.y);
  for (const char* label : {"lGoneTimeLeg", "lResTimeLeg"})
    store.setRect(label, {store.x(label), playTop - height, width, height});
  // Under the play and stop images in the compressed free training.
  auto under = [this](const char* part) {
    return store.x(QString("r") + part) + store.x(QString("bt") + part) +
           store.width(QString("bt") + part) / 2;
  };
  const bool freeCompressed = ride.freeTraining && view.inCompressedView;
  store.setX("lGoneTimeLeg", freeCompressed ? under("Play") - width / 2 : 2);
  if (!ride.freeTraining) store.setX("lResTimeLeg", progress / 2 - 2 - width);
  else if (freeCompressed) store.setX("lResTimeLeg", under("Stop") - width / 2);
  else store.setX("lResTimeLeg", progress - width - store.x("lGoneTimeLeg"));
  if (hooks.alignText) {
    hooks.alignText("lGoneTimeLeg", freeCompressed ? 0 : -1);
    hooks.alignText("lResTimeLeg", freeCompressed ? 0 : 1);
  }
  // The main value's info stands as the leg's gone time does, but never on
  // the lap value above it (a large window's label heights would lay the
  // two over one another); it is as high as its own font's line.
  for (const char* rider : {"lRider1", "lRider2"}) {
    const QString r = QString::fromLatin1(rider);
    const float lapFoot = store.y(r + "Value1Lap") + store.height(r + "Value1Lap");
    store.setY(r + "Info1", std::max(store.y("lGoneTimeLeg"), lapFoot));
    if (hooks.textHeight)
      store.setHeight(r + "Info1", hooks.textHeight(store.control(r + "Info1").fontSize, false));
  }
}

void TRideScreen::fitNextLegHeading() {
  // The heading has the value rows' height, but ends above the first of
  // them: the compressed view's large leg circle on a wide window lays that
  // row high up, and a tall heading would stand over the leg's type and
  // info. Where even its own line is higher than the room, its font shrinks.
  const float room = store.y("lNextLegType") - store.y("lNextInfo") - 1;
  if (store.height("lNextInfo") <= room) return;
  float font = store.control("lNextInfo").fontSize;
  const float line = hooks.textHeight ? hooks.textHeight(font, false) : font;
  if (line > room && line > 0) {
    font = std::max(kMinHeadingFont, font * std::max(0.0f, room) / line);
    store.setFontSize("lNextInfo", font);
  }
  store.setHeight("lNextInfo", std::max(0.0f, room));
}

void TRideScreen::rearrangeExerciseTimeLabels() {
  const TRideFacts ride = facts();
  const TLogicalRect strip = store.rect("rExercise");
  const bool description = store.visible("rExerciseDescription") || (ride.workoutLoaded && ride.routeParts);
  const bool compressed = view.inCompressedView;
  float y = compressed ? strip.y + 7 : 2;
  if (description) y = strip.y + strip.height / 2 + (compressed ? 4 : 2);
  const float left = 4;
  const float right = compressed ? 10 : 4;
  // What a time's text needs at a font size: the shown one, or the
  // minutes' form it starts with.
  auto needed = [&](const char* label, const char* sample, float size) {
    if (!hooks.textWidth) return kWorkoutTimeWidth;
    const std::optional<QString> shown = hooks.caption ? hooks.caption(label) : std::nullopt;
    return std::ceil(std::max(hooks.textWidth(QString::fromLatin1(sample), size, false),
                              shown ? hooks.textWidth(*shown, size, false) : 0.0f));
  };
  // The two stand at least a digit apart: closer, "00:20 -22:40" reads as
  // one span of time.
  auto gap = [&](float size) {
    return hooks.textWidth ? std::ceil(hooks.textWidth(QStringLiteral("0"), size, false)) : kWorkoutTimesGap;
  };
  auto bothNeed = [&](float size) {
    return needed("lGoneTimeExercise", kGoneTimeSample, size) + gap(size) +
           needed("lResTimeExercise", kRestTimeSample, size);
  };
  // Both times stand on one line over the chart. Where the chart is too
  // narrow for the two texts at their size (one rider on a small window at
  // zoom 150 leaves it about 120 logical pixels), both take a smaller font,
  // just small enough.
  const float line = strip.width - left - right;
  float font = compressed ? 24 : 18;
  if (hooks.textWidth && line > 0 && bothNeed(font) > line) {
    font = std::max(kMinWorkoutTimeFont, std::floor(2 * font * line / bothNeed(font)) / 2);
    while (font > kMinWorkoutTimeFont && bothNeed(font) > line) font = std::max(kMinWorkoutTimeFont, font - 0.5f);
  }
  for (const char* label : {"lGoneTimeExercise", "lResTimeExercise"}) store.setFontSize(label, font);
  const float goneText = needed("lGoneTimeExercise", kGoneTimeSample, font);
  const float restText = needed("lResTimeExercise", kRestTimeSample, font);
  const float goneHeight = store.height("lGoneTimeExercise");
  // A chart too narrow for both even in the smallest font (two riders on a
  // small window at zoom 150 leave it about 40 logical pixels): the
  // remaining time stands under the elapsed one, each as wide as the chart
  // allows.
  if (hooks.textWidth && bothNeed(font) > line) {
    const float shown = std::max(0.0f, line);
    const float goneWidth = std::min(goneText, shown);
    const float restWidth = std::min(restText, shown);
    store.setRect("lGoneTimeExercise", {strip.x + left, y, goneWidth, goneHeight});
    store.setRect("lResTimeExercise", {strip.x + strip.width - restWidth - right, y + goneHeight, restWidth,
                                       store.height("lResTimeExercise")});
    store.raiseInOrder({"lGoneTimeLeg", "lResTimeLeg"});
    resizeNextInfo();
    return;
  }
  // Each takes its text's width and an equal share of the room left, up to
  // its usual width.
  const float spare = std::max(0.0f, line - gap(font) - goneText - restText);
  auto widthOf = [&](float text) { return std::max(text, std::min(kWorkoutTimeWidth, text + spare / 2)); };
  const float goneWidth = widthOf(goneText);
  const float restWidth = widthOf(restText);
  store.setRect("lGoneTimeExercise", {strip.x + left, y, goneWidth, goneHeight});
  store.setRect("lResTimeExercise",
                {strip.x + strip.width - restWidth - right, y, restWidth, store.height("lResTimeExercise")});
  store.raiseInOrder({"lGoneTimeLeg", "lResTimeLeg"});
  resizeNextInfo();
}

void TRideScreen::resizeNextInfo() {
  const float font = view.inCompressedView ? 24 : 16;
  store.setFontSize("mNextInfo", font);
  const QStringList lines = hooks.nextInfoLines ? hooks.nextInfoLines() : QStringList();
  if (lines.isEmpty()) {
    store.setVisible("mNextInfo", false);
    if (hooks.clearNextInfoTTL) hooks.clearNextInfoTTL();
    return;
  }
  const TLogicalRect strip = store.rect("rExercise");
  if (strip.width <= 0 || strip.height <= 0) {
    // A chart without a size has no room for the box.
    store.setVisible("mNextInfo", false);
    return;
  }
  const float px = 2 * store.x("mNextInfoT");
  const float py = 2 * store.y("mNextInfoT");
  const float maxW = 0.8f * strip.width - px - 40;
  const float maxH = 0.8f * strip.height - py;
  // The tool timer's next tick sizes the box once more.
  if (store.visible("pExercise") && *infoMemo == 0) *infoMemo = 1;
  float widest = 0;
  int count = 0;
  for (const QString& line : lines) {
    const float width = float(line.size()) * font * 0.5f;
    widest = std::max(widest, width);
    ++count;
    // A line wider than the room wraps; with no room at all nothing is
    // counted (the box takes its largest size below).
    if (maxW > 0 && width > maxW) count += int(std::trunc(width / maxW));
  }
  const float textHeight = float(count) * 1.6f * font + 5;
  float boxHeight = maxH <= 0 || textHeight > maxH ? 0.8f * strip.height : textHeight + py;
  const float boxWidth = maxW <= 0 || widest > maxW ? 0.8f * strip.width : widest + px + 40;
  // The estimate counts characters; the box breaks its lines at words in
  // its real font. Lines that need more room than the estimate gave take
  // it, up to 80 % of the chart; beyond that, or with a word wider than the
  // box, the font shrinks, so that a narrow chart (1024 x 600 at zoom 150)
  // shows the last line too. The box is sized again on every layout pass
  // and show: the same text in the same room and font keeps the fit found
  // (measuring every word is the costly part; the first line's width tells
  // a new font of the window).
  const float sample = hooks.textWidth ? hooks.textWidth(lines.front(), font, false) : 0;
  const TNextInfoRoom room{lines, font, boxWidth - px, boxHeight - py, 0.8f * strip.height - py, scale.zoom(), sample};
  if (!lastNextInfoFit || lastNextInfoFit->first != room) lastNextInfoFit.emplace(room, fitNextInfo(room));
  const TNextInfoFit& fit = lastNextInfoFit->second;
  boxHeight = fit.memoHeight + py;
  store.setFontSize("mNextInfo", fit.font);
  store.setRect("mNextInfo", {strip.x + (strip.width - boxWidth) / 2,
                              strip.y + (strip.height - boxHeight) / 2, boxWidth, boxHeight});
  store.setWidth("mNextInfoT", boxWidth - px);
  store.setHeight("mNextInfoT", boxHeight - py);
}

TRideScreen::TNextInfoFit TRideScreen::fitNextInfo(const TNextInfoRoom& room) const {
  TNextInfoFit fit{room.font, room.memoHeight};
  const TWrappedText wrapped = wrapText(room.lines, room.font, room.memoWidth);
  if (wrapped.height > fit.memoHeight) fit.memoHeight = std::min(room.tallest, wrapped.height);
  const auto fits = [&fit](const TWrappedText& text) { return !text.wordTooWide && text.height <= fit.memoHeight; };
  if (fits(wrapped)) return fit;
  while (fit.font > kMinNextInfoFont && !fits(wrapText(room.lines, fit.font, room.memoWidth)))
    fit.font = std::max(kMinNextInfoFont, fit.font - 0.5f);
  return fit;
}

// The lines broken at spaces into the width, as a word-wrapped label shows
// them. Nothing to measure without the window's measures.
TRideScreen::TWrappedText TRideScreen::wrapText(const QStringList& lines, float font, float width) const {
  TWrappedText wrapped;
  if (!hooks.textWidth || !hooks.textHeight) return wrapped;
  const float space = hooks.textWidth(QStringLiteral(" "), font, false);
  int rows = 0;
  for (const QString& line : lines) {
    ++rows;
    float filled = -1;  // nothing on the row yet
    for (const QString& word : line.split(' ')) {
      const float w = word.isEmpty() ? 0 : hooks.textWidth(word, font, false);
      wrapped.wordTooWide = wrapped.wordTooWide || w > width;
      if (filled < 0) {
        filled = w;
      } else if (filled + space + w <= width) {
        filled += space + w;
      } else {
        ++rows;
        filled = w;
      }
    }
  }
  wrapped.height = float(rows) * hooks.textHeight(font, false);
  return wrapped;
}

void TRideScreen::toolTimerTick() {
  if (*infoMemo != 1) return;
  *infoMemo = 2;
  resizeNextInfo();
}
