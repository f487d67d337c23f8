#pragma once
// The tests' screenshots: a lossless PNG written quickly. Qt's own writer
// lets libpng try every row filter on every row and pack the result
// tightly; on the window tests' large pictures that took a fifth of their
// programs' time. Here each row takes the Sub filter (a flat run of colour
// becomes zeros) and zlib packs the runs at its fastest level: files a
// little larger, written several times faster, the same pixels.

#include <QImage>
#include <QPixmap>
#include <QString>

#include <gtest/gtest.h>

namespace sptest {

class TTestShot {
public:
  // Writes the picture to the file as a PNG (8 bits a channel: RGB, or RGBA
  // when the picture has an alpha channel). Empty when written, otherwise
  // what failed, naming the file.
  static QString write(const QImage& picture, const QString& file);

  // For EXPECT_TRUE(TTestShot::save(window.grab(), file)): a failure says
  // why in the test's output.
  static ::testing::AssertionResult save(const QImage& picture, const QString& file);
  static ::testing::AssertionResult save(const QPixmap& picture, const QString& file);

  // The PNG file's bytes (for the writer's measurements).
  static QByteArray encode(const QImage& picture);
};

}  // namespace sptest
