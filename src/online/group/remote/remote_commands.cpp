/*
 * Reads the command lines of the remote app, with fields parted by "|", and turns them into calls
 * on the ports in p. remoteReceived checks the prefix, the command and the number of fields, then
 * passes the argument to the handler of that command. "ACTION|PLAY|PAUSE", for example, ends in
 * press with TRemotePlay::pause. Ports may be empty and are tested before use.
 */
#include "online/group/remote/remote_commands.h"

#include "foundation/mlog.h"

#include <QStringList>

#include <array>
#include <utility>

namespace {

// Exact, case-sensitive lookup. The tables share one size of seven so that one template fits them;
// used keeps the loop away from unfilled entries, whose name is null. Without a match found stays
// as it was.
template <typename T>
bool remoteArgument(const QString& argument, const std::array<std::pair<const char*, T>, 7>& table,
                    int used, T& found) {
  for (int i = 0; i < used; ++i)
    if (argument == QLatin1String(table[i].first)) {
      found = table[i].second;
      return true;
    }
  return false;
}

const std::array<std::pair<const char*, TRemotePlay>, 7> kRemotePlayArguments{{
    {"STEPFORWARD", TRemotePlay::stepForward},
    {"STEPBACKWARD", TRemotePlay::stepBackward},
    {"FORWARD", TRemotePlay::forward},
    {"BACKWARD", TRemotePlay::backward},
    {"PLAY", TRemotePlay::play},
    {"PAUSE", TRemotePlay::pause},
    {"STOP", TRemotePlay::stop},
}};

// Five entries are filled, and page passes that number; a further tab needs the number raised
// there as well.
const std::array<std::pair<const char*, TRemoteTab>, 7> kRemoteTabArguments{{
    {"PLAYER", TRemoteTab::player},
    {"TRAINING", TRemoteTab::training},
    {"GPX", TRemoteTab::gpx},
    {"VIDEOCHAT", TRemoteTab::videoChat},
    {"BROWSER", TRemoteTab::browser},
}};

const std::array<std::pair<const char*, TRemoteAnswer>, 7> kRemoteAnswerArguments{{
    {"YES", TRemoteAnswer::yes},
    {"NO", TRemoteAnswer::no},
    {"OK", TRemoteAnswer::ok},
}};

// These go to the speaker port as text, so their spelling, mixed case included, has to match on
// both sides.
const char* const kRemoteSpeakerArguments[] = {"MUTE",     "MINUSMINUS", "ShiftMinus",
                                               "ShiftPlus", "PLUSPLUS",   "UNMUTE"};

}  // namespace

void TRemoteCommands::remoteReceived(const QString& line) {
  // Stamped before any check, so a line that is dropped below also counts as received.
  remoteLastReceived = p.nowMs ? p.nowMs() : 0;
  mlog::remoteInfo("Received Command: " + line);
  const QStringList fields = line.split(QLatin1Char('|'));
  // split returns at least one field even for an empty line, so fields[0] exists.
  if (fields[0] != QLatin1String("ACTION")) {
    mlog::remoteInfo("Unknown command");
    return;
  }
  // A line too short for its command reads nothing past its end: it is
  // logged and dropped, the link and the ride go on.
  const auto tooShort = [&](int needed) {
    if (fields.size() >= needed) return false;
    mlog::remoteInfo("Incomplete command ignored: " + line);
    return true;
  };
  if (tooShort(2)) return;
  const QString& command = fields[1];
  if (command == QLatin1String("KEEPALIVE_PING")) return keepAlive();
  if (command == QLatin1String("WATT")) {
    if (!tooShort(4)) watt(fields);
    return;
  }
  const bool known = command == QLatin1String("PLAY") || command == QLatin1String("PAGE") ||
                     command == QLatin1String("SPEAKER") || command == QLatin1String("QUESTION") ||
                     command == QLatin1String("RIDER");
  // An unknown command is dropped here without being logged as incomplete.
  if (!known || tooShort(3)) return;
  const QString& argument = fields[2];
  if (command == QLatin1String("PLAY")) play(argument);
  else if (command == QLatin1String("PAGE")) page(argument);
  else if (command == QLatin1String("SPEAKER")) {
    for (const char* name : kRemoteSpeakerArguments)
      if (argument == QLatin1String(name) && p.speaker) p.speaker(argument);
  } else if (command == QLatin1String("QUESTION")) question(argument);
  else rider(argument);
}

void TRemoteCommands::watt(const QStringList& fields) {
  // The flag comes before the value: "ACTION|WATT|1|250" passes "250" and true, and a flag other
  // than "1" gives false.
  if (p.remoteWatt) p.remoteWatt(fields[3], fields[2] == QLatin1String("1"));
}

void TRemoteCommands::keepAlive() {
  if (p.webSocketConnected && p.webSocketConnected() && p.broadcastWebSocket)
    p.broadcastWebSocket(QStringLiteral("KEEPALIVE_PONG"));
}

void TRemoteCommands::play(const QString& argument) {
  TRemotePlay button{};
  if (!remoteArgument(argument, kRemotePlayArguments, 7, button)) return;
  // A button that is disabled in the program can't be pressed remotely either; without a
  // playEnabled port nothing is pressed.
  if (p.playEnabled && p.playEnabled(button) && p.press) p.press(button);
}

void TRemoteCommands::page(const QString& argument) {
  TRemoteTab tab{};
  if (!remoteArgument(argument, kRemoteTabArguments, 5, tab)) return;
  if (!p.tabVisible || !p.tabVisible(tab)) return;
  const bool full = p.fullScreen && p.fullScreen();
  // Asking for the tab that is already active switches full screen on or off instead.
  if (p.tabActive && p.tabActive(tab)) {
    if (p.setFullScreen) p.setFullScreen(!full);
    return;
  }
  // Full screen is left for the change of tab and entered again afterwards, so the mode is the
  // same as before.
  if (full && p.setFullScreen) p.setFullScreen(false);
  if (p.selectTab) p.selectTab(tab);
  if (full && p.setFullScreen) p.setFullScreen(true);
}

void TRemoteCommands::question(const QString& argument) {
  TRemoteAnswer answer{};
  if (remoteArgument(argument, kRemoteAnswerArguments, 3, answer) && p.answer) p.answer(answer);
}

void TRemoteCommands::rider(const QString& argument) {
  // Any argument other than "1" means rider 2.
  const int rider = argument == QLatin1String("1") ? 1 : 2;
  if (p.riderChecked && p.riderChecked(rider)) return;
  if (p.selectRider) p.selectRider(rider);
}
