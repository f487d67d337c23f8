/*
 * Sorts the answers of the session table component by the state value inside the result and
 * continues the flow that asked. A failed answer in a creation state is taken out first by
 * creationFailed(); the rest goes through the state switches to the hooks of the join or the
 * creation, or to the worker's data. The worker's rows and error count are shared between threads
 * under lock_, and signal() wakes a thread blocked in waitFor().
 */
#include "online/group/session_table_answers.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <chrono>
#include <stdexcept>

using TState = TCSSessionTable;

namespace {

bool inState(const TCloudResult& result, TState state) { return TState(result.state) == state; }

// A failed answer reaches createHooks.failed only for the states listed here; a creation state
// left out would fall through to the other handling instead.
bool inCreation(const TCloudResult& result) {
  switch (TState(result.state)) {
    case TState::CREATE_GROUP_SESSION:
    case TState::CREATE_GROUP_SESSION_QUERY:
    case TState::CREATE_GROUP_SESSION_UPDATE:
    case TState::CREATE_GROUP_SESSION_DELETE:
    case TState::CREATE_GROUP_SESSION_INSERT: return true;
    default: return false;
  }
}

}  // namespace

TSessionTableAnswers::TSessionTableAnswers(TMyCloudHelper& helper, TSessionTableAnswerPorts ports)
    : helper(helper), ports(std::move(ports)) {
  TCloudDataStoreEvents& e = helper.csSessionTable().events;
  e.onConnected = [this](const TCloudResult& r) { csSessionTableConnected(r); };
  e.onGetMetaData = [this](const TCloudResult& r) { csSessionTableGetMetaData(r); };
  e.onQuery = [this](const TCloudResult& r) { csSessionTableQuery(r); };
  e.onInsert = [this](const TCloudResult& r) { csSessionTableInsert(r); };
  // Single and bulk updates and deletes share one handler, because the next step depends on the
  // state in the result and not on the kind of write.
  e.onUpdate = e.onUpdateAll = e.onDelete = e.onDeleteAll = [this](const TCloudResult& r) {
    csSessionTableDelete(r);
  };
  e.onAccessDenied = [this](const TCloudResult& r) { csSessionTableAccessDenied(r); };
  e.onRequestTestTokensResult = [this](const TCloudResult& r) { csSessionTableRequestTestTokensResult(r); };
}

// The handlers capture this, so they are cleared before the object goes; a later answer would
// otherwise call into freed memory.
TSessionTableAnswers::~TSessionTableAnswers() { helper.csSessionTable().events = {}; }

// True means the answer is finished, including the wake-up, and the caller must return at once.
// False covers successes as well, so the creation branches behind this call see successful results
// and need no check of their own.
bool TSessionTableAnswers::creationFailed(const TCloudResult& result) {
  if (result.success || !inCreation(result)) return false;
  mlog::error("Error during create Group-Session: " + result.resultText);
  if (createHooks.failed) createHooks.failed(result.resultText);
  signal();
  return true;
}

QString TSessionTableAnswers::connectionMessage(const QString& resultText) {
  return translation::get(2753, "Can´t connect to session database") + ": " + resultText;
}

void TSessionTableAnswers::csSessionTableAccessDenied(const TCloudResult& result) {
  mlog::error("csSessionTables accessDenied: " + result.resultText);
}

void TSessionTableAnswers::csSessionTableRequestTestTokensResult(const TCloudResult& result) {
  mlog::error("csSessionTableRequestTestTokensResult not successful: " + result.resultText);
  if (creationFailed(result)) return;
  if (inState(result, TState::PREPARE_GROUP_SESSION_QUERY)) {
    const QString text = translation::get(2068, "Can´t connect to Spindora-Cloud");
    if (ports.showError) ports.showError(text);
    if (hooks.joinEnded) hooks.joinEnded(text);
  }
  if (inState(result, TState::GROUP_SESSION_QUERY_STATE)) workerFailed();
  signal();
}

void TSessionTableAnswers::csSessionTableConnected(const TCloudResult& result) {
  // The call pattern selects the table and reads its metadata itself; a
  // table the project lacks is reported there.
  mlog::info("Connected csSessionTable: done");
  (void)result;
}

