#pragma once
// The TLS library, loaded once per run by the first feature that opens a TLS
// connection or sends mail. A failed load is not retried in the run, and
// available() stays false then: every TLS user checks it and refuses the
// operation instead of falling back to plain text. Any thread may call.

#include <QString>

#include <functional>
#include <mutex>

class TTlsLibrary {
public:
  // The probe loads the library and returns its version text, empty when it
  // cannot be loaded. Empty probe: Qt's TLS back end.
  using TProbe = std::function<QString()>;
  explicit TTlsLibrary(TProbe probe = {});

  // Loads the library on the first call and logs "SSL-Version: " + version.
  // Raises std::runtime_error("Unable to initialise OpenSSL") when the first
  // load fails; later calls return at once.
  void initSSL();
  bool sslInited() const;
  bool available() const;

private:
  TProbe probe;
  mutable std::mutex mutex;
  bool inited = false;
  bool loaded = false;
};
