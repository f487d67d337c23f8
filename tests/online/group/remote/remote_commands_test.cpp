// The companion's command lines as the program carries them out: each case
// is a line and what reached the program's ports.
#include "foundation/mlog.h"
#include "log_capture.h"
#include "online/group/remote/remote_commands.h"

#include <gtest/gtest.h>

namespace {

// The program as the commands see it: a few buttons and tabs, and a record
// of what was done.
struct TRemoteFakeProgram {
  // These defaults are the state a case starts from unless its setUp changes it: play can be
  // pressed, pause cannot, and the GPX tab is visible but not active.
  bool playEnabled = true;
  bool pauseEnabled = false;
  bool gpxVisible = true;
  bool gpxActive = false;
  bool playerVisible = true;
  bool full = false;
  bool webSocket = false;
  int checkedRider = 1;
  // Kept in order and compared as a whole, so an extra, missing or swapped action fails the case.
  QStringList done;

  // The ports capture this, so the program must outlive the commands built on them.
  TRemoteCommandPorts ports() {
    TRemoteCommandPorts p;
    p.remoteWatt = [this](const QString& value, bool rider1) {
      done << "watt " + QString(rider1 ? "1 " : "2 ") + value;
    };
    p.webSocketConnected = [this] { return webSocket; };
    p.broadcastWebSocket = [this](const QString& line) { done << "broadcast " + line; };
    // Buttons other than play and pause count as enabled, which is why STEPFORWARD needs no setUp.
    p.playEnabled = [this](TRemotePlay button) {
      if (button == TRemotePlay::play) return playEnabled;
      if (button == TRemotePlay::pause) return pauseEnabled;
      return true;
    };
    p.press = [this](TRemotePlay button) { done << "press " + QString::number(int(button)); };
    p.tabVisible = [this](TRemoteTab tab) {
      // A tab other than gpx and player counts as hidden.
      return tab == TRemoteTab::gpx ? gpxVisible : tab == TRemoteTab::player && playerVisible;
    };
    p.tabActive = [this](TRemoteTab tab) { return tab == TRemoteTab::gpx && gpxActive; };
    p.selectTab = [this](TRemoteTab tab) { done << "tab " + QString::number(int(tab)); };
    p.fullScreen = [this] { return full; };
    p.setFullScreen = [this](bool on) {
      // Updates the state as well as the record, so a later fullScreen() call for the same line
      // sees the change.
      full = on;
      done << QString("full ") + (on ? "on" : "off");
    };
    p.speaker = [this](const QString& argument) { done << "speaker " + argument; };
    p.answer = [this](TRemoteAnswer answer) { done << "answer " + QString::number(int(answer)); };
    p.riderChecked = [this](int rider) { return rider == checkedRider; };
    p.selectRider = [this](int rider) { done << "rider " + QString::number(rider); };
    // A fixed time, so that remoteLastReceived can be compared exactly.
    p.nowMs = [] { return qint64(1700000000000); };
    return p;
  }
};

TEST(RemoteCommandsTest, EachLineReachesWhatItNames) {
  // A case without setUp leaves the function empty and runs on the defaults.
  struct TCase {
    const char* line;
    QStringList done;
    std::function<void(TRemoteFakeProgram&)> setUp = {};
  };
  const QString press = "press ";
  // Words match by exact case, so play, action and mute do nothing, and extra fields are ignored.
  // For WATT, 1 means rider 1 and anything else rider 2, even x or an empty field; the value is
  // passed on as text, but the field must be there. RIDER treats x as 2 as well, and a rider who
  // is already checked is not selected again.
  const TCase cases[] = {
      {"ACTION|PLAY|PLAY", {press + QString::number(int(TRemotePlay::play))}},
      {"ACTION|PLAY|PLAY", {}, [](TRemoteFakeProgram& f) { f.playEnabled = false; }},
      {"ACTION|PLAY|PAUSE", {}},
      {"ACTION|PLAY|STEPFORWARD", {press + QString::number(int(TRemotePlay::stepForward))}},
      {"ACTION|PLAY|play", {}},
      {"action|PLAY|PLAY", {}},
      {"ACTION", {}},
      {"ACTION|WATT", {}},
      {"ACTION|WATT|1", {}},
      {"ACTION|WATT|1|10", {"watt 1 10"}},
      {"ACTION|WATT|2|-1", {"watt 2 -1"}},
      {"ACTION|WATT|x|5", {"watt 2 5"}},
      {"ACTION|WATT||", {"watt 2 "}},
      {"ACTION|SPEAKER|MUTE", {"speaker MUTE"}},
      {"ACTION|SPEAKER|ShiftPlus|extra", {"speaker ShiftPlus"}},
      {"ACTION|SPEAKER|mute", {}},
      {"ACTION|speaker|MUTE", {}},
      {"ACTION|QUESTION|NO", {"answer " + QString::number(int(TRemoteAnswer::no))}},
      {"ACTION|QUESTION|MAYBE", {}},
      {"ACTION|RIDER|2", {"rider 2"}},
      {"ACTION|RIDER|x", {"rider 2"}},
      {"ACTION|RIDER|1", {}},
      {"ACTION|RIDER|1", {"rider 1"}, [](TRemoteFakeProgram& f) { f.checkedRider = 2; }},
      {"ACTION|RIDER", {}},
      {"ACTION|PAGE|GPX", {"full on"}, [](TRemoteFakeProgram& f) { f.gpxActive = true; }},
      {"ACTION|PAGE|GPX",
       {"full off"},
       [](TRemoteFakeProgram& f) {
         // On the active tab the GPX line toggles full screen: on from a window, off from full
         // screen. On an inactive tab it selects the tab, and if full screen was on, it is left
         // before the switch and restored after it.
         f.gpxActive = true;
         f.full = true;
       }},
      {"ACTION|PAGE|GPX", {"tab " + QString::number(int(TRemoteTab::gpx))}},
      {"ACTION|PAGE|GPX",
       {"full off", "tab " + QString::number(int(TRemoteTab::gpx)), "full on"},
       [](TRemoteFakeProgram& f) { f.full = true; }},
      {"ACTION|PAGE|GPX", {}, [](TRemoteFakeProgram& f) { f.gpxVisible = false; }},
      {"ACTION|PAGE|BROWSER", {}},
      {"ACTION|KEEPALIVE_PING", {}},
      {"ACTION|KEEPALIVE_PING", {"broadcast KEEPALIVE_PONG"},
       [](TRemoteFakeProgram& f) { f.webSocket = true; }},
      {"", {}},
      {"ACTION|||", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.line);
    // A new program for each case keeps the changes of one setUp out of the next.
    TRemoteFakeProgram program;
    if (c.setUp) c.setUp(program);
    TRemoteCommands commands(program.ports());
    commands.remoteReceived(c.line);
    EXPECT_EQ(program.done, c.done);
    // The time is noted even for lines that are refused, incomplete or empty.
    EXPECT_EQ(commands.remoteLastReceived, 1700000000000);
  }
}

TEST(RemoteCommandsTest, TheRemoteLogShowsEveryLineAndRefusals) {
  LogCapture capture;
  // The flag is global, so it is set for this test and switched off again once the lines are
  // taken.
  mlog::remoteActive = true;
  // Discards lines gathered earlier, so that the log below comes from the three commands here.
  mlog::takeRemoteMemoLines();
  TRemoteFakeProgram program;
  TRemoteCommands commands(program.ports());
  for (const char* line : {"action|PLAY|PLAY", "ACTION|WATT|1", "ACTION|PLAY|PLAY"})
    commands.remoteReceived(line);
  // Must come after the three lines have been handled; joining them lets the checks look for text
  // wherever it stands.
  const QString log = mlog::takeRemoteMemoLines().join("\n");
  mlog::remoteActive = false;
  // A line is logged on arrival, before it is judged, so even the refused one appears.
  EXPECT_TRUE(log.contains("Received Command: action|PLAY|PLAY")) << log.toStdString();
  EXPECT_TRUE(log.contains("Unknown command")) << log.toStdString();
  EXPECT_TRUE(log.contains("Incomplete command ignored: ACTION|WATT|1")) << log.toStdString();
  EXPECT_TRUE(log.contains("Received Command: ACTION|PLAY|PLAY")) << log.toStdString();
  // Of the three lines just the last one is carried out, as a single press of play.
  EXPECT_EQ(program.done.size(), 1);
}

}  // namespace
