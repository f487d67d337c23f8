// The module's factory: the one function the program looks up after loading
// "spindora-net.so" (platform/modules/net_module.h).

#include "platform/http/curl_file_upload.h"
#include "platform/http/http_fetch_curl.h"
#include "platform/mail/curl_mail_transport.h"
#include "platform/modules/net_module.h"

namespace {

// Holds no state; each create call hands a new object to the caller, who owns it.
class TCurlNetModule final : public INetModule {
public:
  std::unique_ptr<IHttpFetch> createHttpFetch() override { return std::make_unique<THttpFetch>(); }
  std::unique_ptr<TMailTransport> createMailTransport() override {
    return std::make_unique<TCurlMailTransport>();
  }
  TFileUploadResult uploadFile(const TFileUpload& upload) override { return curlUploadFile(upload); }
};

}  // namespace

// C linkage keeps the name unmangled and default visibility exports it, so a lookup by plain name
// finds it.
extern "C" __attribute__((visibility("default"))) INetModule* spindoraNetModule(int version) {
  if (version != kNetModuleVersion) return nullptr;
  // Built on the first matching call and shared afterwards; callers must not delete it.
  static TCurlNetModule module;
  return &module;
}
