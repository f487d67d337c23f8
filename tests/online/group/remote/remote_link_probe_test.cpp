// The companion's first steps against a manager set up as the program sets
// up its own: the tether-probe finds it, pairs with the installation's
// password read from the stored configuration, and is refused with another.
#include "foundation/config_list.h"
#include "foundation/format_settings.h"
#include "online/group/remote/remote_link_start.h"
#include "online/group/tether/tethering_manager.h"
#include "run_program.h"
#include "tether_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A configuration file holding a fresh installation password.
QString storedConfiguration(const QString& file, QString& password) {
  TConfigList config;
  bool changed = false;
  password = TRemoteLinkStart::installationPassword(config, changed);
  config.saveAs(file, nullptr, nullptr, TAppFormats::myFormatSettings());
  return file;
}

TEST(RemoteLinkProbeTest, TheProbePairsWithTheInstallationPasswordOnly) {
  tethertest::TNetworkScope scope;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString password;
  QString otherPassword;
  const QString right = storedConfiguration(dir.path() + "/right.cfg", password);
  const QString wrong = storedConfiguration(dir.path() + "/wrong.cfg", otherPassword);
  ASSERT_NE(password, otherPassword);

  TTetheringManager manager("FMXManager");
  manager.SetEnabled(false);
  manager.SetText("Spindora_TetheringManager");
  manager.SetAllowedAdapters("Network");
  manager.SetPassword(password);
  manager.CreateAdapters();
  // Events are set before the manager's threads run.
  std::atomic<int> paired{0};
  std::atomic<int> refused{0};
  manager.OnPairedFromLocal = [&](TTetheringManager*, const TTetheringManagerInfo&) { ++paired; };
  manager.OnAuthErrorFromLocal = [&](TTetheringManager*, const QString&) { ++refused; };
  manager.SetEnabled(true);
  ASSERT_TRUE(manager.Enabled());

  struct TCase {
    const char* name;
    QString config;
    int exitCode;
    QString said;
  };
  const TCase cases[] = {{"right password", right, 0, "paired"},
                         {"wrong password", wrong, 1, "pairing refused"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString ports = QString::number(scope.first()) + "-" + QString::number(scope.last());
    // A plain fork: see run_program.h. The manager's events wait for this
    // thread, which the probe's run does not serve: they are counted after.
    // The probe listens for the whole wait: long enough for a manager on a
    // machine loaded by other tests to answer.
    const TRun probe = run(TETHER_PROBE_PATH, {"--host", "127.0.0.1", "--ports", ports, "--wait",
                                               "4000", "--pair", "--config", c.config});
    EXPECT_EQ(probe.exitCode, c.exitCode) << probe.out.toStdString();
    EXPECT_TRUE(probe.out.contains("pairing with \"Spindora_TetheringManager\" id " +
                                   manager.Identifier()))
        << probe.out.toStdString();
    EXPECT_TRUE(probe.out.contains(c.said)) << probe.out.toStdString();
    EXPECT_FALSE(probe.out.contains(password));
  }
  EXPECT_TRUE(tethertest::waitUntil([&] { return paired.load() == 1 && refused.load() == 1; }));
}

}  // namespace
