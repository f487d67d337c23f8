/*
 * Turns the group session's grid into texts and colours of the session table. Outside a race,
 * paintTable mirrors the grid cell for cell. For a race, raceLanes first works out who leads, who
 * has arrived and which lane a row belongs to, and paintRaceTable then writes that result. The
 * lanes point back into the grid by row index, so both calls must get the same grid. No state is
 * kept here between passes; what stays from one pass to the next stays in the table itself.
 */
#include "app/group/group_session_painter.h"

#include "online/group/group_session_codec.h"
#include "ui/grid_model.h"

#include <QColor>
#include <QStringList>

#include <algorithm>
#include <set>

namespace {

// A negative value gives an invalid QColor, meaning no colour. Opaque colours such as 0xFF7FFF00
// are positive only because the value is 64 bits wide, so they must not pass through a signed
// 32-bit integer.
QColor argb(qint64 colour) {
  return colour < 0 ? QColor() : QColor::fromRgba(QRgb(quint32(colour)));
}

// Joins the digits wherever they stand, so "A1 b2" gives 12. Without a digit the result is -1,
// which raceLanes drops as it does 0.
int laneDigits(const QString& text) {
  QString digits;
  for (const QChar c : text)
    if (c.isDigit()) digits += c;
  return digits.isEmpty() ? -1 : digits.toInt();
}

// A new number of rows: the headers the join set stay.
void resetKeepingHeaders(TGridModel& table, int rows, int columns) {
  // The headers are read before the reset, and only for columns that both the old and the new size
  // have.
  QStringList headers;
  for (int c = 0; c < std::min(table.columnCount(), columns); ++c) headers << table.header(c);
  table.reset(rows, columns);
  for (int c = 0; c < int(headers.size()); ++c) table.setHeader(c, headers[c]);
}

}  // namespace

void TGroupSessionPainter::paintTable(const TRiderGroupSessionGrid& grid, TGridModel& table) {
  const int rows = int(grid.rows.size());
  if (table.rowCount() != rows || table.columnCount() != kColumns) resetKeepingHeaders(table, rows, kColumns);
  for (int r = 0; r < rows; ++r) {
    const TGroupGridRow& row = grid.rows[size_t(r)];
    const qint64 nameColour = row.cells.empty() ? -1 : row.cells[0].color;
    for (int c = 0; c < kColumns; ++c) {
      if (c >= int(row.cells.size())) {
        // Cells the row does not have are emptied, or texts of an earlier pass would remain.
        table.setCell(r, c, QString());
        table.setCellColour(r, c, QColor());
        continue;
      }
      const TGroupGridCell& cell = row.cells[size_t(c)];
      table.setCell(r, c, cell.text);
      const qint64 colour = cell.color == TGroupSessionCodec::kNoColourValue ? nameColour : cell.color;
      table.setCellColour(r, c, argb(colour));
    }
  }
}

