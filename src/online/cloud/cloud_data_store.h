#pragma once
// One data-store component of the cloud (the program has four: csStellarDS,
// csRiderDS, csSessionTable, csEventTables), all over the one cloud client.
// Requests may start on any thread; each is answered by one event on the
// main thread, whose result carries the component's state value at the
// time the request was sent (the flow's program counter).
//
// Flows. A flow is a chain of requests, each sent by the event of the one
// before. A component carries one flow at a time: a request (or startFlow)
// that does not continue the running flow waits until that flow has ended,
// that is until an event of it returns without sending a further request.
// A second flow therefore never takes over the first one's answers.
//
// Connection. connect() tests the key and reads the project's table list;
// selectTable() looks a name up in that list. A refused key (401) or a
// service out of reach clears the connection flag, so the next flow
// connects again.

#include "online/cloud/cloud_client.h"
#include "online/cloud/cloud_types.h"

#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct TCloudDataStoreEvents {
  using THandler = std::function<void(const TCloudResult&)>;
  THandler onConnected;
  THandler onRequestTestTokensResult;  // the connect failed
  THandler onGetMetaData;
  THandler onQuery;
  THandler onInsert;     // one row
  THandler onInsertAll;  // the rows in list order
  THandler onUpdate;     // one row
  THandler onUpdateAll;
  THandler onDelete;     // one row
  THandler onDeleteAll;
  THandler onAccessDenied;  // the service refused the request (403)
};

class TCloudDataStore {
public:
  // Rows per insert request and IDs per update or delete request; longer
  // lists go as several requests, one after the other.
  static constexpr int kInsertBatch = 100;
  static constexpr int kIdBatch = 1000;

  // name: the log prefix of refused requests ("<name> accessDenied: ");
  // tokenName: that of failed connects ("<tokenName>RequestTestTokensResult
  // not successful: ").
  TCloudDataStore(QString name, QString tokenName, TCloudClient& client);
  ~TCloudDataStore();
  TCloudDataStore(const TCloudDataStore&) = delete;
  TCloudDataStore& operator=(const TCloudDataStore&) = delete;

  // Main thread; set by the owner of the component's events.
  TCloudDataStoreEvents events;

  const QString& name() const { return name_; }
  void setState(int state) { state_.store(state); }
  int state() const { return state_.load(); }
  bool connected() const { return connected_.load(); }

  // The selected table: its name, and its id in the project (-1: the
  // project has no such table).
  QString tableName() const;
  qint64 tableId() const;
  // Selects by name from the list read by the last connect; false (id -1)
  // when the project lacks the table.
  bool selectTable(const QString& table);

  // Requests. then: runs instead of the success event (a step of the call
  // pattern); a failure still raises the event.
  void connect(std::function<void()> then = {});
  void getMetaData(std::function<void()> then = {});
  void query(const TCloudFilterList& filters, const TCloudSortList& sort = {});
  void insert(const TCloudValues& values);
  void insertAll(const std::vector<TCloudValues>& rows);
  void update(const std::vector<qint64>& ids, const TCloudValues& values);  // onUpdateAll
  void updateRow(qint64 id, const TCloudValues& values);                    // onUpdate
  void deleteRow(qint64 id);                                                // onDelete
  void deleteAll(const std::vector<qint64>& ids);                           // onDeleteAll

  // Runs start as a new flow: at once when no flow of this component is
  // running, else on the main thread once the running flows have ended.
  void startFlow(std::function<void()> start);
  bool flowRunning() const;

private:
  enum class TOp { connect, metadata, query, insert, insertAll, update, updateRow, deleteRow, deleteAll };
  struct TGate {
    std::mutex lock;
    bool flowActive = false;
    int pending = 0;     // requests sent, answer not yet handled
    int delivering = 0;  // main thread: events of this component running
    int starting = 0;    // flow starts running (any thread)
    std::deque<std::function<void()>> waiting;
  };

  void insertRows(TOp op, const std::vector<TCloudValues>& rows);
  void send(TOp op, TCloudClient::TWork work, std::function<void()> then);
  void deliver(TOp op, const TTableAnswer& answer, int state, const QString& table,
               const std::function<void()>& then);
  void raise(TOp op, const TCloudResult& result, const std::function<void()>& then);
  void runFlowStart(const std::function<void()>& start);
  void endFlowIfDone();
  bool continuesFlow();
  QString tablePath(const QString& table) const;

  const QString name_;
  const QString tokenName_;
  TCloudClient& client_;
  std::atomic<int> state_{0};
  std::atomic<bool> connected_{false};
  mutable std::mutex tableLock_;
  QString table_;                                // guarded by tableLock_
  qint64 tableId_ = -1;                          // guarded by tableLock_
  std::vector<std::pair<QString, qint64>> tables_;  // guarded by tableLock_
  mutable TGate gate_;
  // Answers still queued for the main thread test it before they touch
  // the component.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
