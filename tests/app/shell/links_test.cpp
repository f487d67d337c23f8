// Links, the rating and newsletter questions, the desktop starter and the
// update download against a local HTTP server on 127.0.0.1.

#include "platform/http/http_fetch_curl.h"
#include "../../foundation/test_files.h"
#include "app/shell/links.h"
#include "checker_process.h"
#include "app/shell/update_download.h"
#include "foundation/config_list.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "qt_print.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>


#include <future>

namespace {

// Keeps each question as "yes/no:text", so one string comparison covers both answer codes and the
// wording.
struct TQuestionLog {
  QStringList posts;
  void post(const QString& text, int yes, int no) {
    posts << QString::number(yes) + "/" + QString::number(no) + ":" + text;
  }
};

// Gives the links code a real config and log in a temporary folder, while the browser, the
// messages, the clock and the Ctrl key are replaced by members that a test can set or read.
class LinksTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    mlog::init(TAppFormats::myFormatSettings(), dir.filePath("test.log"), "1010", false);
  }
  void TearDown() override { mlog::prepareFree(); }

  // Builds a new object on every call, but all of them work on the same config, opener and
  // counters. What one call stores, the next one finds.
  TLinks links() {
    TLinkPorts ports;
    ports.opener = &opener;
    // The ports read the members when they are called, so a test may change ctrl or today after
    // the object was built.
    ports.isControlKeyPressed = [this] { return ctrl; };
    ports.showQuestion = [this](const QString& t, int y, int n) { questions.post(t, y, n); };
    ports.showInformation = [this](const QString& t) { infos << t; };
    ports.saveConfig = [this] { ++saves; };
    ports.today = [this] { return today; };
    ports.downloadsFolder = dir.path() + "/Downloads";
    // The space in the folder name is there for the desktop entry test, where the path must be
    // quoted.
    ports.programFile = dir.path() + "/install dir/bin/spindora";
    ports.appPath = dir.path() + "/install dir/";
    return TLinks(config, ports);
  }
  // Plays the click on a question's button: it looks up the handler registered for the code and
  // calls it directly, without a question being shown. The code serves as the yes and the no code,
  // as in the questions posted here.
  void answer(TAnswerRouter& router, const char* button, int code) {
    std::any object;
    QString text;
    TAnswer a{code, code, object, text, "", button};
    const TAnswerRouter::THandler* row = QString(button) == "Yes" ? router.yesRow(code)
                                         : QString(button) == "No" ? router.noRow(code, code)
                                                                   : router.okRow(code);
    // A missing row ends only this helper, not the calling test, but the failure is still
    // recorded.
    ASSERT_NE(row, nullptr);
    (*row)(a);
  }

  QTemporaryDir dir;
  TConfigList config;
  TRecordingUrlOpener opener;
  TQuestionLog questions;
  QStringList infos;
  int saves = 0;
  bool ctrl = false;
  // A fixed day keeps the date arithmetic independent of the day the test runs.
  QDate today{2024, 3, 1};
};

TEST_F(LinksTest, OnlyWebPagesOpen) {
  struct TCase {
    const char* url;
    bool opens;
  };
  const std::vector<TCase> cases = {
      {"http://www.spindora.example.org/", true},
      {"https://www.spindora.example.org/contact?lang=DE", true},
      {" HTTPS://www.spindora.example.org/ ", true},
      {"file:///usr/bin/xterm", false},
      {"javascript:alert(1)", false},
      {"appstore://pdp/?productid=spindora", false},
      {"www.spindora.example.org/contact", false},
      {"/usr/bin/xterm", false},
      {"https://", false},
      {"", false},
  };
  TLinks l = links();
  for (const TCase& c : cases)
    EXPECT_EQ(l.requestURLinDefaultBrowser(c.url), c.opens) << c.url;
  // Only the first three cases reach the opener; a refused address is logged instead.
  EXPECT_EQ(opener.urls().size(), 3);
  const QStringList log = logMessages(dir.filePath("test.log"));
  EXPECT_TRUE(log.contains("Open-URL refused: file:///usr/bin/xterm"));
  // The store link is refused like any other scheme.
  l.openStore();
  EXPECT_EQ(opener.urls().size(), 3);
}

