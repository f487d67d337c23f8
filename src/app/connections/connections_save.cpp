/*
 * Carries the Rider tab's edits, slot ticks and device labels into the riders, the device list and
 * the connections settings, then writes them to disk. Every change sets a marker that the Save
 * button follows; a save clears it first and sets it again when writing fails. Saves run one at a
 * time under a mutex, and the rider lock is taken inside it for copying and writing. The panels
 * are copied before the rider keys are stored, because the keys depend on the updated riders.
 * Button, title and name updates are posted instead of run in place, and platform tokens go to the
 * cloud only after the save has released its locks.
 */
#include "app/connections/connections_save.h"

#include "app/connections/device_slots.h"
#include "app/connections/profile_values.h"
#include "devices/device_list.h"
#include "devices/manufacturer_list.h"
#include "foundation/config_list.h"
#include "foundation/format_settings.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider_list.h"

namespace {

// The array's size comes from kSlotKinds, so a kind counted there but not listed here would leave
// a value-initialised entry at the end.
constexpr std::array<TSlotKind, kSlotKinds> kSlots{TSlotKind::bpm,   TSlotKind::rpm,
                                                   TSlotKind::rpmII, TSlotKind::power,
                                                   TSlotKind::powerII, TSlotKind::trainer};

// Panels count from 0 and riders from 1: panel 0 is logged as "Rider 1".
QString riderWord(int panel) { return "Rider " + QString::number(panel + 1); }

}  // namespace

TConnectionsSave::TConnectionsSave(TConnectionsSaveParts parts, TConnectionsSaveHooks hooks)
    : parts_(parts), hooks_(std::move(hooks)) {}

// enableConnectionsSave compares the status label with this text, so both the writer and the
// comparison must take it from here to match in every language.
QString TConnectionsSave::savedText() {
  return translation::get(1296, "Saved connections.");
}

// Effects run later and many capture this object, so it has to stay alive until they have run.
void TConnectionsSave::post(std::function<void()> effect) {
  if (hooks_.post) hooks_.post(std::move(effect));
  else TMainThread::queue(std::move(effect));
}

// The button reads the marker when it runs, so that hand-overs from several
// threads can never leave it showing an older state.
void TConnectionsSave::followSaveButton() {
  post([this] {
    if (hooks_.setSaveEnabled) hooks_.setSaveEnabled(changed_);
  });
}

void TConnectionsSave::enableConnectionsSave() {
  // Changes that arrive while the form is still being filled are not edits and must not enable
  // Save.
  if (!finishedFormActivated) return;
  const bool inView = hooks_.pageInView && hooks_.pageInView();
  if (!inView) {
    parts_.cloud.setSendRiderXMLNext(0);
  } else {
    // Riders are numbered from 1 here because 0 is the value passed when the page is not in view.
    // With both panels visible the call is made for 1 and then for 2.
    for (int panel : {0, 1})
      if (hooks_.panelVisible && hooks_.panelVisible(panel))
        parts_.cloud.setSendRiderXMLNext(panel + 1);
  }
  // Set before the button update is posted, since the posted effect reads the marker when it runs.
  changed_ = true;
  followSaveButton();
  // Only the "saved" message is cleared, as it no longer holds; any other status text stays.
  if (parts_.labels.getCurrentText(kStatusLabel) == savedText())
    parts_.labels.addNewElement(kStatusLabel, "");
}

