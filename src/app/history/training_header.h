#pragma once
// The header of the training page for one training: the rider-name, workout,
// FTP and maximum-heart-rate edits, the device and date lines, and the
// upload button's platform mark. The edits' values go back into the loaded
// training when it is saved; typing a platform's name into the rider name
// takes that platform's upload mark off the training.

#include "app/history/training_laps_table.h"
#include "model/training/training_ports.h"

#include <QString>
#include <QtGlobal>

class TDeviceList;
class TRider;
class TTraining;

// The texts of the header edits, as shown or as typed.
struct TTrainingEdits {
  QString riderName;
  QString workout;
  QString ftp;     // watts, or a run's threshold pace as m:ss
  QString maxBPM;
};

struct TTrainingHeader {
  TTrainingEdits edits;
  QString deviceLine;
  int deviceFontSize = 16;
  QString dateLine;
  TUploadMark upload;
  bool run = false;  // pace captions instead of watts

  // The fields a full redraw writes: rider name (the rider id without a
  // known rider), workout, devices, FTP (m:ss for a run) and maximum heart
  // rate (both empty below 1). Read under the training's lock.
  static TTrainingHeader of(const TTraining& training, const TRider* rider,
                            const ITrainingDeviceList* devices);
  // The start-end line, written at every display.
  static QString dateLineOf(const TTraining& training);
  // The upload button's mark: the rider's platforms against the training's
  // uploads, whether it has a file and whether its FIT file exists.
  static TUploadMark uploadMark(const TTraining& training, const TRider* rider);
  // The device line's font size by its length.
  static int fontSizeForDevices(int length);
  // The FIT file beside a training file (".sptt" replaced, case ignored).
  static QString fitFileOf(const QString& trainingFile);

  // Takes the edits into the training: workout name; maximum heart rate and
  // FTP -1 when empty, an FTP with ":" as seconds. A value that is no
  // number changes nothing and is named in the returned message.
  static QString takeEdits(TTraining& training, const TTrainingEdits& edits);
  // The platform bit a rider-name text names ("strava" …, any case); 0 none.
  static qint64 platformBitOf(const QString& text);
};

// The known-device list as the header's device line reads it.
class TKnownDevices : public ITrainingDeviceList {
public:
  explicit TKnownDevices(const TDeviceList& devices) : devices(devices) {}
  bool isEmpty() const override;
  QString getDeviceDescription(TTrainingDeviceKind kind, const QString& id) const override;

private:
  const TDeviceList& devices;
};
