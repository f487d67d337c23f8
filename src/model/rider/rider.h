#pragma once
// A rider's profile: identity, sport, the six device slots, body values that
// change over time, zones, yearly totals, the training plan, preferences and
// the logins to outside training platforms.
//
// The model is changed on the main thread. The platform token fields and the
// platform zones are also used by the background thread that fetches the
// workout of the day, and the cloud upload builds a rider's texts on its own
// thread: that shared part is guarded by TRiderLock.

#include "foundation/date_time.h"
#include "foundation/format_settings.h"
#include "model/rider/platform_table.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TRiderPlan;
class TDisplayExerciseBase;
class TPlatformZones;

// Clock of the rider model (dated body values, bearer lifetimes, yearly
// totals). Tests inject a fixed one; an empty function restores the system
// clock.
class TRiderClock {
public:
  TRiderClock() = delete;
  static TDateTime now();
  static int currentYear();
  static void set(std::function<TDateTime()> clock);
};

// The lock of the rider data that other threads touch: the platform tokens,
// the platform zones and the texts built from a rider for the cloud. It is
// recursive because the store operations call each other.
class TRiderLock {
public:
  TRiderLock() = delete;
  static std::recursive_mutex& mutex();
};
using TRiderGuard = std::lock_guard<std::recursive_mutex>;

// One dated set of body values. Values of 0 mean "not given".
class TRiderDetails {
public:
  TDateTime date = 0;  // from when the values hold
  qint32 maxBPM = 0;   // bpm
  qint32 ftp = 0;      // watts
  qint32 weight = 0;   // tenths of a kilogram
  qint32 height = 0;   // millimetres
};

// Oldest first; entries are only appended, with the current time.
using TRiderDetailsList = std::vector<std::unique_ptr<TRiderDetails>>;

// One training zone; bounds of -1 are unset. A zone is absolute when it has
// minAbs or maxAbs, relative (percent) when it has min and max.
class TRiderZone {
public:
  QString name;
  qint32 min = -1;     // percent of FTP or of the maximum heart rate
  qint32 max = -1;
  qint32 minAbs = -1;  // watts, bpm, or seconds of pace
  qint32 maxAbs = -1;
};

class TRiderZoneList {
public:
  explicit TRiderZoneList(bool ownObjects = true);
  ~TRiderZoneList();
  TRiderZoneList(const TRiderZoneList&) = delete;
  TRiderZoneList& operator=(const TRiderZoneList&) = delete;

  // The list holds paces: a higher zone has a smaller number, so the order
  // and the bound arithmetic are reversed.
  bool isRunDisplay = false;
  // Where the zones come from: "individual" (translated) or a platform name.
  QString source;

  bool ownsObjects() const { return ownObjects_; }
  int count() const { return int(items_.size()); }
  bool isEmpty() const { return items_.empty(); }
  TRiderZone* operator[](int index) const { return items_.at(size_t(index)); }
  std::vector<TRiderZone*>::const_iterator begin() const { return items_.begin(); }
  std::vector<TRiderZone*>::const_iterator end() const { return items_.end(); }

  // Appends; an owning list takes the zone over.
  TRiderZone* add(TRiderZone* zone);
  TRiderZone* add(std::unique_ptr<TRiderZone> zone) { return add(zone.release()); }
  void clear();

  // The list's order: by maxAbs when both zones have one (0 or more), else by
  // max; descending for a run display. Negative, 0 or positive like a
  // three-way comparison.
  int Comparer(const TRiderZone& a, const TRiderZone& b) const;
  // Stable sort with Comparer.
  void sort();
  // Fills each zone's lower bound from the previous zone's upper bound.
  void setMinValue();

private:
  bool ownObjects_;
  std::vector<TRiderZone*> items_;
};

// One calendar year of totals; the ...Add fields come from the same rider's
// other installations.
class TRiderAchievement {
public:
  qint32 meter = 0;
  qint32 meterAdd = 0;
  qint32 workouts = 0;
  qint32 workoutsAdd = 0;
  qint32 duration = 0;  // seconds
  qint32 durationAdd = 0;
  qint32 year = 0;
};

