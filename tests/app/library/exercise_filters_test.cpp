// The workout grid's filters: the expression language, the button rows with
// their marks and content type, taking back a filter that leaves no row,
// the drop-downs' classes, the search and the stored keys.

#include "app/library/exercise_filters.h"
#include "app/library/exercise_grid.h"
#include "app/library/grid_filter.h"
#include "ui/grid_model.h"

#include <gtest/gtest.h>

namespace {

// Drives TExerciseFilters over a small grid and checks what a click, choice or search leaves
// behind: the condition on a column, the rows that pass, the button marks, the content type and
// the info number. The matcher's expression language is tested first, because shown() relies on it
// to decide which rows pass. Filters build up from call to call within a test, so the order of the
// calls matters; the fixture gives each test a new grid and new filters.
struct TRow {
  const char* name;
  const char* group;
  const char* type;
  const char* duration;
  const char* tss;
  const char* content;
  const char* code;
};

// A small grid: two music workouts, one with music and video, one plain
// FTP test, a route.
class FilterGrid : public ::testing::Test {
protected:
  // Every row has its own group, so a filter on one group can single it out. In the content codes
  // 2 matches the music filter, 3 the video filter and 4 both, while 1 matches neither. The Ramp
  // Test has no TSS, which the "-" class needs.
  void SetUp() override { fill({{"Tempo", "freeAudio\\Road", "Endurance", "0:45:00", "50", "/C:2P:X/", "tm01"},
                                {"Sprints", "freeMedia\\MTB", "HIIT", "1:00:00", "75", "/C:4D:X/", "sp01"},
                                {"Long ride", "My", "Endurance", "2:58:00", "160", "/C:2P:X/", "lr01"},
                                {"Ramp Test", "Test", "Test", "0:20:00", "", "/C:1P:X/", "rt01"},
                                {"Alpe", "GPX", "Misc", "1:30:00", "90", "/C:1P:X/", "al01"}}); }

  // Replaces all rows, so a test can swap the grid after SetUp. The filters are not touched: a
  // filter set earlier goes on to apply to the new rows.
  void fill(const std::vector<TRow>& rows) {
    grid.reset(int(rows.size()), kExerciseColumns);
    for (int i = 0; i < int(rows.size()); ++i) {
      const TRow& r = rows[size_t(i)];
      grid.setCell(i, kColName, r.name);
      grid.setCell(i, kColGroup, r.group);
      grid.setCell(i, kColType, r.type);
      grid.setCell(i, kColDuration, r.duration);
      grid.setCell(i, kColTSS, r.tss);
      grid.setCell(i, kColContent, r.content);
      grid.setCell(i, kColCode, r.code);
      grid.setCell(i, kColGridCode, QString::number(i));
    }
  }

  // Asks the matcher row by row and keeps the grid's order, so expected names are listed in the
  // order of fill(). Without a filter every row passes.
  QStringList shown() const {
    QStringList names;
    for (int row = 0; row < grid.rowCount(); ++row)
      if (TGridFilterMatcher::passes(grid, row, filters.filter())) names << grid.cell(row, kColName);
    return names;
  }

  // The text "(none)" keeps a column without a filter apart from one whose condition is empty.
  QString conditionOn(int column) const {
    const TGridFilterItem* item = TGridFilterMatcher::itemOn(filters.filter(), column);
    return item ? item->condition : QString("(none)");
  }

  TGridModel grid;
  TDisplayExerciseType contentType = TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE;
  // Must stay declared after grid and contentType, since members are initialised in that order and
  // this one is built from both. It writes contentType on media clicks, which is how the tests can
  // read the type there.
  TExerciseFilters filters{grid, contentType};
};

}  // namespace

