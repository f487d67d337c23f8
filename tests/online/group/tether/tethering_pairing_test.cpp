// The pairing state machine of the communication thread: two managers
// pairing through each other's replies, and one side's answers as a table
// of (state, command) -> (reply, new state).
#include "online/group/tether/tethering_comm_thread.h"
#include "online/group/tether/tethering_digest.h"
#include "online/group/tether/tethering_manager.h"
#include "tether_test_support.h"

#include <gtest/gtest.h>

using tethertest::TCaptureThread;
using tethertest::TTestAdapter;

namespace {

// A manager with one recording "Network" adapter, enabled.
struct TPairSide {
  explicit TPairSide(const QString& name, const QString& password,
                     const QString& ownConnection = "EMPTYTOKEN") {
    auto owned = std::make_unique<TTestAdapter>("Network");
    // The raw pointer is taken before the adapter moves into the manager, which owns it from then
    // on.
    adapter = owned.get();
    manager.SetName(name);
    manager.SetPassword(password);
    manager.SetAllowedAdapters("Network");
    manager.AddAdapter(std::move(owned));
    manager.SetEnabled(true);
    adapter->SetAdapterConnectionString(ownConnection);
  }
  TCaptureThread& thread() const { return *adapter->capture(); }
  // The answer to one received text; what went out at once comes first.
  QStringList answer(const QString& text) {
    // sent() keeps everything since the start, so the count beforehand marks where the messages of
    // this call begin.
    const size_t before = thread().sent().size();
    QString connection;
    QString response;
    // The connection passed in is empty, so the peer is known only by the connection string inside
    // the command text.
    thread().ProcessResponse(text, connection, response);
    QStringList out;
    const auto sent = thread().sent();
    for (size_t i = before; i < sent.size(); ++i) out << sent[i].second;
    // A reply can leave in two ways, sent at once or handed back in response. Both land in one
    // list, so an empty list means that the side stayed silent altogether.
    if (!response.isEmpty()) out << response;
    return out;
  }
  // Describes this side as the other one would know it after a discovery. The caller supplies the
  // connection, which has to be the one this side was built with, or the states end up under
  // another key.
  TTetheringManagerInfo asRemote(const QString& connection) const {
    TTetheringManagerInfo info;
    info.ManagerIdentifier = manager.Identifier();
    info.ManagerName = manager.Name();
    info.ManagerText = manager.Text();
    info.ManagerAdapters = "Network";
    info.ConnectionString = connection;
    info.Version = 1;
    return info;
  }

