/*
 * Finds a shared library in a list of folders, loads it once and looks up functions in it.
 * resolve() first runs load(), whose first outcome is final, then asks the library for the
 * function. No lock guards this state, so callers on several threads must serialise their calls.
 */
#include "platform/modules/module_loader.h"

#include "foundation/mlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

TModuleLoader::TModuleLoader(QString fileName, QStringList folders)
    : fileName_(std::move(fileName)), folders_(std::move(folders)) {}

// The library object goes, the module stays mapped (QLibrary unloads only
// on unload()).
TModuleLoader::~TModuleLoader() { delete library_; }

QStringList TModuleLoader::defaultFolders() {
  const QString chosen = qEnvironmentVariable("SPINDORA_MODULE_DIR");
  if (!chosen.isEmpty()) return {chosen};
  QStringList folders;
  // applicationDirPath() needs the application object; without one this folder is left out.
  if (QCoreApplication::instance())
    folders << QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../lib/spindora");
#ifdef SPINDORA_MODULE_BUILD_DIR
  folders << QStringLiteral(SPINDORA_MODULE_BUILD_DIR);
#endif
  folders.removeDuplicates();
  return folders;
}

bool TModuleLoader::load() {
  if (tried_) return library_ != nullptr;
  tried_ = true;
  for (const QString& folder : folders_) {
    const QString candidate = QDir(folder).filePath(fileName_);
    // Only a missing file moves the search to the next folder; a file that exists but fails to
    // load ends it.
    if (!QFileInfo::exists(candidate)) continue;
    auto library = std::make_unique<QLibrary>(candidate);
    // Makes an unresolved symbol fail the load here instead of at some later call into the module.
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) {
      error_ = library->errorString();
      mlog::error("Module " + fileName_ + " not loaded: " + error_);
      return false;
    }
    path_ = candidate;
    // Set only after a successful load, so a non-null library_ means loaded.
    library_ = library.release();
    mlog::info("Module loaded: " + path_);
    return true;
  }
  error_ = fileName_ + " not found in " + folders_.join(", ");
  mlog::error("Module " + fileName_ + " not loaded: " + error_);
  return false;
}

void* TModuleLoader::resolve(const char* entry) {
  if (!load()) return nullptr;
  void* function = reinterpret_cast<void*>(library_->resolve(entry));
  // The first failure's text is kept; a second missing function neither replaces nor logs it.
  if (!function && error_.isEmpty()) {
    error_ = path_ + " has no " + QString::fromLatin1(entry);
    mlog::error("Module " + fileName_ + " not usable: " + error_);
  }
  return function;
}
