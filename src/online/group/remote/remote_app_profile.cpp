/*
 * Builds the program's tethering profile and hands it to the manager. Type, texts, actions and
 * adapters come first, then the caller's prepare, and SetManager last, so that the events are in
 * place before the profile joins. The caller owns the returned profile.
 */
#include "online/group/remote/remote_app_profile.h"

#include "online/group/tether/tethering_manager.h"

namespace remoteprofile {

std::unique_ptr<TTetheringAppProfile> attach(
    TTetheringManager& manager, const std::function<void(TTetheringAppProfile&)>& prepare) {
  TTetheringAppProfile::RegisterType();
  auto profile = std::make_unique<TTetheringAppProfile>(QStringLiteral("FMXAppProfile"));
  profile->SetText(kAppProfileText);
  profile->SetGroup(kAppProfileText);
  for (const char* name : {"acPlayPause", "acClear"}) {
    TLocalAction action;
    action.Name = QString::fromLatin1(name);
    profile->AddAction(action);
  }
  profile->SetImplementedProtocolAdapters(
      TTetheringProfiles::GetProfileProtocolAdapters(QString::fromLatin1(TTetheringAppProfile::kType)));
  if (prepare) prepare(*profile);
  profile->SetManager(&manager);
  return profile;
}

}  // namespace remoteprofile
