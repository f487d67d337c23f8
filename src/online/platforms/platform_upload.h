#pragma once
// The uploads to the training platforms other than Strava, as one course
// over a table of descriptors: per platform its sign-in address, its token
// requests (fields in order, where they travel, the headers), how its
// answers name the tokens and their lifetime, and its upload request. The
// few things only one platform does (a JSON document, a gzip above a size,
// a proof key, a look-up of the athlete id, a second request to a blob
// store, its own success code) are hooks of its descriptor.
//
// Runs on the platform worker like the Strava upload; what it shows goes
// through TPlatformRunPorts. Tokens, codes and secrets reach the log masked.

#include "foundation/date_time.h"
#include "model/rider/platform_table.h"
#include "online/platforms/platform_endpoints.h"
#include "online/platforms/platform_http.h"
#include "online/platforms/platform_run.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TRider;
class TRiderList;
class TTraining;

// A sign-in's proof key (RFC 7636, S256) and state, kept from the sign-in
// to the code exchange.
struct TSignInProof {
  QString state, verifier, challenge;
  static TSignInProof make();
  static QString challengeOf(const QString& verifier);
};

// What the routine reads of the training and the rider, copied on the main
// thread before the routine is handed to the worker.
struct TPlatformUploadJob {
  std::shared_ptr<TTraining> training;
  TRider* rider = nullptr;
  QString code;        // from the sign-in's redirect, else empty
  QString state;       // the state the sign-in sends
  TSignInProof proof;  // the proof key of the sign-in (platforms that use one)
  QString fitFile;     // the training's ".fit"
  QString garminFitFile;
  QString name, sportType, riderName, email;
  QDateTime started;   // local
  qint64 durationMs = 0;
  qint64 riderPlatforms = 0;
  // A code the platform refuses is shown and the login kept (else the login
  // is cleared and the sign-in starts again, or the platform's rule asks).
  bool showRefusedCode = false;
};

struct TUploadDescriptor;

class TPlatformUpload {
public:
  TPlatformUpload(const TUploadDescriptor& platform, const TPlatformEndpoints& endpoints,
                  TRiderList& riders, TPlatformRunPorts& ports, QString proxy = {});

  TUploadOutcome run(const TPlatformUploadJob& job);
  QUrl authorizeUrl(const TPlatformUploadJob& job) const;
  QString signInHint(const QString& riderName) const;

  // The platforms in bit order; null for a bit without an upload here.
  static const std::vector<TUploadDescriptor>& descriptors();
  static const TUploadDescriptor* descriptorOf(qint64 bit);

  // Field texts some platforms want (local start, offset "+0100" or "Z").
  static QString twoPeakStartDate(const QDateTime& local);
  static QString twoPeakDuration(qint64 durationMs);
  static QString athleticaSessionId(const QDateTime& local);
  static QByteArray trainingPeaksDocument(const QString& fileName, const QByteArray& data,
                                          const QDateTime& started, const QString& title,
                                          const QString& sportType);
  // The fixed key of the credentials the configuration keeps scrambled.
  static constexpr int kScrambleKey = 0x5A3C;

  // Used by the descriptors' hooks.
  struct TCall;

  // The token part alone, for the planned-workout downloads: whether the
  // rider holds a login, and the bearer for the data requests (signIn: the
  // rider has to sign in first; ended: the failure was shown).
  enum class TLoginStep { ok, signIn, ended };
  bool hasLogin(const TPlatformUploadJob& job) const;
  TLoginStep login(const TPlatformUploadJob& job, QString& bearer);
  // A refused token: bearer, refresh token or both (Intervals' athlete id
  // with its bearer), written at once.
  void forgetTokens(TRider* rider, bool bearer, bool refreshToken);
  // The last code exchange got an answer (else its request failed):
  // platforms tell the two failures apart.
  bool exchangeAnswered() const { return lastExchangeAnswered; }

private:
  enum class TStep { ok, failed, signIn, stopped };
  TStep exchangeCode(const TPlatformUploadJob& job);
  TStep refresh(const TPlatformUploadJob& job);
  TStep storeTokens(const QString& body, const TPlatformUploadJob& job, bool fromRefresh);
  TStep athleteLookUp(const TPlatformUploadJob& job, int& retries);
  TUploadOutcome upload(const TPlatformUploadJob& job, bool& retry);
  TUploadOutcome startSignIn(const TPlatformUploadJob& job);
  TUploadOutcome succeed(const TPlatformUploadJob& job);
  void clearLogin(const TPlatformUploadJob& job, bool bearerToo);
  void fail(const QString& text);
  QString fieldValue(const QString& spec, const TPlatformUploadJob& job) const;
  QString site(bool slash) const;
  QString refreshTokenOf(TRider* rider) const;
  // A token request of the platform's form: the fields of the specs in order.
  TPlatformReply sendToken(const char* path, const std::vector<const char*>& fieldSpecs,
                           const std::vector<std::pair<const char*, const char*>>& headers,
                           const TPlatformUploadJob& job);
  void logResponse(const char* prefix, const TPlatformReply& reply, bool withStatusText) const;

