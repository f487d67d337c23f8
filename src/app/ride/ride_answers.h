#pragma once
// The answers to the questions the ride's start posts besides the riding
// mode: the missing media files (42), the group host's start (48) and the
// start without an activated rider (102, 103). Each answer that starts the
// ride starts it once. Main thread.

#include "online/cloud/content/necessary_file.h"
#include "app/ride/ride_start.h"
#include "app/shell/group_session.h"

#include <functional>
#include <memory>

struct TRideAnswerPorts {
  TRideState& state;
  TRideStart& start;
  IRideView& view;
  TToolTimerState& timer;
  TGroupSession& group;
  IGroupSessionTable& sessionTable;
  std::function<qint64()> nowMs;  // epoch ms
  std::function<void(int value)> setModalResultGiven;
  // The start page's box of rider (0 or 1) ticked and the rider activated.
  std::function<void(int rider)> activateRider;
  // Where missing files are downloaded to and from.
  std::function<TDownloadTarget()> downloadTarget;
  // The downloads page opened (its grid hidden) for the missing files.
  std::function<void()> openDownloadPage;
  std::function<void(int max)> setDownloadMax;
  // Downloads the files on the download thread and runs done on the main
  // thread once it has ended. Empty: no download is possible yet.
  std::function<void(TNecessaryFileList files, std::function<void()> done)> downloadFiles;
};

class TRideAnswers {
public:
  explicit TRideAnswers(TRideAnswerPorts ports) : p(std::move(ports)) {}

  void registerAnswers(TAnswerRouter& router);

  // Yes to 42 with the question's list of stored names.
  void downloadMissingFiles(const QStringList& storedNames);

private:
  void activateAndStart(int rider);
  void setPlayEnabled(bool enabled, const QString& why);
  // The host's Play back as after No to 48.
  void givePlayBack(const QString& why);

  TRideAnswerPorts p;
  // The start's write is answered later; an answer after the end is dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
