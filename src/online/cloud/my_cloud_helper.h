#pragma once
// TMyCloudHelper: the program's one client of the cloud table store. It
// holds the four data-store components (all over one cloud client thread),
// a state value per component (the flows' program counters), the filter
// and sort lists the flows query with, and the group-session update queue.
//
// The call pattern (callTable): a flow sets the component's state value
// and, as one flow of that component, connects when not connected, selects
// its table and reads the table's metadata when another table was
// selected, then sends its own request; the component's event continues
// the flow. A table the project lacks ends the flow with message 2068.

#include "online/cloud/cloud_client.h"
#include "online/cloud/cloud_data_store.h"
#include "online/cloud/cloud_settings.h"
#include "online/cloud/cloud_types.h"

#include <QLocale>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

enum class TCSEventTable : quint8 {
  UNKNOWN_EVENT, INITIAL_CONNECT, QUERY_WITH_PASSWORD, QUERY_NEXT_RACE_PREPARED,
  PREPARE_RACE_PREPARED, QUERY_NEXT_RACE, QUERY_EVENT, QUERY_CATEGORY, QUERY_RACE,
  QUERY_ATHLETE, PREPARE_RACE, ATHLETE_RESULT, RESET_NEXT_RACE
};

enum class TCSSessionTable : quint8 {
  UNKNOWN_SESSION, CREATE_GROUP_SESSION, CREATE_GROUP_SESSION_QUERY, CREATE_GROUP_SESSION_UPDATE,
  CREATE_GROUP_SESSION_DELETE, CREATE_GROUP_SESSION_INSERT, PREPARE_GROUP_SESSION_QUERY,
  PREPARE_GROUP_SESSION_STEP1, PREPARE_GROUP_SESSION_STEP2, PREPARE_GROUP_SESSION_STEP3_1,
  PREPARE_GROUP_SESSION_STEP3_2, GROUP_SESSION_UPDATE_RIDER, GROUP_SESSION_UPDATE_WORKOUT,
  GROUP_SESSION_DELETE_OLD, GROUP_SESSION_QUERY_STATE, GROUP_SESSION_QUERY_STATE_DONE,
  GROUP_SESSION_QUERY_STATE_ERROR, GROUP_SESSION_UPDATE_HOST
};

// UNKOWN_STELLAR_DS is spelled so.
enum class TCSStellarDSTable : quint8 {
  UNKOWN_STELLAR_DS, LEADERBOARD_INSERT, WRITE_TOKEN, READ_TOKEN, READ_EXERCISES,
  READ_EXERCISES_CONTENT, DELETE_EXERCISE_STEP1, DELETE_EXERCISE_STEP2, WRITE_EXERCISE_STEP1,
  WRITE_EXERCISE_STEP3, CHECK_UNIQUE_QCODE
};

enum class TCSRiderDSTable : quint8 { WRITE_RIDER, DELETE_RIDER, SYNC_RIDER, UPDATE_SYNC };

// One pending update of a group-session row.
struct TUpdateEntry {
  TCSSessionTable sessionEntryType = TCSSessionTable::UNKNOWN_SESSION;
  qint64 id = 0;  // the row's ID
  TCloudValues valueList;
};

// The queue of pending group-session row updates; the worker thread and
// the main thread both use it.
class TUpdateList {
public:
  void add(TUpdateEntry entry);
  int count() const;
  // Removes entry n and gives it; raises std::out_of_range when n is not
  // below count().
  TUpdateEntry take(int n);
  void clear();

private:
  mutable std::mutex lock_;
  std::deque<TUpdateEntry> entries_;
};

struct TCloudHelperPorts {
  // Shows an error message on the question panel (main thread).
  std::function<void(const QString& text)> showError;
};

class TMyCloudHelper {
public:
  // Components and client are made here; the backend on the client thread,
  // at once or at openStore() as opening says.
  TMyCloudHelper(TCloudClient::TBackendFactory backend, TCloudSettings settings, TCloudHelperPorts ports,
                 TCloudClient::TOpening opening = TCloudClient::TOpening::atOnce);
  ~TMyCloudHelper();
  TMyCloudHelper(const TMyCloudHelper&) = delete;
  TMyCloudHelper& operator=(const TMyCloudHelper&) = delete;

  // The program's helper: the service of the settings, or the embedded
  // store, which opens its file on the client thread at openStore(): the
  // program asks once its window has painted, so loading the SQL driver
  // does not delay the first paint. Requests made before wait for it.
  // Logs the settings' start line.
  static std::unique_ptr<TMyCloudHelper> createForProgram(const TCloudSettings& settings,
                                                          TCloudHelperPorts ports);
  // Any thread; again does nothing. A helper of a service needs no call.
  void openStore() { client_->open(); }

