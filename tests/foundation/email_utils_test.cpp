// The mail sender over its ports alone: the transport a factory makes, and
// the send-logs controls, without a widget or a network library.

#include "foundation/email_utils.h"

#include "foundation/main_thread.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The defaulted comparison lets whole recorded sequences be checked with one EXPECT_EQ.
struct TControlState {
  bool enabled;
  QString text;
  bool operator==(const TControlState&) const = default;
};

// The sender is reached through static functions, so its state would carry over from test to test.
// The fixture resets it on both sides and records each update of the controls in call order.
class MailSenderPorts : public testing::Test {
protected:
  void SetUp() override {
    TEMailUtils::reset();
    TMailSettings settings;
    settings.host = "mail.spindora.test";
    settings.logSender = {"logs@spindora.test", "", ""};
    TEMailUtils::setSettings(settings);
    TEMailUtils::setTexts("help text", "main text", "sending");
    TEMailUtils::setMainSendLogsControls(
        [this](bool enabled, const QString& text) { controls.push_back({enabled, text}); });
  }
  void TearDown() override {
    TEMailUtils::reset();
    // A factory set by a test refers to that test's locals, so an empty one replaces it here.
    TEMailUtils::setTransportFactory({});
  }
  // True means only that the sender stopped being busy within 30 seconds. A failed send also ends
  // the wait with true, so success has to be asked through mailSent.
  static bool sendAndWait() {
    TEMailUtils::sendEmail("rider@spindora.test", "S", "b", "", false, false, "", "", 0, 0, "");
    return TMainThread::waitFor([] { return !TEMailUtils::busy(); }, std::chrono::seconds(30));
  }

  std::vector<TControlState> controls;
};

TEST_F(MailSenderPorts, TheFactoryMakesTheTransportOnceAndTheControlsFollowTheSend) {
  auto fake = std::make_shared<TRecordingMailTransport>();
  int made = 0;
  TEMailUtils::setTransportFactory([&] {
    ++made;
    return fake;
  });
  ASSERT_TRUE(sendAndWait());
  ASSERT_TRUE(sendAndWait());
  EXPECT_TRUE(TEMailUtils::mailSent());
  EXPECT_EQ(made, 1);
  EXPECT_EQ(fake->calls().size(), 2u);
  // Each send adds two entries, disabled with "sending" and then enabled with "main text". Two
  // sends give four entries, while the one transport is reused and holds both calls.
  EXPECT_EQ(controls, (std::vector<TControlState>{{false, "sending"}, {true, "main text"},
                                                  {false, "sending"}, {true, "main text"}}));
}

TEST_F(MailSenderPorts, WithoutATransportTheSendFailsAtConnectWithAClearError) {
  ASSERT_TRUE(sendAndWait());
  EXPECT_FALSE(TEMailUtils::mailSent());
  EXPECT_EQ(TEMailUtils::mailErrorMessage(), "SMTP transport not available");
  // Without a transport the controls never show "sending"; the single entry is the one that
  // enables them again.
  EXPECT_EQ(controls, (std::vector<TControlState>{{true, "main text"}}));

  QStringList dialogs;
  TICSEMailUtils::setMessageDialog([&](const QString& text) { dialogs.append(text); });
  TICSEMailUtils::sendEmail("mail.spindora.test", 465, "logs", "", "crash@spindora.test", "Crash",
                            "x", "", {});
  // There is no wait here: the failure and its dialog are complete when sendEmail returns.
  EXPECT_FALSE(TICSEMailUtils::busy());
  EXPECT_EQ(dialogs, QStringList{"Can´t send email: crash@spindora.test/SMTP transport not available"});
  // The dialog callback refers to the local list, and TearDown does not clear it, so it is removed
  // here.
  TICSEMailUtils::setMessageDialog({});
}

}  // namespace
