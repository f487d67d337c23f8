#pragma once
// Helpers of the tethering tests: waiting while the main thread serves its
// hand-overs, a private manager-channel port range with broadcasts kept on
// the loopback, and stand-ins for a profile, a communication thread and an
// adapter.

#include "foundation/main_thread.h"
#include "online/group/tether/tethering_adapter.h"
#include "online/group/tether/tethering_comm_thread.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_network_settings.h"
#include "online/group/tether/tethering_profile.h"
#include "online/group/tether/tethering_protocol.h"

#include <QNetworkProxyFactory>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace tethertest {

// The tests' own sockets ask for no proxy either: the system's look-up runs
// a library with threads of its own for every socket.
class TNoProxyEnvironment : public ::testing::Environment {
public:
  void SetUp() override { QNetworkProxyFactory::setUseSystemConfiguration(false); }
};
inline ::testing::Environment* const kNoProxyEnvironment =
    ::testing::AddGlobalTestEnvironment(new TNoProxyEnvironment);

// Serves the main thread's hand-overs until done() or the time-out.
inline bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
  return TMainThread::waitFor(done, std::chrono::milliseconds(ms));
}

// A port range of its own for the manager channel, far from the program's
// 2020-2039, so that tests of other checkouts on this machine meet neither
// these managers nor their broadcasts, which go to the loopback only.
class TNetworkScope {
public:
  TNetworkScope() {
    // 20 ports that were free a moment ago; the managers skip a taken one.
    for (int attempt = 0; attempt < 50; ++attempt) {
      first_ = 30000 + static_cast<int>(QRandomGenerator::global()->bounded(25000));
      if (rangeFree(first_, first_ + 19)) break;
    }
    TTetheringNetworkSettings::SetManagerPorts(first_, first_ + 19);
    TTetheringNetworkSettings::SetBroadcastAddress("127.0.0.1");
    TTetheringNetworkSettings::SetIPv4SubnetProvider([] { return QList<TIPv4Subnet>(); });
  }
  ~TNetworkScope() { TTetheringNetworkSettings::Reset(); }
  int first() const { return first_; }
  int last() const { return first_ + 19; }

private:
  static bool rangeFree(int from, int to) {
    for (int port = from; port <= to; ++port) {
      QTcpServer tcp;
      QUdpSocket udp;
      if (!tcp.listen(QHostAddress::AnyIPv4, static_cast<quint16>(port)) ||
          !udp.bind(QHostAddress::AnyIPv4, static_cast<quint16>(port)))
        return false;
    }
    return true;
  }
  int first_ = 0;
};

// A local profile that records what the manager tells it.
class TFakeProfile : public TTetheringProfile {
public:
  TFakeProfile(QString id, QString text, QString group, bool visible = true)
      : id_(std::move(id)), text_(std::move(text)), group_(std::move(group)), visible_(visible) {}

  QString Identifier() const override { return id_; }
  QString Text() const override { return text_; }
  QString Group() const override { return group_; }
  QString ProfileType() const override { return "APPLICATION"; }
  int Version() const override { return 1; }
  bool Visible() const override { return visible_; }
  QList<TTetheringProtocol*> Protocols() const override { return protocols; }
  TTetheringTransforms Transforms() const override { return {}; }
  void Notify(const QString& notification, const QString& data) override {
    std::lock_guard guard(lock);
    notified << notification + "=" + data;
  }
  bool Connect(const TTetheringProfileInfo& profile) override {
    std::lock_guard guard(lock);
    connected << profile.ProfileIdentifier;
    return true;
  }
  void Disconnect(const TTetheringProfileInfo& profile) override {
    std::lock_guard guard(lock);
    disconnected << profile.ProfileIdentifier;
  }
  void RemoveManagerProfiles(const QString& managerIdentifier) override {
    std::lock_guard guard(lock);
    removedManagers << managerIdentifier;
  }
  void StartCommunication() override { ++started; }
  void StopCommunication() override { ++stopped; }
  void CreateProtocols() override {}
  void ClearProtocols() override {}
  void ManagerRemoved() override { ++managerRemoved; }
  // Records the frame; with echo set, answers "re:" + frame.
  void DoOnIncomingData(TTetheringProtocol* protocol, const QByteArray& data) override {
    {
      std::lock_guard guard(lock);
      frames << QString::fromUtf8(data);
    }
    if (echo) protocol->SendData("re:" + QString::fromUtf8(data));
  }

  std::mutex lock;
  QStringList notified, connected, disconnected, removedManagers, frames;
  std::atomic<bool> echo{false};
  QList<TTetheringProtocol*> protocols;
  std::atomic<int> started{0}, stopped{0}, managerRemoved{0};

private:
  QString id_, text_, group_;
  bool visible_;
};

// A communication thread that listens nowhere and records what it sends.
class TCaptureThread : public TTetheringManagerCommunicationThread {
public:
  TCaptureThread(TTetheringAdapter* adapter, bool listening)
      : TTetheringManagerCommunicationThread(adapter), listening_(listening) {}
  ~TCaptureThread() override { Stop(); }
  bool IsListening() override { return listening_; }
  std::vector<std::pair<QString, QString>> sent() {
    std::lock_guard guard(lock_);
    return sent_;
  }

protected:
  void Execute() override {
    SignalAdapterSync();
    while (!Terminated()) CommandQueue().WaitCommand();
  }
  void DoSendCommand(const QString& connection, const QString& data) override {
    std::lock_guard guard(lock_);
    sent_.emplace_back(connection, data);
  }

private:
  bool listening_;
  std::mutex lock_;
  std::vector<std::pair<QString, QString>> sent_;
};

// An adapter of any type name over a TCaptureThread; its discoveries are
// recorded instead of sent.
class TTestAdapter : public TTetheringAdapter {
public:
  explicit TTestAdapter(QString type, bool canListen = true)
      : type_(std::move(type)), canListen_(canListen) {}
  ~TTestAdapter() override { Shutdown(); }

  int GetDefaultTimeout() const override { return 50; }
  QString AdapterType() const override { return type_; }
  int MaxConnections() const override { return 1; }
  QString GetTargetConnection(int port, int) const override { return QString::number(port); }
  std::unique_ptr<TTetheringCustomComm> GetClientPeer(const QString&) override { return nullptr; }
  std::unique_ptr<TTetheringCustomServerComm> GetServerPeer(const QString&) override {
    return nullptr;
  }
  TCaptureThread* capture() const { return static_cast<TCaptureThread*>(CommThread().get()); }
  std::vector<QStringList> discoveries() {
    std::lock_guard guard(lock_);
    return discoveries_;
  }

protected:
  void DoManagersDiscovery(int, const QStringList& targets, const QStringList&,
                           const QStringList&) override {
    std::lock_guard guard(lock_);
    discoveries_.push_back(targets);
  }
  std::unique_ptr<TTetheringManagerCommunicationThread> CreateCommThread(const QString&) override {
    return std::make_unique<TCaptureThread>(this, canListen_);
  }

private:
  QString type_;
  bool canListen_;
  std::mutex lock_;
  std::vector<QStringList> discoveries_;
};

}  // namespace tethertest
