/*
 * Turns clicks, choices and searches into column conditions for the workout grid and keeps the
 * button marks and the content type in step with them. The usual path is to remove the old
 * condition of a column, add the new one, count the rows that still pass and take the condition
 * back if none do. The returned TFilterOutcome tells the caller which message to show and what to
 * do with the hint. The rest builds the strings under which filters are stored and the values
 * offered in the column drop-downs.
 */
#include "app/library/exercise_filters.h"

#include "app/library/exercise_grid.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "ui/grid_model.h"

#include <array>

namespace {

using THint = TFilterOutcome::THint;

// These numbers are returned as infoText, where 0 means no message. wizardFilter also compares
// with this one to recognise a failed type filter.
constexpr int kNoFittingExercise = 2063;
constexpr int kFtpTestsWithoutMedia = 2278;
constexpr int kNoOwnExercise = 2277;

// Conditions on the duration column, by button.
constexpr std::array<const char*, 6> kDurationConditions{
    "", ">0:40:00&<=0:50:00", ">0:50:00&<=1:05:00", ">1:05:00&<=1:25:00",
    ">1:25:00&<=1:45:00", ">1:45:00&<=2:15:00"};
// The names the stored key "ExercisesFilterBt" gives the duration buttons.
constexpr std::array<const char*, 6> kDurationKeys{
    "btExercisesAllMin|", "btExercises45Min|", "btExercises60Min|", "btExercises80Min|",
    "btExercises100Min|", "btExercises120Min|"};

// filterSelect compares with this very text to remove a filter, so the lists must offer it
// unchanged.
const QString kAll = QStringLiteral("(All)");
const QString kAllTypes = QStringLiteral("btExercisesAll");

// Removes one enclosing pair of quotes. The length check keeps a single quote character from
// counting as both ends.
QString unquoted(QString text) {
  if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
    text = text.mid(1, text.size() - 2);
  return text;
}

// The drop-down's list: sorted, "(All)" first.
QStringList sortedWithAll(QStringList values) {
  values.sort();
  values.prepend(kAll);
  return values;
}

// The limits rise, so the first one that fits is the narrowest: 2700 seconds pass 1800 and 2400
// and land in "<=050 min". The leading zeros make the names sort by length of time. classCondition
// looks these names up, so both tables must change together.
QString durationClass(int seconds) {
  if (seconds <= 0) return QStringLiteral("-");
  constexpr std::array<std::pair<int, const char*>, 9> kClasses{{
      {1800, "<=030 min"}, {2400, "<=040 min"}, {3000, "<=050 min"}, {3600, "<=060 min"},
      {4800, "<=080 min"}, {6000, "<=100 min"}, {7200, "<=120 min"}, {9000, "<=150 min"},
      {10800, "<=180 min"}}};
  for (const auto& [limit, name] : kClasses)
    if (seconds <= limit) return QLatin1String(name);
  return QStringLiteral(">180 min");
}

// The smallest limit that holds the value names the class: 55 gives "<=60". Zero and negative
// values share "-".
QString tssClass(int tss) {
  if (tss <= 0) return QStringLiteral("-");
  for (int limit : {20, 40, 60, 80, 100})
    if (tss <= limit) return "<=" + QString::number(limit);
  return QStringLiteral(">100");
}

// Offers the parts of a group path besides the path itself: "freeVideo\MTB\Alps" adds "freeVideo",
// "freeVideo\MTB" and the full text. "My" is offered as soon as there is a cell at all.
QStringList groupValues(const QStringList& cells) {
  QStringList list;
  static const QStringList kMediaFolders{"freeAudio", "freeMedia", "freeVideo", "noMedia"};
  static const QStringList kSports{"Triathlon", "Road", "MTB", "Kayak", "Rower", "Swim", "Ski"};
  for (const QString& value : cells) {
    TStringUtils::addNew(list, QStringLiteral("My"));
    // The search starts at index 1, so a week folder counts only below another folder.
    if (value.indexOf(QLatin1String("\\Week_"), 1) > 0) TStringUtils::addNew(list, QStringLiteral("Week"));
    for (const QString& folder : kMediaFolders) {
      if (!value.startsWith(folder + u'\\')) continue;
      TStringUtils::addNew(list, folder);
      for (const QString& sport : kSports)
        if (value.startsWith(folder + u'\\' + sport)) TStringUtils::addNew(list, folder + u'\\' + sport);
    }
    if (!value.isEmpty()) TStringUtils::addNew(list, value);
  }
  return sortedWithAll(list);
}

}  // namespace

