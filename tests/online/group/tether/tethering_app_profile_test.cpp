// The application profile's server side and its values: each request frame
// and the frames it answers, on a protocol that records what it sends.
#include "online/group/tether/tethering_app_profile.h"
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_protocol.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Records the frames that an application profile sends back, so the tests can hand a request to
// DoOnIncomingData and compare the answers without any network. The protocol has no adapter and
// always reports itself connected. Most tests go through answersTo, which encodes one request and
// returns its answers, while frame encodes the expected ones with the same functions. The frame
// list is locked because a profile can send while an action is still running.
class TRecordingProtocol : public TTetheringProtocol {
public:
  TRecordingProtocol() : TTetheringProtocol(nullptr, false) {}
  QString ProtocolType() const override { return "TCP"; }
  bool IsConnected() override { return true; }
  void StopCommunication() override {}
  void StartCommunication() override {}
  bool Connect(const TTetheringConnection&, int) override { return true; }
  void Disconnect() override {}
  QString GetConnectionString(const QString& s) override { return s; }
  QStringList sent() {
    std::lock_guard guard(lock);
    return frames;
  }

protected:
  void DoSendData(const QByteArray& data) override {
    std::lock_guard guard(lock);
    frames << QString::fromUtf8(data);
  }
  QByteArray DoReceiveData() override { return {}; }
  bool DoReceiveStream(QIODevice&) override { return false; }
  bool DoSendStream(QIODevice&) override { return false; }

private:
  std::mutex lock;
  QStringList frames;
};

// The program's profile: two public actions, no resources.
std::unique_ptr<TTetheringAppProfile> programProfile() {
  // Other tests rely on the order of the two names, since GET_ACTION lists the actions as they
  // were added.
  auto profile = std::make_unique<TTetheringAppProfile>("FMXAppProfile");
  for (const char* name : {"acPlayPause", "acClear"}) {
    TLocalAction action;
    action.Name = name;
    profile->AddAction(action);
  }
  return profile;
}

// A new protocol for each call, so the list holds the answers to this request alone. It is read as
// soon as DoOnIncomingData returns, so the profile must have answered by then.
QStringList answersTo(TTetheringAppProfile& profile, const TTetheringCommand& request) {
  TRecordingProtocol protocol;
  profile.DoOnIncomingData(&protocol, CommandToBytes(request));
  return protocol.sent();
}

// Expected frames pass through the same encoder as real ones, so the tests compare commands and
// parameters and not the layout of the bytes.
QString frame(const QString& command, const QStringList& params = {}) {
  return QString::fromUtf8(CommandToBytes(TTetheringCommand(command, 1, nullptr, params)));
}

