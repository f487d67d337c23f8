#include "media/engine/av_error.h"
#include "media/engine/av_player.h"
#include "media/engine/media_engine.h"
#include "media/module/media_module.h"
#include "platform/audio/mic_backend.h"
#include "platform/modules/module_loader.h"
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