// Ascending years from 2022; grows by appending.
class TRiderAchievementList : public std::vector<std::unique_ptr<TRiderAchievement>> {
public:
  static constexpr int kFirstYear = 2022;
  // One zeroed entry per year from 2022 to the current year.
  void createAllRiderAchievements();
  void createAllRiderAchievements(int currentYear);
  // The first entry of year, appended zeroed when missing; never null.
  TRiderAchievement* getRiderAchievement(int year);
};

// What calcSetupDetails needs to know of the device list.
class TRiderDeviceLookup {
public:
  virtual ~TRiderDeviceLookup() = default;
  // Whether the known power device with this identifier (looked up for the
  // power type, not only among that type's exact identifiers) reads power
  // both through the Cycling Power and the Fitness Machine service. False for
  // an unknown device.
  virtual bool readsPowerThroughCPAndFTMS(const QString& powerDeviceID) const = 0;
};

class TRider {
public:
  TRider();
  ~TRider();
  TRider(const TRider&) = delete;
  TRider& operator=(const TRider&) = delete;

  QString dbID;  // row of the cloud rider table; stored as dbID2
  QString riderID;
  QString name;
  QString email;
  QString bpmDeviceID;
  QString rpmDeviceID;
  QString rpm2ndDeviceID;
  QString powerDeviceID;
  QString power2ndDeviceID;
  QString trainerDeviceID;
  QString typeStr;  // "Road", "MTB", "Triathlon", "Run", "Rower", "Swim", "Kayak", "Ski"
  QString levelStr;
  QString distStr;
  QString gender;
  QString verifiedEmail;
  QString lastSync;
  QString syncRider;
  bool bpmDevice = false;
  bool rpmDevice = false;
  bool rpm2ndDevice = false;
  bool powerDevice = false;
  bool trainerDevice = false;
  bool autoLap = false;
  // Run-time only.
  bool lastCheckedState = false;
  bool inRequestingWorkoutOfTheDay = false;
  bool updateDisplay = false;
  bool requestedToLogin = false;
  bool sendRiderXML = false;
  // Best average powers in watts; -1 = none.
  qint32 best5sec = 0;
  qint32 best20sec = 0;
  qint32 best1min = 0;
  qint32 best4min = 0;
  qint32 best5min = 0;
  qint32 best20min = 0;
  qint32 fitProductId = 0;
  TRiderAchievementList achievementList;
  std::unique_ptr<TRiderPlan> riderPlan;
  bool wattAdjustMode = false;
  bool wattAdjustScope = false;
  bool syncPlatformTokens = false;
  bool allowSync = true;
  QString platformZonesStr;
  QString favorits;
  std::unique_ptr<TPlatformZones> platformZones;  // guarded by TRiderLock
  QString currentPlan;
  QString displayConfig;
  QString workoutOfTheDayID;
  TDateTime creationDate = 0;
  TDateTime dateOfBirth = 0;
  TRiderDetailsList riderDetailsList;
  std::unique_ptr<TRiderZoneList> pwrZones;
  std::unique_ptr<TRiderZoneList> bpmZones;
  qint64 useTrainingDataPlatform = 0;
  qint64 downloadTrainingDataPlatform = 0;
  qint32 tpAccountPremium = 0;

  // Platform logins, guarded by TRiderLock: per platform the refresh token,
  // the bearer and the local date-time from which the bearer is no longer
  // handed out (0 = none).
#define SPINDORA_RIDER_TOKEN_FIELDS(Enum, P, refreshSet, refresh, bearer, lifetime, ...) \
  QString refresh;                                                                        \
  QString bearer;                                                                         \
  TDateTime lifetime = 0;
  SPINDORA_TOKEN_PLATFORMS(SPINDORA_RIDER_TOKEN_FIELDS)
#undef SPINDORA_RIDER_TOKEN_FIELDS
  QString athleticaAthletId;
  QString corosOpenId;