  const TCloudSettings& settings() const { return settings_; }
  // The base address of content downloads: the server chosen on the
  // configuration page when set, else the helper's content host (the
  // default one without a helper).
  static QString contentBaseAddress(const TMyCloudHelper* helper, const QString& chosenServer);

  TCloudDataStore& csEventTables() { return *csEventTables_; }
  TCloudDataStore& csSessionTable() { return *csSessionTable_; }
  TCloudDataStore& csStellarDS() { return *csStellarDS_; }
  TCloudDataStore& csRiderDS() { return *csRiderDS_; }

  bool connectedStellarEvents() const { return csEventTables_->connected(); }
  bool connectedStellarSession() const { return csSessionTable_->connected(); }
  bool connectedStellarDS() const { return csStellarDS_->connected(); }
  bool connectedRiderDS() const { return csRiderDS_->connected(); }

  // The state values live on the components, so each request carries its own.
  TCSEventTable curEventTable() const { return TCSEventTable(csEventTables_->state()); }
  void setCurEventTable(TCSEventTable v) { csEventTables_->setState(int(v)); }
  TCSSessionTable curSessionTable() const { return TCSSessionTable(csSessionTable_->state()); }
  void setCurSessionTable(TCSSessionTable v) { csSessionTable_->setState(int(v)); }
  TCSStellarDSTable curStellarDSTable() const { return TCSStellarDSTable(csStellarDS_->state()); }
  void setCurStellarDSTable(TCSStellarDSTable v) { csStellarDS_->setState(int(v)); }
  TCSRiderDSTable curRiderDSTable() const { return TCSRiderDSTable(csRiderDS_->state()); }
  void setCurRiderDSTable(TCSRiderDSTable v) { csRiderDS_->setState(int(v)); }

  // Milliseconds since the epoch at which the last generic update or
  // delete was started.
  qint64 csBeginTime() const { return csBeginTime_.load(); }

  // Filled by each flow before it queries (inside its flow).
  TCloudFilterList csEventFilter, csEventFilterOthers, csSessionFilter, csStellarDSFilter, csRiderFilter;
  const TCloudSortList csEventAthleteSort{{"runID", TSortOrder::soAscending}, {"lane", TSortOrder::soAscending}};
  const TCloudSortList csSessionSort{{"ID", TSortOrder::soAscending}};
  TCloudSortList csStellarDSSort;
  const TCloudSortList csRiderSort{{"computerId", TSortOrder::soAscending},
                                   {"lastUpdate", TSortOrder::soDescending}};
  TUpdateList sessionUpdateList;

  // The call pattern, as one flow of ds (waits while another flow of ds
  // runs): sets the state value, brings ds to table (connect, select,
  // metadata as needed) and calls request, which sends the flow's request.
  void callTable(TCloudDataStore& ds, int state, const QString& table, std::function<void()> request);

  // Generic writes; they neither connect nor select: the flow has brought
  // the component to its table.
  void dbUpdateCS(TCloudDataStore& ds, const TCloudValues& valueList, qint64 id);
  // A write of one session row (GROUP_SESSION_UPDATE_WORKOUT); done, when
  // given, hears the service's answer on the main thread.
  using TWriteDone = std::function<void(const TCloudResult& result)>;
  void dbUpdateX(const TCloudValues& valueList, qint64 id, TWriteDone done = {});
  // The waiting done of the write being answered (the session table's
  // answers take it); empty when its writer asked none.
  TWriteDone takeWorkoutWriteDone();
  void dbUpdateAllCS(TCloudDataStore& ds, const std::vector<qint64>& idList, const TCloudValues& valueList);
  void dbDeleteCS(TCloudDataStore& ds, qint64 id);
  void dbDeleteAllCS(TCloudDataStore& ds, const std::vector<qint64>& idList);
  // Sends entry n of sessionUpdateList under its state; raises
  // std::out_of_range and sends nothing when n is past the end.
  void dbSessionUpdateEntry(int n);

  // Whether the reachability host answers a TCP connect within 2 s.
  bool checkInternetConnection() const;
  static bool checkInternetConnection(const QString& host, quint16 port, int timeoutMs = 2000);

private:
  void markBegin();

  TCloudSettings settings_;
  TCloudHelperPorts ports_;
  std::unique_ptr<TCloudClient> client_;
  std::unique_ptr<TCloudDataStore> csEventTables_, csSessionTable_, csStellarDS_, csRiderDS_;
  std::atomic<qint64> csBeginTime_{0};
  // One write at a time: the session table runs one flow at a time.
  std::mutex writeDoneLock_;
  TWriteDone workoutWriteDone_;  // guarded by writeDoneLock_
};

// The two-letter ISO 639 language of the locale; "en" when it gives none.
QString getSystemLanguage(const QLocale& locale = QLocale::system());
