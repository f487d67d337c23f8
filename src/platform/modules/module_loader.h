#pragma once
// Loads a module of the program (a shared library the program does not
// link) the first time it is wanted, and keeps it loaded until the end.
// The module is looked for in the program's module folder,
// "../lib/spindora" beside the program's own folder (the installation's
// layout and the build's), then in the build's module folder (for programs
// started from other folders, as the tests' copies of the program are).
// SPINDORA_MODULE_DIR names the one folder to look in instead.
// Main thread.

#include <QString>
#include <QStringList>

class QLibrary;

class TModuleLoader {
public:
  // fileName: the module's file name ("spindora-web.so"); folders: where to
  // look, in order.
  TModuleLoader(QString fileName, QStringList folders);
  ~TModuleLoader();
  TModuleLoader(const TModuleLoader&) = delete;
  TModuleLoader& operator=(const TModuleLoader&) = delete;

  // The folders of a program started now (the environment's choice first).
  static QStringList defaultFolders();

  // The exported function entry of the module, loading it on the first
  // call; nullptr with error() when the module or the function is missing.
  // A failed load is not tried again.
  void* resolve(const char* entry);
  bool tried() const { return tried_; }
  const QString& error() const { return error_; }
  // The file loaded (empty before or when none was found).
  const QString& path() const { return path_; }

private:
  bool load();

  QString fileName_;
  QStringList folders_;
  QLibrary* library_ = nullptr;  // never unloaded: the objects it made may outlive us
  bool tried_ = false;
  QString path_;
  QString error_;
};
