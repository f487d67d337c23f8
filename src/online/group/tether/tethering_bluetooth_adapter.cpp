/*
 * Carries manager discovery and manager commands over Bluetooth services. Commands that reach the
 * communication thread's server are acknowledged, cut at the command terminator and queued;
 * Execute takes them from the queue, has them processed and sends any response over one client
 * link, which stays open while the target stays the same. Discovery walks the paired devices,
 * reads the list of server GUIDs behind a matching service and sends a discover command to those
 * of the communication server kind. The adapter's number goes into Data1 of its GUIDs, which
 * comparisons ignore along with Data3.
 */
#include "online/group/tether/tethering_bluetooth_adapter.h"

#include "foundation/mlog.h"
#include "online/group/tether/tethering_bt_radio.h"
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_log.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_protocol.h"

#include <QRandomGenerator>
#include <QStringDecoder>

#include <atomic>

const QUuid kTetheringManagerServiceGUID(QStringLiteral("{00000000-62AA-0000-BBBF-BF3E3BBB1374}"));
const QUuid kTetheringTargetGUID(QStringLiteral("{00000000-62CC-0000-BBBF-BF3E3BBB1374}"));

namespace {

constexpr int kBtServerAttempts = 3;
constexpr int kBtSendAttempts = 3;

// Goes up with each adapter made, so two adapters in one process differ in Data1 of their server
// GUIDs.
std::atomic<quint32> gNextBluetoothAdapter{1};

quint16 randomData3() { return static_cast<quint16>(QRandomGenerator::global()->bounded(65535)); }

QUuid withFields(const QUuid& base, quint32 data1, quint16 data2, quint16 data3) {
  QUuid guid = base;
  guid.data1 = data1;
  guid.data2 = data2;
  guid.data3 = data3;
  return guid;
}

}  // namespace

// Data2 and the last eight bytes must still agree: a GUID with Data1 5, Data2 0x62CC and Data3
// 0x1234 matches the 62CC base but not the 62AA one.
bool MatchesTetheringGUID(const QUuid& guid, const QUuid& base) {
  QUuid a = guid;
  QUuid b = base;
  a.data1 = b.data1 = 0;
  a.data3 = b.data3 = 0;
  return a == b;
}

void RegisterBluetoothAdapter() {
  // The registry gets a factory, so the radio is looked at when an adapter is asked for, not at
  // registration.
  TTetheringAdapters::RegisterAdapter([] { return TTetheringBluetoothAdapter::CreateInstance(); },
                                      QStringLiteral("Bluetooth"));
}

// ---- communication thread --------------------------------------------------------------

TTetheringBluetoothManagerCommunicationThread::TTetheringBluetoothManagerCommunicationThread(
    TTetheringAdapter* adapter, quint32 adapterNumber)
    : TTetheringManagerCommunicationThread(adapter),
      adapterNumber_(adapterNumber),
      serverComm_(std::make_unique<TTetheringBTServerComm>()),
      clientComm_(std::make_unique<TTetheringBTComm>(nullptr, false)) {}

TTetheringBluetoothManagerCommunicationThread::~TTetheringBluetoothManagerCommunicationThread() {
  // The thread has to end before its server and client link go, because Execute uses both.
  Stop();
  serverComm_->StopServer();
  std::lock_guard guard(clientLock_);
  clientComm_.reset();
}

bool TTetheringBluetoothManagerCommunicationThread::IsListening() { return serverComm_->Active(); }

