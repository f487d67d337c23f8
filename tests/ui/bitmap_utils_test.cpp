// Bitmaps from Base64, screenshots into files and Base64, the embedded
// typeface, and the phone-mode probe.

#include "foundation/convert_error.h"
#include "foundation/file_utils.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "test_files.h"
#include "ui/bitmap_utils.h"
#include "ui/default_font.h"
#include "ui/my_device_info.h"

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Encodes the image as PNG in memory. QBuffer writes straight into bytes, so the data is complete
// as soon as save returns, without closing the buffer. The Base64 text comes out as one line.
QString pngBase64(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return QString::fromLatin1(bytes.toBase64());
}

// The sides differ, so swapped width and height would show up in the size checks, and the single
// colour lets one pixel stand for the whole picture.
QImage redImage() {
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(Qt::red);
  return image;
}

TEST(BitmapUtils, Base64ToBitmap) {
  EXPECT_FALSE(TBitmapUtils::base64ToBitmap("").has_value());
  EXPECT_FALSE(TBitmapUtils::base64ToFNCBitmap("").has_value());
  // Base64, but no image: nothing, no failure.
  EXPECT_FALSE(TBitmapUtils::base64ToBitmap("aGVsbG8gd29ybGQ=").has_value());
  // Not Base64 at all: the decoder's error reaches the caller.
  EXPECT_THROW(TBitmapUtils::base64ToBitmap("not*base64!"), EConvertError);

  QString text = pngBase64(redImage());
  // PNG data of this picture gives far more than 20 characters, so the break falls inside the
  // text, and the decoder has to skip it.
  text.insert(20, "\r\n");  // stored texts may carry line breaks
  const auto image = TBitmapUtils::base64ToBitmap(text);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->size(), QSize(4, 3));
  EXPECT_EQ(image->pixelColor(1, 1), QColor(Qt::red));
  const auto pixmap = TBitmapUtils::base64ToFNCBitmap(text);
  ASSERT_TRUE(pixmap.has_value());
  EXPECT_EQ(pixmap->size(), QSize(4, 3));
}

// Gives each test a temporary folder, removed afterwards, and a widget to take shots of. The
// widget is 200 by 100, so a correct thumbnail is half as high as it is wide.
class ScreenshotTest : public testing::Test {
protected:
  // A failed ASSERT here keeps the test body from running, so no test writes into a folder that
  // could not be made.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    chart.setFixedSize(200, 100);
    chart.setStyleSheet("background: #336699;");
    chart.setAutoFillBackground(true);
  }
  QTemporaryDir dir;
  QLabel chart;
};

TEST_F(ScreenshotTest, ThumbnailOnlyWhenNarrowerThanTheShot) {
  struct TCase {
    double maxWidth;
    QSize size;
  };
  // A limit shrinks the shot only when it lies between 0 and the widget's width: 50 gives 50 x 25,
  // since 100 * 50 / 200 = 25. Both 0 and -1 leave the full size, and 500 does not enlarge it.
  const std::vector<TCase> cases = {
      {0, {200, 100}}, {50, {50, 25}}, {199.5, {200, 100}},  // Round(199.5) = 200 (half to even)
      {200, {200, 100}}, {500, {200, 100}}, {-1, {200, 100}},
  };
  for (const TCase& c : cases) {
    // The limit is part of the file name, so a case cannot pass by reading the picture an earlier
    // case left behind.
    const QString file = dir.filePath(QString("shot%1.png").arg(c.maxWidth));
    TBitmapUtils::takeScreenshot(file, &chart, c.maxWidth);
    EXPECT_EQ(QImage(file).size(), c.size) << c.maxWidth;
  }
  // The format follows the extension.
  const QString jpeg = dir.filePath("shot.jpg");
  TBitmapUtils::takeScreenshot(jpeg, &chart, 0);
  // FF D8 are the bytes a JPEG file starts with; they prove the format itself changed, not just
  // the name.
  EXPECT_TRUE(readBytes(jpeg).startsWith("\xFF\xD8"));
  EXPECT_THROW(TBitmapUtils::takeScreenshot(dir.filePath("no/such/folder/x.png"), &chart, 0),
               EFileError);
}

