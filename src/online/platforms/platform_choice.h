#pragma once
// The platform chooser of the connections page without its widgets: the
// tick boxes (which platform, which column, in the order they are read),
// the panel's geometry for a page size (compact below 360 high), and the
// close that applies the ticks to the rider: platforms newly ticked take
// their tokens over from a rider with the same e-mail, platforms unticked
// lose theirs, bits without a box (Polar Flow, Today's Plan) are dropped.

#include <QRect>
#include <QString>
#include <QtGlobal>

#include <vector>

class TRider;
class TRiderList;

struct TPlatformChoiceBox {
  int index;           // cbConnectionsStravaX<index>
  qint64 bit;
  const char* label;   // shown beside the box
  enum TColumn { uploadOnly, both, downloadOnly, hidden } column;
};

struct TPlatformChooserGeometry {
  QRect panel;
  bool compact = false;
  QRect exit;
  QRect headings[3];  // upload only, both, download only
  QRect footNote;
  std::vector<std::pair<int, QRect>> boxes;  // box index -> place in the panel
};

class TPlatformChoice {
public:
  TPlatformChoice() = delete;
  // The boxes in the order the close reads them (Today's Plan's stays hidden).
  static const std::vector<TPlatformChoiceBox>& boxes();
  // Which boxes a rider's set ticks (Strava also for the own leaderboard's bit).
  static bool ticked(const TPlatformChoiceBox& box, qint64 useTrainingDataPlatform);
  // The panel below the rider's platform field (its bottom at comboBottom)
  // on a page of that size.
  static TPlatformChooserGeometry geometry(int pageWidth, int pageHeight, int comboBottom);
  // Applies the ticked set (bits of the boxes) to the rider; true when the
  // rider's set changed (the caller shows the new list text and enables the save).
  static bool apply(TRiderList& riders, TRider* rider, qint64 ticked);
};
