/*
 * Gives the program's flows shared access to the cloud tables through four data stores over a
 * single client, each store with a state value for the request it is running. callTable waits for
 * the store's turn, connects and selects as needed, then runs the caller's request. The generic
 * writes expect a store already at its table and stamp csBeginTime_ before sending. Pending
 * session updates wait in sessionUpdateList until dbSessionUpdateEntry takes one out.
 */
#include "online/cloud/my_cloud_helper.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "online/cloud/embedded_table_backend.h"
#include "online/cloud/http_table_backend.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QUrl>

#include <stdexcept>
#include <utility>

void TUpdateList::add(TUpdateEntry entry) {
  std::lock_guard guard(lock_);
  entries_.push_back(std::move(entry));
}

int TUpdateList::count() const {
  std::lock_guard guard(lock_);
  return int(entries_.size());
}

// The range check, the move and the erase share one lock, so another thread cannot shift the
// entries between them. With two entries, n = 0 or 1 is valid and n = 2 throws; a count read
// earlier may be out of date by the time this runs.
TUpdateEntry TUpdateList::take(int n) {
  std::lock_guard guard(lock_);
  if (n < 0 || n >= int(entries_.size()))
    throw std::out_of_range("List index out of bounds (" + std::to_string(n) + ")");
  TUpdateEntry entry = std::move(entries_[size_t(n)]);
  entries_.erase(entries_.begin() + n);
  return entry;
}

void TUpdateList::clear() {
  std::lock_guard guard(lock_);
  entries_.clear();
}

// The client has to exist before the four stores that are given it; the order of the members in
// the class ensures this.
TMyCloudHelper::TMyCloudHelper(TCloudClient::TBackendFactory backend, TCloudSettings settings,
                               TCloudHelperPorts ports, TCloudClient::TOpening opening)
    : settings_(std::move(settings)),
      ports_(std::move(ports)),
      client_(std::make_unique<TCloudClient>(std::move(backend), opening)),
      csEventTables_(std::make_unique<TCloudDataStore>("csEventTables", "csEventTables", *client_)),
      csSessionTable_(std::make_unique<TCloudDataStore>("csSessionTables", "csSessionTable", *client_)),
      csStellarDS_(std::make_unique<TCloudDataStore>("csStellarDS", "csStellarDS", *client_)),
      csRiderDS_(std::make_unique<TCloudDataStore>("csRiderDS", "csRiderTable", *client_)) {
  // The idle values, also those whose first value is not 0 in spirit.
  setCurEventTable(TCSEventTable::UNKNOWN_EVENT);
  setCurSessionTable(TCSSessionTable::UNKNOWN_SESSION);
  setCurStellarDSTable(TCSStellarDSTable::UNKOWN_STELLAR_DS);
  // The rider states have no unknown value, so the idle value here is also a real state.
  setCurRiderDSTable(TCSRiderDSTable::WRITE_RIDER);
}

TMyCloudHelper::~TMyCloudHelper() {
  // The thread first: no answer reaches a component after this.
  client_.reset();
}

std::unique_ptr<TMyCloudHelper> TMyCloudHelper::createForProgram(const TCloudSettings& settings,
                                                                 TCloudHelperPorts ports) {
  mlog::info(settings.startLine());
  if (!settings.keyProblem.isEmpty()) mlog::error("Cloud: " + settings.keyProblem);
  TCloudClient::TBackendFactory factory;
  auto opening = TCloudClient::TOpening::atOnce;
  if (settings.embedded()) {
    opening = TCloudClient::TOpening::whenAsked;
    // The file, and below the address and key, are captured by value, because the factory can run
    // after the caller's settings are gone. A backend that failed to open is still returned, so
    // requests get its error as their answer.
    factory = [file = settings.embeddedFile]() -> std::unique_ptr<TTableBackend> {
      auto backend = std::make_unique<TEmbeddedTableBackend>(file);
      if (!backend->opened()) mlog::error("Cloud: can´t open " + file + ": " + backend->error());
      return backend;
    };
  } else {
    factory = [url = settings.serviceUrl, key = settings.key]() -> std::unique_ptr<TTableBackend> {
      return std::make_unique<THttpTableBackend>(QUrl(url), key.toUtf8());
    };
  }
  return std::make_unique<TMyCloudHelper>(std::move(factory), settings, std::move(ports), opening);
}

QString TMyCloudHelper::contentBaseAddress(const TMyCloudHelper* helper, const QString& chosenServer) {
  // The leading :: reaches the free function; without it the name would find this member instead.
  return ::contentBaseAddress(chosenServer, helper ? helper->settings_.contentBaseUrl()
                                                   : TCloudSettings::kDefaultContentHost);
}

