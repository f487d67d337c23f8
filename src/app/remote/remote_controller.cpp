/*
 * Ties the remote link together: switching it on and off, two carriers for outgoing status lines
 * and one path for incoming commands. A periodic tick composes the status line and sends it to the
 * WebSocket clients if there are some, otherwise to the tethering profiles. The outcome is kept in
 * the remoteLastSended fields, which sendState later turns into text. Connection events of both
 * carriers steer the shared gate, and the changed port reports what the window may have to
 * repaint.
 */
#include "app/remote/remote_controller.h"

#include "foundation/config_list.h"
#include "foundation/mlog.h"
#include "foundation/scramble.h"
#include "foundation/translation.h"
#include "online/group/tether/tethering_digest.h"

#include <QDateTime>

#include <exception>

namespace {

constexpr int kAccessCodeKey = 20519;
constexpr int kAccessCodeLength = 8;
const QString kAccessCodeEntry = QStringLiteral("RemoteAccessCode");

// Shown in local time, which is what fromMSecsSinceEpoch gives by default.
QString remoteTimeText(qint64 ms) {
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

}  // namespace

// p is declared before commands and link, so it is already filled when commandPorts and
// switchPorts run. The lambdas capture this, so the controller must stay at its address once it is
// built.
TRemoteController::TRemoteController(TRemotePorts ports)
    : p(std::move(ports)), commands(commandPorts(p.commands)), link(switchPorts()) {
  server.onConnect = [this] {
    gate.connected();
    if (p.changed) p.changed();
  };
  server.onDisconnect = [this] {
    // Another client still connected keeps its status lines.
    gate.sendRemoteInfo = server.clientCount() > 0;
    if (p.changed) p.changed();
  };
  server.onMessage = [this](const QString& line) { remoteReceived(line); };
}

// The two WebSocket entries replace whatever the caller put there. A clock of the caller's own is
// kept; without one the commands use p.nowMs, or 0 when that is missing too.
TRemoteCommandPorts TRemoteController::commandPorts(TRemoteCommandPorts ports) {
  ports.webSocketConnected = [this] { return server.clientCount() > 0; };
  ports.broadcastWebSocket = [this](const QString& line) { server.broadcast(line); };
  if (!ports.nowMs) ports.nowMs = [this] { return p.nowMs ? p.nowMs() : 0; };
  return ports;
}

TRemoteLinkSwitchPorts TRemoteController::switchPorts() {
  TRemoteLinkSwitchPorts s;
  s.managerEnabled = [this] { return p.managerEnabled && p.managerEnabled(); };
  s.setManagerEnabled = [this](bool on) {
    return p.setManagerEnabled ? p.setManagerEnabled(on) : QString();
  };
  s.serverActive = [this] { return server.active(); };
  s.setServerActive = [this](bool on) {
    if (!on) {
      server.deactivate();
      return QString();
    }
    // An empty string means success here, so a failed start that brings no error text still needs
    // a text of its own.
    QString error;
    return server.activate(&error) ? QString() : (error.isEmpty() ? QStringLiteral("not listening") : error);
  };
  s.storeRemoteOn = [this](bool on) {
    if (p.storeRemoteOn) p.storeRemoteOn(on);
  };
  s.postInformation = [this](const QString& text) {
    if (p.showInformation) p.showInformation(text);
  };
  s.localIp = [this] { return p.localIp ? p.localIp() : QString(); };
  s.logStarted = [this] {
    if (p.logStarted) p.logStarted();
  };
  return s;
}

// The stored code is judged by its length alone: if unscrambling does not give 8 characters, a new
// code is made and stored. changed is set but not cleared here, so the caller has to start it at
// false.
QString TRemoteController::accessCode(TConfigList& config, bool& changed) {
  const QString stored = unscrambleFromHex(config.getStringValue(kAccessCodeEntry, {}, false), kAccessCodeKey);
  if (stored.size() == kAccessCodeLength) return stored;
  changed = true;
  return renewAccessCode(config);
}

// Touches the configuration alone. The server learns the new code when the caller hands the result
// to setAccessCode.
QString TRemoteController::renewAccessCode(TConfigList& config) {
  const QString code = RandomText(kAccessCodeLength);
  config.storeStringValue(kAccessCodeEntry, scrambleToHex(code, kAccessCodeKey));
  mlog::info("Remote link: new access code stored");
  return code;
}

// Switching on does not happen here: the question goes out with 69 as its yes code and 0 as its no
// code, and the link stays off until applyRemoteControlState is called for the answer.
void TRemoteController::btWizardRemoteClick() {
  if (link.remoteOn) {
    applyRemoteControlState(TRemoteSwitchSender::button);
    return;
  }
  if (p.showQuestion)
    p.showQuestion(translation::get(3083, "Do you want to control Spindora by SpindoraRemote-App "
                                          "from your smartphone?"),
                   69, 0);
}

void TRemoteController::applyRemoteControlState(TRemoteSwitchSender sender) {
  link.applyRemoteControlState(sender);
  if (p.changed) p.changed();
}

void TRemoteController::allowRemoteUnticked() {
  if (link.remoteOn) applyRemoteControlState(TRemoteSwitchSender::allowRemote);
}

void TRemoteController::remoteProfileConnected() {
  mlog::remoteInfo("Connect remote profile Spindora_TetheringAppProfile");
  gate.connected();
  if (p.changed) p.changed();
}

// Sending goes on as long as either carrier has a receiver left.
void TRemoteController::remoteProfileDisconnected(bool remoteProfileLeft) {
  gate.sendRemoteInfo = remoteProfileLeft || server.clientCount() > 0;
  if (p.changed) p.changed();
}

// Two checks come before sending: the gate must be due, and the composed line must count as
// changed. Composing happens inside the try, so an exception there is recorded like a failed send.
void TRemoteController::statusTick() {
  const qint64 now = p.nowMs ? p.nowMs() : 0;
  if (!gate.due(now)) return;
  try {
    const QString line = composeRemoteStatus(p.statusState ? p.statusState() : TRemoteStatusState{});
    if (!gate.changed(line)) return;
    // WebSocket clients come first; the tethering profiles are tried when there are none. If no
    // profile takes the line, the send fields keep their earlier values.
    if (server.clientCount() > 0) {
      // Set before the broadcast, so that a throw from it leaves the time of the failed attempt
      // for sendState to show.
      remoteLastSended = now;
      server.broadcast(line);
      remoteLastSendedOK = true;
    } else if (p.sendToRemoteProfiles && p.sendToRemoteProfiles(line)) {
      remoteLastSended = now;
      remoteLastSendedOK = true;
    }
  } catch (const std::exception& e) {
    remoteLastSendedOK = false;
    remoteLastSendedError = QString::fromUtf8(e.what());
    mlog::remoteInfo("Error during send remote update: " + remoteLastSendedError);
  }
}

// Uses the same client count test as statusTick uses to choose the carrier, taken at the moment of
// asking.
QString TRemoteController::carrierSuffix() const {
  return server.clientCount() > 0 ? QStringLiteral(" (WebSocket)") : QStringLiteral(" (Tethering)");
}

// The order of the tests matters: without a started link or a recorded send time the state is
// unknown, and the OK flag is looked at after that. The error text is therefore shown together
// with a valid time.
TRemoteController::TStateLine TRemoteController::sendState() const {
  const QString notStarted = translation::get(2706, "Connection not started");
  if (!link.remoteConnectionStarted || remoteLastSended <= 0) return {"RemoteUnknown", notStarted};
  if (remoteLastSendedOK)
    return {"RemoteOK", translation::get(2719, "Last send") + ": " + remoteTimeText(remoteLastSended) +
                            carrierSuffix()};
  return {"RemoteKO", translation::get(2720, "Send not possible") + ": " +
                          remoteTimeText(remoteLastSended) + " " + remoteLastSendedError + carrierSuffix()};
}

TRemoteController::TStateLine TRemoteController::receiveState() const {
  if (!link.remoteConnectionStarted)
    return {"RemoteUnknown", translation::get(2706, "Connection not started")};
  if (commands.remoteLastReceived > 0)
    return {"RemoteOK", translation::get(2704, "Last received") + ": " +
                            remoteTimeText(commands.remoteLastReceived) + carrierSuffix()};
  return {"RemoteKO", translation::get(2705, "Nothing received") + carrierSuffix()};
}
