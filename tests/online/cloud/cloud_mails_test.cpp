// The mails of the riders' cloud rows through the application's mail sender
// to a local SMTP server with implicit TLS: the leaderboard's results, each
// with its GPX file and in the order of the results, and the code that
// verifies a rider's address.

#include "../../platform/mail/smtp_test_server.h"
#include "foundation/email_utils.h"
#include "foundation/main_thread.h"
#include "model/rider/rider_list.h"
#include "model/training/training.h"
#include "online/cloud/fake_table_backend.h"
#include "online/cloud/leaderboard_cloud.h"
#include "online/cloud/rider_cloud.h"
#include "platform/mail/curl_mail_transport.h"
#include "log_capture.h"
#include "qt_print.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>

using namespace smtptest;

namespace {

using namespace std::chrono_literals;

const QString kSender = "results@spindora.test";

// Runs the program's curl transport against a server made for each test. The mail sender's state
// is static and outlives a test, hence the reset in both SetUp and TearDown. Members are destroyed
// in reverse order, so the server goes before the folder it was given.
class CloudMailsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Drawn fresh for each test, the password cannot turn up in the log by chance. It must exist
    // before the server learns it, and the server before its port and CA file can go into the
    // settings.
    password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    server = std::make_unique<TSmtpTestServer>(std::map<QString, QString>{{kSender, password}},
                                               QStringList{"refused@example.org"}, dir.path());
    TEMailUtils::reset();
    TEMailUtils::setTransportFactory([] { return std::make_shared<TCurlMailTransport>(); });
    TMailSettings s;
    s.host = "127.0.0.1";
    s.port = server->port();
    s.caFile = server->caFile();
    s.supportAddress = "info@spindora.test";
    s.logSender = s.inviteSender = {kSender, kSender, password};
    TEMailUtils::setSettings(s);
  }
  void TearDown() override {
    // Waiting first keeps the reset from falling into a running send, and lets the last log lines
    // arrive before the log is searched for the password.
    TMainThread::waitFor([] { return !TEMailUtils::busy(); }, 60s);
    TEMailUtils::reset();
    EXPECT_FALSE(log.text().contains(password));
  }
  bool mailsArrived(size_t count) {
    // Both halves are needed: the server may hold the mail before the sender has finished. More
    // mails than count also satisfy the wait, so a caller that needs an exact number checks it
    // itself.
    return TMainThread::waitFor([&] { return server->mails().size() >= count && !TEMailUtils::busy(); }, 60s);
  }
  // The part whose disposition names the file, else null.
  static const TMimePart* attachment(const TParsedMail& mail, const QByteArray& name) {
    // The name may stand anywhere in the header value, and the first match wins. The result points
    // into mail.parts, so the parsed mail must outlive it.
    for (const TMimePart& part : mail.parts) {
      const auto it = part.headers.find("content-disposition");
      if (it != part.headers.end() && it->second.contains(name)) return &part;
    }
    return nullptr;
  }
  static QByteArray bodyText(const TParsedMail& mail) {
    QByteArray all;
    // Text parts are joined in the mail's order without a separator. An attachment sent as text
    // would be included too, so callers search the result instead of comparing it.
    for (const TMimePart& part : mail.parts) {
      const auto it = part.headers.find("content-type");
      if (it != part.headers.end() && it->second.startsWith("text/")) all += part.body;
    }
    return all;
  }

  LogCapture log;
  QTemporaryDir dir;
  QString password;
  std::unique_ptr<TSmtpTestServer> server;
};

