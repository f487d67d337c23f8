#pragma once
// Shared pieces of the shell tests: a start in temporary folders with a fixed
// clock, the log as messages, readable Qt texts in failure messages.

#include "qt_print.h"
#include "app/shell/shell_context.h"
#include "app/shell/startup_controller.h"
#include "foundation/config_list.h"
#include "foundation/mlog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>


inline bool anyStartsWith(const QStringList& lines, const QString& prefix) {
  for (const QString& line : lines)
    if (line.startsWith(prefix)) return true;
  return false;
}

// Writes a configuration file with the given keys.
inline void writeConfig(const QString& file,
                        std::initializer_list<std::pair<QString, QString>> entries) {
  TConfigList list;
  for (const auto& [key, value] : entries) list.storeStringValue(key, value);
  list.saveAs(file, nullptr, nullptr, TAppFormats::myFormatSettings());
  QFile::remove(file + ".bak");
}

// A program start in a temporary folder: "install/" holds the program,
// "home/Documents/Spindora/" is the default data root, "registry.ini" keeps
// "iniPath". The clock stands at 15 January 2024, 09:30.
class ShellStart : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(install());
    environment.programFile = install() + "spindora";
    environment.installationFolder = install();
    environment.defaultDataRoot = dataRoot();
    environment.registryFile = dir.path() + "/registry.ini";
    environment.clock = [] { return QDateTime(QDate(2024, 1, 15), QTime(9, 30, 12)); };
  }
  void TearDown() override { mlog::prepareFree(); }

  QString install() const { return dir.path() + "/install/"; }
  QString dataRoot() const { return dir.path() + "/home/Documents/Spindora/"; }
  QString logFile() const { return context.folders.appPathRef + "logs/20240115_0930_Spindora.log"; }
  QStringList log() const { return logMessages(logFile()); }

  TStartupController& startup() {
    if (!controller) controller = std::make_unique<TStartupController>(TStartupServices::of(context), environment);
    return *controller;
  }
  // FormCreate and initTool on a 1920 x 1080 display.
  void startFully() {
    ASSERT_TRUE(startup().FormCreate());
    TDisplayFacts display;
    display.workArea = QSize(1920, 1080);
    startup().initTool(display);
  }

  QTemporaryDir dir;
  TStartEnvironment environment;
  TShellContext context;
  std::unique_ptr<TStartupController> controller;
};