TEST_F(LinksTest, ALanguageFileCannotRedirectALinkToALocalProgram) {
  // One of the two replaced link texts names a local program, the other a web page.
  writeBytes(dir.filePath("Spindora.lng"), "1522=file:///bin/sh\n1521=https://de.spindora.example.org/\n");
  translation::init(dir.filePath("Spindora.lng"));
  TLinks l = links();
  l.btContactClick();
  l.btWizardWebsiteClick();
  // Takes the replaced links out again, since the loaded language outlives this test.
  translation::init(dir.filePath("missing"));
  // Two clicks, one opened page: the text that names the program is refused even though it comes
  // from the program's own translation.
  EXPECT_EQ(opener.urls(), QStringList({"https://de.spindora.example.org/"}));
}

TEST_F(LinksTest, CtrlContactWritesAValidDesktopEntryAndOpensNothing) {
  ctrl = true;
  links().btContactClick();
  EXPECT_TRUE(opener.urls().isEmpty());
  const QString entry = dir.path() + "/Downloads/spindora.desktop";
  // The message consists of just the path of the file that was written.
  ASSERT_EQ(infos, QStringList({entry}));
  // Asks the separate desktop-file-validate program, so the entry is judged by the format's rules
  // and not by a copy of what the code writes.
  const TCheckerRun validate = runChecker("desktop-file-validate", {entry});
  EXPECT_EQ(validate.exitCode, 0) << validate.out.toStdString();
  // Without the quotation marks the space in "install dir" would split the command in two.
  EXPECT_TRUE(readBytes(entry).contains("Exec=\"" + dir.path().toUtf8() + "/install dir/bin/spindora\""));
  // Not executable: the user decides to install it.
  EXPECT_FALSE(QFileInfo(entry).isExecutable());
}

TEST_F(LinksTest, TheRatingQuestionComesAtItsThresholds) {
  struct TCase {
    int answer;
    int daysAgo;
    int events;
    bool asked;
  };
  // Both limits must be reached: 30 days and 30 events after answer 0, 3 days and 3 events after
  // answer 2. One less in either is not enough, and after answers 1 and 3 the question does not
  // come even at 400.
  const std::vector<TCase> cases = {
      {0, 30, 30, true},  {0, 29, 30, false}, {0, 30, 29, false}, {2, 3, 3, true},
      {2, 2, 3, false},   {2, 3, 2, false},   {1, 400, 400, false}, {3, 400, 400, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.answer << " " << c.daysAgo << " " << c.events);
    // Cleared for each case, so the size below counts the questions of this case alone.
    questions.posts.clear();
    config.storeIntValue("LastRatingQuestionAnswer", c.answer);
    config.storeIntValue("LastRatingQuestionEvents", c.events);
    // The date is stored as text in year-month-day form; 30 days before 2024-03-01 is 2024-01-31,
    // as February has 29 days in that year.
    config.storeStringValue("LastRatingQuestionDate",
                            today.addDays(-c.daysAgo).toString("yyyy-MM-dd"));
    EXPECT_EQ(links().checkRatingQuestion(), c.asked);
    EXPECT_EQ(questions.posts.size(), c.asked ? 1 : 0);
  }
  EXPECT_TRUE(questions.posts.isEmpty() || questions.posts[0].startsWith("57/57:"));
}

TEST_F(LinksTest, AMissingDateStartsTheCountToday) {
  config.storeIntValue("LastRatingQuestionEvents", 50);
  // The 50 events would be enough, but without a date no days have passed yet. The call stores
  // today as the start.
  EXPECT_FALSE(links().checkRatingQuestion());
  EXPECT_EQ(config.getStringValue("LastRatingQuestionDate", "", false), "2024-03-01");
  // Moves the clock to 2024-03-31, exactly 30 days after the stored start.
  today = today.addDays(30);
  EXPECT_TRUE(links().checkRatingQuestion());
}

