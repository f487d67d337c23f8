/*
 * Handles the answers by the control id the question carries, and clears the answer's object once
 * it has been handled. Yes goes on to the held-back search. OK first turns the asking button into
 * its slot, because the device choice works on the slot's combo.
 */
#include "app/connections/listed_device_offer.h"

#include "app/connections/device_choice.h"
#include "app/connections/reconnect.h"
#include "app/connections/search_new.h"
#include "app/shell/answer_router.h"
#include "foundation/mlog.h"

// An empty object or one of another type gives an empty id: the pointer form of any_cast returns
// null and does not throw.
TControlId TListedDeviceOffer::senderOf(const std::any& object) {
  const auto* id = std::any_cast<TControlId>(&object);
  return id ? *id : TControlId();
}

void TListedDeviceOffer::registerAnswers(TAnswerRouter& router) {
  for (int code : {kSearchNewCode, kSlotSearchCode}) {
    router.setYes(code, [this, code](TAnswer& answer) {
      searchAnyway(code, senderOf(answer.object));
      answer.object.reset();
    });
    router.setOK(code, [this](TAnswer& answer) {
      useFirstListed(senderOf(answer.object));
      answer.object.reset();
    });
  }
  router.setNo(kSlotSearchCode, [](TAnswer& answer) {
    mlog::info("ModalResultObject (38)");
    answer.object.reset();
  });
}

void TListedDeviceOffer::searchAnyway(int code, const TControlId& sender) {
  if (code == kSearchNewCode) {
    c_.search.searchAnyway(sender);
    return;
  }
  // The slot's button asks once more, now without the offer.
  c_.search.searchNewQuestion = 1;
  mlog::info("ModalResultObject (64)");
  if (c_.reconnect && !sender.isEmpty()) c_.reconnect->btConnectionsBPM1ReconnectClick(sender);
}

void TListedDeviceOffer::useFirstListed(const TControlId& sender) {
  if (choice_.hooks.enableConnectionsSave) choice_.hooks.enableConnectionsSave();
  // Search New's own button names no slot: nothing is chosen for it.
  const std::optional<TSlotRef> slot = c_.reconnect ? c_.reconnect->slotOfButton(sender) : std::nullopt;
  if (slot) {
    const auto [rider, kind] = *slot;
    // Index 0 is the first entry of the slot's combo. A trainer also opens the rider's further
    // sensors, provided both view hooks are set and report them visible.
    choice_.eConnectionsBPM1ClosePopup(TDeviceSlots::controls(rider, kind).combo, 0);
    if (kind == TSlotKind::trainer && choice_.view.moreSensorsVisible && choice_.view.moreSensorsVisible(rider) &&
        choice_.view.openMoreSensors)
      choice_.view.openMoreSensors(rider);
  }
  mlog::info("ModalResultObject (48)");
}
