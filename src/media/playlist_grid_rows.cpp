/*
 * Turns a playlist into plain row data for a grid and works out the grid's sizes, keeping no state
 * between calls. rows() walks the list once and asks nameOf and colourOf for each entry's text and
 * colour while it adds up the running total. heightSize works out the scale that rows() reads from
 * the context to turn play time into row height. columnWidths is the base of leastGridWidth, which
 * in turn gives gridWidth its lower bound.
 */
#include "media/playlist_grid_rows.h"

#include "media/play_list.h"

#include "foundation/file_utils.h"
#include "foundation/string_utils.h"

#include <algorithm>

namespace {

// The name column's least width, and the room right of the columns kept
// for the vertical scroll bar.
constexpr int kPlayListLeastNameWidth = 100;
constexpr int kPlayListScrollBarRoom = 30;

QString playListDurationText(double seconds) {
  return TStringUtils::getDurationStr(seconds, true, false, false);
}

// Cuts after the last separator of either kind, whatever the platform. Without a separator both
// searches give -1, and mid(0) returns the whole string.
QString fileNameOnly(const QString& file) {
  const int cut = std::max(file.lastIndexOf(u'\\'), file.lastIndexOf(u'/'));
  return file.mid(cut + 1);
}

}  // namespace

QStringList TPlayListGridRows::headers() { return {"Name", "B", "T", "S", "D", "G", "Filename"}; }

QString TPlayListGridRows::nameOf(const QString& file, const TPlayListGridContext& c) {
  QString name;
  if (file.contains("https://") || file.contains("http://")) {
    name = file;
  } else {
    const QString bare = fileNameOnly(file);
    // Only the last dot ends the name: "a.b.mp4" is formatted as "a.b", and a name without a dot
    // goes in uncut.
    const int dot = bare.lastIndexOf(u'.');
    name = TPlayListUtils::formatName(dot >= 0 ? bare.left(dot) : bare, file).name;
  }
  // An empty device name has to be skipped, as contains() is true for an empty string and would
  // mark every row. The first device wins when both match.
  if (!c.externalDevice1.isEmpty() && file.contains(c.externalDevice1)) name += QChar(0xB9);
  else if (!c.externalDevice2.isEmpty() && file.contains(c.externalDevice2)) name += QChar(0xB2);
  return name;
}

// The order of the tests matters: a pause has no file to look for, and a web address can't be
// checked on disk, so neither may reach the missing colour. Without a fileExists callback nothing
// counts as missing. Whatever is neither audio nor image gets the video colour.
quint32 TPlayListGridRows::colourOf(const TPlayEntry& entry, const TPlayListGridContext& c) {
  if (entry.isPause()) return kPauseColour;
  const bool web = entry.filename.contains("https://") || entry.filename.contains("http://");
  if (!web && c.fileExists && !c.fileExists(entry.filename)) return kMissingColour;
  if (TFileUtils::isAudio(entry.filename)) return TPlayListUtils::getAudioColor();
  if (TFileUtils::isImage(entry.filename)) return TPlayListUtils::getImageColor();
  return TPlayListUtils::getVideoColor();
}

std::vector<TPlayListGridRow> TPlayListGridRows::rows(const TPlayList& list,
                                                      const TPlayListGridContext& c) {
  std::vector<TPlayListGridRow> result;
  double total = 0;
  for (int i = 0; i < list.count(); ++i) {
    const TPlayEntry& entry = *list[i];
    // Added before the row is built, so the total includes the row's own entry: durations of 60
    // and 30 show 60 and 90.
    total += entry.duration;
    TPlayListGridRow row;
    const QString bare = fileNameOnly(entry.filename);
    const int dot = bare.lastIndexOf(u'.');
    const TBPMEntry bpm =
        TPlayListUtils::formatName(dot >= 0 ? bare.left(dot) : bare, entry.filename);
    // The order must match TColumn and headers(), since cells are found by position alone. A
    // negative BPM leaves its cell blank, while 0 is printed.
    row.cells = {nameOf(entry.filename, c),
                 bpm.bpm < 0 ? QString() : QString::number(bpm.bpm),
                 dot >= 0 ? bare.mid(dot + 1) : QString(),
                 playListDurationText(entry.startPos),
                 playListDurationText(entry.duration),
                 playListDurationText(total),
                 entry.filename};
    row.colour = colourOf(entry, c);
    // At 2.5 pixels per second a 30 s entry becomes 75 pixels high. A 0 s entry still gets 1,
    // because a height of 0 would mean the default height.
    if (c.editor && !c.disableEditorHeight && c.heightSize > 0)
      row.height = std::max(1, int(entry.duration * c.heightSize + 0.5));
    result.push_back(std::move(row));
  }
  return result;
}