TExerciseFilters::TExerciseFilters(const TGridModel& grid, TDisplayExerciseType& contentType)
    : grid(grid), contentType(contentType) {}

void TExerciseFilters::reset() {
  items.clear();
  marks_ = TFilterMarks();
  contentType = TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE;
}

// Counts against the current items, so a new condition must already be in the list when this is
// called.
int TExerciseFilters::rowsLeft() const { return TGridFilterMatcher::passingRows(grid, items); }

void TExerciseFilters::setContentType(TDisplayExerciseType type) { contentType = type; }

TFilterOutcome TExerciseFilters::durationClick(TDurationButton button) {
  // A click replaces the former duration; two ranges left on the column together could exclude
  // each other.
  TGridFilterMatcher::removeColumn(items, kColDuration);
  const int index = int(button);
  if (button == TDurationButton::all) {
    marks_.duration = 0;
    return {0, THint::shortList, false};
  }
  // The button's position selects the condition, so button 2 filters by ">0:50:00&<=1:05:00".
  // Position 0 has returned above and needs none.
  items.push_back({kColDuration, QLatin1String(kDurationConditions[size_t(index)])});
  marks_.duration = index;
  if (rowsLeft() > 0) return {};
  // Nothing that long: the duration filter is taken back, the marks stay.
  TGridFilterMatcher::removeColumn(items, kColDuration);
  return {kNoFittingExercise, THint::hide, false};
}

// Music and video switch separately. Starting from all, music gives "*4* | *2*", video then gives
// "*4*" for both, music again leaves "*4* | *3*", and a last click on video returns to all.
TFilterOutcome TExerciseFilters::mediaToggle(TMediaButton button) {
  bool music = false;
  bool video = false;
  if (button != TMediaButton::all) {
    if (const TGridFilterItem* item = TGridFilterMatcher::itemOn(items, kColContent)) {
      // The present state is read from the condition, not from the marks: a 3 means video, a 4
      // without a 2 means both, and a 2 means music. The 3 has to be tested first, because "*4* |
      // *3*" also holds a 4 without a 2.
      const QString& c = item->condition;
      if (c.contains(u'3')) video = true;
      else if (c.contains(u'4') && !c.contains(u'2')) music = video = true;
      else if (c.contains(u'2')) music = true;
    }
  }
  // Removed only now, because the state above was read from this condition.
  TGridFilterMatcher::removeColumn(items, kColContent);
  const bool pressedMusic = button == TMediaButton::music;
  const bool pressedVideo = button == TMediaButton::video;
  if (button == TMediaButton::all || (music && !video && pressedMusic) ||
      (video && !music && pressedVideo)) {
    // Switching off the only active medium ends up here too, so there is no state with neither
    // music nor video that differs from "all".
    setContentType(TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE);
    marks_.mediaAll = true;
    marks_.music = marks_.video = false;
    return {0, THint::shortList, false};
  }
  QString condition;
  TDisplayExerciseType type;
  if (pressedVideo) {
    // With both on, a click on video switches it off and music remains. The branch for the music
    // button below mirrors these three cases.
    if (music && video) {
      condition = "*4* | *2*", type = TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_AUDIO;
      marks_.video = false;
    } else if (music) {
      condition = "*4*", type = TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_BOTH;
      marks_.video = true, marks_.mediaAll = false;
    } else {
      condition = "*4* | *3*", type = TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_VIDEO;
      marks_.video = true, marks_.mediaAll = false;
    }
  } else {
    if (music && video) {
      condition = "*4* | *3*", type = TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_VIDEO;
      marks_.music = false;
    } else if (video) {
      condition = "*4*", type = TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_BOTH;
      marks_.music = true, marks_.mediaAll = false;
    } else {
      condition = "*4* | *2*", type = TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_AUDIO;
      marks_.music = true, marks_.mediaAll = false;
    }
  }
  items.push_back({kColContent, condition});
  setContentType(type);
  if (rowsLeft() > 0) return {};
  return takeBackMedia();
}

