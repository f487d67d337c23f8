#include "media/engine/av_error.h"
#include "media/engine/av_player.h"
#include "media/engine/media_engine.h"
#include "media/module/media_module.h"
#include "platform/audio/mic_backend.h"
#include "foundation/mlog.h"
#include "platform/ant/ant_stick_receiver.h"
#include "platform/modules/device_modules.h"
#include "platform/modules/module_loader.h"
#include "platform/modules/net_module.h"
#include "platform/modules/web_module.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <stdexcept>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The lines of the connections' log written while run runs.
template <class F>
QString connectionsLogOf(F run) {
  mlog::connectionsMemoActive = true;
  mlog::connectionsPageActive = true;
  mlog::takeConnectionsMemoLines();
  run();
  const QString lines = mlog::takeConnectionsMemoLines().join('\n');
  mlog::connectionsMemoActive = false;
  mlog::connectionsPageActive = false;
  return lines;
}

// Made up for the tests; not the ANT+ network key.
const TAntNetworkKey kTestKey{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};

// Records what reaches it.
class TEventCount : public IBleListener {
public:
  void onDeviceDiscovered(TBleDevice*) override { ++events; }
  void onCharacteristicRead(TBleDevice*, TBleCharacteristic*, int, const QByteArray&) override { ++events; }
  void onCharacteristicWrite(TBleDevice*, TBleCharacteristic*, int) override { ++events; }
  void onDescriptorRead(TBleDevice*, TBleDescriptor*, int, const QByteArray&) override { ++events; }
  void onDisconnected(TBleDevice*) override { ++events; }
  void onServicesDiscovered(TBleDevice*, const std::vector<TBleService*>&) override { ++events; }
  int events = 0;
};

}  // namespace

// A module that is not there, or not a library, gives no entry and says
// why; it is not looked for again.
TEST(ModuleLoader, MissingOrBrokenModuleGivesItsReason) {
  QTemporaryDir empty, broken;
  ASSERT_NO_FATAL_FAILURE(writeFile(broken.filePath("spindora-web.so"), "not a library"));
  struct TCase {
    const char* name;
    QStringList folders;
    QString reasonHas;
  } cases[] = {
      {"no folder", {}, "spindora-web.so not found"},
      {"an empty folder", {empty.path()}, empty.path()},
      {"a file that is no library", {empty.path(), broken.path()}, broken.filePath("spindora-web.so")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TModuleLoader loader("spindora-web.so", c.folders);
    EXPECT_EQ(webModuleFrom(loader), nullptr);
    EXPECT_TRUE(loader.tried());
    EXPECT_TRUE(loader.error().contains(c.reasonHas)) << loader.error().toStdString();
    EXPECT_TRUE(loader.path().isEmpty());
    EXPECT_EQ(loader.resolve(kWebModuleEntry), nullptr);
  }
}

// The build's web module loads from its folder, found after a folder
// without it, and refuses a program of another version.
TEST(ModuleLoader, BuiltWebModuleLoads) {
  QTemporaryDir empty;
  TModuleLoader loader("spindora-web.so", {empty.path(), BUILT_MODULE_DIR});
  auto entry = reinterpret_cast<TWebModuleEntry>(loader.resolve(kWebModuleEntry));
  ASSERT_NE(entry, nullptr) << loader.error().toStdString();
  EXPECT_EQ(loader.path(), QString(BUILT_MODULE_DIR "/spindora-web.so"));
  EXPECT_NE(entry(kWebModuleVersion), nullptr);
  EXPECT_EQ(entry(kWebModuleVersion + 1), nullptr);
  EXPECT_EQ(loader.resolve("noSuchEntry"), nullptr);
  EXPECT_TRUE(loader.error().contains("noSuchEntry")) << loader.error().toStdString();
}

// The environment's folder replaces the folders the program would look in.
TEST(ModuleLoader, EnvironmentChoosesTheFolder) {
  qputenv("SPINDORA_MODULE_DIR", "/opt/elsewhere");
  EXPECT_EQ(TModuleLoader::defaultFolders(), QStringList{"/opt/elsewhere"});
  qunsetenv("SPINDORA_MODULE_DIR");
  EXPECT_TRUE(TModuleLoader::defaultFolders().contains(BUILT_MODULE_DIR));
}

// The build's media module: its entry refuses another version, and the
// engine it gives makes players, measures files and draws the SDL view,
// failing with FFmpeg's reason on a file that is not there.
TEST(ModuleLoader, BuiltMediaModuleGivesTheEngine) {
  TModuleLoader loader("spindora-media.so", {BUILT_MODULE_DIR});
  auto entry = reinterpret_cast<TMediaModuleEntry>(loader.resolve(kMediaModuleEntry));
  ASSERT_NE(entry, nullptr) << loader.error().toStdString();
  EXPECT_EQ(entry(kMediaModuleVersion + 1), nullptr);
  IMediaModule* module = entry(kMediaModuleVersion);
  ASSERT_NE(module, nullptr);
  IMediaEngine& engine = module->engine();
  EXPECT_EQ(&engine, &entry(kMediaModuleVersion)->engine());
  EXPECT_NE(engine.createFrameRenderer(), nullptr);
  EXPECT_NE(module->createMicBackend(), nullptr);

  QTemporaryDir folder;
  const QString missing = folder.filePath("missing.mp4");
  try {
    engine.probeSeconds(missing);
    ADD_FAILURE() << "a missing file was measured";
  } catch (const std::runtime_error& error) {
    EXPECT_STRNE(strstr(error.what(), "Failed to open the file"), nullptr) << error.what();
  }
  std::unique_ptr<TAVPlayer> player = engine.createPlayer("Test");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->name(), "Test");
  EXPECT_THROW(player->OpenMovie(missing, false, true), EAVError);
}

