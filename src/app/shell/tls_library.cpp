/*
 * Guards a one-time TLS probe with a mutex and keeps "tried" apart from "loaded".
 */
#include "app/shell/tls_library.h"

#include "foundation/mlog.h"

#include <QSslSocket>

#include <stdexcept>

namespace {
QString qtTlsVersion() {
  return QSslSocket::supportsSsl() ? QSslSocket::sslLibraryVersionString() : QString();
}
}  // namespace

TTlsLibrary::TTlsLibrary(TProbe probe) : probe(probe ? std::move(probe) : TProbe(qtTlsVersion)) {}

void TTlsLibrary::initSSL() {
  std::lock_guard lock(mutex);
  if (inited) return;
  inited = true;  // one try per run, whatever its outcome
  // The lock is held during the probe, so another thread waits for the outcome instead of seeing
  // inited set while loaded is still undecided.
  const QString version = probe();
  if (version.isEmpty()) throw std::runtime_error("Unable to initialise OpenSSL");
  loaded = true;
  mlog::info("SSL-Version: " + version);
}

bool TTlsLibrary::sslInited() const {
  std::lock_guard lock(mutex);
  return inited;
}

bool TTlsLibrary::available() const {
  std::lock_guard lock(mutex);
  return loaded;
}
