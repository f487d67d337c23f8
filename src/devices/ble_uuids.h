/*
 * Gives the drivers one shared set of UUID constants for finding services and characteristics,
 * plus a lookup from UUID to log name. Assigned 16-bit numbers go through bleShortUuid, while
 * vendor UUIDs are written out in full. Several constants hold the same value under different
 * names, so a UUID alone does not always tell which constant was meant.
 */
#pragma once
// The GATT UUIDs the drivers use, under their constant names, and the names
// the log prints for them when the backend knows none.

#include "platform/ble/ble_backend.h"

#include <QString>
#include <QUuid>

// The default-constructed QUuid is the null UUID, so it equals none of the constants below.
inline const QUuid DISCOVER_ALL_UUID{};
inline const QUuid DEVICE_INFO_SERVICE = bleShortUuid(0x180A);
inline const QUuid HR_SERVICE = bleShortUuid(0x180D);
inline const QUuid RPM_SERVICE = bleShortUuid(0x1816);
inline const QUuid POWER_SERVICE_CP = bleShortUuid(0x1818);
inline const QUuid POWER_SERVICE_FTMS = bleShortUuid(0x1826);
// Same value as POWER_SERVICE_FTMS: finding 0x1826 on a device satisfies a test for either name.
inline const QUuid TRAINER_SERVICE_STANDARD = bleShortUuid(0x1826);
inline const QUuid TRAINER_SERVICE_TACX{"6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E"};
inline const QUuid TRAINER_SERVICE_CYCLEOPS{"C0F4013A-A837-4165-BAB9-654EF70747C6"};
// Same value as POWER_SERVICE_CP, so this service alone does not separate a trainer from a plain
// power meter.
inline const QUuid TRAINER_SERVICE_WAHOO = bleShortUuid(0x1818);
inline const QUuid TRAINER_SERVICE_BKOOL{"F03EEE01-4910-473C-BE46-960948C2F59C"};
// Shares all but the first group with TRAINER_SERVICE_TACX (6E400001 against 6E40FEC1), so
// comparisons need the whole UUID.
inline const QUuid XPLOVA_SERVICE{"6E400001-B5A3-F393-E0A9-E50E24DCCA9E"};
inline const QUuid CORE_SERVICE{"00002100-5B1E-4347-B07C-97B514DAE121"};
inline const QUuid SHIMANO_SERVICE{"000018EF-5348-494D-414E-4F5F424C4500"};
// Identical to XPLOVA_SERVICE; code that must tell the two devices apart needs something besides
// this UUID.
inline const QUuid ZWIFT_CLICK_SERVICE{"6E400001-B5A3-F393-E0A9-E50E24DCCA9E"};
inline const QUuid TRAIN_RED_SERVICE{"00002200-D578-4741-9B5B-7C64E958CFC6"};
inline const QUuid MOXY_SERVICE{"6404D801-4CB9-11E8-B566-0800200C9A66"};
inline const QUuid BATTERY_SERVICE = bleShortUuid(0x180F);
inline const QUuid MANUFACTURER_CHARACTERISTIC = bleShortUuid(0x2A29);
inline const QUuid HR_MEASUREMENT_CHARACTERISTIC = bleShortUuid(0x2A37);
inline const QUuid PW_MEASUREMENT_CHARACTERISTIC = bleShortUuid(0x2A63);
inline const QUuid RPM_MEASUREMENT_CHARACTERISTIC = bleShortUuid(0x2A5B);
inline const QUuid BODY_SENSOR_LOCATION_CHARACTERISTIC = bleShortUuid(0x2A38);
inline const QUuid SENSOR_LOCATION_CHARACTERISTIC = bleShortUuid(0x2A5D);
inline const QUuid CORE_MEASUREMENT_CHARACTERISTIC{"00002101-5B1E-4347-B07C-97B514DAE121"};
inline const QUuid SHIMANO_GEAR_CHARACTERISTIC{"00002AC1-5348-494D-414E-4F5F424C4500"};
inline const QUuid SHIMANO_DFLY_CHARACTERISTIC{"00002AC2-5348-494D-414E-4F5F424C4500"};
inline const QUuid BATTERY_LEVEL_CHARACTERISTIC = bleShortUuid(0x2A19);
inline const QUuid ZWIFT_CLICK_MEASUREMENT_CHARACTERISTIC{"6E400003-B5A3-F393-E0A9-E50E24DCCA9E"};
inline const QUuid TRAIN_RED_CHARACTERISTIC{"00002201-D578-4741-9B5B-7C64E958CFC6"};
inline const QUuid MOXY_CHARACTERISTIC{"6404D804-4CB9-11E8-B566-0800200C9A66"};
inline const QUuid INDOOR_BIKE_DATA_CHARACTERISTIC = bleShortUuid(0x2AD2);
inline const QUuid ROWER_DATA_CHARACTERISTIC = bleShortUuid(0x2AD1);
inline const QUuid INCLINATION_RANGE_CHARACTERISTIC = bleShortUuid(0x2AD5);
inline const QUuid TREADMILL_DATA_CHARACTERISTIC = bleShortUuid(0x2ACD);
inline const QUuid RESISTANCE_RANGE_CHARACTERISTIC = bleShortUuid(0x2AD6);
inline const QUuid SPEED_RANGE_CHARACTERISTIC = bleShortUuid(0x2AD4);
inline const QUuid POWER_RANGE_CHARACTERISTIC = bleShortUuid(0x2AD8);
inline const QUuid POWER_WRITE_FTMS = bleShortUuid(0x2AD9);
// The two Tacx characteristics differ from each other in one digit, FEC3 here and FEC2 below, and
// from their service FEC1 likewise.
inline const QUuid POWER_WRITE_TACX_WRITE{"6E40FEC3-B5A3-F393-E0A9-E50E24DCCA9E"};
inline const QUuid POWER_WRITE_TACX_READ{"6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E"};
inline const QUuid POWER_WRITE_WAHOO_WRITE{"A026E005-0A7D-4AB3-97FA-F1500F9FEB8B"};
inline const QUuid POWER_WRITE_CYCLEOPS_WRITE{"CA31A533-A858-4DC7-A650-FDEB6DAD4C14"};
inline const QUuid POWER_WRITE_BKOOL_WRITE{"F03EE002-4910-473C-BE46-960948C2F59C"};
inline const QUuid POWER_WRITE_XPLOVA_ADDON_WRITE{"6E400002-B5A3-F393-E0A9-E50E24DCCA9E"};

// Lookups see only the UUID value, so constants that share one, such as the two for 0x1826, also
// share one log name.
class TBleUuidNames {
public:
  TBleUuidNames() = delete;
  // The log's name of a service or characteristic UUID; empty when the
  // table has none. The first table entry whose UUID matches wins.
  static QString serviceDisplayName(const QUuid& uuid);
  static QString characteristicDisplayName(const QUuid& uuid);
};
