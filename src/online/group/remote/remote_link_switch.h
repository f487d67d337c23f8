#pragma once
// Switching the remote link on and off: the user's choice ("RemoteOn"), the
// two carriers (the tethering manager and the WebSocket server) started or
// stopped to match it, the start page's button look and the information
// posted. The carriers, the configuration and the information panel are
// ports. Main thread only.

#include <QString>

#include <functional>

#include <utility>
#include <vector>

// "IP-Info: " and the tethering adapters separated by ",": each adapter's
// connection string and, when it has one, "->" and the remote one, each
// with its first "$" as ":".
QString remoteIpInfo(const std::vector<std::pair<QString, QString>>& adapters);

enum class TRemoteSwitchSender {
  none,         // start-up: only the stored state is applied
  button,       // the start page's remote button (the Yes to question 69)
  allowRemote,  // "Allow Remote Control" unticked while the link is on
};

struct TRemoteLinkSwitchPorts {
  // A carrier's state and its switch; the switch answers an error text
  // (empty when it went through).
  std::function<bool()> managerEnabled;
  std::function<QString(bool on)> setManagerEnabled;
  std::function<bool()> serverActive;
  std::function<QString(bool on)> setServerActive;
  // "RemoteOn" stored and the main configuration saved at once.
  std::function<void(bool on)> storeRemoteOn;
  std::function<void(const QString& text)> postInformation;
  // The machine's local IP address (empty when only loopback is known).
  std::function<QString()> localIp;
  // The lines that open the remote log when the link is switched on.
  std::function<void()> logStarted;
  // Something shown changed (button, IP label, help image).
  std::function<void()> changed;
};

class TRemoteLinkSwitch {
public:
  explicit TRemoteLinkSwitch(TRemoteLinkSwitchPorts ports) : p(std::move(ports)) {}

  void applyRemoteControlState(TRemoteSwitchSender sender);

  bool remoteOn = false;
  bool remoteConnectionStarted = false;
  // What the start page shows: the button's bitmap ("RemoteOn"/"RemoteOff")
  // and hint, the help image and the IP label (shown while the link is on).
  QString buttonBitmap = QStringLiteral("RemoteOff");
  QString buttonHint;
  QString ipLabel;

private:
  void switchOn(TRemoteSwitchSender sender, bool offLook);
  void switchOff(TRemoteSwitchSender sender);
  void failOn(const QString& what, const QString& error);
  void setLook(bool on);

  TRemoteLinkSwitchPorts p;
};
