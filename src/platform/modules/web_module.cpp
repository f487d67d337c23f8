/*
 * Makes one attempt to load the web module and keeps the outcome, so later calls get the same
 * pointer or nullptr. The loader, the hook and the result share one function-local static. Ask
 * webModuleError() only after webModule() has returned nullptr.
 */
#include "platform/modules/web_module.h"

#include "foundation/mlog.h"
#include "platform/modules/module_loader.h"

namespace {

struct TLoadedWebModule {
  TModuleLoader loader{"spindora-web.so", TModuleLoader::defaultFolders()};
  IWebModule* module = nullptr;
  bool tried = false;
  std::function<void()> before;
};

TLoadedWebModule& loaded() {
  static TLoadedWebModule instance;
  return instance;
}

}  // namespace

IWebModule* webModuleFrom(TModuleLoader& loader) {
  auto entry = reinterpret_cast<TWebModuleEntry>(loader.resolve(kWebModuleEntry));
  if (!entry) return nullptr;
  IWebModule* module = entry(kWebModuleVersion);
  if (!module) mlog::error("Module " + loader.path() + " was built for another version of the program");
  return module;
}

void setBeforeWebModuleLoad(std::function<void()> before) { loaded().before = std::move(before); }

IWebModule* webModule() {
  TLoadedWebModule& web = loaded();
  if (!web.tried) {
    // Marked before the attempt: a failed load is remembered too, and the hook runs once.
    web.tried = true;
    if (web.before) web.before();
    web.module = webModuleFrom(web.loader);
  }
  return web.module;
}

QString webModuleError() {
  TLoadedWebModule& web = loaded();
  if (web.module) return {};
  // With no error from the loader, the remaining cause is taken to be the factory refusing
  // kWebModuleVersion.
  const QString reason = web.loader.error().isEmpty() ? QStringLiteral("built for another version of the program")
                                                      : web.loader.error();
  return QStringLiteral("Web pages cannot be shown: the web module is missing or broken (%1).").arg(reason);
}
