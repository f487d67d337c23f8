#pragma once
// The queue of pending uploads of stored trainings: one entry per training
// platform that the rider sends trainings to and that the training has not
// been sent to, and one for the program's own result list when the training
// carries a result target. The main window takes the entries first to last
// and asks the rider about each.
//
// An entry shares ownership of its training, so the training stays valid
// until the entry has been asked about, even when the rider's next ride frees
// the main window's own reference meanwhile.
//
// Main thread only.

#include <QString>

#include <memory>
#include <vector>

class TRider;
class TTraining;

class TTrainingUpload {
public:
  // Bits of the platform bit set used for entries of their own.
  static constexpr int kStrava = 0x1;
  static constexpr int kResultList = 0x2;  // the program's own result list
  static constexpr qint64 kSpeedVille = 0x200;  // receives its trainings through Strava

  TTrainingUpload(std::shared_ptr<TTraining> training, int uploadType)
      : training(std::move(training)), uploadType(uploadType) {}

  std::shared_ptr<TTraining> training;
  int uploadType = 0;  // the platform's bit
};

class TTrainingUploadList : public std::vector<std::unique_ptr<TTrainingUpload>> {
public:
  // Appends the training's entries in the order: Strava on behalf of
  // SpeedVille, the platforms by their bit, the result list. Never removes
  // entries nor checks for entries already queued.
  void addTraining(const std::shared_ptr<TTraining>& training, const TRider& rider);
};
