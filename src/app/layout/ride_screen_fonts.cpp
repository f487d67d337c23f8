// The automatic font sizes: by the window's width class, and on the ride
// screen measured against the leg circle.
#include "app/layout/ride_screen.h"

#include "app/layout/window_scale.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "ui/logical_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kSample = QStringLiteral("200%-1000W");
constexpr float kMinFontSize = 5;
// The quick buttons' font below this width, and where they are compact.
constexpr float kCompactWidth = 1400;
constexpr float kQuickCompactFont = 12;

const char* const kStartPageControls[] = {
    "lWizardCode", "btWizardOpenFTPTest", "btWizardOpenFreeTraining", "btWizardOpenLast",
    "btWizardOpenMy", "btWizardLoadTraining", "btWizardStructuredExercises", "btWizardEvent",
    "btWizardEventLeave", "btExerciseNew", "btExerciseReadGPX", "btExerciseImport",
    "eExerciseSearch", "btExercisesOpenMy", "btExercisesOpenFTP", "btExercisesOpenSimple",
    "btExercisesOpenStruct", "btExercisesOpenGPX", "btExercisesOpenWeek", "btExercisesOpenRace",
    "btWizardGPXExercises", "btWizardGPXRead", "btWizardImportERG", "btExercises45min",
    "btExercises60min", "btExercises80min", "btExercises100min", "btExercises120min",
    "btExercisesAllMin", "btExercisesWithMusic", "btExercisesWithVideo", "btExercisesWithAll",
    "btWizardOpenNew", "btWizardDownloadCloud", "lWizardRider1", "lWizardRider2",
    "lWizardRider1Info", "lWizardRider2Info", "lWizardExercises", "lWizardOther1",
    "lWizardOther2", "lWizardOther3", "lWizardIPInfo"};

const char* const kQuickButtonNames[] = {"btQuickPlus1",  "btQuickPlus25", "btQuickMinus25",
                                     "btQuickMinus1", "btQuickMinus10", "btQuickPlus10",
                                     "btQuickPlus50", "btQuickMinus50"};
// The quick captions that carry " W" on a wide window.
const char* const kQuickWithUnit[] = {"btQuickPlus10",  "btQuickPlus25",  "btQuickPlus50",
                                      "btQuickMinus10", "btQuickMinus25", "btQuickMinus50"};

const char* const kConnectionLabels[] = {
    "lConnectionsBPM1",     "lConnectionsBPM1Status",     "lConnectionsBPM2",
    "lConnectionsBPM2Status", "lConnectionsRPM1",         "lConnectionsRPM1Status",
    "lConnectionsRPM2",     "lConnectionsRPM2Status",     "lConnectionsPower1",
    "lConnectionsPower1Status", "lConnectionsPower2",     "lConnectionsPower2Status",
    "lConnectionsPower1II", "lConnectionsPower1IIStatus", "lConnectionsPower2II",
    "lConnectionsPower2IIStatus", "lConnectionsTrainer1", "lConnectionsTrainer1Status",
    "lConnectionsTrainer2", "lConnectionsTrainer2Status"};

QString percent(float part, float whole) {
  return QString::number(whole > 0 ? 100.0 * part / whole : 0.0, 'f', 2);
}

}  // namespace

bool TRideScreen::countsAsRun(const QString& sportType, bool runDisplay) {
  if (sportType.isEmpty()) return runDisplay;
  return sportType.compare(QLatin1String("run"), Qt::CaseInsensitive) == 0;
}

float TRideScreen::baseFontSize(float xwidth) {
  if (xwidth < 900) return 10;
  if (xwidth >= 1600) return 18;
  return 11 + std::floor((xwidth - 900) / 100);
}

void TRideScreen::setAutoFontSizes() {
  const TRideFacts ride = facts();
  const float xwidth = scale.getXWidth();
  // Step 1: the display switch only where there is another display.
  const int monitors = hooks.monitorCount ? hooks.monitorCount() : 1;
  if (hooks.showSwitch) hooks.showSwitch(monitors > 1);
  if (monitors <= 1 && hooks.resetCurrentDisplay) hooks.resetCurrentDisplay();
  fontStartPage(xwidth, ride);
  mlog::info("check for smaller tabs");
  fontWattButtons(xwidth);
  mlog::info("check for bpmForm");
  fontCompact(xwidth);
  fontRideLabels(measureLegInfo(), ride);
  rearrangeRiderValues();
}

