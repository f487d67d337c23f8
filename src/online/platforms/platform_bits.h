#pragma once
// The platform bit set as the trainings page and the upload questions see
// it: the names in a rider's list, the labels of the upload question, the
// tag and picture that mark a training sent to a platform, and the test
// whether every upload of a training is done. Only the low 32 bits of a set
// are looked at.

#include <QString>
#include <QtGlobal>

#include <vector>

struct TPlatformMarkRow {
  qint64 bit;
  const char* tag;      // "STRAVA", "TP", ...
  const char* bitmap;   // the picture of the upload button
  const char* label;    // in the upload question
};

class TPlatformBits {
public:
  TPlatformBits() = delete;
  static constexpr qint64 kStrava = 0x1;
  static constexpr qint64 kLeaderboard = 0x2;
  static constexpr qint64 kTrainingPeaks = 0x4;
  static constexpr qint64 kGarmin = 0x8;
  static constexpr qint64 kPolar = 0x10;
  static constexpr qint64 kTodaysPlan = 0x20;
  static constexpr qint64 kSpeedVille = 0x200;
  static constexpr qint64 kTrainerDay = 0x8000;

  // The marks in the order the trainings page looks for the first one sent.
  static const std::vector<TPlatformMarkRow>& marks();
  static const TPlatformMarkRow* markOf(qint64 bit);
  static const TPlatformMarkRow* markOfTag(const QString& tag);
  // The first platform of uploaded in the marks' order, or null.
  static const TPlatformMarkRow* firstUploaded(qint64 uploaded);

  // The rider's platforms as "Strava, TrainingPeaks": "Choose: Strava,..."
  // for none (or Today's Plan alone), empty for a set without listed bits.
  static QString listText(qint64 useTrainingDataPlatform);
  // The platform's name in the upload question.
  static QString uploadLabel(int uploadType, qint64 riderPlatforms, qint64 uploaded,
                             const QString& leaderboard, const QString& sendResultTo);
  // Every platform of toUpload (bits 0..31) is in uploaded.
  static bool allUploadsDone(qint64 toUpload, qint64 uploaded);
  // Strava's "sport_type" for a training's sport.
  static QString stravaSportType(const QString& sportType, bool dynamicGPXIncluded);
};