void TMyCloudHelper::callTable(TCloudDataStore& ds, int state, const QString& table,
                               std::function<void()> request) {
  // ds is captured by reference and must outlive the flow; request is copied, since it can run
  // after callTable has returned.
  ds.startFlow([this, &ds, state, table, request] {
    ds.setState(state);
    // Each step sends under the flow's state again: a state set meanwhile
    // outside the flow does not carry over.
    const auto toTable = [this, &ds, state, table, request] {
      ds.setState(state);
      // A store already on the table with a valid id skips the select and the metadata, so a
      // second call for the same table goes straight to its request.
      if (ds.tableName() == table && ds.tableId() >= 0) return request();
      // After a failed select request is not called, so a caller must not rely on it to reset its
      // own flags.
      if (!ds.selectTable(table)) {
        if (ports_.showError)
          ports_.showError(translation::get(2068, "Can´t connect to Spindora-Cloud") + " (" + table + ")");
        mlog::error("Can´t connect to " + table + " database");
        return;
      }
      ds.getMetaData([&ds, state, request] {
        ds.setState(state);
        request();
      });
    };
    if (!ds.connected()) ds.connect(toTable);
    else toTable();
  });
}

// The stamp is taken before the write is sent, so it marks the start and not the answer.
void TMyCloudHelper::markBegin() { csBeginTime_.store(QDateTime::currentMSecsSinceEpoch()); }

void TMyCloudHelper::dbUpdateCS(TCloudDataStore& ds, const TCloudValues& valueList, qint64 id) {
  markBegin();
  ds.update({id}, valueList);
}

void TMyCloudHelper::dbUpdateX(const TCloudValues& valueList, qint64 id, TWriteDone done) {
  // done is stored when the flow starts, not when dbUpdateX is called, so a write still waiting
  // its turn does not replace the callback of the one under way. An empty done is stored as well
  // and clears what was there.
  csSessionTable_->startFlow([this, valueList, id, done = std::move(done)] {
    {
      std::lock_guard guard(writeDoneLock_);
      workoutWriteDone_ = done;
    }
    setCurSessionTable(TCSSessionTable::GROUP_SESSION_UPDATE_WORKOUT);
    dbUpdateCS(*csSessionTable_, valueList, id);
  });
}

TMyCloudHelper::TWriteDone TMyCloudHelper::takeWorkoutWriteDone() {
  std::lock_guard guard(writeDoneLock_);
  // The exchange leaves the member empty, so a second take for the same write gets nothing to
  // call.
  return std::exchange(workoutWriteDone_, {});
}

void TMyCloudHelper::dbUpdateAllCS(TCloudDataStore& ds, const std::vector<qint64>& idList,
                                   const TCloudValues& valueList) {
  markBegin();
  ds.update(idList, valueList);
}

void TMyCloudHelper::dbDeleteCS(TCloudDataStore& ds, qint64 id) {
  markBegin();
  ds.deleteRow(id);
}

void TMyCloudHelper::dbDeleteAllCS(TCloudDataStore& ds, const std::vector<qint64>& idList) {
  markBegin();
  ds.deleteAll(idList);
}

void TMyCloudHelper::dbSessionUpdateEntry(int n) {
  // The entry leaves the queue here and is not put back if its write fails. The lambda holds a
  // copy until the session table's turn comes.
  const TUpdateEntry entry = sessionUpdateList.take(n);  // raises before anything is sent
  csSessionTable_->startFlow([this, entry] {
    setCurSessionTable(entry.sessionEntryType);
    dbUpdateCS(*csSessionTable_, entry.valueList, entry.id);
  });
}

bool TMyCloudHelper::checkInternetConnection() const {
  return checkInternetConnection(settings_.internetCheckHost, settings_.internetCheckPort);
}

bool TMyCloudHelper::checkInternetConnection(const QString& host, quint16 port, int timeoutMs) {
  mlog::info("Start Internet-Check");
  QTcpSocket socket;
  socket.connectToHost(host, port);
  // Blocks the calling thread until the host accepts, the connect fails or timeoutMs has passed.
  const bool reached = socket.waitForConnected(timeoutMs);
  socket.abort();
  mlog::info(reached ? "Internet-Check: true" : "Internet-Check: false");
  return reached;
}

QString getSystemLanguage(const QLocale& locale) {
  if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) return "en";
  // Part 1 codes have two letters: German gives de, while a language without such a code gives an
  // empty string and falls back to en.
  const QString code = QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
  return code.size() == 2 ? code : QStringLiteral("en");
}
