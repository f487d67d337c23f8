#pragma once
// A table store shared by several test installations: each backend opens the
// same SQLite file as its own account, as installations with different
// account keys see one service. A call can be made to fail once.

#include "online/cloud/embedded_table_backend.h"
#include "online/tablestore/sql_engine.h"
#include "online/tablestore/table_api.h"

#include <QJsonDocument>
#include <QStringList>

#include <memory>
#include <mutex>

struct TAccountStoreCalls {
  std::mutex lock;
  QStringList calls;  // "METHOD path"
  QString failCall;   // "METHOD path" of the next call to fail
  QStringList all() {
    std::lock_guard guard(lock);
    return calls;
  }
  void failOnce(const QString& call) {
    std::lock_guard guard(lock);
    failCall = call;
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
      std::lock_guard guard(calls_->lock);
      calls_->calls << name;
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
