// A bounded load run of the cloud service: 20 clients with 500 mixed
// requests each (inserts, queries, updates, table metadata) over HTTP on
// 127.0.0.1 against two spindora-cloud instances that share one PostgreSQL
// cluster of their own. Afterwards every insert is looked up: none may be
// lost or stored twice. Prints requests per second and the 99th percentile
// of the latency.

#include "cloud_test_support.h"
#include "online/cloud/http_table_backend.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace {

// Starts one database cluster and two service processes, then lets one thread per client send a
// fixed mix of requests, each after the answer to the one before. A thread writes just its own
// TClientRun, so the results need no lock; the main thread reads them once the threads have been
// joined. The markers of acknowledged inserts are then compared with the rows read back, and
// latencies, errors and mismatches become counters. The key file is read after both services have
// started, since the bench itself never writes it.
constexpr int kClients = 20;
constexpr int kRequests = 500;

struct TClientRun {
  std::vector<double> latencyMs;
  int errors = 0;
  QString firstError;
  QStringList inserted;  // the markers this client stored
};

QJsonObject eq(const QString& column, const QString& value) {
  return {{"column", column}, {"value", value}, {"op", "and"}};
}

void runClient(int index, const QUrl& url, const QByteArray& key, TClientRun& run) {
  THttpTableBackend backend(url, key);
  const QString code = "load" + QString::number(index);
  QJsonArray ids;
  for (int n = 0; n < kRequests; ++n) {
    TTableCall call;
    QString marker;
    // Of every ten requests three insert, four query, two update and one reads the table's
    // metadata: 150, 200, 100 and 50 of a client's 500.
    switch (n % 10) {
      case 0:
      case 1:
      case 2:
        marker = code + "-" + QString::number(n);
        call = {"POST", "/v1/tables/cloudGroupSession/rows",
                {{"rows", QJsonArray{QJsonObject{{"sessionCode", code}, {"userName", marker},
                                                 {"userStatus", QString::number(n % 7)}}}}}};
        break;
      case 3:
      case 4:
      case 5:
      case 6:
        call = {"POST", "/v1/tables/cloudGroupSession/query", {{"filters", QJsonArray{eq("sessionCode", code)}}}};
        break;
      case 7:
      case 8:
        // Updates the newest row this client inserted. The id "0" is sent while no insert has
        // succeeded, so at n = 7 only if requests 0 to 2 all failed.
        call = {"PATCH", "/v1/tables/cloudGroupSession/rows",
                {{"ids", ids.isEmpty() ? QJsonArray{"0"} : QJsonArray{ids.last()}},
                 {"values", QJsonObject{{"userStatus", QString::number(n % 5)}}}}};
        break;
      default:
        call = {"GET", "/v1/tables/cloudGroupSession", {}};
    }
    const auto start = std::chrono::steady_clock::now();
    const TTableAnswer answer = backend.send(call);
    // Recorded before the status is checked, so failed requests count in the latencies and the
    // request rate too.
    run.latencyMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!answer.ok()) {
      if (run.errors++ == 0) run.firstError = QString::number(answer.status) + " " + answer.error;
      continue;
    }
    if (!marker.isEmpty()) {
      run.inserted << marker;
      ids.append(answer.body.value("rows").toArray().first().toObject().value("ID"));
    }
  }
}

void BM_CloudLoad(benchmark::State& state) {
  TPgCluster pg;
  if (!pg.ok()) return state.SkipWithError(qPrintable("PostgreSQL: " + pg.error()));
  QTemporaryDir dir;
  const QString keyFile = dir.filePath("key");
  // Declared after the cluster and the folder, so the service objects are destroyed before the
  // database and the key file go away.
  TServiceProcess first, second;
  if (!first.start(SPINDORA_CLOUD_PROGRAM, {"--pg", pg.conninfo(), "--key-file", keyFile}) ||
      !second.start(SPINDORA_CLOUD_PROGRAM, {"--pg", pg.conninfo(), "--key-file", keyFile}))
    return state.SkipWithError(qPrintable(first.error() + second.error()));
  QFile keyIn(keyFile);
  keyIn.open(QIODevice::ReadOnly);
  const QByteArray key = keyIn.readAll().trimmed();

  std::vector<TClientRun> runs(kClients);
  double seconds = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<QThread>> threads;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kClients; ++i) {
      const QUrl url = (i % 2 ? second : first).url();
      // runs has its full size before the first thread starts and is not resized, so the
      // references into it stay valid.
      threads.emplace_back(QThread::create([i, url, key, &runs] { runClient(i, url, key, runs[size_t(i)]); }));
      threads.back()->start();
    }
    // A QThread must have finished before its object is destroyed at the end of the iteration.
    for (auto& t : threads) t->wait();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // Every insert once: read back through the other instance.
  THttpTableBackend check(second.url(), key);
  int errors = 0, lost = 0, doubled = 0;
  std::set<QString> allIds;
  std::vector<double> latencies;
  for (int i = 0; i < kClients; ++i) {
    const TClientRun& run = runs[size_t(i)];
    errors += run.errors;
    if (run.errors) fprintf(stderr, "client %d: %d errors, first: %s\n", i, run.errors, qPrintable(run.firstError));
    latencies.insert(latencies.end(), run.latencyMs.begin(), run.latencyMs.end());
    const TTableAnswer rows = queryAllPages(check, "/v1/tables/cloudGroupSession/query",
                                            {{"filters", QJsonArray{eq("sessionCode", "load" + QString::number(i))}}});
    QStringList stored;
    for (const QJsonValue& row : rows.body.value("rows").toArray()) {
      stored << row.toObject().value("userName").toString();
      // An ID seen before, in this client's rows or an earlier client's, counts as doubled even if
      // the markers differ.
      if (!allIds.insert(row.toObject().value("ID").toString()).second) ++doubled;
    }
    for (const QString& marker : run.inserted) {
      const int times = int(stored.count(marker));
      if (times == 0) ++lost;
      // Only the surplus copies count: a marker stored three times adds 2.
      if (times > 1) doubled += times - 1;
    }
  }
  std::sort(latencies.begin(), latencies.end());
  // With all 10,000 latencies the index is 9999 * 0.99, cut to 9899. The test for an empty list
  // also keeps size() - 1 from wrapping round.
  const double p99 = latencies.empty() ? 0 : latencies[size_t(double(latencies.size() - 1) * 0.99)];
  state.counters["requests"] = double(latencies.size());
  state.counters["requests_per_s"] = seconds > 0 ? double(latencies.size()) / seconds : 0;
  state.counters["p99_ms"] = p99;
  state.counters["errors"] = errors;
  state.counters["lost_inserts"] = lost;
  state.counters["doubled_inserts"] = doubled;
  if (errors || lost || doubled) state.SkipWithError("errors, lost or doubled inserts");
}
// One iteration only: a second would send the same markers again, and the check would count them
// as doubled.
BENCHMARK(BM_CloudLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Qt's network needs its application object.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
