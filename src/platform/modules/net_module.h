#pragma once
// The network module ("spindora-net.so", src/platform/net): the HTTP client,
// the mail transport and the file upload over libcurl, whose library with
// its two dozen dependencies (TLS, Kerberos, LDAP, SSH, …) no start needs.
// The program loads it the first time a download, a mail or an upload is
// made. When it cannot be loaded the log says why once and every request
// fails with netModuleError(): the rest of the program runs without it.
//
// Unlike the other modules' accessors these are called from worker threads
// (every request blocks): the first load is serialised.

#include "foundation/http_fetch.h"
#include "foundation/mail_transport.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class TModuleLoader;

// One file sent to an ftp:// or https:// address (the full address of the
// file to make).
struct TFileUpload {
  QString localFile;
  QString url;
  QString user;
  QString password;
};

struct TFileUploadResult {
  bool ok = false;
  long status = 0;  // the server's last reply code
  QString error;    // the transfer's reason; empty when ok or when only status tells
};

class INetModule {
public:
  virtual ~INetModule() = default;
  virtual std::unique_ptr<IHttpFetch> createHttpFetch() = 0;
  virtual std::unique_ptr<TMailTransport> createMailTransport() = 0;
  // Blocking; the password never reaches the error.
  virtual TFileUploadResult uploadFile(const TFileUpload& upload) = 0;
};

// The module's one exported function: the module when it was built against
// these interfaces (version), else nullptr.
constexpr int kNetModuleVersion = 1;
constexpr const char* kNetModuleEntry = "spindoraNetModule";
using TNetModuleEntry = INetModule* (*)(int version);

// The module as a program reaches it: loaded on the first call, from any
// thread, and not tried again after a failure.
class TNetModuleAccess {
public:
  explicit TNetModuleAccess(QStringList folders);
  ~TNetModuleAccess();
  INetModule* module();
  // Why module() gave nullptr, as the rider reads it.
  QString error();
  // The program's: the module folders of a program started now.
  static TNetModuleAccess& program();

private:
  std::mutex mutex_;
  std::unique_ptr<TModuleLoader> loader_;
  bool tried_ = false;
  INetModule* module_ = nullptr;
};

// The module from loader, nullptr when it is missing or of another version.
INetModule* netModuleFrom(TModuleLoader& loader);

// The program's clients: each request goes to the module, loaded at the
// first one; without it the request fails with the access's error().
class TModuleHttpFetch : public IHttpFetch {
public:
  explicit TModuleHttpFetch(TNetModuleAccess& net = TNetModuleAccess::program()) : net_(net) {}
  using IHttpFetch::get;
  THttpFetchResult get(const QString& url, QIODevice& sink, const THttpFetchOptions& options) override;

private:
  TNetModuleAccess& net_;
};

class TModuleMailTransport : public TMailTransport {
public:
  explicit TModuleMailTransport(TNetModuleAccess& net = TNetModuleAccess::program()) : net_(net) {}
  TMailResult send(const TMailServer& server, const TMailMessage& message) override;

private:
  TNetModuleAccess& net_;
};

TFileUploadResult uploadFileThroughModule(const TFileUpload& upload,
                                          TNetModuleAccess& net = TNetModuleAccess::program());
