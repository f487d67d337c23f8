#pragma once
// One pass of the group-session worker on a thread of its own: writes the
// local riders' rows, reads all rows of the session, builds the table model
// and works out how to follow the host (start time, drift correction,
// pause, resume, stop), leaving those requests in gs for the display tick.

#include "foundation/main_thread.h"
#include "online/group/group_session_info.h"
#include "online/group/session_table_answers.h"

#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <utility>

class TPerformanceInfo;

// A rider's side of the pass, copied on the main thread at the restart.
struct TGroupPassRider {
  bool trainingSet = false;
  // From the training record: 5 stopped, 4 paused, 3 started, else 2.
  int trainingStatus = 2;
  // The current cells of the rider's four value columns: text, ARGB (-1 none).
  std::array<std::pair<QString, qint64>, 4> cells;
  int distance = -1;      // mm; -1 none, -2 target reached
  int distanceTime = -1;  // ms; -1 none
};

struct TGroupPassInput {
  double exerciseDurationGonePlanned = 0;
  bool pauseEnabled = false, stopEnabled = false, exerciseTimerEnabled = false;
  int displayMode = 0;  // 0 values to all, 1 to the host, 2 hidden
  // The host row's session status as the main thread last wrote it.
  int hostSessionStatus = 0;
  std::array<TGroupPassRider, 2> riders;
};

struct TGroupWorkerPorts {
  std::function<qint64()> nowMs;  // epoch ms
  // Runs on the main thread, the worker waiting for it.
  std::function<void(bool enabled)> enabledWardButtons;
  TPerformanceInfo* performance = nullptr;
  int answerTimeoutMs = 10000;
};

class TGroupSessionWorkingThread {
public:
  static constexpr qint64 kFreshMs = 60000;
  static constexpr double kDriftSeconds = 3.0;

  TGroupSessionWorkingThread(TGroupSessionInfo& gs, TMyCloudHelper* helper, TSessionTableAnswers* answers,
                             TGroupPassInput input, TGroupWorkerPorts ports);
  // Asks a running pass to end and waits for it (on the main thread
  // serving the answers and hand-overs the pass waits for).
  ~TGroupSessionWorkingThread();
  TGroupSessionWorkingThread(const TGroupSessionWorkingThread&) = delete;
  TGroupSessionWorkingThread& operator=(const TGroupSessionWorkingThread&) = delete;

  void start();
  void terminate();
  bool isGroupSessionWorking() const { return working_.load(); }

  // The pass (worker thread).
  void process();
  // The rider updates of the pass, queued in the order sent.
  std::vector<TUpdateEntry> riderUpdates() const;
  // Builds the model from the queried rows and follows the host.
  void processGroupSessionEntriesX(const std::vector<TCloudRow>& rows);

  // The userInfo text of a rider's cells and display mode.
  static QString userInfoText(const TGroupPassRider& rider, int displayMode);

private:
  bool stopRequested() const { return terminated_.load(); }
  void followHost(const TGroupSessionEntity& host, qint64 now, qint64 nowC);
  void addPerformance(const QString& name, qint64 beginMs) const;

  TGroupSessionInfo& gs;
  TMyCloudHelper* helper;
  TSessionTableAnswers* answers;
  const TGroupPassInput input;
  TGroupWorkerPorts ports;
  std::atomic<bool> working_{false};
  std::atomic<bool> terminated_{false};
  // Waiting for it serves the main thread's hand-overs meanwhile.
  TWorkerThread thread_;
};
