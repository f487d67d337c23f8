/*
 * Runs the cloud requests as a state machine: each request sets a TCSEventTable state, and the
 * handlers pick the next step by the state that comes back with the answer. Loading goes from
 * QUERY_EVENT over QUERY_CATEGORY and QUERY_RACE to QUERY_ATHLETE; each answer fills the dialog's
 * event and selects the next table, whose metadata must arrive before it is queried. Loading,
 * polling and writing share one component, so requests enter through startFlow or the helper's
 * callTable. The helper's filters and the eventTmp fields carry values from a request to its later
 * answers.
 */
#include "online/group/race/race_event_tables.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <QLocale>

namespace {

QString raceCountText(qsizetype n) {
  // Counts are logged with "." between thousands.
  QLocale german(QLocale::German);
  // The locale is fixed, so the log text does not follow the system language: 1234 gives "1.234".
  return german.toString(qlonglong(n));
}

QString raceMetaStateName(TCSEventTable s) {
  switch (s) {
    case TCSEventTable::INITIAL_CONNECT: return QStringLiteral("INITIAL_CONNECT");
    case TCSEventTable::PREPARE_RACE_PREPARED: return QStringLiteral("PREPARE_RACE_PREPARED");
    case TCSEventTable::QUERY_EVENT: return QStringLiteral("QUERY_EVENT");
    case TCSEventTable::QUERY_CATEGORY: return QStringLiteral("QUERY_CATEGORY");
    case TCSEventTable::QUERY_RACE: return QStringLiteral("QUERY_RACE");
    case TCSEventTable::QUERY_ATHLETE: return QStringLiteral("QUERY_ATHLETE");
    case TCSEventTable::ATHLETE_RESULT: return QStringLiteral("ATHETE_RESULT");
    // A state without a case above, such as QUERY_NEXT_RACE_PREPARED, is logged as its number.
    default: return QString::number(int(s));
  }
}

QString raceConnectError() { return translation::get(2752, "Can´t connect to event database."); }

}  // namespace

TRaceEventTables::TRaceEventTables(TMyCloudHelper& helper, TRaceEventTablesPorts ports)
    : helper_(helper), ports_(std::move(ports)) {
  // openCloudRaceEvent calls now without testing it, so an empty port gets the system clock here.
  if (!ports_.now) ports_.now = [] { return QDateTime::currentDateTime(); };
  TCloudDataStoreEvents& e = ds().events;
  e.onConnected = whileAlive([this](const TCloudResult& r) { onConnected(r); });
  e.onRequestTestTokensResult = whileAlive([this](const TCloudResult& r) { onTokensFailed(r); });
  e.onGetMetaData = whileAlive([this](const TCloudResult& r) { onMetaData(r); });
  e.onQuery = whileAlive([this](const TCloudResult& r) { onQuery(r); });
  // All four kinds of write answer share one handler, which tells them apart by their state.
  e.onUpdate = e.onUpdateAll = e.onDelete = e.onDeleteAll =
      whileAlive([this](const TCloudResult& r) { onUpdate(r); });
  e.onAccessDenied = [](const TCloudResult&) {};  // the component logs the refusal
}

void TRaceEventTables::send(TCSEventTable state, std::function<void()> request) {
  TCloudDataStore& store = ds();
  // The state is set inside the flow and not at the call: the flow may have to wait, and answers
  // still due for an earlier request need the state of that request.
  store.startFlow(whileAlive([this, state, request = std::move(request)] {
    helper_.setCurEventTable(state);
    request();
  }));
}

// Meant to be called from within a flow or an answer handler. The state is set before getMetaData
// because onMetaData chooses the follow-up by it. When the table can't be selected, the error is
// shown and the chain ends without a request.
void TRaceEventTables::selectAndGetMetaData(TCSEventTable state, const QString& table) {
  helper_.setCurEventTable(state);
  if (!ds().selectTable(table)) {
    mlog::error("Can´t connect to " + table + " database");
    connectFailed();
    return;
  }
  ds().getMetaData();
}

