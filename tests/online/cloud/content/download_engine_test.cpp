/*
 * Exercises the download engine, its progress texts, the update check and the manual's download
 * with a local HTTP server or a recording client and a temporary data folder. Tests pass file
 * lists either to downloadFileList, which returns the result of the finished run, or to
 * downloadFiles, which may work in the background. After a background run the order is waitForRun,
 * applyDownloadInfo, then the take calls, as the engine counts as running until its end is taken
 * over. The ports write errors, texts and versions into fixture members that the tests read
 * afterwards.
 */
#include "online/cloud/content/download_engine.h"
#include "online/cloud/content/help_documents.h"
#include "online/cloud/content/update_check.h"

#include "../../../support/fault_http_server.h"
#include "../../../support/log_capture.h"
#include "foundation/file_utils.h"
#include "foundation/main_thread.h"
#include "platform/http/http_fetch_curl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TFault = TFaultHttpServer::TFault;

// A file that cannot be opened gives the same empty array as an empty file, so tests that need a
// file to be absent ask QFile::exists.
QByteArray engineFileBytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The parent folders come first, because opening a file for writing does not create them. A
// failing ASSERT leaves only this helper; the calling test goes on.
void putEngineFile(const QString& file, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(file).path());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class DownloadEngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    TMainThread::adopt();
    ASSERT_TRUE(dir.isValid());
    data = dir.path() + "/";
  }

  // The engine gets a plain pointer to the client and lambdas that hold the fixture, so both must
  // outlive it. Tests declare the client before the engine, since locals are destroyed in reverse
  // order.
  TDownloadEnginePorts ports(IHttpFetch& client, bool inThread = true) {
    TDownloadEnginePorts p;
    p.http = &client;
    p.clockMs = [this] { return clock.load(); };
    p.dataFolder = [this] { return data; };
    p.downloadInThread = [inThread] { return inThread; };
    p.videoH265 = [this] { return h265; };
    p.showDownloadDetails = [] { return 1000; };
    p.showError = [this](const QString& text) { shownErrors << text; };
    p.showAll = [this](int, const QString& text) { allTexts << text; };
    p.showStep = [this](int, const QString& text) { stepTexts << text; };
    return p;
  }

  // A file of the list: stored name, remote address and known size.
  static std::unique_ptr<TNecessaryFile> file(const QString& local, const QString& url,
                                              const QString& stored, qint64 size = -1) {
    auto f = std::make_unique<TNecessaryFile>();
    f->filename = local;
    f->ftpFilename = url;
    f->originalFilename = stored;
    // -1 stands for an unknown size: such a file is accepted whatever its length.
    f->filesize = size;
    return f;
  }

  QTemporaryDir dir;
  QString data;
  // Atomic, so that a background run can read it from another thread. In milliseconds this is
  // 2023-11-14 22:13:20 UTC.
  std::atomic<qint64> clock{1700000000000};
  bool h265 = false;
  QStringList shownErrors;
  QStringList allTexts, stepTexts;  // as the main thread showed them
};

// The remote name must arrive percent-encoded as UTF-8: the space as %20, ´ as %C2%B4 and ` as
// %60, while the local name keeps its characters. Size 5 is the length of "video", so the second
// answer also matches the listed size.
TEST_F(DownloadEngineTest, NamesAreEncodedAndAFirstFailureIsTriedAgain) {
  TFaultHttpServer server;
  const QString path = "/content/downloads/media/My%20Ride%C2%B4s%60.mp4";
  // The first scripted answer fails and the second delivers the file: the server counts two
  // requests, but the run reports one fetched file and no failure.
  server.script(path, {{200, {}, {}, true}, {200, "video", {}, false}});
  THttpFetch http;
  TDownloadEngine engine(ports(http));
  TNecessaryFileList list;
  const QString local = data + "downloads/media/My Ride´s`.mp4";
  list.add(file(local, server.base() + QString::fromUtf8("downloads/media/My Ride´s`.mp4"),
                "{programData}\\downloads\\media\\My Ride´s`.mp4", 5));
  LogCapture log;
  TDownloadInfo info;
  const TDownloadRunResult result = engine.downloadFileList(list, nullptr, true, info);
  EXPECT_FALSE(result.failed);
  EXPECT_EQ(result.fetched, 1);
  EXPECT_EQ(server.count(path), 2);
  EXPECT_EQ(engineFileBytes(local), "video");
  EXPECT_FALSE(QFile::exists(local + ".tmp"));
  EXPECT_TRUE(log.text().contains("but try again for"));
  const QStringList record = TFileUtils::readFileUTF8(data + "Spindora.dwlt");
  ASSERT_EQ(record.size(), 1);
  // A record line joins the stored name, placeholder included, and the time of the fetch. The
  // fixture's clock stands at 22:13 UTC, so the expected 23:13 is one hour ahead of UTC.
  EXPECT_EQ(record[0], "{programData}\\downloads\\media\\My Ride´s`.mp4|2023-11-14 23:13");
}

