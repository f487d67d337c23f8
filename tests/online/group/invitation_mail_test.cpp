// Invitations: the form's checks, the HTML body, and the sending one mail
// after the other through the application's mail sender to a local SMTP
// server with implicit TLS, with the report at the end.

#include "../../platform/mail/smtp_test_server.h"
#include "foundation/email_utils.h"
#include "foundation/main_thread.h"
#include "online/group/invitation_mail.h"
#include "platform/mail/curl_mail_transport.h"
#include "log_capture.h"
#include "qt_print.h"

#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace smtptest;

namespace {

TInvitationInput invitationInput(const QString& sender, const QStringList& receivers,
                                 const QStringList& text = {"Hi", "ride with me"}) {
  return {sender, receivers, text};
}

// The checks run in a fixed order, receivers before sender before text, and the first kind that
// fails gives the message. The list of receivers is filled even when an error is returned, bad
// entries included.
TEST(InvitationTexts, InputChecks) {
  struct TCase {
    const char* what;
    TInvitationInput input;
    QString error;
    QStringList receivers;
  };
  QStringList many;
  // One more than the 20 allowed.
  for (int i = 0; i < 21; ++i) many << QString("r%1@spindora.test").arg(i);
  const std::vector<TCase> cases{
      {"no receiver", invitationInput("anna@spindora.test", {"  "}),
       "You have to fill minimum one receiver eMail-Address(es)", {}},
      {"two in one line", invitationInput("Anna", {"a@ex.org; b@why.org"}), "", {"a@ex.org", "b@why.org"}},
      {"three in one line, all split", invitationInput("Anna", {"a@ex.org, b@why.org c@zed.org"}), "",
       {"a@ex.org", "b@why.org", "c@zed.org"}},
      {"a word", invitationInput("Anna", {"word"}), "word is not a valid eMail-address", {"word"}},
      {"two bad lines report the last", invitationInput("Anna", {"one", "two"}), "two is not a valid eMail-address",
       {"one", "two"}},
      {"no sender", invitationInput(" ", {"a@ex.org"}), "You have to fill in your name/eMail-Address", {"a@ex.org"}},
      {"no text", invitationInput("Anna", {"a@ex.org"}, {" "}), "You have to fill an info for your friend",
       {"a@ex.org"}},
      {"21 receivers", invitationInput("Anna", many), "At most 20 receivers per invitation", many}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new list for each case, so that receivers of an earlier one cannot leak into the
    // comparison.
    QStringList receivers;
    EXPECT_EQ(TInvitationTexts::checkInput(c.input, &receivers), c.error);
    EXPECT_EQ(receivers, c.receivers);
  }
}

// Markup in the user's text must arrive as text, so < and > become entities, as does é with
// &#233;. Lines are joined with <br>. The first [DATE] and [TIME] are replaced, and a second
// [DATE] stays as typed.
TEST(InvitationTexts, BodyShowsMarkupAsTextAndFillsTheFirstDate) {
  const QDateTime when(QDate(2024, 3, 11), QTime(18, 0));
  const QString body = TInvitationTexts::body({"<b>Tempo</b> café", "[DATE] [TIME] and [DATE]"}, "EN", when, true,
                                              true, TInvitationLinks{});
  EXPECT_TRUE(body.startsWith("&lt;b&gt;Tempo&lt;/b&gt; caf&#233;<br>Mon, 11 Mar 2024 18:00 and [DATE]<br>"))
      << body.toStdString();
  EXPECT_EQ(TInvitationTexts::dateText(when.date(), "DE"), "Mo., 11 März 2024");
}

TInvitationLinks makerLinks() {
  TInvitationLinks links;
  links.webAddress = "https://spindora.test";
  links.webAddressDE = "https://spindora.test/de";
  links.demoVideoAddress = "https://video.spindora.test/demo";
  links.codePictureAddress = "https://spindora.test/code-en.png";
  links.codePictureAddressDE = "https://spindora.test/code-de.png";
  // The position in the list decides the store, so an unused store keeps its place as an empty
  // string. Leaving it out would put the addresses after it under the wrong names.
  links.storeAddresses = {"https://store.test/ms", "https://store.test/ios", "", "https://store.test/play", ""};
  // Has just the first store. The German body takes the other pages from the list above, position
  // by position.
  links.storeAddressesDE = {"https://store.test/ms-de", "", "", "", ""};
  links.tutorialAddress = "https://spindora.test/tutorial";
  links.audioSetupAddress = "https://spindora.test/audio.pdf";
  return links;
}

TEST(InvitationTexts, BodyLinksTheSiteTheCodeTheStoresAndTheTutorial) {
  const QDateTime when(QDate(2024, 3, 11), QTime(18, 0));
  // The text names the site twice and the code once, to show that the video link is added after
  // the first address alone. The two flags after the date say whether the date is shown and
  // whether there is a video chat.
  const QString body =
      TInvitationTexts::body({"The exercise-code is 'qab12', more on https://spindora.test and https://spindora.test."},
                             "EN", when, true, false, makerLinks());
  // The first address gets the video beside it, the first "code" the picture.
  EXPECT_TRUE(body.startsWith("The exercise-<a href=\"https://spindora.test/code-en.png\">Code</a> is 'qab12'"
                              ", more on https://spindora.test (<a href=\"https://video.spindora.test/demo\">watch "
                              "the video</a>) and https://spindora.test.<br>"))
      << body.toStdString();
  // Only the configured store pages, each on its line, in their order.
  EXPECT_TRUE(body.contains("You can download your Spindora-version here:<br>"
                            "<a href=\"https://store.test/ms\">Microsoft-Store (Windows)</a><br>"
                            "<a href=\"https://store.test/ios\">Apple App-Store (iOS/iPad)</a><br>"
                            "<a href=\"https://store.test/play\">Google Play-Store (Android)</a><br>"))
      << body.toStdString();
  // Its place in storeAddresses is empty, so no line is written for it.
  EXPECT_FALSE(body.contains("MacOS"));
  EXPECT_TRUE(body.contains("<br><a href=\"https://spindora.test/tutorial\">Tutorial Group-Sessions</a><br>"));
  EXPECT_TRUE(body.contains("Video-Conference-Audio-Setup (if Spindora-Music is muted)"));
  // The text names the site already: no closing pointer to it.
  EXPECT_FALSE(body.contains("More about"));

  // With the video chat the audio set-up is not needed; without a date the
  // session's links go.
  EXPECT_FALSE(TInvitationTexts::body({"x"}, "EN", when, true, true, makerLinks()).contains("Audio-Setup"));
  // The third flag from the end is what counts here: with the date not shown, the tutorial link is
  // left out although its address is configured.
  EXPECT_FALSE(TInvitationTexts::body({"x"}, "EN", when, false, false, makerLinks()).contains("Tutorial"));
}

TEST(InvitationTexts, GermanBodyUsesTheGermanPages) {
  // The German site's address contains the English one as its beginning, so a plain search for the
  // English address would hit inside this text too.
  const QString body = TInvitationTexts::body({"Der Code ist 'qab12', mehr auf https://spindora.test/de"}, "DE",
                                              QDateTime(QDate(2024, 3, 11), QTime(18, 0)), true, true, makerLinks());
  EXPECT_TRUE(body.contains("Der <a href=\"https://spindora.test/code-de.png\">Code</a> ist")) << body.toStdString();
  EXPECT_TRUE(body.contains("https://spindora.test/de (<a href=\"https://video.spindora.test/demo\">Demo-Video</a>)"));
  // A store without a German page keeps its English one.
  EXPECT_TRUE(body.contains("<a href=\"https://store.test/ms-de\">Microsoft-Store (Windows)</a><br>"
                            "<a href=\"https://store.test/ios\">Apple App-Store (iOS/iPad)</a>"));
  EXPECT_TRUE(body.contains(">Tutorial Gruppen-Einheiten</a>"));
  // The English site begins the German one: neither gets the English video.
  EXPECT_FALSE(body.contains("watch the video"));
}

TEST(InvitationTexts, BodyWithoutTheSiteEndsPointingToIt) {
  TInvitationLinks links;
  links.webAddress = "https://spindora.test";
  links.demoVideoAddress = "https://video.spindora.test/demo";
  // The date is not shown, so a null QDateTime will do.
  const QString body = TInvitationTexts::body({"Hi"}, "EN", QDateTime(), false, false, links);
  // No store page: the download line leads to the program's site.
  EXPECT_EQ(body, "Hi<br><br><br>You can download your Spindora-version here:<br>"
                  "<a href=\"https://spindora.test\">Spindora</a><br>");
  // With this address set, the body ends with the pointer to the site; without it, the exact
  // comparison above shows none. The address itself is not what gets linked: the pointer leads to
  // webAddress.
  links.advertisingAddress = "https://ads.spindora.test";
  EXPECT_TRUE(TInvitationTexts::body({"Hi"}, "EN", QDateTime(), false, false, links)
                  .endsWith("<br>More about Spindora: <a href=\"https://spindora.test\">https://spindora.test</a> "
                            "(<a href=\"https://video.spindora.test/demo\">watch the video</a>)"));
  // Nothing configured: the text alone.
  EXPECT_EQ(TInvitationTexts::body({"Hi"}, "EN", QDateTime(), false, false, TInvitationLinks{}), "Hi<br>");
}

// The template leaves [DATE] and [TIME] in the text; body() replaces them when the mail is put
// together.
TEST(InvitationTexts, TemplateNamesTheProgramAndTheCode) {
  const QString text = TInvitationTexts::templateText(true, "qab12", "Tempo", TInvitationLinks{});
  EXPECT_TRUE(text.contains("the Spindora-Cycling-workout 'Tempo'"));
  EXPECT_TRUE(text.contains("The exercise-code is 'qab12'"));
  EXPECT_TRUE(text.contains("[DATE] at [TIME]"));
  EXPECT_FALSE(text.contains("Zuduzi"));
}

const QString kInviteAccount = "invite@spindora.test";

// Drives the whole way of a mail: the sending hands it to the application's mail sender, that one
// to the curl transport, and this to a local server which keeps what it accepted. Tests compare
// the server's mails with the report the sending gives at its end.
class InvitationSendingTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Drawn anew for each test, so finding it in the log in TearDown can only mean that this run
    // wrote it there.
    password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Knows a single account, and refuses the two listed receivers so that tests can provoke
    // failures for chosen addresses.
    server = std::make_unique<TSmtpTestServer>(std::map<QString, QString>{{kInviteAccount, password}},
                                               QStringList{"refused@spindora.test", "gone@spindora.test"},
                                               dir.path());
    // The mail utilities keep static state shared by the tests of this process, so it is cleared
    // before the transport and the settings are installed.
    TEMailUtils::reset();
    TEMailUtils::setTransportFactory([] { return std::make_shared<TCurlMailTransport>(); });
    TMailSettings s;
    s.host = "127.0.0.1";
    // Port and certificate file come from the running server, which is why it is created before
    // the settings.
    s.port = server->port();
    s.caFile = server->caFile();
    s.logSender = s.inviteSender = {kInviteAccount, kInviteAccount, password};
    TEMailUtils::setSettings(s);
    TInvitationSenderPorts ports;
    // Fills in the ports that connect to the application's mail sender. The two reporting ports
    // are set on the same object afterwards, and the sending gets it once it is complete.
    TInvitationSending::useMailSender(ports);
    ports.progress = [this](const QString& text) { progress << text; };
    ports.finished = [this](const QString& text, bool all) {
      report = text;
      allSent = all;
    };
    sending = std::make_unique<TInvitationSending>(ports);
  }
  void TearDown() override {
    // Mail work may still be running when a test ends early. Waiting until it is idle keeps
    // reset() from clearing the state beneath it, and puts the log check after its last message.
    TMainThread::waitFor([] { return !TEMailUtils::busy(); }, std::chrono::seconds(60));
    TEMailUtils::reset();
    EXPECT_FALSE(log.text().contains(password));
  }
  // False means that the sending did not start or did not end within 60 seconds. On true the
  // finished port's report and the server's mails can be compared.
  bool send(const QStringList& receivers, const QString& sender, bool dateShown) {
    if (!sending->processInvitationMails(receivers, sender, "<p>Ride</p>", dateShown)) return false;
    return TMainThread::waitFor([this] { return !sending->running(); }, std::chrono::seconds(60));
  }
  // Joins the receivers of the accepted mails in the order the server holds them, so comparisons
  // also check the order of sending.
  QStringList receivedBy() const {
    QStringList all;
    for (const TReceivedMail& m : server->mails()) all += m.receivers;
    return all;
  }

  LogCapture log;
  QTemporaryDir dir;
  QString password;
  std::unique_ptr<TSmtpTestServer> server;
  std::unique_ptr<TInvitationSending> sending;
  QStringList progress;
  QString report;
  bool allSent = false;
};

