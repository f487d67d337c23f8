// The controls a ride disables: what was enabled comes back at its end, what
// was disabled before stays disabled, what is not there is passed over.

#include "app/display/disable_during_training.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

TEST(DisableDuringTraining, ARideDisablesWhatWasEnabledAndGivesBackOnlyThat) {
  QWidget window;
  auto* newRider = new QPushButton(&window);
  newRider->setObjectName("btConnectionsNewRider");
  auto* clear = new QPushButton(&window);
  clear->setObjectName("btLegClear");
  clear->setEnabled(false);  // disabled before the ride
  TDisableDuringTraining list;
  list.setLookup([&window](const TControlId& id) { return window.findChild<QWidget*>(id); });
  for (const char* id : {"btConnectionsNewRider", "btLegClear", "btNotBuiltYet"}) list.add(id);

  list.disableAll();
  EXPECT_FALSE(newRider->isEnabled());
  EXPECT_EQ(list.controls(), QStringList{"btConnectionsNewRider"});

  list.enableAllAndClear();
  EXPECT_TRUE(newRider->isEnabled());
  EXPECT_FALSE(clear->isEnabled());
  EXPECT_TRUE(list.isEmpty());
}

// A context menu's entry among them: the play files' "Play" rests while the
// ride runs, as the ride's own list has it, and comes back at its end.
TEST(DisableDuringTraining, TheRidesListRestsAMenuEntryToo) {
  QWidget window;
  QMenu menu(&window);
  QAction* play = menu.addAction("Play");
  play->setObjectName("playfilesPopupPlay");
  QAction* add = menu.addAction("Add to Audio/Video-Playlist");
  TDisableDuringTraining list;
  list.setLookup([&window](const TControlId& id) -> QObject* {
    if (QWidget* control = window.findChild<QWidget*>(id)) return control;
    return window.findChild<QAction*>(id);
  });
  for (const QString& id : TDisableDuringTraining::rideControls()) list.add(id);

  list.disableAll();
  EXPECT_FALSE(play->isEnabled());
  EXPECT_TRUE(add->isEnabled());
  EXPECT_EQ(list.controls(), QStringList{"playfilesPopupPlay"});

  list.enableAllAndClear();
  EXPECT_TRUE(play->isEnabled());
}
