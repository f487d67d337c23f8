/*
 * Checks how a ride's share picture is put together and how it is uploaded by FTP. The layout
 * tests feed in images of one flat colour each, so the size and a few pixels of the result tell
 * which part landed where. The upload tests share a fixture that runs a real FTP server as a child
 * process on the local machine: startFtp() picks the port and must succeed before a test uses it,
 * then upload() sends a JPEG from one temporary folder and the test looks into the other, which
 * the server serves.
 */
#include "app/history/share_picture.h"

#include "log_capture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Colours are 0xAARRGGBB: 0xFF112233 is opaque, 0x00000000 fully transparent.
QImage sharePlain(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

TEST(SharePicture, WithoutMapFiveMoreThanDiagramAndChart) {
  const QImage picture = TSharePicture::compose(
      {sharePlain(600, 100, 0xFF112233), sharePlain(600, 200, 0xFF445566), {}, {}, sharePlain(324, 84, 0xFFFFFFFF)});
  EXPECT_EQ(picture.width(), 600);
  // 100 rows of diagram + 200 of chart + 5; both are 600 wide, so neither is scaled.
  EXPECT_EQ(picture.height(), 305);
  EXPECT_EQ(picture.pixel(10, 10), 0xFF112233u);
  EXPECT_EQ(picture.pixel(10, 110), 0xFF445566u);
  EXPECT_EQ(picture.pixel(600 - 100, 20), 0xFFFFFFFFu) << "the logo in the top right corner";
  // The wider of diagram and chart is shrunk to the other, keeping its aspect.
  const QImage narrow = TSharePicture::compose(
      {sharePlain(800, 100, 0xFF112233), sharePlain(400, 200, 0xFF445566), {}, {}, {}});
  EXPECT_EQ(narrow.width(), 400);
  // 800 × 100 brought down to a width of 400 is 50 high, so 255 in all.
  EXPECT_EQ(narrow.height(), 50 + 200 + 5);
  // With a map: its band below, scaled to the picture's width.
  const QImage withMap = TSharePicture::addMap(picture, sharePlain(1200, 400, 0xFF00FF00));
  // 1200 × 400 at a width of 600 is 200 high, giving 510. The next check reads the very last row,
  // so the 5 extra rows can't lie below the map.
  EXPECT_EQ(withMap.height(), 305 + 200 + 5);
  EXPECT_EQ(withMap.pixel(5, withMap.height() - 1), 0xFF00FF00u);
}

TEST(SharePicture, ZonePicturesBesideTheChart) {
  const QImage picture = TSharePicture::compose({sharePlain(1000, 100, 0xFF112233), sharePlain(600, 200, 0xFF445566),
                                                 sharePlain(100, 200, 0xFFAA0000), std::nullopt, {}});
  // c = 600 + 100 + 5 < 1000: the diagram comes down to 705.
  EXPECT_EQ(picture.width(), 705);
  // The chart ends at x = 600 and the zone picture is 100 wide, so x = 650 hits it whichever side
  // of it the 5 spare columns are on.
  EXPECT_EQ(picture.pixel(650, picture.height() - 10), 0xFFAA0000u);
}

TEST(SharePicture, TransparentLabelPhotoBecomesWhite) {
  QImage photo = sharePlain(4, 2, 0x00000000);
  photo.setPixel(1, 1, 0xFF0000FF);
  photo.setPixel(2, 1, 0x00FFFFFF);  // transparent but not black: kept
  const QImage white = TSharePicture::whitenTransparentPixels(photo);
  // Only the exact value 0x00000000 is replaced; testing alpha alone would also change the pixel
  // at (2, 1).
  EXPECT_EQ(white.pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(white.pixel(1, 1), 0xFF0000FFu);
  EXPECT_EQ(white.pixel(2, 1), 0x00FFFFFFu);
  const QImage titled = TSharePicture::addTitle(sharePlain(600, 300, 0xFF272727), "Ride - 01.05.2024",
                                                "powered by spindora.example");
  // The title must add rows rather than cover the ride: the picture's own rows end at 299, so row
  // 302 belongs to the strip.
  EXPECT_GT(titled.height(), 300);
  EXPECT_EQ(titled.pixel(599, 302), 0xFFFFFFFFu) << "the strip is white";
}

TEST(SharePicture, JpegIsReadByFfprobe) {
  QTemporaryDir dir;
  const QString file = TSharePicture::pictureName(dir.path() + "/ride.sptt");
  EXPECT_TRUE(file.endsWith("/ride.jpeg"));
  ASSERT_TRUE(sharePlain(320, 200, 0xFF336699).save(file, "JPEG"));
  QProcess probe;
  // An independent decoder confirms format and size; ffprobe reports a JPEG's codec as mjpeg. It
  // has to be on the PATH, otherwise the wait below fails the test.
  probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", file});
  ASSERT_TRUE(probe.waitForFinished(60000));
  EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), "mjpeg,320,200");
}

