// The invitation form: what Invite refuses before anything is uploaded,
// the receivers it splits, the body it builds, and the report of a sending.

#include "app/group/invite_form.h"
#include "log_capture.h"
#include "model/workout/exercise.h"
#include "qt_print.h"
#include "ui/logical_geometry.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class InviteFormTest : public ::testing::Test {
protected:
  InviteFormTest() {
    TInviteFormPorts ports;
    ports.showError = [this](const QString& t) { errors << t; };
    ports.showInfo = [this](const QString& t) { infos << t; };
    ports.stampComment = [this](const QString& prefix) { uploads << "stamp " + prefix; };
    ports.takeAuthor = [this](const QString& sender) { uploads << "author " + sender; };
    ports.upload = [this](const QString& code, const QString& sender, const QDateTime&) {
      uploads << code + " " + sender;
      // An empty result reports no upload error, so the form goes on to the mails.
      return QString();
    };
    ports.backToPage = [this](bool editor) { pages << (editor ? "editor" : "workouts"); };
    ports.mailSender = [this](TInvitationSenderPorts& p) {
      p.send = [this](const TInvitationMail& mail, std::function<void()> done) {
        mails.push_back(mail);
        // Calling done at once makes the sending synchronous: one call of processInvitationMails
        // runs through the whole receiver list before it returns.
        done();
      };
      // The result depends on the mail recorded last, so this may be asked only after a send. An
      // address that starts with "refused" plays the failing mailbox.
      p.lastSent = [this] { return !mails.back().receiver.startsWith("refused"); };
      p.lastError = [] { return QString("550 no such mailbox"); };
    };
    form = std::make_unique<TFInvite>(&window, store, std::move(ports));
    // Until it is asked for, the layout keeps the form hidden.
    hiddenAtFirst = !store.visible("pInvite");
    form->myResizeTab(0, 100, 700, 600);
    TInviteSetup setup;
    setup.qCode = "qab12";
    setup.sender = "anna@spindora.test";
    // The bar stands for a line break and is shown as one in the text memo. The placeholders stay
    // as they are until the mail body is built.
    setup.text = "Hi|let us ride on [DATE] at [TIME]";
    setup.start = QDateTime(QDate(2024, 3, 11), QTime(18, 0));
    form->show(setup);
  }

  LogCapture log;
  // Window and store are declared before the form, so they are destroyed after it and outlive the
  // form that was built on them.
  QWidget window;
  TGeometryStore store;
  std::unique_ptr<TFInvite> form;
  QStringList errors, infos, uploads, pages;
  std::vector<TInvitationMail> mails;
  bool hiddenAtFirst = false;
};

TEST_F(InviteFormTest, OpensWithTheSenderAsFirstReceiver) {
  EXPECT_TRUE(hiddenAtFirst);
  EXPECT_TRUE(store.visible("pInvite"));
  EXPECT_EQ(form->receivers()->toPlainText(), "anna@spindora.test");
  EXPECT_EQ(form->text()->toPlainText(), "Hi\nlet us ride on [DATE] at [TIME]");
  EXPECT_EQ(form->dateTime()->dateTime(), QDateTime(QDate(2024, 3, 11), QTime(18, 0)));
  EXPECT_FALSE(form->videoChatShown());
  // Cancel and the text memo keep their distances to the panel's edges.
  EXPECT_EQ(store.x("btInviteCancel") + store.width("btInviteCancel"), 600 - 5);
  // The button's top lies 5 below the memo's bottom edge, so the two move together when the form
  // is resized.
  EXPECT_EQ(store.y("btInvite"), store.y("mInviteText") + store.height("mInviteText") + 5);
}

TEST(InviteFormStart, NextDayAtSixWhateverTheHour) {
  // The hours lie before, at and after 18:00. Even at 0:00, with 18:00 of the same day still
  // ahead, the next day is proposed; 28 February 2024 also crosses into a leap day.
  for (const QTime time : {QTime(0, 0), QTime(17, 59), QTime(18, 0), QTime(23, 59)})
    EXPECT_EQ(TFInvite::proposedStart(QDateTime(QDate(2024, 2, 28), time)),
              QDateTime(QDate(2024, 2, 29), QTime(18, 0)));
}

TEST_F(InviteFormTest, BadInputIsRefusedBeforeTheUpload) {
  // Blanks alone count as no receiver.
  form->receivers()->setPlainText("   ");
  form->btInviteClick();
  EXPECT_EQ(errors, QStringList{"You have to fill minimum one receiver eMail-Address(es)"});
  // The list would also hold an author or a stamp entry, so its being empty shows that the workout
  // was not touched either.
  EXPECT_TRUE(uploads.isEmpty());
  EXPECT_TRUE(form->inviteButton()->isEnabled());
  EXPECT_EQ(form->receivers()->toPlainText(), "   ");
}