TEST(TetheringAppProfileTest, RequestsAndTheirAnswers) {
  struct TCase {
    const char* name;
    TTetheringCommand request;
    QStringList answers;
  };
  // Command names must match exactly, so "get_action" is a bad command, while action names match
  // in any case, so "ACPLAYPAUSE" is found. A string needs two or three parameters; one or four
  // give RES_ERRSTCN.
  const TCase cases[] = {
      {"actions", TTetheringCommand("GET_ACTION", 1), {frame("RES_GETACT", {"acPlayPause*0*", "acClear*0*"})}},
      {"no resources", TTetheringCommand("GET_RESRCS", 1), {frame("RES_GETRES")}},
      {"string from a sender", TTetheringCommand("SND_STRING", 1, nullptr, {"UI", "ACTION|PLAY|PAUSE", "id"}),
       {frame("RES_STRGCNT")}},
      {"string without a sender", TTetheringCommand("SND_STRING", 1, nullptr, {"UI", "ACTION|PLAY|PAUSE"}),
       {frame("RES_STRGCNT")}},
      {"string without text", TTetheringCommand("SND_STRING", 1, nullptr, {"UI"}), {frame("RES_ERRSTCN")}},
      {"string with four parameters", TTetheringCommand("SND_STRING", 1, nullptr, {"UI", "x", "id", "more"}),
       {frame("RES_ERRSTCN")}},
      {"unknown command", TTetheringCommand("HELLO", 1), {frame("RES_BADCOM")}},
      {"command in lower case", TTetheringCommand("get_action", 1), {frame("RES_BADCOM")}},
      {"unknown action", TTetheringCommand("RUN_ACTION", 1, nullptr, {"acNothing"}), {frame("RES_RUNERR")}},
      {"run without a name", TTetheringCommand("RUN_ACTION", 1), {frame("RES_BADCOM")}},
      {"idle action by name", TTetheringCommand("GET_ACTASY", 1, nullptr, {"ACPLAYPAUSE"}), {frame("RES_ACTASY", {"1"})}},
      {"finished handle", TTetheringCommand("GET_ACTASY", 1, nullptr, {"12"}), {frame("RES_ACTASY", {"2"})}},
      {"resource value of none", TTetheringCommand("GET_RESVAL", 1, nullptr, {"x"}), {frame("RES_BADCOM")}},
      {"connect without parameters", TTetheringCommand("CON_PROFIL", 1), {frame("RES_BADCOM")}},
      {"connect from an unpaired manager", TTetheringCommand("CON_PROFIL", 1, nullptr, {"m", "p"}),
       {frame("RES_ERCON")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own profile, so nothing one request leaves behind can change the answer
    // to the next.
    auto profile = programProfile();
    QStringList received;
    profile->OnResourceReceived = [&](TTetheringAppProfile*, const TRemoteResource& r) {
      received << r.Hint + ":" + r.Value.AsString();
    };
    EXPECT_EQ(answersTo(*profile, c.request), c.answers);
    // The prefixes pick the two accepted strings: "string without a" matches "string without a
    // sender" but not "string without text". In all other cases the callback must stay silent.
    if (QString(c.name).startsWith("string from") || QString(c.name).startsWith("string without a"))
      EXPECT_EQ(received, QStringList{"UI:ACTION|PLAY|PAUSE"});
    else
      EXPECT_TRUE(received.isEmpty());
  }
}

TEST(TetheringAppProfileTest, AStringWithBarsAndHashesArrivesWhole) {
  auto profile = programProfile();
  QString got;
  profile->OnResourceReceived = [&](TTetheringAppProfile*, const TRemoteResource& r) { got = r.Value.AsString(); };
  // The text ends in a bar and holds one real backslash, written twice in the literal, so a
  // missing escape on either side would change or cut it.
  const QString line = "V3|a#b$c|\\d|";
  answersTo(*profile, TTetheringCommand("SND_STRING", 1, nullptr, {"UI", line, "id"}));
  EXPECT_EQ(got, line);
}

TEST(TetheringAppProfileTest, ResourcesListOnlyPublicOnesAndValuesTravelAsJson) {
  TTetheringAppProfile profile;
  TLocalResource hidden;
  hidden.Name = "secret";
  hidden.IsPublic = false;
  profile.AddResource(hidden);
  // With just a hidden resource the answer still carries an empty object, unlike a profile without
  // resources, whose answer has no parameter. The hidden name does not appear.
  EXPECT_EQ(answersTo(profile, TTetheringCommand("GET_RESRCS", 1)), QStringList{frame("RES_GETRES", {"{}"})});
  TLocalResource flag;
  flag.Name = "Flag";
  flag.Hint = "a flag";
  flag.Value = TResourceValue::ofBoolean(true);
  profile.AddResource(flag);
  // Resources, too, are found in any case: "FLAG" finds "Flag".
  const QStringList answer = answersTo(profile, TTetheringCommand("GET_RESVAL", 1, nullptr, {"FLAG"}));
  ASSERT_EQ(answer.size(), 1);
  const TTetheringCommand reply = CommandFromBytes(answer[0].toUtf8(), 1);
  ASSERT_EQ(reply.FCommand, "RES_GETVAL");
  const QJsonObject json = QJsonDocument::fromJson(reply.FParameters.value(0).toUtf8()).object();
  EXPECT_EQ(json["DataType"].toInt(), int(TResourceType::Boolean));
  // A boolean travels as the number 1. If the value were missing or a JSON true, toInt would
  // return the -1 given as default.
  EXPECT_EQ(json["Value"].toInt(-1), 1);
  TResourceValue back;
  back.UpdateValue(TResourceType::Boolean, json["Value"]);
  EXPECT_EQ(back.FInt64, 1);
  // The way back for false; the default -1 again tells a real 0 from no number at all.
  back.UpdateValue(TResourceType::Boolean, QJsonValue(0));
  EXPECT_EQ(back.ToJSONValue().toInt(-1), 0);
}

TEST(TetheringAppProfileTest, ALongActionKeepsTheAskerAliveAndEndsRunOkEvenWhenItRaised) {
  for (const bool raises : {false, true}) {
    SCOPED_TRACE(raises ? "raises" : "runs");
    TTetheringAppProfile profile;
    // The protocol is created here and not by answersTo, because the action itself has to watch
    // the frames sent on it.
    TRecordingProtocol protocol;
    TLocalAction slow;
    slow.Name = "acSlow";
    // The action lasts until the asker has been kept alive twice, however
    // slowly the machine runs; the deadline only ends a broken asker's wait.
    slow.Execute = [raises, &protocol] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      // The action blocks until two frames are out, so they must be sent while it is still
      // running. Had they to wait for its end, the loop would run to the deadline.
      while (protocol.sent().size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // The exception must not leave DoOnIncomingData, and the asker still gets RES_RUNOKI.
      if (raises) throw std::runtime_error("broken");
    };
    profile.AddAction(slow);
    profile.DoOnIncomingData(&protocol, CommandToBytes(TTetheringCommand("RUN_ACTION", 1, nullptr, {"acslow"})));
    const QStringList answers = protocol.sent();
    // At least two keep-alive frames and the final answer; a slow machine may add more
    // keep-alives, so the count has no upper limit.
    ASSERT_GE(answers.size(), 3);
    EXPECT_EQ(answers.last(), frame("RES_RUNOKI"));
    // Leaves out the last frame, which is the result; everything before it has to be a keep-alive.
    for (qsizetype i = 0; i + 1 < answers.size(); ++i) EXPECT_EQ(answers[i], frame("RES_ALIVE"));
  }
}

TEST(TetheringAppProfileTest, NamesAreFoundInAnyCaseAndCheckedAtEnable) {
  auto profile = programProfile();
  ASSERT_NE(profile->FindActionByName("ACPLAYPAUSE"), nullptr);
  // The lookup ignores case, but the action keeps the spelling it was added with.
  EXPECT_EQ(profile->FindActionByName("ACPLAYPAUSE")->Name, "acPlayPause");
  EXPECT_EQ(profile->FindActionByName("acNone"), nullptr);
  TResourceValue unknown;
  // A type the value does not know has to raise an exception and not yield some default JSON.
  unknown.FDataType = TResourceType(9);
  EXPECT_THROW(unknown.ToJSONValue(), ETetheringException);
}

}  // namespace
