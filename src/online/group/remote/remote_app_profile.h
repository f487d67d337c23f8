#pragma once
// The program's application profile on its tethering manager: text and
// group "Spindora_TetheringAppProfile", the actions "acPlayPause" and
// "acClear" (public, bound to nothing), no resources. The companion's
// profile is the one whose text is "Spindora_TetheringAppProfileRemote":
// only it receives status lines and counts as connected.

#include "online/group/tether/tethering_app_profile.h"

#include <functional>
#include <memory>

class TTetheringManager;

namespace remoteprofile {

inline const QString kAppProfileText = QStringLiteral("Spindora_TetheringAppProfile");
inline const QString kRemoteProfileText = QStringLiteral("Spindora_TetheringAppProfileRemote");
inline const QString kStatusDescription = QStringLiteral("UI");

// Made and attached to the manager (whose adapters exist).
// prepare sets its events before it joins the manager.
std::unique_ptr<TTetheringAppProfile> attach(
    TTetheringManager& manager, const std::function<void(TTetheringAppProfile&)>& prepare = {});
inline bool isRemoteApp(const TTetheringProfileInfo& profile) {
  return profile.ProfileText == kRemoteProfileText;
}

}  // namespace remoteprofile