// Shared by mediaToggle and mediaChoice. It goes back to "all" and not to the media chosen before
// the click.
TFilterOutcome TExerciseFilters::takeBackMedia() {
  // Nothing with these media: the filter goes and the rows show the variant
  // of "all" again, as the marks say.
  TGridFilterMatcher::removeColumn(items, kColContent);
  marks_.mediaAll = true;
  marks_.music = marks_.video = false;
  setContentType(TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE);
  return {kNoFittingExercise, THint::hide, false};
}

// Sets the media outright instead of toggling them: 0 or less is all, 1 music, 2 video, and a
// higher index both. Both marks are therefore written in each case.
TFilterOutcome TExerciseFilters::mediaChoice(int index) {
  TGridFilterMatcher::removeColumn(items, kColContent);
  if (index <= 0) return mediaToggle(TMediaButton::all);
  switch (index) {
    case 1:
      items.push_back({kColContent, QStringLiteral("*4* | *2*")});
      setContentType(TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_AUDIO);
      marks_.music = true, marks_.video = false;
      break;
    case 2:
      items.push_back({kColContent, QStringLiteral("*4* | *3*")});
      setContentType(TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_VIDEO);
      marks_.music = false, marks_.video = true;
      break;
    default:
      items.push_back({kColContent, QStringLiteral("*4*")});
      setContentType(TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_BOTH);
      marks_.music = marks_.video = true;
      break;
  }
  marks_.mediaAll = false;
  if (rowsLeft() > 0) return {};
  return takeBackMedia();
}

TFilterOutcome TExerciseFilters::typeClick(const TTypeChoiceItem& item,
                                           const QStringList& favouriteCodes) {
  // A type may filter by group, type or code, so all three columns are emptied before the new
  // choice; otherwise conditions of two types would add up.
  for (int column : {int(kColGroup), int(kColType), int(kColCode)})
    TGridFilterMatcher::removeColumn(items, column);
  const bool textObject = !item.textObject.isEmpty();
  if (textObject) {
    // A plan, the favourites or the group sessions stand alone.
    items.clear();
    marks_ = TFilterMarks();
    // No type button stands for such an entry, so none may stay marked.
    marks_.type.clear();
    setContentType(TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE);
  } else if (item.button == kAllTypes || item.button.isEmpty()) {
    marks_.type = kAllTypes;
    return {0, THint::shortList, false};
  } else {
    marks_.type = item.button;
  }
  // Kept in a list of its own, so that a failed choice can remove the columns it filled.
  const TGridFilter added = TExerciseTypeChoice::filterFor(item, favouriteCodes);
  items.insert(items.end(), added.begin(), added.end());
  const bool ftpTests = item.button == QLatin1String("btExercisesOpenFTP");
  if (rowsLeft() > 0) {
    if (ftpTests) return {0, THint::hide, true};
    return {0, item.button == QLatin1String("btExercisesOpenMy") ? THint::shortListOwn : THint::shortList,
            true};
  }
  // The tests come without media: a media filter gives way to them.
  if (ftpTests && TGridFilterMatcher::hasColumn(items, kColContent)) {
    TGridFilterMatcher::removeColumn(items, kColContent);
    marks_.mediaAll = true;
    marks_.music = marks_.video = false;
    setContentType(TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE);
    if (rowsLeft() > 0) return {kFtpTestsWithoutMedia, THint::hide, false};
  }
  // Nothing of this type: what the type added is taken back.
  for (const TGridFilterItem& a : added) TGridFilterMatcher::removeColumn(items, a.column);
  marks_.type.clear();
  return {kNoFittingExercise, THint::hide, false};
}