TRaceLanes TGroupSessionPainter::raceLanes(const TRiderGroupSessionGrid& grid, bool eventRace) {
  TRaceLanes result;
  // An arrived rider's distance is -2 and cannot raise the leader, so the value stays 0 until
  // someone on the way has covered a metre.
  for (const TGroupGridRow& row : grid.rows)
    if (row.cells.size() > 4 && row.cells[3].value > 0) result.leader = std::max(result.leader, row.cells[3].value);
  // The model ends with its separator and status rows: they take no lane.
  const size_t participants = grid.rows.size() >= 2 ? grid.rows.size() - 2 : 0;
  for (size_t i = 0; i < participants; ++i) {
    const TGroupGridRow& row = grid.rows[i];
    if (row.cells.size() < 5) continue;
    TRaceLane lane;
    lane.row = int(i);
    // Outside an event, row 0 takes lane 1. In an event the name decides, so lanes may have gaps
    // and need not follow the row order.
    lane.lane = eventRace ? laneDigits(row.cells[0].text) : int(i) + 1;
    if (lane.lane < 1) continue;
    const int d = row.cells[3].value;
    // Riders level with the leader share his colour. With the leader at 0 that holds for those
    // with status 3 or more who stand at 0 metres.
    if (row.userStatus >= 3 && d >= 0 && d >= result.leader) lane.colour = kLeaderColour;
    else if (row.userStatus >= 3 && d == -2) lane.colour = kArrivedColour;
    else lane.colour = row.cells[0].color;
    // The second value of the distance cell changes its meaning here: the finish time once
    // arrived, the pace while on the way. Other negative distances leave metres at -1 and the text
    // empty.
    if (d == -2) {
      lane.arrived = true;
      lane.finishMs = row.cells[3].value2;
      lane.distanceText = row.cells[3].text;
    } else if (d >= 0) {
      lane.metres = d;
      lane.paceClass = row.cells[3].value2;
      // With the leader at 500 m, a rider at 480 m shows "-20m" and the leader himself "500m".
      lane.distanceText = d < result.leader ? "-" + QString::number(result.leader - d) + "m" : QString::number(d) + "m";
    }
    result.lanes.push_back(lane);
  }
  // The pointers reach into result.lanes, which must not grow from here on. Sorting them gives out
  // the places while the lanes keep their row order.
  std::vector<TRaceLane*> arrived;
  for (TRaceLane& lane : result.lanes)
    if (lane.arrived) arrived.push_back(&lane);
  std::stable_sort(arrived.begin(), arrived.end(), [](const TRaceLane* a, const TRaceLane* b) {
    if (a->finishMs != b->finishMs) return a->finishMs < b->finishMs;
    // Equal times still get different places. The lane numbers are compared as text, so lane 10
    // comes before lane 2.
    return QString::number(a->lane) < QString::number(b->lane);
  });
  for (size_t p = 0; p < arrived.size(); ++p) arrived[p]->place = int(p) + 1;
  result.arrivals = int(arrived.size());
  return result;
}

void TGroupSessionPainter::paintRaceTable(const TRiderGroupSessionGrid& grid, const TRaceLanes& lanes,
                                          bool eventRace, TGridModel& table) {
  // Lane n is data row n - 1 (the header row is the table's own).
  int rows = table.rowCount();
  // The highest lane sets the size: lanes 2 and 6 need six rows. The table is not made smaller
  // here.
  for (const TRaceLane& lane : lanes.lanes) rows = std::max(rows, lane.lane);
  if (table.columnCount() != kColumns) resetKeepingHeaders(table, rows, kColumns);
  else if (rows > table.rowCount()) {
    // Keeps the names the race scene wrote when the table only grows.
    if (table.rowCount() == 0) resetKeepingHeaders(table, rows, kColumns);
    else table.insertRowCopies(table.rowCount() - 1, rows - table.rowCount());
  }
  std::set<int> seen;
  for (const TRaceLane& lane : lanes.lanes) {
    const int r = lane.lane - 1;
    seen.insert(r);
    const TGroupGridRow& row = grid.rows[size_t(lane.row)];
    for (int c = 0; c < kColumns; ++c) table.setCellColour(r, c, argb(lane.colour));
    // In an event race the name column is left alone, so the names written by the race scene stay.
    if (!eventRace) table.setCell(r, 0, row.cells[0].text);
    table.setCell(r, 1, lane.place > 0 ? QString() : row.cells[1].text);
    table.setCell(r, 2, lane.place > 0 ? QString() : row.cells[2].text);
    table.setCell(r, 3, lane.distanceText);
    table.setCell(r, 4, lane.place > 0 ? QString::number(lane.place) + "." : row.cells[4].text);
  }
  // Rows without a lane in this pass change only their colour; their texts stay.
  for (int r = 0; r < table.rowCount(); ++r)
    if (!seen.count(r))
      for (int c = 0; c < kColumns; ++c) table.setCellColour(r, c, argb(kUnseenColour));
}
