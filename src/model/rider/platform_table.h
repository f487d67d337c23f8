#pragma once
#include <QtGlobal>

// The training platforms a rider can link, as one table. Everything that
// exists once per platform (the rider's token fields, the named store
// operations, the tags of the rider file, the bit of the platform bit set) is
// generated from this list, so a platform is added in one place.
//
// Columns:
//   Enum       name of the TPlatform value
//   P          name part of the operations (getP##Bearer, setP##Bearer, ...)
//   refreshSet name of the store operation for the refresh token (intervals.icu
//              keeps the athlete id in that place)
//   refresh    refresh-token field of TRider
//   bearer     bearer field of TRider
//   lifetime   bearer-lifetime field of TRider
//   bit        bit number in the platform bit set
//   rank       rank as source of planned workouts (0: never chosen by rank)
//   fileOrder  position of the platform's elements in the rider file
//   fileRefresh, fileBearer, fileLifetime   element names in the rider file
//   display    the platform's name for people
#define SPINDORA_TOKEN_PLATFORMS(X)                                                          \
  X(Strava, Strava, setStravaRefreshToken, stravaPlatformRefreshToken, stravaPlatformBearer,  \
    stravaPlatformBearerLifeTime, 0, 0, 0, "strava2PlatformRefreshToken",                    \
    "strava2PlatformBearer", "strava2PlatformBearerLifetime", "Strava")                      \
  X(TP, TP, setTPRefreshToken, tpPlatformRefreshToken, tpPlatformBearer,                      \
    tpPlatformBearerLifeTime, 2, 1, 2, "tp2PlatformRefreshToken", "tp2PlatformBearer",        \
    "tp2PlatformBearerLifetime", "TrainingPeaks")                                            \
  X(Garmin, Garmin, setGarminRefreshToken, garminPlatFormRefreshToken, garminPlatFormBearer,  \
    garminPlatformBearerLifeTime, 3, 0, 1, "garminPlatformRefreshToken",                     \
    "garminPlatformBearer", "garminPlatformBearerLifetime", "Garmin Connect")                \
  X(Polar, Polar, setPolarRefreshToken, polarPlatformRefreshToken, polarPlatformBearer,       \
    polarPlatformBearerLifeTime, 4, 0, 3, "polarPlatformRefreshToken", "polarPlatformBearer", \
    "polarPlatformBearerLifetime", "Polar")                                                  \
  X(TodaysPlan, TodaysPlan, setTodaysPlanRefreshToken, todaysplanPlatformRefreshToken,        \
    todaysplanPlatformBearer, todaysplanPlatformBearerLifeTime, 5, 2, 4,                     \
    "todaysplanPlatformRefreshToken", "todaysplanPlatformBearer",                            \
    "todaysplanPlatformBearerLifetime", "Today's Plan")                                      \
  X(Tredict, Tredict, setTredictRefreshToken, tredictPlatformRefreshToken,                    \
    tredictPlatformBearer, tredictPlatformBearerLifeTime, 6, 3, 5,                           \
    "tredictPlatformRefreshToken", "tredictPlatformBearer", "tredictPlatformBearerLifetime", \
    "Tredict")                                                                               \
  X(Intervals, Intervals, setIntervalsAthletToken, intervalsAthletToken,                      \
    intervalsPlatformBearer, intervalsPlatformBearerLifeTime, 7, 4, 6, "intervalsAthletToken", \
    "intervalsPlatformBearer", "intervalsPlatformBearerLifetime", "intervals.icu")           \
  X(SpeedVille, SpeedVille, setSpeedVilleRefreshToken, speedVillePlatformRefreshToken,        \
    speedVillePlatformBearer, speedVillePlatformBearerLifeTime, 9, 5, 7,                     \
    "speedVillePlatformRefreshToken", "speedVillePlatformBearer",                            \
    "speedVillePlatformBearerLifetime", "SpeedVille")                                        \
  X(Runalyze, Runalyze, setRunalyzeRefreshToken, runalyzePlatformRefreshToken,                \
    runalyzePlatformBearer, runalyzePlatformBearerLifeTime, 10, 0, 9,                        \
    "runalyzePlatformRefreshToken", "runalyzePlatformBearer",                                \
    "runalyzePlatformBearerLifetime", "Runalyze")                                            \
  X(PushingLimits, PushingLimits, setPushingLimitsRefreshToken,                               \
    pushingLimitsPlatformRefreshToken, pushingLimitsPlatformBearer,                          \
    pushingLimitsPlatformBearerLifeTime, 11, 6, 8, "pushingLimitsPlatformRefreshToken",      \
    "pushingLimitsPlatformBearer", "pushingLimitsPlatformBearerLifetime", "PushingLimits")   \
  X(Peak2, 2Peak, set2PeakRefreshToken, peakPlatformRefreshToken, peakPlatformBearer,         \
    peakPlatformBearerLifeTime, 12, 7, 10, "peakPlatformRefreshToken", "peakPlatformBearer",  \
    "peakPlatformBearerLifetime", "2Peak")                                                   \
  X(Suunto, Suunto, setSuuntoRefreshToken, suuntoPlatformRefreshToken, suuntoPlatformBearer,  \
    suuntoPlatformBearerLifetime, 13, 0, 11, "suuntoPlatformRefreshToken",                   \
    "suuntoPlatformBearer", "suuntoPlatformBearerLifetime", "Suunto")                        \
  X(FinalSurge, FinalSurge, setFinalSurgeRefreshToken, finalSurgePlatformRefreshToken,        \
    finalSurgePlatformBearer, finalSurgePlatformBearerLifetime, 14, 8, 12,                   \
    "finalSurgePlatformRefreshToken", "finalSurgePlatformBearer",                            \
    "finalSurgePlatformBearerLifetime", "Final Surge")                                       \
  X(TrainerDay, TrainerDay, setTrainerDayRefreshToken, trainerDayPlatformRefreshToken,        \
    trainerDayPlatformBearer, trainerDayPlatformBearerLifetime, 15, 9, 13,                   \
    "trainerDayPlatformRefreshToken", "trainerDayPlatformBearer",                            \
    "trainerDayPlatformBearerLifetime", "TrainerDay")                                        \
  X(Athletica, Athletica, setAthleticaRefreshToken, athleticaPlatformRefreshToken,            \
    athleticaPlatformBearer, athleticaPlatformBearerLifetime, 16, 10, 14,                    \
    "athleticaPlatformRefreshToken", "athleticaPlatformBearer",                              \
    "athleticaPlatformBearerLifetime", "Athletica")                                          \
  X(Wahoo, Wahoo, setWahooRefreshToken, wahooPlatformRefreshToken, wahooPlatformBearer,       \
    wahooPlatformBearerLifetime, 17, 0, 15, "wahooPlatformRefreshToken", "wahooPlatformBearer", \
    "wahooPlatformBearerLifetime", "Wahoo")                                                  \
  X(Coros, Coros, setCorosRefreshToken, corosPlatformRefreshToken, corosPlatformBearer,       \
    corosPlatformBearerLifetime, 18, 0, 16, "corosPlatformRefreshToken", "corosPlatformBearer", \
    "corosPlatformBearerLifetime", "Coros")                                                  \
  X(Humango, Humango, setHumangoRefreshToken, humangoPlatFormRefreshToken,                    \
    humangoPlatformBearer, humangoPlatformBearerLifeTime, 19, 11, 17,                        \
    "humangoPlatformRefreshToken", "humangoPlatformBearer", "humangoPlatformBearerLifetime", \
    "Humango")                                                                               \
  X(Xert, Xert, setXertRefreshToken, xertPlatFormRefreshToken, xertPlatformBearer,            \
    xertPlatformBearerLifeTime, 20, 12, 18, "xertPlatformRefreshToken", "xertPlatformBearer", \
    "xertPlatformBearerLifetime", "Xert")                                                    \
  X(MapMyTracks, MapMyTracks, setMapMyTracksRefreshToken, mapMyTracksPlatFormRefreshToken,    \
    mapMyTracksPlatformBearer, mapMyTracksPlatformBearerLifeTime, 21, 0, 19,                 \
    "mapMyTracksPlatformRefreshToken", "mapMyTracksPlatformBearer",                          \
    "mapMyTracksPlatformBearerLifetime", "MapMyTracks")

// One value per platform of the table, in table order (the order of the bits).
enum class TPlatform : int {
#define SPINDORA_PLATFORM_ENUM(Enum, ...) Enum,
  SPINDORA_TOKEN_PLATFORMS(SPINDORA_PLATFORM_ENUM)
#undef SPINDORA_PLATFORM_ENUM
};

inline constexpr int kPlatformCount = 0
#define SPINDORA_PLATFORM_COUNT(...) +1
    SPINDORA_TOKEN_PLATFORMS(SPINDORA_PLATFORM_COUNT)
#undef SPINDORA_PLATFORM_COUNT
    ;

// Bits of the platform bit set that are no outside platform.
inline constexpr qint64 kPlatformBitOwnLeaderboard = 2;  // trainings: result sent to own board
inline constexpr qint64 kPlatformBitOwnPlan = 256;       // download source: own training plan