  TTetheringManager manager;
  TTestAdapter* adapter = nullptr;
};

// Everything before the first bar, which needs no unescaping because the command names used here
// contain no special character.
QString commandName(const QString& text) { return text.section(u'|', 0, 0); }

// ProcessResponse() takes a command without its closing "~". Only the first command of the text is
// kept; an empty text gives an empty string.
QString withoutTerminator(const QString& text) { return SplitEscaped(text, u'~').value(0); }

// Lets a and b answer each other until nobody has anything to say; the
// command names in the order they went, joined by blanks. A paired manager
// goes on to ask for the other's profiles: that part is left out.
QString exchange(TPairSide& a, TPairSide& b, QStringList fromA) {
  QStringList talk;
  QStringList fromB;
  // The limit of ten rounds keeps two sides that never fall silent from hanging the test. A
  // pairing by password needs four: request, password request, password, acceptance.
  for (int round = 0; round < 10 && (!fromA.isEmpty() || !fromB.isEmpty()); ++round) {
    // Replies are gathered apart and handed over only at the end of the round, so nobody hears an
    // answer in the round it was given. This keeps the order of the talk fixed.
    QStringList nextB;
    for (const QString& text : fromA) {
      talk << "A:" + commandName(text);
      nextB << b.answer(withoutTerminator(text));
    }
    QStringList nextA;
    for (const QString& text : fromB) {
      talk << "B:" + commandName(text);
      nextA << a.answer(withoutTerminator(text));
    }
    fromA = nextA;
    fromB = nextB;
  }
  // The profile commands are cut from the record only now; during the exchange both sides did
  // receive them.
  talk.removeIf([](const QString& said) { return said.contains("Profiles"); });
  return talk.join(' ');
}

TEST(TetheringPairingTest, TwoManagersPairWithTheRightPasswordOnly) {
  struct TCase {
    const char* name;
    QString password;  // B's
    QString entered;   // what A answers with
    QStringList talk;
    TPairingState endA, endB;
  };
  // A denial puts both ends back to Waiting, so neither side is left in a half-finished pairing.
  const TCase cases[] = {
      {"no password", "", "", {"A:TetheringRequestPair", "B:TetheringPairAccepted"},
       TPairingState::Paired, TPairingState::Paired},
      {"right password", "Secret1234", "Secret1234",
       {"A:TetheringRequestPair", "B:TetheringRequestPassword", "A:TetheringPassword",
        "B:TetheringPairAccepted"},
       TPairingState::Paired, TPairingState::Paired},
      {"wrong password", "Secret1234", "Guess",
       {"A:TetheringRequestPair", "B:TetheringRequestPassword", "A:TetheringPassword",
        "B:TetheringPairDenied"},
       TPairingState::Waiting, TPairingState::Waiting},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // What A "enters" is simply its own manager password, as this is what it answers a password
    // request with.
    TPairSide a("ManagerA", c.entered, "10.0.0.1$2020");
    TPairSide b("ManagerB", c.password, "10.0.0.2$2020");
    a.adapter->PairManager(b.asRemote("10.0.0.2$2020"));
    // Exactly one message must have gone out, since its text is what starts the exchange.
    ASSERT_EQ(a.thread().sent().size(), 1u);
    EXPECT_EQ(exchange(a, b, {a.thread().sent()[0].second}).toStdString(), c.talk.join(" ").toStdString());
    EXPECT_EQ(a.thread().PairingStateOf("10.0.0.2$2020"), c.endA);
    EXPECT_EQ(b.thread().PairingStateOf("10.0.0.1$2020"), c.endB);
    if (c.endB == TPairingState::Paired && !c.password.isEmpty()) {
      // Both now hold a digest for the other: the next pairing needs no password.
      EXPECT_TRUE(b.manager.KnownManagers().join("\n").contains(a.manager.Identifier()));
      // The states are put back by hand instead of unpairing, so only the state is lost and the
      // digests stay.
      a.thread().SetState("10.0.0.2$2020", TPairingState::Waiting);
      b.thread().SetState("10.0.0.1$2020", TPairingState::Waiting);
      a.adapter->PairManager(b.asRemote("10.0.0.2$2020"));
      // The record of A still holds the first exchange, so the new request is the last entry. B
      // now offers a token where it asked for a password before.
      EXPECT_EQ(exchange(a, b, {a.thread().sent().back().second}).toStdString(),
                "A:TetheringRequestPair B:TetheringPairingToken A:TetheringGeneratedToken "
                "B:TetheringPairAccepted");
      EXPECT_EQ(b.thread().PairingStateOf("10.0.0.1$2020"), TPairingState::Paired);
    }
  }
}

// One side's answers, each from a fresh manager with password "Secret1234".
class TetheringPairingRowsTest : public ::testing::Test {
protected:
  const QString peer = "10.0.0.7$2020";
  TPairSide side{"FMXManager", "Secret1234", "10.0.0.2$2020"};