TEST_F(InvitationSendingTest, EveryReceiverAndTheSenderGetTheMail) {
  ASSERT_TRUE(send({"a@ex.org", "b@why.org"}, "anna@spindora.test", true));
  // The sender is a valid address and gets a copy as the last mail, which makes three for two
  // receivers. The count in the report and in the progress text includes it.
  EXPECT_EQ(receivedBy(), (QStringList{"a@ex.org", "b@why.org", "anna@spindora.test"}));
  EXPECT_TRUE(allSent);
  EXPECT_EQ(report, "3 mail(s) send successfully.");
  EXPECT_EQ(progress.last(), "Please wait until the mail(s) was sended... - 3 of 3");
  const TParsedMail mail = parseMail(server->mails()[0].data);
  // parseMail's header names are looked up in lower case.
  EXPECT_EQ(mail.headers.at("subject"), "Invitation from a friend: anna@spindora.test");
  EXPECT_EQ(mail.headers.at("reply-to"), "<anna@spindora.test>");
}

TEST_F(InvitationSendingTest, ASenderByNameStillSends) {
  // A name is no reply address and gets no copy; the mails go out without either.
  ASSERT_TRUE(send({"a@ex.org"}, "Anna", true));
  ASSERT_EQ(server->mails().size(), 1u);
  EXPECT_EQ(parseMail(server->mails()[0].data).headers.count("reply-to"), 0u);
  EXPECT_TRUE(allSent);
}

