// Heart Rate Measurement decoding, body sensor locations, and the set-up of
// a heart-rate strap on a simulated belt.

#include "devices/bluetooth_le_heartbeat.h"
#include "sensor_test_rig.h"

#include "platform/ble/sim_peripherals.h"
#include "trainer_ride_rig.h"  // TSimGattTable

#include <gtest/gtest.h>

namespace {

// Runs each record through the decoder as a flags byte followed by the heart rate, low byte first.
// With bit 0 set the rate takes two bytes, so 012C01 gives 0x012C = 300; with it clear, 0048 gives
// 0x48 = 72.
TEST(HeartbeatDecoder, HeartRateByFormatContactAndBounds) {
  struct TCase {
    const char* record;
    // Expected return value; -1 means the record gave no usable heart rate.
    int bpm;
    // Expected HRValue16bits after the call. It follows bit 0 of the flags even when the rate is
    // refused, as for 0196, whose second value byte is absent.
    bool wide;
  } cases[] = {
      {"0048", 72, false},          // 8-bit
      {"0013", -1, false},          // 19: below 20
      {"0014", 20, false},          // 20: lowest accepted
      {"00FF", 255, false},         // highest one byte can carry
      {"04 50", 80, false},         // 8-bit ignores "contact not detected"
      {"012C01", 300, true},        // 16-bit 300
      {"012D01", -1, true},         // 16-bit 301
      {"0113 00", 19, true},        // 16-bit has no lower bound
      {"059600", -1, true},         // 16-bit, contact not detected
      {"079600", 150, true},        // 16-bit, contact detected
      {"039600", 150, true},        // 16-bit, contact bits 1: not supported
      {"1848 0004", 72, false},     // RR intervals and energy are not read
      {"", -1, false},              // empty
      {"00", -1, false},            // flags only
      {"0196", -1, true},           // 16-bit value cut short
  };
  // One decoder object serves all cases, so the width left by a 16-bit record must be replaced by
  // the next one: 039600 sets it and 1848 0004 has to clear it again.
  TSensorRig rig;
  auto hr = rig.bare<TBluetoothLEHeartbeat>();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(hr->getHeartRate(hex(c.record)), c.bpm);
    // An empty record has no flags byte to take a width from, so only its return value is checked.
    if (!hex(c.record).isEmpty()) {
      EXPECT_EQ(hr->HRValue16bits.load(), c.wide);
    }
  }
}

TEST(HeartbeatDecoder, FlagsByte) {
  TSensorRig rig;
  auto hr = rig.bare<TBluetoothLEHeartbeat>();
  using S = TSensorContactStatus;
  // Bit 2 says whether the strap supports contact detection and bit 1 whether there is contact.
  // 0x02 therefore still counts as not supported, while 0x04 is supported without contact.
  const std::pair<int, S> contact[] = {{0x00, S::NonSupported}, {0x02, S::NonSupported}, {0x04, S::NonDetected},
                                       {0x06, S::Detected}};
  for (const auto& [flags, status] : contact) EXPECT_EQ(hr->GetFlags(quint8(flags)).SensorContactStatus, status) << flags;
  // 0x1F sets the five lowest bits: width, both contact bits, energy (bit 3) and RR intervals (bit
  // 4). The width is not read from the returned flags but from the decoder object, which GetFlags
  // updates as a side effect.
  const TBLEFlags all = hr->GetFlags(0x1F);
  EXPECT_TRUE(all.EnergyExpended);
  EXPECT_TRUE(all.RRInterval);
  EXPECT_TRUE(hr->HRValue16bits);
  // Comes after 0x1F so that the width has to go from true back to false.
  const TBLEFlags none = hr->GetFlags(0x00);
  EXPECT_FALSE(none.EnergyExpended);
  EXPECT_FALSE(none.RRInterval);
  EXPECT_FALSE(hr->HRValue16bits);
}

TEST(HeartbeatDecoder, DetailedLogLinesOnlyWhileSwitchedOn) {
  TSensorRig rig;
  auto hr = rig.bare<TBluetoothLEHeartbeat>();
  TLogCapture log;
  hr->getHeartRate(hex("0048"));
  EXPECT_TRUE(log.starting("getHeartBeat").isEmpty());
  // The switch is static and so shared by all decoder objects; it is turned off again below, or
  // later tests would log details too.
  TBluetoothLEHeartbeat::logDetails = true;
  hr->getHeartRate(hex("0048"));
  hr->getHeartRate(hex("059600"));
  hr->getHeartRate(hex("079600"));
  TBluetoothLEHeartbeat::logDetails = false;
  // Each line shows width and contact, then the returned and the raw rate, then the record's
  // bytes. For 05 96 00 the raw 150 stays visible although -1 is returned.
  EXPECT_EQ(log.starting("getHeartBeat"),
            (QStringList{"getHeartBeat(8/Not Supported) 72/72 00 48", "getHeartBeat(16/Not Detected) -1/150 05 96 00",
                         "getHeartBeat(16/Detected) 150/150 07 96 00"}));
}