TEST_F(InviteFormTest, InviteUploadsThenMailsEveryoneAndReturns) {
  form->receivers()->setPlainText("ben@spindora.test; cleo@spindora.test");
  // The empty line the rider typed stays an empty line in the mail.
  form->text()->setPlainText("<b>Hi</b> [DATE]\n\nSee you");
  form->btInviteClick();
  // The workout gets the sender as author when it has none and names the
  // session in its comment before it is uploaded.
  EXPECT_EQ(uploads, (QStringList{"author anna@spindora.test",
                                  "stamp Group-Session with anna@spindora.test at Mon, 11 Mar 2024 at 18:00",
                                  "qab12 anna@spindora.test"}));
  // The semicolon list is split, trimmed and written back with one address per line.
  EXPECT_EQ(form->receivers()->toPlainText(), "ben@spindora.test\ncleo@spindora.test");
  // The button stays off while the mails are pending, so a second click cannot upload and invite
  // again.
  EXPECT_FALSE(form->inviteButton()->isEnabled());
  form->processInvitationMails();
  ASSERT_EQ(mails.size(), 3u);
  // The sender was not among the two typed receivers but gets a mail as well, after them, which
  // makes three.
  EXPECT_EQ(mails[2].receiver, "anna@spindora.test");
  // Typed markup is escaped, [DATE] is filled in, and each line break becomes a br tag, so the
  // empty line gives two in a row.
  EXPECT_TRUE(mails[0].body.startsWith("&lt;b&gt;Hi&lt;/b&gt; Mon, 11 Mar 2024<br><br>See you<br>")) << mails[0].body.toStdString();
  EXPECT_EQ(infos, QStringList{"3 mail(s) send successfully."});
  EXPECT_EQ(pages, QStringList{"workouts"});
  EXPECT_FALSE(form->visible());
}

TEST_F(InviteFormTest, FailuresStayOnTheForm) {
  form->receivers()->setPlainText("ben@spindora.test\nrefused@spindora.test");
  form->btInviteClick();
  form->processInvitationMails();
  ASSERT_EQ(errors.size(), 1);
  // The report names the refused address together with the mail sender's last error.
  EXPECT_TRUE(errors[0].contains("refused@spindora.test: 550 no such mailbox"));
  EXPECT_TRUE(pages.isEmpty());
  // After a failure the form stays open with the button on again, so the rider can correct the
  // list and retry.
  EXPECT_TRUE(form->inviteButton()->isEnabled());

  form->displayGroupSessionError("Error creating the video-chat (401)");
  EXPECT_EQ(form->info()->text(), "Error during create Group-Session: Error creating the video-chat (401)");
}

// The workout's code decides what happens to the old comment. With "ab12" the text "Tempo: 3 x 8
// min" is kept whole behind the new prefix, while with "qzz99" an older session prefix is cut off
// first. An empty comment becomes the prefix alone, without a trailing colon.
TEST(InviteFormComment, TheSessionPrefixStandsBeforeEveryComment) {
  const QString prefix = "Group-Session with Anna at Mon, 11 Mar 2024 at 18:00";
  struct TCase {
    const char* what;
    QString code, comment, translated, expected, expectedTranslated;
  } cases[] = {
      {"a library workout", "ab12", "Tempo: 3 x 8 min", "", prefix + ": Tempo: 3 x 8 min", prefix},
      {"an empty comment", "ab12", "", "Auf geht's", prefix, prefix + ": Auf geht's"},
      // A session workout invited to again: its older prefix goes.
      {"a session workout", "qzz99", "Group-Session with Ben at Sun, 10 Mar 2024 at 19:00: Tempo: 3 x 8 min",
       "Gruppen-Einheit: Tempo", prefix + ": Tempo: 3 x 8 min", prefix + ": Tempo"},
      {"a session workout without one", "qzz99", "Tempo", "", prefix + ": Tempo", prefix},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TExercise workout;
    workout.code = c.code;
    workout.comment = c.comment;
    workout.commentTrans.add("DE", c.translated);
    TFInvite::stampWorkoutComment(workout, prefix);
    EXPECT_EQ(workout.comment, c.expected);
    // The translation is stamped by the same rules but on its own text, so one of the two can be
    // empty while the other is not.
    EXPECT_EQ(workout.commentTrans[0].translation, c.expectedTranslated);
  }
  // The language changes the names of day and month only; the words around them stay English.
  EXPECT_EQ(TInvitationTexts::commentPrefix("Anna", QDateTime(QDate(2024, 3, 11), QTime(18, 0)), "DE"),
            "Group-Session with Anna at Mo., 11 März 2024 at 18:00");
}

TEST(InviteFormAuthor, OnlyAWorkoutWithoutAuthorTakesTheSender) {
  struct TCase {
    const char* what;
    QString author, sender, expected;
    bool taken;
  } cases[] = {
      {"no author", "", "Anna", "Anna", true},
      {"a blank author counts as none", "   ", " anna@spindora.test ", "anna@spindora.test", true},
      {"the workout's own author stays", "Coach Ben", "Anna", "Coach Ben", false},
      {"no sender leaves it empty", "", "  ", "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TExercise workout;
    workout.author = c.author;
    EXPECT_EQ(TFInvite::takeEmptyAuthor(workout, c.sender), c.taken);
    // The author is compared trimmed, so a blank author that was left alone would also pass as
    // empty; the returned flag tells whether the sender was taken.
    EXPECT_EQ(workout.author.trimmed(), c.expected);
  }
}

TEST(InviteFormPlace, BesideTheMenuOnTheWorkoutsPanelElseUnderTheTabs) {
  TGeometryStore store;
  store.setRect("pWorkouts", {220, 40, 900, 700});
  store.setRect("TabControl", {220, 0, 1100, 740});
  store.setVisible("pWorkouts", true);
  EXPECT_EQ(TFInvite::formPlace(store, 32), (TLogicalRect{220, 40, 900, 700}));
  store.setVisible("pWorkouts", false);
  // Without the workouts panel the form takes the tab control's place less the 32 of the tabs: the
  // top moves from 0 to 32 and the height shrinks from 740 to 708.
  EXPECT_EQ(TFInvite::formPlace(store, 32), (TLogicalRect{220, 32, 1100, 708}));
}

}  // namespace