TEST(GridFilterMatcher, TheExpressionLanguage) {
  struct TCase {
    const char* cell;
    const char* condition;
    bool caseSensitive;
    bool match;
  };
  // A star stands for any text, ! negates, & and | combine, with or without spaces around them,
  // and a lone = matches an empty cell. Ranges leave out the lower bound and include the upper:
  // with >0:40:00&<=0:50:00 a cell of 0:40:00 fails and 0:50:00 passes. Durations and plain
  // numbers are compared by value.
  const TCase cases[] = {
      {"My workouts", "My*", true, true},
      {"my workouts", "My*", true, false},
      {"my workouts", "My*", false, true},
      {"Test", "\"Test\"", true, true},
      {"Tests", "\"Test\"", true, false},
      {"Test", "Test", true, true},
      {"a|b", "\"a|b\"", true, true},  // a separator inside quotes is text
      {"freeAudio\\GPX", "*GPX*", true, true},
      {"GPX", "!*GPX* & !Free & !Test", true, false},
      {"Free", "!*GPX* & !Free & !Test", true, false},
      {"Road", "!*GPX* & !Free & !Test", true, true},
      {"45min", "*min | Standard", true, true},
      {"Standard", "*min | Standard", true, true},
      {"Other", "*min | Standard", true, false},
      {"/C:4P:X/", "*4* | *2*", true, true},
      {"/C:3P:X/", "*4* | *2*", true, false},
      {"0:45:00", ">0:40:00&<=0:50:00", true, true},
      {"0:40:00", ">0:40:00&<=0:50:00", true, false},
      {"0:50:00", ">0:40:00&<=0:50:00", true, true},
      {"2:58:00", ">2:30:00&<=3:00:00", true, true},
      {"Unlimited", ">0:40:00", true, false},  // not a duration: never compared
      {"40", ">20&<=40", true, true},
      {"41", ">20&<=40", true, false},
      {"", "=", true, true},
      {"7", "=", true, false},
      {"7", "=7", true, true},
      {"x", "-", true, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TGridFilterMatcher::matches(c.cell, c.condition, c.caseSensitive), c.match)
        << c.cell << " ~ " << c.condition;
}

TEST_F(FilterGrid, DurationButtonsFilterTheDurationColumnAndTakeBackAnEmptyResult) {
  struct TCase {
    TDurationButton button;
    const char* condition;
    QStringList rows;
  };
  // A button covers a range around its name, not the exact length: Alpe with 1:30:00 belongs to
  // the 100 minute button, which takes more than 1:25:00 up to 1:45:00. Each click replaces the
  // duration condition before it.
  const TCase cases[] = {
      {TDurationButton::min45, ">0:40:00&<=0:50:00", {"Tempo"}},
      {TDurationButton::min60, ">0:50:00&<=1:05:00", {"Sprints"}},
      {TDurationButton::min100, ">1:25:00&<=1:45:00", {"Alpe"}},
  };
  for (const TCase& c : cases) {
    const TFilterOutcome outcome = filters.durationClick(c.button);
    EXPECT_EQ(outcome.infoText, 0);
    EXPECT_EQ(conditionOn(kColDuration), c.condition);
    EXPECT_EQ(shown(), c.rows);
    EXPECT_EQ(filters.marks().duration, int(c.button));
  }
  // 80 minutes: nothing that long; the filter goes, the mark stays, 2063.
  const TFilterOutcome none = filters.durationClick(TDurationButton::min80);
  // The 100 minute filter from the loop does not return either: after a filter is taken back the
  // column has none.
  EXPECT_EQ(none.infoText, 2063);
  EXPECT_FALSE(filters.hasFilters());
  EXPECT_EQ(filters.marks().duration, int(TDurationButton::min80));
  // "45min" then "all": no duration filter, only "all" marked.
  filters.durationClick(TDurationButton::min45);
  filters.durationClick(TDurationButton::all);
  EXPECT_FALSE(TGridFilterMatcher::hasColumn(filters.filter(), kColDuration));
  EXPECT_EQ(filters.marks().duration, 0);
}

// The two buttons switch independently, and the pair gives the condition. A 4 in the content code
// satisfies all three conditions, because such a workout has both media: music alone adds 2, video
// alone adds 3, and both together leave only 4.
TEST_F(FilterGrid, MediaButtonsToggleMusicAndVideo) {
  using T = TDisplayExerciseType;
  filters.mediaToggle(TMediaButton::music);
  EXPECT_EQ(conditionOn(kColContent), "*4* | *2*");
  EXPECT_EQ(contentType, T::DISPLAY_EXERCISE_TYPE_AUDIO);
  filters.mediaToggle(TMediaButton::video);  // music then video: both
  EXPECT_EQ(conditionOn(kColContent), "*4*");
  EXPECT_EQ(contentType, T::DISPLAY_EXERCISE_TYPE_BOTH);
  EXPECT_TRUE(filters.marks().music && filters.marks().video && !filters.marks().mediaAll);
  EXPECT_EQ(shown(), QStringList{"Sprints"});
  filters.mediaToggle(TMediaButton::music);  // music again: video only
  EXPECT_EQ(conditionOn(kColContent), "*4* | *3*");
  EXPECT_EQ(contentType, T::DISPLAY_EXERCISE_TYPE_VIDEO);
  EXPECT_FALSE(filters.marks().music);
  EXPECT_TRUE(filters.marks().video);
  const TFilterOutcome back = filters.mediaToggle(TMediaButton::video);  // video again: all
  // Switching off the last medium removes the filter on purpose, so it is not reported like an
  // empty result.
  EXPECT_EQ(back.infoText, 0);
  EXPECT_FALSE(filters.hasFilters());
  EXPECT_EQ(contentType, T::NONE_DISPLAY_EXERCISE_TYPE);
  // Default marks have the "all" buttons on, so one comparison covers every button row.
  EXPECT_EQ(filters.marks(), TFilterMarks());
  // With only music on, music again clears to "all".
  filters.mediaToggle(TMediaButton::music);
  filters.mediaToggle(TMediaButton::music);
  EXPECT_FALSE(filters.hasFilters());
  EXPECT_EQ(contentType, T::NONE_DISPLAY_EXERCISE_TYPE);
  // The media choice: "with video and music" marks both.
  filters.mediaChoice(3);
  EXPECT_EQ(conditionOn(kColContent), "*4*");
  EXPECT_TRUE(filters.marks().music && filters.marks().video);
}

TEST_F(FilterGrid, MediaFilterWithoutRowsIsTakenBack) {
  fill({{"Tempo", "My", "Endurance", "0:45:00", "", "/C:1P:X/", "tm01"}});
  const TFilterOutcome outcome = filters.mediaToggle(TMediaButton::video);
  EXPECT_EQ(outcome.infoText, 2063);
  EXPECT_FALSE(filters.hasFilters());
  // Unlike the duration row, where the clicked button stays marked, the media row returns to
  // "all".
  EXPECT_TRUE(filters.marks().mediaAll);
  EXPECT_FALSE(filters.marks().video);
}

TEST_F(FilterGrid, TypeButtonsAndTheFtpTestsGivingWayToMedia) {
  // The second string is the button's name, which comes back as marks().type. The last argument
  // lists favourite codes and stays empty for the other types.
  TFilterOutcome outcome = filters.typeClick({"My", "btExercisesOpenMy", {}}, {});
  EXPECT_EQ(shown(), QStringList{"Long ride"});
  EXPECT_EQ(outcome.hint, TFilterOutcome::THint::shortListOwn);
  filters.typeClick({"GPX", "btExercisesOpenGPX", {}}, {});
  EXPECT_EQ(shown(), QStringList{"Alpe"});  // replaces the type filter
  // Struct works by exclusion: Alpe in GPX and the Ramp Test in Test drop out, and the media
  // folders and own workouts remain.
  filters.typeClick({"Struct", "btExercisesOpenStruct", {}}, {});
  EXPECT_EQ(shown(), QStringList({"Tempo", "Sprints", "Long ride"}));
  filters.typeClick({"all", "btExercisesAll", {}}, {});
  EXPECT_FALSE(filters.hasFilters());

  // The tests have no media: with "with Video" on, the media filter goes (2278).
  filters.mediaToggle(TMediaButton::video);
  // The Ramp Test has content 1 and cannot pass the video filter, so keeping both filters would
  // show nothing. The media filter yields, and marks and content type must follow it.
  outcome = filters.typeClick({"FTP", "btExercisesOpenFTP", {}}, {});
  EXPECT_EQ(outcome.infoText, 2278);
  EXPECT_EQ(shown(), QStringList{"Ramp Test"});
  EXPECT_TRUE(filters.marks().mediaAll);
  EXPECT_EQ(filters.marks().type, "btExercisesOpenFTP");
  EXPECT_EQ(contentType, TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE);

  // Favourites nobody marked: no row; the filter is taken back with 2063.
  outcome = filters.typeClick({"Favorits", {}, "FAVORITS"}, {});
  EXPECT_EQ(outcome.infoText, 2063);
  EXPECT_FALSE(filters.hasFilters());
  EXPECT_TRUE(filters.marks().type.isEmpty());
  // Favourites of the riders: one OR group on the code column.
  filters.typeClick({"Favorits", {}, "FAVORITS"}, {"sp01", "al01"});
  EXPECT_EQ(shown(), QStringList({"Sprints", "Alpe"}));
}

TEST_F(FilterGrid, DropDownClassesAndTheirConditions) {
  // The padded numbers make text order equal numeric order, with <= before >. Classes without a
  // workout are not offered: 45 minutes brings in "<=050 min", but nothing here brings in a class
  // between 50 and 180.
  const QStringList durations = TExerciseFilters::dropDownValues(
      kColDuration, {"0:45:00", "2:58:00", "0:00:00", "3:30:00", "0:20:00"});
  EXPECT_EQ(durations, QStringList({"(All)", "-", "<=030 min", "<=050 min", "<=180 min", ">180 min"}));
  // A 2:58:00 workout is listed under "<=180 min" and matched by it.
  EXPECT_TRUE(filters.filterSelect(kColDuration, "\"<=180 min\""));
  EXPECT_EQ(conditionOn(kColDuration), ">2:30:00&<=3:00:00");
  EXPECT_EQ(shown(), QStringList{"Long ride"});
  // The return value tells the two cases apart: choosing a class gave true, while "(All)" removes
  // the condition and gives false.
  EXPECT_FALSE(filters.filterSelect(kColDuration, "(All)"));
  EXPECT_FALSE(filters.hasFilters());

  // These classes are not padded, so text order puts "<=100" before "<=20". "<=40" is absent
  // because no value lies above 20 and up to 40.
  EXPECT_EQ(TExerciseFilters::dropDownValues(kColTSS, {"50", "75", "160", "", "90", "15"}),
            QStringList({"(All)", "-", "<=100", "<=20", "<=60", "<=80", ">100"}));
  struct TCase {
    const char* chosen;
    const char* condition;
  };
  // A class begins where the one below it ends, so a TSS of 40 belongs to "<=40" and not to
  // "<=60". The lowest and highest have one bound, and "-" turns into =, the test for an empty
  // cell.
  for (const TCase& c : {TCase{"<=20", "<=20"}, TCase{"<=40", ">20&<=40"}, TCase{"<=60", ">40&<=60"},
                         TCase{"<=80", ">60&<=80"}, TCase{"<=100", ">80&<=100"},
                         TCase{">100", ">100"}, TCase{"-", "="}})
    EXPECT_EQ(TExerciseFilters::classCondition(kColTSS, c.chosen), c.condition) << c.chosen;
  filters.filterSelect(kColTSS, "-");
  EXPECT_EQ(shown(), QStringList{"Ramp Test"});
  // A name stands alone: other filters go.
  filters.filterSelect(kColName, "Alpe");
  EXPECT_EQ(filters.filter().size(), 1u);
  EXPECT_EQ(shown(), QStringList{"Alpe"});
  // The group column offers the media folders with their sports.
  const QStringList groups = TExerciseFilters::dropDownValues(
      kColGroup, {"freeAudio\\Road", "freeMedia\\MTB", "My", "GPX"});
  EXPECT_EQ(groups.first(), "(All)");
  // No row has the bare group freeAudio, only freeAudio\Road, yet the folder itself must be on
  // offer.
  for (const char* g : {"My", "freeAudio", "freeMedia", "GPX"}) EXPECT_TRUE(groups.contains(g)) << g;
  EXPECT_FALSE(TExerciseFilters::hasDropDown(kColMedia, true));
  EXPECT_FALSE(TExerciseFilters::hasDropDown(kColGroup, false));
  // A column without a drop-down gives an empty list, without even "(All)", whatever values it is
  // handed.
  EXPECT_TRUE(TExerciseFilters::dropDownValues(kColChoose, {"x"}).isEmpty());
}

TEST_F(FilterGrid, SearchByNameFallsBackToTheCode) {
  filters.search("tem");
  EXPECT_EQ(shown(), QStringList{"Tempo"});  // case-insensitive
  // The new search has to remove the name filter for "tem", or Alpe could not pass. The cell holds
  // al01, so the code is matched without regard to case as well.
  filters.search("AL01");  // no name holds it: it is a code
  EXPECT_EQ(conditionOn(kColCode), "AL01");
  EXPECT_EQ(shown(), QStringList{"Alpe"});
  filters.search("");
  EXPECT_FALSE(filters.hasFilters());
}

TEST_F(FilterGrid, StoredKeys) {
  filters.durationClick(TDurationButton::min60);
  filters.mediaToggle(TMediaButton::music);
  filters.mediaToggle(TMediaButton::video);
  filters.typeClick({"My", "btExercisesOpenMy", {}}, {});
  // "My" leaves no music-and-video workout: taken back; marks as shown.
  EXPECT_EQ(filters.storedFilterBt(), "btExercises60Min|btExercisesWithVideoAndMusic|");
  // Each entry is column number, colon and condition, joined by "^". The characters &, < and > are
  // stored as numeric references, so > becomes &#62;.
  EXPECT_EQ(filters.storedFilter2(), "5:&#62;0:50:00&#38;&#60;=1:05:00^9:*4*");
  filters.clear();
  EXPECT_EQ(filters.storedFilterBt(), "btExercisesAllMin|btExercisesWithAll|btExercisesAllExerciseTypes|");
  // The free-training group filter is never stored; the rest keeps its "^".
  EXPECT_EQ(TExerciseFilters::storedFilter2({{kColGroup, "Free"}, {kColDuration, "=0:15:00"}}),
            "^5:=0:15:00");
  // An entry brings its own "^" unless it is first in the list. Skipping Free in the middle
  // therefore leaves one separator, while skipping it at the start, as above, leaves a leading
  // one.
  EXPECT_EQ(TExerciseFilters::storedFilter2({{kColDuration, "=0:15:00"}, {kColGroup, "Free"},
                                              {kColCode, "ab12"}}),
            "5:=0:15:00^10:ab12");
}

TEST_F(FilterGrid, TheStartPageKindsFilterTheirRowsAndTellWhatIsMissing) {
  struct TCase {
    TWizardKind kind;
    std::vector<TRow> rows;  // empty: the standard grid
    QStringList shown;
    int infoText;
    QString mark;
  };
  // Has no own workout, route or test, so those kinds come up empty, while free training finds its
  // row.
  const std::vector<TRow> noOwn{{"Tempo", "freeAudio\\Road", "Endurance", "0:45:00", "50", "/C:2P:X/", "tm01"},
                                {"Free Training", "Free", "Endurance", "0:15:00", "", "/C:1P:X/", ""}};
  const std::vector<TCase> cases{
      {TWizardKind::route, {}, {"Alpe"}, 0, "btExercisesOpenGPX"},
      {TWizardKind::structured, {}, {"Tempo", "Sprints", "Long ride"}, 0, "btExercisesOpenStruct"},
      {TWizardKind::ftpTest, {}, {"Ramp Test"}, 0, "btExercisesOpenFTP"},
      {TWizardKind::own, {}, {"Long ride"}, 0, "btExercisesOpenMy"},
      {TWizardKind::freeTraining, noOwn, {"Free Training"}, 0, "btExercisesAll"},
      // Nothing of the kind: the filter goes, own workouts have their own text,
      // the FTP test says nothing and the page goes on.
      {TWizardKind::own, noOwn, {"Tempo", "Free Training"}, 2277, ""},
      {TWizardKind::route, noOwn, {"Tempo", "Free Training"}, 2063, ""},
      {TWizardKind::ftpTest, noOwn, {"Tempo", "Free Training"}, 0, ""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    // An earlier case may have replaced the rows, so the standard grid is filled again by hand.
    if (!c.rows.empty()) fill(c.rows);
    else SetUp();
    // Without this the filter of the case before would still apply and narrow the rows of this
    // one.
    filters.reset();
    const TFilterOutcome outcome = filters.wizardFilter(c.kind, {});
    EXPECT_EQ(shown(), c.shown) << i;
    EXPECT_EQ(outcome.infoText, c.infoText) << i;
    EXPECT_EQ(filters.marks().type, c.mark) << i;
  }
  // The buttons' reset marks the "all" buttons and keeps the filter.
  filters.reset();
  filters.durationClick(TDurationButton::min60);
  // Sprints lasts 1:00:00 and is structured, so neither filter is taken back and both are still
  // set when the marks are reset.
  filters.wizardFilter(TWizardKind::structured, {});
  filters.resetMarks();
  EXPECT_EQ(filters.marks(), TFilterMarks());
  EXPECT_TRUE(filters.hasFilters());
}
