// The offer of devices a slot already lists, on the simulated devices: a
// heart-rate slot's Search New offers its listed belts (question 51) once,
// carrying its button; the answers look the button up: "New Search" runs
// the slot's search after all, "Use" puts the first listed device into the
// slot that asked (Search New's own button chooses none), "Choose manual"
// changes nothing.

#include "app/connections/device_choice.h"
#include "app/connections/listed_device_offer.h"
#include "app/shell/answer_router.h"
#include "reconnect_rig.h"

#include <gtest/gtest.h>

namespace {


struct TOfferRig : TReconnectRig {
  TAnswerRouter router;
  struct TPosted {
    int code = 0;
    TControlId sender;
    QString firstListed;
  };
  std::vector<TPosted> posted;
  // The sensor selector's openings: kind and rider.
  std::vector<std::pair<int, int>> selectors;
  QList<int> moreSensors;
  int saves = 0, changes = 0;

  TOfferRig() {
    TSearchNew& s = search();
    s.view.comboItems = [this](const TControlId& combo) {
      QStringList texts;
      for (const TComboItem& item : choice().comboItems(combo)) texts << item.text;
      return texts;
    };
    s.view.postQuestion = [this](const QString&, int code, const TControlId& sender, const QString& first) {
      posted.push_back({code, sender, first});
    };
    core().hooks.showSensorSelector = [this](int kind, int rider, bool, bool) {
      selectors.emplace_back(kind, rider);
      return true;
    };
    TDeviceChoiceHooks& h = choice().hooks;
    h.saveConnections = [this] { ++saves; };
    h.enableConnectionsSave = [this] { ++changes; };
    // The button hides once it opened the extra slots.
    choice().view.moreSensorsVisible = [this](int rider) { return !moreSensors.contains(rider); };
    choice().view.openMoreSensors = [this](int rider) { moreSensors << rider; };
    controller->offer()->registerAnswers(router);
  }
  TSearchNew& search() { return *controller->search(); }
  TDeviceChoice& choice() { return *controller->choice(); }
  // A slot button that searches a new device, as the slot buttons set it.
  void searchNewButton(const TControlId& button) { core().buttons.setTag(button, "Search New"); }
  // Answers a question of code that carries object.
  void answer(char which, int code, std::any object) {
    QString string;
    TAnswer a{code, code, object, string, {}, {}};
    const TAnswerRouter::THandler* row = which == 'y'   ? router.yesRow(code)
                                         : which == 'o' ? router.okRow(code)
                                                        : router.noRow(code, code);
    ASSERT_NE(row, nullptr);
    (*row)(a);
    // The control was only looked up, never kept.
    EXPECT_FALSE(object.has_value());
  }
};

}  // namespace

TEST(ListedDeviceOffer, AHeartRateSlotOffersItsListedBeltsOnceWithItsButton) {
  auto owner = std::make_unique<TOfferRig>();
  TOfferRig& rig = *owner;
  rig.known(TDeviceType::HEARTBEAT, kBelt)->setDeviceIDDescription(kBelt, "Polar H10");
  rig.choice().FillConnectionsCombos();
  TMainThread::checkSynchronize();
  rig.searchNewButton("btConnectionsBPM2Reconnect");
  rig.reconnect().btConnectionsBPM1ReconnectClick("btConnectionsBPM2Reconnect");
  ASSERT_EQ(rig.posted.size(), 1u);
  EXPECT_EQ(rig.posted[0].code, 51);
  EXPECT_EQ(rig.posted[0].sender, "btConnectionsBPM2Reconnect");
  EXPECT_EQ(rig.posted[0].firstListed, "Polar H10");
  EXPECT_TRUE(rig.selectors.empty());
  // The second click of the run goes to the sensor selector at once.
  rig.reconnect().btConnectionsBPM1ReconnectClick("btConnectionsBPM2Reconnect");
  EXPECT_EQ(rig.posted.size(), 1u);
  EXPECT_EQ(rig.selectors, (std::vector<std::pair<int, int>>{{5, 2}}));
}

