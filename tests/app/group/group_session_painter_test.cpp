// The session table's painter: the model copied into the table, and the
// lanes of a race (distance texts, leaders, finishers' places).

#include "app/group/group_session_painter.h"
#include "online/group/group_session_codec.h"
#include "ui/grid_model.h"
#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

// Checks the painter in two stages on grids built by hand. paintTable copies a grid cell by cell,
// while a race first goes through raceLanes, which works out leader, places, colours and distance
// texts, and then paintRaceTable, which needs both the grid and those lanes. The grids have the
// shape of a session's model: the riders' rows first, then a separator and a status row, which
// count as rows in the plain table but never as lanes.
TGroupGridRow participant(const QString& name, int userStatus, int distance, int finishMs = 0,
                          qint64 nameColour = 0xFF90EE90) {
  TGroupGridRow row;
  row.userStatus = userStatus;
  // Cell 3 carries the distance twice, as text and as a raw number. A raw distance of -2 means
  // arrived; the text and the last value then hold the finish time in milliseconds instead of
  // metres and 50.
  row.cells = {{name, nameColour},
               {"150", TGroupSessionCodec::kNoColourValue},
               {"90", 0xFF00FF00},
               {distance == -2 ? TGroupSessionCodec::durationMsText(finishMs) : QString::number(distance) + "m",
                0xFF87CEFA, distance, distance == -2 ? finishMs : 50},
               {"2:05", -1}};
  return row;
}

TRiderGroupSessionGrid modelOf(std::vector<TGroupGridRow> riders) {
  // The two closing rows are added even for an empty list, so modelOf({}) gives two rows and two
  // riders give four.
  TRiderGroupSessionGrid grid;
  grid.rows = std::move(riders);
  TGroupGridRow separator, status;
  for (int i = 0; i < 5; ++i) separator.cells.push_back({QString(), 0xFF707070});
  status.cells = {{"Status", 0xFF32CD32}, {"started", 0xFF32CD32}, {"", 0xFF32CD32}, {"", 0xFF32CD32}, {"", 0xFF32CD32}};
  grid.rows.push_back(separator);
  grid.rows.push_back(status);
  return grid;
}

TEST(GroupSessionPainterTest, TheTableCopiesTheModelAndCellsWithoutColourTakeTheNames) {
  TGridModel table;
  const TRiderGroupSessionGrid grid = modelOf({participant("Anna*", 3, 500), participant("Ben¹", 3, 480)});
  TGroupSessionPainter::paintTable(grid, table);
  ASSERT_EQ(table.rowCount(), 4);
  EXPECT_EQ(table.cell(0, 0), "Anna*");
  EXPECT_EQ(table.cell(3, 1), "started");
  EXPECT_EQ(table.cellColour(0, 1), QColor::fromRgba(0xFF90EE90));  // sent without colour
  EXPECT_EQ(table.cellColour(0, 2), QColor::fromRgba(0xFF00FF00));
  // Cell 4 was sent with -1, not kNoColourValue, and ends up without a valid colour: the name's
  // colour does not fill in for it.
  EXPECT_FALSE(table.cellColour(0, 4).isValid());
  // A smaller model shrinks the table.
  TGroupSessionPainter::paintTable(modelOf({}), table);
  EXPECT_EQ(table.rowCount(), 2);
}

// The join sets the headers once; the passes that bring another number of
// rows keep them.
TEST(GroupSessionPainterTest, TheHeadersOutliveAChangingNumberOfRows) {
  TGridModel table;
  // The column count is set before the headers are written; the rows come later with paintTable.
  table.reset(0, TGroupSessionPainter::kColumns);
  const QStringList headers{"", "Watt", "RPM", "BPM", "km/h"};
  for (int c = 0; c < headers.size(); ++c) table.setHeader(c, headers[c]);
  // One rider, then two, so the table grows from three rows to four between the checks.
  for (const auto& riders : {std::vector<TGroupGridRow>{participant("Anna*", 1, 0)},
                             std::vector<TGroupGridRow>{participant("Anna*", 1, 0), participant("Ben¹", 1, 0)}}) {
    TGroupSessionPainter::paintTable(modelOf(riders), table);
    ASSERT_EQ(table.rowCount(), int(riders.size()) + 2);
    for (int c = 0; c < headers.size(); ++c) EXPECT_EQ(table.header(c), headers[c]) << c;
  }
}

