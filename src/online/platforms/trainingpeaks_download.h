#pragma once
// The download of planned workouts from TrainingPeaks, one routine for
// three jobs chosen by the run mode: list a date range for the downloads
// grid (modes 0 and 1), download one listed workout as the current workout
// (a workout id in modes 0 and 1), and find and fetch the rider's workout of
// the day (modes 2 and 3 in the background, 4 and 5 after the rider agreed
// to sign in). Runs on the platform worker or a workout-of-the-day worker;
// everything it shows or imports goes through TPlannedDownloadPorts, which
// the window hands to the main thread.
//
// Tokens: a refused refresh (400/401) or a 401 of the API clears the
// refresh token and signs in again, at most once per run; a server error,
// 429 or a transport failure keeps the tokens and only reports.

#include "foundation/date_time.h"
#include "online/platforms/planned_workouts.h"
#include "online/platforms/platform_endpoints.h"
#include "online/platforms/platform_http.h"
#include "online/platforms/platform_upload.h"

#include <QDate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class TRider;
class TRiderList;

// Run modes: who asked, and so what is shown.
enum TPlannedMode : int {
  kPlannedInteractive = 0,    // the downloads page's button or a grid click
  kPlannedQuiet = 1,          // the list on behalf of the start page or the picker
  kPlannedWorkoutRider1 = 2,  // the workout of the day in the background
  kPlannedWorkoutRider2 = 3,
  kPlannedSignInRider1 = 4,   // after "Yes" to the login question
  kPlannedSignInRider2 = 5,
};

// What a run needs, copied when it starts (the date range is a snapshot).
struct TPlannedDownloadJob {
  TRider* rider = nullptr;
  QString riderName, riderID, riderType;
  bool readZones = false;  // a cyclist, runner or rower
  QString workoutId;       // empty: the list of the range
  int mode = kPlannedInteractive;
  QString code;            // from the sign-in's redirect
  QString state;           // the state the sign-in sends
  QDate first;             // the range: first day and item (0: one day, n: n days more)
  int rangeItem = 7;
  TDateTime now = 0;       // the workout of the day is looked for around it
  TDateTime workoutDay = 0;  // the listed day of the workout being downloaded
  // The other platforms: which one, the rider's e-mail and sport, the
  // sign-in's proof key, and the clicked record's own workout text.
  qint64 platform = 0x4;
  QString email;
  bool bike = false;
  TSignInProof proof;
  QString workoutText;

  bool listing() const { return mode < 2; }
};

// A downloaded workout for the importer of its format.
struct TPlannedImportRequest {
  enum class TFormat { zwoLines, zwoText, intervalsJson, garminJson, finalSurgeJson, trainerDayJson,
                       humangoJson, xertJson, libraryFile };
  TFormat format = TFormat::zwoLines;
  QString text;
  QString fileName;  // where the import files it; libraryFile: the file to load
  QString prefix;    // of the name the importer gives
  QString name;      // the workout's name afterwards, when not empty
  bool showMessages = true;
};

struct TPlannedDownloadPorts {
  std::function<void(const QString& text)> label;            // lDownloadAll
  std::function<void(const QString& text)> showError;        // an error information
  std::function<void(const QString& text)> showInformation;  // an information
  std::function<void(const QString& text)> failure;          // question 41 (OK only)
  // The page's two bars: maximum, value, text.
  std::function<void(int max, int value, const QString& text)> overallBar;
  std::function<void(int max, int value, const QString& text)> stepBar;
  // The browser sign-in with its hint question (modes 0, 1, 4, 5).
  std::function<void(const QUrl& authorize, const QString& state, const QString& hint,
                     const TPlannedDownloadJob& job)>
      signIn;
  // Modes 2 and 3: the login question, queued for later (once per rider).
  std::function<void(const QString& text, TRider* rider)> queueLogin;
  std::function<void()> saveConnections;
  std::function<void(const QString& marker)> sendLogs;
  // The zones answer for the rider (read, then the zones question).
  std::function<void(const QString& body, TRider* rider)> zones;
  // Modes 0 and 1: the records for the grid and the range text.
  std::function<void(std::shared_ptr<const TTrainingPeaksExerciseList> list, const QString& rangeText)>
      showList;
  // Modes 0 and 1: the workout's JSON becomes the current workout.
  std::function<void(const QString& body, const TPlannedDownloadJob& job)> importWorkout;
  // Modes 2 to 5: the workout's JSON becomes the rider's workout of the day;
  // description: the listed record's, for a workout without its own.
  std::function<void(const QString& body, const TPlannedDownloadJob& job, const QString& description)>
      importWorkoutOfTheDay;

  // The other platforms. The login question of the job's platform.
  std::function<void(const QString& text, TRider* rider, qint64 platform)> queuePlatformLogin;
  // The zone answers of a platform for the rider (the second: Tredict's
  // capacity), read on the main thread and handed to the zones question.
  std::function<void(qint64 platform, const QString& body, const QString& second, TRider* rider)> platformZones;
  // Modes 0 and 1: the records for the grid of the job's platform.
  std::function<void(std::shared_ptr<const TTrainingPeaksExerciseList> list, const TPlannedDownloadJob& job)>
      showPlatformList;
  // A workout imported on the main thread while the routine waits: as the
  // current workout (modes 0, 1) or the rider's workout of the day (2 to 5);
  // the importer's result (-1: nothing importable).
  std::function<int(const TPlannedImportRequest& request, const TPlannedDownloadJob& job)> importPlanned;
  // The way out of the other platforms' data requests; over HTTP when not
  // set (a stand-in may look at the requests and answer them).
  std::function<TPlatformReply(const TPlatformRequest& request)> transport;
};

class TTrainingPeaksDownload {
public:
  TTrainingPeaksDownload(const TPlatformEndpoints& endpoints, TRiderList& riders,
                         TPlannedDownloadPorts& ports, QString proxy = {});

  void run(TPlannedDownloadJob job);

  QUrl authorizeUrl(const QString& state) const;
  static QString signInHint(const QString& riderName);
  static QString loginQuestion(const QString& riderName);
  // The range of a job: from and to for the request, the text for the label.
  static QDate lastDay(const QDate& first, int rangeItem);
  static QString rangeText(const QDate& first, int rangeItem);

private:
  enum class TTokenStep { ok, failed, signIn };
  void runOnce(const TPlannedDownloadJob& job, bool again);
  void startSignIn(const TPlannedDownloadJob& job);
  TTokenStep exchangeCode(const TPlannedDownloadJob& job);
  TTokenStep refresh(const TPlannedDownloadJob& job);
  void storeTokens(const QString& body, TRider* rider, bool fromRefresh);
  void forgetLogin(TRider* rider);
  // The API requests; false when the run ends there.
  bool readZones(const TPlannedDownloadJob& job, bool again);
  void list(const TPlannedDownloadJob& job, bool again);
  void workout(const TPlannedDownloadJob& job, bool again, const QString& description);
  TPlatformReply get(const QString& address);
  void say(const TPlannedDownloadJob& job, const QString& text, bool information);
  void label(const TPlannedDownloadJob& job, const QString& text);
  QString tokenUrl() const { return hosts.auth + "/oauth/token"; }

  const TPlatformEndpoints& endpoints;
  TPlatformHosts hosts;
  TRiderList& riders;
  TPlannedDownloadPorts& ports;
  TPlatformHttp http;
  QString runBearer;
};