// The first file arrives, the second fails on both tries and the loop ends there, so the third is
// not requested. What was already fetched stays and is recorded; the old b.sptx survives, and no
// .tmp file is left beside it.
TEST_F(DownloadEngineTest, TwoFailuresStopTheLoopAndKeepWhatWasThere) {
  TFaultHttpServer server;
  server.script("/content/a.sptx", {{200, "aaa", {}, false}});
  server.script("/content/b.sptx", {{200, {}, {}, true}});
  server.script("/content/c.sptx", {{200, "ccc", {}, false}});
  THttpFetch http;
  TDownloadEngine engine(ports(http));
  putEngineFile(data + "b.sptx", "old b");
  TNecessaryFileList list;
  for (const char* name : {"a.sptx", "b.sptx", "c.sptx"})
    list.add(file(data + name, server.base() + name, QString("{programData}\\") + name));
  TDownloadInfo info;
  const TDownloadRunResult result = engine.downloadFileList(list, nullptr, true, info);
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(engineFileBytes(data + "a.sptx"), "aaa");
  EXPECT_EQ(engineFileBytes(data + "b.sptx"), "old b");
  EXPECT_FALSE(QFile::exists(data + "b.sptx.tmp"));
  EXPECT_EQ(server.count("/content/c.sptx"), 0);
  EXPECT_TRUE(info.values().errorText.contains(server.base() + "b.sptx"));
  EXPECT_TRUE(result.summary.endsWith(": error"));
  const QStringList record = TFileUtils::readFileUTF8(data + "Spindora.dwlt");
  ASSERT_EQ(record.size(), 1);
  EXPECT_TRUE(record[0].startsWith("{programData}\\a.sptx|"));
}

// Both cases must end alike: two tries, the old file intact and no .tmp file left. The first
// answer is refused for its status, although the listed size is unknown. The second has status 200
// but is refused for its length, 18 bytes against the listed 12345.
TEST_F(DownloadEngineTest, AnErrorStatusOrAWrongSizeIsAFailureAndTheOldFileSurvives) {
  struct TCase {
    const char* name;
    TFault fault;
    qint64 size;
  };
  const TCase cases[] = {
      {"404", {404, "<html>gone</html>", {}, false}, -1},
      {"html page with a wrong size", {200, "<html>login</html>", {}, false}, 12345},
  };
  for (const TCase& c : cases) {
    TFaultHttpServer server;
    server.script("/content/w.sptx", {c.fault});
    THttpFetch http;
    TDownloadEngine engine(ports(http));
    putEngineFile(data + "w.sptx", "old");
    TNecessaryFileList list;
    list.add(file(data + "w.sptx", server.base() + "w.sptx", "{programData}\\w.sptx", c.size));
    TDownloadInfo info;
    EXPECT_TRUE(engine.downloadFileList(list, nullptr, true, info).failed) << c.name;
    EXPECT_EQ(engineFileBytes(data + "w.sptx"), "old") << c.name;
    EXPECT_FALSE(QFile::exists(data + "w.sptx.tmp")) << c.name;
    EXPECT_EQ(server.count("/content/w.sptx"), 2) << c.name;
  }
}

