/*
 * Prepares what a downloads grid shows: its cells, column widths, row colours and the filters
 * behind its drop-downs. Durations live in the grid as text, written by durationText and read back
 * by durationSeconds whenever they are filtered. A filter passes through three steps:
 * dropDownValues offers the choices, filterCondition turns the chosen one into a condition, and
 * cellMatches tests that condition against a cell. Widths come from layoutColumns, which picks one
 * of three layouts by the grid's tag. Nothing is remembered between calls; the steps agree only
 * through the shared column numbers, bucket texts and condition syntax.
 */
#include "app/downloads/downloads_grid.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "ui/grid_model.h"

#include <QFileInfo>

#include <algorithm>
#include <numeric>

namespace TDownloadsGrid {

namespace {

const QStringList kGroupPrefixes = {"freeAudio\\", "freeMedia\\", "freeVideo\\", "noMedia\\"};
const QStringList kGroupSports = {"Triathlon", "Road", "MTB", "Kayak", "Rower", "Swim", "Ski"};

// upTo is the inclusive upper end in seconds, text the choice shown, and condition the same range
// in the syntax that termMatches reads.
struct TBucket {
  int upTo;
  const char* text;
  const char* condition;
};
// The order must stay ascending, as the first bucket that fits is taken. Each condition starts
// just above the previous upTo, so changing a limit means changing two rows. The minutes are
// padded to three digits so that sorting the texts also sorts the durations.
constexpr TBucket kBuckets[] = {
    {1800, "<=030 min", "<=0:30:00"},         {2400, "<=040 min", ">0:30:00&<=0:40:00"},
    {3000, "<=050 min", ">0:40:00&<=0:50:00"}, {3600, "<=060 min", ">0:50:00&<=1:00:00"},
    {4800, "<=080 min", ">1:00:00&<=1:20:00"}, {6000, "<=100 min", ">1:20:00&<=1:40:00"},
    {7200, "<=120 min", ">1:40:00&<=2:00:00"}, {9000, "<=150 min", ">2:00:00&<=2:30:00"},
    {10800, "<=180 min", ">2:30:00&<=3:00:00"}};
const char* const kOverBuckets = ">180 min";
const char* const kOverCondition = ">3:00:00";

QString two(int v) { return QString::number(v).rightJustified(2, '0'); }

// "<=a", ">a", "=a" or "=" (no duration) against a cell's seconds.
bool termMatches(const QString& term, const QString& cell) {
  if (term == "=") return durationSeconds(cell) <= 0;
  const int seconds = durationSeconds(cell);
  // The two-character operators must be tested first. Read as "<", the term "<=0:30:00" would
  // leave "=0:30:00", whose first part counts as 0, and a ride of exactly 30 minutes would no
  // longer match.
  if (term.startsWith("<=")) return seconds <= durationSeconds(term.mid(2));
  if (term.startsWith(">=")) return seconds >= durationSeconds(term.mid(2));
  if (term.startsWith('>')) return seconds > durationSeconds(term.mid(1));
  if (term.startsWith('<')) return seconds < durationSeconds(term.mid(1));
  if (term.startsWith('=')) return seconds == durationSeconds(term.mid(1));
  return cell == term;
}

}  // namespace

// Hours are not padded: 3725 gives "1:02:05". Negative values show as "0:00:00".
QString durationText(int seconds) {
  if (seconds < 0) seconds = 0;
  return QString::number(seconds / 3600) + ":" + two((seconds % 3600) / 60) + ":" + two(seconds % 60);
}

// Parts are taken from the right, so "10:30" is 630 seconds and "45" is 45. Empty text and parts
// that are not numbers count as 0.
int durationSeconds(const QString& text) {
  const QStringList parts = text.trimmed().split(':');
  int seconds = 0;
  for (const QString& part : parts) seconds = seconds * 60 + part.toInt();
  return seconds;
}

// New is tested first, so a changed cloud workout shows as new even when a workout file name is
// set.
QString statusText(const TDownloadExercise& entry) {
  if (entry.statusNew) return QStringLiteral("New");
  if (!entry.workoutfilename.isEmpty()) return QStringLiteral("Downloaded");
  return QStringLiteral("Update");
}

QString avText(const TDownloadExercise& entry) {
  if (entry.containsVideo && entry.containsAudio) return "A+V";
  if (entry.containsAudio) return "A";
  if (entry.containsVideo) return "V";
  return "-";
}

// Rows follow the order of the list, and column 15 stores the list index as text, so a row can
// still be traced to its entry from its cells.
void fill(TGridModel& grid, const TDownloadExerciseList& list) {
  mlog::info("Found " + QString::number(list.count()) + " exercises to download");
  grid.reset(list.count(), kColumns);
  const std::pair<int, const char*> headers[] = {
      {1019, "Name"}, {1117, "Status"}, {1118, "Date"},    {1119, "MB"},       {1020, "Group"},
      {1290, "A/V"},  {1021, "Author"}, {1022, "Level"},   {1023, "Type"},     {1024, "Duration"},
      {1025, "Comment"}, {1026, "Diagram"}};
  // Covers exactly the twelve pairs above; columns 12 and 13 hold only pictures and get no header
  // text here.
  for (int c = 0; c < 12; ++c) grid.setHeader(c, translation::get(headers[c].first, headers[c].second));
  grid.setHeader(14, "Code");
  grid.setHeader(15, "downloadExerciseListNr");
  const TGridModel::TColumnLook right{QColor(), Qt::AlignRight | Qt::AlignVCenter, false, false};
  grid.setColumnLook(3, right);
  grid.setColumnLook(kDurationColumn, right);
  for (int row = 0; row < list.count(); ++row) {
    const TDownloadExercise& e = *list[row];
    grid.setCell(row, 0, e.name);
    grid.setCell(row, 1, statusText(e));
    const TDateTime last = e.getLastUpdate();
    // An entry without a date gets an empty cell rather than the epoch's date.
    grid.setCell(row, 2, last > 0 ? TDateTimeUtils::toQDateTime(last).toString("yyyy-MM-dd") : QString());
    grid.setCell(row, 3, TStringUtils::getFileSizeString(e.getFileSize(), 1));
    grid.setCell(row, kGroupColumn, e.group);
    grid.setCell(row, kAVColumn, avText(e));
    grid.setCell(row, kAuthorColumn, e.author);
    grid.setCell(row, 7, e.getExerciseLevelStrTrans());
    grid.setCell(row, 8, e.getExerciseTypeStrTrans());
    grid.setCell(row, kDurationColumn, durationText(e.getDuration()));
    grid.setCell(row, kCommentColumn, e.comment);
    // The row number makes the picture name distinct for each diagram, while the two names below
    // are shared by the rows.
    if (!e.image.isEmpty()) grid.setPicture(row, 11, "Diagram:" + QString::number(row));
    grid.setPicture(row, 12, "WorkoutInfo");
    grid.setPicture(row, 13, e.workoutfilename.isEmpty() ? "Download" : "Choose");
    grid.setCell(row, 14, e.code);
    grid.setCell(row, 15, QString::number(row));
  }
}

// An empty author counts as own, so missing names alone do not keep the author column in a narrow
// grid.
bool isOwnAuthor(const QString& author) {
  const QString a = author.trimmed();
  return a.isEmpty() || a.compare("Spindora", Qt::CaseInsensitive) == 0 ||
         a.compare("Spindora Team", Qt::CaseInsensitive) == 0;
}

bool isPlatformTag(const QString& tag) {
  static const QStringList tags = {"TP", "TD", "TR", "IT", "SV", "PU", "2P", "FS", "TX", "AT", "HU", "XE"};
  return tags.contains(tag);
}

namespace {

int sum(const std::vector<int>& w) { return std::accumulate(w.begin(), w.end(), 0); }

// Sizes the columns up to count - 4 by content plus 5, gives the next two 70 each and leaves the
// last at width 0.
TLayout layoutPlatform(const TLayoutInput& in) {
  const int count = int(in.content.size());
  TLayout out;
  out.widths.assign(size_t(count), 0);
  int wide = -1;
  for (int c = 0; c <= count - 4; ++c) {
    out.widths[size_t(c)] = in.content[size_t(c)] + 5;
    // Ends up as the last column wider than half the grid, or stays -1 when there is none.
    if (out.widths[size_t(c)] > in.gridWidth / 2) wide = c;
  }
  out.widths[size_t(count - 3)] = 70;
  out.widths[size_t(count - 2)] = 70;
  int slack = in.gridWidth - sum(out.widths) - 35;
  if (slack < 0) {
    // One column bears the whole deficit: the wide one if found, else the first. It stops at 0, so
    // the total can still exceed the grid.
    int& shrink = out.widths[size_t(wide >= 0 ? wide : 0)];
    shrink = std::max(0, shrink + slack);
  } else if (slack > 30) {
    const int n = count;
    int grow = 5;
    // Takes the largest step that fits the count - 3 growing columns with one step to spare. With
    // 10 columns and a slack of 350, 60 needs more than 480, but 40 needs only more than 320;
    // seven columns grow by 40, which uses 280, and the remaining 70 go to the first column.
    for (int step : {60, 40, 20, 10}) {
      if (slack > step * n - 2 * step) {
        grow = step;
        slack -= step * n - 3 * step;
        break;
      }
    }
    if (grow == 5) slack -= 5 * n - 15;
    for (int c = 0; c <= count - 4; ++c) out.widths[size_t(c)] += grow;
    if (slack > 0) out.widths[0] += slack;
  }
  return out;
}

// Never shrinks: when the content is too wide, the widths stay as they are. Spare width goes out
// from the left in portions of up to 20, so a slack of 50 adds 20, 20 and 10.
TLayout layoutInfo(const TLayoutInput& in) {
  const int count = int(in.content.size());
  TLayout out;
  out.widths.assign(size_t(count), 0);
  out.widths[0] = 40;
  for (int c = 1; c <= count - 4; ++c) out.widths[size_t(c)] = std::max(50, in.content[size_t(c)]);
  out.widths[size_t(count - 3)] = 70;
  out.widths[size_t(count - 2)] = 70;
  int slack = in.gridWidth - sum(out.widths) - 35;
  for (int c = 0; c <= count - 4 && slack > 0; ++c) {
    const int add = std::min(20, slack);
    out.widths[size_t(c)] += add;
    slack -= add;
  }
  return out;
}

// Gives up width step by step until the columns fit. In a grid of 16 columns the three fixed
// widths belong to 11 (diagram), 12 (info) and 13 (download or choose), and the last two stay at
// 0.
TLayout layoutList(const TLayoutInput& in) {
  const int count = int(in.content.size());
  TLayout out;
  std::vector<int>& w = out.widths;
  w.assign(size_t(count), 0);
  for (int c = 0; c <= count - 6; ++c) w[size_t(c)] = in.content[size_t(c)];
  w[size_t(count - 3)] = 70;
  w[size_t(count - 4)] = 70;
  w[size_t(count - 5)] = 180;
  if (!in.allFunctionalities) w[size_t(count - 4)] = 0;
  // Captures the widths by reference and sums them anew on each call, so each step below sees what
  // the earlier ones freed.
  const auto slack = [&] { return in.gridWidth - sum(w) - 35; };
  const bool foreignAuthor =
      std::any_of(in.authors.begin(), in.authors.end(), [](const QString& a) { return !isOwnAuthor(a); });
  // The author column goes first if it names nobody but the own team; otherwise it survives until
  // the A/V column has been dealt with.
  if (slack() < 0 && !foreignAuthor) w[kAuthorColumn] = 0;
  const bool avDiffers = in.avTexts.size() > 1 &&
                         std::any_of(in.avTexts.begin() + 1, in.avTexts.end(),
                                     [&](const QString& t) { return t != in.avTexts.first(); });
  if (!avDiffers) w[kAVColumn] = 0;
  if (slack() < 0) w[kAuthorColumn] = 0;
  if (slack() < 0) w[2] = 0;
  if (slack() < 0) {
    // In a grid 1000 wide, a name column of 300 is above the limit of 250, so it wraps and shrinks
    // to 165.
    out.wrapName = w[0] > in.gridWidth / 4;
    if (out.wrapName) w[0] = w[0] * 55 / 100;
  }
  if (slack() < 0) {
    const int deficit = -slack();
    int& comment = w[kCommentColumn];
    if (comment > deficit) {
      comment -= deficit;
      // A comment squeezed below 70 takes over the info column's width: 200 with a deficit of 150
      // leaves 50, and the info column's 70 bring it to 120, which wraps.
      if (comment < 70) {
        comment += w[size_t(count - 4)];
        w[size_t(count - 4)] = 0;
      }
      out.wrapComment = comment > 70;
    } else {
      // The comment cannot cover the deficit, so it is dropped entirely; the info column follows
      // only if that is still not enough.
      comment = 0;
      if (slack() < 0) w[size_t(count - 4)] = 0;
    }
  }
  // The status column stays only if some row has another status, such as "Update". As this comes
  // after the shrinking, its width is free for the columns below.
  if (std::none_of(in.statuses.begin(), in.statuses.end(),
                   [](const QString& s) { return s != "New" && s != "Downloaded"; }))
    w[1] = 0;
  int rest = slack();
  for (int c = 0; c <= count - 5 && rest > 0; ++c) {
    // A column hidden above must not reappear through the spare width.
    if (w[size_t(c)] == 0) continue;
    const int add = std::min(20, rest);
    w[size_t(c)] += add;
    rest -= add;
  }
  return out;
}

}  // namespace

TLayout layoutColumns(const TLayoutInput& in) {
  // The layouts count back from the last column by up to six places, so a smaller grid simply
  // keeps its content widths.
  if (in.content.size() < 6) return {in.content, false, false};
  if (isPlatformTag(in.tag)) return layoutPlatform(in);
  if (in.tag == "INFO") return layoutInfo(in);
  return layoutList(in);
}

// An invalid colour in look means leave as it is, for the text and for each of the two row colours
// separately.
void applyLook(TGridModel& grid, const QString& tag, bool dropDownsOn, const TLook& look) {
  if (look.font.isValid()) grid.setTextColour(look.font);
  for (int row = 0; row < grid.rowCount(); ++row) {
    const int designerRow = row + 1;  // the header is the designer's row 0
    // The code grid without drop-downs is striped in pairs, which are model rows 2, 3, 6 and 7;
    // otherwise every second row from model row 1 is alternate.
    const bool alternate = tag == "CODE" && !dropDownsOn
                               ? designerRow == 3 || designerRow == 4 || designerRow == 7 || designerRow == 8
                               : designerRow % 2 == 0;
    const QColor& colour = alternate ? look.alternate : look.standard;
    if (colour.isValid()) grid.setRowColour(row, colour);
  }
}

int cellFontSize(int windowWidth) { return windowWidth < 1200 ? 12 : 14; }

// Limits are inclusive: 1800 seconds gives "<=030 min", 1801 gives "<=040 min".
QString durationBucket(int seconds) {
  if (seconds <= 0) return "-";
  for (const TBucket& b : kBuckets)
    if (seconds <= b.upTo) return b.text;
  return kOverBuckets;
}

QStringList dropDownValues(int column, const QStringList& cells) {
  QStringList values;
  if (column == kGroupColumn) {
    for (const QString& group : cells) {
      if (group.isEmpty()) continue;
      values << group;
      // Adds the parent groups as choices: "freeVideo\Road\Alps" also offers "freeVideo" and
      // "freeVideo\Road". The trailing backslash is cut because cellMatches adds it again when it
      // looks for subgroups.
      for (const QString& prefix : kGroupPrefixes) {
        if (!group.startsWith(prefix)) continue;
        values << prefix.chopped(1);
        for (const QString& sport : kGroupSports)
          if (group.startsWith(prefix + sport)) values << prefix + sport;
      }
    }
    values.removeDuplicates();
    values.sort();
  } else if (column == kDurationColumn) {
    bool over = false;
    for (const QString& cell : cells) {
      const QString bucket = durationBucket(durationSeconds(cell));
      if (bucket == kOverBuckets) over = true;
      else values << bucket;
    }
    values.removeDuplicates();
    values.sort();
    if (over) values << kOverBuckets;
  } else if (column == 11 || column == 12 || column == 13) {
    // Picture columns have no text to filter by, so they do not even get "(All)".
    return {};
  } else {
    for (const QString& cell : cells)
      if (!cell.isEmpty()) values << cell;
    values.removeDuplicates();
    values.sort();
  }
  // Added after sorting so that it stays the first choice.
  values.prepend("(All)");
  return values;
}

QString filterCondition(int column, QString value) {
  if (value == "(All)") return {};
  // The trailing star makes cellMatches compare only the beginning, ignoring case.
  if (column == kAuthorColumn) return value + "*";
  if (column != kDurationColumn) return value;
  // The quotes come off first, so that a quoted bucket text is still found in the table below.
  if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
  if (value == "*") return {};
  if (value == "-") return "=";
  for (const TBucket& b : kBuckets)
    if (value == b.text) return b.condition;
  if (value == kOverBuckets) return kOverCondition;
  // Text that is no known choice passes through, so a typed condition such as "<1:00:00" works as
  // well.
  return value;
}

bool cellMatches(int column, const QString& condition, const QString& cell) {
  if (condition.isEmpty()) return true;
  if (column == kDurationColumn) {
    // All terms must hold: "0:35:00" meets ">0:30:00&<=0:40:00" because 2100 lies above 1800 and
    // not above 2400.
    for (const QString& term : condition.split('&'))
      if (!termMatches(term, cell)) return false;
    return true;
  }
  if (condition.endsWith('*')) return cell.startsWith(condition.chopped(1), Qt::CaseInsensitive);
  // A group matches its own subgroups.
  if (column == kGroupColumn) return cell == condition || cell.startsWith(condition + "\\");
  return cell == condition;
}

// Reads lines of the form key|value. A missing file gives an empty map, and a read error is logged
// instead of passed on.
QMap<QString, QString> readDownloadedFiles(const QString& filename) {
  QMap<QString, QString> record;
  if (!QFileInfo(filename).isFile()) return record;
  try {
    for (const QString& line : TFileUtils::readFileUTF8(filename)) {
      const qsizetype bar = line.indexOf('|');
      if (bar < 0) continue;
      const QString key = TStringUtils::replaceSpecialCharactersFromXML(line.left(bar));
      // The first line for a key wins. Only the first bar separates, so the value may contain
      // further bars.
      if (!record.contains(key)) record.insert(key, line.mid(bar + 1));
    }
  } catch (const std::exception& e) {
    mlog::error("Can´t read " + filename + ": " + e.what());
  }
  return record;
}

}  // namespace TDownloadsGrid
