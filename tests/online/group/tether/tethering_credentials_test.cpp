// The manager's credentials: password and remembered-value digests, the
// trust store's lines, temporary passwords, errors, and the password
// request that never waits for the main thread longer than its time-out.
#include "online/group/tether/tethering_digest.h"
#include "online/group/tether/tethering_manager.h"
#include "tether_test_support.h"

#include <gtest/gtest.h>

#include <thread>

using tethertest::waitUntil;

namespace {

TEST(TetheringCredentialsTest, ThePasswordDigestIsCheckedWithTheToken) {
  TTetheringManager manager;
  manager.SetPassword("Größe-7");
  const QString token = RandomText(kTetheringTokenLength);
  EXPECT_TRUE(manager.CheckPasswordDigest(TetheringDigest("Größe-7", token), token));
  EXPECT_FALSE(manager.CheckPasswordDigest(TetheringDigest("Größe-8", token), token));
  EXPECT_FALSE(manager.CheckPasswordDigest(TetheringDigest("Größe-7", token).toUpper(), token));
  EXPECT_FALSE(manager.CheckPasswordDigest(TetheringDigest("Größe-7", token), "other"));
}

TEST(TetheringCredentialsTest, PairingTwiceLeavesOneLineWithTheNewestDigest) {
  TTetheringManager manager;
  manager.SetPassword("secret");
  manager.StoreKnownManager("{R}", "first");
  manager.StoreKnownManager("{S}", "other");
  manager.StoreKnownManager("{R}", "second");
  const QString credential = TetheringDigest("secret", "second");
  EXPECT_EQ(manager.KnownManagers(),
            QStringList({"{S}=" + TetheringDigest("secret", "other"), "{R}=" + credential}));
  // Both sides hold the credential; a later pairing proves it with a token.
  EXPECT_TRUE(manager.CheckKnownManagerDigest("{R}", "t1", TetheringDigest(credential, "t1")));
  EXPECT_FALSE(manager.CheckKnownManagerDigest("{R}", "t1", TetheringDigest(credential, "t2")));
  EXPECT_FALSE(manager.CheckKnownManagerDigest("{X}", "t1", TetheringDigest(credential, "t1")));
  EXPECT_EQ(manager.GetKnownManagerDigest("{R}", "t9"), TetheringDigest(credential, "t9"));
  EXPECT_EQ(manager.GetKnownManagerDigest("{X}", "t9"), "");
}

TEST(TetheringCredentialsTest, TheTemporaryPasswordBecomesTheCredentialOnce) {
  TTetheringManager manager;
  manager.SetPassword("mine");
  manager.StoreKnownManagerFromTempPassword("{R}", "EMPTYTOKEN");
  EXPECT_TRUE(manager.KnownManagers().isEmpty());  // no password was asked for {R}
  manager.OnRequestManagerPassword = [](TTetheringManager*, const QString& id, QString& password) {
    password = "theirs-" + id;
  };
  EXPECT_EQ(manager.DoRequestManagerPassword("{R}"), "theirs-{R}");  // on the main thread at once
  manager.StoreKnownManagerFromTempPassword("{R}", "T");
  EXPECT_EQ(manager.KnownManagers(), QStringList({"{R}=" + TetheringDigest("theirs-{R}", "T")}));
  manager.StoreKnownManagerFromTempPassword("{R}", "U");
  EXPECT_EQ(manager.KnownManagers(), QStringList({"{R}=" + TetheringDigest("theirs-{R}", "T")}));
}

TEST(TetheringCredentialsTest, AnAuthenticationErrorForgetsTheManager) {
  TTetheringManager manager;
  manager.SetPassword("p");
  QStringList local, remote;
  manager.OnAuthErrorFromLocal = [&](TTetheringManager*, const QString& id) { local << id; };
  manager.OnAuthErrorFromRemote = [&](TTetheringManager*, const QString& id) { remote << id; };
  manager.StoreKnownManager("{R}", "t");
  manager.StoreKnownManager("{S}", "t");
  manager.DoAuthErrorFromLocal("{R}");
  manager.DoAuthErrorFromRemote("{UNKNOWN}");
  EXPECT_EQ(manager.KnownManagers(), QStringList({"{S}=" + TetheringDigest("p", "t")}));
  ASSERT_TRUE(waitUntil([&] { return local.size() == 1 && remote.size() == 1; }));
  EXPECT_EQ(local, QStringList({"{R}"}));
  EXPECT_EQ(remote, QStringList({"{UNKNOWN}"}));
}

TEST(TetheringCredentialsTest, APasswordRequestFromAThreadIsAnsweredOnTheMainThread) {
  TTetheringManager manager;
  manager.SetPassword("stored");
  std::thread::id handlerThread;
  manager.OnRequestManagerPassword = [&](TTetheringManager*, const QString&, QString& password) {
    handlerThread = std::this_thread::get_id();
    password += "+asked";
  };
  QString answer;
  TWorkerThread asker([&] { answer = manager.DoRequestManagerPassword("{R}"); });
  asker.waitFor();  // serves the hand-over meanwhile
  EXPECT_EQ(answer, "stored+asked");
  EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST(TetheringCredentialsTest, APasswordRequestGivesUpWhenTheMainThreadIsBusy) {
  TTetheringManager manager;
  manager.SetPassword("stored");
  manager.SetPasswordRequestTimeout(100);
  bool handlerRan = false;
  manager.OnRequestManagerPassword = [&](TTetheringManager*, const QString&, QString& password) {
    handlerRan = true;
    password = "late";
  };
  QString answer;
  // The main thread joins the asker without serving it, as a manager being
  // disabled would.
  std::thread asker([&] { answer = manager.DoRequestManagerPassword("{R}"); });
  asker.join();
  EXPECT_EQ(answer, "stored");
  EXPECT_FALSE(handlerRan);
  TMainThread::checkSynchronize();  // the late hand-over runs harmlessly
  EXPECT_TRUE(handlerRan);
  manager.StoreKnownManagerFromTempPassword("{R}", "T");
  EXPECT_EQ(manager.KnownManagers(), QStringList({"{R}=" + TetheringDigest("stored", "T")}));
}

// A thread that asks for the password as soon as it runs.
class TAskingThread : public TTetheringThread {
public:
  TAskingThread(TTetheringManager& manager) : manager_(manager) {}
  ~TAskingThread() override { Stop(); }
  QString answer;

protected:
  void Execute() override {
    answer = manager_.DoRequestManagerPassword("{R}");
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

private:
  TTetheringManager& manager_;
};

TEST(TetheringCredentialsTest, StoppingAThreadServesItsPasswordRequest) {
  TTetheringManager manager;
  manager.SetPassword("stored");
  manager.OnRequestManagerPassword = [](TTetheringManager*, const QString&, QString& password) {
    password += "+asked";
  };
  TAskingThread thread(manager);
  thread.Start();
  // The main thread stops it at once, as disabling the manager does; the
  // request is answered meanwhile instead of timing out.
  thread.Stop();
  EXPECT_EQ(thread.answer, "stored+asked");
}

}  // namespace
