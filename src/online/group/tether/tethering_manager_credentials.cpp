// The manager's credentials: the password check of a pairing request, the
// trust store of paired managers ("identifier=digest" lines, one per
// manager), the temporary passwords of pairings this node asked for, and
// what an authentication or communication error does to them.

#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "online/group/tether/tethering_digest.h"
#include "online/group/tether/tethering_manager.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// The value of identifier's line, or a null text.
QString knownValue(const QStringList& lines, const QString& identifier) {
  // The "=" belongs to the prefix, so an identifier that merely begins another cannot match: "A1="
  // does not fit the line "A12=x". Whatever follows the first "=" after the identifier is the
  // value, further "=" included.
  const QString prefix = identifier + u'=';
  for (const QString& line : lines)
    if (line.startsWith(prefix)) return line.mid(prefix.size());
  return {};
}

}  // namespace

// Starts from the manager's own Password and lets the handler replace it. The result is returned
// to the caller and also kept per remote, where StoreKnownManagerFromTempPassword picks it up
// later.
QString TTetheringManager::DoRequestManagerPassword(const QString& remoteIdentifier) {
  QString password = Password();
  if (const TPasswordEvent event = OnRequestManagerPassword) {
    // On the main thread the handler must run directly: queuing it and then waiting would block
    // the very thread that has to serve the queue.
    if (!synchronizeEvents_.load() || TMainThread::isMainThread()) {
      event(this, remoteIdentifier, password);
    } else {
      // Asked on the main thread, which may itself be waiting for this
      // thread (a manager being disabled): never longer than the time-out.
      struct TAnswer {
        std::mutex lock;
        std::condition_variable done;
        bool answered = false;
        QString password;
      };
      // Shared by the waiting thread and the queued call, because after a time-out the waiter
      // returns while the call may still be pending and will write to it later.
      auto answer = std::make_shared<TAnswer>();
      answer->password = password;
      std::weak_ptr<bool> alive = alive_;
      TMainThread::queue([this, alive, event, remoteIdentifier, answer] {
        QString value;
        {
          // Locked only to copy the value out. Holding the lock during the handler would stop
          // wait_for from returning at its time-out, since it must retake this mutex first.
          std::lock_guard guard(answer->lock);
          value = answer->password;
        }
        const auto living = alive.lock();
        // For a freed manager the handler is skipped, yet the answer below is still marked as
        // given, so a waiter is released at once with the unchanged password.
        if (living && *living) event(this, remoteIdentifier, value);
        std::lock_guard guard(answer->lock);
        answer->password = value;
        answer->answered = true;
        answer->done.notify_all();
      });
      std::unique_lock lock(answer->lock);
      // The flag, not the notification, decides: an answer given before the wait begins is still
      // seen, and a spurious wake-up does not end it. On a time-out password keeps the manager's
      // own Password.
      if (answer->done.wait_for(lock, std::chrono::milliseconds(passwordRequestTimeoutMs_.load()),
                                [&] { return answer->answered; }))
        password = answer->password;
      else
        mlog::remoteInfo("RequestManagerPassword: no answer in time for " + remoteIdentifier);
    }
  }
  std::lock_guard guard(trustLock_);
  // A new request for the same remote overwrites its earlier entry.
  tempPasswords_[remoteIdentifier] = password;
  return password;
}

bool TTetheringManager::CheckPasswordDigest(const QString& digest, const QString& token) const {
  return TetheringDigest(Password(), token) == digest;
}

// The stored value takes the place of the password in the digest, so a known remote is checked
// without Password. An unknown identifier is refused before anything is computed.
bool TTetheringManager::CheckKnownManagerDigest(const QString& remoteIdentifier,
                                                const QString& token, const QString& digest) const {
  QString value;
  {
    std::lock_guard guard(trustLock_);
    value = knownValue(knownManagers_, remoteIdentifier);
  }
  if (value.isNull()) return false;
  return TetheringDigest(value, token) == digest;
}

// Counterpart of CheckKnownManagerDigest: its result passes that check wherever the same value is
// stored and the same token is used. Null when the remote is not known.
QString TTetheringManager::GetKnownManagerDigest(const QString& remoteIdentifier,
                                                 const QString& token) const {
  QString value;
  {
    std::lock_guard guard(trustLock_);
    value = knownValue(knownManagers_, remoteIdentifier);
  }
  return value.isNull() ? QString() : TetheringDigest(value, token);
}