TEST(ListedDeviceOffer, WithoutListedBeltsTheSelectorOpensAtOnce) {
  auto owner = std::make_unique<TOfferRig>();
  TOfferRig& rig = *owner;
  rig.searchNewButton("btConnectionsBPM1Reconnect");
  rig.reconnect().btConnectionsBPM1ReconnectClick("btConnectionsBPM1Reconnect");
  EXPECT_TRUE(rig.posted.empty());
  EXPECT_EQ(rig.selectors, (std::vector<std::pair<int, int>>{{5, 1}}));
}

TEST(ListedDeviceOffer, NewSearchRunsTheAskingSlotsSearchAfterAll) {
  auto owner = std::make_unique<TOfferRig>();
  TOfferRig& rig = *owner;
  rig.known(TDeviceType::HEARTBEAT, kBelt);
  rig.choice().FillConnectionsCombos();
  TMainThread::checkSynchronize();
  rig.searchNewButton("btConnectionsBPM1Reconnect");
  rig.reconnect().btConnectionsBPM1ReconnectClick("btConnectionsBPM1Reconnect");
  ASSERT_EQ(rig.posted.size(), 1u);
  rig.answer('y', 51, TControlId("btConnectionsBPM1Reconnect"));
  EXPECT_EQ(rig.selectors, (std::vector<std::pair<int, int>>{{5, 1}}));
  EXPECT_EQ(rig.posted.size(), 1u);
  // A question whose control is gone searches nothing.
  rig.answer('y', 51, {});
  EXPECT_EQ(rig.selectors.size(), 1u);
}

TEST(ListedDeviceOffer, UseTakesTheFirstListedDeviceIntoTheAskingSlot) {
  struct Row {
    int code;
    TControlId button;
    TSlotKind kind;
    int rider;
    QList<int> moreSensors;
  };
  const Row rows[] = {
      {51, "btConnectionsBPM1Reconnect", TSlotKind::bpm, 1, {}},
      {26, "btConnectionsTrainer2Reconnect", TSlotKind::trainer, 2, {2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button.toStdString());
    auto owner = std::make_unique<TOfferRig>();
    TOfferRig& rig = *owner;
    rig.known(TDeviceType::HEARTBEAT, kBelt);
    rig.known(TDeviceType::TRAINER, kBike);
    rig.boxes.addNewElement("cbConnectionsRider" + QString::number(row.rider));
    rig.choice().FillConnectionsCombos();
    TMainThread::checkSynchronize();
    rig.answer('o', row.code, row.button);
    const TSlotControls slot = TDeviceSlots::controls(row.rider, row.kind);
    EXPECT_EQ(rig.text(slot.nameLabel), row.kind == TSlotKind::bpm ? kBelt : kBike);
    EXPECT_EQ(rig.text(slot.statusLabel), "not connected");
    EXPECT_TRUE(rig.boxes.getCurrentState(slot.checkBox));
    EXPECT_EQ(rig.saves, 1);
    EXPECT_GE(rig.changes, 1);
    EXPECT_EQ(rig.moreSensors, row.moreSensors);
  }
}

TEST(ListedDeviceOffer, UseForSearchNewAndChooseManualChangeNoSlot) {
  auto owner = std::make_unique<TOfferRig>();
  TOfferRig& rig = *owner;
  rig.known(TDeviceType::HEARTBEAT, kBelt);
  rig.boxes.addNewElement("cbConnectionsRider1");
  rig.choice().FillConnectionsCombos();
  TMainThread::checkSynchronize();
  rig.answer('o', 26, TControlId("btConnectionsSearchNew"));
  // The connections count as changed, but no slot took a device.
  EXPECT_EQ(rig.changes, 1);
  rig.answer('n', 51, TControlId("btConnectionsBPM1Reconnect"));
  for (int rider : {1, 2})
    for (TSlotKind kind : {TSlotKind::bpm, TSlotKind::rpm, TSlotKind::power, TSlotKind::trainer})
      EXPECT_EQ(rig.text(TDeviceSlots::controls(rider, kind).nameLabel), "");
  EXPECT_EQ(rig.saves, 0);
  EXPECT_TRUE(rig.selectors.empty());
}