TEST(HeartbeatDecoder, BodySensorLocationNames) {
  TSensorRig rig;
  auto hr = rig.bare<TBluetoothLEHeartbeat>();
  const QStringList names = {"Other", "Chest", "Wrist", "Finger", "Hand", "Ear Lobe", "Foot"};
  for (int i = 0; i < names.size(); ++i) EXPECT_EQ(hr->getSensorLocation(i), names[i]);
  // Codes past the last name, up to the largest a byte can hold, keep their number in the text.
  for (int i : {7, 100, 255}) EXPECT_EQ(hr->getSensorLocation(i), "Unknown (" + QString::number(i) + ")");
}

TEST(HeartbeatSetup, SubscribesAndAsksForLocationMakerAndBattery) {
  TSensorRig rig;
  auto* belt = rig.add(std::make_unique<TSimHeartRateBelt>(0xAB0000000001, "Belt"));
  TFakeLabels labels;
  // Starts the label with a different text, so the "connected" checked below has to come from the
  // set-up.
  labels.set("lBPM1Status", "connect");
  auto hr = rig.on<TBluetoothLEHeartbeat>(belt, "lBPM1Status", &labels);
  TLogCapture log;
  ASSERT_TRUE(hr->GetServiceAndCharacteristics());
  EXPECT_TRUE(belt->isSubscribed(HR_MEASUREMENT_CHARACTERISTIC));
  EXPECT_TRUE(hr->finishedInitialisation);
  EXPECT_EQ(labels.text("lBPM1Status"), "connected");
  for (const char* line : {"HR-Service found", "Request FSensorLocationGattCharact true", "INFO-Service found",
                           "Request ManufacturerCharact true", "Battery-Service found",
                           "Request FBatteryLevelGattCharact true"})
    EXPECT_TRUE(log.has(line)) << line;
  EXPECT_TRUE(TMyBluetoothLE::discoveredServicesContains(belt->identifier()));
  // The three reads arrive as read results: location 1, the maker, 92 %.
  rig.sim.tick();
  rig.service.drain();
  QStringList answers;
  for (const TProcessed& p : rig.connections.processed()) answers << p.uuid + "=" + p.value.toHex();
  EXPECT_TRUE(answers.contains(bleBracedUuid(BODY_SENSOR_LOCATION_CHARACTERISTIC) + "=01")) << answers.join(" ").toStdString();
  // 0x5c is 92, the battery level in percent as a single byte.
  EXPECT_TRUE(answers.contains(bleBracedUuid(BATTERY_LEVEL_CHARACTERISTIC) + "=5c")) << answers.join(" ").toStdString();
}

TEST(HeartbeatSetup, KnownMakerSkipsTheReadAndMissingServicesAreLogged) {
  TSensorRig rig;
  // A device with only a battery: set up, but no heart rate and no maker read.
  auto* other = rig.add(std::make_unique<TSimGattTable>(
      0xAB0000000002, std::vector<TSimGattTable::TService>{{BATTERY_SERVICE, {{BATTERY_LEVEL_CHARACTERISTIC, bpRead}}}}));
  // Stored under the device's identifier before the set-up, which looks there for the maker.
  rig.manager->manufacturerList.insert(other->identifier(), "Polarity");
  auto hr = rig.on<TBluetoothLEHeartbeat>(other);
  TLogCapture log;
  // A missing heart-rate service does not make the set-up fail: it returns true and leaves the
  // measurement characteristic null.
  ASSERT_TRUE(hr->GetServiceAndCharacteristics());
  EXPECT_EQ(hr->manufacturer.get(), "Polarity");
  EXPECT_TRUE(log.has("HR-Service not found"));
  // This device has no such service either, so the absent line shows that the search for it was
  // skipped.
  EXPECT_FALSE(log.has("INFO-Service not found"));
  EXPECT_EQ(hr->FMeasurementGattCharact.load(), nullptr);

  // No services at all: false after the log line.
  auto* empty = rig.add(std::make_unique<TSimHeartRateBelt>(0xAB0000000003, "Mute"));
  empty->faults.noServices = true;
  auto mute = rig.on<TBluetoothLEHeartbeat>(empty);
  EXPECT_FALSE(mute->GetServiceAndCharacteristics());
  EXPECT_TRUE(log.has("No services found!"));
}

}  // namespace