void TConnectionsSave::btConnectionsSaveClick(const TControlId& sender) {
  // The first attempt does not block, so that a wait for another save can be logged before the
  // blocking lock.
  std::unique_lock lock(saveMutex_, std::try_to_lock);
  if (!lock.owns_lock()) {
    mlog::info("Wait for other save connections");
    lock.lock();
  }
  mlog::info("Save Connections");
  if (sender != "iTrainingsUpload") {
    doDisplayRiderHello = true;
    mlog::info("set doDisplayRiderHello");
  }
  // Cleared before the values are read: an edit made while the save is running sets the marker
  // again and stays offered for the next save.
  changed_ = false;
  followSaveButton();
  {
    // Held through copying, writing and the reading of names below, so other users of the lock
    // never see a half-copied rider.
    TRiderGuard riders(TRiderLock::mutex());
    TConfigList& config = parts_.connections;
    // Each pair ends in ";" in the file.
    QString makers = parts_.makers.toConfigValue();
    if (!makers.isEmpty()) makers += ';';
    config.storeStringValue("ManufacturerList", makers);
    const TExtraBoxes extra = parts_.page.extra();
    config.storeBooleanValue("RenewWatt", extra.renewWatt);
    config.storeBooleanValue("OverwriteDeviceType", extra.overwriteDeviceType);
    config.storeIntValue("2ndPWDeviceX", extra.secondPowerDevice ? 1 : 0);
    // The panel is passed as a copy, so typing during the save cannot change the values halfway
    // through. A panel without a rider is skipped.
    for (int panel : {0, 1})
      if (TRider* rider = parts_.page.rider(panel)) copyPanel(panel, *rider, parts_.page.panel(panel));
    // Comes after copyPanel because it asks each rider whether it is empty, which must be judged
    // on the values just copied.
    storeRiderKeys();
    if (!write()) {
      // The changes are not on the disk: the page stays changed, so Save
      // (and the question when closing) still offers them.
      changed_ = true;
      followSaveButton();
      post([this] {
        if (hooks_.setBPMTabTitles) hooks_.setBPMTabTitles();
      });
      // Leaving here releases both locks and skips the "saved" status and the token upload.
      return;
    }
    for (int panel : {0, 1}) {
      TRider* rider = parts_.page.rider(panel);
      // The name is copied into the effect while the rider lock is held, so the effect does not
      // have to touch the rider later.
      if (rider)
        post([this, panel, name = rider->name] {
          if (hooks_.showRiderName) hooks_.showRiderName(panel, name);
        });
      if (!rider || !rider->updateDisplay) continue;
      post([this, panel] {
        if (hooks_.redisplayRider) hooks_.redisplayRider(panel);
      });
    }
  }
  post([this] {
    if (hooks_.setBPMTabTitles) hooks_.setBPMTabTitles();
    if (hooks_.ridersSaved) hooks_.ridersSaved();
  });
  parts_.labels.addNewElement(kStatusLabel, savedText());
  // Released before the upload so that a slow connection does not hold up the next save.
  lock.unlock();
  mlog::info("Saved Connections");
  // A missing storeTokens hook counts as no, and unchanged tokens are not sent.
  if (!(hooks_.storeTokens && hooks_.storeTokens()) || !parts_.riders.changedPlatformToken) return;
  mlog::info("Write Platform Tokens to Cloud");
  // The local save is already complete, so a failed upload is only logged.
  try {
    parts_.cloud.writePlatformTokens(parts_.riders);
    mlog::info("Written Platform Tokens to Cloud");
  } catch (const std::exception& e) {
    mlog::info(QString("Ignore write platformToken Error: ") + e.what());
  }
}

