#pragma once
// The group session as the answers to its questions change it: the session
// rows of the host and the two riders, the grid's update flag, and the
// cloud's session table behind a port. What happens on the main thread when
// the host starts the group workout (question 48) and when this computer
// takes over the host role (question 112). Group riding itself (joining,
// the session worker, races) is not here.

#include "app/shell/tool_timer.h"
#include "online/group/group_session_entity.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using TNameValuePairs = std::vector<std::pair<QString, QString>>;

// The cloud's session table.
class IGroupSessionTable {
public:
  virtual ~IGroupSessionTable() = default;
  // What came of a write: written, or the service's text why not. Told on
  // the main thread once the service answered, or at once when nothing
  // could be sent.
  using TWriteDone = std::function<void(bool written, const QString& resultText)>;
  // Sends the pairs into the row; done hears the answer.
  virtual void dbUpdateX(const QString& rowId, const TNameValuePairs& pairs, TWriteDone done) = 0;
  // Queues an update of the host fields of a row (GROUP_SESSION_UPDATE_HOST).
  virtual void queueHostUpdate(const QString& rowId, const TNameValuePairs& pairs) = 0;
  virtual int queuedUpdates() const = 0;
  // Sends the queued update at index.
  virtual void dbSessionUpdateEntry(int index) = 0;
};

// Until the cloud's session table is there: writes and sends are logged,
// queued updates are kept.
class TGroupSessionTableStandIn : public IGroupSessionTable {
public:
  void dbUpdateX(const QString& rowId, const TNameValuePairs& pairs, TWriteDone done) override;
  void queueHostUpdate(const QString& rowId, const TNameValuePairs& pairs) override;
  int queuedUpdates() const override { return int(queue.size()); }
  void dbSessionUpdateEntry(int index) override;

private:
  std::vector<std::pair<QString, TNameValuePairs>> queue;
};

// The table the answers write through: the session's own once it is there
// (target), the logging stand-in before.
class TGroupSessionTableSlot : public IGroupSessionTable {
public:
  IGroupSessionTable* target = nullptr;
  void dbUpdateX(const QString& rowId, const TNameValuePairs& pairs, TWriteDone done) override {
    now().dbUpdateX(rowId, pairs, std::move(done));
  }
  void queueHostUpdate(const QString& rowId, const TNameValuePairs& pairs) override {
    now().queueHostUpdate(rowId, pairs);
  }
  int queuedUpdates() const override { return target ? target->queuedUpdates() : standIn.queuedUpdates(); }
  void dbSessionUpdateEntry(int index) override { now().dbSessionUpdateEntry(index); }

private:
  IGroupSessionTable& now() { return target ? *target : standIn; }
  TGroupSessionTableStandIn standIn;
};

// A rider as the host role is handed to him.
struct TGroupRider {
  bool active = false;  // the rider's box on the Rider tab is ticked
  QString email;
  QString name;
};

struct TGroupSession {
  std::shared_ptr<TGroupSessionEntity> hostEntity;
  std::array<std::shared_ptr<TGroupSessionEntity>, 2> riderEntities;
  QString hostID;
  std::array<QString, 2> riderIDs;
  bool gridInUpdate = false;  // the session grid's rows are being written

  // The host starts the group workout in 10 seconds: its row says ready,
  // 10 s before the start. Once the service has written it, the tool timer
  // starts the ride at gs.groupSessionStartAt (the 10 s count from the
  // row's stamp, as the participants count them). A write the service
  // refused leaves the host flags and the row's values as they were.
  // finished hears which it was. nowMs: epoch ms.
  void prepareHostStart(TGroupStartState& gs, IGroupSessionTable& table, const std::function<qint64()>& nowMs,
                        std::function<void(bool ready)> finished = {});

  // This computer becomes the host: the first active rider's row takes the
  // role, the old host row gives it up; the updates are queued and the
  // first one sent.
  void takeOverHostRole(TGroupStartState& gs, IGroupSessionTable& table,
                        const QString& computerName, const std::array<TGroupRider, 2>& riders,
                        const QString& programEmail,
                        const std::function<void(bool)>& enabledWardButtons);
};