void TTetheringBluetoothManagerCommunicationThread::Execute() {
  bool signalled = false;
  try {
    // Set before StartServer, which copies the handlers into the registration; one set later would
    // not be called.
    serverComm_->OnExecute = [this](TTetheringCustomComm* link) { ReceiveCommands(link); };
    for (int attempt = 0; attempt < kBtServerAttempts && !serverComm_->Active(); ++attempt) {
      // Each attempt asks under a fresh random Data3, so a retry does not repeat the GUID that
      // failed, except by rare chance.
      serverComm_->SetTarget(TetheringGUIDText(
          withFields(kTetheringTargetGUID, adapterNumber_, kTetheringTargetGUID.data2, randomData3())));
      serverComm_->StartServer();
    }
    // Set before the signal, so that whoever waits for the adapter finds the string ready.
    // Address, dollar sign and server GUID form the Device$GUID target that a link's Connect
    // expects.
    Adapter()->SetAdapterConnectionString(TBtRadio::Current().LocalAddress() + "$" +
                                          serverComm_->Target());
    SignalAdapterSync();
    // The signal is given even when no server opened; the flag keeps the catch below from giving
    // it a second time.
    signalled = true;
    if (!serverComm_->Active())
      throw ETetheringException(QStringLiteral("Error Opening Bluetooth Server"));
    while (!Terminated()) {
      CommandQueue().WaitCommand();
      while (!Terminated() && CommandQueue().Count() > 0) {
        // Caught per command: one that fails is traced and the next one still runs.
        try {
          QString connection;
          QString response;
          ProcessResponse(CommandQueue().Dequeue(), connection, response);
          if (!Terminated() && !response.isEmpty()) SendCommand(connection, response);
        } catch (const std::exception& e) {
          TTetheringLog::Trace(TTetheringLogItem::CommThread,
                               QString("TTetheringBluetoothManagerCommunicationThread: ") + e.what());
        }
      }
    }
  } catch (const std::exception& e) {
    if (!signalled) SignalAdapterSync();
    mlog::remoteInfo(QString("TTetheringBluetoothManagerCommunicationThread.Execute ") + e.what());
  }
}

void TTetheringBluetoothManagerCommunicationThread::ReceiveCommands(TTetheringCustomComm* link) {
  const QByteArray frame = link->ReadData();
  // The sender waits for this answer in DoSendCommand, so it goes out before the text is looked
  // at. A frame that is not valid UTF-8 is therefore answered too, and then dropped.
  link->WriteData(QByteArrayLiteral("Ok"));
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder.decode(frame);
  if (decoder.hasError()) return;
  // One frame may hold several commands; empty pieces, such as the one after a closing terminator,
  // are skipped.
  for (const QString& piece : SplitEscaped(text, kTetheringCommandTerminator))
    if (!piece.isEmpty()) CommandQueue().Enqueue(piece);
}

void TTetheringBluetoothManagerCommunicationThread::DoSendCommand(const QString& target,
                                                                  const QString& data) {
  if (data.isEmpty()) return;
  // Held over the whole exchange, so that two senders cannot mix their frames or take each other's
  // reply.
  std::lock_guard guard(clientLock_);
  // The attempts cover connecting only. If the link dropped since the last send, the first pass
  // finds it closed and forgets the target, the second connects again, and the third is left in
  // case that fails. A failed write is logged and not repeated.
  for (int attempt = 0; attempt < kBtSendAttempts; ++attempt) {
    if (target != lastConnection_) {
      if (clientComm_->Connected()) clientComm_->Disconnect();
      lastConnection_ = clientComm_->Connect(target) ? target : QString();
    }
    if (!clientComm_->Connected()) {
      lastConnection_.clear();
      continue;
    }
    try {
      clientComm_->WriteData(data.toUtf8());
      // The content does not matter, but reading it keeps it from being taken as the reply to the
      // next command.
      clientComm_->ReadData();
    } catch (const std::exception& e) {
      lastConnection_.clear();
      mlog::remoteInfo("Bluetooth send to " + target + " failed: " + e.what());
    }
    return;
  }
}

// ---- adapter ----------------------------------------------------------------------------

TTetheringBluetoothAdapter::TTetheringBluetoothAdapter()
    : adapterNumber_(gNextBluetoothAdapter.fetch_add(1)) {}

TTetheringBluetoothAdapter::~TTetheringBluetoothAdapter() { Shutdown(); }

std::unique_ptr<TTetheringAdapter> TTetheringBluetoothAdapter::CreateInstance() {
  TBtRadio& radio = TBtRadio::Current();
  if (!radio.HasAdapter() || !radio.PoweredOn()) return nullptr;
  return std::make_unique<TTetheringBluetoothAdapter>();
}

