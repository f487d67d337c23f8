#pragma once
// The answers of the session table component (csSessionTable): what follows
// each event in each state value, what is logged and shown. The worker's
// requests (rider updates, the state query) are answered here and the
// waiting worker is woken; the join's and creation's steps are called
// through the flow hooks their owners set.

#include "online/cloud/my_cloud_helper.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

struct TSessionTableAnswerPorts {
  std::function<qint64()> nowMs;  // epoch ms
  // The error message on the question panel (main thread).
  std::function<void(const QString& text)> showError;
};

// Steps of other flows that the answers continue (each may stay empty).
struct TSessionFlowHooks {
  std::function<void()> joinQueryStep;                             // metadata of state 6
  std::function<void(const std::vector<TCloudRow>& rows)> joinRowsFound;  // query of state 6
  // No rows (an empty text), or the join's request failed (the text shown).
  std::function<void(const QString& text)> joinEnded;
  std::function<void()> joinStep2;     // step-1 updates done
  std::function<void()> joinStep2Done; // step-2 updates done (question or step 3)
  std::function<void(int rider, const TCloudResult& result)> joinInserted;  // states 9, 10
};

// The creation's steps (states CREATE_GROUP_SESSION*); failed gets the
// service's text of any failed answer in those states.
struct TSessionCreateHooks {
  std::function<void(const std::vector<TCloudRow>& rows)> rowsFound;  // the race code's rows
  std::function<void()> resetDone;                                   // participant rows reset
  std::function<void()> deleteDone;                                  // old host rows deleted
  std::function<void(const TCloudResult& result)> inserted;          // the host row
  std::function<void(const QString& resultText)> failed;
};

class TSessionTableAnswers {
public:
  static constexpr int kMessageAfterErrors = 8;
  static constexpr qint64 kMessageIntervalMs = 5 * 60 * 1000;

  TSessionTableAnswers(TMyCloudHelper& helper, TSessionTableAnswerPorts ports);
  ~TSessionTableAnswers();
  TSessionTableAnswers(const TSessionTableAnswers&) = delete;
  TSessionTableAnswers& operator=(const TSessionTableAnswers&) = delete;

  TSessionFlowHooks hooks;
  TSessionCreateHooks createHooks;

  // The events (main thread); bound to the component by the constructor.
  void csSessionTableConnected(const TCloudResult& result);
  void csSessionTableGetMetaData(const TCloudResult& result);
  void csSessionTableQuery(const TCloudResult& result);
  void csSessionTableInsert(const TCloudResult& result);
  void csSessionTableDelete(const TCloudResult& result);
  void csSessionTableAccessDenied(const TCloudResult& result);
  void csSessionTableRequestTestTokensResult(const TCloudResult& result);

  // The rows of the last successful state query, taken once.
  std::vector<TCloudRow> takeQueryRows();
  int groupSessionQueryStateErrors() const;

  // Any thread: waits until done() holds, an answer arrived that makes it
  // hold, stop() holds or timeoutMs passed; true when done() holds.
  bool waitFor(const std::function<bool()>& done, const std::function<bool()>& stop, int timeoutMs);
  // Wakes the waiting worker (its stop flag changed).
  void wake();

  // The connection message: 2753 + ": " + the service's text.
  static QString connectionMessage(const QString& resultText);

private:
  void workerFailed();
  // A failed answer of the creation: handed to its hook; true when it was one.
  bool creationFailed(const TCloudResult& result);
  void sendNextEntry();
  void signal();

  TMyCloudHelper& helper;
  TSessionTableAnswerPorts ports;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<TCloudRow> queryRows_;    // guarded by lock_
  int queryStateErrors_ = 0;            // guarded by lock_
  qint64 lastErrorInfo_ = 0;            // main thread
};
