#pragma once
// The manager communication thread of an adapter: it listens on the
// adapter's transport, queues every received manager command, and answers
// each through ProcessResponse, the state machine between two managers. Its
// per-connection records (keyed by the peer's connection string) hold the
// pairing state, the token issued to that peer and the end-of-profiles
// timer. How a thread listens, reads and sends belongs to the transport's
// thread (TTetheringNetworkManagerCommunicationThread).

#include "online/group/tether/tethering_texts.h"
#include "online/group/tether/tethering_thread.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class TTetheringAdapter;

enum class TPairingState { Waiting, WaitingPairResponse, Paired, WaitingPassword };
QString PairingStateName(TPairingState state);

// Received commands waiting for the communication thread.
class TCommandQueue {
public:
  void Enqueue(const QString& command);
  // The oldest entry, or an empty text.
  QString Dequeue();
  int Count() const;
  // Returns when an entry waits, Wake was called, or after 100 ms.
  void WaitCommand();
  void Wake();

private:
  mutable std::mutex lock_;
  std::condition_variable event_;
  std::deque<QString> queue_;
  std::atomic<bool> woken_{false};
};

// What the thread knows of one peer connection.
struct TNetworkInfo {
  TPairingState State = TPairingState::Waiting;
  QString RandomString;  // the pairing token issued to that connection
  std::unique_ptr<TTetheringThreadTimer> EndProfilesTimer;
  QString ManagerId;
  int ManagerVersion = 0;
  QString ManagerAdapters;
};

class TTetheringManagerCommunicationThread : public TTetheringThread {
public:
  using TProfilesCallback = std::function<void(const TTetheringProfileInfoList* list)>;

  explicit TTetheringManagerCommunicationThread(TTetheringAdapter* adapter);
  ~TTetheringManagerCommunicationThread() override;

  virtual bool IsListening() = 0;

  // ---- per-connection records (each access under the records' lock) ----------
  TPairingState PairingStateOf(const QString& connection) const;
  // Leaving a pairing state while an auto-connect runs takes the remote out
  // of the auto-connect.
  void SetState(const QString& connection, TPairingState state);
  void SetManagerId(const QString& connection, const QString& identifier);
  // Runs f on the connection's record (made when missing), under the lock.
  void WithNetworkInfo(const QString& connection, const std::function<void(TNetworkInfo&)>& f);
  bool HasNetworkInfo(const QString& connection) const;
  // The connection of the first record of that manager, or empty.
  QString FindNetworkInfoByManager(const QString& identifier) const;
  QString NewPairingToken(const QString& connection);
  QString GetPairingToken(const QString& connection) const;
  virtual QString TranslateConnectionString(const QString& connection);

  // ---- end-of-profiles timers ---------------------------------------------------
  // Only for a connection with a record: the old timer freed, a new one that
  // reports "no list" to the adapter after timeout ms.
  void StartEndProfilesTimer(const QString& connection, int timeout);
  void CancelEndProfilesTimer(const QString& connection);
  void StopEndProfilesTimer(const QString& connection);
  bool IsEndProfilesTimerRunning(const QString& connection) const;
  // The running timer's time-out, or -1.
  int EndProfilesTimeout(const QString& connection) const;

  // ---- answering ---------------------------------------------------------------
  // Answers one received command (without its "~"): on return connection
  // holds the command's connection string and response the reply to send
  // there (empty: none, or already sent).
  virtual void ProcessResponse(const QString& command, QString& connection, QString& response);
  // The state machine for a parsed, valid command from connection.
  void ProcessCommand(const TTetheringManagerCommand& cmd, QString& connection, QString& response);
  // The manager-command text with the adapter's own connection string.
  QString CommandStr(const QString& command, int version, const QStringList& params) const;
  // Sent only while the adapter's manager exists and is enabled.
  void SendCommand(const QString& connection, const QString& data);

  void SignalAdapterSync();
  // Waits until the thread has set up its listener (or failed to);
  // false after timeoutMs.
  bool WaitAdapterSync(int timeoutMs);

  TCommandQueue& CommandQueue() { return queue_; }
  int ReconnectTimeout() const { return reconnectTimeout_.load(); }
  void SetReconnectTimeout(int timeout) { reconnectTimeout_ = timeout; }
  void SetNotifyEndProfileDiscovery(TProfilesCallback callback);
  TTetheringAdapter* Adapter() const { return adapter_; }

  // Wrong pairing passwords: after kPasswordFailureLimit of them from one
  // host inside kPasswordLockout, further passwords from that host go
  // unanswered until the lockout has passed.
  using TClock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int kPasswordFailureLimit = 5;
  static constexpr std::chrono::seconds kPasswordLockout{30};
  void SetClock(TClock clock);

protected:
  virtual void DoSendCommand(const QString& connection, const QString& data) = 0;
  void WakeUp() override { queue_.Wake(); }

  // One received command being answered.
  struct TExchange {
    TTetheringManagerCommand cmd;
    QString& connection;
    QString& response;
    TPairingState state;
    int version;  // agreed with this connection
    bool again = false;  // handle the same command anew (now in Waiting)
    int n() const { return ParamCount(cmd); }
    const QString& p(int i) const { return cmd.Params[i - 1]; }
  };
  // A row of the state machine: false when its conditions do not hold, so
  // that the state's "anything else" applies.
  using TRow = std::function<bool(TExchange&)>;
  void AddRow(TPairingState state, const QString& command, TRow row);
  // The reply X [params] at version.
  void Reply(TExchange& x, const QString& command, int version, const QStringList& params);
  // True when no profile filter was sent, or some registered profile matches.
  bool MatchesDiscoveryFilter(const TTetheringManagerCommand& cmd) const;

  // Own identity in commands.
  QString OwnId() const;
  QString OwnName() const;
  QString OwnText() const;
  int OwnVersion() const;
  QString AllowedAdaptersText() const;

private:
  void addDiscoveryRows();
  void addPairingRows();
  void addPairedRows();
  // Writes the reply at once (before the event that follows it).
  void sendNow(TExchange& x);
  // Answers a pair request in Waiting; false when its conditions fail.
  bool answerPairRequest(TExchange& x);
  bool IsFirstCommonAdapter(const QString& remoteAdapters) const;
  // The remote on x's connection unpaired: back to Waiting, the manager told.
  void unpairRequester(TExchange& x);
  void deliverProfiles(const QString& listText);
  bool passwordLockedOut(const QString& connection);
  void notePasswordFailure(const QString& connection);
  void dispatch(TExchange& x, int depth);

  TTetheringAdapter* adapter_;
  TCommandQueue queue_;
  mutable std::mutex recordsLock_;
  std::map<QString, TNetworkInfo> networkInfo_;
  std::atomic<int> reconnectTimeout_{-1};
  std::mutex syncLock_;
  std::condition_variable syncEvent_;
  bool adapterSync_ = false;
  std::mutex callbackLock_;
  TProfilesCallback notifyEndProfileDiscovery_;
  std::map<std::pair<TPairingState, QString>, TRow> rows_;
  std::mutex failuresLock_;
  TClock clock_;
  std::map<QString, std::deque<std::chrono::steady_clock::time_point>> passwordFailures_;
};
