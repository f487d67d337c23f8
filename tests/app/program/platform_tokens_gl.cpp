// "Store platform token" in the real window (after the trainer's kind
// question and the Rider tab's platform chooser, their texts readable in the
// look): the tick on the preferences
// page mails rider 1 a code (to the recording transport), Cancel unticks the
// box and switches the setting off, a wrong code is asked for again, and the
// right one reads the rider's tokens from the program's cloud store; leaving
// the preferences saves the connections, which keeps the tokens in the
// connections file and writes the riders' logins to the cloud, and the Rider
// tab then shows nothing left to save.

#include "contrast_checks.h"
#include "platform_window_support.h"
#include "ride_window_rig.h"

#include "foundation/email_utils.h"
#include "foundation/mail_transport.h"
#include "foundation/scramble.h"
#include "online/cloud/embedded_table_backend.h"
#include "online/cloud/platform_token_cloud.h"

#include <QCheckBox>
#include <QPushButton>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace platform_tokens_window {

RIDE_WINDOW_SCREENS("platform_tokens");

namespace {

const QString kAddress = QStringLiteral("anna@example.org");
const QString kRefresh = QStringLiteral("tp-refresh-from-the-cloud");
const QString kBearer = QStringLiteral("tp-bearer-from-the-cloud");

QString logText() { return QString::fromUtf8(fileBytes(mlog::filename())); }

// The program's cloud store, as its start logged it.
QString cloudStore() {
  const QRegularExpressionMatch m = QRegularExpression("Cloud: embedded store (\\S+)").match(logText());
  return m.hasMatch() ? m.captured(1) : QString();
}

// Another computer of Anna's left her TrainingPeaks login in the cloud's
// token table (the row the program writes: scrambled address, and per
// platform refresh token, bearer and its lifetime).
void tokensInTheCloud() {
  const QString store = cloudStore();
  ASSERT_FALSE(store.isEmpty()) << logText().left(4000).toStdString();
  TEmbeddedTableBackend backend(store);
  ASSERT_TRUE(backend.opened()) << backend.error().toStdString();
  const int key = TPlatformTokenCloud::kTokenKey;
  const QJsonObject row{{"email", scrambleToHex(kAddress, kVerifiedEmailKey)},
                        {"TrainingPeaks", scrambleToHex(kRefresh, key) + "|" + scrambleToHex(kBearer, key) +
                                              "|2099-01-01 00:00:00"}};
  const TTableAnswer answer =
      backend.send({"POST", "/v1/tables/" + TPlatformTokenCloud::kTable + "/rows", QJsonObject{{"rows", QJsonArray{row}}}});
  ASSERT_TRUE(answer.ok()) << answer.status << " " << answer.error.toStdString();
}

// Rider 1 gets an address and TrainingPeaks in the chooser, and saves.
void addressAndPlatform(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsEmail1", kAddress));
  QComboBox* field = nullptr;
  QWidget* chooser = nullptr;
  ASSERT_NO_FATAL_FAILURE(openPlatformChooser(view, field, chooser));
  auto* box = view.find<QCheckBox>("cbConnectionsStravaX1");
  ASSERT_NE(box, nullptr);
  // The chooser's texts are readable on its panel in the look.
  QStyleOptionButton option;
  option.initFrom(box);
  const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
  EXPECT_GE(contrastOnPage(*chooser, QRect(box->mapTo(chooser, text.topLeft()), text.size())), 4.5);
  EXPECT_GE(labelContrastOnPage(view, "rConnectionsStravaX", "lConnectionsStravaBoth"), 4.5);
  // Its small close button shows the whole "X".
  auto* exit = view.find<QPushButton>("rConnectionsStravaXExit");
  ASSERT_NE(exit, nullptr);
  QStyleOptionButton exitOption;
  exitOption.initFrom(exit);
  exitOption.text = exit->text();
  EXPECT_GE(exit->style()->subElementRect(QStyle::SE_PushButtonContents, &exitOption, exit).width(),
            exit->fontMetrics().horizontalAdvance(exit->text()));
  screenshot(view.window, "chooser");
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
  ASSERT_TRUE(box->isChecked());
  ASSERT_NO_FATAL_FAILURE(view.click("rConnectionsStravaXExit"));
  EXPECT_TRUE(waitUntil([chooser] { return !chooser->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSave"));
  ASSERT_TRUE(waitUntil([] {
    return storedPlatforms() == 0x4 && fileBytes(dataRoot() + "Spindora.spcc").contains(kAddress.toUtf8());
  })) << storedPlatforms();
}

// The trainer's Search New first asks for the kind of trainer, on a panel
// whose texts are readable in the look; Cancel closes it.
void trainerKindReadable(const TWindowView& view) {
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsTrainer1Reconnect"));
  auto* selector = view.find<QWidget>("pSensorSelector");
  ASSERT_NE(selector, nullptr);
  ASSERT_TRUE(waitUntil([selector] { return selector->isVisible(); }));
  EXPECT_GE(labelContrastOnPage(view, "pSensorSelector", "mSensorQuestion"), 4.5);
  EXPECT_GE(labelContrastOnPage(view, "pSensorSelector", "lSensorTyp4"), 4.5);
  screenshot(view.window, "trainer_kind");
  ASSERT_NO_FATAL_FAILURE(view.click("btSensorSelectorCancel"));
  EXPECT_TRUE(waitUntil([selector] { return !selector->isVisible(); }));
}

// The code of the n-th mail (1-based) to the rider, once it was sent.
QString mailedCode(const TRecordingMailTransport& transport, size_t n) {
  if (!waitUntil([&] { return transport.calls().size() >= n; }, 60000)) return {};
  const TMailMessage mail = transport.calls()[n - 1].message;
  EXPECT_EQ(mail.to, kAddress);
  EXPECT_EQ(mail.subject, "Spindora-Email-Verification");
  EXPECT_TRUE(mail.htmlBody.endsWith(kAddress)) << mail.htmlBody.toStdString();
  const QRegularExpressionMatch m =
      QRegularExpression("^Please input the code (\\d{4}) in Spindora-App").match(mail.htmlBody);
  return m.hasMatch() ? m.captured(1) : QString();
}

// The code typed into the question's field as the rider types it, then Verify.
void typeCode(const TWindowView& view, const QString& code) {
  auto* edit = view.find<QLineEdit>("eQuestion");
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(waitUntil([edit] { return edit->isVisible(); }));
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, code);
  const TQuestionView question{view.window};
  QAbstractButton* verify = question.button("btQuestionYes");
  ASSERT_TRUE(verify && verify->isVisible());
  QTest::mouseClick(verify, Qt::LeftButton, {}, verify->rect().center());
}

const char* const kAsked = "Please verify your email-address to use the platform-tokens from the cloud.";

void storeTokensThroughTheWindow(TSpindoraF& window, TRecordingMailTransport& transport) {
  const TWindowView view{window};
  const TQuestionView question{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(trainerKindReadable(view));
  ASSERT_NO_FATAL_FAILURE(addressAndPlatform(view));
  ASSERT_NO_FATAL_FAILURE(tokensInTheCloud());

  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Setup"));
  ASSERT_NO_FATAL_FAILURE(clickTab(view, "tiPreferences"));
  auto* store = view.find<QCheckBox>("cbConfigStoreTokens");
  ASSERT_NE(store, nullptr);
  ASSERT_FALSE(store->isChecked());
  // The tick mails a code; Cancel switches the setting off again.
  ASSERT_NO_FATAL_FAILURE(view.click("cbConfigStoreTokens"));
  const QString first = mailedCode(transport, 1);
  ASSERT_FALSE(first.isEmpty()) << logText().right(4000).toStdString();
  ASSERT_TRUE(waitUntil([&] { return question.shown() && question.text().contains(kAsked); }))
      << question.text().toStdString();
  EXPECT_TRUE(question.text().contains("(" + kAddress + "):")) << question.text().toStdString();
  EXPECT_TRUE(view.find<QLineEdit>("eQuestion")->isVisible());
  screenshot(window, "code_asked");
  ASSERT_NO_FATAL_FAILURE(answer(question, kAsked, "btQuestionNo"));
  EXPECT_TRUE(waitUntil([store] { return !store->isChecked(); }));
  EXPECT_TRUE(logText().contains("ModalResultObject (44)"));
  EXPECT_FALSE(logText().contains("Read platformTokens for"));

  // Ticked again: a new code; a wrong one is asked for again, the right
  // one (with blanks around it) reads the tokens from the cloud.
  ASSERT_NO_FATAL_FAILURE(view.click("cbConfigStoreTokens"));
  EXPECT_TRUE(waitUntil([store] { return store->isChecked(); }));
  const QString code = mailedCode(transport, 2);
  ASSERT_FALSE(code.isEmpty()) << logText().right(4000).toStdString();
  ASSERT_TRUE(waitUntil([&] { return question.shown() && question.text().contains(kAsked); }))
      << question.text().toStdString();
  const QString wrong = QString::number((code.toInt() + 1) % 1001).rightJustified(4, '0');
  ASSERT_NO_FATAL_FAILURE(typeCode(view, wrong));
  ASSERT_TRUE(waitUntil([&] {
    return question.shown() && question.text().contains("Wrong code, please check your email again:");
  })) << question.text().toStdString();
  EXPECT_EQ(transport.calls().size(), 2u);  // asked again, not mailed again
  ASSERT_NO_FATAL_FAILURE(typeCode(view, " " + code + " "));
  ASSERT_TRUE(waitUntil([&] { return !question.shown(); })) << question.text().toStdString();
  ASSERT_TRUE(waitUntil([] { return logText().contains("Finished Read Platform Tokens"); }, 60000))
      << logText().right(6000).toStdString();
  const QString log = logText();
  EXPECT_TRUE(log.contains("Read Platform Tokens from Cloud"));
  EXPECT_TRUE(log.contains("Read platformTokens for " + scrambleToHex(kAddress, kVerifiedEmailKey)));
  EXPECT_FALSE(log.contains(kRefresh)) << "tokens in the log";
  EXPECT_FALSE(log.contains(kBearer)) << "tokens in the log";
  EXPECT_TRUE(store->isChecked());
  EXPECT_EQ(transport.calls().size(), 2u);

  // The tokens read are the rider's: the tab change to the Rider tab saves
  // them with the verified address.
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Profile"));
  const int key = TPlatformTokenCloud::kTokenKey;
  EXPECT_TRUE(waitUntil([&] {
    const QByteArray saved = fileBytes(dataRoot() + "Spindora.spcc");
    return saved.contains(scrambleToHex(kRefresh, key).toUtf8()) && saved.contains(scrambleToHex(kBearer, key).toUtf8()) &&
           saved.contains(scrambleToHex(kAddress, kVerifiedEmailKey).toUtf8());
  })) << fileBytes(dataRoot() + "Spindora.spcc").left(3000).toStdString();
  // The tick marked the riders' logins for the cloud, and the read left
  // that mark: the save writes the row again.
  EXPECT_TRUE(waitUntil([] { return logText().contains("Finished Write Platform Tokens"); }, 60000))
      << logText().right(6000).toStdString();
  EXPECT_TRUE(logText().contains("Write Platform Tokens to Cloud"));
  // Everything read is on the disk: the Save button is off and the status
  // says so (the save's hand-over to the main thread may still be queued
  // right after the click, so the page is read once it has settled).
  auto* save = view.find<QPushButton>("btConnectionsSave");
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(waitUntil([&] {
    return save->isVisible() && !save->isEnabled() && view.text("lConnectionsStatus") == "Saved connections.";
  })) << save->isEnabled() << " " << view.text("lConnectionsStatus").toStdString();
  screenshot(window, "tokens_read");
}

TEST(PlatformTokensWindow, StoreTokensMailsACodeCancelSwitchesItOffAndTheRightCodeReadsTheTokens) {
  auto transport = std::make_shared<TRecordingMailTransport>();
  const int code = runRideProgram([&](TSpindoraF& window) {
    // The deployment's mail server, and the recording transport in place of SMTP.
    TMailSettings mail;
    mail.host = "smtp.spindora.test";
    mail.supportAddress = "support@spindora.test";
    mail.inviteSender = {"content@spindora.test", "content@spindora.test", "secret"};
    mail.logSender = mail.inviteSender;
    TEMailUtils::setSettings(mail);
    TEMailUtils::setTransport(transport);
    storeTokensThroughTheWindow(window, *transport);
  });
  EXPECT_EQ(code, 0);
}

}  // namespace

}  // namespace platform_tokens_window