TEST(GroupSessionPainterTest, DistancesCountFromTheLeader) {
  const TRiderGroupSessionGrid grid = modelOf({participant("Anna", 3, 480), participant("Ben", 3, 500)});
  const TRaceLanes lanes = TGroupSessionPainter::raceLanes(grid, false);
  // The largest distance leads, wherever its row stands. Ben's 500 is shown as it is, Anna's 480
  // as 480 - 500 = -20m, and she keeps her name's colour.
  EXPECT_EQ(lanes.leader, 500);
  ASSERT_EQ(lanes.lanes.size(), 2u);
  EXPECT_EQ(lanes.lanes[0].distanceText, "-20m");
  EXPECT_EQ(lanes.lanes[1].distanceText, "500m");
  EXPECT_EQ(lanes.lanes[0].colour, 0xFF90EE90);
  EXPECT_EQ(lanes.lanes[1].colour, TGroupSessionPainter::kLeaderColour);

  // Nobody moved yet: every rider is a leader.
  const TRaceLanes start = TGroupSessionPainter::raceLanes(modelOf({participant("Anna", 3, 0), participant("Ben", 3, 0)}), false);
  EXPECT_EQ(start.leader, 0);
  for (const TRaceLane& lane : start.lanes) EXPECT_EQ(lane.colour, TGroupSessionPainter::kLeaderColour);
}

TEST(GroupSessionPainterTest, FinishersArePlacedByTheirTimes) {
  const TRiderGroupSessionGrid grid =
      modelOf({participant("Anna", 6, -2, 65432), participant("Ben", 6, -2, 63100), participant("Cleo", 3, 900)});
  const TRaceLanes lanes = TGroupSessionPainter::raceLanes(grid, false);
  EXPECT_EQ(lanes.arrivals, 2);
  EXPECT_EQ(lanes.lanes[0].place, 2);
  EXPECT_EQ(lanes.lanes[1].place, 1);
  EXPECT_EQ(lanes.lanes[0].colour, TGroupSessionPainter::kArrivedColour);
  EXPECT_EQ(lanes.lanes[2].place, 0);

  TGridModel table;
  TGroupSessionPainter::paintRaceTable(grid, lanes, false, table);
  ASSERT_GE(table.rowCount(), 3);
  EXPECT_EQ(table.cell(0, 4), "2.");
  EXPECT_EQ(table.cell(1, 4), "1.");
  // 63100 ms is 1 minute, 3 seconds and 100 ms.
  EXPECT_EQ(table.cell(1, 3), "1:03,100");
  // An arrived rider's cells 1 and 2 are emptied, while Cleo, still on the way, keeps her 150.
  EXPECT_EQ(table.cell(0, 1), "");
  EXPECT_EQ(table.cell(0, 2), "");
  EXPECT_EQ(table.cell(2, 1), "150");
}

TEST(GroupSessionPainterTest, EventRacesNumberLanesByTheDigitsOfTheName) {
  // The rows come in the order 3, 1 on purpose, to show that the lane follows from the name and
  // not from the row's position.
  TRiderGroupSessionGrid grid = modelOf({participant("3", 3, 100), participant("1", 3, 200)});
  const TRaceLanes lanes = TGroupSessionPainter::raceLanes(grid, true);
  ASSERT_EQ(lanes.lanes.size(), 2u);  // the separator and status rows take no lane
  EXPECT_EQ(lanes.lanes[0].lane, 3);
  EXPECT_EQ(lanes.lanes[1].lane, 1);
  TGridModel table;
  TGroupSessionPainter::paintRaceTable(grid, lanes, true, table);
  // An event race's table has one row per lane up to the highest number, so lanes 1 and 3 make
  // three rows, with lane n in row n - 1.
  ASSERT_EQ(table.rowCount(), 3);
  // Lane 2 has no rider: grey.
  EXPECT_EQ(table.cellColour(1, 0), QColor::fromRgba(TGroupSessionPainter::kUnseenColour));
  // Lane 3 has 100 m against the leader's 200 m.
  EXPECT_EQ(table.cell(2, 3), "-100m");

  // A first row with three cells paints nothing.
  TRiderGroupSessionGrid broken = modelOf({});
  // Such a row has no cell 3, where the distance would be. It goes in front because the first row
  // is the one under test.
  broken.rows.insert(broken.rows.begin(), TGroupGridRow{{{"x", -1}, {"y", -1}, {"z", -1}}, 3});
  EXPECT_TRUE(TGroupSessionPainter::raceLanes(broken, false).lanes.empty());
}

}  // namespace