void TRaceEventTables::connectFailed() {
  if (ports_.showError) ports_.showError(raceConnectError());
}

void TRaceEventTables::connectEvents() {
  send(TCSEventTable::INITIAL_CONNECT, [this] { ds().connect(); });
}

void TRaceEventTables::onConnected(const TCloudResult&) {
  if (!ds().selectTable(kEventTable)) {
    connectFailed();
    mlog::error("Can´t connect to event database");
    return;
  }
  // Keeps the state at INITIAL_CONNECT for the metadata step, whose answer then makes onMetaData
  // show the event form.
  helper_.setCurEventTable(TCSEventTable::INITIAL_CONNECT);
  ds().getMetaData();
}

void TRaceEventTables::onTokensFailed(const TCloudResult& r) {
  if (ports_.showError) ports_.showError(translation::get(2752, "Can´t connect to event database") + ": " + r.resultText);
}

void TRaceEventTables::getCloudRaceEvents(const QString& passCode) {
  helper_.callTable(ds(), int(TCSEventTable::QUERY_WITH_PASSWORD), kEventTable, whileAlive([this, passCode] {
    // Sent as the rider typed it: the request body is JSON.
    helper_.csEventFilter = {{"password", passCode}};
    ds().query(helper_.csEventFilter);
  }));
}

// A failed query gives nullopt, while a search without a hit gives an empty list, so the dialog
// can tell the two apart. A row with id 12, name "Cup" and 8 lanes becomes "12|Cup|", its date and
// "|8".
std::optional<QStringList> TRaceEventTables::processEventQueryResult(const TCloudResult& result) {
  if (!result.success) return std::nullopt;
  QStringList lines;
  for (const TCloudRow& row : result.rows)
    lines << QString::number(row.id()) + "|" + row.text("eventName") + "|" + row.text("eventDate") + "|" +
                 QString::number(row.int32("maxLanes"));
  return lines;
}

// Returns before anything is read. The answers fill the event that the dialog's raceEvent() hands
// out, so the caller has to make the returned object available there before the first answer
// arrives.
std::unique_ptr<TRaceEvent> TRaceEventTables::openCloudRaceEvent(const QString& eventIdText, int role,
                                                                 bool fromRefresh) {
  mlog::info("openCloudRaceEvent (" + eventIdText + ")");
  eventTmpRole_ = role;
  eventTmpFromRefresh_ = fromRefresh;
  // Taken at the call, so a refresh is stamped with the time it was asked for and not with the
  // time of the answer.
  eventTmpRefreshDate_ = ports_.now();
  helper_.callTable(ds(), int(TCSEventTable::QUERY_EVENT), kEventTable, whileAlive([this, eventIdText] {
    // The pass-code search, the event load and the poll share csEventFilter, so each sets it in
    // its own callback and not at the call.
    helper_.csEventFilter = {{"id", eventIdText}};
    ds().query(helper_.csEventFilter);
  }));
  return std::make_unique<TRaceEvent>();
}

// Sends nothing. It stores the row to poll and sets the state that makes the next getNextRunID
// select the event table again, which is needed after the athlete table has been in use.
void TRaceEventTables::prepareRequestCloudRaceEvent(qint64 eventID) {
  mlog::info("prepareRequestCloudRaceEvent");
  pollEventID_.store(eventID);
  helper_.setCurEventTable(TCSEventTable::QUERY_NEXT_RACE_PREPARED);
}

void TRaceEventTables::getNextRunID() {
  // May run on the lane poll's worker: everything happens inside the flow.
  ds().startFlow(whileAlive([this] {
    const bool prepared = helper_.curEventTable() == TCSEventTable::QUERY_NEXT_RACE_PREPARED;
    helper_.csEventFilter = {{"id", QString::number(pollEventID_.load())}};
    // The query can go out directly only when the event table is already selected and has its id.
    // After a prepare, on another table or with a negative id, the table is selected first, and
    // onMetaData then sends the query with the filter set above.
    if (prepared || ds().tableName() != kEventTable || ds().tableId() < 0) {
      selectAndGetMetaData(TCSEventTable::QUERY_NEXT_RACE_PREPARED, kEventTable);
      return;
    }
    helper_.setCurEventTable(TCSEventTable::QUERY_NEXT_RACE);
    ds().query(helper_.csEventFilter);
  }));
}

