#pragma once
// The group session of one main window (gs): what the main thread and the
// session worker share. Flags and numbers are atomics; the table model and
// the row entities a pass produces are published together as one immutable
// snapshot, swapped under a lock, so an entity a reader holds stays alive.

#include "online/group/group_session_entity.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// One cell of the group-session table model.
struct TGroupGridCell {
  QString text;
  qint64 color = -1;  // ARGB, -1 none
  int value = -1;
  int value2 = 0;
};

struct TGroupGridRow {
  std::vector<TGroupGridCell> cells;
  int userStatus = 0;
};

// The table the worker builds: participant rows, a separator, the status row.
struct TRiderGroupSessionGrid {
  std::vector<TGroupGridRow> rows;
};

// What one pass produced: the table and the entities of the local riders'
// rows and of the host row (the host entity is a rider's own when the host
// rides here).
struct TGroupSessionModel {
  TRiderGroupSessionGrid grid;
  std::shared_ptr<TGroupSessionEntity> rider1Entity, rider2Entity, hostEntity;
  qint64 rider1ID = -1, rider2ID = -1, hostID = -1;
};

class TGroupSessionInfo {
public:
  TGroupSessionInfo();

  std::atomic<bool> checkForGroupSession{false};
  std::atomic<bool> isGroupSession{false};
  std::atomic<bool> isGroupSessionHost{false};
  std::atomic<bool> isGroupSessionUserReady{false};
  std::atomic<bool> hasTargetDistance{false};
  std::atomic<qint64> groupSessionStartAt{0};  // epoch ms; 0 not known
  std::atomic<int> nextGroupSessionTodo{0};    // 3 resume, 4 pause, 5 stop
  std::atomic<int> diffNextInfo{3};            // seconds between passes
  std::atomic<double> nextGroupSessionTimeStep{0};
  std::atomic<qint64> nextGroupSessionTimeStepAt{0};
  std::atomic<bool> inPause{false};
  std::atomic<bool> deleteOldHostFalseEntries{false};
  std::atomic<qint64> syncTimeDiff{0};  // ms, server minus local

  // The table model's flags.
  std::atomic<bool> inPaint{false}, inQuery{false}, inUpdate{false}, readyToPaint{false};

  // The latest snapshot (never null).
  std::shared_ptr<const TGroupSessionModel> model() const;
  void publish(std::shared_ptr<const TGroupSessionModel> model);
  // The join's entities: a copy of the snapshot with them replaced.
  void setEntities(std::shared_ptr<TGroupSessionEntity> rider1, std::shared_ptr<TGroupSessionEntity> rider2,
                   std::shared_ptr<TGroupSessionEntity> host);
  // The host's session status as this installation knows it before the next
  // pass reads it (a participant's start); a reader's entity stays as it was.
  void setHostSessionStatus(int sessionStatus);

  // Texts set by the join, read by both threads.
  QString sessionCode() const;
  void setSessionCode(const QString& code);

private:
  mutable std::mutex lock_;
  std::shared_ptr<const TGroupSessionModel> model_;
  QString sessionCode_;
};
