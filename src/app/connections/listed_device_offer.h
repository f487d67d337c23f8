#pragma once
// The answers to the offer of devices a slot already lists, which a new
// search posts before it looks for another (question 26 from Search New,
// 51 from a heart-rate slot's own button). The question carries the id of
// the control whose search it held back; the control is looked up when the
// answer comes, so nothing the page rebuilt meanwhile is held.
//
// "New Search" runs the held-back search after all, "Use" puts the first
// listed device into the asking slot, "Choose manual" leaves the choice to
// the rider's pick in the slot's own list. Main thread only.

#include "app/connections/reconnect_core.h"

#include <any>

class TAnswerRouter;
class TDeviceChoice;

class TListedDeviceOffer {
public:
  static constexpr int kSearchNewCode = 26;
  static constexpr int kSlotSearchCode = 51;

  TListedDeviceOffer(TReconnectCore& core, TDeviceChoice& choice) : c_(core), choice_(choice) {}

  void registerAnswers(TAnswerRouter& router);

  // The answers by the control that asked (empty: none was attached).
  void searchAnyway(int code, const TControlId& sender);
  void useFirstListed(const TControlId& sender);

  // The control id a question of the offer carries.
  static TControlId senderOf(const std::any& object);

private:
  TReconnectCore& c_;
  TDeviceChoice& choice_;
};