TEST_F(ScreenshotTest, ScreenshotToBase64KeepsOnlyTheText) {
  const QString file = dir.filePath("help.png");
  // The flag asks for the text file beside the returned text, and 100 is the width limit, hence
  // the 100 x 50 picture below.
  const QString text = TBitmapUtils::takeScreenshotToBase64(file, &chart, true, 100);
  // The picture file is only a step on the way to the text and is gone when the call returns.
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_FALSE(text.contains('\n'));
  const auto image = TBitmapUtils::base64ToBitmap(text);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->size(), QSize(100, 50));
  // The text file as the text-file writer makes it: BOM, text, CR LF.
  EXPECT_EQ(readBytes(file + ".txt"), "\xEF\xBB\xBF" + text.toLatin1() + "\r\n");

  // Without the flag the text is only returned, and no file is written for it.
  const QString other = dir.filePath("other.png");
  TBitmapUtils::takeScreenshotToBase64(other, &chart, false, 0);
  EXPECT_FALSE(QFile::exists(other + ".txt"));
  EXPECT_THROW(TBitmapUtils::getBase64(dir.filePath("missing.png")), EFileError);
}

TEST(DefaultFont, InterIsEmbeddedAndBecomesTheDefault) {
  QTemporaryDir dir;
  const QString logFile = dir.filePath("font.log");
  // The log is set up before the fonts are loaded, because a failed load shows itself both in the
  // return value and in a log line. That line is looked for only after prepareFree.
  mlog::init(TAppFormats::myFormatSettings(), logFile, "1010", false);
  EXPECT_EQ(TDefaultFont::GetDefaultFontFamilyName(), "Inter");
  EXPECT_EQ(TDefaultFont::GetDefaultFontSize(), 13.0f);
  EXPECT_TRUE(TDefaultFont::loadFont("SpindoraFont"));  // name without regard to case
  EXPECT_TRUE(QFontDatabase::families().contains("Inter"));
  EXPECT_FALSE(TDefaultFont::loadFont("NoSuchFont"));
  mlog::prepareFree();
  EXPECT_TRUE(QString::fromUtf8(readBytes(logFile))
                  .contains("-Info Error by loading font: resource NoSuchFont not found"));

  // install changes the font of the whole application, so the old one is kept and put back for the
  // tests that follow. The label is made after install in order to pick up the new default.
  const QFont before = QApplication::font();
  TDefaultFont::install();
  QLabel label("Watt");
  EXPECT_EQ(QFontInfo(label.font()).family(), "Inter");  // really resolved, not a fallback
  EXPECT_EQ(label.font().pixelSize(), 13);
  QApplication::setFont(before);
}

TEST(MyDeviceInfo, TheDesktopIsNoPhone) {
  QTemporaryDir dir;
  const QString logFile = dir.filePath("device.log");
  mlog::init(TAppFormats::myFormatSettings(), logFile, "1010", false);
  QWidget form;
  EXPECT_FALSE(TMyDeviceInfo::isPhoneMode(&form, TAppFormats::myFormatSettings()));
  mlog::prepareFree();
  // The screen may stand either way on the machine running the test, so the expected log text is
  // built from its real orientation. Both landscape values count as landscape, the rest as
  // portrait.
  const Qt::ScreenOrientation o = form.screen()->orientation();
  const bool landscape = o == Qt::LandscapeOrientation || o == Qt::InvertedLandscapeOrientation;
  EXPECT_TRUE(QString::fromUtf8(readBytes(logFile))
                  .contains(QString("-Info Display: Desktop ") +
                            (landscape ? "(landscape) " : "(portrait) ")));
}

}  // namespace
