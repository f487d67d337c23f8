// A ride that is killed. With the journal folder alone as argument it
// records the simulated ride, prints the state of the training after every
// journal append ("APPEND <net ms> <journaled metres> <summary>") and, after
// the fourth minute, prints "READY" and waits on its input until the test
// kills it with SIGKILL.
//
// With a folding period (ms) and a pace (real ms per 500-ms step) as further
// arguments it rides the trial ride of journal_kill_trial.h in real time:
// "RIDING" once the journal is started, "AT <net ms>" after every step and
// "APPEND <summary of what is journaled>" after every journal append, until
// it is killed.

#include "journal_kill_trial.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>

namespace {

int rideUntilReady(const QString& dir) {
  TTrainingValueList::combineBecauseOfTimeRatio = 3000;
  TSimulatedRide ride(dir);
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

int rideTrial(const QString& dir, qint64 foldEveryMs, int msPerStep) {
  TTrialRide ride(dir, foldEveryMs);
  std::cout << "RIDING" << std::endl;
  ride.onAppend = [](const TTraining& t) {
    std::cout << "APPEND " << journaledSummary(t).toStdString() << "\n";
  };
  while (ride.ride.ms < TTrialRide::kRideMs) {
    ride.step();
    std::cout << "AT " << ride.netMs << std::endl;
    QThread::msleep(msPerStep);
  }
  std::cout << "DONE" << std::endl;
  std::getchar();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString dir = QString::fromLocal8Bit(argv[1]);
  if (argc < 4) return rideUntilReady(dir);
  return rideTrial(dir, QString(argv[2]).toLongLong(), QString(argv[3]).toInt());
}