TEST_F(LinksTest, TheRatingAnswersAreStoredAndSaved) {
  TLinks l = links();
  TAnswerRouter router;
  l.registerAnswers(router);
  // The button pressed and the number stored for it, which later decides when the question
  // returns.
  const std::vector<std::pair<const char*, int>> cases = {{"Yes", 1}, {"No", 2}, {"OK", 3}};
  for (const auto& [button, stored] : cases) {
    // Events and date are set to old values before each answer, so the checks show that every
    // button resets them and not just the first.
    config.storeIntValue("LastRatingQuestionEvents", 12);
    config.storeStringValue("LastRatingQuestionDate", "2023-01-01");
    answer(router, button, 57);
    EXPECT_EQ(config.getIntValue("LastRatingQuestionAnswer", -1), stored) << button;
    EXPECT_EQ(config.getIntValue("LastRatingQuestionEvents", -1), 0);
    EXPECT_EQ(config.getStringValue("LastRatingQuestionDate", "", false), "2024-03-01");
  }
  // One save for each of the three answers.
  EXPECT_EQ(saves, 3);
  // Only Yes opens the rating page.
  EXPECT_EQ(opener.urls(), QStringList({TLinks::address(TLinkTexts::rating)}));
}

TEST_F(LinksTest, TheNewsletterQuestionOpensItsPages) {
  TLinks l = links();
  TAnswerRouter router;
  l.registerAnswers(router);
  l.btNewsletterClick();
  // The same code 64 stands for yes and no, so the handler is chosen by the button and not by the
  // code.
  EXPECT_EQ(questions.posts,
            QStringList({"64/64:How we should inform you about the Spindora-News?"}));
  answer(router, "Yes", 64);
  answer(router, "No", 64);
  // Here both buttons open a page, in the order they were pressed: yes the first one, no the
  // second.
  EXPECT_EQ(opener.urls(), QStringList({TLinks::address(TLinkTexts::facebook),
                                        TLinks::address(TLinkTexts::newsletter)}));
}

// ---- update -------------------------------------------------------------------

// A small HTTP server on 127.0.0.1 and a free port, on its own thread,
// serving the files of a folder (404 for anything else); it stops by itself
// after a minute at the latest.
class THttpFolder : public QThread {
public:
  // Returns only when the server is listening, so base() holds a usable port at once. The future
  // is taken before the thread starts, as run() fulfils the promise.
  explicit THttpFolder(const QString& folder) : folder(folder) {
    std::future<quint16> ready = portPromise.get_future();
    start();
    // Blocks until run() has set the port. It is 0 if the server could not listen, which the tests
    // check before they go on.
    port = ready.get();
  }
  ~THttpFolder() override {
    quit();
    // The thread still uses the folder name and the promise, so it must have ended before the
    // members are destroyed.
    wait();
  }
  QString base() const { return "http://127.0.0.1:" + QString::number(port) + "/"; }
  int port = 0;

protected:
  void run() override {
    // Created inside run() so that it belongs to this thread and its signals are handled by the
    // event loop below.
    QTcpServer server;
    // One signal may stand for several waiting connections, so the inner loop takes them until
    // none is left.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
      while (QTcpSocket* socket = server.nextPendingConnection()) serve(socket);
    });
    QTimer::singleShot(60000, &server, [this] { quit(); });
    // Port 0 lets the system choose a free one, so tests running side by side do not collide.
    server.listen(QHostAddress::LocalHost, 0);
    // Releases the constructor. A client that connects before exec() runs simply waits in the
    // listen queue.
    portPromise.set_value(server.serverPort());
    exec();
  }

