#pragma once
// The planned-workout downloads of the platforms besides TrainingPeaks, as
// one course over a table of descriptors (planned_download_table.cpp): the
// sign-in or the queued login question, the tokens (the upload course's
// token requests of the same platform), the rider's zones where the
// platform has them, the list of the date range, and one workout imported
// as the current workout or as the rider's workout of the day. What a
// platform does its own way (its list request, the reading of its workout,
// which refusal clears which token) are hooks of its descriptor.
//
// A refused token is cleared and the run starts over (modes 0 and 1, and
// in every mode where the platform's rule says so) at most once per kind
// of failure, so a platform that keeps refusing ends with the label.
// Workout texts come with the clicked record; server ids reach file names
// only through safeFileName, always inside the own-workouts folder.

#include "online/platforms/planned_workouts.h"
#include "online/platforms/platform_endpoints.h"
#include "online/platforms/platform_http.h"
#include "online/platforms/platform_upload.h"
#include "online/platforms/trainingpeaks_download.h"

#include <QDate>
#include <QString>

#include <optional>
#include <set>
#include <vector>

class TRider;
class TRiderList;
class TRiderZoneList;
struct TDownloadDescriptor;

class TPlannedPlatformDownload {
public:
  TPlannedPlatformDownload(const TDownloadDescriptor& platform, const TPlatformEndpoints& endpoints,
                           TRiderList& riders, TPlannedDownloadPorts& ports, QString proxy = {});

  void run(TPlannedDownloadJob job);

  // The platforms in bit order; null for a bit without a download here.
  static const std::vector<TDownloadDescriptor>& descriptors();
  static const TDownloadDescriptor* descriptorOf(qint64 bit);
  QUrl authorizeUrl(const TPlannedDownloadJob& job) const;
  QString loginQuestion(const QString& riderName) const;

  // A server's id as a file name: letters, digits, "-" and "_" stay, any
  // other character becomes "-" (so "../x" can't leave the folder).
  static QString safeFileName(const QString& prefix, const QString& id, const QString& extension);
  // Today's Plan's zone answer into the power and heart-rate lists (maxBpm
  // 0: unknown); false when nothing was read; throws std::runtime_error on
  // an answer that can't be read.
  static bool readTodaysPlanZones(const QString& answer, int maxBpm, TRiderZoneList& pwr, TRiderZoneList& bpm);

  // ---- for the descriptors' hooks ----------------------------------------------------
  enum class TStep { done, ended, again };
  struct TRefusal {
    const char* log;        // the log line
    bool bearer = true;     // which tokens go
    bool refresh = false;
    bool everyMode = false;  // the run starts over in the background modes too
  };
  const TPlannedDownloadJob& job() const { return current; }
  const TPlatformHosts& hosts() const { return hostsOf; }
  const TDownloadDescriptor& descriptor() const { return platform; }
  const QString& bearer() const { return runBearer; }
  QString athleteId() const;
  // A data request with the bearer; logged "GET: " + the address.
  TPlatformReply send(TPlatformRequest request, const QList<QPair<QByteArray, QByteArray>>& headers);
  // Transport failure of a data request: shown in mode 0, on the label below 2.
  TStep transportFailed(const TPlatformReply& reply);
  TStep refuse(const TRefusal& refusal, int status);
  // everyMode: also in the quiet mode 1 and after the login question (4, 5);
  // the workout-of-the-day modes 2 and 3 never show anything.
  void say(const QString& text, bool information, bool everyMode = false) const;
  void label(const QString& text) const;
  void bars(const QString& text) const;
  void progressDone() const;
  // The workout text imported on the main thread; the importer's result.
  int importWorkout(TPlannedImportRequest request) const;
  TStep noStructure() const;
  // The zone answers go to the rider (on the main thread) and the zones question.
  void zonesRead(const QString& body, const QString& second) const;
  QString workoutOfTheDayId() const;
  // The background run goes on with this workout.
  TStep downloadOne(const QString& id);
  // The list answer: grid (modes 0, 1) or the workout of the day (2 to 5).
  TStep listAnswer(const QString& answer, bool withRange);
  QString ownFolderFile(const QString& prefix, const QString& id) const;
  static QString clean(QString text);
  static QString logged(QString text);
  QDate lastDay() const;

private:
  TStep runOnce();
  void startSignIn();
  void tokenFailed(const QString& text) const;
  TStep workoutOfTheDay(const TTrainingPeaksExerciseList& list);

  const TDownloadDescriptor& platform;
  TPlatformHosts hostsOf;
  TPlannedDownloadPorts& ports;
  TPlatformRunPorts tokenPorts;
  TPlatformUpload tokens;
  TPlatformHttp http;
  TPlannedDownloadJob current;
  QString runBearer;
  std::set<QString> rerunKinds;
};

// One platform's download, as data and a few hooks.
struct TDownloadDescriptor {
  using TText = TUploadDescriptor::TText;
  qint64 bit = 0;
  TPlatform platform = TPlatform::Strava;
  const char* config = "";
  const char* routine = "";  // the first log line
  const char* word = "";     // in the queued login question
  const char* tag = "";      // of the downloads grid
  TPlannedKind kind = TPlannedKind::todaysPlan;
  const char* marker = "";   // of the log mail on unreadable entries
  TText check, checked, failed, noStructure, downloading;
  TText column4{1373, "Last update"};
  bool rangeInLabel = true;
  bool lastDateInList = true;
  // A failed code exchange (its request, or an answer without a bearer) is
  // shown in every mode that shows messages, or in mode 0 only.
  bool exchangeRaiseEveryMode = true;
  bool exchangeAnswerEveryMode = true;
  // A code answer without a bearer is shown and the tokens stay (else the
  // token course's rule: a new sign-in).
  bool showRefusedCode = false;
  // Zones (optional) and the list request; the list's answer.
  TPlannedPlatformDownload::TStep (*zones)(TPlannedPlatformDownload&) = nullptr;
  TPlannedPlatformDownload::TStep (*list)(TPlannedPlatformDownload&) = nullptr;
  // One workout: the clicked record's text, or a request.
  TPlannedPlatformDownload::TStep (*workout)(TPlannedPlatformDownload&) = nullptr;
};
