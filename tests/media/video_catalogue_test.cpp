// The video catalogue fetched from a fake content host: fetched once however
// often asked, only a good answer stored, the info texts copied by file.

#include "event_waits.h"
#include "media/video_catalogue.h"
#include "fault_http_server.h"
#include "log_capture.h"
#include "platform/http/http_fetch_curl.h"
#include "qt_print.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Runs the catalogue download against a local HTTP server whose answers each test scripts, and
// checks what lands on disk and in the playlist entries. The fixture makes a data root in a
// temporary directory with one empty video file, and ties the catalogue to both through port
// callbacks. A test scripts an answer, asks the catalogue something that starts the fetch, and
// lets waitForDownload serve events until it is over. Only then do stored(), downloads and the
// server's request count tell the outcome. Some tests build a catalogue with ports of their own to
// change the data root or the HTTP client.
class VideoCatalogueTest : public ::testing::Test {
protected:
  VideoCatalogueTest() : server(content.path()) {
    data = root.path() + "/";
    video = data + "downloads/media/freeMedia/Hill.mp4";
    QDir().mkpath(data + "downloads/media/freeMedia");
    // Opening for writing creates the file empty, and the temporary QFile closes it at the end of
    // the statement.
    QFile(video).open(QIODevice::WriteOnly);
    TVideoCataloguePorts p;
    p.baseAddress = [this] { return server.base(); };
    p.file = [this] { return data + TVideoCatalogue::kPath; };
    p.dataRoot = [this] { return data; };
    p.language = [] { return QString("EN"); };
    p.downloaded = [this] { ++downloads; };
    p.http = [] { return std::make_unique<THttpFetch>(); };
    catalogue = std::make_unique<TVideoCatalogue>(std::move(p));
  }

  // A catalogue naming the video with an info text.
  QByteArray catalogueBytes(const QString& info) {
    // The playlist's own writer makes the bytes, so the served answer has the real format. The
    // video goes into the second list; the first stays empty.
    TPlayList first, second;
    auto entry = std::make_unique<TPlayEntry>();
    entry->filename = video;
    entry->duration = entry->maxDuration = 9;
    entry->info = info;
    second.add(std::move(entry));
    // Saved under its own name, so preparing an answer does not create the stored catalogue. A
    // later call overwrites it, as the bytes are already in memory.
    const QString file = root.path() + "/made.sptp";
    first.saveAs(file, "", data, "", "", &second);
    QFile made(file);
    made.open(QIODevice::ReadOnly);
    return made.readAll();
  }

  void waitForDownload() {
    QElapsedTimer guard;
    guard.start();
    while (catalogue->running() && guard.elapsed() < 20000)
      sptest::serveEventsOrRest();
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_FALSE(catalogue->running());
  }

  QString stored() const {
    QFile file(data + TVideoCatalogue::kPath);
    // A missing catalogue reads as an empty string, so a contains() check on it is false.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  const QString path = "/content/" + TVideoCatalogue::kPath;
  // The order matters: server is built from content's path, and catalogue, declared later, is
  // destroyed before the server and the directories.
  QTemporaryDir root, content;
  TFaultHttpServer server;
  QString data, video;
  std::unique_ptr<TVideoCatalogue> catalogue;
  int downloads = 0;
};

}  // namespace

TEST_F(VideoCatalogueTest, MissingCatalogueIsFetchedOnceAndAnnotates) {
  server.script(path, {{200, catalogueBytes("Hill climb"), {}, false}});
  TPlayEntry entry;
  entry.filename = video;
  // No catalogue is stored yet, so this call starts the fetch and returns false without waiting.
  // The next two find it under way and must not send a second request, hence the count of 1 below.
  EXPECT_FALSE(catalogue->addVideoInfo(entry));
  EXPECT_FALSE(catalogue->addVideoInfo(entry));
  EXPECT_FALSE(catalogue->checkAllVideosSptp());
  ASSERT_NO_FATAL_FAILURE(waitForDownload());
  EXPECT_EQ(server.count(path), 1);
  EXPECT_EQ(downloads, 1);
  ASSERT_TRUE(catalogue->addVideoInfo(entry));
  EXPECT_EQ(entry.info, "Hill climb");
  TPlayList list;
  auto other = std::make_unique<TPlayEntry>();
  other->filename = video;
  list.add(std::move(other));
  ASSERT_TRUE(catalogue->addVideoInfoToAll(list));
  EXPECT_EQ(list[0]->info, "Hill climb");
}