  const TUploadDescriptor& platform;
  const TPlatformEndpoints& endpoints;
  TPlatformHosts hosts;
  TRiderList& riders;
  TPlatformRunPorts& ports;
  TPlatformHttp http;
  QString runBearer;
  bool lastExchangeAnswered = false;
};

// One platform's upload, as data and a few hooks.
struct TUploadDescriptor {
  enum class TTokenForm { urlEncoded, multipart, query };
  enum class TLifetime { seconds, secondsElseExpired, accessTokenExpiresAt, fixed };
  enum class TExchangeFailure { signIn, ask };   // answer without a bearer
  enum class TExchangeRaise { authText, uploadText, information };
  enum class TLogin { refresh, refreshAndEmail, bearerOnly, bearerAndId, refreshAndOpenId };
  enum class TKind { upload, notice, none };

  qint64 bit = 0;
  TPlatform platform = TPlatform::Strava;
  const char* config = "";      // key of TPlatformEndpoints
  const char* routine = "";     // the first log line
  const char* logName = "";     // "get new <logName> refreshToken"
  const char* refreshLogName = "";
  const char* display = "";     // in the sign-in hint
  TKind kind = TKind::upload;
  struct TText {
    int number = 0;
    const char* text = "";
    QString get() const;
  };
  TText status, auth, communication, failure, login;

  // Sign-in: host ("auth", "api", "web"), path, query pairs; a value
  // "{client}", "{redirect}", "{redirect/}", "{state}" or "{challenge}" is
  // filled in and percent-encoded, any other is sent as written.
  const char* authorizeHost = "auth";
  const char* authorizePath = "";
  std::vector<std::pair<const char*, const char*>> authorizeQuery;
  const char* fixedState = nullptr;  // the state the platform echoes; null: random
  bool randomState = true;           // send a random "state" where none is given
  bool proofKey = false;
  QString (*authorizeHook)(const TPlatformHosts&, const QString& site) = nullptr;

  // Tokens: host, paths, the fields in order ("name" takes the value of the
  // name, "name=value" is sent as written), headers alike.
  const char* tokenHost = "auth";
  const char* tokenPath = "";
  const char* refreshPath = nullptr;  // null: the token path
  TTokenForm tokenForm = TTokenForm::urlEncoded;
  std::vector<const char*> exchangeFields, refreshFields;  // no refresh fields: no refresh
  std::vector<std::pair<const char*, const char*>> tokenHeaders, refreshHeaders;
  const char* bearerKey = "access_token";
  const char* refreshKey = "refresh_token";
  TLifetime lifetime = TLifetime::seconds;
  int fixedLifetime = 0;
  TLogin loginWhen = TLogin::refresh;
  TExchangeFailure exchangeFailure = TExchangeFailure::signIn;
  TExchangeRaise exchangeRaise = TExchangeRaise::authText;
  bool humangoChallenge = false;  // client credentials only by the server's challenge
  int tokenTimeoutMs = 0;         // of the token requests; 0: the common one
  bool athleteLookUp = false;     // Athletica

  // Upload.
  // Builds the request; false when there is nothing to send (an error was shown).
  bool (*buildUpload)(const TPlatformUpload::TCall&, TPlatformRequest&) = nullptr;
  // What an upload answer means: done, question 41, the login refused (sign
  // in again), the platform's id of the rider refused (cleared, the run
  // starts again), or a second request follows (Suunto).
  enum class TAnswer { success, failure, signIn, retryWithoutId, second };
  TAnswer (*judgeUpload)(const TPlatformUpload::TCall&, const TPlatformReply&) = nullptr;
  bool responseWithStatusText = true;
  const char* tag = "";
  const char* bitmap = "";
};

struct TPlatformUpload::TCall {
  const TUploadDescriptor& platform;
  const TPlatformHosts& hosts;
  const TPlatformEndpoints& endpoints;
  const TPlatformUploadJob& job;
  QString bearer;
  QString athleteId, openId;
  QString fitFile;  // the file to send
  QByteArray fit;   // its bytes
};