// Without the network module every request fails with the module's reason
// instead of reaching the network, and nothing is written; the module is
// looked for once.
TEST(NetModule, MissingModuleFailsEveryRequestWithItsReason) {
  QTemporaryDir empty, folder;
  TNetModuleAccess net({empty.path()});
  const QString reason = "network module is missing or broken (spindora-net.so not found in " + empty.path();

  QByteArray body;
  const THttpFetchResult fetched = TModuleHttpFetch(net).get("http://127.0.0.1:1/version.xml", body, {});
  EXPECT_FALSE(fetched.ok);
  EXPECT_TRUE(fetched.error.contains(reason)) << fetched.error.toStdString();
  EXPECT_TRUE(body.isEmpty());

  TMailServer server;
  server.host = "127.0.0.1";
  server.port = 1;
  server.account = "rider@example.org";
  server.password = "s3cret-Pass";
  TMailMessage message;
  message.fromAddress = message.to = "rider@example.org";
  const TMailResult mailed = TModuleMailTransport(net).send(server, message);
  EXPECT_FALSE(mailed.sent);
  EXPECT_TRUE(mailed.completed.isEmpty());
  EXPECT_TRUE(mailed.errorMessage.contains(reason)) << mailed.errorMessage.toStdString();
  EXPECT_FALSE(mailed.errorMessage.contains("s3cret"));

  const QString picture = folder.filePath("result.jpeg");
  ASSERT_NO_FATAL_FAILURE(writeFile(picture, "jpeg"));
  const TFileUploadResult sent =
      uploadFileThroughModule({picture, "ftp://127.0.0.1:1/result.jpeg", "rider", "s3cret-Pass"}, net);
  EXPECT_FALSE(sent.ok);
  EXPECT_TRUE(sent.error.contains(reason)) << sent.error.toStdString();
  EXPECT_EQ(net.module(), nullptr);
}

// The build's network module: its entry refuses another version, and its
// clients are libcurl's (a refused connection gives the transfer's own
// reason, not the missing module's).
TEST(NetModule, BuiltModuleGivesTheCurlClients) {
  TModuleLoader loader("spindora-net.so", {BUILT_MODULE_DIR});
  auto entry = reinterpret_cast<TNetModuleEntry>(loader.resolve(kNetModuleEntry));
  ASSERT_NE(entry, nullptr) << loader.error().toStdString();
  EXPECT_EQ(entry(kNetModuleVersion + 1), nullptr);
  ASSERT_NE(entry(kNetModuleVersion), nullptr);

  TNetModuleAccess net({BUILT_MODULE_DIR});
  QByteArray body;
  const THttpFetchResult fetched = TModuleHttpFetch(net).get("http://127.0.0.1:1/version.xml", body, {});
  EXPECT_FALSE(fetched.ok);
  EXPECT_FALSE(fetched.error.isEmpty());
  EXPECT_FALSE(fetched.error.contains("module")) << fetched.error.toStdString();
  EXPECT_TRUE(net.error().isEmpty());

  QTemporaryDir folder;
  const TFileUploadResult unreadable =
      uploadFileThroughModule({folder.filePath("none.jpeg"), "ftp://127.0.0.1:1/x.jpeg", "rider", "pw"}, net);
  EXPECT_FALSE(unreadable.ok);
  EXPECT_TRUE(unreadable.error.contains("cannot read")) << unreadable.error.toStdString();
}

