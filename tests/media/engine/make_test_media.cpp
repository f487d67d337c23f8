// Makes the media tests' clips ahead of the tests (a build step), so that no
// test program forks the ffmpeg tool once its threads run: a fork then is
// not safe under ThreadSanitizer. Writes the stamp file given when all clips
// are there.
#include "test_media.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 64;
  testmedia::prepareAll();
  if (::testing::Test::HasFailure()) return 1;
  QFile stamp(QString::fromLocal8Bit(argv[1]));
  return stamp.open(QIODevice::WriteOnly) ? 0 : 1;
}
