// Where the program's cloud is (service or embedded store), and the
// embedded store's file.

#include "foundation/config_list.h"
#include "foundation/scramble.h"
#include "online/cloud/cloud_settings.h"
#include "online/cloud/embedded_table_backend.h"
#include "qt_print.h"
#include "run_program.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The file's access bits as ls shows them (0600: the owner alone).
inline int modeOf(const QString& file) {
  struct stat info {};
  // The mask drops the file type bits, so 0100600 becomes 0600. A file that cannot be examined
  // gives -1, which equals no mode.
  return ::stat(qPrintable(file), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

TConfigList configOf(const QString& url, const QString& key) {
  TConfigList config;
  // A null argument leaves its entry out, which an empty string would not. The key is stored
  // scrambled because read undoes the scrambling: beef goes in and has to come out as beef.
  if (!url.isNull()) config.storeStringValue("CloudURL", url);
  if (!key.isNull()) config.storeStringValue("CloudKey", scrambleToHex(key, TCloudSettings::kKeyScramble));
  return config;
}

TEST(CloudSettingsTest, TheEnvironmentWinsOverTheConfiguration) {
  QTemporaryDir dir;
  const QString keyFile = dir.filePath("key");
  QFile file(keyFile);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The reader has to cut off the line feed, as the third case expects plain f00d. Closing the
  // file makes sure the bytes are written before they are read.
  file.write("f00d\n");
  file.close();
  struct TCase {
    const char* name;
    QString url, key;                // configuration
    QString envUrl, envKeyFile;      // environment
    QString expectedUrl, expectedKey;
    QString line;
  };
  // The configured service loses its trailing slash, and the folder /data/ does not lead to a
  // doubled one. In the third case both sources are filled, and the address as well as the key
  // must come from the environment.
  const TCase cases[] = {
      {"nothing: embedded", QString(), QString(), QString(), QString(), "", "",
       "Cloud: embedded store /data/SpindoraCloud.sqlite"},
      {"configured service", "https://cloud.example.org/", "beef", QString(), QString(),
       "https://cloud.example.org", "beef", "Cloud: service https://cloud.example.org"},
      {"environment over configuration", "https://cloud.example.org", "beef", "http://127.0.0.1:8650",
       keyFile, "http://127.0.0.1:8650", "f00d", "Cloud: service http://127.0.0.1:8650"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built empty and not from the system, so variables of the machine running the test cannot
    // decide a case.
    QProcessEnvironment env;
    if (!c.envUrl.isNull()) env.insert("SPINDORA_CLOUD_URL", c.envUrl);
    if (!c.envKeyFile.isNull()) env.insert("SPINDORA_CLOUD_KEY_FILE", c.envKeyFile);
    const TCloudSettings s = TCloudSettings::read(configOf(c.url, c.key), "/data/", env);
    EXPECT_EQ(s.serviceUrl, c.expectedUrl);
    EXPECT_EQ(s.key, c.expectedKey);
    EXPECT_EQ(s.startLine(), c.line);
    EXPECT_FALSE(s.startLine().contains("beef"));
  }
}

TEST(CloudSettingsTest, AnUnreadableKeyFileIsToldWithoutAKey) {
  QProcessEnvironment env;
  env.insert("SPINDORA_CLOUD_URL", "http://127.0.0.1:8650");
  env.insert("SPINDORA_CLOUD_KEY_FILE", "/nonexistent/key");
  // The configured beef is there to show that it does not step in when the named key file cannot
  // be read.
  const TCloudSettings s = TCloudSettings::read(configOf(QString(), "beef"), "/data", env);
  EXPECT_TRUE(s.key.isEmpty());
  EXPECT_TRUE(s.keyProblem.contains("/nonexistent/key"));
}

TEST(CloudSettingsTest, ContentComesFromTheServiceOrTheChosenServer) {
  QProcessEnvironment env;
  const TCloudSettings embedded = TCloudSettings::read(configOf(QString(), QString()), "/d", env);
  EXPECT_EQ(embedded.contentBaseUrl(), TCloudSettings::kDefaultContentHost);
  env.insert("SPINDORA_CLOUD_URL", "http://127.0.0.1:8650/");
  const TCloudSettings service = TCloudSettings::read(configOf(QString(), QString()), "/d", env);
  // The slash of the given address does not double when content/ is added. Below,
  // contentBaseAddress prefers its first argument, trimmed and closed with a slash, and takes the
  // second when the first is empty.
  EXPECT_EQ(service.contentBaseUrl(), "http://127.0.0.1:8650/content/");
  EXPECT_EQ(contentBaseAddress("", service.contentBaseUrl()), "http://127.0.0.1:8650/content/");
  EXPECT_EQ(contentBaseAddress(" https://mirror.example.org/files ", service.contentBaseUrl()),
            "https://mirror.example.org/files/");
}

TEST(CloudSettingsTest, TheReachabilityHostIsConfigurable) {
  QProcessEnvironment env;
  TConfigList config;
  EXPECT_EQ(TCloudSettings::read(config, "/d", env).internetCheckHost, "content.spindora.example.org");
  config.storeStringValue("InternetCheckHost", "127.0.0.1:8081");
  const TCloudSettings s = TCloudSettings::read(config, "/d", env);
  EXPECT_EQ(s.internetCheckHost, "127.0.0.1");
  EXPECT_EQ(s.internetCheckPort, 8081);
}

TEST(EmbeddedStoreTest, TheDataRootGainsAPrivateStoreWithTheTenTables) {
  QTemporaryDir dir;
  const QString file = dir.filePath("SpindoraCloud.sqlite");
  {
    // The block destroys the backend before the file is looked at from outside, by stat and by the
    // sqlite3 program.
    TEmbeddedTableBackend backend(file);
    ASSERT_TRUE(backend.opened()) << backend.error().toStdString();
    const TTableAnswer tables = backend.send({"GET", "/v1/tables", {}});
    EXPECT_EQ(tables.body.value("tables").toArray().size(), 10);
    // No key is asked of the program itself.
    EXPECT_EQ(backend.send({"POST", "/v1/connect", {}}).status, 200);
  }
  EXPECT_EQ(modeOf(file), 0600);
  // SQLite's internal tables begin with sqlite and are filtered out of the count.
  const TRun r = run("sqlite3", {"-batch", file,
                                 "SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%'"});
  EXPECT_EQ(r.out.trimmed(), "11");  // the ten and the keys
}

TEST(EmbeddedStoreTest, AStoreThatCannotBeOpenedFailsEveryRequestWithTheReason) {
  TEmbeddedTableBackend backend("/nonexistent/folder/SpindoraCloud.sqlite");
  EXPECT_FALSE(backend.opened());
  // Status 0 is no HTTP status, so a caller can tell this answer from one a service gave; the
  // reason stands in error.
  const TTableAnswer answer = backend.send({"POST", "/v1/connect", {}});
  EXPECT_EQ(answer.status, 0);
  EXPECT_TRUE(answer.error.contains("not open"));
}

}  // namespace