TEST_F(DownloadEngineTest, AnEmptyListEndsAtOnceWithTheCountZero) {
  TRecordingHttpFetch http;
  TDownloadEngine engine(ports(http));
  TNecessaryFileList list;
  TDownloadInfo info;
  const TDownloadRunResult result = engine.downloadFileList(list, nullptr, true, info);
  EXPECT_FALSE(result.failed);
  EXPECT_TRUE(result.summary.startsWith("Download workout with 0 new/upd file(s) in "));
  EXPECT_FALSE(result.summary.contains("error"));
  EXPECT_TRUE(http.calls().empty());
}

// A workout whose text came with its list entry (a cloud workout) is in
// the library's hands after the run, though no file was fetched: its row is
// updated and the rider is offered to open it. A plain entry with nothing
// fetched asks for nothing.
TEST_F(DownloadEngineTest, AnEntryWithItsWorkoutTextAsksForTheLibraryRowWithoutAFetch) {
  TRecordingHttpFetch http;
  TDownloadEngine engine(ports(http));
  TDownloadExercise plain, cloud;
  cloud.sptxFilename = data + "myExercises/Ramp.sptx";
  cloud.sptxContent = QStringList{"<exercise/>"};
  for (TDownloadExercise* entry : {&plain, &cloud}) {
    TNecessaryFileList list;
    TDownloadInfo info;
    EXPECT_FALSE(engine.downloadFileList(list, entry, true, info).failed);
  }
  // The engine hands back the address of the entry it was given, so an entry must live until its
  // request is taken. Taking it also clears it, which is why the next call gives null.
  EXPECT_EQ(engine.takeUpdateExerciseGrid(), &cloud);
  EXPECT_EQ(engine.takeUpdateExerciseGrid(), nullptr);
}

// Just the remote name gains _H265 before its extension; the file is stored under the name from
// the list. The client was given an answer for the _H265 address alone, so these bytes can come
// from nowhere else. The local path is then written to download.h265 with a CRLF line end.
TEST_F(DownloadEngineTest, H265NamesTheRemoteVideoAndListsIt) {
  h265 = true;
  TRecordingHttpFetch http;
  http.add("https://host/v/clip_H265.mp4", {200, "h265", {}});
  TDownloadEngine engine(ports(http));
  TNecessaryFileList list;
  list.add(file(data + "v/clip.mp4", "https://host/v/clip.mp4", "{programData}\\v\\clip.mp4"));
  TDownloadInfo info;
  EXPECT_FALSE(engine.downloadFileList(list, nullptr, true, info).failed);
  EXPECT_EQ(engineFileBytes(data + "v/clip.mp4"), "h265");
  EXPECT_EQ(engineFileBytes(data + "download.h265"), (data + "v/clip.mp4\r\n").toUtf8());
}

// The 1000 is the least time in milliseconds between two updates. A file of 500000 bytes shows a
// bare percentage. One of 2000000 bytes shows sizes in units of 1048576 bytes, hence 1,9 MB, and a
// speed once there is progress to measure.
TEST(DownloadProgressTest, SmallFilesShowPercentBigOnesSizesAndSpeed) {
  qint64 now = 0;
  TDownloadProgress progress([&now] { return now; }, 1000);
  TDownloadInfo info;
  info.update([](auto& v) { v.downloadStepText = " small.mp3"; });
  progress.onReceiveData(500000, 0, info);
  now = 2000;
  progress.onReceiveData(500000, 250000, info);
  EXPECT_EQ(info.values().downloadStepText, " small.mp3 (50%)");

  // The object carries state from one call to the next, so it has to be reset before it follows
  // another file.
  progress.reset();
  info.update([](auto& v) { v.downloadStepText = " big.mp4"; });
  now = 10000;
  progress.onReceiveData(2000000, 0, info);
  EXPECT_EQ(info.values().downloadStepText, " big.mp4 (0,0-1,9 MB 0%)");
  // Within the interval: no update.
  now = 10500;
  progress.onReceiveData(2000000, 1000000, info);
  EXPECT_EQ(info.values().downloadStepText, " big.mp4 (0,0-1,9 MB 0%)");
  now = 12001;
  // 1048576 of 2000000 bytes are 52%, and 1 MB in the 2001 ms since the last shown update gives
  // 0.5MB/s. The skipped call at 10500 must not become the starting point: from there, 48576 bytes
  // in 1.5 s would show almost no speed.
  progress.onReceiveData(2000000, 1048576, info);
  EXPECT_EQ(info.values().downloadStepText, " big.mp4 (1,0-1,9 MB 52% -> 0.5MB/s)");
  // The last bytes always update.
  now = 12002;
  // This comes 1 ms after the last update. If the interval applied here too, a finished file would
  // stay at 52%.
  progress.onReceiveData(2000000, 2000000, info);
  EXPECT_TRUE(info.values().downloadStepText.contains("100%"));
}