  std::shared_ptr<TDisplayExerciseBase> workoutOfTheDay;  // run-time only
  bool hasSetupDetails = false;

  // ---- Body values (date 0: the newest) --------------------------------------
  qint32 getFTP(TDateTime date) const;
  qint32 getMaxBPM(TDateTime date) const;
  qint32 getWeight(TDateTime date) const;
  qint32 getHeight(TDateTime date) const;
  const TRiderDetails* getRiderDetails(TDateTime date) const;
  // Appends an entry dated now unless all four equal the newest values.
  void checkForNewRiderDetails(int maxBPM, int ftp, int weight, int height);

  // ---- Sport and equipment -------------------------------------------------------
  bool isBike() const;
  // "Road", "Triathlon" or "MTB", case-sensitive (an empty type is none).
  static bool isExactBikeType(const QString& typeStr);
  bool isSameSportType(const TRider* rider) const;
  static QString getTypeStrInfo(const QString& typeStr);
  bool isReadyForTest() const;
  bool isEmpty() const;
  bool isEmptyDevice() const;
  bool hasAnyDevice() const;
  void removeDevices();
  bool calcSetupDetails(const TRiderDeviceLookup& deviceList);

  // ---- Platform tokens --------------------------------------------------------------
  QString& refreshToken(TPlatform platform);
  QString& bearer(TPlatform platform);
  TDateTime& bearerLifetime(TPlatform platform);
  // The bearer while it is valid (now strictly before its lifetime), else empty.
  QString getPlatformBearer(TPlatform platform);
#define SPINDORA_RIDER_GET_BEARER(Enum, P, ...) \
  QString get##P##Bearer() { return getPlatformBearer(TPlatform::Enum); }
  SPINDORA_TOKEN_PLATFORMS(SPINDORA_RIDER_GET_BEARER)
#undef SPINDORA_RIDER_GET_BEARER
  // The bit value of the platform to fetch planned workouts from, 256 for the
  // own plan, or 0.
  int getDownloadTrainingDataPlatform() const;

  // ---- Zones of outside platforms (replace platformZones; none on failure) ---------
  void readZonesFromTrainingPeaksJSON(const QString& response);
  void readZonesFrom2PeakJSON(const QString& response);
  void readZonesFromXertJSON(const QString& response);
  void readZonesFromAthleticaJSON(const QString& response);
  void readZonesFromTredictJSON(const QString& responseZones, const QString& responseCapacity);
  void readZonesFromIntervalsJSON(const QString& response);

  // ---- Texts ------------------------------------------------------------------------
  QString getShortInfo(const TFormatSettings& myFormatSettings);
  QString getRiderInfo(const TFormatSettings& myFormatSettings) const;
  QString getWorkoutplanInfo(const TFormatSettings& myFormatSettings) const;

private:
  qint32 detailsValue(TDateTime date, qint32 TRiderDetails::*field) const;
  void setPlatformZones(std::unique_ptr<TPlatformZones> zones);
  template <typename Reader>
  void readZones(const char* platformWord, const QString& source, Reader&& read);
};

// Everything the system keeps per training platform.
struct TPlatformInfo {
  TPlatform platform;
  const char* namePart;   // as in getStravaBearer
  const char* display;    // for people
  int bit;                // in the platform bit set
  int rank;               // as plan source; 0 = never chosen by rank
  int fileOrder;          // of the elements in the rider file
  const char* fileRefresh;
  const char* fileBearer;
  const char* fileLifetime;
  QString TRider::*refreshToken;
  QString TRider::*bearer;
  TDateTime TRider::*lifetime;

  qint64 bitValue() const { return qint64(1) << bit; }
};

// The platforms in table order (the order of their bits).
const std::array<TPlatformInfo, kPlatformCount>& platformTable();
const TPlatformInfo& platformInfo(TPlatform platform);