int TTetheringBluetoothAdapter::GetDefaultTimeout() const {
  // Three paired devices give 8500 * 3 + 2000 = 27500 ms, none gives 2000 ms.
  return 8500 * static_cast<int>(TBtRadio::Current().LastPairedDevices().size()) + 2000;
}

QString TTetheringBluetoothAdapter::GetTargetConnection(int port, int offset) const {
  // Offset 0 gives 0x62CC + 17 = 0x62DD, so discovery does not take such a server for a
  // communication server.
  const auto data2 = static_cast<quint16>(kTetheringTargetGUID.data2 + offset + 17);
  // The sum wraps to 16 bits: port 2020 with a random 65000 gives 67020 % 65536 = 1484.
  const auto data3 = static_cast<quint16>((port + randomData3()) % 65536);
  return TetheringGUIDText(withFields(kTetheringTargetGUID, adapterNumber_, data2, data3));
}

std::unique_ptr<TTetheringCustomComm> TTetheringBluetoothAdapter::GetClientPeer(const QString&) {
  return std::make_unique<TTetheringBTComm>(nullptr, false);
}

std::unique_ptr<TTetheringCustomServerComm> TTetheringBluetoothAdapter::GetServerPeer(const QString&) {
  return std::make_unique<TTetheringBTServerComm>();
}

std::unique_ptr<TTetheringManagerCommunicationThread> TTetheringBluetoothAdapter::CreateCommThread(
    const QString&) {
  return std::make_unique<TTetheringBluetoothManagerCommunicationThread>(this, adapterNumber_);
}

void TTetheringBluetoothAdapter::DoManagersDiscovery(int, const QStringList& targets,
                                                     const QStringList&, const QStringList&) {
  TTetheringManager* manager = Manager();
  const auto thread = CommThread();
  if (manager == nullptr || !thread) return;
  for (const TBtPairedDevice& device : TBtRadio::Current().LastPairedDevices()) {
    // No targets means that all paired devices are tried.
    if (!targets.isEmpty()) {
      const bool named = std::any_of(targets.cbegin(), targets.cend(), [&](const QString& t) {
        return t.compare(device.Address, Qt::CaseInsensitive) == 0 ||
               t.compare(device.Name, Qt::CaseInsensitive) == 0;
      });
      if (!named) continue;
    }
    for (const QUuid& service : device.Services) {
      if (!MatchesTetheringGUID(service, kTetheringManagerServiceGUID)) continue;
      QStringList servers;
      try {
        // The probe reaches the device's listener, which answers with its registered GUIDs in one
        // frame, a dollar sign after each.
        TTetheringBTComm probe(nullptr, false);
        if (!probe.Connect(device.Name + "$" + TetheringGUIDText(service))) continue;
        QByteArray frame;
        try {
          frame = probe.ReadData();
        } catch (const std::exception&) {
          frame.clear();
        }
        // The listener waits for one message before it closes, so something is sent even when the
        // read failed.
        probe.WriteData(frame.isEmpty() ? QByteArrayLiteral("error") : QByteArrayLiteral("ok"));
        if (!frame.isEmpty()) servers = QString::fromUtf8(frame).split(u'$', Qt::SkipEmptyParts);
        probe.Disconnect();
      } catch (const std::exception& e) {
        mlog::remoteInfo("Bluetooth service of " + device.Name + " skipped: " + e.what());
        continue;
      }
      for (const QString& server : servers) {
        // The list also holds servers registered for other uses, such as 0x62DD ones; these are
        // passed over.
        if (!MatchesTetheringGUID(QUuid(server), kTetheringTargetGUID)) continue;
        const QString text = ManagerCommandToText(FillManagerCommand(
            QStringLiteral("TetheringDiscoverManagers"), AdapterConnectionString(),
            manager->Version(), {server}));
        // A server that cannot be reached must not keep the others from being asked.
        try {
          thread->SendCommand(device.Address + "$" + server, text);
        } catch (const std::exception& e) {
          mlog::remoteInfo("Bluetooth discovery to " + device.Name + ": " + e.what());
        }
      }
    }
  }
}