// The callback has run when waitForRun returns, yet the engine is free again only after
// applyDownloadInfo. The take calls follow it, because they ask for what the main thread has to do
// next.
TEST_F(DownloadEngineTest, ABackgroundRunHandsItsEndToTheMainThread) {
  TRecordingHttpFetch http;
  http.add("https://host/a.sptx", {200, "a", {}});
  TDownloadEnginePorts enginePorts = ports(http);
  // The end is taken over as a row of the display worker: handling events
  // there would run the worker's later rows inside this one.
  int eventRounds = 0;
  enginePorts.processMessages = [&eventRounds] { ++eventRounds; };
  TDownloadEngine engine(std::move(enginePorts));
  TNecessaryFileList list;
  list.add(file(data + "a.sptx", "https://host/a.sptx", "{programData}\\a.sptx"));
  bool done = false;
  ASSERT_TRUE(engine.downloadFiles(std::move(list), nullptr, true, [&done] { done = true; }));
  // The refusal does not depend on how fast the worker is: even a finished run keeps the engine
  // busy until applyDownloadInfo.
  EXPECT_FALSE(engine.downloadFiles({}, nullptr, true));  // one run at a time
  engine.waitForRun();
  EXPECT_TRUE(done);
  EXPECT_TRUE(engine.running());  // until the main thread took the record
  engine.applyDownloadInfo();
  EXPECT_FALSE(engine.running());
  EXPECT_TRUE(engine.takeShowDownloadList());
  EXPECT_TRUE(engine.takeEnableDownloadButtons());
  EXPECT_EQ(engineFileBytes(data + "a.sptx"), "a");
  EXPECT_EQ(eventRounds, 0);
}