TEST_F(InvitationSendingTest, FailedReceiversAreListed) {
  ASSERT_TRUE(send({"a@ex.org", "refused@spindora.test", "c@zed.org"}, "Anna", false));
  EXPECT_EQ(receivedBy(), (QStringList{"a@ex.org", "c@zed.org"}));
  EXPECT_FALSE(allSent);
  const QStringList lines = report.split("|");
  // The report separates its lines with "|": mails sent, mails failed, a heading, then one line
  // per receiver not reached. One failure gives 3 + 1 = 4.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "2 mail(s) send successfully.");
  EXPECT_EQ(lines[1], "1 mail(s) can´t be sent.");
  EXPECT_EQ(lines[2], "The following receiver won´t be reached:");
  EXPECT_TRUE(lines[3].startsWith("refused@spindora.test: ")) << lines[3].toStdString();
}

TEST_F(InvitationSendingTest, NothingSentReportsTheLastError) {
  // Both addresses are on the server's refusal list, and "Anna" as a sender gets no copy, so not a
  // single mail is accepted.
  ASSERT_TRUE(send({"refused@spindora.test", "gone@spindora.test"}, "Anna", false));
  EXPECT_TRUE(server->mails().empty());
  EXPECT_TRUE(report.startsWith("Mail(s) can´t be sent: ")) << report.toStdString();
  // The prefix alone is not enough: an error text has to follow it. Its wording is left open here.
  EXPECT_GT(report.size(), QString("Mail(s) can´t be sent: ").size());
}

}  // namespace