// Selects the event table ahead of publishRun and stops there; the metadata answer for this state
// is only logged.
void TRaceEventTables::preparePrepareRace() {
  send(TCSEventTable::PREPARE_RACE_PREPARED,
       [this] { selectAndGetMetaData(TCSEventTable::PREPARE_RACE_PREPARED, kEventTable); });
}

void TRaceEventTables::publishRun(qint64 runID) {
  helper_.callTable(ds(), int(TCSEventTable::PREPARE_RACE), kEventTable, whileAlive([this, runID] {
    // Writes to the dialog's event, or to the polled one when no dialog is set. onUpdate reports
    // the outcome through prepareRace.
    helper_.dbUpdateCS(ds(), TCloudValues().add("nextRunID", QString::number(runID)),
                       dialog_ ? dialog_->eventID() : pollEventID_.load());
  }));
}

void TRaceEventTables::resetNextRaceID(qint64 eventID) {
  helper_.callTable(ds(), int(TCSEventTable::RESET_NEXT_RACE), kEventTable, whileAlive([this, eventID] {
    // TNextRunDecision::of reads 0 as nothing published, so polling lanes keep waiting after this
    // write.
    helper_.dbUpdateCS(ds(), TCloudValues().add("nextRunID", "0"), eventID);
  }));
}

// Takes no results itself: onMetaData fetches them once the athlete table is ready, so those
// pending at that moment are written.
void TRaceEventTables::writeAthleteResults() {
  send(TCSEventTable::ATHLETE_RESULT,
       [this] { selectAndGetMetaData(TCSEventTable::ATHLETE_RESULT, kAthleteTable); });
}

void TRaceEventTables::onMetaData(const TCloudResult& r) {
  const auto state = TCSEventTable(r.state);
  if (!r.success) {
    connectFailed();
    mlog::error("Can´t get MetaData for " + raceMetaStateName(state) + ": " + r.resultText);
    // The pending results are discarded with the failed attempt, so a later writeAthleteResults
    // does not send them.
    if (state == TCSEventTable::ATHLETE_RESULT && ports_.clearPendingResults) ports_.clearPendingResults();
    return;
  }
  switch (state) {
    case TCSEventTable::INITIAL_CONNECT:
      mlog::info("Connected to event database.");
      if (dialog_) dialog_->showEventForm();
      break;
    case TCSEventTable::PREPARE_RACE_PREPARED: mlog::info("Prepare race prepared"); break;
    case TCSEventTable::QUERY_NEXT_RACE_PREPARED:
      // Second half of a poll that had to select the table. The new state lets onQuery read the
      // answer as a next run and lets the following polls skip the selection.
      helper_.setCurEventTable(TCSEventTable::QUERY_NEXT_RACE);
      ds().query(helper_.csEventFilter);
      break;
    case TCSEventTable::QUERY_CATEGORY:
    case TCSEventTable::QUERY_RACE:
      helper_.setCurEventTable(state);
      // This filter holds the eventID and was set when the event row was read.
      ds().query(helper_.csEventFilterOthers);
      break;
    case TCSEventTable::QUERY_ATHLETE:
      helper_.setCurEventTable(state);
      // Rows are appended in the order they arrive, so the sort given here decides the order of
      // raceAthleteList.
      ds().query(helper_.csEventFilterOthers, helper_.csEventAthleteSort);
      break;
    case TCSEventTable::ATHLETE_RESULT: {
      const std::vector<TPendingAthleteResult> results =
          ports_.pendingResults ? ports_.pendingResults() : std::vector<TPendingAthleteResult>{};
      helper_.setCurEventTable(TCSEventTable::ATHLETE_RESULT);
      for (const TPendingAthleteResult& p : results)
        helper_.dbUpdateCS(ds(), TCloudValues().add("resultTime", QString::number(p.resultTime)), p.athleteID);
      // Cleared as soon as the updates are handed over, whatever their answers will be.
      if (ports_.clearPendingResults) ports_.clearPendingResults();
      mlog::info("write Athlete-Result: in queue");
      break;
    }
    default: break;
  }
}