TEST_F(VideoCatalogueTest, WithoutADataRootNothingIsFetchedOrWrittenUntilItIsKnown) {
  server.script(path, {{200, catalogueBytes("Hill climb"), {}, false}});
  // While this is empty the file port yields the bare relative kPath, which would land in the
  // working directory; the exists check below looks there.
  QString known;
  TVideoCataloguePorts p;
  p.baseAddress = [this] { return server.base(); };
  p.file = [&known] { return known + TVideoCatalogue::kPath; };
  p.dataRoot = [&known] { return known; };
  p.http = [] { return std::make_unique<THttpFetch>(); };
  TVideoCatalogue early(std::move(p));
  TPlayList list;
  EXPECT_FALSE(early.addVideoInfoToAll(list));
  EXPECT_FALSE(early.checkAllVideosSptp());
  EXPECT_EQ(server.count(path), 0);
  EXPECT_FALSE(QFileInfo::exists(TVideoCatalogue::kPath));
  // Once the data root is known the one fetch still happens.
  known = data;
  // The calls refused above must not have used up the one fetch. This one starts it, but still
  // returns false because the answer is not there yet.
  EXPECT_FALSE(early.addVideoInfoToAll(list));
  QElapsedTimer guard;
  // A loop of its own, since waitForDownload watches the fixture's catalogue and not this one.
  guard.start();
  while (early.running() && guard.elapsed() < 20000) sptest::serveEventsOrRest();
  EXPECT_EQ(server.count(path), 1);
  EXPECT_TRUE(stored().contains("Hill climb"));
}

TEST_F(VideoCatalogueTest, AFailedHostIsNotAskedForEveryEntry) {
  server.script(path, {{404, "gone", {}, false}});
  TPlayEntry entry;
  entry.filename = video;
  EXPECT_FALSE(catalogue->addVideoInfo(entry));
  ASSERT_NO_FATAL_FAILURE(waitForDownload());
  TPlayList list;
  // After the 404 the calls return false at once; running() and the count of 1 show that no new
  // request went out.
  EXPECT_FALSE(catalogue->addVideoInfo(entry));
  EXPECT_FALSE(catalogue->addVideoInfoToAll(list));
  EXPECT_FALSE(catalogue->running());
  EXPECT_EQ(server.count(path), 1);
  EXPECT_TRUE(entry.info.isEmpty());
}

