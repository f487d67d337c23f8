#pragma once
// The remote link in the window: the start page's remote button, the
// switching (answer 69), the carriers' connection events, the command
// dispatch on the main thread and the periodic status line (row 11 of the
// deferred-action worker), the help panel's state texts and the access
// code WebSocket clients must give. Widget-free: the program fills the
// ports with the ride, the pages, the question panel and the player.

#include "online/group/remote/remote_commands.h"
#include "online/group/remote/remote_link_switch.h"
#include "online/group/remote/remote_status.h"
#include "online/group/remote/remote_websocket_server.h"

#include <QString>

#include <functional>

class TConfigList;

struct TRemotePorts {
  // What the commands reach (the WebSocket's own entries are filled here).
  TRemoteCommandPorts commands;
  // The window's state for the status line, read on the main thread.
  std::function<TRemoteStatusState()> statusState;
  // The tethering manager's switch (error text, empty when it went through)
  // and its state.
  std::function<bool()> managerEnabled;
  std::function<QString(bool on)> setManagerEnabled;
  // Status lines to the companion's tethering profiles; false when none is
  // connected.
  std::function<bool(const QString& line)> sendToRemoteProfiles;
  // "RemoteOn" stored and the configuration saved at once.
  std::function<void(bool on)> storeRemoteOn;
  std::function<void(const QString& text, int yesCode, int noCode)> showQuestion;
  std::function<void(const QString& text)> showInformation;
  std::function<QString()> localIp;
  std::function<void()> logStarted;
  std::function<qint64()> nowMs;  // epoch ms
  // Something the start page or the help panel shows changed.
  std::function<void()> changed;
};

class TRemoteController {
public:
  explicit TRemoteController(TRemotePorts ports);

  // The access code of this installation ("RemoteAccessCode", stored
  // scrambled), made from the system's secure generator when missing or
  // renewed; changed is set when it was (re)made.
  static QString accessCode(TConfigList& config, bool& changed);
  static QString renewAccessCode(TConfigList& config);
  void setAccessCode(const QString& code) { server.setAccessCode(code); code_ = code; }
  const QString& accessCode() const { return code_; }

  // The start page's button: off at once, else asked first (question 69).
  void btWizardRemoteClick();
  void applyRemoteControlState(TRemoteSwitchSender sender);
  // Unticking "Allow Remote Control" while the link is on.
  void allowRemoteUnticked();

  // A command line from either carrier, on the main thread.
  void remoteReceived(const QString& line) { commands.remoteReceived(line); }
  // Tethering: the companion's profile connected or went (whether one is
  // left).
  void remoteProfileConnected();
  void remoteProfileDisconnected(bool remoteProfileLeft);
  // Row 11 of the deferred-action worker.
  void statusTick();
  // The next status line goes out at the next check (a panel changed).
  void statusSoon() { gate.lastRemoteInfo = (p.nowMs ? p.nowMs() : 0) - TRemoteStatusGate::kIntervalMs; }

  // The help panel's state lines.
  struct TStateLine {
    QString icon;  // "RemoteOK", "RemoteKO", "RemoteUnknown"
    QString text;
  };
  TStateLine sendState() const;
  TStateLine receiveState() const;

  bool remoteOn() const { return link.remoteOn; }
  void setRemoteOn(bool on) { link.remoteOn = on; }
  const TRemoteLinkSwitch& linkState() const { return link; }
  TRemoteWebSocketServer& webSocketServer() { return server; }
  const TRemoteStatusGate& statusGate() const { return gate; }

  qint64 remoteLastSended = 0;
  bool remoteLastSendedOK = false;
  QString remoteLastSendedError;
  qint64 remoteLastReceived() const { return commands.remoteLastReceived; }

private:
  TRemoteCommandPorts commandPorts(TRemoteCommandPorts ports);
  TRemoteLinkSwitchPorts switchPorts();
  QString carrierSuffix() const;

  TRemotePorts p;
  TRemoteWebSocketServer server;
  TRemoteCommands commands;
  TRemoteStatusGate gate;
  TRemoteLinkSwitch link;
  QString code_;
};