// Ends the loading chain, since no further table is selected. detail tells the dialog which step
// failed; what earlier steps have put into the event stays there.
void TRaceEventTables::failLoad(const QString& log, const QString& detail, const TCloudResult& r) {
  mlog::error(log + r.resultText);
  if (dialog_) dialog_->errorOpenEventStep2(detail);
}

// The search and the poll are finished inside the switch and return. The four loading steps are
// only checked there, then go on to setEventValues, which needs an event from the dialog.
void TRaceEventTables::onQuery(const TCloudResult& r) {
  const auto state = TCSEventTable(r.state);
  switch (state) {
    case TCSEventTable::QUERY_WITH_PASSWORD:
      if (!r.success) mlog::error("Can´t read event for passcode: " + r.resultText);
      // Called after a failure too; the dialog then receives nullopt.
      if (dialog_) dialog_->displayEventQueryResult(processEventQueryResult(r));
      return;
    case TCSEventTable::QUERY_NEXT_RACE: {
      if (!r.success) {
        mlog::error("getNextRunID-Error: query-error: " + r.resultText);
        return;
      }
      if (r.rows.empty()) {
        mlog::error("getNextRunID-Error: query-error: no event row");
        return;
      }
      const TCloudRow& row = r.rows.front();
      // A nextRunID of 17 gives "17|" followed by the last refresh, the form that
      // TNextRunDecision::of takes apart.
      const QString answer = QString::number(row.int64("nextRunID")) + "|" + row.text("lastRefresh");
      mlog::info("NextRunID: " + answer);
      if (dialog_) dialog_->processNextRunIDResponse(answer);
      return;
    }
    case TCSEventTable::QUERY_EVENT:
      if (!r.success) return failLoad("Can´t read event with id: ", "event", r);
      // The id must match exactly one row. The check also ensures that setEventValues can use
      // rows.front().
      if (r.rows.size() != 1) return failLoad("Can´t read event with id: ", "event", r);
      break;
    case TCSEventTable::QUERY_CATEGORY:
      if (!r.success) return failLoad("Can´t read categories: ", "categories", r);
      break;
    case TCSEventTable::QUERY_RACE:
      if (!r.success) return failLoad("Can´t read races: ", "races", r);
      break;
    case TCSEventTable::QUERY_ATHLETE:
      if (!r.success) return failLoad("Can´t read athletes: ", "athletes", r);
      break;
    default: return;
  }
  // Asked for with each answer and not kept from the request, so a load whose event is gone by now
  // stops here.
  TRaceEvent* event = dialog_ ? dialog_->raceEvent() : nullptr;
  if (!event) {
    mlog::error("setEventValues: no event to fill");
    return;
  }
  setEventValues(*event, r);
}

