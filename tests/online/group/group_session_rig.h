/*
 * Gives tests a session table in a temporary SQLite file that several helpers can open at once.
 * Installations under test take their own helper from the rig, while the rig keeps a private one
 * to seed, change and read rows past the code being tested. Its calls look synchronous: the
 * request is sent, then the main thread is served until the shared handler has stored the answer.
 * That handler and its result are single, so calls must follow one another and come from the
 * thread that serves.
 */
#pragma once
// A session table shared by several installations in one test: the
// embedded store on one file, a helper per installation, and a reader that
// seeds and reads rows directly.

#include "foundation/main_thread.h"
#include "online/cloud/embedded_table_backend.h"
#include "online/cloud/my_cloud_helper.h"
#include "online/group/group_session_codec.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <vector>

class TSessionStoreRig {
public:
  TSessionStoreRig() : file_(dir_.path() + "/SpindoraCloud.sqlite") {
    reader_ = helper();
    TCloudDataStore& ds = reader_->csSessionTable();
    ds.events.onInsertAll = ds.events.onQuery = ds.events.onUpdateAll = [this](const TCloudResult& r) {
      answered_ = true;
      last_ = r;
    };
  }

  // The factory copies the path, so it does not refer back to the rig. The file lies in the rig's
  // temporary directory, though, so the rig should outlive the helpers it hands out.
  std::unique_ptr<TMyCloudHelper> helper() const {
    return std::make_unique<TMyCloudHelper>(
        [f = file_] { return std::make_unique<TEmbeddedTableBackend>(f); }, TCloudSettings{}, TCloudHelperPorts{});
  }

  // A row of the session "qab12"; more replaces or adds columns.
  static TCloudValues row(const QString& computer, const QString& user, bool host, QJsonObject more = {}) {
    QJsonObject v{{"sessionCode", "qab12"},
                  {"isHost", host ? "true" : "false"},
                  {"startTime", "2024-03-10"},
                  {"computerName", computer},
                  {"hostName", "anna@spindora.test"},
                  {"userName", user},
                  {"userInfo", ""},
                  {"userStatus", "0"},
                  {"currentTimeStampZulu", "2024-03-10T11:59:00.000Z"},
                  {"currentDuration", "0"},
                  {"sessionStatus", "0"},
                  {"distance", "-1"},
                  {"distanceTime", "0"},
                  {"videoChat", "null"},
                  {"videoChatModeratorCode", ""}};
    // insert() overwrites a key that exists, which lets more replace the defaults above. Values
    // must be strings: toString() below turns a number or a bool into an empty text.
    for (auto it = more.begin(); it != more.end(); ++it) v.insert(it.key(), it.value());
    TCloudValues values;
    for (auto it = v.begin(); it != v.end(); ++it) values.add(it.key(), it.value().toString());
    return values;
  }

  bool seed(const std::vector<TCloudValues>& rows) {
    return call([rows](TCloudDataStore& ds) { ds.insertAll(rows); });
  }
  bool update(qint64 id, const TCloudValues& values) {
    return call([id, values](TCloudDataStore& ds) { ds.update({id}, values); });
  }
  std::vector<TCloudRow> rows(const QString& code = "qab12") {
    // A failed query also gives an empty list, so an empty result alone does not prove that no row
    // exists.
    if (!call([code](TCloudDataStore& ds) { ds.query({{"sessionCode", code}}, {{"ID"}}); })) return {};
    return last_.rows;
  }
  // Hands over to the main thread until done holds.
  static bool serve(const std::function<bool()>& done) {
    return TMainThread::waitFor(done, std::chrono::seconds(60));
  }

private:
  bool call(const std::function<void(TCloudDataStore&)>& send) {
    // Cleared before sending; otherwise the previous call's answer would end the wait at once and
    // last_ would be stale.
    answered_ = false;
    TCloudDataStore& ds = reader_->csSessionTable();
    reader_->callTable(ds, 0, "cloudGroupSession", [&ds, send] { send(ds); });
    return serve([this] { return answered_; }) && last_.success;
  }

  // Must stay declared before file_, whose path is made from it in the constructor.
  QTemporaryDir dir_;
  QString file_;
  std::unique_ptr<TMyCloudHelper> reader_;
  bool answered_ = false;
  TCloudResult last_;
};
