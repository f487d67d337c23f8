/*
 * Stands in front of the module's radio and chooses the radio the transport talks to. Each
 * forwarded call goes through inner(), which loads the module on first use; with no radio from it,
 * the call is answered as if there were no adapter. TBtRadio::Current() returns the radio given to
 * SetCurrent(), and otherwise one shared loading radio built on first need.
 */
#include "online/group/tether/tethering_bt_module.h"

#include "foundation/mlog.h"
#include "platform/modules/module_loader.h"

#include <atomic>
#include <mutex>

namespace {

class TModuleBtRadio final : public TBtRadio {
public:
  explicit TModuleBtRadio(QStringList folders)
      : loader_(QStringLiteral("spindora-tether-bt.so"), std::move(folders)) {}

  bool HasAdapter() override {
    TBtRadio* radio = inner();
    return radio != nullptr && radio->HasAdapter();
  }
  // Forwarded because the base default would only repeat HasAdapter() and lose what the module's
  // radio knows about power.
  bool PoweredOn() override {
    TBtRadio* radio = inner();
    return radio != nullptr && radio->PoweredOn();
  }
  QString LocalAddress() override {
    TBtRadio* radio = inner();
    return radio != nullptr ? radio->LocalAddress() : QString();
  }
  QList<TBtPairedDevice> LastPairedDevices() override {
    TBtRadio* radio = inner();
    return radio != nullptr ? radio->LastPairedDevices() : QList<TBtPairedDevice>();
  }
  std::unique_ptr<TBtSocket> CreateClientSocket(const TBtPairedDevice& device, const QUuid& service,
                                                bool secure) override {
    TBtRadio* radio = inner();
    return radio != nullptr ? radio->CreateClientSocket(device, service, secure) : nullptr;
  }
  std::unique_ptr<TBtServerSocket> CreateServerSocket(const QString& name, const QUuid& service,
                                                      bool secure) override {
    TBtRadio* radio = inner();
    return radio != nullptr ? radio->CreateServerSocket(name, service, secure) : nullptr;
  }

private:
  // The transport's threads ask the radio: the first one loads the module.
  TBtRadio* inner() {
    // Held for the load only and released before the forwarded call runs. radio_ does not change
    // after the first attempt, so the returned pointer stays good, and a failed load is not tried
    // again.
    std::lock_guard lock(mutex_);
    if (tried_) return radio_.get();
    tried_ = true;
    auto entry = reinterpret_cast<TTetherBluetoothModuleEntry>(loader_.resolve(kTetherBluetoothModuleEntry));
    if (entry != nullptr) radio_.reset(entry(kTetherBluetoothModuleVersion));
    if (!radio_) {
      // An entry that was found but returned null turned down the version; with no entry, the
      // loader has the reason.
      const QString reason = entry != nullptr ? QStringLiteral("built for another version of the program")
                                              : loader_.error();
      mlog::info("Bluetooth: no Bluetooth adapter can be used, the tethering Bluetooth module is "
                       "missing or broken (" + reason + ")");
    }
    return radio_.get();
  }

  std::mutex mutex_;
  TModuleLoader loader_;
  bool tried_ = false;
  std::unique_ptr<TBtRadio> radio_;  // made by the module, which stays loaded
};

std::atomic<TBtRadio*> gCurrent{nullptr};

}  // namespace

std::unique_ptr<TBtRadio> CreateModuleBtRadio(QStringList folders) {
  return std::make_unique<TModuleBtRadio>(std::move(folders));
}

TBtRadio& TBtRadio::Current() {
  if (TBtRadio* radio = gCurrent.load()) return *radio;
  // Built once even when several threads arrive together, and not at all while a set radio
  // answers.
  static const std::unique_ptr<TBtRadio> system = CreateModuleBtRadio(TModuleLoader::defaultFolders());
  return *system;
}

void TBtRadio::SetCurrent(TBtRadio* radio) { gCurrent = radio; }
