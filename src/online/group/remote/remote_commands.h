#pragma once
// The command lines of the companion remote application: fields split at
// "|", kept empty or not, compared exactly. The first field must be
// "ACTION"; the second names the command, the third its argument and a
// fourth carries a value where the command takes one. Every command reaches
// the program through a port; a disabled button or a hidden tab drops it
// silently. Main thread only: the carriers hand their lines over there, one
// at a time and in arrival order.

#include <QString>

#include <functional>

// The ride's buttons the "PLAY" command presses.
enum class TRemotePlay { stepForward, stepBackward, forward, backward, play, pause, stop };
// The tabs of the "PAGE" command.
enum class TRemoteTab { player, training, gpx, videoChat, browser };
// The question panel's answers.
enum class TRemoteAnswer { yes, no, ok };

struct TRemoteCommandPorts {
  // "WATT": the change amount as sent, for rider 1 or rider 2.
  std::function<void(const QString& value, bool forRider1)> remoteWatt;
  // "KEEPALIVE_PING": answered on the WebSocket carrier only, to all of its
  // clients, while one is connected.
  std::function<bool()> webSocketConnected;
  std::function<void(const QString& line)> broadcastWebSocket;
  // "PLAY": the button's enabled state and its click.
  std::function<bool(TRemotePlay button)> playEnabled;
  std::function<void(TRemotePlay button)> press;
  // "PAGE": the tabs and the window's full-screen mode. selectTab makes the
  // tab active and runs what a click on it runs.
  std::function<bool(TRemoteTab tab)> tabVisible;
  std::function<bool(TRemoteTab tab)> tabActive;
  std::function<void(TRemoteTab tab)> selectTab;
  std::function<bool()> fullScreen;
  std::function<void(bool on)> setFullScreen;
  // "SPEAKER": the player's sound command as sent.
  std::function<void(const QString& argument)> speaker;
  // "QUESTION": an answer exactly as a click on its button.
  std::function<void(TRemoteAnswer answer)> answer;
  // "RIDER": the training tab's rider selector (1 or 2) and its handler.
  std::function<bool(int rider)> riderChecked;
  std::function<void(int rider)> selectRider;
  // Now, epoch ms.
  std::function<qint64()> nowMs;
};

class TRemoteCommands {
public:
  explicit TRemoteCommands(TRemoteCommandPorts ports) : p(std::move(ports)) {}

  // Carries out one command line.
  void remoteReceived(const QString& line);

  // Arrival of the last command line (0: nothing received since start).
  qint64 remoteLastReceived = 0;

private:
  void watt(const QStringList& fields);
  void keepAlive();
  void play(const QString& argument);
  void page(const QString& argument);
  void question(const QString& argument);
  void rider(const QString& argument);

  TRemoteCommandPorts p;
};