void TRideScreen::fontStartPage(float xwidth, const TRideFacts& ride) {
  const float base = baseFontSize(xwidth);
  baseSize = base;
  if (store.control("btWizardOpenFTPTest").fontSize != base) {
    if (hooks.setCaption) {
      const QString import = xwidth < 1200 ? translation::get(1677, "Import ERG/MRC/ZWO")
                                           : translation::get(1266, "Import ERG/MRC/ZWO-file");
      hooks.setCaption("btExerciseImport", import);
      if (!ride.lessStartButtons) hooks.setCaption("btWizardImportERG", import);
    }
    if (hooks.setMenuFontSize) hooks.setMenuFontSize(base + 2);
    store.setFontSize("lWizardHelloActiveRider", base + 2);
    for (const char* control : kStartPageControls) store.setFontSize(control, base);
    store.setVisible("btWizardOpenNew", ride.showEditor);
  }
  store.setFontSize("lWizardInfo", base);
  store.setFontSize("lExercisesInfo", base + 2);
}

void TRideScreen::fontWattButtons(float xwidth) {
  const float size = xwidth < 1600 ? 14 : 16;
  if (store.control("btWattPlus1").fontSize == size) return;
  for (const char* button : {"btWattPlus1", "btWattPlus2", "btWattMinus1", "btWattMinus2", "btLap1",
                             "btLap2", "btRider1Play", "btRider2Play"})
    store.setFontSize(button, size);
  for (const char* button : kQuickButtonNames) store.setFontSize(button, size);
}

void TRideScreen::fontCompact(float xwidth) {
  if (hooks.setBPMTabTitles) hooks.setBPMTabTitles();
  if (xwidth >= kCompactWidth) {
    // A window grown back gets the quick captions' unit again, and the
    // quick buttons the watt buttons' size.
    if (!quickCaptionsShort) return;
    quickCaptionsShort = false;
    if (hooks.caption && hooks.setCaption)
      for (const char* button : kQuickWithUnit)
        if (std::optional<QString> text = hooks.caption(button); text && !text->contains(" W"))
          hooks.setCaption(button, *text + " W");
    const float size = store.control("btWattPlus1").fontSize;
    for (const char* button : kQuickButtonNames) store.setFontSize(button, size);
    return;
  }
  if (hooks.setPerformanceFontSize) {
    float size = 16;
    if (xwidth < 1000) size = 12;
    else if (xwidth < 1100) size = 13;
    else if (xwidth < 1200) size = 14;
    hooks.setPerformanceFontSize(size);
  }
  store.setFontSize("eTrainingsExercise", 12);
  if (store.control("lConnectionsBPM1").fontSize != 10)
    for (const char* label : kConnectionLabels) store.setFontSize(label, 10);
  if (store.control("btQuickPlus1").fontSize != kQuickCompactFont) {
    for (const char* button : kQuickButtonNames) store.setFontSize(button, kQuickCompactFont);
    if (hooks.caption && hooks.setCaption)
      for (const char* button : kQuickWithUnit)
        if (std::optional<QString> text = hooks.caption(button); text && text->contains(" W"))
          hooks.setCaption(button, QString(*text).remove(text->indexOf(" W"), 2));
    quickCaptionsShort = true;
  }
}

