// A ride that is killed: records the simulated ride with its journal in the
// folder given as argument, prints the state of the training after every
// journal append ("APPEND <net ms> <journaled metres> <summary>") and, after the fourth minute, prints
// "READY" and waits on its input until the test kills it with SIGKILL.

#include "journal_ride_support.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  TTrainingValueList::combineBecauseOfTimeRatio = 3000;
  TSimulatedRide ride(QString::fromLocal8Bit(argv[1]));
  while (ride.second < 245) {
    if (ride.step()) {
      const TTraining& t = *ride.ride.training;
      TTrainingGuard guard(t.mutex());
      std::cout << "APPEND " << t.durationNetto << " "
                << QString::number(journaledDistance(t), 'g', 12).toStdString() << " "
                << rideSummary(t).toStdString() << std::endl;
    }
  }
  std::cout << "READY" << std::endl;
  std::getchar();  // killed while waiting here, the ride never saved
  return 0;
}
