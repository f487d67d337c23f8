// Files that may hold logins (the configuration files, above all the
// connections file with its platform tokens) are the user's alone from the
// moment they exist: a file created readable by others and narrowed later
// can be opened in between and read once it is written.

#include "foundation/config_list.h"
#include "foundation/file_utils.h"
#include "test_files.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The mode each file had when it was put in place, while watched.
struct TRenamed {
  std::string target;
  mode_t mode;
};
std::atomic<bool> watching{false};
std::mutex renamedLock;
std::vector<TRenamed>& renamed() {
  static std::vector<TRenamed> files;
  return files;
}

}  // namespace

namespace {

void noteMode(int dirfd, const char* path) {
  if (!watching.load()) return;
  struct stat info {};
  if (::fstatat(dirfd, path, &info, 0) != 0) return;
  std::lock_guard guard(renamedLock);
  renamed().push_back({path, info.st_mode & 0777});
}

template <class Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The program's own definitions come before the C library's (the test
// program exports them), so the writers' renames and links, Qt's included,
// pass here: each file put in place is looked at the moment it appears.
extern "C" int rename(const char* from, const char* to) {
  static auto real = next<int (*)(const char*, const char*)>("rename");
  const int result = real(from, to);
  if (result == 0) noteMode(AT_FDCWD, to);
  return result;
}
extern "C" int linkat(int fromFd, const char* from, int toFd, const char* to, int flags) {
  static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
  const int result = real(fromFd, from, toFd, to, flags);
  if (result == 0) noteMode(toFd, to);
  return result;
}

namespace {

class PrivateFileTest : public testing::Test {
protected:
  void SetUp() override {
    previousMask = ::umask(022);  // what most systems give a user's programs
    renamed().clear();
    watching = true;
  }
  void TearDown() override {
    watching = false;
    ::umask(previousMask);
  }
  static mode_t modeOf(const QString& file) {
    struct stat info {};
    return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
  }

  QTemporaryDir tmp;
  mode_t previousMask = 022;
};

TEST_F(PrivateFileTest, SettingsFilesTheirBackupsAndCrashCopiesAreNeverReadableByOthers) {
  const QString file = tmp.path() + "/Spindora.spcc";
  TConfigList connections;
  connections.storeStringValue("StravaBearer", "secret-token");
  const TFormatSettings settings = TAppFormats::makeMyFormatSettings(QLocale::c());
  connections.saveAs(file, nullptr, nullptr, settings);  // a new file
  connections.saveAs(file, nullptr, nullptr, settings);  // and its backup
  writeBytes(file, "<Spindora><Spin");
  TConfigList restored;
  restored.read(file);  // the crash copy and the restored file
  watching = false;

  std::vector<std::string> targets;
  for (const TRenamed& r : renamed()) {
    targets.push_back(r.target);
    EXPECT_EQ(r.mode & 077, 0u) << r.target << " was written with mode " << std::oct << r.mode;
  }
  for (const QString& name : {file, file + ".bak", file + ".crash"}) {
    EXPECT_EQ(modeOf(name), 0600u) << name.toStdString();
    EXPECT_NE(std::find(targets.begin(), targets.end(), name.toStdString()), targets.end())
        << name.toStdString() << " was not put in place whole";
  }
}

TEST_F(PrivateFileTest, AFailedPrivateWriteLeavesTheOldFileAndNoPartialOne) {
  const QString file = tmp.path() + "/Spindora.sptc";
  TFileUtils::writePrivateFile2(file, {"old"});
  EXPECT_EQ(readBytes(file), "\xEF\xBB\xBFold\r\n");
  EXPECT_THROW(TFileUtils::writePrivateFile2(tmp.path() + "/missing/x.sptc", {"new"}), EFileError);
  QDir().mkpath(tmp.path() + "/folder.sptc");
  EXPECT_THROW(TFileUtils::writePrivateFile2(tmp.path() + "/folder.sptc", {"new"}), EFileError);
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"Spindora.sptc"});
}

}  // namespace
