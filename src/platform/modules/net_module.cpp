/*
 * Sends HTTP fetches, mails and file uploads to a network module that is loaded at the first
 * request. Each request asks TNetModuleAccess for the module and has it do the work, or returns a
 * result that carries the access's error text. The access remembers the first outcome, good or
 * bad, under a mutex, so concurrent requests share one load.
 */
#include "platform/modules/net_module.h"

#include "foundation/mlog.h"
#include "platform/modules/module_loader.h"

TNetModuleAccess::TNetModuleAccess(QStringList folders)
    : loader_(std::make_unique<TModuleLoader>("spindora-net.so", std::move(folders))) {}

TNetModuleAccess::~TNetModuleAccess() = default;

INetModule* TNetModuleAccess::module() {
  std::lock_guard lock(mutex_);
  if (!tried_) {
    tried_ = true;
    module_ = netModuleFrom(*loader_);
  }
  return module_;
}

QString TNetModuleAccess::error() {
  std::lock_guard lock(mutex_);
  // Empty until module() has been tried, which is why the requests below call module() first and
  // error() after it.
  if (!tried_ || module_) return {};
  const QString reason = loader_->error().isEmpty() ? QStringLiteral("built for another version of the program")
                                                    : loader_->error();
  return QStringLiteral("No connection to the internet possible: the network module is missing or broken (%1).")
      .arg(reason);
}

TNetModuleAccess& TNetModuleAccess::program() {
  static TNetModuleAccess access(TModuleLoader::defaultFolders());
  return access;
}

// Takes no lock itself: module() calls it with the access's mutex held, and a direct caller must
// keep other threads off the loader.
INetModule* netModuleFrom(TModuleLoader& loader) {
  auto entry = reinterpret_cast<TNetModuleEntry>(loader.resolve(kNetModuleEntry));
  if (!entry) return nullptr;
  INetModule* module = entry(kNetModuleVersion);
  // The loader's error() stays empty in this case, and TNetModuleAccess::error() reads that as a
  // version mismatch.
  if (!module) mlog::error("Module " + loader.path() + " was built for another version of the program");
  return module;
}

THttpFetchResult TModuleHttpFetch::get(const QString& url, QIODevice& sink, const THttpFetchOptions& options) {
  INetModule* module = net_.module();
  if (!module) {
    THttpFetchResult result;
    result.error = net_.error();
    return result;
  }
  // A client per request: the module's clients keep no state between them.
  return module->createHttpFetch()->get(url, sink, options);
}

TMailResult TModuleMailTransport::send(const TMailServer& server, const TMailMessage& message) {
  INetModule* module = net_.module();
  if (!module) {
    TMailResult result;
    result.failedRequest = TSmtpRequest::connect;
    // Negative, so it cannot be mistaken for the SMTP reply codes or curl codes that
    // TCurlMailTransport puts in this field.
    result.errorCode = -1;
    result.errorMessage = net_.error();
    return result;
  }
  return module->createMailTransport()->send(server, message);
}

TFileUploadResult uploadFileThroughModule(const TFileUpload& upload, TNetModuleAccess& net) {
  INetModule* module = net.module();
  if (!module) {
    TFileUploadResult result;
    result.error = net.error();
    return result;
  }
  return module->uploadFile(upload);
}
