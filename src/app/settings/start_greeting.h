#pragma once
// The start page's greeting: from the stored riders, the two rider slots
// and the pending ticks of the Rider tab's rider boxes it works out what the
// page shows (the greeting line, the two rider boxes, the create-first-rider
// picture, the rows of rider pictures under the boxes and whether "Choose
// workout" shows), the workout type filter entry that fits the active
// riders, and reads the tag of a clicked rider picture. No widgets here:
// TStartGreetingPage paints the result onto pWizard.
//
// Main thread only.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class TRider;
class TRiderList;
struct TFormatSettings;

// What the greeting reads.
struct TGreetingRiders {
  TRiderList* riders = nullptr;
  TRider* rider1 = nullptr;  // slot riders; null or empty when a slot is free
  TRider* rider2 = nullptr;
  bool active1 = false;      // pending state of cbConnectionsRider1 / 2
  bool active2 = false;
  bool phoneMode = false;
};

// One rider box (rWizardRider1 / rWizardRider2).
struct TGreetingBox {
  bool visible = false;
  QString name;
  QString info;
  // "RIDER1" / "RIDER2" while the box shows its slot rider, else the ID of
  // the stored rider it offers.
  QString tag;
  QString riderID;
  bool checked = false;
  bool slotRider = false;
  // The only active rider cannot be switched off.
  bool clickable = true;
};

// One small rider picture under a box.
struct TSelectorPicture {
  int index = 0;     // in the rider list
  QString hint;      // the rider's name
  bool selected = false;
  QString tag;       // "<box>-<index>"; empty for the selected one
  QString riderID;
};

struct TGreetingView {
  QString greeting;
  std::array<TGreetingBox, 2> boxes;
  bool createFirstRider = false;
  std::array<std::vector<TSelectorPicture>, 2> selectors;
  bool exercisesVisible = true;
};

// A rider picture's click: the rider list index, the slot (-1 or -2, as
// the profile processing takes it) and the ID the picture was made for.
struct TSelectorChoice {
  int row = -1;
  int col = -1;
  QString riderID;
};

class TStartGreeting {
public:
  static constexpr const char* kNamelessRider = "Mister/Miss X";

  // The page's content. Names a nameless slot rider (stored with the rider).
  static TGreetingView build(const TGreetingRiders& in, const TFormatSettings& format);
  // The greeting line alone.
  static QString greetingText(const TGreetingRiders& in);
  // The rider pictures under box (1 or 2), showing the box's rider selected.
  static std::vector<TSelectorPicture> selector(const TRiderList& riders, int box,
                                                const TRider* slotRider, const QString& boxTag);
  // "1-3" -> row 3, slot -1; none for a tag that names no rider of the list.
  static std::optional<TSelectorChoice> readSelectorTag(const QString& tag,
                                                        const TRiderList& riders);

  // The type filter's entry of a rider: 4 + 7 × type + 3 × level + distance.
  static int typeFilterEntry(const TRider& rider);
  // The filter's item index that fits the active riders; current when none.
  static int typeFilterIndex(int current, const TRider* rider1, bool active1,
                             const TRider* rider2, bool active2);
  // The type filter's items ("All Exercise-Types", …, "Ski-Advanced (Long)").
  static QStringList typeFilterItems();
  // The sport type of the first active rider; empty when none is active.
  static QString sportType(const TGreetingRiders& in);

private:
  static bool present(const TRider* rider);
};
