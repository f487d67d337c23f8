/*
 * Keeps two process-wide tables, one of adapter factories and one of protocol factories, and
 * builds instances from them by type name. Each table is reached through an accessor that puts the
 * built-in types in on first use, so a look-up finds them without any set-up call. Making an
 * instance copies the factory out under the table's lock and runs it after the lock is released. A
 * new protocol is given its profile and transforms before it may start, since it can begin
 * communicating at once on a listening adapter.
 */
#include "online/group/tether/tethering_protocol.h"

#include "online/group/tether/tethering_adapter.h"
#include "online/group/tether/tethering_bluetooth_adapter.h"
#include "online/group/tether/tethering_digest.h"
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_network_adapter.h"
#include "online/group/tether/tethering_profile.h"
#include "online/group/tether/tethering_tcp_protocol.h"

#include <mutex>
#include <utility>

namespace {

// Entries stay in registration order and type names match with letter case respected. The mutex is
// not recursive, so nothing that holds it may call find, names or remove.
template <class TFactory>
struct TRegistry {
  std::mutex lock;
  QList<std::pair<QString, TFactory>> entries;

  // Takes no lock itself: the caller must hold it, and the index is good only until it is
  // released.
  int indexOf(const QString& type) const {
    for (qsizetype i = 0; i < entries.size(); ++i)
      if (entries[i].first == type) return static_cast<int>(i);
    return -1;
  }
  TFactory find(const QString& type) {
    std::lock_guard guard(lock);
    const int at = indexOf(type);
    // Returns a copy, so the factory stays usable if its entry is removed meanwhile; an unknown
    // type gives an empty function.
    return at < 0 ? TFactory{} : entries[at].second;
  }
  QStringList names() {
    std::lock_guard guard(lock);
    QStringList list;
    for (const auto& entry : entries) list << entry.first;
    return list;
  }
  void remove(const QString& type) {
    std::lock_guard guard(lock);
    const int at = indexOf(type);
    if (at >= 0) entries.removeAt(at);
  }
};

TRegistry<TTetheringAdapterFactory>& adapterRegistry() {
  static TRegistry<TTetheringAdapterFactory> registry;
  // The layer's own adapters, before anyone looks. Registering them comes
  // back here on the same thread, which the recursive lock lets through.
  static std::recursive_mutex builtInLock;
  static bool builtIn = false;
  std::lock_guard guard(builtInLock);
  if (!builtIn) {
    // Set before registering: the nested call must see true, or it would start the registration
    // again without end.
    builtIn = true;
    RegisterNetworkAdapters();
    RegisterBluetoothAdapter();
  }
  return registry;
}

TRegistry<TTetheringProtocolFactory>& protocolRegistry() {
  static TRegistry<TTetheringProtocolFactory> registry;
  // "TCP" before anyone looks, as the adapters above.
  static std::recursive_mutex builtInLock;
  static bool builtIn = false;
  std::lock_guard guard(builtInLock);
  if (!builtIn) {
    builtIn = true;
    RegisterTcpProtocol();
  }
  return registry;
}

}  // namespace

QString TTetheringProtocol::GetKnownManagerDigest(const QString& remoteIdentifier,
                                                  const QString& token) const {
  if (adapter_ == nullptr || adapter_->Manager() == nullptr) return {};
  return adapter_->Manager()->GetKnownManagerDigest(remoteIdentifier, token);
}

// The leading :: picks the free function; without it this member would call itself.
QString TTetheringProtocol::RandomText(int n) { return ::RandomText(n); }

void TTetheringAdapters::RegisterAdapter(TTetheringAdapterFactory factory, const QString& type) {
  // Fetched before its lock is taken, because the first call registers the built-in types, which
  // needs that same lock.
  auto& registry = adapterRegistry();
  std::lock_guard guard(registry.lock);
  if (registry.indexOf(type) >= 0) return;  // the first registration stays
  registry.entries.append({type, std::move(factory)});
}

// A removed built-in type stays away until registered again, as the accessor adds them only once.
void TTetheringAdapters::UnRegisterAdapter(const QString& type) { adapterRegistry().remove(type); }

std::unique_ptr<TTetheringAdapter> TTetheringAdapters::GetAdapterInstance(const QString& type) {
  const TTetheringAdapterFactory factory = adapterRegistry().find(type);
  return factory ? factory() : nullptr;
}

QStringList TTetheringAdapters::RegisteredAdapters() { return adapterRegistry().names(); }

void TTetheringProtocols::RegisterProtocol(TTetheringProtocolFactory factory,
                                           const QString& protocolType) {
  auto& registry = protocolRegistry();
  std::lock_guard guard(registry.lock);
  if (registry.indexOf(protocolType) >= 0)
    throw ETetheringException(QStringLiteral("Protocol \"%1\" is already registered").arg(protocolType));
  registry.entries.append({protocolType, std::move(factory)});
}

void TTetheringProtocols::UnRegisterProtocol(const QString& protocolType) {
  protocolRegistry().remove(protocolType);
}

QStringList TTetheringProtocols::RegisteredProtocols() { return protocolRegistry().names(); }

std::unique_ptr<TTetheringProtocol> TTetheringProtocols::GetProtocolInstance(
    TTetheringProfile* profile, const QString& protocolType, TTetheringAdapter* adapter,
    bool asClient) {
  const TTetheringProtocolFactory factory = protocolRegistry().find(protocolType);
  if (!factory) return nullptr;
  std::unique_ptr<TTetheringProtocol> protocol = factory(adapter, asClient);
  if (!protocol) return nullptr;
  protocol->SetProfile(profile);
  // Assigns only the transforms base of the protocol, leaving its adapter, profile and other state
  // alone.
  if (profile != nullptr) static_cast<TTetheringTransforms&>(*protocol) = profile->Transforms();
  // On an adapter that is not listening, the protocol is returned without being started here.
  if (adapter != nullptr && adapter->IsListening()) protocol->StartCommunication();
  return protocol;
}
