/*
 * Carries values between a training and the texts of its page header. One direction builds display
 * texts, a font size and an upload mark; the other parses typed texts and writes them back only
 * after both numbers have passed. A small table links platform names to the bits used for uploads.
 */
#include "app/history/training_header.h"

#include "app/display/training_texts.h"
#include "devices/device_list.h"
#include "foundation/string_utils.h"
#include "model/rider/rider.h"
#include "model/training/training.h"

#include <QFile>

#include <array>

namespace {

struct TPlatformName {
  const char* name;
  qint64 bit;
};

// Names must be lower case, because platformBitOf lowers the typed text before comparing. Each
// entry has a single bit of its own.
constexpr std::array<TPlatformName, 20> kPlatformNames{{
    {"strava", 0x1},          {"trainingpeaks", 0x4}, {"garmin", 0x8},       {"polar", 0x10},
    {"todaysplan", 0x20},     {"tredict", 0x40},      {"intervals", 0x80},   {"speedville", 0x200},
    {"runalyze", 0x400},      {"pushinglimits", 0x800}, {"2peak", 0x1000},   {"suunto", 0x2000},
    {"finalsurge", 0x4000},   {"trainerday", 0x8000}, {"athletica", 0x10000}, {"wahoo", 0x20000},
    {"coros", 0x40000},       {"humango", 0x80000},   {"xert", 0x100000},    {"mapmytracks", 0x200000},
}};

// A whole number of an edit; empty is -1.
bool numberOf(const QString& text, int& value) {
  // Blank text is valid and gives -1. On a failed parse value is overwritten as well, so callers
  // must check the result before using it.
  if (text.trimmed().isEmpty()) {
    value = -1;
    return true;
  }
  bool ok = false;
  value = text.trimmed().toInt(&ok);
  return ok;
}

}  // namespace

// The limits are inclusive: 120 characters give size 14, 121 give 12.
int TTrainingHeader::fontSizeForDevices(int length) {
  if (length <= 100) return 16;
  if (length <= 120) return 14;
  if (length <= 140) return 12;
  return 10;
}

QString TTrainingHeader::fitFileOf(const QString& trainingFile) {
  // Other names keep their ending: "ride.tcx" becomes "ride.tcx.fit". The 5 below is the length of
  // ".sptt".
  if (!trainingFile.toLower().endsWith(".sptt")) return trainingFile + ".fit";
  return trainingFile.left(trainingFile.size() - 5) + ".fit";
}

TTrainingHeader TTrainingHeader::of(const TTraining& training, const TRider* rider,
                                    const ITrainingDeviceList* devices) {
  TTrainingHeader header;
  // Built before the guard, so this call doesn't run with the mutex held here. dateLine and upload
  // stay unset; dateLineOf and uploadMark supply them.
  header.deviceLine = TTrainingTexts::getDeviceInfo(training, devices);
  header.deviceFontSize = fontSizeForDevices(int(header.deviceLine.size()));
  TTrainingGuard guard(training.mutex());
  header.edits.riderName = rider ? rider->name : training.riderID;
  header.edits.workout = training.exercise;
  const bool run = training.sportType == QLatin1String("Run");
  header.run = run;
  if (training.ftp >= 1)
    header.edits.ftp = run ? TStringUtils::getInMinSecs(training.ftp) : QString::number(training.ftp);
  if (training.maxBPM >= 1) header.edits.maxBPM = QString::number(training.maxBPM);
  return header;
}

QString TTrainingHeader::dateLineOf(const TTraining& training) {
  return TTrainingTexts::getDateInfo(training, training.myFormatSettings);
}

TUploadMark TTrainingHeader::uploadMark(const TTraining& training, const TRider* rider) {
  QString filename;
  qint64 uploaded = 0;
  {
    TTrainingGuard guard(training.mutex());
    filename = training.filename;
    uploaded = training.uploadedToPlatform;
  }
  // The disk is checked after the lock is released, using the copied name.
  const bool fitExists = !filename.isEmpty() && QFile::exists(fitFileOf(filename));
  return TUploadMark::of(rider != nullptr, rider ? rider->useTrainingDataPlatform : 0, uploaded,
                         !filename.isEmpty(), fitExists);
}

QString TTrainingHeader::takeEdits(TTraining& training, const TTrainingEdits& edits) {
  // Both numbers are parsed into locals first, so a bad one leaves the training untouched. The
  // refused text is returned; it is never empty, as blank input is accepted, so an empty result
  // means success. The rider name isn't taken over.
  int maxBPM = -1;
  if (!numberOf(edits.maxBPM, maxBPM)) return edits.maxBPM;
  int ftp = -1;
  if (edits.ftp.contains(':')) {
    // A threshold pace typed as m:ss (or h:m:s); every part a number.
    for (const QString& part : edits.ftp.trimmed().split(':')) {
      // Also refuses an empty part, as in "4:".
      bool ok = false;
      part.toInt(&ok);
      if (!ok) return edits.ftp;
    }
    ftp = TStringUtils::getDurationSeconds(edits.ftp.trimmed());
  } else if (!numberOf(edits.ftp, ftp)) {
    return edits.ftp;
  }
  TTrainingGuard guard(training.mutex());
  training.exercise = edits.workout;
  training.maxBPM = maxBPM;
  training.ftp = ftp;
  return {};
}

qint64 TTrainingHeader::platformBitOf(const QString& text) {
  // The whole text must match: " Strava " gives 0x1, "strava ride" gives 0.
  const QString lower = text.trimmed().toLower();
  for (const TPlatformName& platform : kPlatformNames)
    if (lower == QLatin1String(platform.name)) return platform.bit;
  return 0;
}

bool TKnownDevices::isEmpty() const { return devices.count() == 0; }

QString TKnownDevices::getDeviceDescription(TTrainingDeviceKind kind, const QString& id) const {
  // The start value also covers a kind that matches no case.
  TDeviceType type = TDeviceType::TRAINER;
  switch (kind) {
    case TTrainingDeviceKind::heartbeat: type = TDeviceType::HEARTBEAT; break;
    case TTrainingDeviceKind::power: type = TDeviceType::POWER; break;
    case TTrainingDeviceKind::rpm: type = TDeviceType::RPM; break;
    case TTrainingDeviceKind::trainer: type = TDeviceType::TRAINER; break;
  }
  return devices.getDeviceDescription(type, id, QString());
}
