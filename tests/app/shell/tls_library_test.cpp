/*
 * Checks a TLS loader whose version probe is injected, so both a failed and a successful load can
 * be played out: the probe runs once, and having tried to load is kept apart from TLS being
 * usable.
 */
#include "app/shell/tls_library.h"

#include "shell_test_support.h"

#include <thread>
#include <vector>

class TlsLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    mlog::init(TAppFormats::myFormatSettings(), file(), "1010", false);
  }
  void TearDown() override { mlog::prepareFree(); }
  QString file() const { return dir.path() + "/20240115_0930_Spindora.log"; }
  QTemporaryDir dir;
};

TEST_F(TlsLibraryTest, FailedLoadRaisesOnceAndLeavesTlsUnavailable) {
  int probes = 0;
  TTlsLibrary tls([&] {
    ++probes;
    return QString();
  });
  EXPECT_FALSE(tls.sslInited());
  try {
    tls.initSSL();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unable to initialise OpenSSL");
  }
  // The failed attempt counts as made, so this call returns quietly without probing again; a
  // caller learns of the failure from available(), not from sslInited().
  EXPECT_NO_THROW(tls.initSSL());
  EXPECT_EQ(probes, 1);
  EXPECT_TRUE(tls.sslInited());
  EXPECT_FALSE(tls.available()) << "TLS users must refuse, never go plain";
}

TEST_F(TlsLibraryTest, LoadsOnceFromManyThreadsAndLogsItsVersion) {
  // Atomic because the probe runs on one of the four threads, whichever comes first.
  std::atomic<int> probes{0};
  TTlsLibrary tls([&] {
    ++probes;
    return QString("OpenSSL 3.0.11");
  });
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { tls.initSSL(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(probes.load(), 1);
  EXPECT_TRUE(tls.available());
  EXPECT_EQ(logMessages(file()), QStringList{"SSL-Version: OpenSSL 3.0.11"});
}
