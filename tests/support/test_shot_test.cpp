// The tests' screenshot writer: its files are PNGs that checkers of our own
// making play no part in proving: pngcheck reads every chunk, CRC and
// packed row, Qt's reader (libpng) decodes the pixels, and ImageMagick
// compares them with the library writer's file of the same picture.
#include "run_program.h"
#include "test_shot.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using sptest::TTestShot;

namespace {

// Flat runs of colour as on a window, and beside them pixels that change
// at every step, in every channel (alpha too where the format has it).
QImage picture(int width, int height, QImage::Format format) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(QColor(40, 44, 52));
  for (int y = 0; y < height; ++y)
    for (int x = width / 2; x < width; ++x)
      image.setPixel(x, y, qRgba((x * 37 + y * 11) & 255, (x * 5 + y * 91) & 255, (x ^ y) & 255,
                                 255 - ((x * 13 + y * 7) & 255)));
  QPainter painter(&image);
  painter.fillRect(QRect(1, 1, width / 3, height / 3), QColor(230, 120, 20));
  painter.end();
  return image.convertToFormat(format);
}

struct TShotCase {
  const char* name;
  QImage image;
  // What the file must decode to: the picture itself, or for a
  // premultiplied one its straight colours.
  QImage expected;
};

std::vector<TShotCase> shotCases() {
  std::vector<TShotCase> cases;
  for (const auto& [name, format] : {std::pair{"rgb32", QImage::Format_RGB32},
                                     std::pair{"argb32", QImage::Format_ARGB32},
                                     std::pair{"argb32_premultiplied", QImage::Format_ARGB32_Premultiplied},
                                     std::pair{"rgb888", QImage::Format_RGB888},
                                     std::pair{"grayscale8", QImage::Format_Grayscale8}}) {
    // Odd widths: rows whose byte count is no multiple of four; one pixel
    // wide: a row that is its own left edge.
    for (const QSize size : {QSize(37, 11), QSize(1, 5), QSize(301, 3)}) {
      const QImage image = picture(size.width(), size.height(), format);
      const QImage expected = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                           : QImage::Format_RGB32);
      cases.push_back({name, image, expected});
    }
  }
  return cases;
}

class TTestShotTest : public ::testing::Test {
protected:
  QString file(const QString& name) const { return dir.filePath(name + ".png"); }
  QTemporaryDir dir;
};

TEST_F(TTestShotTest, TheFileDecodesToTheSamePixelsAndPassesTheCheckers) {
  ASSERT_TRUE(dir.isValid());
  int index = 0;
  for (const TShotCase& c : shotCases()) {
    const QString name = QString("%1_%2x%3").arg(c.name).arg(c.image.width()).arg(c.image.height());
    SCOPED_TRACE(name.toStdString());
    const QString ours = file(QString("ours_%1").arg(index));
    const QString qts = file(QString("qt_%1").arg(index++));
    ASSERT_TRUE(TTestShot::save(c.image, ours));

    const QImage back(ours);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.hasAlphaChannel(), c.image.hasAlphaChannel());
    EXPECT_EQ(back.convertToFormat(c.expected.format()), c.expected);

    const TRun check = run("pngcheck", {ours});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();

    // ImageMagick against the library writer's file of the same picture.
    ASSERT_TRUE(c.image.save(qts, "PNG"));
    const TRun compare = run("compare", {"-metric", "AE", ours, qts, "null:"});
    EXPECT_EQ(compare.exitCode, 0) << compare.out.toStdString();
    EXPECT_EQ(compare.out.trimmed(), "0");
    const TRun identify = run("identify", {"-format", "%w %h %[channels]", ours}, false);
    EXPECT_EQ(identify.out, QString("%1 %2 %3")
                                .arg(c.image.width())
                                .arg(c.image.height())
                                .arg(c.image.hasAlphaChannel() ? "srgba" : "srgb"));
  }
}

// A window as large as the tests grab: many rows through the packer's
// buffer, which the small pictures never fill.
TEST_F(TTestShotTest, ALargeWindowPictureComesBackWhole) {
  const QImage image = picture(3440, 1440, QImage::Format_RGB32);
  ASSERT_TRUE(TTestShot::save(image, file("large")));
  EXPECT_EQ(QImage(file("large")).convertToFormat(QImage::Format_RGB32), image);
  const TRun check = run("pngcheck", {file("large")});
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
}

TEST_F(TTestShotTest, AFileThatCannotBeWrittenSaysWhichAndWhy) {
  const QImage image = picture(8, 8, QImage::Format_RGB32);
  // A folder that is not there, and one that is a file: neither can take
  // the picture, whoever runs the test (root writes into any folder).
  QFile plain(dir.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  for (const QString& target : {dir.filePath("missing/shot.png"), dir.filePath("plain/shot.png")}) {
    SCOPED_TRACE(target.toStdString());
    const QString failure = TTestShot::write(image, target);
    EXPECT_TRUE(failure.startsWith("cannot write the screenshot " + target + ": ")) << failure.toStdString();
    EXPECT_GT(failure.size(), QString("cannot write the screenshot " + target + ": ").size());
    const ::testing::AssertionResult saved = TTestShot::save(image, target);
    EXPECT_FALSE(saved);
    EXPECT_EQ(QString::fromStdString(saved.message()), failure);
    EXPECT_FALSE(QFile::exists(target));
  }
  // No picture at all (a grab of a widget without a size) is no file.
  EXPECT_EQ(TTestShot::write(QImage(), file("none")), "no picture to write to " + file("none"));
  EXPECT_FALSE(QFile::exists(file("none")));
}

}  // namespace
