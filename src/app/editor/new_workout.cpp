/*
 * Supplies the data for starting a new workout in the editor: which kinds of workout a sport
 * offers, the selector's texts and geometry, the settings a choice leads to, and the empty workout
 * itself. sportClass reduces the sport's name to three classes, and offered, texts and choice
 * branch on that class, so these three must agree when a choice is added. The functions keep no
 * state between calls. Displayed texts are looked up by number, with an English fallback passed
 * along.
 */
#include "app/editor/new_workout.h"

#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"

#include <algorithm>

namespace {

QString selectorText(int nr, const char* fallback) {
  // The "|" is replaced after the lookup, so it marks a line break in translations as well as in
  // the fallbacks.
  return translation::get(nr, QString::fromUtf8(fallback)).replace('|', TStringUtils::getLineFeed());
}

}  // namespace

TSportClass TNewWorkout::sportClass(const QString& sportType) {
  if (sportType == "Run") return TSportClass::run;
  if (sportType == "Swim" || sportType == "Kayak" || sportType == "Rower" || sportType == "Ski")
    return TSportClass::other;
  // Every other text, an empty one included, counts as bike. The comparison is case-sensitive, so
  // "run" ends up here too.
  return TSportClass::bike;
}

bool TNewWorkout::offered(TSportClass sport, TChoice choice) {
  // Runs and other sports have just these two choices, matching texts, which fills the mixed and
  // heart rate texts for bikes alone.
  return sport == TSportClass::bike || choice == TChoice::erg || choice == TChoice::sim;
}

TEditorSelectorTexts TNewWorkout::texts(TSportClass sport) {
  TEditorSelectorTexts t;
  t.toChange = selectorText(1779, "Open Workout to adjust it");
  t.cancel = selectorText(1002, "Cancel");
  switch (sport) {
  case TSportClass::run:
    t.question = selectorText(2553, "How should your running unit be structured in the editor?");
    t.erg = selectorText(2554, "Pace as FTPa-Ratio");
    t.ergInfo = selectorText(2556, "In the user profile you have entered your FTPa (Functional Threshold Pace) in "
                                   "the format 'min:sec',|and in the editor the load is controlled as a percentage");
    t.sim = selectorText(2555, "Pace in \"min:sec\"");
    t.simInfo = selectorText(2557, "You enter the pace (speed) in the editor in the format 'min:sec',|but the "
                                   "workout only fits for you.");
    break;
  case TSportClass::other:
    t.question = selectorText(2558, "How should your workout be structured in the editor?");
    t.erg = selectorText(2559, "Resistance as FTP-Ratio");
    t.ergInfo = selectorText(2561, "In the user profile you have entered your FTP (Functional Threshold Power) in "
                                   "Watt,|and in the editor the load is controlled as a percentage");
    t.sim = selectorText(2560, "Resistance in Watt");
    t.simInfo = selectorText(2562, "You enter the resistance in Watt in the editor,|but the workout only fits for you.");
    break;
  case TSportClass::bike:
    t.question = selectorText(2563, "How should your bike workout be structured in the editor?");
    t.ratio = selectorText(2564, "Resistance as FTP-Ratio");
    // The fallback is the other sports' text, already looked up and with its line breaks in place.
    // The recursion ends there, as that case doesn't call texts again. The pointer from constData
    // is valid only until this statement ends, so don't keep it in a variable.
    t.ratioHint = selectorText(2566, texts(TSportClass::other).ergInfo.toUtf8().constData());
    t.watt = selectorText(2565, "Resistance in Watt");
    t.wattHint = selectorText(2567, texts(TSportClass::other).simInfo.toUtf8().constData());
    t.erg = selectorText(2568, "Resistance with ERG-Mode");
    t.ergInfo = selectorText(2577, "You input the resistance in FTP-Ratio/Watt");
    t.sim = selectorText(2569, "Climb in Percent");
    t.simInfo = selectorText(2575, "You enter the load in the editor as a slope percentage,|and can thus influence "
                                   "the resistance with the circuit");
    t.mixed = selectorText(2576, "Mix ERG- and SIM-Segments");
    t.mixedInfo = selectorText(2578, "You can mix ERG- and SIM-Segments in the same workout");
    t.bpm = selectorText(2580, "Heartrate-ERG-Mode");
    t.bpmInfo = selectorText(2581, "You input the target value as heart rate|and the resistance is adjusted from "
                                   "time to time accordingly");
    break;
  }
  return t;
}

TNewWorkoutChoice TNewWorkout::choice(TSportClass sport, TChoice which, bool toggleRatio) {
  const bool bike = sport == TSportClass::bike;
  TNewWorkoutChoice c;
  switch (which) {
  case TChoice::erg:
    // Outside bikes the choice itself decides the unit and toggleRatio is ignored: erg means a
    // ratio, sim an absolute value.
    c.ratio = bike ? toggleRatio : true;
    c.unitSwitch = bike ? 1 : 0;
    break;
  case TChoice::sim:
    // Only bikes ride slopes; elsewhere the second choice means absolute targets.
    c.ratio = bike ? toggleRatio : false;
    c.simMode = bike;
    break;
  case TChoice::mixed:
    // No sport check here or for bpm: callers are expected to ask offered first, which limits both
    // to bikes.
    c.ratio = toggleRatio;
    c.ergSimSwitchShown = true;
    c.unitSwitch = 1;
    break;
  case TChoice::bpm:
    c.ratio = toggleRatio;
    c.bpmErg = true;
    c.unitSwitch = -1;
    break;
  }
  return c;
}

