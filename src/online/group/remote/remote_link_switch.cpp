/*
 * Flips or applies the user's choice and makes both carriers follow it. A request enters through
 * applyRemoteControlState, which settles remoteOn and then hands over to switchOn or switchOff;
 * these ask each carrier for its state and touch it only if it differs from the wanted one. An
 * error while switching on goes through failOn, which takes the choice back. Ports may be left
 * unset: a missing state port skips that carrier, and a missing switch port counts as no error.
 */
#include "online/group/remote/remote_link_switch.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <QStringList>

namespace {

QString remoteSwitchFlag(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString remoteFirstDollarAsColon(QString text) {
  const qsizetype at = text.indexOf(QLatin1Char('$'));
  if (at >= 0) text[at] = QLatin1Char(':');
  return text;
}

}  // namespace

QString remoteIpInfo(const std::vector<std::pair<QString, QString>>& adapters) {
  QStringList parts;
  for (const auto& [local, remote] : adapters)
    parts << remoteFirstDollarAsColon(local) +
                 (remote.isEmpty() ? QString() : "->" + remoteFirstDollarAsColon(remote));
  return "IP-Info: " + parts.join(QLatin1Char(','));
}

// Every sender but none toggles remoteOn instead of setting it, so allowRemote may be passed only
// while the link is on; passed while off, it would switch the link on.
void TRemoteLinkSwitch::applyRemoteControlState(TRemoteSwitchSender sender) {
  bool offLook = false;
  if (sender != TRemoteSwitchSender::none) {
    remoteOn = !remoteOn;
    if (p.storeRemoteOn) p.storeRemoteOn(remoteOn);
    if (!remoteOn) {
      setLook(false);
      offLook = true;
    }
  }
  // Set before the carriers are touched, so that the log lines written while they start or stop
  // follow the new choice.
  mlog::remoteActive = remoteOn;
  if (remoteOn) switchOn(sender, offLook);
  else switchOff(sender);
  // Raised once at the end, after a failed start as well, when look and label have their final
  // values.
  if (p.changed) p.changed();
}

void TRemoteLinkSwitch::setLook(bool on) {
  buttonBitmap = on ? QStringLiteral("RemoteOn") : QStringLiteral("RemoteOff");
  buttonHint = on ? translation::get(1435, "Remote-Control activated")
                  : translation::get(1434, "Activate Remote-Control");
}

void TRemoteLinkSwitch::switchOn(TRemoteSwitchSender sender, bool offLook) {
  ipLabel = p.localIp ? p.localIp() : QString();
  remoteConnectionStarted = true;
  if (sender != TRemoteSwitchSender::none && p.logStarted) p.logStarted();
  // Builds "manager/server", such as "true/false". It asks the ports anew at each call, so the
  // same helper shows the state before and after a switch.
  const auto flags = [this] {
    return remoteSwitchFlag(p.managerEnabled && p.managerEnabled()) + "/" +
           remoteSwitchFlag(p.serverActive && p.serverActive());
  };
  if (p.managerEnabled && !p.managerEnabled()) {
    mlog::remoteInfo("fmxManager.enable " + flags());
    const QString error = p.setManagerEnabled ? p.setManagerEnabled(true) : QString();
    // Returning here leaves the WebSocket server untried and keeps setLook(true) below from
    // covering the off look set by failOn.
    if (!error.isEmpty()) return failOn("fmxManager.enable: not possible - " + error + " " + flags(), error);
    mlog::remoteInfo("fmxManager.enabled " + flags());
  }
  if (p.serverActive && !p.serverActive()) {
    mlog::remoteInfo("fncWebSocketServer.active " + remoteSwitchFlag(false));
    const QString error = p.setServerActive ? p.setServerActive(true) : QString();
    if (!error.isEmpty())
      return failOn("fncWebSocketServer.active: not possible - " + error + " " + flags(), error);
    mlog::remoteInfo("fncWebSocketServer.active " + remoteSwitchFlag(p.serverActive()));
  }
  if (!offLook) setLook(true);
  // Start-up applies a stored choice without this guidance; it answers a press of the button.
  if (sender == TRemoteSwitchSender::button && p.postInformation)
    p.postInformation(translation::get(
        2210,
        "You can start now SpindoraRemote on your smartphone and |\"Connect\" it with this "
        "Spindora-instance to control it by remote.|The smartphone needs to be in the same WLAN "
        "and|if the connection fails you have to allow Spindora in the firewall (port "
        "2020-2040).|Often it´s sufficient to declare your own WLAN as \"Private\" instead of "
        "\"Public\"."));
}

// Takes back what applyRemoteControlState had already stored, so that the next start does not find
// the link switched on. The error text goes to the log, while the user gets the general message.
void TRemoteLinkSwitch::failOn(const QString& line, const QString& error) {
  mlog::remoteInfo(line);
  mlog::info("Remote link: cannot switch on: " + error);
  remoteOn = false;
  mlog::remoteActive = false;
  setLook(false);
  if (p.storeRemoteOn) p.storeRemoteOn(false);
  if (p.postInformation)
    p.postInformation(translation::get(3068, "Can´t activate Spindora-Connection to Remote-Control"));
}

// Unlike switchOn, an error does not end the method: the second carrier is still stopped when the
// first one refuses.
void TRemoteLinkSwitch::switchOff(TRemoteSwitchSender sender) {
  remoteConnectionStarted = false;
  bool stopped = false;
  bool failed = false;
  const auto flags = [this] {
    return remoteSwitchFlag(p.managerEnabled && p.managerEnabled()) + "/" +
           remoteSwitchFlag(p.serverActive && p.serverActive());
  };
  if (p.managerEnabled && p.managerEnabled()) {
    mlog::remoteInfo("fmxManager.disable " + flags());
    const QString error = p.setManagerEnabled ? p.setManagerEnabled(false) : QString();
    if (error.isEmpty()) {
      stopped = true;
      mlog::remoteInfo("fmxManager.disabled " + flags());
    } else {
      failed = true;
      mlog::remoteInfo("fmxManager.disable: not possible - " + error + " " + flags());
    }
  }
  if (p.serverActive && p.serverActive()) {
    mlog::remoteInfo("fncWebSocketServer.deactivate " + remoteSwitchFlag(true));
    const QString error = p.setServerActive ? p.setServerActive(false) : QString();
    if (error.isEmpty()) {
      stopped = true;
      mlog::remoteInfo("fncWebSocketServer.deactivated " + remoteSwitchFlag(p.serverActive()));
    } else {
      failed = true;
      mlog::remoteInfo("fncWebSocketServer.deactivate: not possible - " + error + " " + flags());
    }
  }
  // A failure outranks the confirmation: if the manager stopped but the server did not, message
  // 3069 is posted alone. A failure is reported for every sender, a success just for the button.
  if (failed && p.postInformation)
    p.postInformation(translation::get(3069, "Can´t deactivate Spindora-Connection to Remote-Control"));
  else if (sender == TRemoteSwitchSender::button && stopped && p.postInformation)
    p.postInformation(translation::get(
        2275, "You can´t control your Spindora-App by remote-app anymore. But you can activate the "
              "functionality again at anytime if you need it."));
  // For the other senders applyRemoteControlState has already set the off look before coming here.
  if (sender == TRemoteSwitchSender::none) setLook(false);
}
