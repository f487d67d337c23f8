// The known devices: identifier parsing, look-ups, removal, display texts,
// the load clean-up and the services a device offers.

#include "ble_fakes.h"
#include "device_test_basics.h"
#include "devices/ble_uuids.h"
#include "devices/device_list.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using T = TDeviceType;

QString idOf(const TDevice* d) { return d ? d->getDeviceID() : QStringLiteral("<none>"); }

TEST(DeviceIdentifier, ParsedOutOfDisplayTexts) {
  // The innermost bracket pair wins, round or square: "x (y [z])" gives "z", not "y [z]". A single
  // unmatched bracket still cuts the text, so "open (only" gives "only" and "close) only" gives
  // "close". Text without brackets comes back whole.
  const std::pair<QString, QString> cases[] = {
      {"TRAINER Kickr (AB:CD)", "AB:CD"},
      {"Kickr [AB:CD]", "AB:CD"},
      {"x (y [z])", "z"},
      {"HRM Polar H10 (E1:22:33:44:55:66)", "E1:22:33:44:55:66"},
      {"ANT+ 12345", "ANT+ 12345"},
      {"open (only", "only"},
      {"close) only", "close"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(TDeviceList::parseDeviceIdentifier(text), expected) << text.toStdString();
}

TEST(Device, IdentifierAndAntPlusFlag) {
  TDevice hrm(T::HEARTBEAT, "", "ANT+ 31337");
  EXPECT_EQ(hrm.getDeviceID(), "ANT+ 31337");
  EXPECT_TRUE(hrm.isAntPlus);
  // The same identifier "E1:22" is set twice on purpose. This call leaves isAntPlus as it was,
  // although the new identifier has no ANT+ prefix; setDeviceID below works the flag out again and
  // clears it.
  hrm.setDeviceIDDescription("E1:22", "Polar");
  EXPECT_TRUE(hrm.isAntPlus) << "setDeviceIDDescription keeps the flag";
  hrm.setDeviceID("E1:22");
  EXPECT_FALSE(hrm.isAntPlus);
  EXPECT_FALSE(TDevice(T::HEARTBEAT, "HRM ANT+ 1", "").isAntPlus) << "only at the first character";
  // The identifier is kept cleaned (as the file holds it), and the flag follows what is kept.
  const TDevice spaced(T::HEARTBEAT, " ANT+ 1\n", "");
  EXPECT_EQ(spaced.getDeviceID(), "ANT+ 1");
  EXPECT_TRUE(spaced.isAntPlus);

  // Covers the values a device has when the constructor is given nothing but type, identifier and
  // description.
  TDevice fresh(T::TRAINER, "AB", "Kickr");
  EXPECT_FALSE(fresh.virtShifterUsage);
  EXPECT_EQ(fresh.trainerERGModeMax, 0);
  EXPECT_TRUE(fresh.trainerVirtShifter.isEmpty());
}

TEST(Device, TypeKeywordsAreExactAndCaseSensitive) {
  // The second row holds near misses: lower case, empty text and a trailing blank all have to end
  // as UNKNOWN instead of being trimmed or folded to a keyword.
  const std::pair<QString, TDeviceType> cases[] = {
      {"HRM", T::HEARTBEAT}, {"RPM", T::RPM},     {"POWER", T::POWER}, {"TRAINER", T::TRAINER},
      {"hrm", T::UNKNOWN},   {"", T::UNKNOWN},    {"UNKNOWN", T::UNKNOWN}, {"POWER ", T::UNKNOWN},
  };
  for (const auto& [text, type] : cases) {
    EXPECT_EQ(TDevice::getDeviceType(text), type) << text.toStdString();
    // The way back from type to text restores the keyword for a known type. For UNKNOWN the input
    // is lost, so "hrm" comes back as "UNKNOWN".
    EXPECT_EQ(TDevice(type, "x", "").getDeviceTypeStr(), type == T::UNKNOWN ? "UNKNOWN" : text);
  }
}

TEST(Device, DisplayTexts) {
  TManufacturerList makers;
  // The key is the bare identifier. The row with "Kickr [AB:CD]" still expects the "Elite" prefix,
  // so the look-up has to go through the parsed identifier and not the stored text.
  makers.insert("AB:CD", "Elite");
  struct Case {
    TDeviceType type;
    QString id, description;
    // Expected results in the order of the checks below: getDeviceDescription, myToString with and
    // without the type, then myToString2. They differ most for "Kickr [AB:CD]", where the last one
    // drops the bracketed identifier and leaves "Elite Kickr". An identifier already present in
    // the description is not appended again by getDeviceDescription, as "Belt ANT+ 12345" shows.
    QString description7, withType, withoutType, short2;
  } cases[] = {
      {T::HEARTBEAT, "ANT+ 12345", "ANT+ HRM", "ANT+ 12345 HRM", "HRM ANT+ HRM (ANT+ 12345)", "ANT+ 12345 HRM",
       "ANT+ 12345 HRM"},
      {T::HEARTBEAT, "ANT+ 12345", "Polar H10", "Polar H10 [ANT+ 12345]", "HRM Polar H10 (ANT+ 12345)",
       "Polar H10 [ANT+ 12345]", "Polar H10 [ANT+ 12345]"},
      {T::HEARTBEAT, "ANT+ 12345", "Belt ANT+ 12345", "Belt ANT+ 12345", "HRM Belt ANT+ 12345 (ANT+ 12345)",
       "Belt ANT+ 12345", "Belt ANT+ 12345"},
      {T::TRAINER, "Kickr [AB:CD]", "Kickr [AB:CD]", "Kickr [AB:CD]", "Elite TRAINER Kickr [AB:CD]",
       "Elite Kickr [AB:CD]", "Elite Kickr"},
      {T::TRAINER, "AB:CD", "", "AB:CD", "Elite TRAINER  (AB:CD)", "Elite AB:CD", "Elite AB:CD"},
      {T::POWER, "11:22", "Elite Direto", "Elite Direto", "POWER Elite Direto (11:22)", "Elite Direto",
       "Elite Direto"},
      {T::RPM, "33", "33", "33", "RPM 33", "33", "33"},
  };
  for (const Case& c : cases) {
    TDevice d(c.type, c.id, c.description);
    SCOPED_TRACE((c.id + " / " + c.description).toStdString());
    EXPECT_EQ(d.getDeviceDescription(), c.description7);
    EXPECT_EQ(d.myToString(true, &makers), c.withType);
    EXPECT_EQ(d.myToString(false, &makers), c.withoutType);
    EXPECT_EQ(d.myToString2(&makers), c.short2);
  }
}

TEST(Device, TypeDisplayAndCadenceSlotKind) {
  struct Case {
    // A pointer to member lets one loop switch on a different flag for each row.
    bool TDevice::*flag;
    QString display;
    int rpmType;
  } cases[] = {
      {&TDevice::isCoreSensor, "Core", 2},
      {&TDevice::isZwiftClickSensor, "RemoteClick", 3},
      {&TDevice::isZwiftXClickSensor, "ZwiftClick", 3},
      {&TDevice::isShimanoSensor, "Shimano", 4},
      {&TDevice::isTrainRedSensor, "Train.Red (SmO²)", 5},
      {&TDevice::isMoxySensor, "Moxy (SmO²)", 5},
      {&TDevice::hasSpeed, "SPEED", 1},
      {&TDevice::hasRPM, "RPM", 0},
  };
  for (const Case& c : cases) {
    // A new device for each row keeps flags from adding up, which matters because the display text
    // is decided by the first matching rule.
    TDevice d(T::RPM, "x", "");
    d.*c.flag = true;
    EXPECT_EQ(d.getDeviceTypeDisplay(), c.display);
    EXPECT_EQ(d.getRPMDeviceType(), c.rpmType) << c.display.toStdString();
  }
  TDevice both(T::RPM, "x", "");
  // With both flags set the text is "RPM", so cadence ranks above speed.
  both.hasSpeed = both.hasRPM = true;
  EXPECT_EQ(both.getDeviceTypeDisplay(), "RPM");
  TDevice core(T::RPM, "x", "");
  core.isCoreSensor = core.isShimanoSensor = true;
  EXPECT_EQ(core.getDeviceTypeDisplay(), "Core") << "the first rule that applies";
}

class DeviceListLookups : public ::testing::Test {
protected:
  void SetUp() override {
    // The entries are chosen to collide: "ANT+ 1234" is a prefix of "ANT+ 12345", and a trainer
    // and a power meter share AB:CD. A look-up that matches loosely or ignores the type picks the
    // wrong one. The fixture is built anew for each test, so changes made in one do not reach the
    // next.
    addDevice(list, T::HEARTBEAT, "ANT+ 1234", "Garmin belt");
    addDevice(list, T::HEARTBEAT, "ANT+ 12345", "Polar belt");
    addDevice(list, T::TRAINER, "Kickr Core 1234 [AB:CD]", "Kickr Core");
    addDevice(list, T::POWER, "AB:CD", "");
    addDevice(list, T::RPM, "11:22:33", "Cadence [11:22:33]");
  }
  TDeviceList list;
};

TEST_F(DeviceListLookups, GetDevice) {
  struct Case {
    TDeviceType type;
    QString text;
    // With true, a bracketed text such as "Neo [AB:CD]" no longer finds the trainer stored as
    // "Kickr Core 1234 [AB:CD]", while the bare "AB:CD" still does. With false the shared
    // identifier is enough. Even then the type counts: RPM with "AB:CD" finds nothing.
    bool onlyForThisType;
    QString expected;
  } cases[] = {
      {T::HEARTBEAT, "ANT+ 12345", false, "ANT+ 12345"},
      {T::HEARTBEAT, "ANT+ 1234", false, "ANT+ 1234"},
      {T::HEARTBEAT, "HRM Polar belt (ANT+ 12345)", true, "ANT+ 12345"},
      {T::HEARTBEAT, "ANT+ 123", false, "<none>"},
      {T::HEARTBEAT, "ANT+ 123456", false, "<none>"},
      {T::HEARTBEAT, "Polar belt", true, "ANT+ 12345"},
      {T::TRAINER, "Kickr Core [AB:CD]", false, "Kickr Core 1234 [AB:CD]"},
      {T::TRAINER, "Kickr Core [AB:CD]", true, "<none>"},
      {T::TRAINER, "Neo [AB:CD]", false, "Kickr Core 1234 [AB:CD]"},
      {T::TRAINER, "Neo [AB:CD]", true, "<none>"},
      {T::POWER, "AB:CD", true, "AB:CD"},
      {T::POWER, "XAB:CD", true, "<none>"},
      {T::TRAINER, "AB:CD", true, "Kickr Core 1234 [AB:CD]"},
      {T::RPM, "AB:CD", false, "<none>"},
      {T::RPM, "RPM Cadence (11:22:33)", true, "11:22:33"},
      {T::HEARTBEAT, "", false, "<none>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(idOf(list.getDevice(c.type, c.text, c.onlyForThisType)), c.expected)
        << c.text.toStdString() << " only " << c.onlyForThisType;
  EXPECT_EQ(list.getDeviceCount(T::HEARTBEAT), 2);
  EXPECT_EQ(list.getDeviceCount(T::UNKNOWN), 0);
}

TEST_F(DeviceListLookups, ExactIdentifierWinsOverAnEarlierContainingOne) {
  TDeviceList l;
  // The containing entry is added first, so a search that stops at the first partial match would
  // return "Belt ANT+ 777".
  addDevice(l, T::HEARTBEAT, "Belt ANT+ 777", "");
  addDevice(l, T::HEARTBEAT, "ANT+ 777", "");
  EXPECT_EQ(idOf(l.getDevice(T::HEARTBEAT, "ANT+ 777", true)), "ANT+ 777");
}

TEST_F(DeviceListLookups, RemoveDeviceTakesAtMostTheRightOne) {
  struct Case {
    TDeviceType type;
    // Removal is looser than the strict look-up: "Neo [AB:CD]" takes out the trainer through its
    // identifier. Part of a number is still no match, so "ANT+ 123" removes nothing, and neither
    // does a right identifier under the wrong type.
    QString text;
    QString removed;  // empty: nothing
  } cases[] = {
      {T::HEARTBEAT, "ANT+ 12345", "ANT+ 12345"},
      {T::HEARTBEAT, "ANT+ 1234", "ANT+ 1234"},
      {T::HEARTBEAT, "HRM Garmin belt (ANT+ 1234)", "ANT+ 1234"},
      {T::HEARTBEAT, "ANT+ 12345 belt", "ANT+ 12345"},
      {T::HEARTBEAT, "ANT+ 123", ""},
      {T::HEARTBEAT, "", ""},
      {T::POWER, "ANT+ 1234", ""},
      {T::TRAINER, "Neo [AB:CD]", "Kickr Core 1234 [AB:CD]"},
      {T::POWER, "POWER  (AB:CD)", "AB:CD"},
  };
  for (const Case& c : cases) {
    TDeviceList l;
    // Each case works on its own copy of type, identifier and description, since a removal would
    // otherwise change the starting point of the next row.
    for (int i = 0; i < list.count(); ++i)
      addDevice(l, list.at(i)->deviceType, list.at(i)->getDeviceID(), list.at(i)->rawDescription());
    l.removeDevice(c.type, c.text);
    QStringList left;
    for (int i = 0; i < l.count(); ++i) left << l.at(i)->getDeviceID();
    SCOPED_TRACE(c.text.toStdString());
    // The count proves that no second entry went along, such as the trainer when the power meter
    // with the same AB:CD is removed.
    EXPECT_EQ(l.count(), list.count() - (c.removed.isEmpty() ? 0 : 1));
    if (!c.removed.isEmpty()) {
      EXPECT_FALSE(left.contains(c.removed));
    }
  }
}

TEST_F(DeviceListLookups, ContainsIdAndCapabilityQueries) {
  EXPECT_TRUE(list.containsID("HRM x (ANT+ 12345)"));
  EXPECT_FALSE(list.containsID("ANT+ 123456"));
  EXPECT_FALSE(list.containsID(""));
  TDevice* trainer = list.getDevice(T::TRAINER, "Kickr Core 1234 [AB:CD]", true);
  trainer->hasTrainerServiceTacx = true;
  // The flag sits on the power meter, while the trainer with the same AB:CD comes earlier in the
  // list, so the query below must not stop at the trainer.
  list.getDevice(T::POWER, "AB:CD", true)->useFitnessMachine = true;
  EXPECT_TRUE(list.hasTrainerServiceTacx("TRAINER Kickr Core (Kickr Core 1234 [AB:CD])"));
  EXPECT_FALSE(list.hasTrainerServiceWahoo("Kickr Core 1234 [AB:CD]"));
  EXPECT_FALSE(list.hasTrainerServiceTacx("unknown"));
  EXPECT_TRUE(list.isUseFitnessMachinePowerDevice("POWER (AB:CD)"));
  EXPECT_FALSE(list.isUseFitnessMachinePowerDevice("11:22:33"));
}

TEST_F(DeviceListLookups, Descriptions) {
  TManufacturerList makers;
  makers.insert("ANT+ 12345", "Polar");
  makers.insert("11:22:33", "Wahoo");
  list.setManufacturerList(&makers);
  struct Case {
    TDeviceType type;
    // An entry without a description yields the default, or its identifier if the default is empty
    // too. An empty identifier gives an empty text even with a default. The POWER row for "ANT+
    // 12345" gets "Polar belt" from the heart rate entry, so the description may come from another
    // type. "Polar" is not put in front of a description that already has it.
    QString id, defaultStr, expected, withMaker;
  } cases[] = {
      {T::POWER, "AB:CD", "default", "default", "default"},
      {T::POWER, "AB:CD", "", "AB:CD", "AB:CD"},
      {T::RPM, "11:22:33", "", "Cadence", "Wahoo Cadence"},
      {T::HEARTBEAT, "ANT+ 12345", "", "Polar belt", "Polar belt"},
      {T::POWER, "ANT+ 12345", "", "Polar belt", "Polar belt"},
      {T::HEARTBEAT, "", "default", "", ""},
      {T::HEARTBEAT, "nothing", "default", "default", "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    EXPECT_EQ(list.getDeviceDescription(c.type, c.id, c.defaultStr), c.expected);
    EXPECT_EQ(list.getDeviceDescriptionManufacturer(c.type, c.id, c.defaultStr), c.withMaker);
  }
  TDeviceList bracketed;
  // Here the brackets are in the description and not in the identifier; they are cut off all the
  // same.
  addDevice(bracketed, T::TRAINER, "AB:CD", "Kickr [AB:CD]");
  EXPECT_EQ(bracketed.getDeviceDescription(T::TRAINER, "AB:CD", ""), "Kickr");
}

TEST(DeviceList, DevicesOfferingAService) {
  TDeviceList list;
  TDevice* ftms = addDevice(list, T::TRAINER, "t1");
  ftms->hasTrainerServiceStandard = true;
  TDevice* wahoo = addDevice(list, T::TRAINER, "t2");
  wahoo->hasTrainerServiceWahoo = true;
  TDevice* tacx = addDevice(list, T::TRAINER, "t3");
  tacx->hasTrainerServiceTacx = true;
  // No flag is set on this power meter, yet it is expected under the Wahoo service;
  // useFitnessMachine moves the next one to the standard trainer service instead.
  TDevice* cp = addDevice(list, T::POWER, "p1");
  TDevice* fm = addDevice(list, T::POWER, "p2");
  fm->useFitnessMachine = true;
  TDevice* hr = addDevice(list, T::HEARTBEAT, "h1");
  TDevice* core = addDevice(list, T::RPM, "c1");
  core->isCoreSensor = true;
  TDevice* click = addDevice(list, T::RPM, "z1");
  click->isZwiftClickSensor = true;

  // The vectors compare pointers in order, so the result must hold the list's own entries in the
  // order they were added. A sensor can appear under two services: core and click are both listed
  // for RPM_SERVICE as well as their own.
  const std::pair<QUuid, std::vector<TDevice*>> cases[] = {
      {TRAINER_SERVICE_STANDARD, {ftms, fm}},
      {TRAINER_SERVICE_WAHOO, {wahoo, cp}},
      {TRAINER_SERVICE_TACX, {tacx}},
      {TRAINER_SERVICE_BKOOL, {}},
      {HR_SERVICE, {hr}},
      {RPM_SERVICE, {core, click}},
      {CORE_SERVICE, {core}},
      {ZWIFT_CLICK_SERVICE, {click}},
      {MOXY_SERVICE, {}},
  };
  for (const auto& [uuid, expected] : cases)
    EXPECT_EQ(list.getDeviceList(uuid), expected) << bleBracedUuid(uuid).toStdString();
}

TEST(DeviceList, LoadCleanUpDropsDuplicatesAndSwitchesWahooDialects) {
  TLogCapture log;
  TManufacturerList makers;
  const std::pair<QString, QString> makerOf[] = {
      {"E1", "Elite"}, {"T1", "Tacx"}, {"C1", "CycleOps/Saris"}, {"B1", "BKOOL"}, {"W1", "Wahoo"}, {"X1", "elite"}};
  for (const auto& [id, maker] : makerOf) makers.insert(id, maker);
  TDeviceList list;
  list.setManufacturerList(&makers);
  // All six trainers start with the Wahoo flag, so whatever differs afterwards comes from the
  // manufacturer found for the identifier in the brackets.
  for (const auto& [id, maker] : makerOf) addDevice(list, T::TRAINER, "Trainer (" + id + ")")->hasTrainerServiceWahoo = true;
  addDevice(list, T::HEARTBEAT, "ANT+ 1234");
  addDevice(list, T::HEARTBEAT, "ANT+ 12345");
  TDevice* first = addDevice(list, T::POWER, "P1", "first");
  first->hasCPRPM = true;
  addDevice(list, T::POWER, "P1", "second");

  EXPECT_TRUE(list.checkDeviceManufacturer());
  // Ten entries went in: six trainers, two heart rate belts and two power meters named P1. One P1
  // is dropped, while the belts stay because 1234 and 12345 are different identifiers.
  EXPECT_EQ(list.count(), 9);
  auto trainer = [&](const QString& id) { return list.getDevice(T::TRAINER, id, true); };
  EXPECT_TRUE(trainer("E1")->hasTrainerServiceStandard);
  EXPECT_TRUE(trainer("T1")->hasTrainerServiceTacx);
  EXPECT_TRUE(trainer("C1")->hasTrainerServiceCycleOps);
  EXPECT_TRUE(trainer("B1")->hasTrainerServiceBkool);
  for (const QString id : {"E1", "T1", "C1", "B1"}) EXPECT_FALSE(trainer(id)->hasTrainerServiceWahoo);
  EXPECT_TRUE(trainer("W1")->hasTrainerServiceWahoo);
  EXPECT_TRUE(trainer("X1")->hasTrainerServiceWahoo) << "makers match exactly";
  EXPECT_EQ(list.getDeviceCount(T::HEARTBEAT), 2);
  const TDevice* survivor = list.getDevice(T::POWER, "P1", true);
  EXPECT_EQ(survivor->rawDescription(), "second");
  EXPECT_FALSE(survivor->hasCPRPM) << "the later duplicate keeps its own flags";
  // The messages come in the reverse of the order in which the trainers were added, B1 first and
  // E1 last.
  EXPECT_EQ(log.starting("Switch device from Wahoo to "),
            QStringList({"Switch device from Wahoo to BKool", "Switch device from Wahoo to CycleOps/Saris",
                         "Switch device from Wahoo to Tacx", "Switch device from Wahoo to Elite"}));
  // A second run must report no change, which shows that the clean-up settles after one pass.
  EXPECT_FALSE(list.checkDeviceManufacturer()) << "nothing left to change";
}

// The device connections add and remove devices on their threads while the
// service thread looks them up and the connections are saved.
TEST(DeviceList, ChangesLookUpsAndSavesFromSeveralThreads) {
  TDeviceList list;
  constexpr int kDevices = 300;
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; i < kDevices; ++i) addDevice(list, T::POWER, "P" + QString::number(i));
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kDevices; ++i) addDevice(list, T::TRAINER, "T" + QString::number(i));
  });
  threads.emplace_back([&] {
    for (int i = 0; i < kDevices; ++i) {
      const auto lock = list.lock();  // look-up and use of the entry in one step
      // This thread may run ahead of the one adding trainers. A look-up then gives null and that
      // trainer is skipped, so the number of flags set varies between runs and is not checked at
      // the end.
      if (TDevice* d = list.getDevice(T::TRAINER, "T" + QString::number(i), true)) d->hasTrainerServiceTacx = true;
    }
  });
  threads.emplace_back([&] {
    // The counter moves on only after a removal, so the loop keeps asking until the adding thread
    // has delivered the device. It takes the even numbers P0, P2 up to P298, which is 150 of 300.
    for (int removed = 0; removed < kDevices / 2;)
      if (list.getDevice(T::POWER, "P" + QString::number(removed * 2), true))
        list.removeDevice(T::POWER, "P" + QString::number(removed++ * 2));
  });
  threads.emplace_back([&] {
    for (int i = 0; i < 50; ++i) {
      QStringList lines;
      // The results are thrown away; the point is to walk the whole list while other threads add
      // and remove entries.
      list.save(lines, TFormatSettings());
      list.getDeviceList(TRAINER_SERVICE_TACX);
    }
  });
  // The checks below need all threads finished, as the counts are fixed only then.
  for (auto& t : threads) t.join();
  EXPECT_EQ(list.getDeviceCount(T::POWER), kDevices / 2);
  EXPECT_EQ(list.getDeviceCount(T::TRAINER), kDevices);
  EXPECT_FALSE(list.getDevice(T::POWER, "P2", true));
  EXPECT_TRUE(list.getDevice(T::POWER, "P3", true));
}

TEST(ManufacturerList, ConfigValueSurvivesHostileNames) {
  TManufacturerList makers;
  // Entries are split at ";" and identifier from maker at "|". "B" has no maker and is skipped,
  // and the second "AA" does not replace the first.
  makers.readConfigValue("AA|Elite;B;CC|Tacx;AA|Other;|x;DD|Wa;hoo");
  EXPECT_EQ(makers.value("AA"), QString("Elite")) << "the first entry of an identifier wins";
  EXPECT_EQ(makers.value("CC"), QString("Tacx"));
  EXPECT_FALSE(makers.contains("B"));
  // The separators ";" and "|" are removed from the name, and the two control characters become a
  // blank each, hence the double blank in the expected text. A separator left in would split the
  // entry when it is read back.
  makers.insert("EE", QString("Evil;Maker|\x01\nName"));
  EXPECT_EQ(makers.value("EE"), QString("EvilMaker  Name"));
  TManufacturerList again;
  // Writing, reading and writing again must give the same text and the same number of entries.
  again.readConfigValue(makers.toConfigValue());
  EXPECT_EQ(again.toConfigValue(), makers.toConfigValue());
  EXPECT_EQ(again.count(), makers.count());
}

}  // namespace