  // Builds a command that comes from peer, because its connection string is written into the text;
  // that is the key under which the tests set and read the state.
  QString command(const QString& name, int version, const QStringList& params) const {
    return withoutTerminator(ManagerCommandToText(FillManagerCommand(name, peer, version, params)));
  }
  // The peer waits for our password check, holding token.
  QString waitForPassword() {
    // Both steps are needed before each password: a denial sets the state back to Waiting, and the
    // answer has to be hashed with the token returned here.
    side.thread().SetState(peer, TPairingState::WaitingPassword);
    return side.thread().NewPairingToken(peer);
  }
  // Not just a text: building it also puts the side into WaitingPassword with a new token. The
  // hash covers the password followed directly by the token, so one made for an older token does
  // not fit.
  QString wrongPassword() {
    return command("TetheringPassword", 1, {HashText("Guess" + waitForPassword()),
                                            "{PEER}", "Peer", "PeerText"});
  }
};

TEST_F(TetheringPairingRowsTest, EachStateAnswersItsCommands) {
  struct TCase {
    const char* name;
    TPairingState before;
    QString name_;
    int version;
    QStringList params;
    QString reply;  // the reply's command name, "" for none
    int replyParams;
    TPairingState after;
  };
  using S = TPairingState;
  // The last entry is the connection of the side being asked. The row that appends "Bluetooth"
  // names an adapter other than the one the request came over, and gets no answer.
  const QStringList pair{"{PEER}", "Peer", "PeerText", "10.0.0.2$2020"};
  // A version 0 asker gets three parameters back, later versions four. Filters that are both
  // "EMPTYTOKEN" are answered only for a paired peer. While waiting for a password, a wrong token
  // leaves the state alone, but a command that does not belong there drops it to Waiting. A paired
  // peer likewise loses its pairing over a notification with two parameters instead of three.
  const TCase cases[] = {
      {"discovery v0", S::Waiting, "TetheringDiscoverManagers", 0, {"2020"},
       "TetheringServerDiscovered", 3, S::Waiting},
      {"discovery v2", S::Waiting, "TetheringDiscoverManagers", 2, {"2020"},
       "TetheringServerDiscovered", 4, S::Waiting},
      {"empty filters while waiting", S::Waiting, "TetheringDiscoverManagers", 1,
       {"2020", "EMPTYTOKEN", "EMPTYTOKEN"}, "", 0, S::Waiting},
      {"empty filters when paired", S::Paired, "TetheringDiscoverManagers", 1,
       {"2020", "EMPTYTOKEN", "EMPTYTOKEN"}, "TetheringServerDiscovered", 4, S::Paired},
      {"first pair request", S::Waiting, "TetheringRequestPair", 1, pair,
       "TetheringRequestPassword", 2, S::WaitingPassword},
      {"pair request over another adapter", S::Waiting, "TetheringRequestPair", 1,
       pair + QStringList{"Bluetooth"}, "", 0, S::Waiting},
      {"pair request of a paired peer starts anew", S::Paired, "TetheringRequestPair", 1, pair,
       "TetheringRequestPassword", 2, S::WaitingPassword},
      {"wrong generated token", S::WaitingPassword, "TetheringGeneratedToken", 1,
       {"{PEER}", "Peer", "PeerText", "0123"}, "", 0, S::WaitingPassword},
      {"unexpected while waiting for the password", S::WaitingPassword, "TetheringNotification",
       1, {"p", "n", "d"}, "", 0, S::Waiting},
      {"notification with two parameters", S::Paired, "TetheringNotification", 1, {"p", "n"}, "",
       0, S::Waiting},
      {"notification", S::Paired, "TetheringNotification", 1, {"p", "n", "d"}, "", 0, S::Paired},
      {"profile list asked", S::Paired, "TetheringDiscoverProfiles", 1, {}, "TetheringBeginProfiles",
       1, S::Paired},
      {"unpair", S::Paired, "TetheringRequestUnPair", 1, {"{PEER}", "Peer", "PeerText"}, "", 0,
       S::Waiting},
      {"denied while asking", S::WaitingPairResponse, "TetheringPairDenied", 1, {"{PEER}"}, "", 0,
       S::Waiting},
  };
  // All rows run on the same side, so state, version and token are set again for each; otherwise a
  // row would inherit what the one before it left behind.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    side.thread().SetState(peer, c.before);
    side.thread().WithNetworkInfo(peer, [](TNetworkInfo& info) { info.ManagerVersion = 1; });
    // A peer in WaitingPassword needs a token on record, or the wrong one in the row would have
    // nothing to differ from.
    if (c.before == S::WaitingPassword) side.thread().NewPairingToken(peer);
    const QStringList out = side.answer(command(c.name_, c.version, c.params));
    if (c.reply.isEmpty()) {
      EXPECT_TRUE(out.isEmpty()) << out.join(" ").toStdString();
    } else {
      ASSERT_EQ(out.size(), 1);
      const TTetheringManagerCommand reply = ParseManagerCommand(withoutTerminator(out[0]));
      EXPECT_EQ(reply.CommandText, c.reply);
      EXPECT_EQ(ParamCount(reply), c.replyParams);
    }
    // The names are compared instead of the enum values, so that a failure prints readable states.
    EXPECT_EQ(PairingStateName(side.thread().PairingStateOf(peer)), PairingStateName(c.after));
  }
}