// With downloadInThread false the call does the whole run itself, so neither waitForRun nor
// applyDownloadInfo is needed before the results are read.
TEST_F(DownloadEngineTest, OnTheMainThreadTheRunShowsItsProgressAndEndsBeforeItReturns) {
  struct TCase {
    const char* name;
    bool requestList;
    bool secondFails;
  };
  const TCase cases[] = {{"a workout's files", false, false},
                         {"the list's files", true, false},
                         {"a failure", false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordingHttpFetch http;
    http.add("https://host/a.sptx", {200, "a", {}});
    http.add("https://host/b.sptx", {c.secondFails ? 404 : 200, "b", {}});
    TDownloadEnginePorts enginePorts = ports(http, false);
    QStringList calls;
    enginePorts.enablePanels = [&calls](bool on) { calls << (on ? "panels on" : "panels off"); };
    bool awake = false;
    // Both ports share one flag, so the engine finds its own keepAwake request confirmed when it
    // asks isKeptAwake.
    enginePorts.isKeptAwake = [&awake] { return awake; };
    enginePorts.keepAwake = [&calls, &awake](bool on) {
      awake = on;
      calls << (on ? "awake" : "may sleep");
    };
    enginePorts.workoutLoaded = [] { return true; };
    enginePorts.reloadWorkout = [&calls] { calls << "reload"; };
    shownErrors.clear();
    allTexts.clear();
    TDownloadEngine engine(std::move(enginePorts));
    TNecessaryFileList list;
    list.add(file(data + "a.sptx", "https://host/a.sptx", "{programData}\\a.sptx"));
    list.add(file(data + "b.sptx", "https://host/b.sptx", "{programData}\\b.sptx"));
    bool done = false;
    LogCapture log;
    ASSERT_TRUE(engine.downloadFiles(std::move(list), nullptr, c.requestList, [&] {
      // The end comes before the call returns, with the engine free again.
      EXPECT_FALSE(engine.running());
      done = true;
    }));
    EXPECT_TRUE(done);
    EXPECT_TRUE(log.text().contains("Download in main-thread"));
    EXPECT_FALSE(allTexts.isEmpty());  // shown while it ran, on this thread
    EXPECT_EQ(engineFileBytes(data + "a.sptx"), "a");
    // What was taken first is released last, also after a failure. The reload follows at the very
    // end, for a workout's files only, and even when one of them failed, since a.sptx has arrived
    // by then.
    QStringList expected{"awake", "panels off", "panels on", "may sleep"};
    if (!c.requestList) expected << "reload";
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(engine.takeShowDownloadList(), c.requestList);
    EXPECT_TRUE(engine.takeEnableDownloadButtons());
    if (c.secondFails) {
      ASSERT_EQ(shownErrors.size(), 1);
      EXPECT_TRUE(shownErrors[0].contains("https://host/b.sptx")) << qPrintable(shownErrors[0]);
      EXPECT_FALSE(QFile::exists(data + "b.sptx"));
    } else {
      EXPECT_TRUE(shownErrors.isEmpty());
      EXPECT_EQ(engineFileBytes(data + "b.sptx"), "b");
    }
    // The cases share the data folder. A b.sptx left by the second case would survive the failed
    // download of the third, like any old file, and break the check that it is absent.
    QFile::remove(data + "a.sptx");
    QFile::remove(data + "b.sptx");
    QFile::remove(data + "Spindora.dwlt");
  }
}

// The update check and the manual against the test content pack.
class ContentPackTest : public DownloadEngineTest {
protected:
  void SetUp() override {
    DownloadEngineTest::SetUp();
    server = std::make_unique<TFaultHttpServer>(CONTENT_PACK_DIR);
    engine = std::make_unique<TDownloadEngine>(ports(http));
  }

  // The version ports form a loop: versionRead stores what was read in current, the two fetched
  // ports set its version numbers, and currentVersions hands it to the next check. A test
  // therefore decides what counts as outdated by what it puts into current beforehand.
  TUpdateCheckPorts checkPorts() {
    TUpdateCheckPorts p;
    p.engine = engine.get();
    p.programDataDirectory = [this] { return data; };
    p.dataFolder = [this] { return data; };
    p.appPath = [this] { return data + "app/"; };
    p.language = [] { return QStringLiteral("EN"); };
    p.baseAddress = [this] { return server->base(); };
    p.deviceFolder = [this](int) { return data + "no-device/"; };
    p.downloadDeviceE = [this] { return deviceE; };
    p.showError = [this](const QString& text) { shownErrors << text; };
    p.currentVersions = [this] { return current; };
    p.versionRead = [this](const TProgramVersion& v) { current = v; };
    p.downloadListFetched = [this](int v) { current.currentDownloadVersion = v; };
    p.startPageFetched = [this](int v) { current.currentStartPageVersion = v; };
    return p;
  }

  // Leaves the end of the run to the caller, who must call applyDownloadInfo before the engine can
  // take another run.
  void runCheck(TUpdateCheck& check, TUpdateCheckSender sender) {
    ASSERT_TRUE(check.btDownloadCheckForUpdatesClick(sender));
    engine->waitForRun();
  }

  // The order of these members matters: the engine is destroyed first, while the client it points
  // to still exists.
  THttpFetch http;
  std::unique_ptr<TFaultHttpServer> server;
  std::unique_ptr<TDownloadEngine> engine;
  TProgramVersion current;
  int deviceE = 0;
};

TEST_F(ContentPackTest, AnOutdatedListIsFetchedOnceInARun) {
  TUpdateCheck check(checkPorts());
  LogCapture log;
  runCheck(check, TUpdateCheckSender::window);
  EXPECT_EQ(server->count("/content/installer/Spindora.version.win"), 1);
  EXPECT_EQ(server->count("/content/downloads/Spindora.dlst.zip"), 1);
  EXPECT_EQ(server->count("/content/downloads/startPage_en.zip"), 1);
  EXPECT_EQ(engineFileBytes(data + "downloads/Spindora.dlst.zip"),
            engineFileBytes(QString(CONTENT_PACK_DIR) + "/downloads/Spindora.dlst.zip"));
  EXPECT_GT(current.currentDownloadVersion, 0);
  EXPECT_TRUE(log.text().contains("Newer DownloadVersion: true"));
  // Without this call the engine would still count as running when the second check begins.
  engine->applyDownloadInfo();
  // A second check in the same run fetches nothing.
  runCheck(check, TUpdateCheckSender::button);
  EXPECT_EQ(server->count("/content/installer/Spindora.version.win"), 1);
  EXPECT_EQ(server->count("/content/downloads/Spindora.dlst.zip"), 1);
  EXPECT_EQ(server->count("/content/downloads/startPage_en.zip"), 1);
  engine->applyDownloadInfo();
}

// Without a connection every part fails: the routine check at the start
// only logs it, a check the rider asked for shows it.
TEST_F(ContentPackTest, AnUnreachableHostIsShownOnlyWhenTheRiderAsked) {
  for (const auto& [sender, shown] : {std::pair{TUpdateCheckSender::window, false},
                                      std::pair{TUpdateCheckSender::button, true}}) {
    SCOPED_TRACE(int(sender));
    shownErrors.clear();
    TUpdateCheckPorts p = checkPorts();
    // Port 1 of the loopback address is expected to have no listener, so the connection is refused
    // without any outside network being needed.
    p.baseAddress = [] { return QStringLiteral("http://127.0.0.1:1/content/"); };
    TUpdateCheck check(std::move(p));
    runCheck(check, sender);
    engine->applyDownloadInfo();
    EXPECT_EQ(!shownErrors.isEmpty(), shown) << shownErrors.join(" | ").toStdString();
    EXPECT_FALSE(engine->running());
  }
}

// For this sender the version file is read from the data folder, so the server sees no request for
// it. The list is still fetched, because current holds no version of it yet.
TEST_F(ContentPackTest, TheGridAsSenderReadsTheVersionFileAndNamesTheNewestVersion) {
  putEngineFile(data + "Spindora.version.next",
             engineFileBytes(QString(CONTENT_PACK_DIR) + "/installer/Spindora.version.win"));
  TUpdateCheck check(checkPorts());
  runCheck(check, TUpdateCheckSender::grid);
  EXPECT_EQ(server->count("/content/installer/Spindora.version.win"), 0);
  EXPECT_EQ(server->count("/content/downloads/Spindora.dlst.zip"), 1);
  EXPECT_FALSE(current.programVersion.isEmpty());
}

TEST_F(ContentPackTest, EverythingCurrentFetchesNothing) {
  const QString pack = CONTENT_PACK_DIR;
  putEngineFile(data + "Spindora.version.next",
                engineFileBytes(pack + "/installer/Spindora.version.win"));
  putEngineFile(data + "downloads/Spindora.dlst.zip",
                engineFileBytes(pack + "/downloads/Spindora.dlst.zip"));
  putEngineFile(data + "downloads/startPage_en.zip",
                engineFileBytes(pack + "/downloads/startPage_en.zip"));
  TProgramVersion announced;
  announced.read(data + "Spindora.version.next", data + "app/docs/Spindora.version", "EN");
  // Guards against an empty pass: with no version number read, nothing would look newer and the
  // test could succeed without comparing anything.
  ASSERT_GT(announced.downloadVersion, 0);
  current.currentDownloadVersion = announced.downloadVersion;
  current.currentStartPageVersion = announced.startPageVersion;
  TUpdateCheck check(checkPorts());
  runCheck(check, TUpdateCheckSender::grid);
  engine->applyDownloadInfo();
  EXPECT_TRUE(server->requests().empty());
  ASSERT_FALSE(allTexts.isEmpty());
  EXPECT_EQ(allTexts.last(), "Check for updates.");
  EXPECT_EQ(stepTexts.last(), "Newest program version: " + announced.programVersion + " from " +
                                  announced.programDate);
  EXPECT_TRUE(shownErrors.isEmpty());
}

// The folder that deviceFolder names is never created. The check has to notice this before it
// starts a run, so the click returns false, one message names the folder and no request goes out.
TEST_F(ContentPackTest, AMissingDeviceFolderStopsTheCheck) {
  deviceE = 1;
  TUpdateCheck check(checkPorts());
  EXPECT_FALSE(check.btDownloadCheckForUpdatesClick(TUpdateCheckSender::button));
  ASSERT_EQ(shownErrors.size(), 1);
  EXPECT_EQ(shownErrors[0], "Connect the following device first: " + data + "no-device/");
  EXPECT_TRUE(server->requests().empty());
}

TEST_F(ContentPackTest, TheManualIsFetchedWhenMissingAndOpenedAfterwards) {
  int helpVersion = 3, currentHelp = 3;
  QStringList opened;
  THelpDocumentsPorts p;
  p.engine = engine.get();
  p.dataRoot = [this] { return data; };
  QString address = server->base() + "pdf/Spindora_EN.pdf";
  // This and the version lambdas hold references to the locals, so changing address or helpVersion
  // further down changes what docs sees without building it again.
  p.manualAddress = [&address] { return address; };
  p.helpVersion = [&] { return helpVersion; };
  p.currentHelpVersion = [&] { return currentHelp; };
  p.helpFetched = [&](int v) { currentHelp = v; };
  p.openDocument = [&](const QString& f) { opened << f; };
  THelpDocuments docs(p);
  // Present and current: opened at once.
  putEngineFile(data + "Spindora.pdf", "%PDF old");
  docs.btHelpLocaleClick(true);
  EXPECT_EQ(opened, QStringList{data + "Spindora.pdf"});
  EXPECT_TRUE(server->requests().empty());
  // Missing: downloaded, then opened by the worker's request.
  QFile::remove(data + "Spindora.pdf");
  helpVersion = 4;
  // This click opens nothing yet, as there is no file. takeShowHelp reports that the manual is
  // ready, and the click with false then opens it, which makes the second entry in opened.
  docs.btHelpLocaleClick(true);
  engine->waitForRun();
  engine->applyDownloadInfo();
  EXPECT_EQ(currentHelp, 4);
  ASSERT_TRUE(docs.takeShowHelp());
  docs.btHelpLocaleClick(false);
  EXPECT_EQ(opened.size(), 2);
  EXPECT_EQ(engineFileBytes(data + "Spindora.pdf"),
            engineFileBytes(QString(CONTENT_PACK_DIR) + "/pdf/Spindora_EN.pdf"));
  // A failed download leaves no manual behind and keeps the version.
  QFile::remove(data + "Spindora.pdf");
  // The address yields no file, so the run starts (updateDocs returns true) but fails. currentHelp
  // must stay at 4: taking over 5 would make the missing manual look current.
  address = server->base() + "pdf/Spindora_XX.pdf";
  helpVersion = 5;
  EXPECT_TRUE(docs.updateDocs(false));
  engine->waitForRun();
  engine->applyDownloadInfo();
  EXPECT_FALSE(QFile::exists(data + "Spindora.pdf"));
  EXPECT_FALSE(QFile::exists(data + "Spindora.pdf.tmp"));
  EXPECT_EQ(currentHelp, 4);
  EXPECT_FALSE(docs.takeShowHelp());
}

}  // namespace