// A port nobody listens on right now.
quint16 shareFreePort() {
  // Port 0 lets the system choose. The listener closes when probe goes out of scope, so the number
  // returned can be bound by the FTP server or used as an address that refuses connections.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

class ShareUploadTest : public ::testing::Test {
protected:
  void TearDown() override {
    // Tests that never called startFtp() have nothing to stop. The wait after kill() lets the
    // process end before its QProcess and the folder it serves are destroyed.
    if (server.state() != QProcess::NotRunning) {
      server.kill();
      server.waitForFinished(10000);
    }
  }
  // pyftpdlib on a free port with one writable account.
  bool startFtp() {
    port = shareFreePort();
    server.start("/usr/bin/python3", {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(port), "-w", "-d",
                                      site.path(), "-u", "rider", "-P", "s3cret-Pass"});
    if (!server.waitForStarted(10000)) return false;
    // A started process is not yet a listening one, so connections are tried, up to 500 ms each,
    // until one is accepted or 30 s are over.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
      QTcpSocket probe;
      probe.connectToHost(QHostAddress::LocalHost, port);
      if (probe.waitForConnected(500)) return true;
      if (server.state() == QProcess::NotRunning) return false;
    }
    return false;
  }
  // site is the server's root, local holds the file to send; kept apart, a file found in site can
  // only have come through the upload.
  QTemporaryDir site, local;
  QProcess server;
  quint16 port = 0;
};

TEST_F(ShareUploadTest, ReachesTheFtpServerByteForByte) {
  LogCapture log;
  ASSERT_TRUE(startFtp()) << server.readAllStandardError().toStdString();
  const QString file = local.path() + "/ride.jpeg";
  ASSERT_TRUE(sharePlain(64, 48, 0xFF336699).save(file, "JPEG"));
  const TShareUploadResult result = TShareUpload::upload(
      file, {QString("ftp://127.0.0.1:%1/").arg(port), "rider", "s3cret-Pass", "https://results.example/"});
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_TRUE(result.remoteName.endsWith(".jpeg"));
  // The link is built from the fourth setting plus "trainingResults/", while the file itself lies
  // directly in the FTP root under remoteName.
  EXPECT_EQ(result.link, "https://results.example/trainingResults/" + result.remoteName);
  QFile sent(file), received(site.path() + "/" + result.remoteName);
  ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
  ASSERT_TRUE(received.open(QIODevice::ReadOnly));
  EXPECT_EQ(received.readAll(), sent.readAll());
  EXPECT_FALSE(log.text().contains("s3cret-Pass"));
}

TEST_F(ShareUploadTest, RefusedUploadGivesTheErrorAndNoLink) {
  LogCapture log;
  const QString file = local.path() + "/ride.jpeg";
  ASSERT_TRUE(sharePlain(8, 8, 0xFF336699).save(file, "JPEG"));
  // shareFreePort() has already closed its listener, so the connection itself is refused.
  const TShareUploadResult result = TShareUpload::upload(
      file, {QString("ftp://127.0.0.1:%1/").arg(shareFreePort()), "rider", "s3cret-Pass", "https://results.example/"});
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.isEmpty());
  EXPECT_TRUE(result.link.isEmpty());
  EXPECT_TRUE(log.text().contains("shareSocial not possible: "));
  EXPECT_FALSE(log.text().contains("s3cret-Pass"));
  // A wrong password is refused too.
  ASSERT_TRUE(startFtp());
  // Here the server does answer, so this covers a failed login instead of a failed connection.
  EXPECT_FALSE(TShareUpload::upload(file, {QString("ftp://127.0.0.1:%1/").arg(port), "rider", "wrong", "x"}).ok);
}

// Without the network module the upload fails with the module's reason,
// gives no link and logs no password; the running FTP site gets nothing.
TEST_F(ShareUploadTest, WithoutTheNetworkModuleTheUploadSaysWhy) {
  LogCapture log;
  ASSERT_TRUE(startFtp()) << server.readAllStandardError().toStdString();
  const QString file = local.path() + "/ride.jpeg";
  ASSERT_TRUE(sharePlain(8, 8, 0xFF336699).save(file, "JPEG"));
  // An empty folder as the only place to look for modules. Server and login are good, so the
  // failure can only come from the missing module.
  QTemporaryDir noModules;
  TNetModuleAccess net({noModules.path()});
  const TShareUploadResult result = TShareUpload::upload(
      file, {QString("ftp://127.0.0.1:%1/").arg(port), "rider", "s3cret-Pass", "https://results.example/"}, net);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.error.contains("the network module is missing or broken")) << result.error.toStdString();
  EXPECT_TRUE(result.link.isEmpty());
  EXPECT_TRUE(log.text().contains("shareSocial not possible: No connection to the internet possible"));
  EXPECT_FALSE(log.text().contains("s3cret-Pass"));
  EXPECT_TRUE(QDir(site.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
