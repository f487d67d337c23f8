#pragma once
// A GPX route read from the start page as the rider imports one, until the
// ride screen can play it (the file, dialog and answers of route_setup.h).

#include "ride_window_rig.h"
#include "route_setup.h"

inline void readRouteFromStartPage(TSpindoraF& window, const TWindowView& view, const QString& name) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  route_setup::answerFileDialog(route_setup::writeRoute(name, 40, 2));
  ASSERT_NO_FATAL_FAILURE(view.click(route_setup::readButton(view)));
  ASSERT_TRUE(waitUntil([&] {
    route_setup::answerImportQuestion(window);
    auto* play = view.find<QWidget>("btPlay");
    return play && play->isVisible() && play->isEnabled() && !TQuestionView{window}.shown();
  })) << TQuestionView{window}.text().toStdString();
}
