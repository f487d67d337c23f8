#pragma once
// Fake training platforms on 127.0.0.1 (a free port or a given one), served on a thread of
// their own by one handler over the raw paths. Strava's side is complete:
// the authorization page with a login form and "Allow" that redirects with
// code and state, single-use codes, the token endpoint (code and refresh),
// the uploads with their status, the media registration and the photo PUT.
// TrainingPeaks (under "/tp"): "Allow" without login, its token endpoint
// (multipart, code and refresh), the athlete's zones, the planned workouts
// of a range and a workout's structure.
// The other platforms' uploads (under "/pf/<platform>"): an "Allow" page
// for any sign-in address, the token endpoints (codes single-use, refresh
// tokens and bearers known, each platform's way of writing its answer),
// Humango's authentication challenge, and an upload endpoint per platform
// that keeps what it received (Suunto: the address of a blob store that
// wants "x-ms-blob-type" and no bearer).
// The planned workouts of the eleven download platforms under the same
// hosts: zones, the list of a range (dated on the range's first day and
// the next) and a workout, in each platform's own shape.
// Each request is checked against the platform's contract (method, content
// type, fields in order, bearer) and kept in the request log; a scenario per
// endpoint makes the next answers fail in the ways platforms fail.

#include "online/platforms/platform_endpoints.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <mutex>
#include <thread>

struct TFakeField {
  QString name;
  QByteArray value;
  QString fileName;
  QByteArray contentType;
};

struct TFakeRequest {
  QByteArray method;
  QString path;   // raw, as sent
  QString query;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray contentType;
  QList<TFakeField> fields;  // multipart or URL-encoded, in order
  QByteArray body;
  QString contractError;  // empty when the request kept the contract
  int status = 0;         // what the fake answered
  const TFakeField* field(const QString& name) const;
};

enum class TFakeScenario { ok, invalidGrant400, unauthorized401, forbidden403, unprocessable422,
                           tooMany429, error500, conflict409, html, malformed, duplicate,
                           // the other platforms' own answers
                           alreadyProcessed422, invalidOpenId, noUploadUrl, resultOk,
                           noAccessToken, noRefreshToken, noExpiry };

class TFakePlatformServer;

class TFakePlatforms {
public:
  // port 0: a free one.
  explicit TFakePlatforms(quint16 port = 0);
  ~TFakePlatforms();
  TFakePlatforms(const TFakePlatforms&) = delete;
  TFakePlatforms& operator=(const TFakePlatforms&) = delete;

  quint16 port() const { return port_; }
  QString base() const { return "http://127.0.0.1:" + QString::number(port_); }
  // The addresses and registrations to give the program.
  TPlatformEndpoints endpoints() const;

  // The next answers of an endpoint ("token", "refresh", "upload", TrainingPeaks'
  // "tpToken", "tpRefresh", "tpZones", "tpList", "tpWorkout",
  // "uploadStatus", "media", "photo"; the other platforms' "<platform>Token",
  // "<platform>Refresh", "<platform>Upload", "<platform>Athlete").
  void setScenario(const QString& endpoint, TFakeScenario scenario, int times = 1);
  // Tokens the fake hands out and accepts.
  QString issueCode();               // as "Allow" would
  void acceptRefreshToken(const QString& token);
  void acceptBearer(const QString& bearer);
  // The processing polls the upload status answers with "null" first.
  void setProcessingPolls(int polls);

  // TrainingPeaks' list answer (empty: today's and tomorrow's workouts,
  // 101 and 102, as far as the requested range reaches).
  void setTrainingPeaksList(const QByteArray& answer);

  // A fixed answer of a planned-workout endpoint ("<platform>List",
  // "<platform>Zones", "<platform>Workout"); the scenarios name the same.
  void setPlannedAnswer(const QString& endpoint, int status, const QByteArray& body);

  // PushingLimits' first planned workout ("PU One") names this library
  // code in its name ("PU One [CODE:…]"); empty: it names none.
  void setLibraryCode(const QString& code);

  QList<TFakeRequest> requests() const;
  QList<TFakeRequest> requestsTo(const QString& pathStart) const;
  void clearRequests();

  // TrainingPeaks' zones and the structure of every planned workout.
  static inline const QByteArray kTrainingPeaksZones = R"({"HeartRateZones":{"Bike":{"MaximumHeartRate":185,)"
      R"("Zones":[{"Label":"HR1","Minimum":0,"Maximum":120},{"Label":"HR2","Minimum":121,"Maximum":-1}]}},)"
      R"("PowerZones":{"Bike":{"Threshold":250,"Zones":[{"Label":"Z1","Maximum":137},)"
      R"({"Label":"Z2","Maximum":187},{"Label":"Z3","Maximum":-1}]}}})";
  static inline const QByteArray kTrainingPeaksWorkout = R"({"Title":"Sweet Spot 2x20","Type":"Bike",)"
      R"("Structure":[{"IntensityClass":"Active","Name":"Block","Type":"Step",)"
      R"("Length":{"Unit":"Second","Value":1200},"IntensityTarget":{"Unit":"PercentOfFtp","Value":90}},)"
      R"({"IntensityClass":"Rest","Name":"Easy","Type":"Step",)"
      R"("Length":{"Unit":"Second","Value":300},"IntensityTarget":{"Unit":"PercentOfFtp","Value":55}}]})";
  // The platforms of the upload table, by their configuration key.
  static const QStringList& uploadPlatforms();
  static inline const QString kIntervalsAthlete = QStringLiteral("i4711");
  static inline const QString kCorosOpenId = QStringLiteral("open-42");
  static inline const QString kAthleticaId = QStringLiteral("57");
  static inline const QString kClientId = QStringLiteral("12345");
  static inline const QString kClientSecret = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

private:
  friend class TFakePlatformServer;
  struct TState;
  std::shared_ptr<TState> state;
  std::thread thread;
  quint16 port_ = 0;
  void* loop = nullptr;  // the thread's QEventLoop
};
