/*
 * Keeps the done and favourite marks of workouts for up to two riders. doneLook and favouriteLook
 * encode the next action and the workout's key in a tag; doneClick and favouriteClick take that
 * tag apart again, so both sides must agree on its prefixes. A workout without a code travels by
 * its grid code, which codeFor turns into a code at the click. Changes reach only riders that
 * riderCounts accepts.
 */
#include "app/library/exercise_marks.h"

#include "app/library/exercise_library.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/workout/exercise.h"
#include "model/workout/rider_plan.h"

namespace {

const QString kCheck = QStringLiteral(" (\u2714)");

QStringList codesOf(const QString& favorits) {
  return favorits.split(u',', Qt::SkipEmptyParts);
}

}  // namespace

TRider* TExerciseMarks::rider(int index) const {
  return c.riders ? c.riders()[size_t(index)] : nullptr;
}

// Needs both a rider in the slot and an active one; without a riderActive check nobody counts.
bool TExerciseMarks::riderCounts(int index) const {
  return rider(index) && c.riderActive && c.riderActive(index);
}

// The tag names what a click will do, not the present state: a done workout gets "INACT|", an open
// one "ACT|". Without a code the key is, for example, "index:12".
TDoneLook TExerciseMarks::doneLook(bool done, const QString& code, const QString& gridCode) {
  const QString key = code.isEmpty() ? QStringLiteral("index:") + gridCode : code;
  if (done)
    return {QStringLiteral("INACT|") + key, translation::get(1720, QStringLiteral("Tick off")),
            QStringLiteral("Undone")};
  return {QStringLiteral("ACT|") + key, translation::get(1719, QStringLiteral("Tick on")),
          QStringLiteral("Done")};
}

TFavouriteLook TExerciseMarks::favouriteLook(bool favourite, const QString& code,
                                             const QString& gridCode) {
  if (favourite)
    return {QStringLiteral("REMOVE_CODE:") + code,
            translation::get(1889, QStringLiteral("Remove Favorit")), QStringLiteral("HeartF")};
  return {code.isEmpty() ? QStringLiteral("ADD_INDEX:") + gridCode : QStringLiteral("ADD_CODE:") + code,
          translation::get(1888, QStringLiteral("Add Favorit")), QStringLiteral("HeartO")};
}

// counting tells whether a counting rider follows the variant's plan at all; the result tells
// whether one of them has done it. True therefore always comes with counting true.
bool TExerciseMarks::planState(const TDisplayExerciseBase& variant, bool& counting) const {
  counting = false;
  if (variant.plan.isEmpty()) return false;
  for (int i = 0; i < 2; ++i) {
    TRider* r = rider(i);
    if (!r || r->currentPlan != variant.plan || !r->riderPlan || !riderCounts(i)) continue;
    counting = true;
    for (const auto& entry : r->riderPlan->doneList)
      if (!variant.code.isEmpty() && entry->exerciseCode == variant.code) return true;
  }
  return false;
}

// Compares whole codes between commas, so "a1" is not found in "a12,b2".
bool TExerciseMarks::isFavourite(const QString& code) const {
  if (code.isEmpty()) return false;
  for (int i = 0; i < 2; ++i)
    if (riderCounts(i) && codesOf(rider(i)->favorits).contains(code)) return true;
  return false;
}

QString TExerciseMarks::codeFor(const QString& gridCode) {
  if (!c.library) return {};
  TExercise* local = TDisplayExercise::asLocal(c.library->getDisplayExerciseByCode(gridCode, kForShow));
  if (!local) return {};
  return local->checkForCode(c.dataRoot + "myExerciseCodes.txt", c.appPath, c.dataRoot,
                             c.externalDevice1, c.externalDevice2, c.random);
}

TDoneOutcome TExerciseMarks::doneClick(const QString& tag) {
  TDoneOutcome outcome;
  QString code = tag.mid(tag.indexOf(u'|') + 1);
  // 6 is the length of "index:". If no code can be found, the click changes nothing and ok stays
  // false.
  if (code.startsWith(QLatin1String("index:"))) code = codeFor(code.mid(6));
  if (code.isEmpty()) return outcome;
  mlog::info("sgExercisesDoneClick for " + code);
  outcome.ok = true;
  outcome.code = code;
  // "INACT" does not begin with "ACT", so the prefix test tells the two apart.
  outcome.done = tag.startsWith(QLatin1String("ACT"));
  // Taken once, so both riders' plans carry the same update time.
  const TDateTime now = c.now ? c.now() : TDateTimeUtils::now();
  for (int i = 0; i < 2; ++i) {
    TRider* r = rider(i);
    if (!r || !r->riderPlan || !riderCounts(i)) continue;
    if (outcome.done) r->riderPlan->addDoneExercise(code, QString(), 0, 0, 0);
    else r->riderPlan->removeDoneExercise(code);
    r->riderPlan->lastUpdate = now;
    const QString file = riderPlanFile(c.dataRoot, r->riderID);
    if (file.isEmpty()) mlog::error("No plan file for rider " + r->riderID);
    else r->riderPlan->writeXML(file, TAppFormats::myFormatSettings());
    r->sendRiderXML = true;
  }
  return outcome;
}

TFavouriteOutcome TExerciseMarks::favouriteClick(const QString& tag) {
  TFavouriteOutcome outcome;
  QString code = tag.mid(tag.indexOf(u':') + 1);
  if (tag.startsWith(QLatin1String("ADD_INDEX:"))) code = codeFor(code);
  if (code.isEmpty()) return outcome;
  outcome.changed = true;
  outcome.code = code;
  const bool remove = tag.startsWith(QLatin1String("REMOVE_CODE:"));
  // The look for the state after the click. The code is not empty here, so the empty grid code is
  // never used.
  outcome.look = favouriteLook(!remove, code, QString());
  for (int i = 0; i < 2; ++i) {
    if (!riderCounts(i)) continue;
    TRider* r = rider(i);
    // Checked per rider, since the two lists may differ. Adding "c3" to "a1,b2" gives "a1,b2,c3";
    // a code already there is not added twice.
    const bool has = codesOf(r->favorits).contains(code);
    if (remove && has) {
      r->favorits = TStringUtils::removePart(r->favorits, code);
    } else if (!remove && !has) {
      r->favorits = r->favorits.isEmpty() ? code : r->favorits + u',' + code;
    }
  }
  return outcome;
}

// Goes by which riders exist, active or not: 87 for both, 85 for the first, 86 for the second, 0
// for none.
int TExerciseMarks::activatePlanQuestion() const {
  const bool one = rider(0) != nullptr;
  const bool two = rider(1) != nullptr;
  if (one && two) return 87;
  if (one) return 85;
  if (two) return 86;
  return 0;
}

// Can be repeated without doubling the mark. Unmarking cuts from the opening bracket to the end,
// so text behind the check mark goes as well.
QString TExerciseMarks::markedName(const QString& cell, bool done) {
  if (done) return cell.contains(u'\u2714') ? cell : cell + kCheck;
  const qsizetype at = cell.indexOf(QStringLiteral(" (\u2714"));
  return at >= 0 ? cell.left(at) : cell;
}