TEST_F(VideoCatalogueTest, OnlyAGoodAnswerReplacesTheStoredCatalogue) {
  QDir().mkpath(QFileInfo(data + TVideoCatalogue::kPath).path());
  const QByteArray old = catalogueBytes("Old text");
  QFile file(data + TVideoCatalogue::kPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(old);
  file.close();
  // The good answer comes last, because after it the old text is gone and a refused case could no
  // longer be told apart. The second case has a good status but a web page as body, the third a
  // valid catalogue under status 500, so status and content are both checked.
  struct TCase {
    int status;
    QByteArray body;
    bool replaced;
  } cases[] = {
      {404, "not here", false},
      {200, "<!DOCTYPE html><html><body>Error</body></html>", false},
      {500, catalogueBytes("Broken"), false},
      {200, catalogueBytes("New text"), true},
  };
  for (const TCase& c : cases) {
    server.script(path, {{c.status, c.body, {}, false}});
    ASSERT_TRUE(catalogue->checkAllVideosSptp());
    ASSERT_NO_FATAL_FAILURE(waitForDownload());
    EXPECT_EQ(stored().contains("New text"), c.replaced) << c.status;
    EXPECT_EQ(stored().contains("Old text"), !c.replaced) << c.status;
  }
  // Four downloads ran, but only the one that was stored is reported.
  EXPECT_EQ(downloads, 1);
  EXPECT_FALSE(QFile::exists(data + TVideoCatalogue::kPath + ".tmp"));
}

namespace {

// A client that answers without a network and notes what it was asked.
class TNoNetworkFetch : public IHttpFetch {
public:
  explicit TNoNetworkFetch(QStringList* asked) : asked_(asked) {}
  using IHttpFetch::get;
  // The using line above keeps the base's other get overloads visible, which this override would
  // hide.
  THttpFetchResult get(const QString& url, QIODevice&, const THttpFetchOptions& options) override {
    *asked_ << url + " via " + options.proxy;
    THttpFetchResult result;
    result.error = "the network module is missing";
    return result;
  }

private:
  QStringList* asked_;
};

// The download goes through the client the ports make, with the proxy they
// name; a failed transfer is logged with its reason and stores nothing.
TEST_F(VideoCatalogueTest, TheDownloadTakesThePortsClientAndProxy) {
  LogCapture log;
  // Declared before the catalogue, as the client it makes writes through a pointer to this list.
  QStringList asked;
  TVideoCataloguePorts p;
  p.baseAddress = [] { return QString("https://content.example/"); };
  p.file = [this] { return data + TVideoCatalogue::kPath; };
  p.downloaded = [this] { ++downloads; };
  p.http = [&asked] { return std::make_unique<TNoNetworkFetch>(&asked); };
  p.proxy = [] { return QString("proxy.example:3128"); };
  TVideoCatalogue offline(std::move(p));
  ASSERT_TRUE(offline.checkAllVideosSptp());
  QElapsedTimer guard;
  guard.start();
  while (offline.running() && guard.elapsed() < 20000) sptest::serveEventsOrRest();
  ASSERT_FALSE(offline.running());
  EXPECT_EQ(asked, QStringList{"https://content.example/" + TVideoCatalogue::kPath + " via proxy.example:3128"});
  EXPECT_TRUE(log.text().contains("Can´t download filehttps://content.example/" + TVideoCatalogue::kPath +
                                  ": the network module is missing"))
      << log.text().toStdString();
  EXPECT_EQ(downloads, 0);
  EXPECT_FALSE(QFileInfo::exists(data + TVideoCatalogue::kPath));
}

}  // namespace

// A catalogue that goes away (the program closing) while its host holds the
// answer back ends the download instead of waiting for the host.
TEST_F(VideoCatalogueTest, ClosingDoesNotWaitForAHostThatHoldsItsAnswer) {
  server.script(path, {{200, catalogueBytes("late"), {}, false}});
  server.hold("AllVideos.sptp");
  ASSERT_TRUE(catalogue->checkAllVideosSptp());
  QElapsedTimer guard;
  // The request must have reached the server before the catalogue goes, or the test would not
  // cover a host holding its answer.
  guard.start();
  while (!server.holding() && guard.elapsed() < 20000) sptest::serveEventsOrRest();
  ASSERT_TRUE(server.holding());
  // Lets the host answer after a while, so a close that waits for the
  // answer still ends (and fails below) instead of hanging the test.
  std::mutex lock;
  std::condition_variable done;
  bool closed = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> guardLock(lock);
    // wait_for returns false only if 30 s pass with closed still unset; then the answer is let go.
    if (!done.wait_for(guardLock, std::chrono::seconds(30), [&] { return closed; })) server.release();
  });
  catalogue.reset();
  // Still holding means the destructor returned without the answer; had the watchdog released it,
  // this would fail.
  EXPECT_TRUE(server.holding()) << "the close waited for the host's answer";
  {
    // Set under the lock, so the watchdog cannot miss the change between testing closed and going
    // to sleep.
    std::lock_guard<std::mutex> guardLock(lock);
    closed = true;
  }
  done.notify_one();
  watchdog.join();
  server.release();
  EXPECT_EQ(downloads, 0);
  EXPECT_FALSE(QFileInfo::exists(data + TVideoCatalogue::kPath));
}