void TSessionTableAnswers::csSessionTableGetMetaData(const TCloudResult& result) {
  if (creationFailed(result)) return;
  if (result.success) {
    mlog::info("MetaData for csSessionTable");
    if (inState(result, TState::PREPARE_GROUP_SESSION_QUERY) && hooks.joinQueryStep) hooks.joinQueryStep();
    return;
  }
  if (inState(result, TState::PREPARE_GROUP_SESSION_QUERY)) {
    mlog::error("Can´t connect to Spindora-Cloud: breaks prepareGroupSession");
    const QString text = translation::get(2068, "Can´t connect to Spindora-Cloud");
    if (ports.showError) ports.showError(text);
    if (hooks.joinEnded) hooks.joinEnded(text);
  } else if (inState(result, TState::GROUP_SESSION_QUERY_STATE)) {
    workerFailed();
  }
  signal();
}

void TSessionTableAnswers::csSessionTableQuery(const TCloudResult& result) {
  if (creationFailed(result)) return;
  switch (TState(result.state)) {
    case TState::PREPARE_GROUP_SESSION_QUERY:
      if (!result.success) {
        mlog::error("Can´t connect to Spindora-Cloud: breaks prepareGroupSession");
        const QString text = connectionMessage(result.resultText);
        if (ports.showError) ports.showError(text);
        if (hooks.joinEnded) hooks.joinEnded(text);
        break;
      }
      mlog::info("Query csSessionTable: done");
      if (result.rows.empty()) {
        mlog::info("Group Session-Database not found");
        if (hooks.joinEnded) hooks.joinEnded(QString());
        break;
      }
      if (hooks.joinRowsFound) hooks.joinRowsFound(result.rows);
      break;
    case TState::CREATE_GROUP_SESSION_QUERY:
      if (createHooks.rowsFound) createHooks.rowsFound(result.rows);
      break;
    case TState::GROUP_SESSION_QUERY_STATE:
      if (!result.success) {
        workerFailed();
        break;
      }
      {
        // The rows are stored before the state turns to GROUP_SESSION_QUERY_STATE_DONE, so a
        // worker that sees that state finds them in takeQueryRows(). Rows of an earlier query that
        // were not taken are replaced.
        std::lock_guard guard(lock_);
        queryStateErrors_ = 0;
        queryRows_ = result.rows;
      }
      helper.setCurSessionTable(TState::GROUP_SESSION_QUERY_STATE_DONE);
      break;
    default: break;
  }
  signal();
}

// A failed request of the worker: counted, logged, and shown at most every
// five minutes once more than eight failed in a row.
void TSessionTableAnswers::workerFailed() {
  int count = 0;
  {
    std::lock_guard guard(lock_);
    count = ++queryStateErrors_;
  }
  mlog::error("Can´t connect to Spindora-Cloud (" + QString::number(count) + ")");
  helper.setCurSessionTable(TState::GROUP_SESSION_QUERY_STATE_ERROR);
  const qint64 now = ports.nowMs ? ports.nowMs() : 0;
  // With the limit of 8 the ninth failure in a row is the first one shown; lastErrorInfo_ 0 means
  // none was shown yet. A success resets the count but not this time, so nine new failures within
  // 300000 ms of the last message stay in the log alone.
  if (count > kMessageAfterErrors && (lastErrorInfo_ == 0 || now - lastErrorInfo_ > kMessageIntervalMs)) {
    lastErrorInfo_ = now;
    if (ports.showError) ports.showError(translation::get(2068, "Can´t connect to Spindora-Cloud"));
  }
}

void TSessionTableAnswers::csSessionTableInsert(const TCloudResult& result) {
  if (creationFailed(result)) return;
  switch (TState(result.state)) {
    case TState::CREATE_GROUP_SESSION_INSERT:
      if (createHooks.inserted) createHooks.inserted(result);
      break;
    case TState::PREPARE_GROUP_SESSION_STEP3_1:
    case TState::PREPARE_GROUP_SESSION_STEP3_2: {
      const int rider = inState(result, TState::PREPARE_GROUP_SESSION_STEP3_1) ? 1 : 2;
      if (!result.success)
        mlog::error("prepare Group-Session: Can´t inserte Rider-" + QString::number(rider) +
                    "-Entity for groupSession");
      // Called after a failed insert too, so the hook has to look at result.success.
      if (hooks.joinInserted) hooks.joinInserted(rider, result);
      break;
    }
    default: break;
  }
  signal();
}

// Counting and sending are two steps, and the worker can empty the list between them; the
// exception for a missing index 0 then means there is nothing left to send.
void TSessionTableAnswers::sendNextEntry() {
  try {
    if (helper.sessionUpdateList.count() > 0) helper.dbSessionUpdateEntry(0);
  } catch (const std::out_of_range&) {
    // The worker sent the last entry meanwhile.
  }
}