void TConnectionsSave::copyPanel(int panel, TRider& rider, const TRiderPanelValues& values) {
  const TProfileValues::TNamedProduct named = TProfileValues::parseProductId(values.name);
  // A product id typed with the name moves to the rider, and the page and its edit get the bare
  // name back. Without an id the rider keeps the one it has.
  if (named.productId) {
    rider.fitProductId = *named.productId;
    const TControlId edit = "eConnectionsRider" + QString::number(panel + 1);
    // The function runs under the page values' own mutex, which is not recursive, so it must not
    // call back into parts_.page.
    parts_.page.change(panel, [&](TRiderPanelValues& v) { v.name = named.name; });
    parts_.labels.addNewElement(edit, named.name);
  }
  rider.name = named.name;
  rider.email = values.email.toLower();
  // The new address must already be in the rider, because the sync receives nothing but the rider.
  if (rider.syncPlatformTokens) parts_.riders.syncTokenForNewEmail(&rider);
  const int n = panel + 1;
  const auto ticked = [&](TSlotKind kind) {
    return parts_.checkBoxes.getCurrentState(TDeviceSlots::controls(n, kind).checkBox);
  };
  const auto id = [&](TSlotKind kind) {
    return parts_.labels.getCurrentText(TDeviceSlots::controls(n, kind).nameLabel);
  };
  rider.bpmDevice = ticked(TSlotKind::bpm);
  rider.rpmDevice = ticked(TSlotKind::rpm);
  rider.rpm2ndDevice = ticked(TSlotKind::rpmII);
  rider.powerDevice = ticked(TSlotKind::power);
  rider.trainerDevice = ticked(TSlotKind::trainer);
  rider.bpmDeviceID = id(TSlotKind::bpm);
  rider.rpmDeviceID = id(TSlotKind::rpm);
  rider.rpm2ndDeviceID = id(TSlotKind::rpmII);
  rider.powerDeviceID = id(TSlotKind::power);
  // The second power meter has an identifier but no tick of its own here.
  rider.power2ndDeviceID = id(TSlotKind::powerII);
  rider.trainerDeviceID = id(TSlotKind::trainer);
  rider.autoLap = values.autoLap;
  rider.gender = TProfileValues::genderValue(values.gender);
  rider.typeStr = TProfileValues::typeValue(values.type);
  rider.levelStr = TProfileValues::levelValue(values.level);
  rider.distStr = TProfileValues::focusValue(values.focus);
  copyDevices(panel);
  copyDetails(panel, rider, values);
  // Reads the power device, weight and height from the rider, so it has to follow the copying of
  // ticks, identifiers and details.
  askForWeightAndHeight(panel, rider);
  if (const std::optional<TDateTime> born = TProfileValues::birthday(values.birthday))
    rider.dateOfBirth = *born;
  else
    mlog::info(riderWord(panel) + ": birthday \"" + values.birthday + "\" is no date, kept");
}

// The known device of each slot takes the slot's identifier and description.
void TConnectionsSave::copyDevices(int panel) {
  const int n = panel + 1;
  // The lock spans the whole loop because the device pointers found in it belong to the list and
  // are changed in place.
  auto lock = parts_.deviceList.lock();
  for (TSlotKind kind : kSlots) {
    const TSlotControls c = TDeviceSlots::controls(n, kind);
    const QString label = parts_.labels.getCurrentText(c.nameLabel);
    if (label.isEmpty()) continue;
    TDevice* device = parts_.deviceList.getDevice(c.deviceType, label, false);
    // Only the device the label names: a loose match must not rename another.
    if (!device || TDeviceList::parseDeviceIdentifier(device->getDeviceID()) !=
                       TDeviceList::parseDeviceIdentifier(label))
      continue;
    // A combo that shows what the list already shows for the device changes
    // nothing (the list shows its description without a bracket part).
    const QString combo = parts_.labels.getCurrentText(c.combo);
    const QString shown = parts_.deviceList.getDeviceDescription(
        c.deviceType, TDeviceList::parseDeviceIdentifier(label), {});
    // Keeps the part the combo does not show: if the device holds "Strap [A]" and the list shows
    // "Strap", an untouched combo reading "Strap" writes "Strap [A]" back. An edited text replaces
    // the description.
    device->setDeviceIDDescription(label, combo == shown ? device->rawDescription() : combo);
  }
}