// Without the Bluetooth module the adapter counts as absent, every request
// is refused and the connections' log says why; the module's backend is not
// made before the adapter is wanted.
TEST(BluetoothModule, MissingModuleMeansNoAdapterAndSaysWhy) {
  QTemporaryDir empty;
  auto access = bluetoothModuleIn({empty.path()});
  TModuleBleBackend backend(*access, 2000);
  TEventCount listener;
  backend.setListener(&listener);
  EXPECT_FALSE(backend.loaded());
  EXPECT_EQ(access->error(), "") << "nothing looked for before the adapter is wanted";
  const QString log = connectionsLogOf([&] {
    EXPECT_EQ(backend.adapterState(), TBleAdapterState::noAdapter);
    EXPECT_FALSE(backend.isEnabled());
    EXPECT_FALSE(backend.setEnabled(true));
    EXPECT_FALSE(backend.startScan(1000, {}));
    backend.cancelScan();
    backend.refreshCache();
    EXPECT_EQ(backend.device("AA:BB:CC:DD:EE:FF"), nullptr);
    EXPECT_FALSE(backend.subscribe(nullptr, nullptr));
    EXPECT_FALSE(backend.read(nullptr, nullptr));
    EXPECT_FALSE(backend.write(nullptr, nullptr, "x", true));
  });
  EXPECT_FALSE(backend.loaded());
  EXPECT_EQ(log.count("the Bluetooth module is missing or broken (spindora-bluetooth.so not found"), 1) << log.toStdString();
  EXPECT_EQ(listener.events, 0);
  backend.setListener(nullptr);
}

// The build's Bluetooth module gives Qt Bluetooth's backend, made at the
// first request for the adapter; its entry refuses another version.
TEST(BluetoothModule, BuiltModuleMakesTheBackendWhenTheAdapterIsWanted) {
  TModuleLoader loader("spindora-bluetooth.so", {BUILT_MODULE_DIR});
  auto entry = reinterpret_cast<TBluetoothModuleEntry>(loader.resolve(kBluetoothModuleEntry));
  ASSERT_NE(entry, nullptr) << loader.error().toStdString();
  EXPECT_EQ(entry(kBluetoothModuleVersion + 1), nullptr);
  ASSERT_NE(entry(kBluetoothModuleVersion), nullptr);

  auto access = bluetoothModuleIn({BUILT_MODULE_DIR});
  TModuleBleBackend backend(*access, 2000);
  EXPECT_EQ(backend.backendName(), "QtBluetooth");
  EXPECT_FALSE(backend.loaded());
  backend.refreshCache();
  EXPECT_TRUE(backend.loaded());
  EXPECT_EQ(backend.device("AA:BB:CC:DD:EE:FF"), nullptr);
}

// Without the ANT module the stick's start fails cleanly, saying why, and no
// reader runs; with the build's module the stick is simply not there.
TEST(AntModule, StickStartFailsCleanlyWithOrWithoutTheModule) {
  QTemporaryDir empty;
  struct TCase {
    const char* name;
    QStringList folders;
    bool loads;
  } cases[] = {
      {"missing", {empty.path()}, false},
      {"built", {BUILT_MODULE_DIR}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto access = antModuleIn(c.folders);
    TAntStickReceiver receiver(std::make_unique<TModuleAntTransport>(*access), kTestKey);
    const QString log = connectionsLogOf([&] { EXPECT_FALSE(receiver.initANTplus()); });
    EXPECT_FALSE(receiver.readerRunning());
    EXPECT_EQ(receiver.getHRMCount(), 0);
    EXPECT_FALSE(receiver.closeANTplus());
    EXPECT_EQ(access->module() != nullptr, c.loads) << access->error().toStdString();
    EXPECT_EQ(log.contains("the ANT module is missing or broken (spindora-ant.so not found"), !c.loads)
        << log.toStdString();
  }
}

// What the engine needs before it starts (the program: the shared OpenGL
// context) is made once, right before the first attempt to load the
// module, and not before the program wants a web view.
TEST(WebModule, TheStepBeforeTheLoadRunsOnceAtTheFirstWish) {
  QTemporaryDir empty;
  qputenv("SPINDORA_MODULE_DIR", empty.path().toUtf8());
  int before = 0;
  setBeforeWebModuleLoad([&before] { ++before; });
  EXPECT_EQ(before, 0);
  EXPECT_EQ(webModule(), nullptr);
  EXPECT_EQ(before, 1);
  EXPECT_TRUE(webModuleError().contains("spindora-web.so")) << webModuleError().toStdString();
  EXPECT_EQ(webModule(), nullptr);
  EXPECT_EQ(before, 1) << "tried once";
  setBeforeWebModuleLoad({});
  qunsetenv("SPINDORA_MODULE_DIR");
}