std::unique_ptr<TExercise> TNewWorkout::emptyWorkout(const TStart& start) {
  auto e = std::make_unique<TExercise>();
  e->ratioExercise = start.anyFtp;
  e->name = translation::get(1802, "New workout (please change this name)");
  e->exerciseLevel = TExerciseLevel::BEGINNER;
  e->exerciseType = TExerciseType::ENDURANCE;
  e->sportType = start.sportType;
  // Without runDisplay the limit stays as TExercise sets it.
  if (start.runDisplay) e->maxLevelRatioDisplay = 150;
  return e;
}

QString TNewWorkout::introText(bool lowHeight) {
  // A low tab gets an empty text, leaving no intro to show.
  if (lowHeight) return {};
  return translation::get(
      2272, QString::fromUtf8("Your are in the Editor here to create your own exercise step by step with the buttons on "
                              "the right. You can add also music and videos. You have more functionalities in the "
                              "Pro-Mode but it\u00b4s more complex to use it. Sometimes it makes sense to switch for "
                              "one functionality in the Pro-Mode and switch back again."));
}

// The panel is centred in the W by H tab; all other rectangles are relative to the panel's top
// left corner. Fields that only bikes use stay at their defaults for other sports.
TEditorSelectorLayout TNewWorkout::selectorLayout(bool bike, float W, float H) {
  TEditorSelectorLayout l;
  // The share drops at the threshold, so the panel gets narrower there: W 1400 gives 1260, W 1500
  // gives 1200.
  const float pw = W > 1400 ? 0.8f * W : 0.9f * W;
  float ph = 0, memo = 80, choiceH = 60, m = 15, g = 30;
  if (bike) {
    ph = H > 900 ? 0.8f * H : 0.9f * H;
    struct {
      float above, memo, choice, m, g;
    } const rows[] = {{900, 80, 60, 15, 30}, {800, 80, 60, 15, 25}, {700, 80, 50, 10, 25},
                      {600, 75, 50, 10, 20}, {500, 70, 50, 10, 15}, {-1, 60, 40, 10, 10}};
    // The first row whose limit lies below H wins, so the table must stay in descending order. H
    // 750 takes the 700 row, H 900 exactly takes the 800 row, and -1 catches all the rest.
    for (const auto& r : rows)
      if (H > r.above) {
        memo = r.memo, choiceH = r.choice, m = r.m, g = r.g;
        break;
      }
  } else {
    ph = H > 900 ? 0.6f * H : 0.8f * H;
    memo = 80, choiceH = 60, m = 15, g = 30;
  }
  l.panel = {(W - pw) / 2, (H - ph) / 2, pw, ph};
  l.question = {m, m, pw - 2 * m, memo};
  const float exitH = 40, exitW = 220, margin = bike ? m : 15;
  // The exits are laid out from the right edge, Cancel outermost. Their top edge is also the lower
  // limit for the choice rows below.
  l.cancel = {pw - 15 - exitW, ph - exitH - margin, exitW, exitH};
  l.toChange = {l.cancel.x - 15 - exitW, l.cancel.y, exitW, exitH};
  const float top = m + memo + g;
  const float buttonW = std::min(300.0f, pw * 0.3f);
  if (bike) {
    l.toggleWatt = {pw - 15 - buttonW, top, buttonW, choiceH};
    l.toggleRatio = {l.toggleWatt.x - 15 - buttonW, top, buttonW, choiceH};
  }
  const int count = bike ? 4 : 2;
  float y = bike ? top + choiceH + g : top;
  float gap = bike ? g : 20;
  // On a low tab the rows would reach into the exit buttons (the bike's
  // four from about 400 high): they first take the toggle row's room (the
  // toggle is never shown), then rows and gaps shrink alike, the last row
  // a gap above the exits.
  if (y + float(count) * (choiceH + gap) - gap > l.cancel.y) {
    y = top;
    const float room = l.cancel.y - y, need = float(count) * (choiceH + gap);
    if (need > room) {
      // At H 350 a bike has room 185 for a need of 200, so the scale is 0.925: rows shrink from 40
      // to 37 and gaps from 10 to 9.25. Negative room gives scale 0, so heights never turn
      // negative.
      const float scale = std::max(0.0f, room) / need;
      choiceH *= scale;
      gap *= scale;
    }
  }
  for (int i = 0; i < count; ++i) {
    l.choice[i] = {m, y, buttonW, choiceH};
    const float labelX = m + buttonW + 15;
    // The text fills what is left beside its button, up to 5 before the panel's right edge, and
    // shares the row's height.
    l.info[i] = {labelX, y, pw - 5 - labelX, choiceH};
    y += choiceH + gap;
  }
  // Taken after the shrinking, so the radius stays half of the final row height.
  l.radius = choiceH / 2;
  return l;
}