// Fills the part of the event that the answer belongs to, then selects the next table. The lists
// are appended to and never cleared, so a load must start with an empty event or its rows would
// appear twice.
void TRaceEventTables::setEventValues(TRaceEvent& event, const TCloudResult& r) {
  switch (TCSEventTable(r.state)) {
    case TCSEventTable::QUERY_EVENT: {
      const TCloudRow& row = r.rows.front();
      event.id = row.id();
      event.eventName = row.text("eventName");
      event.eventDate = row.text("eventDate");
      event.maxLanes = row.int32("maxLanes");
      event.lastRefresh = row.text("lastRefresh");
      mlog::info("setEventValues: QUERY_EVENT");
      if (eventTmpFromRefresh_) {
        // Lanes compare this text with the one they loaded and read the event again when it is
        // later. The format runs from year to second with leading zeros, so text order is time
        // order: "09:59:00" sorts before "10:00:00".
        event.lastRefresh = eventTmpRefreshDate_.toString("yyyy-MM-dd hh:mm:ss");
        helper_.dbUpdateCS(ds(), TCloudValues().add("lastRefresh", event.lastRefresh), event.id);
      }
      // Set before the next table is selected, because the category, run and athlete queries all
      // use it.
      helper_.csEventFilterOthers = {{"eventID", QString::number(event.id)}};
      selectAndGetMetaData(TCSEventTable::QUERY_CATEGORY, kCategoryTable);
      return;
    }
    case TCSEventTable::QUERY_CATEGORY:
      mlog::info("setEventValues: QUERY_CATEGORY");
      for (const TCloudRow& row : r.rows)
        event.raceCategoryList.push_back(std::make_unique<TRaceCategory>(TRaceCategory{row.id(), row.text("categoryName")}));
      mlog::info("Read " + raceCountText(qsizetype(r.rows.size())) + " categories");
      selectAndGetMetaData(TCSEventTable::QUERY_RACE, kRunTable);
      return;
    case TCSEventTable::QUERY_RACE:
      mlog::info("setEventValues: QUERY_RACE");
      for (const TCloudRow& row : r.rows) {
        auto run = std::make_unique<TRaceRun>();
        run->id = row.id();
        run->raceID = row.text("raceID");
        run->raceCode = row.text("raceCode");
        run->startTime = row.text("startTime");
        run->categoryID = row.int64("categoryID");
        event.raceRunList.push_back(std::move(run));
      }
      mlog::info("Read " + raceCountText(qsizetype(r.rows.size())) + " races");
      selectAndGetMetaData(TCSEventTable::QUERY_ATHLETE, kAthleteTable);
      return;
    case TCSEventTable::QUERY_ATHLETE:
      mlog::info("setEventValues: QUERY_ATHLETE");
      for (const TCloudRow& row : r.rows) {
        auto a = std::make_unique<TRaceAthlete>();
        a->id = row.id();
        a->runID = row.int64("runID");
        a->categoryID = row.int64("categoryID");
        a->firstName = row.text("firstName");
        a->lastName = row.text("lastName");
        a->club = row.text("club");
        a->gender = row.text("gender");
        a->bib = row.text("bib");
        a->weight = row.text("weight");
        a->lane = row.int32("lane");
        event.raceAthleteList.push_back(std::move(a));
      }
      mlog::info("Read " + raceCountText(qsizetype(r.rows.size())) + " athletes");
      // Needs categories, runs and athletes complete, so it has to wait for the last table of the
      // chain.
      event.linkAthletes();
      // The component now stands on the athlete table. This aims the poll at the loaded event and
      // makes its first request select the event table again, before the dialog goes on.
      prepareRequestCloudRaceEvent(event.id);
      if (dialog_) dialog_->openEventStep2();
      return;
    default: return;
  }
}

void TRaceEventTables::onUpdate(const TCloudResult& r) {
  if (!r.success) mlog::error("UpdateError: " + r.resultText);
  switch (TCSEventTable(r.state)) {
    case TCSEventTable::PREPARE_RACE:
      // An accepted update that affected no row counts as a failure, because the run was then
      // stored nowhere.
      if (dialog_) dialog_->prepareRace(r.success && r.affected > 0);
      break;
    case TCSEventTable::RESET_NEXT_RACE:
      mlog::info(r.success ? QStringLiteral("resetNextRace") : QStringLiteral("can´t reset next race"));
      break;
    case TCSEventTable::ATHLETE_RESULT:
      // Either way the athlete table is still selected, so both branches prepare the poll again.
      if (r.success) {
        mlog::info("resume Group-Session: Update Rider-1-Entity for groupSession");
        prepareRequestCloudRaceEvent(dialog_ ? dialog_->eventID() : pollEventID_.load());
      } else {
        mlog::error("resume Group-Session: Can´t update Rider-1-Entity for groupSession");
        prepareRequestCloudRaceEvent(dialog_ ? dialog_->eventID() : pollEventID_.load());
        // After a failure a poll is sent at once; after a success the next one waits for the next
        // call of getNextRunID.
        getNextRunID();
      }
      break;
    default: break;
  }
}