QString TExerciseFilters::wizardButton(TWizardKind kind) {
  switch (kind) {
    case TWizardKind::ftpTest: return QStringLiteral("btExercisesOpenFTP");
    case TWizardKind::own: return QStringLiteral("btExercisesOpenMy");
    case TWizardKind::structured: return QStringLiteral("btExercisesOpenStruct");
    case TWizardKind::route: return QStringLiteral("btExercisesOpenGPX");
    case TWizardKind::freeTraining: break;
  }
  return {};
}

// Apart from free training, a wizard choice runs as a click on the matching type button, so the
// same marks and fallbacks apply.
TFilterOutcome TExerciseFilters::wizardFilter(TWizardKind kind, const QStringList& favouriteCodes) {
  if (kind == TWizardKind::freeTraining) {
    // The library always holds the free training; no button shows it.
    items.push_back({kColGroup, QStringLiteral("\"Free\"")});
    return {0, THint::hide, true};
  }
  TFilterOutcome outcome = typeClick({{}, wizardButton(kind), {}}, favouriteCodes);
  // Only the general message is exchanged: own workouts get their own text, FTP tests get none,
  // and structured workouts and routes keep it.
  if (outcome.infoText == kNoFittingExercise) {
    if (kind == TWizardKind::own) outcome.infoText = kNoOwnExercise;
    else if (kind == TWizardKind::ftpTest) outcome.infoText = 0;
  }
  return outcome;
}

// Translates a class name from the drop-down into the range between it and the class below: "<=060
// min" becomes ">0:50:00&<=1:00:00". Without the lower bound the shorter workouts would show as
// well.
QString TExerciseFilters::classCondition(int column, const QString& chosen) {
  const QString text = unquoted(chosen);
  if (text == QLatin1String("-")) return QStringLiteral("=");
  if (column == kColDuration) {
    constexpr std::array<std::pair<const char*, const char*>, 10> kMap{{
        {"<=030 min", "<=0:30:00"}, {"<=040 min", ">0:30:00&<=0:40:00"},
        {"<=050 min", ">0:40:00&<=0:50:00"}, {"<=060 min", ">0:50:00&<=1:00:00"},
        {"<=080 min", ">1:00:00&<=1:20:00"}, {"<=100 min", ">1:20:00&<=1:40:00"},
        {"<=120 min", ">1:40:00&<=2:00:00"}, {"<=150 min", ">2:00:00&<=2:30:00"},
        {"<=180 min", ">2:30:00&<=3:00:00"}, {">180 min", ">3:00:00"}}};
    for (const auto& [name, condition] : kMap)
      if (text == QLatin1String(name)) return QLatin1String(condition);
    return chosen;
  }
  // "<=20" and ">100" are missing from the table because they already read as conditions and are
  // returned as they are.
  if (column == kColTSS) {
    constexpr std::array<std::pair<const char*, const char*>, 4> kMap{{
        {"<=40", ">20&<=40"}, {"<=60", ">40&<=60"}, {"<=80", ">60&<=80"}, {"<=100", ">80&<=100"}}};
    for (const auto& [name, condition] : kMap)
      if (text == QLatin1String(name)) return QLatin1String(condition);
    return text;
  }
  return chosen;
}

// Applies a drop-down choice and returns whether the column is filtered afterwards; "(All)" and
// "*" remove its condition.
bool TExerciseFilters::filterSelect(int column, const QString& text) {
  mlog::info("sgExercises.FilterSelect " + QString::number(column) + " " + text);
  if (text == kAll || text == QLatin1String("*")) {
    TGridFilterMatcher::removeColumn(items, column);
    return false;
  }
  QString condition;
  if (column == kColName) {
    // A name filter stands alone.
    items.clear();
    condition = u'"' + unquoted(text) + u'"';
  } else if (column == kColGroup) {
    // The stars let a part of the path match, which the list offers too: "Week" becomes "*Week*".
    condition = u'*' + unquoted(text) + u'*';
  } else if (column == kColDuration || column == kColTSS) {
    condition = classCondition(column, text);
  } else {
    // Quotes are taken off before they are added, so text that arrives quoted is not quoted twice.
    condition = u'"' + unquoted(text) + u'"';
  }
  TGridFilterMatcher::removeColumn(items, column);
  items.push_back({column, condition});
  return true;
}

