// Runs kill trials of the crash journal and prints the figures: per trial
// the moment of the kill and the seconds of riding lost, then the number of
// rides rebuilt, the largest and the mean loss. Usage:
//   journal_kill_trials <ride program> [trials] [seed]
// Half of the trials fold every 5 s, the other half every 1.5 s. Exit code 0
// when every ride was rebuilt as journaled with at most 60 s lost.

#include "journal_kill_trial.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <ride program> [trials] [seed]\n", argv[0]);
    return 2;
  }
  const QString program = QString::fromLocal8Bit(argv[1]);
  const int trials = argc > 2 ? std::atoi(argv[2]) : 100;
  const unsigned seed = argc > 3 ? unsigned(std::atoll(argv[3])) : std::random_device{}();
  constexpr int kMsPerStep = 2;
  const int rideRealMs = int(TTrialRide::kRideMs / TTrialRide::kStepMs) * kMsPerStep;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment(0, rideRealMs);
  int rebuilt = 0, withinLimit = 0;
  double maxLost = 0, sumLost = 0;
  std::printf("seed %u\n", seed);
  for (int i = 1; i <= trials; ++i) {
    QTemporaryDir dir;
    const qint64 foldEvery = i % 2 == 0 ? 1500 : 5000;
    const TKillTrialResult r = runKillTrial(program, dir.path(), foldEvery, moment(random), kMsPerStep);
    const bool good = r.recovered && r.matchesAnAppend;
    if (good) ++rebuilt;
    if (good && r.lostSeconds() <= 60) ++withinLimit;
    maxLost = std::max(maxLost, r.lostSeconds());
    sumLost += r.lostSeconds();
    std::printf("trial %3d fold %4lld ms killed at %6.1f s net: rebuilt %6.1f s, lost %5.1f s%s%s\n",
                i, (long long)foldEvery, double(r.liveNetMs) / 1000.0,
                double(r.rebuiltNetMs) / 1000.0, r.lostSeconds(),
                r.recovered ? (r.matchesAnAppend ? "" : " DIFFERS FROM THE JOURNALED RIDE") : " NOT REBUILT ",
                r.error.toUtf8().constData());
    if (r.recovered && !r.matchesAnAppend && qEnvironmentVariableIsSet("KILL_TRIALS_VERBOSE"))
      std::printf("  journaled: %s\n  rebuilt:   %s\n", r.lastAppend.toUtf8().constData(),
                  r.rebuilt.toUtf8().constData());
    std::fflush(stdout);
  }
  std::printf("rebuilt %d of %d, within 60 s %d, lost max %.1f s, mean %.1f s\n", rebuilt, trials,
              withinLimit, maxLost, trials > 0 ? sumLost / trials : 0.0);
  return withinLimit == trials ? 0 : 1;
}
