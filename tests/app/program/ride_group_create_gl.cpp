// Creating a group session in the real program's window: the editor's
// group button draws a free code and opens the invitation form; Invite
// stores the workout under the code in the program's embedded cloud store,
// inserts the host row and mails the friend the code and the date through
// a local SMTP server. A workout without an author goes up with the
// sender as its author. The workout goes up as the session's copy, so the
// code lists a workout of the session's code.

#include "../../platform/mail/smtp_test_server.h"
#include "foundation/email_utils.h"
#include "platform/modules/net_module.h"
#include "qt_print.h"
#include "ride_window_rig.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QUuid>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_group_create_window {

RIDE_WINDOW_SCREENS("ride_group_create");

namespace {

void createAndInvite(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(searchDevices(view));
  ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
  ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 2));

  QTemporaryDir mailDir;
  const QString account = "invite@spindora.test";
  const QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
  smtptest::TSmtpTestServer smtp({{account, password}}, {}, mailDir.path());
  TMailSettings mail;
  mail.host = "127.0.0.1";
  mail.port = smtp.port();
  mail.caFile = smtp.caFile();
  mail.logSender = mail.inviteSender = {account, account, password};
  TEMailUtils::setTransportFactory([] { return std::make_shared<TModuleMailTransport>(); });
  TEMailUtils::setSettings(mail);

  auto* tabs = view.find<QTabWidget>("TabControl");
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentWidget(view.find<QWidget>("tiEditor"));
  auto* group = view.find<QWidget>("btEditorGroupSession");
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(waitUntil([&] { return group->isVisible() && group->isEnabled(); }, 20000));
  // The rider takes the bundled workout's author out and saves it: the
  // session's workout has none, so the invitation names the sender.
  auto* author = view.find<QLineEdit>("eEditorAuthor");
  ASSERT_NE(author, nullptr);
  EXPECT_EQ(author->text(), "Spindora");
  author->clear();
  emit author->textEdited(QString());
  auto* save = view.find<QWidget>("btEditorSave");
  ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorSave"));
  ASSERT_TRUE(waitUntil([&] { return !save->isEnabled(); }, 20000));
  ASSERT_TRUE(waitUntil([&] { return group->isVisible() && group->isEnabled(); }, 20000));
  ASSERT_NO_FATAL_FAILURE(view.click("btEditorGroupSession"));
  auto* form = view.find<QWidget>("pInvite");
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
  auto* text = view.find<QPlainTextEdit>("mInviteText");
  const QRegularExpressionMatch code = QRegularExpression("'(q[0-9a-z]{4})'").match(text->toPlainText());
  ASSERT_TRUE(code.hasMatch()) << text->toPlainText().toStdString();
  EXPECT_EQ(view.find<QLineEdit>("eInviteSender")->text(), "Anna");
  // Opened from the editor, the form lies on its page under the tab bar.
  const QPoint formAt = form->mapTo(&window, QPoint(0, 0));
  const QPoint tabsAt = tabs->mapTo(&window, QPoint(0, 0));
  EXPECT_EQ(formAt.x(), tabsAt.x());
  EXPECT_GE(formAt.y() + 4, tabsAt.y() + tabs->tabBar()->height());
  EXPECT_LE(formAt.y(), tabsAt.y() + tabs->tabBar()->height() + 8);
  screenshot(window, "invitation");

  view.find<QPlainTextEdit>("mInviteReceiver")->setPlainText("b@example.org");
  ASSERT_NO_FATAL_FAILURE(view.click("btInvite"));
  ASSERT_TRUE(waitUntil([&] { return !form->isVisible(); }))
      << view.text("lInviteInfo").toStdString();
  // The session's prefix stands in the editor's comment field too, so that
  // a later Save there keeps it.
  const QString comment = view.find<QLineEdit>("eEditorComment")->text();
  EXPECT_TRUE(comment.startsWith("Group-Session with Anna at ")) << comment.toStdString();
  // The workout without an author went up with the sender as its author.
  EXPECT_EQ(author->text(), "Anna");
  const std::vector<smtptest::TReceivedMail> mails = smtp.mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].receivers, QStringList{"b@example.org"});
  const smtptest::TParsedMail received = smtptest::parseMail(mails[0].data);
  ASSERT_FALSE(received.parts.empty());
  const QString body = QString::fromUtf8(received.parts[0].body);
  EXPECT_TRUE(body.contains("'" + code.captured(1) + "'")) << body.toStdString();
  EXPECT_TRUE(body.contains(" at 18:00")) << body.toStdString();
  const QString log = QString::fromUtf8(fileBytes(mlog::filename()));
  EXPECT_TRUE(log.contains("Check for free qcode first: " + code.captured(1)));
  EXPECT_TRUE(log.contains("createGroupSessionX_Step2: finished"));
  EXPECT_TRUE(log.contains("Group-Session workout author: Anna"));
  EXPECT_FALSE(log.contains(password));
  // The report shows on the question panel until the rider acknowledges it.
  const TQuestionView question{window};
  ASSERT_TRUE(waitUntil([&] { return question.shown(); }, 20000));
  EXPECT_EQ(question.text().trimmed(), "1 mail(s) send successfully.");
  ASSERT_NO_FATAL_FAILURE(view.click("btQuestionOK"));
  ASSERT_TRUE(waitUntil([&] { return !question.shown(); }, 20000));
  TEMailUtils::setSettings({});

  // The workout went up as the session's copy: a friend who types the code
  // gets a workout of the session's code, which asks him to join.
  const QString copyFile = log.mid(log.indexOf("Group-Session workout: ")).section('\n', 0, 0).trimmed();
  EXPECT_TRUE(copyFile.endsWith("/GP_" + code.captured(1) + ".sptx")) << copyFile.toStdString();
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  auto* box = view.find<QLineEdit>("eWizardCode");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(waitUntil([box] { return box->isVisible(); }));
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, code.captured(1));
  ASSERT_TRUE(waitUntil([&] { return question.shown(); }, 60000));
  EXPECT_EQ(question.text().trimmed(), "Should I download this group-workout?");
  auto* listed = view.find<QTableView>("sgDownloads");
  ASSERT_NE(listed, nullptr);
  EXPECT_GE(gridRow(*listed, code.captured(1)), 0) << "the listed workout's code is not the session's";
  screenshot(window, "listed_by_code");
  ASSERT_NO_FATAL_FAILURE(view.click("btQuestionNo"));
  ASSERT_TRUE(waitUntil([&] { return !question.shown(); }, 20000));

  // The session clock waits beside the table's place for a joined session.
  auto* clock = view.find<QWidget>("rGroupSessionTime");
  ASSERT_NE(clock, nullptr);
  EXPECT_NE(clock->findChild<QLabel*>("lGroupSessionTime"), nullptr);
  EXPECT_FALSE(clock->isVisible());
}

}  // namespace

TEST(RideGroupCreate, AnInvitationCreatesTheSessionAndMailsTheCode) {
  EXPECT_EQ(runRideProgram(createAndInvite), 0);
}

}  // namespace ride_group_create_window
