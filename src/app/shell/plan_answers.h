#pragma once
// The answers about trainings going to platforms and about plans: the
// upload of a training under the name typed (36, 37; OK 36 uploads
// nothing), the manual imports at two platforms (38, 60), a downloaded
// workout's warm-up (52), a training plan activated for a rider (85, 86,
// 87) and a planned workout downloaded from a platform (128). The
// platforms' and the library's steps go through TPlanAnswerOps; the plan
// file is written here. Main thread.
//
// The upload question carries its pending upload as a
// std::shared_ptr<TTrainingUpload>; 128 carries its rider (TRider*) and
// the platform number as the question's text.

#include "app/shell/answer_ports.h"
#include "app/shell/question_panel.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TRider;
class TTraining;
class TTrainingUploadList;

struct TPlanAnswerOps {
  // The training saved again to its file; raises on failure.
  std::function<void(TTraining& training)> saveTraining;
  // The trainings page's name edit shows the name.
  std::function<void(const QString& name)> showTrainingName;
  // Platforms: the upload of the training by the platform's bit.
  std::function<void(const std::shared_ptr<TTraining>& training, int uploadType)> upload;
  // Connections: the "Reconnect Some" hint asked to hide.
  std::function<void()> hideReconnectInfo;
  // History: the upload button enabled with its picture "Upload".
  std::function<void()> enableUploadButton;
  // The riders' workouts of the day are read again soon (after 30 s).
  std::function<void()> reloadWorkoutsOfTheDay;
  // The pending uploads; may be null.
  TTrainingUploadList* uploads = nullptr;
  // A folder in the file manager, a web page in the browser.
  std::function<void(const QString& folder)> openFolder;
  std::function<void(const QString& url)> openUrl;
  // Platforms: the web site of a platform ("garmin", "polar"), as
  // configured; empty when it has none.
  std::function<QString(const QString& platform)> platformWebHost;
  // Platforms: a planned workout's JSON lines imported for the rider.
  std::function<void(const QStringList& lines, const QString& riderId, bool constantWarmUp)>
      importTrainingPeaks;
  // Platforms: the planned workout of a platform downloaded for the rider.
  std::function<void(int platform, TRider& rider, int option)> downloadPlanned;
  // Library: the plan offered on the plan button (its tag text), the
  // plan's next workout shown as the rider's workout of the day, the
  // button hidden.
  std::function<QString()> offeredPlan;
  std::function<void(TRider& rider, bool rider1)> showNextPlanWorkout;
  std::function<void()> hidePlanButton;
};

struct TPlanAnswerPorts {
  TAnswerOps& ops;
  TPlanAnswerOps& plans;
  TQuestionPanel& questions;
  // Rider 1 and rider 2 (null: none).
  std::function<TRider*(int rider)> rider;
  // The data root (the plan files lie there).
  std::function<QString()> dataRoot;
  std::function<void(const QString& text)> showError;
};

class TPlanAnswers {
public:
  explicit TPlanAnswers(TPlanAnswerPorts ports) : p(std::move(ports)) {}

  void registerAnswers(TAnswerRouter& router);

  // The pages of the manual imports on the platforms' web sites.
  static inline const QString kGarminImportPath = QStringLiteral("/modern/import-data");
  static inline const QString kPolarFavoritesPath = QStringLiteral("/favorites");

private:
  void upload(TAnswer& answer);
  void noUpload(TAnswer& answer);
  void endUploadQuestion(TAnswer& answer, const char* label);
  void activatePlan(int rider);
  void downloadPlanned(TAnswer& answer);
  void openPlatformPage(const QString& platform, const QString& path);

  TPlanAnswerPorts p;
};