TEST_F(CloudMailsTest, TwoQuickResultsAreMailedInOrderEachWithItsGpxFile) {
  auto control = std::make_shared<TFakeTableControl>();
  TMyCloudHelper helper([control] { return std::make_unique<TFakeTableBackend>(control); }, TCloudSettings{},
                        TCloudHelperPorts{});
  TStellarDSHandlers handlers(helper);
  TRiderList riders;
  auto rider = std::make_unique<TRider>();
  rider->riderID = "R1";
  rider->name = "Ann";
  rider->gender = "female";
  rider->email = "ann@example.org";
  riders.add(std::move(rider));
  // The mail goes through the real sendResultMail, while saving just reports success and writes
  // nothing. The riders port hands out a pointer to the local list, which therefore has to outlive
  // the board.
  TLeaderboardPorts p;
  p.riders = [&riders] { return &riders; };
  p.sendMail = &TLeaderboardCloud::sendResultMail;
  p.saveTraining = [](TTraining&) { return true; };
  TLeaderboardCloud board(helper, handlers, std::move(p));
  const auto training = [this](const QString& name) {
    // The GPX file shares its base name with the training, First.gpx beside First.sptt. The QFile
    // is local to the lambda, so it is closed and its bytes are written before the training is
    // uploaded.
    QFile gpx(dir.path() + "/" + name + ".gpx");
    EXPECT_TRUE(gpx.open(QIODevice::WriteOnly));
    gpx.write("<gpx creator=\"" + name.toUtf8() + "\"/>");
    auto t = std::make_shared<TTraining>(dir.path() + "/" + name + ".sptt");
    t->filename = dir.path() + "/" + name + ".sptt";
    t->riderID = "R1";
    t->exercise = name;
    t->leaderboard = "Hill climb";
    t->sendResultTo = "board@example.org";
    t->durationNetto = t->durationBrutto = 3600000;
    return t;
  };
  ASSERT_TRUE(board.uploadTrainingToLeaderboard(training("First")));
  ASSERT_TRUE(board.uploadTrainingToLeaderboard(training("Second")));
  ASSERT_TRUE(mailsArrived(2)) << server->mails().size();
  // The mails alone do not show that the table work has ended. With an empty queue and no running
  // flow, the number of row requests below is final.
  ASSERT_TRUE(TMainThread::waitFor([&] { return board.queued() == 0 && !helper.csStellarDS().flowRunning(); }, 60s));
  EXPECT_EQ(control->calls().filter("POST /v1/tables/SpindoraLeaderboard/rows").size(), 2);
  const std::vector<TReceivedMail> mails = server->mails();
  ASSERT_EQ(mails.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const QByteArray name = i == 0 ? "First" : "Second";
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(mails[i].receivers, QStringList{"board@example.org"});
    const TParsedMail mail = parseMail(mails[i].data);
    EXPECT_EQ(mail.headers.at("subject"), name);
    EXPECT_EQ(mail.headers.at("reply-to"), "<ann@example.org>");
    EXPECT_TRUE(bodyText(mail).contains("Ann / ann@example.org (female) needs ")) << bodyText(mail).toStdString();
    const TMimePart* gpx = attachment(mail, name + ".gpx");
    ASSERT_NE(gpx, nullptr);
    EXPECT_EQ(gpx->body, "<gpx creator=\"" + name + "\"/>");
  }
  EXPECT_FALSE(log.text().contains("SMTP component not ready"));
}

TEST_F(CloudMailsTest, TheCodeMailCarriesFourDigitsAndTheAddress) {
  const QRegularExpression fourDigits("^\\d{4}$");
  // The code is random, so its form is checked over 50 draws. Four digits with a value of at most
  // 1000 mean that small numbers carry leading zeros, as in 0005.
  for (int i = 0; i < 50; ++i) {
    const QString code = TRiderCloud::drawVerificationCode();
    ASSERT_TRUE(fourDigits.match(code).hasMatch() || code == "1000") << code.toStdString();
    ASSERT_LE(code.toInt(), 1000);
  }
  TRiderCloud::mailVerificationCode("r@example.org", "0005", "info@spindora.test", "Can't send");
  ASSERT_TRUE(mailsArrived(1));
  const TReceivedMail sent = server->mails()[0];
  EXPECT_EQ(sent.receivers, QStringList{"r@example.org"});
  const TParsedMail mail = parseMail(sent.data);
  EXPECT_EQ(mail.headers.at("subject"), "Spindora-Email-Verification");
  EXPECT_EQ(mail.headers.at("reply-to"), "<info@spindora.test>");
  EXPECT_TRUE(bodyText(mail).contains("Please input the code 0005 in Spindora-App to confirm that this is your "
                                      "email-address: r@example.org"))
      << bodyText(mail).toStdString();

  // A receiver the server refuses: the send fails, nothing arrives.
  TRiderCloud::mailVerificationCode("refused@example.org", "0006", "info@spindora.test", "Can't send");
  // Waiting for a second mail would run into the timeout, since this one is refused; the end of
  // busy is the sign here. The count stays at 1 from the first mail.
  ASSERT_TRUE(TMainThread::waitFor([] { return !TEMailUtils::busy(); }, 60s));
  EXPECT_EQ(server->mails().size(), 1u);
  EXPECT_FALSE(TEMailUtils::mailSent());
  EXPECT_FALSE(TEMailUtils::mailErrorMessage().isEmpty());
}

}  // namespace