TEST_F(TetheringPairingRowsTest, AWrongPasswordIsDeniedAndTheSixthInsideTheLockoutGoesUnanswered) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  // The clock reads now by reference, so adding to the variable moves the time for the thread
  // without any waiting.
  side.thread().SetClock([&now] { return now; });
  // The failures fall at 0, 1, 2, 3 and 4 s. The loop leaves the clock at 5 s, and there it stays
  // for the unanswered attempts that follow.
  for (int attempt = 1; attempt <= 5; ++attempt) {
    SCOPED_TRACE(attempt);
    const QStringList out = side.answer(wrongPassword());
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(commandName(out[0]), "TetheringPairDenied");
    EXPECT_EQ(side.thread().PairingStateOf(peer), TPairingState::Waiting);
    now += std::chrono::seconds(1);
  }
  // Even the right password is not looked at while the lockout lasts.
  EXPECT_TRUE(side.answer(wrongPassword()).isEmpty());
  // A fresh token makes this answer correct in every respect, so its silence can come only from
  // the lockout.
  const QString token = waitForPassword();
  EXPECT_TRUE(side.answer(command("TetheringPassword", 1,
                                  {HashText("Secret1234" + token), "{PEER}", "Peer", "PeerText"}))
                  .isEmpty());
  // A password that was checked would have led to Paired or to Waiting; the unchanged state shows
  // that it was not looked at.
  EXPECT_EQ(side.thread().PairingStateOf(peer), TPairingState::WaitingPassword);
  // Another host is not locked out.
  side.thread().SetState("10.0.0.8$2020", TPairingState::WaitingPassword);
  const QString other = side.thread().NewPairingToken("10.0.0.8$2020");
  QString connection, response;
  side.thread().ProcessResponse(
      withoutTerminator(ManagerCommandToText(FillManagerCommand(
          "TetheringPassword", "10.0.0.8$2020", 1, {HashText("x" + other), "{P2}", "P2", "T"}))),
      connection, response);
  EXPECT_EQ(commandName(response), "TetheringPairDenied");
  // 30 s after the first failures the host is heard again.
  now += std::chrono::seconds(30);
  const QString fresh = waitForPassword();
  const QStringList out = side.answer(
      command("TetheringPassword", 1, {HashText("Secret1234" + fresh), "{PEER}", "Peer", "PeerText"}));
  // Not a check for exactly one message, as the paired side may go on to ask for profiles; the
  // acceptance has to come first.
  ASSERT_FALSE(out.isEmpty());
  EXPECT_EQ(commandName(out[0]), "TetheringPairAccepted");
  EXPECT_EQ(side.thread().PairingStateOf(peer), TPairingState::Paired);
}

TEST_F(TetheringPairingRowsTest, AProfileListIsDeliveredOnlyWhileItsDiscoveryWaits) {
  std::mutex lock;
  QList<int> delivered;  // sizes of the lists delivered
  side.thread().SetNotifyEndProfileDiscovery([&](const TTetheringProfileInfoList* list) {
    std::lock_guard guard(lock);
    // A missing list is noted as -1 so that it cannot pass for an empty one, which would be 0.
    delivered << (list != nullptr ? static_cast<int>(list->size()) : -1);
  });
  side.thread().SetState(peer, TPairingState::Paired);
  const QString list = ProfileListToText(
      {"{M}|{P}|Spindora_TetheringAppProfile|Spindora_TetheringAppProfile|APPLICATION|1|"
       "TCP,Network,10.0.0.7$2040;"});
  const QString begin = command("TetheringBeginProfiles", 1, {list});

  // Started and cancelled at once: the peer is paired and the list is valid, but nobody waits for
  // it any more, so it must be dropped.
  side.thread().StartEndProfilesTimer(peer, 60000);
  side.thread().CancelEndProfilesTimer(peer);
  EXPECT_TRUE(side.answer(begin).isEmpty());
  // The same text again, now with the timer running: it is delivered and stops the timer.
  side.thread().StartEndProfilesTimer(peer, 60000);
  EXPECT_TRUE(side.answer(begin).isEmpty());
  EXPECT_FALSE(side.thread().IsEndProfilesTimerRunning(peer));
  // Taken only after the last answer(), because the callback takes the same lock and would block
  // if the test already held it.
  std::lock_guard guard(lock);
  // A single entry of size 1 shows two things: the list with its one profile arrived, and the
  // cancelled round added nothing.
  EXPECT_EQ(delivered, QList<int>{1});
  EXPECT_EQ(side.thread().PairingStateOf(peer), TPairingState::Paired);
}

}  // namespace