private:
  void serve(QTcpSocket* socket) {
    // The socket is freed once the connection has ended; deleteLater() is needed because its own
    // signal is still being handled.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
      // Data may arrive in pieces. peek() leaves it in the buffer, so the next signal sees the
      // request from its start again.
      const QByteArray request = socket->peek(65536);
      // The blank line ends the request header; until it is there, nothing is answered.
      if (!request.contains("\r\n\r\n")) return;
      // Empties the buffer, so that a finished request is not found and answered a second time.
      socket->readAll();
      // For "GET /installer/a.exe HTTP/1.1" the second word is "/installer/a.exe". value() gives
      // an empty path instead of failing if there is no second word.
      const QByteArray path = request.split(' ').value(1);
      QFile file(folder + QString::fromUtf8(QByteArray::fromPercentEncoding(path)));
      if (path.contains("..") || !file.open(QIODevice::ReadOnly)) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      } else {
        const QByteArray body = file.readAll();
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
      }
      // Qt closes the connection only after the waiting bytes have been written, so the body is
      // not cut off.
      socket->disconnectFromHost();
    });
  }

  const QString folder;
  std::promise<quint16> portPromise;
};

// Adds a served folder and the update download to the links fixture. Everything the download
// reports goes into one list of events, so the tests can check the order as well as the content.
class UpdateTest : public LinksTest {
protected:
  void SetUp() override {
    // The base class has to come first, as it opens the log that the download writes to.
    LinksTest::SetUp();
    served = dir.path() + "/served";
    QDir().mkpath(served + "/installer");
  }
  // Puts a file and its checksum file into the served folder. The checksum is taken from hashOf
  // and not from bytes, so a test can publish a file that does not match.
  void publish(const QString& name, const QByteArray& bytes, const QByteArray& hashOf) {
    writeBytes(served + "/installer/" + name, bytes);
    // The line has the form that sha256sum writes: the hash in hex, two spaces, the file name.
    writeBytes(served + "/installer/" + name + ".sha256",
               QCryptographicHash::hash(hashOf, QCryptographicHash::Sha256).toHex() + "  " +
                   name.toUtf8() + "\n");
  }
  std::unique_ptr<TUpdateDownload> update(const QString& server) {
    TUpdatePorts ports;
    ports.http = &http;
    ports.isControlKeyPressed = [this] { return ctrl; };
    ports.isAltKeyPressed = [this] { return alt; };
    // The release notes go through the links code, so the address ends up in the same recording
    // opener.
    ports.openReleaseNotes = [this] { links().open(TLinkTexts::releaseNotes); };
    ports.busyCursor = [this](bool busy) { events << (busy ? "busy" : "idle"); };
    ports.showError = [this](const QString& t) { events << "error:" + t; };
    ports.showInformation = [this](const QString& t) { events << "info:" + t; };
    ports.downloadButtonsEnabled = [this](bool on) { events << (on ? "buttons on" : "buttons off"); };
    ports.downloadServer = [server] { return server; };
    ports.downloadsFolder = [this] { return dir.path() + "/Downloads"; };
    return std::make_unique<TUpdateDownload>(ports);
  }

  THttpFetch http;
  QString served;
  bool alt = false;
  QStringList events;
};