void TExerciseFilters::search(const QString& text) {
  // An earlier search may have ended as a code condition, see below. It has to go first, or the
  // new name would be looked for only among that code's rows.
  if (TGridFilterMatcher::hasColumn(items, kColCode)) {
    TGridFilterMatcher::removeColumn(items, kColCode);
    TGridFilterMatcher::removeColumn(items, kColName);
  } else {
    TGridFilterMatcher::removeColumn(items, kColName);
  }
  // An empty search just removes the old one.
  if (text.isEmpty()) return;
  items.push_back({kColName, u'*' + text + u'*', false, false});
  if (rowsLeft() > 0) return;
  // No name fits: the text may be a workout code.
  TGridFilterMatcher::removeColumn(items, kColName);
  // This condition stays even if no code fits either; the grid is then empty and no message is
  // returned.
  items.push_back({kColCode, text, false, false});
}

// Works on the filter passed in, whose name hides the member. Each item becomes
// "column:condition", with ^ between items.
QString TExerciseFilters::storedFilter2(const TGridFilter& items) {
  QString value;
  for (size_t i = 0; i < items.size(); ++i) {
    const QString item = QString::number(items[i].column) + u':' + items[i].condition;
    if (item == QLatin1String("1:Free")) continue;
    if (i > 0) value += u'^';
    value += item;
  }
  // Escaped as a whole at the end, since conditions such as ">0:40:00&<=0:50:00" are full of
  // characters that XML reserves.
  return TStringUtils::replaceSpecialCharactersForXML(value);
}

// Writes the marks in the fixed order duration, media, type, each closed by a bar. 60 minutes with
// music and all types gives "btExercises60Min|btExercisesWithMusic|btExercisesAllExerciseTypes|".
QString TExerciseFilters::storedFilterBt() const {
  QString value;
  // The stored keys are spelled with "Min", unlike the object names of the bar's buttons, so one
  // cannot stand in for the other.
  if (marks_.duration >= 0 && marks_.duration < int(kDurationKeys.size()))
    value += QLatin1String(kDurationKeys[size_t(marks_.duration)]);
  if (marks_.mediaAll) value += QStringLiteral("btExercisesWithAll|");
  else if (marks_.music && marks_.video) value += QStringLiteral("btExercisesWithVideoAndMusic|");
  else if (marks_.video) value += QStringLiteral("btExercisesWithVideo|");
  else if (marks_.music) value += QStringLiteral("btExercisesWithMusic|");
  // "All types" is stored under a key of its own; other types use their button name. Without a
  // type mark nothing is added.
  if (marks_.type == kAllTypes) value += QStringLiteral("btExercisesAllExerciseTypes|");
  else if (!marks_.type.isEmpty()) value += marks_.type + u'|';
  return value;
}

bool TExerciseFilters::hasDropDown(int column, bool groupShown) {
  if (column == kColMedia || column == kColDiagram || column == kColChoose) return false;
  if (column == kColGroup) return groupShown;
  // Compares column numbers, so it relies on the filterable columns lying between kColName and
  // kColTSS.
  return column >= kColName && column <= kColTSS;
}

QStringList TExerciseFilters::dropDownValues(int column, const QStringList& cells) {
  if (column == kColDiagram || column == kColChoose) return {};
  if (column == kColGroup) return groupValues(cells);
  // Durations and TSS values are grouped into classes, as a list of each single value would be
  // long. filterSelect turns the chosen class back into a range.
  if (column == kColDuration || column == kColTSS) {
    QStringList classes;
    for (const QString& cell : cells) {
      const QString c = column == kColDuration
                            ? durationClass(TStringUtils::getDurationSeconds(cell))
                            : tssClass(TStringUtils::myStrToInt(cell, 0));
      if (!classes.contains(c)) classes << c;
    }
    // Sorted before "(All)" is put in front, so that it stays the first entry.
    classes.sort();
    // ">180 min" sorts last already ("-" < "<" < ">").
    classes.prepend(kAll);
    return classes;
  }
  QStringList values;
  for (const QString& cell : cells)
    if (!values.contains(cell)) values << cell;
  return sortedWithAll(values);
}
