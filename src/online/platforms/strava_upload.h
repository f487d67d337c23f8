#pragma once
// The Strava upload: the token path (code exchange, refresh), the upload of
// the training's FIT file, the marks on success, and the photo step that
// registers the share picture with the new activity. Runs on the platform
// worker; what it shows goes through TPlatformRunPorts.
//
// Tokens: a 400 or 401 of the token endpoint means the login is gone, so
// the refresh token is cleared and the rider signs in again (once per run);
// a server error, 429, an HTML page or a broken answer keeps the tokens and
// only reports. Secrets reach the log masked.

#include "online/platforms/platform_endpoints.h"
#include "online/platforms/platform_http.h"
#include "online/platforms/platform_run.h"

#include <QString>

#include <memory>

class TRider;
class TRiderList;
class TTraining;

// What the routine reads of the training and the rider, copied on the main
// thread before the routine is handed to the worker.
struct TStravaJob {
  std::shared_ptr<TTraining> training;
  TRider* rider = nullptr;
  QString code;           // from the sign-in's redirect, else empty
  QString state;          // the state the sign-in sent
  QString fitFile;        // the training's ".fit"
  QString pictureFile;    // the share picture (".jpeg")
  QString name, sportType, startedUtc, externalId;
  bool dynamicGPXIncluded = false;
  qint64 riderPlatforms = 0;
  qint64 uploaded = 0;
};

// What the photo step needs once the upload is done.
struct TStravaPhotoJob {
  QString bearer;
  QString uploadBody;
  int uploadStatus = 0;
  QString pictureFile;
  bool pictureComing = true;  // the share picture is being made: worth waiting for
};

class TStravaUpload {
public:
  TStravaUpload(const TPlatformEndpoints& endpoints, TRiderList& riders, TPlatformRunPorts& ports,
                QString proxy = {});

  // The upload; photo gets the photo step's job after a success.
  TUploadOutcome run(const TStravaJob& job, TStravaPhotoJob* photo = nullptr);
  void sendPhoto(const TStravaPhotoJob& job);

  // The authorization address of a sign-in with this state.
  QUrl authorizeUrl(const QString& state) const;
  static QString signInHint(const QString& riderName);

  // A body with the values of its token keys masked, for the log.
  static QString maskedBody(const QString& body);

private:
  enum class TTokenStep { ok, failed, signIn };
  TTokenStep exchangeCode(const TStravaJob& job);
  TTokenStep refresh(const TStravaJob& job);
  void storeTokens(const QString& body, TRider* rider, bool fromRefresh);
  TUploadOutcome startSignIn(const TStravaJob& job);
  TUploadOutcome upload(const TStravaJob& job, const QString& bearer, TStravaPhotoJob* photo);
  void fail(const QString& text);
  QString tokenUrl() const;

  const TPlatformEndpoints& endpoints;
  TPlatformHosts hosts;
  TRiderList& riders;
  TPlatformRunPorts& ports;
  TPlatformHttp http;
  QString runBearer;  // the bearer of this run (also one the platform gave no lifetime)
};