QStringList TTetheringManager::KnownManagers() const {
  std::lock_guard guard(trustLock_);
  return knownManagers_;
}

// Replaces rather than adds: old lines of the identifier go and the new one is appended, which
// keeps one line per manager. The inner block must end before saving, because saveKnownManagers
// takes trustLock_ again and a std::mutex cannot be locked twice by one thread.
void TTetheringManager::setKnownManager(const QString& remoteIdentifier, const QString& digest) {
  {
    std::lock_guard guard(trustLock_);
    const QString prefix = remoteIdentifier + u'=';
    knownManagers_.removeIf([&](const QString& line) { return line.startsWith(prefix); });
    knownManagers_ << prefix + digest;
  }
  saveKnownManagers();
}

void TTetheringManager::deleteKnownManager(const QString& remoteIdentifier) {
  bool removed = false;
  {
    std::lock_guard guard(trustLock_);
    const QString prefix = remoteIdentifier + u'=';
    removed = knownManagers_.removeIf([&](const QString& line) { return line.startsWith(prefix); }) > 0;
  }
  // Storage is written only when a line really went.
  if (removed) saveKnownManagers();
}

// Copies the lines under the lock and calls the storage after releasing it, so storage code never
// runs with trustLock_ held. Without a storage nothing is written.
void TTetheringManager::saveKnownManagers() {
  QStringList lines;
  TTetheringCustomStorage* storage = nullptr;
  {
    std::lock_guard guard(trustLock_);
    lines = knownManagers_;
    storage = storage_.get();
  }
  if (storage != nullptr) storage->SaveRemoteManagersGUIDs(lines);
}

// What is stored is the digest of password and token, not the password; later checks digest that
// value again with their own token.
void TTetheringManager::StoreKnownManager(const QString& remoteIdentifier, const QString& token) {
  setKnownManager(remoteIdentifier, TetheringDigest(Password(), token));
}

void TTetheringManager::StoreKnownManagerFromTempPassword(const QString& remoteIdentifier,
                                                          const QString& token) {
  QString password;
  {
    std::lock_guard guard(trustLock_);
    const auto it = tempPasswords_.find(remoteIdentifier);
    // The temporary password serves once: it is erased on use, and without one the trust store
    // stays as it was.
    if (it == tempPasswords_.end()) return;
    password = it->second;
    tempPasswords_.erase(it);
  }
  setKnownManager(remoteIdentifier, TetheringDigest(password, token));
}

// The trust entry is deleted before the event is raised, so a handler that reads KnownManagers no
// longer finds the remote.
void TTetheringManager::authError(const QString& remoteIdentifier, const TIdentifierEvent& event) {
  if (autoConnect_.load()) RemoveAutoConnectManager(remoteIdentifier);
  deleteKnownManager(remoteIdentifier);
  if (event) raiseEvent([this, event, remoteIdentifier] { event(this, remoteIdentifier); });
}

void TTetheringManager::DoAuthErrorFromLocal(const QString& remoteIdentifier) {
  authError(remoteIdentifier, OnAuthErrorFromLocal);
}

void TTetheringManager::DoAuthErrorFromRemote(const QString& remoteIdentifier) {
  authError(remoteIdentifier, OnAuthErrorFromRemote);
}

void TTetheringManager::DoCommError(const TTetheringProfileInfo& profile) {
  // Looked up now, before forget removes the pairing, so that the event can still carry the
  // manager's record.
  const TTetheringManagerInfo manager = pairedManager(profile.ManagerIdentifier);
  const auto forget = [this, manager] {
    // A record without an adapter leaves profiles, pairing and trust store untouched; the event is
    // raised all the same.
    if (manager.Adapter == nullptr) return;
    removeManagerFromProfiles(manager.ManagerIdentifier);
    removePaired(manager.ManagerIdentifier);
    deleteKnownManager(manager.ManagerIdentifier);
  };
  const TCommErrorEvent event = OnCommError;
  // Without a handler the cleanup runs at once on the calling thread. With one, it is queued
  // together with the event, whatever SynchronizeEvents says, and runs first, so the handler sees
  // the pairing already gone.
  if (!event) {
    forget();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  TMainThread::queue([this, alive, forget, event, manager, profile] {
    const auto living = alive.lock();
    if (!living || !*living) return;
    forget();
    event(this, manager, profile);
  });
}
