// The workout type choice: its items after a fill of the grid, and the
// conditions its filters put on the grid's columns.

#include "app/library/exercise_grid.h"
#include "app/library/exercise_type_choice.h"
#include "model/workout/exercise.h"
#include "qt_print.h"
#include "ui/grid_model.h"

#include <gtest/gtest.h>

namespace {

// The name repeats the code, so a test needs to give just the code. Without a plan argument the
// plan stays a null QString, and the entry adds no plan item to the choice.
TExercise* workout(const QString& code, const QString& plan = QString()) {
  auto* exercise = new TExercise;
  exercise->code = code;
  exercise->plan = plan;
  exercise->name = code;
  return exercise;
}

// Keeps the order of the items, so comparing the result checks their sequence as well as their
// texts.
QStringList texts(const std::vector<TTypeChoiceItem>& items) {
  QStringList result;
  for (const TTypeChoiceItem& item : items) result << item.text;
  return result;
}

}  // namespace

TEST(ExerciseTypeChoice, ConditionsOfTheGridFilters) {
  // "|" separates alternatives, "&" needs both sides to hold, "!" negates and quotes take the text
  // literally. A pattern must cover the whole cell, with case respected: "45min" fits "*min |
  // Standard" through its first half, while "Standard 2" fits neither half.
  const struct {
    const char* cell;
    const char* condition;
    bool matches;
  } cases[] = {
      {"My", "My*", true},
      {"My\\Intervals", "My*", true},
      {"Mystery", "My*", true},
      {"Plan My", "My*", false},
      {"Test", "\"Test\"", true},
      {"Test (♥)", "\"Test\"", false},
      {"test", "\"Test\"", false},
      {"45min", "*min | Standard", true},
      {"Standard", "*min | Standard", true},
      {"Standard 2", "*min | Standard", false},
      {"noMedia\\Road", "!*GPX* & !Free & !Test", true},
      {"Real GPX rides", "!*GPX* & !Free & !Test", false},
      {"Free", "!*GPX* & !Free & !Test", false},
      {"Freestyle", "!*GPX* & !Free & !Test", true},
      {"a&b", "a&b", false},  // "&" joins two patterns
      {"Build & Peak", "\"Build & Peak\"", true},
      {"Build | Peak", "\"Build | Peak\"", true},
      {"q123", "q*", true},
      {"Q123", "q*", false},
      {"x.y", "x*y", true},
      {"xzzy", "x.y", false},  // no other wildcards than "*"
      {"Weeks", "-", false},
      {"", "*", true},
  };
  // EXPECT lets the loop run on after a failure, so the streamed cell and condition are needed to
  // tell which case failed.
  for (const auto& c : cases)
    EXPECT_EQ(TExerciseTypeChoice::matches(c.cell, c.condition), c.matches)
        << c.cell << " / " << c.condition;
}

TEST(ExerciseTypeChoice, ItemsFollowTheLibraryAndTheSportType) {
  TDisplayExerciseList list;
  // The longer plan is added first and "Plan 2 Weeks" twice, so the expected list also proves the
  // sorting and that a shared plan gives one item. Sorted as plain text, "Plan 10 Weeks" would
  // come before "Plan 2 Weeks".
  list.addEntry(workout("w1", "Plan 10 Weeks"));
  list.addEntry(workout("w2", "Plan 2 Weeks"));
  list.addEntry(workout("w3", "Base"));
  list.addEntry(workout("w4", "Plan 2 Weeks"));
  std::vector<TTypeChoiceItem> items = TExerciseTypeChoice::buttonItems();
  const QStringList buttons{"all", "My", "FTP-Tests", "Structured", "Real Course (GPX)"};
  EXPECT_EQ(texts(items), buttons + QStringList{"Race"});

  // For "Road" the race item that buttonItems() delivered is dropped.
  TExerciseTypeChoice::update(items, list, TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE, "Road");
  // Plans by the number in their name (none counts lowest), then by name.
  EXPECT_EQ(texts(items), buttons + QStringList({"Favorits", "Base", "Plan 2 Weeks", "Plan 10 Weeks"}));
  // Five buttons take indexes 0 to 4 and "Favorits" 5, so the first plan is at 6.
  EXPECT_EQ(items[6].textObject, "Base");

  // A second fill replaces the items of the library, not the buttons; the
  // race item comes back for kayaks, group sessions when the library has one.
  list.addEntry(workout("q42"));
  TExerciseTypeChoice::update(items, list, TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE, "KAYAK");
  EXPECT_EQ(texts(items), buttons + QStringList({"Race", "Group-Sessions", "Favorits", "Base",
                                                 "Plan 2 Weeks", "Plan 10 Weeks"}));
  EXPECT_EQ(items[5].button, "btExercisesOpenRace");
  // The race item goes again while "Group-Sessions" stays: with "Favorits" and three plans that
  // makes five items after the buttons.
  TExerciseTypeChoice::update(items, list, TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE, "Run");
  EXPECT_EQ(items.size(), buttons.size() + 5);
}

TEST(ExerciseTypeChoice, FiltersOfTheTextItemsOnTheGrid) {
  TGridModel grid;
  grid.reset(4, kExerciseColumns);
  // Name, group and code of each row.
  const char* rows[][3] = {{"Free Training", "Free", "0"},
                           {"Session", "Group", "q12"},
                           {"Sweet spot", "Plan *4*", "ss01"},
                           {"Long", "Plan *4*", "lg02"}};
  for (int row = 0; row < 4; ++row) {
    grid.setCell(row, kColName, rows[row][0]);
    grid.setCell(row, kColGroup, rows[row][1]);
    grid.setCell(row, kColCode, rows[row][2]);
  }
  // Collects names in row order, so the expected lists follow the grid and not the order of the
  // codes given to filterFor.
  const auto shown = [&grid](const TGridFilter& filter) {
    QStringList names;
    for (int row = 0; row < grid.rowCount(); ++row)
      if (TExerciseTypeChoice::passes(grid, row, filter)) names << grid.cell(row, kColName);
    return names;
  };
  const TTypeChoiceItem favourites{"Favorits", {}, "FAVORITS"};
  EXPECT_EQ(shown(TExerciseTypeChoice::filterFor(favourites, {"lg02", "q12"})),
            QStringList({"Session", "Long"}));
  // An empty list of favourites must hide every row, not switch the filter off.
  EXPECT_EQ(shown(TExerciseTypeChoice::filterFor(favourites, {})), QStringList());
  EXPECT_EQ(shown(TExerciseTypeChoice::filterFor({"Group-Sessions", {}, "GROUP_SESSIONS"}, {})),
            QStringList{"Session"});
  // A plan whose name holds "*" is taken as a pattern.
  EXPECT_EQ(shown(TExerciseTypeChoice::filterFor({"Plan *4*", {}, "Plan *4*"}, {})),
            QStringList({"Sweet spot", "Long"}));
  EXPECT_EQ(shown(TExerciseTypeChoice::filterFor({"all", "btExercisesAll", {}}, {})).size(), 4);
  // A favourite filter holds together with another column's filter.
  TGridFilter both = TExerciseTypeChoice::filterFor(favourites, {"lg02", "q12", "ss01"});
  // The quotes make the stars literal here. The favourites alone would pass "Session", "Sweet
  // spot" and "Long"; the group condition then drops "Session".
  both.push_back({kColGroup, "\"Plan *4*\""});
  EXPECT_EQ(shown(both), QStringList({"Sweet spot", "Long"}));
}
