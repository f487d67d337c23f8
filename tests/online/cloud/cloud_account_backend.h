#pragma once
// A table store shared by several test installations: each backend opens the
// same SQLite file as its own account, as installations with different
// account keys see one service. A call can be made to fail once, or be held
// on the client's thread until the test lets it go.

#include "online/cloud/embedded_table_backend.h"
#include "online/tablestore/sql_engine.h"
#include "online/tablestore/table_api.h"

#include <QJsonDocument>
#include <QStringList>

#include <condition_variable>

#include <memory>
#include <mutex>

struct TAccountStoreCalls {
  std::mutex lock;
  QStringList calls;  // "METHOD path"
  QString failCall;   // "METHOD path" of the next call to fail
  QString holdCall;   // "METHOD path" of the next call to hold until release()
  std::condition_variable released;
  QStringList all() {
    std::lock_guard guard(lock);
    return calls;
  }
  void failOnce(const QString& call) {
    std::lock_guard guard(lock);
    failCall = call;
  }
  void holdOnce(const QString& call) {
    std::lock_guard guard(lock);
    holdCall = call;
  }
  void release() {
    {
      std::lock_guard guard(lock);
      holdCall.clear();
    }
    released.notify_all();
  }
};

class TAccountTableBackend : public TTableBackend {
public:
  TAccountTableBackend(const QString& file, const QString& account, std::shared_ptr<TAccountStoreCalls> calls)
      : engine_(TSqlEngine::openSqlite(file)), api_(std::make_unique<TTableApi>(*engine_)),
        calls_(std::move(calls)) {
    api_->setTrustedAccount(account);
  }
  TTableAnswer send(const TTableCall& call) override {
    const QString name = QString::fromLatin1(call.method) + " " + call.path;
    {
      std::unique_lock guard(calls_->lock);
      calls_->calls << name;
      if (calls_->holdCall == name) calls_->released.wait(guard, [this, &name] { return calls_->holdCall != name; });
      if (calls_->failCall == name) {
        calls_->failCall.clear();
        return {500, {{"error", "store refused"}}, "store refused"};
      }
    }
    return answerOf(api_->handle({call.method, call.path, QJsonDocument(call.body).toJson(QJsonDocument::Compact), {}}));
  }

private:
  std::unique_ptr<TSqlEngine> engine_;
  std::unique_ptr<TTableApi> api_;
  std::shared_ptr<TAccountStoreCalls> calls_;
};