void TSessionTableAnswers::csSessionTableDelete(const TCloudResult& result) {
  if (creationFailed(result)) return;
  const auto failed = [&](const QString& prefix) {
    mlog::error(prefix + result.resultText);
    if (ports.showError) ports.showError(connectionMessage(result.resultText));
  };
  switch (TState(result.state)) {
    case TState::CREATE_GROUP_SESSION_UPDATE:
      mlog::info("Update/DeleteAll csSessionTable: done");
      if (createHooks.resetDone) createHooks.resetDone();
      break;
    case TState::CREATE_GROUP_SESSION_DELETE:
      mlog::info("Update/DeleteAll csSessionTable: done");
      if (createHooks.deleteDone) createHooks.deleteDone();
      break;
    case TState::PREPARE_GROUP_SESSION_STEP1:
    case TState::PREPARE_GROUP_SESSION_STEP2: {
      const bool step1 = inState(result, TState::PREPARE_GROUP_SESSION_STEP1);
      if (result.success) mlog::info("Update/DeleteAll csSessionTable: done");
      else failed(QString("Can´t update one entry for prepareGroupSession (Step %1): ").arg(step1 ? 1 : 2));
      // One entry is sent per answer, and an answer that finds the list empty moves the join on. A
      // failed entry is reported but does not stop this: the remaining entries and the next step
      // still follow.
      if (helper.sessionUpdateList.count() > 0) sendNextEntry();
      else if (step1 && hooks.joinStep2) hooks.joinStep2();
      else if (!step1 && hooks.joinStep2Done) hooks.joinStep2Done();
      break;
    }
    case TState::GROUP_SESSION_UPDATE_RIDER:
      if (result.success) {
        // Rider updates share the error count with the state query: five failed updates and four
        // failed queries without a success between them make nine. The guard ends with its branch,
        // as workerFailed() locks the same mutex.
        std::lock_guard guard(lock_);
        queryStateErrors_ = 0;
      } else {
        mlog::error("Can´t update group session Rider-Infos: " + result.resultText);
        workerFailed();
      }
      sendNextEntry();
      break;
    case TState::GROUP_SESSION_UPDATE_WORKOUT:
      if (result.success) mlog::info("Updated group session Workout-Infos");
      else failed("Can´t update group session Workout-Infos: ");
      // The callback gets failures as well as successes, so whoever waits for the workout write
      // learns of both.
      if (const TMyCloudHelper::TWriteDone done = helper.takeWorkoutWriteDone()) done(result);
      break;
    case TState::GROUP_SESSION_DELETE_OLD:
      if (result.success) mlog::info("Deleted old entry for group session.isHost=false");
      else failed("Can´t delete old group session entry: ");
      break;
    case TState::GROUP_SESSION_UPDATE_HOST:
      if (result.success) mlog::info("GROUP_SESSION_UPDATE_HOST: done");
      else failed("GROUP_SESSION_UPDATE_HOST: error ");
      if (helper.sessionUpdateList.count() > 0) {
        mlog::info("GROUP_SESSION_UPDATE_HOST: request");
        sendNextEntry();
      }
      break;
    default: break;
  }
  signal();
}

// Leaves an empty list behind, so a second call returns nothing until another state query
// succeeds.
std::vector<TCloudRow> TSessionTableAnswers::takeQueryRows() {
  std::lock_guard guard(lock_);
  return std::exchange(queryRows_, {});
}

int TSessionTableAnswers::groupSessionQueryStateErrors() const {
  std::lock_guard guard(lock_);
  return queryStateErrors_;
}

// The empty locked block matters: a waiter holds lock_ from testing done() until its wait releases
// it, so the notification cannot slip in between and get lost. Call this without lock_ held, since
// one thread cannot lock the mutex twice.
void TSessionTableAnswers::signal() {
  { std::lock_guard guard(lock_); }
  changed_.notify_all();
}

void TSessionTableAnswers::wake() { signal(); }

// Both predicates run with lock_ held, so they must not call takeQueryRows() or
// groupSessionQueryStateErrors(), which lock it again. done() is tested before stop() and wins
// when both hold. A timeout of 120 ms gives slices of about 50, 50 and 20 ms if nothing wakes it,
// then a last done() decides.
bool TSessionTableAnswers::waitFor(const std::function<bool()>& done, const std::function<bool()>& stop,
                                   int timeoutMs) {
  std::unique_lock guard(lock_);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (stop && stop()) return false;
    // The predicates read atomics only; the bounded slice also covers a
    // change made without an answer (a flow that ended elsewhere).
    if (changed_.wait_until(guard, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(50))) ==
            std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= until)
      return done();
  }
  return true;
}
