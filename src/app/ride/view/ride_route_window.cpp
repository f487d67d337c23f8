/*
 * Forwards a route workout's messages, device check, finished workout and facts to the ports given
 * at construction. An empty port turns its step into a no-op, and the device check then answers
 * false.
 */
#include "app/ride/view/ride_route_window.h"

#include "app/ride/ride_workout_loader.h"

void TRideRouteWindow::showInfo(const QString& info, TImportInfoType infoType) {
  if (p.posts.info) p.posts.info(info, rideInfoType(infoType));
}

void TRideRouteWindow::showQuestion(const QString& question, int followUpYes, int followUpNo,
                                    std::any object) {
  if (p.posts.question) p.posts.question(question, followUpYes, followUpNo, std::move(object));
}

bool TRideRouteWindow::checkDevicesToConnectFirst(bool) {
  return p.devicesToConnect && p.devicesToConnect();
}

void TRideRouteWindow::startPreBLESearch() {
  if (p.startPreSearch) p.startPreSearch();
}

void TRideRouteWindow::adoptExercise(std::unique_ptr<TExercise> exercise) {
  if (p.adopt) p.adopt(std::move(exercise));
}

void TRideRouteWindow::showRouteFacts(const QStringList& lines) {
  // Kept joined so that showNextInfo can post the same text again later: the lines "A" and "B"
  // become "A|B".
  facts_ = lines.join('|');
  showNextInfo();
}

void TRideRouteWindow::showNextInfo() {
  if (p.showNextInfoFor10s) p.showNextInfoFor10s(facts_);
}