float TRideScreen::measureLegInfo() {
  const float xwidth = scale.getXWidth();
  const double zoom = scale.zoom();
  const float labelWidth = store.width("lLegInfo");
  mlog::info("check for leg info " + QString::number(xwidth) + " " + QString::number(zoom) + " " +
             QString::number(xwidth * zoom) + " " + QString::number(labelWidth));
  const int thickness = ring("pOut").value_or(TRingOptions{}).thickness;
  const float room = labelWidth - 2 * float(thickness);
  // The sample takes the label's style as the last pass left it.
  const bool bold = legInfoBold;
  float size = labelWidth / 6;
  // No room at all: the floor size, without measuring.
  if (room <= 0 || !hooks.textWidth) {
    size = std::max(size, kMinFontSize);
  } else {
    while (hooks.textWidth(kSample, size, bold) > room) {
      size *= 0.98f;
      if (size < kMinFontSize) {
        mlog::info("Break Auto-Size-Font: " + QString::number(hooks.textWidth(kSample, size, bold)) +
                   " " + QString::number(labelWidth) + " " + QString::number(thickness));
        size = std::max(room / 7.5f, kMinFontSize);
        break;
      }
    }
  }
  if (hooks.setBold) {
    hooks.setBold("lLegInfo", true);
    hooks.setBold("lRider1Value1", true);
    hooks.setBold("lRider2Value1", true);
  }
  legInfoBold = true;
  store.setFontSize("lLegInfo", size);
  store.setHeight("lLegInfo", hooks.textHeight ? hooks.textHeight(size, bold) : size * 1.2f);
  const TLogicalRect panel = store.rect("pRider1");
  const float xheight = scale.getXHeight();
  mlog::info("Info-Grid: " + QString::number(TIntegerUtils::roundEven(xwidth)) + "x" +
             QString::number(TIntegerUtils::roundEven(xheight)) + " " +
             QString::number(TIntegerUtils::roundEven(panel.width)) + "x" +
             QString::number(TIntegerUtils::roundEven(panel.height)) + " " +
             percent(panel.width, xwidth) + "%x" + percent(panel.height, xheight) + "% " +
             QString::number(panel.width * zoom) + "x" + QString::number(panel.height * zoom) + " " +
             QString::number(TIntegerUtils::roundEven(zoom * 100)) + "%");
  mlog::info("Base-Font-Size: " + QString::number(size) + " " + percent(size, xwidth) + "%");
  return size;
}

void TRideScreen::fontRideLabels(float size, const TRideFacts& ride) {
  const bool compressed = view.inCompressedView;
  const float next = ride.run ? 0.8f * size : size;
  const float heading = ride.routeParts ? next : 0.8f * next;
  const float type = compressed ? 0.75f * size : size;
  const float value = ride.run ? 1.2f * size : 1.5f * size;
  const float lap = compressed ? size : type;
  auto set = [this](const QString& name, float font, bool withHeight, float height) {
    store.setFontSize(name, font);
    if (withHeight) store.setHeight(name, height);
  };
  // Every label below takes the height of rider 1's main value.
  const float height = 1.2f * store.height("lLegInfo");
  for (const QString& r : {QStringLiteral("lRider1"), QStringLiteral("lRider2")}) {
    set(r + "Value1", value, true, height);
    set(r + "Type1", size, true, height);
    set(r + "Value1Lap", size, true, height);
    set(r + "Info1", 0.9f * size, true, height);
    set(r + "Name", heading, true, height);
    for (const char* row : {"2", "3", "4"}) {
      set(r + "Value" + row, 1.5f * size, true, height);
      set(r + "Type" + row, type, true, height);
      set(r + "Value" + row + "Lap", lap, true, height);
    }
    set(r + "Gear", 1.5f * size, false, 0);
  }
  set("lTimeLeg", size, true, height);
  set("lWattLeg", size, true, height);
  for (const char* label : {"lNextWattLeg", "lNextTimeLeg", "lNextLegInfo"}) set(label, next, true, height);
  set("lNextInfo", heading, true, height);
  for (const char* label : {"lNextWattType", "lNextTimeType", "lNextLegType"})
    set(label, compressed ? type : next, true, height);
  set("lGoneTimeLeg", size, false, 0);
  set("lResTimeLeg", size, false, 0);
  // A run shows its pace plain and a little smaller; a ride has no third
  // lap value.
  if (ride.run) {
    if (hooks.setBold) {
      hooks.setBold("lRider1Value1", false);
      hooks.setBold("lRider2Value1", false);
    }
  } else if (hooks.setCaption) {
    hooks.setCaption("lRider1Value3Lap", {});
    hooks.setCaption("lRider2Value3Lap", {});
  }
}