void TConnectionsSave::copyDetails(int panel, TRider& rider, const TRiderPanelValues& values) {
  const TFormatSettings& formats = TAppFormats::myFormatSettings();
  // Without a hook the height is read as metric.
  const bool metric = !hooks_.metricSystem || hooks_.metricSystem();
  // A text that is no number keeps the value the rider has: a weight of 0
  // would break the speed calculation.
  std::optional<int> weight = TProfileValues::scaledNumber(values.weight, 10.0f, formats);
  if (!weight) {
    mlog::error(riderWord(panel) + ": weight \"" + values.weight + "\" is no number, kept");
    weight = rider.getWeight(0);
  }
  std::optional<int> height = TProfileValues::heightMillimetres(values.height, metric, formats);
  if (!height) {
    mlog::error(riderWord(panel) + ": height \"" + values.height + "\" is no number, kept");
    height = rider.getHeight(0);
  }
  // Unlike weight and height, a threshold or maximum pulse that is no number is passed on as 0 and
  // does not fall back to the rider's value.
  const int ftp = TStringUtils::myStrToInt(values.ftp, 0);
  const int maxBPM = TStringUtils::myStrToInt(values.maxBPM, 0);
  rider.checkForNewRiderDetails(maxBPM, ftp, *weight, *height);
}

void TConnectionsSave::askForWeightAndHeight(int panel, TRider& rider) {
  // Asks at most once per panel for the life of this object, and only for a bike rider with a
  // ticked power slot that names a device.
  if (weightHeightShown_[size_t(panel)] || !rider.isBike() || !rider.powerDevice ||
      rider.powerDeviceID.isEmpty())
    return;
  // One missing value is enough to ask: a weight of 725 with a height of 0 goes on to the
  // question.
  if (rider.getWeight(0) > 0 && rider.getHeight(0) > 0) return;
  weightHeightShown_[size_t(panel)] = true;
  mlog::info(riderWord(panel) + ": Power device but no weight or no height info for speed calculation");
  if (hooks_.showQuestion)
    hooks_.showQuestion(
        rider.name + ": " +
            translation::get(2363, "You have configured a powermeter but no info about your "
                                   "weight and/or your height.|This means we can't calculate "
                                   "your speed correclty.|Better you add this info also."),
        117, 0);
}

void TConnectionsSave::storeRiderKeys() {
  TConfigList& config = parts_.connections;
  TRider* rider1 = parts_.page.rider(0);
  TRider* rider2 = parts_.page.rider(1);
  const bool active1 = parts_.checkBoxes.getCurrentState("cbConnectionsRider1");
  const bool active2 = parts_.checkBoxes.getCurrentState("cbConnectionsRider2");
  const bool filled1 = rider1 && !rider1->isEmpty();
  const bool filled2 = rider2 && !rider2->isEmpty();
  // A ticked box counts only with a filled rider, so an empty panel is stored as inactive with an
  // empty id.
  config.storeBooleanValue("RiderOne", filled1 && active1);
  config.storeStringValue("Rider1", filled1 ? rider1->riderID : QString());
  config.storeBooleanValue("RiderTwo", filled2 && active2);
  config.storeStringValue("Rider2", filled2 ? rider2->riderID : QString());
  // A filled rider 2 beside an empty panel 1 is kept as rider 1, so that the
  // next start shows it in the first panel.
  if (filled2 && !filled1) {
    // Overwrites the four keys stored above. With only rider 2 filled and ticked, the file gets
    // its id as Rider1 with RiderOne true, and an empty Rider2 with RiderTwo false. The panels on
    // the page do not move.
    config.storeStringValue("Rider1", rider2->riderID);
    config.storeBooleanValue("RiderOne", active2);
    config.storeStringValue("Rider2", "");
    config.storeBooleanValue("RiderTwo", false);
  }
}

// Turns an exception from writing into false, after logging it and showing the file name and
// reason; the caller relies on that result to keep the changes marked as unsaved.
bool TConnectionsSave::write() {
  const QString file = hooks_.fileName ? hooks_.fileName() : QString();
  try {
    saveConnectionsFile(parts_.connections, file, &parts_.deviceList, parts_.riders,
                        TAppFormats::myFormatSettings());
    return true;
  } catch (const std::exception& e) {
    mlog::error(QString("can´t write user-profile-config: ") + e.what());
    if (hooks_.showError)
      hooks_.showError(translation::get(2240, "Spindora can´t write configuration file. Please "
                                              "check permissions for:") +
                       "|" + file + "|" + e.what());
    return false;
  }
}