TEST_F(UpdateTest, AVerifiedInstallerIsShownAndNeverRun) {
  // The installer is a shell script that would create the file "ran" if anything started it.
  publish("SpindoraWin32.exe", "#!/bin/sh\ntouch " + dir.path().toUtf8() + "/ran\n",
          "#!/bin/sh\ntouch " + dir.path().toUtf8() + "/ran\n");
  // This local name hides the fixture's fetcher of the same name; update() still uses the fetcher.
  THttpFolder http(served);
  ASSERT_NE(http.port, 0);
  auto u = update(http.base());
  u->btDownloadUpdateToolClick();
  // The download runs in the background, so the files and events are read only after it has ended.
  u->waitForDownload();
  const QString file = dir.path() + "/Downloads/SpindoraWin32.exe";
  EXPECT_EQ(readBytes(file), readBytes(served + "/installer/SpindoraWin32.exe"));
  // The full course of a download: buttons off, busy cursor on and off, the result, buttons on
  // again.
  ASSERT_EQ(events.size(), 5) << events.join(" | ").toStdString();
  EXPECT_EQ(events[0], "buttons off");
  EXPECT_EQ(events[1], "busy");
  EXPECT_EQ(events[2], "idle");
  EXPECT_TRUE(events[3].startsWith("info:Installer/Updates loaded in "));
  // The path follows the message text after a "|", which lets the receiver split the two.
  EXPECT_TRUE(events[3].endsWith("|" + file));
  EXPECT_EQ(events[4], "buttons on");
  EXPECT_FALSE(QFile::exists(dir.path() + "/ran"));
  EXPECT_FALSE(QFileInfo(file).isExecutable());
  // No partial file may stay beside the finished one.
  EXPECT_FALSE(QFile::exists(file + ".part"));
}

TEST_F(UpdateTest, ABadHashOrAMissingFileLeavesNothingAndSays2018) {
  // The checksum belongs to "original" while the file holds "tampered", so the comparison must
  // fail.
  publish("SpindoraWin32.exe", "tampered", "original");
  THttpFolder http(served);
  ASSERT_NE(http.port, 0);
  auto u = update(http.base());
  u->btDownloadUpdateToolClick();
  u->waitForDownload();
  // Neither the installer nor a partial file may be left, as the list covers every file in the
  // folder.
  EXPECT_TRUE(QDir(dir.path() + "/Downloads").entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(events.contains("error:Can´t download file: SHA-256 of SpindoraWin32.exe does not match"))
      << events.join(" | ").toStdString();
  EXPECT_EQ(events.last(), "buttons on");
  // The beta installer is not published: 404.
  events.clear();
  // With Ctrl held, the same button asks for the beta installer.
  ctrl = true;
  u->btDownloadUpdateToolClick();
  u->waitForDownload();
  EXPECT_TRUE(QDir(dir.path() + "/Downloads").entryList(QDir::Files).isEmpty());
  // A failure passes through the same five events as a success, with the error in the place of the
  // information.
  ASSERT_EQ(events.size(), 5) << events.join(" | ").toStdString();
  EXPECT_TRUE(events[3].startsWith("error:Can´t download file: ")) << events[3].toStdString();
  EXPECT_EQ(events.last(), "buttons on");
  const QStringList log = logMessages(dir.filePath("test.log"));
  EXPECT_TRUE(log.contains("Get Installer from " + http.base() + "installer/SpindoraWin32_Beta.exe"));
  // The end is logged although both downloads of this test failed.
  EXPECT_TRUE(log.contains("Finished download installer"));
}

TEST_F(UpdateTest, AltOpensTheReleaseNotesOnly) {
  alt = true;
  auto u = update("http://127.0.0.1:9/");
  u->btDownloadUpdateToolClick();
  // With Alt held the click ends before a download starts, so no server is needed and no event is
  // recorded.
  EXPECT_FALSE(u->running());
  EXPECT_TRUE(events.isEmpty());
  EXPECT_EQ(opener.urls(), QStringList({TLinks::address(TLinkTexts::releaseNotes)}));
}

TEST_F(UpdateTest, AnswerTwentyOne) {
  auto u = update("http://127.0.0.1:9/");
  TAnswerRouter router;
  u->registerAnswers(router);
  // With Alt held each answer opens exactly one page, which makes the calls countable: Yes brings
  // the count to 1 and OK to 2.
  alt = true;  // the download itself is tested above
  answer(router, "Yes", 21);
  EXPECT_EQ(opener.urls().size(), 1);
  answer(router, "OK", 21);
  EXPECT_EQ(opener.urls().size(), 2);
  // For the no button only the existence of a handler is checked.
  EXPECT_NE(router.noRow(21, 21), nullptr);
}

}  // namespace
