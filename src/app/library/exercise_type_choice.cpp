/*
 * Builds the entries of the type and media choices and turns a chosen entry into conditions on
 * grid columns. An entry carries either a button name or a text object; update rebuilds the text
 * objects from the library list, and filterFor reads whichever is set. The media part works by
 * index alone, so its list of texts and its switch must keep the same order. Everything is static,
 * and the caller holds the item vector between calls.
 */
#include "app/library/exercise_type_choice.h"

#include "app/library/exercise_grid.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "ui/grid_model.h"

#include <algorithm>
#include <array>

namespace {

const QString kRaceButton = QStringLiteral("btExercisesOpenRace");
const QString kGroupSessions = QStringLiteral("GROUP_SESSIONS");
const QString kFavorits = QStringLiteral("FAVORITS");

struct TTypeButton {
  const char* button;
  int textId;
  const char* text;
};
// The first entry must stay "all", since index 0 is what the page selects when no type filter is
// left. Race is listed here but update removes it for sports other than kayak.
constexpr std::array<TTypeButton, 6> kTypeButtons{{
    {"btExercisesAll", 1512, "all"},
    {"btExercisesOpenMy", 1515, "My"},
    {"btExercisesOpenFTP", 1516, "FTP-Tests"},
    {"btExercisesOpenStruct", 1518, "Structured"},
    {"btExercisesOpenGPX", 1519, "Real Course (GPX)"},
    {"btExercisesOpenRace", 9016, "Race"},
}};

QString quoted(const QString& text) { return u'"' + text + u'"'; }

}  // namespace

std::vector<TTypeChoiceItem> TExerciseTypeChoice::buttonItems() {
  std::vector<TTypeChoiceItem> items;
  for (const TTypeButton& b : kTypeButtons)
    items.push_back({translation::get(b.textId, QLatin1String(b.text)), QLatin1String(b.button), {}});
  return items;
}

void TExerciseTypeChoice::update(std::vector<TTypeChoiceItem>& items,
                                 const TDisplayExerciseList& list,
                                 TDisplayExerciseType contentType, const QString& sportType) {
  const bool kayak = sportType.toLower() == QLatin1String("kayak");
  // Entries without a button come from an earlier call and are dropped, so repeated calls do not
  // pile up plans and favourites.
  std::erase_if(items, [kayak](const TTypeChoiceItem& item) {
    return item.button.isEmpty() || (item.button == kRaceButton && !kayak);
  });
  // Race may have been removed for another sport, so it is added again when the sport is kayak and
  // it is absent.
  const bool hasRace = std::any_of(items.begin(), items.end(), [](const TTypeChoiceItem& item) {
    return item.button == kRaceButton;
  });
  if (kayak && !hasRace)
    items.push_back({translation::get(9016, QStringLiteral("Race")), kRaceButton, {}});

  bool groupSessions = false;
  std::vector<std::pair<int, QString>> plans;
  for (int i = 0; i < list.count(); ++i) {
    const TDisplayExercise& entry = *list[i];
    if (entry.code.startsWith(u'q')) groupSessions = true;
    // Only the variant the row shows for this content type counts, so plans found just in other
    // variants do not appear.
    const TDisplayExerciseBase* shown = entry.getCurrentExerciseType(contentType, kForShow);
    if (!shown || shown->plan.isEmpty()) continue;
    const bool known = std::any_of(plans.begin(), plans.end(),
                                   [&](const auto& plan) { return plan.second == shown->plan; });
    // The number goes first in the pair so that the sort is numeric: plans numbered 4 and 12 come
    // in that order, where plain text would put 12 first. Equal numbers fall back to the name.
    if (!known) plans.emplace_back(TStringUtils::getIntNumber(shown->plan), shown->plan);
  }
  std::sort(plans.begin(), plans.end());
  if (groupSessions)
    items.push_back({translation::get(1653, QStringLiteral("Group-Sessions")), {}, kGroupSessions});
  items.push_back({translation::get(1890, QStringLiteral("Favorits")), {}, kFavorits});
  for (const auto& [score, plan] : plans) items.push_back({plan, {}, plan});
}

TGridFilter TExerciseTypeChoice::filterFor(const TTypeChoiceItem& item,
                                           const QStringList& favouriteCodes) {
  if (item.textObject == kGroupSessions) return {{kColCode, QStringLiteral("q*")}};
  if (item.textObject == kFavorits) {
    // No favourite: a condition no row meets.
    if (favouriteCodes.isEmpty()) return {{kColName, QStringLiteral("-")}};
    TGridFilter filter;
    // The flag is false for the first code and true for each later one, so codes A, B, C give
    // false, true, true and are linked into one condition on the code column.
    for (const QString& code : favouriteCodes)
      filter.push_back({kColCode, code, !filter.empty()});
    return filter;
  }
  if (!item.textObject.isEmpty()) {
    const QString& plan = item.textObject;
    // A plan name with a star goes in unchanged as a pattern; any other is quoted.
    return {{kColGroup, plan.contains(u'*') ? plan : quoted(plan)}};
  }
  const QString& b = item.button;
  if (b == QLatin1String("btExercisesOpenMy")) return {{kColGroup, QStringLiteral("My*")}};
  if (b == QLatin1String("btExercisesOpenFTP")) return {{kColType, quoted(QStringLiteral("Test"))}};
  if (b == QLatin1String("btExercisesOpenSimple"))
    return {{kColGroup, QStringLiteral("*min | Standard")}};
  if (b == QLatin1String("btExercisesOpenStruct"))
    return {{kColGroup, QStringLiteral("!*GPX* & !Free & !Test")}};
  if (b == QLatin1String("btExercisesOpenGPX")) return {{kColGroup, QStringLiteral("*GPX*")}};
  if (b == QLatin1String("btExercisesOpenWeek"))
    return {{kColGroup, translation::get(1646, QStringLiteral("*Weeks*"))}};
  if (b == kRaceButton)
    return {{kColType, quoted(translation::get(9016, QStringLiteral("Race")))}};
  // Reached by "all" and by unknown button names: no condition, so the type hides no row.
  return {};
}

bool TExerciseTypeChoice::matches(const QString& cell, const QString& condition) {
  return TGridFilterMatcher::matches(cell, condition);
}

bool TExerciseTypeChoice::passes(const TGridModel& grid, int row, const TGridFilter& filter) {
  return TGridFilterMatcher::passes(grid, row, filter);
}

QStringList TExerciseMediaChoice::items() {
  // The positions are the indexes choose expects, and TExercisesPage::syncChoices sets the same 0
  // to 3.
  return {translation::get(1512, QStringLiteral("all")),
          translation::get(1513, QStringLiteral("with music")),
          translation::get(1514, QStringLiteral("with video")),
          translation::get(1611, QStringLiteral("with video and music"))};
}

TMediaChoice TExerciseMediaChoice::choose(int index) {
  // The content column holds "/C:4" (music and video), "/C:3" (video),
  // "/C:2" (music) or "/C:1".
  switch (index) {
    // A workout with music and video fits each narrower wish too: "/C:4" passes indexes 1, 2 and
    // 3, while "/C:3" passes only 2.
    case 1: return {{{kColContent, QStringLiteral("*4* | *2*")}}, TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_AUDIO};
    case 2: return {{{kColContent, QStringLiteral("*4* | *3*")}}, TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_VIDEO};
    case 3: return {{{kColContent, QStringLiteral("*4*")}}, TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_BOTH};
    // Covers "all" and also -1, the index of an empty choice: no filter and the neutral content
    // type.
    default: return {};
  }
}