double TPlayListGridRows::heightSize(int defaultRowHeight,
                                     const std::vector<const TPlayList*>& lists,
                                     const std::vector<double>& legDurations) {
  // With a row height of 25 and a shortest entry of 10 s the result is 2.5, which gives that entry
  // exactly the default height. Null lists are skipped.
  double shortest = 300;
  auto take = [&shortest](double seconds) {
    if (seconds > 0) shortest = std::min(shortest, seconds);
  };
  for (const TPlayList* list : lists)
    for (int i = 0; list && i < list->count(); ++i) take((*list)[i]->duration);
  for (double seconds : legDurations) take(seconds);
  return double(defaultRowHeight) / shortest;
}

std::array<int, TPlayListGridRows::columnCount> TPlayListGridRows::columnWidths(
    bool list2, bool editor, bool allFunctionalities, double gridWidth) {
  std::array<int, columnCount> w{};
  w[bpm] = list2 ? 0 : 27;
  w[type] = 35;
  const int times = (allFunctionalities || editor) ? 50 : 0;
  w[start] = times;
  w[duration] = 50;
  w[total] = times;
  if (list2 && editor) w[start] = w[duration] = w[total] = 53;
  w[filename] = 0;
  const int others = w[bpm] + w[type] + w[start] + w[duration] + w[total];
  // For list 1 with all functionalities the others take 27 + 35 + 3 * 50 = 212, so a 400 wide grid
  // leaves 400 - 212 - 30 = 158 for the name.
  w[name] = std::max(kPlayListLeastNameWidth, int(gridWidth) - others - kPlayListScrollBarRoom);
  return w;
}

int TPlayListGridRows::leastGridWidth(bool list2, bool editor, bool allFunctionalities) {
  // Width 0 forces the name column down to its minimum. List 1 with all functionalities then needs
  // 30 + 212 + 100 = 342.
  const auto w = columnWidths(list2, editor, allFunctionalities, 0);
  int sum = kPlayListScrollBarRoom;
  for (int width : w) sum += width;
  return sum;
}

double TPlayListGridRows::gridWidth(double tabWidth, double tabHeight, double foldWidth,
                                    bool displayLeft, bool editor, bool allFunctionalities,
                                    double room) {
  // What a 16:9 area of the tab's height leaves beside it: 1920 by 900 gives 1920 - 1600 - 2 =
  // 318. On a narrower tab this can turn negative, and six fold widths take over.
  double width = std::max(tabWidth - tabHeight / 9 * 16 - 2, 6 * foldWidth);
  if (displayLeft || editor) {
    const double share = (allFunctionalities || editor) ? tabWidth / 4 : tabWidth / 6;
    width = std::max(share, 6 * foldWidth);
  }
  // Never narrower than the first list's columns, as far as the room
  // allows: a narrow page keeps every column in view rather than scrolling
  // the list across.
  const double least = std::min(double(leastGridWidth(false, editor, allFunctionalities)), room);
  return std::max(width, least);
}

bool TPlayListGridRows::moveEntry(TPlayList& list, int fromRow, int toRow,
                                  const QString& nameCell) {
  if (toRow < 1) toRow = 1;
  if (fromRow < 1 || fromRow > list.count() || toRow > list.count()) return false;
  if (nameCell.isEmpty() || fromRow == toRow) return false;
  // Grid rows count from 1 below the header, list entries from 0.
  list.move(fromRow - 1, toRow - 1);
  return true;
}

// The exists callback is called untested, so it must be set. It is asked about web addresses too,
// unlike the one in colourOf.
int TPlayListGridRows::findMissing(const TPlayList& list,
                                   const std::function<bool(const QString&)>& exists) {
  for (int i = 0; i < list.count(); ++i) {
    const QString& file = list[i]->filename;
    if (file.compare(TPlayEntry::kPause, Qt::CaseInsensitive) == 0) continue;
    if (!exists(file)) return i;
  }
  return -1;
}
