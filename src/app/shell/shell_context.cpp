/*
 * Sets up the tethering manager, left disabled, and binds deferred actions 1, 2 and 3 to the
 * question panel's answers Yes, OK and No.
 */
#include "app/shell/shell_context.h"

#include "online/cloud/my_cloud_helper.h"

#include "online/group/tether/tethering_app_profile.h"
#include "online/group/tether/tethering_manager.h"
#include "platform/ant/ant_hr_receiver.h"
#include "platform/ble/ble_backend.h"

// Out of line: the backend's type is complete only here.
TShellContext::TShellContext() : fmxManager(std::make_unique<TTetheringManager>("FMXManager")) {
  fmxManager->SetText("Spindora_TetheringManager");
  fmxManager->SetAllowedAdapters("Network");
  fmxManager->SetEnabled(false);
  deferredActions.setHandler(1, [this](const TControlId& sender) {
    questions.processAnswerYes(sender);
  });
  deferredActions.setHandler(2, [this](const TControlId& sender) {
    questions.processAnswerOK(sender);
  });
  deferredActions.setHandler(3, [this](const TControlId& sender) {
    questions.processAnswerNo(sender);
  });
}
// Defaulted here, where the included headers complete the types that the unique_ptr members must
// delete.
TShellContext::~TShellContext() = default;
