/*
 * Brings the remote link at program start into line with the stored choice. The password goes on
 * the tethering manager before adapters exist or listening starts, then the optional application
 * profile is attached, then the remote log is switched, and the manager is enabled last.
 * Configuration entries are changed in memory here, and the caller learns through changed that a
 * save is due.
 */
#include "online/group/remote/remote_link_start.h"

#include "online/group/remote/remote_app_profile.h"

#include "foundation/config_list.h"
#include "foundation/mlog.h"
#include "foundation/scramble.h"
#include "foundation/translation.h"
#include "online/group/tether/tethering_digest.h"
#include "online/group/tether/tethering_manager.h"

#include <QSysInfo>

namespace {

constexpr int kPasswordKey = 20517;
const QString kPasswordEntry = QStringLiteral("RemotePassword");

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// applyStoredState calls this after setting mlog::remoteActive, so that these lines already fall
// under the new log setting.
void TRemoteLinkStart::logStarted(const TRemoteLinkFacts& facts) {
  mlog::remoteInfo("Started SpindoraRemoteBase " + facts.version);
  mlog::remoteInfo("OS-Name/Version    " + QSysInfo::prettyProductName() + " " +
                   QSysInfo::kernelVersion() + " (" + QSysInfo::kernelType() + "-" +
                   QSysInfo::currentCpuArchitecture() + ")");
  mlog::remoteInfo(facts.storeEdition ? QStringLiteral("Windows-Store version")
                                      : QStringLiteral("Windows-Installer version"));
  // WordSize is the pointer size the program was built with, so a 32-bit build on a 64-bit system
  // shows 32 here although the line above names a 64-bit processor.
  mlog::remoteInfo(QSysInfo::kernelType() + " (" + QString::number(QSysInfo::WordSize) + "-bit)");
}

// Length is the one test of a readable entry: text that does not unscramble to
// kTetheringTokenLength characters counts as no password, and installationPassword then replaces
// it.
QString TRemoteLinkStart::storedPassword(const TConfigList& config) {
  const QString stored = unscrambleFromHex(config.getStringValue(kPasswordEntry, {}, false), kPasswordKey);
  return stored.size() == kTetheringTokenLength ? stored : QString();
}

QString TRemoteLinkStart::installationPassword(TConfigList& config, bool& changed) {
  const QString stored = storedPassword(config);
  if (!stored.isEmpty()) return stored;
  const QString password = RandomText(kTetheringTokenLength);
  config.storeStringValue(kPasswordEntry, scrambleToHex(password, kPasswordKey));
  changed = true;
  mlog::info("Remote link: new installation password stored");
  return password;
}

bool TRemoteLinkStart::applyStoredState(
    TConfigList& config, TTetheringManager& manager, const TRemoteLinkFacts& facts, bool& changed,
    const std::function<void(const QString& text)>& postInformation,
    std::unique_ptr<TTetheringAppProfile>* appProfile,
    const std::function<void(TTetheringAppProfile&)>& prepareProfile) {
  manager.SetPassword(installationPassword(config, changed));
  const bool storedOn = config.getBooleanValue(QStringLiteral("RemoteOn"), false);
  // In phone mode "AllowRemote" is not consulted. Elsewhere "AllowRemote" off with "RemoteOn" on
  // gives a link that stays off, while the stored "RemoteOn" is left as it is.
  const bool allowed =
      facts.phoneMode ? storedOn : config.getBooleanValue(QStringLiteral("AllowRemote"), true);
  const bool remoteOn = allowed && storedOn;
  if (allowed) {
    // What attaching the application profile does: the adapters and the
    // manager's identifier for this run.
    manager.CreateAdapters();
    // A profile the caller already holds is kept, so a repeated call does not attach a second one.
    if (appProfile && !*appProfile) *appProfile = remoteprofile::attach(manager, prepareProfile);
    mlog::info("Remote link: tethering manager " + manager.Name() + " (" + manager.Text() +
               ") created, identifier " + manager.Identifier());
  }
  mlog::remoteActive = remoteOn;
  if (!remoteOn) return false;
  logStarted(facts);
  if (manager.Enabled()) return true;
  const QString before = flag(manager.Enabled()) + "/" + flag(false);
  mlog::remoteInfo("fmxManager.enable " + before);
  manager.SetEnabled(true);
  // Success is read back from the manager's state. On failure the choice is stored off, so the
  // next start does not try again.
  if (!manager.Enabled()) {
    mlog::remoteInfo("fmxManager.enable: not possible - no adapter can listen " + before);
    config.storeBooleanValue(QStringLiteral("RemoteOn"), false);
    changed = true;
    if (postInformation)
      postInformation(translation::get(3068, "Can´t activate Spindora-Connection to Remote-Control"));
    return false;
  }
  mlog::remoteInfo("fmxManager.enabled " + flag(manager.Enabled()) + "/" + flag(false));
  return true;
}
