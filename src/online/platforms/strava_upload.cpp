/*
 * Brings one training to Strava: run obtains a bearer, sends the FIT file and marks the training,
 * and sendPhoto can follow with the job that run filled in. The bearer comes from a code exchange
 * when there is a code, else from the rider, else from a refresh; both token requests leave theirs
 * in runBearer. The rider's refresh token is copied under TRiderLock and the lock released before
 * a request goes out. Ports are optional and tested before they are called.
 */
#include "online/platforms/strava_upload.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/training/training.h"
#include "online/platforms/platform_answer.h"
#include "online/platforms/platform_bits.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString stravaUploadFailed() { return translation::get(2159, "Strava-Upload not successful"); }

QString stravaResponseLine(const char* prefix, const TPlatformReply& reply) {
  return QString(prefix) + QString::number(reply.status) + " " + reply.statusText + ": " +
         reply.text();
}

// The text after "key": up to the first stop character.
QString stravaIdAfter(const QString& body, const QString& key, QChar stop) {
  // The opening quote belongs to the pattern, so "id" does not match inside "activity_id". From
  // {"id":12,"activity_id":null} the key id with a comma as stop gives 12, and activity_id with a
  // closing brace gives null as text. A missing key gives an empty string, a missing stop the rest
  // of the body.
  const QString pattern = '"' + key + "\":";
  const qsizetype at = body.indexOf(pattern);
  if (at < 0) return {};
  const qsizetype from = at + pattern.size();
  const qsizetype end = body.indexOf(stop, from);
  return body.mid(from, end < 0 ? -1 : end - from).trimmed();
}

}  // namespace

// endpoints, riders and ports are kept as references and must outlive this object.
TStravaUpload::TStravaUpload(const TPlatformEndpoints& endpoints, TRiderList& riders,
                             TPlatformRunPorts& ports, QString proxy)
    : endpoints(endpoints), hosts(endpoints.hosts("strava")), riders(riders), ports(ports),
      http(proxy) {}

QString TStravaUpload::maskedBody(const QString& body) {
  // Group 1 is the key and group 2 its value. Only group 2 is replaced, so the log still shows
  // which tokens the answer carried.
  static const QRegularExpression tokens(
      R"re("(access_token|refresh_token|client_secret|code)":"([^"]*)")re");
  QString masked = body;
  QRegularExpressionMatchIterator it = tokens.globalMatch(body);
  // From the back, so earlier offsets stay valid.
  QList<QRegularExpressionMatch> matches;
  while (it.hasNext()) matches.prepend(it.next());
  for (const QRegularExpressionMatch& match : matches)
    masked.replace(match.capturedStart(2), match.capturedLength(2), maskToken(match.captured(2)));
  return masked;
}

QString TStravaUpload::tokenUrl() const { return hosts.api + "/api/v3/oauth/token"; }

// The redirect is an address itself, so it is percent-encoded to remain a single query value.
// StrictMode makes Qt take the text as encoded here instead of correcting it.
QUrl TStravaUpload::authorizeUrl(const QString& state) const {
  // Keys in the order the platform documents; the scope's comma stays encoded.
  return QUrl(hosts.auth + "/oauth/authorize?client_id=" + hosts.clientId +
                  "&response_type=code&redirect_uri=" +
                  QString::fromLatin1(QUrl::toPercentEncoding(endpoints.redirect)) +
                  "&approval_prompt=auto&scope=activity:write%2Cactivity:read&state=" + state,
              QUrl::StrictMode);
}

QString TStravaUpload::signInHint(const QString& riderName) {
  return riderName + ", " +
         translation::get(2173, "you have to log in to Strava in Spindora-Browser-Dialog once and "
                                "confirm that Spindora is allowed to upload data.");
}

void TStravaUpload::fail(const QString& text) {
  if (ports.failure) ports.failure(text);
}

// Ends as stopped when nothing can be sent or no browser is at hand, as signInStarted when the
// rider has to log in first, else as failed or done. A started sign-in ends this run; the upload
// needs a new one with the code in the job. photo is written only when the result is done.
TUploadOutcome TStravaUpload::run(const TStravaJob& job, TStravaPhotoJob* photo) {
  mlog::info("uploadTrainingStrava");
  if (!hosts.configured()) {
    mlog::info("Strava: not configured");
    return TUploadOutcome::stopped;
  }
  QString refreshToken;
  {
    TRiderGuard guard(TRiderLock::mutex());
    refreshToken = job.rider->stravaPlatformRefreshToken;
  }
  if (job.code.isEmpty() && refreshToken.isEmpty()) return startSignIn(job);
  mlog::info("try to authorize");
  if (ports.showDateInfo) ports.showDateInfo(translation::get(2172, "Upload to Strava..."));
  TUploadOutcome outcome = TUploadOutcome::failed;
  // A bearer left from an earlier run of this object would otherwise be taken for this one.
  runBearer.clear();
  TTokenStep step = TTokenStep::ok;
  if (!job.code.isEmpty()) step = exchangeCode(job);
  // The exchanged bearer goes first: one without a usable lifetime is never stored with the rider,
  // so it can be found only in runBearer.
  QString bearer = runBearer.isEmpty() ? job.rider->getStravaBearer() : runBearer;
  // An empty bearer is the sign to refresh. After a failed exchange this is skipped, so the run
  // reports one failure and not two.
  if (step == TTokenStep::ok && bearer.isEmpty()) {
    step = refresh(job);
    bearer = runBearer;
  }
  // Of the two token steps only refresh can answer signIn, either because there is no refresh
  // token or because the platform refused it.
  if (step == TTokenStep::ok) outcome = upload(job, bearer, photo);
  else if (step == TTokenStep::signIn) outcome = startSignIn(job);
  // Counterpart of showDateInfo above, reached on every outcome once that text is shown; the
  // earlier returns come before it.
  if (ports.restoreDateInfo) ports.restoreDateInfo();
  return outcome;
}

TUploadOutcome TStravaUpload::startSignIn(const TStravaJob& job) {
  if (!ports.signIn) {
    mlog::info("Strava: no browser for the sign-in");
    return TUploadOutcome::stopped;
  }
  // The state goes out twice, inside the address and on its own, so that the returning address can
  // be compared with it.
  ports.signIn(authorizeUrl(job.state), job.state, signInHint(job.rider->name));
  return TUploadOutcome::signInStarted;
}

TStravaUpload::TTokenStep TStravaUpload::exchangeCode(const TStravaJob& job) {
  mlog::info("get new strava refresh token");
  TPlatformRequest request;
  request.method = "POST";
  request.url = QUrl(tokenUrl());
  // The two empty members of each part are the file name and the content type, which only the FIT
  // file in upload fills.
  request.multipart = {{"client_id", hosts.clientId.toUtf8(), {}, {}},
                       {"client_secret", hosts.clientSecret.toUtf8(), {}, {}},
                       {"code", job.code.toUtf8(), {}, {}},
                       {"grant_type", "authorization_code", {}, {}}};
  const TPlatformReply reply = http.send(request);
  if (!reply.answered) {
    fail(translation::get(2110, "Strava-Upload not successful") + ": " + reply.error);
    return TTokenStep::failed;
  }
  const TTokenAnswer answer = TTokenAnswer::read(reply.text());
  // The bearer decides, not the status: an answer of 200 that carries no bearer is a failure as
  // well. The tokens stored with the rider stay as they are.
  if (!answer.bearer) {
    mlog::info("Auth-Response: " + QString::number(reply.status) + " - " + reply.statusText +
               " - " + maskedBody(reply.text()));
    fail(translation::get(2107, "Strava-Auth not successful") + ": " + reply.statusText + " - " +
         maskedBody(reply.text()));
    return TTokenStep::failed;
  }
  storeTokens(reply.text(), job.rider, false);
  return TTokenStep::ok;
}

// Trades the stored refresh token for a new bearer in runBearer. signIn means that only the rider
// can help, failed that a later run may succeed with the same token.
TStravaUpload::TTokenStep TStravaUpload::refresh(const TStravaJob& job) {
  QString refreshToken;
  {
    TRiderGuard guard(TRiderLock::mutex());
    refreshToken = job.rider->stravaPlatformRefreshToken;
  }
  if (refreshToken.isEmpty()) return TTokenStep::signIn;
  mlog::info("get new strava bearer with " + maskToken(refreshToken));
  TPlatformRequest request;
  request.method = "POST";
  request.url = QUrl(tokenUrl());
  request.urlEncoded = {{"client_id", hosts.clientId},
                        {"client_secret", hosts.clientSecret},
                        {"grant_type", "refresh_token"},
                        {"refresh_token", refreshToken}};
  const TPlatformReply reply = http.send(request);
  const QString communication = translation::get(2109, "Strava-Communication not successful");
  if (!reply.answered) {
    fail(communication + ": " + reply.error);
    return TTokenStep::failed;
  }
  const TTokenAnswer answer = TTokenAnswer::read(reply.text());
  if (!answer.bearer) {
    mlog::info("Auth-Response: " + QString::number(reply.status) + " - " + reply.statusText +
               " - " + maskedBody(reply.text()));
    // With the refresh token cleared, the next run without a code goes straight to the sign-in and
    // does not repeat the refused request.
    if (reply.status == 400 || reply.status == 401) {
      // The platform refused the login itself: it is gone, sign in again.
      riders.setStravaRefreshToken(QString(), job.rider);
      if (ports.saveConnections) ports.saveConnections();
      return TTokenStep::signIn;
    }
    // A passing trouble of the platform: the login stays for the next try.
    fail(communication + ": " + QString::number(reply.status) + " - " + reply.text().left(500));
    return TTokenStep::failed;
  }
  storeTokens(reply.text(), job.rider, true);
  return TTokenStep::ok;
}

// The body must hold a bearer, because it is dereferenced untested; both callers have checked
// that. Bearer and refresh token are stored and saved separately, so one can be kept when the
// other is missing.
void TStravaUpload::storeTokens(const QString& body, TRider* rider, bool fromRefresh) {
  const TTokenAnswer answer = TTokenAnswer::read(body);
  runBearer = *answer.bearer;
  // Only a bearer with a readable lifetime is stored with the rider. Any other serves this run
  // through runBearer and is then gone.
  if (const std::optional<int> seconds = answer.expiresSeconds()) {
    riders.setStravaBearer(runBearer, *seconds, 0, rider);
    if (ports.saveConnections) ports.saveConnections();
  } else if (answer.expiresIn) {
    mlog::info("Auth-Response: expires_in is no number: " + *answer.expiresIn);
  }
  if (!answer.refreshToken) {
    // Without a new one the old refresh token still holds.
    if (fromRefresh) mlog::info("Auth-Response: no Refresh-Token - " + maskedBody(body));
    return;
  }
  QString stored;
  {
    TRiderGuard guard(TRiderLock::mutex());
    stored = rider->stravaPlatformRefreshToken;
  }
  // After a refresh an unchanged token needs no write and no save. After a code exchange it is
  // stored in either case.
  if (fromRefresh && stored == *answer.refreshToken) {
    mlog::info("Auth-Response: same Refresh-Token again");
    return;
  }
  riders.setStravaRefreshToken(*answer.refreshToken, rider);
  if (ports.saveConnections) ports.saveConnections();
  mlog::info("Auth-Response: new Refresh-Token");
}

TUploadOutcome TStravaUpload::upload(const TStravaJob& job, const QString& bearer,
                                     TStravaPhotoJob* photo) {
  // Opened before the request is built, so an unreadable file ends the upload without any traffic.
  QFile fit(job.fitFile);
  if (!fit.open(QIODevice::ReadOnly)) {
    fail(stravaUploadFailed() + ": " + fit.errorString());
    return TUploadOutcome::failed;
  }
  TPlatformRequest request;
  request.method = "POST";
  request.url = QUrl(hosts.api + "/api/v3/uploads");
  request.headers = {{"Authorization", "Bearer " + bearer.toUtf8()}};
  auto field = [&request](const char* name, const QString& value) {
    request.multipart.append({QString::fromLatin1(name), value.toUtf8(), {}, {}});
  };
  // dynamicGPXIncluded decides two fields together: the sport type, and whether the activity is
  // declared as ridden on a trainer.
  field("sport_type", TPlatformBits::stravaSportType(job.sportType, job.dynamicGPXIncluded));
  if (!job.dynamicGPXIncluded) field("trainer", "1");
  field("commute", "0");
  field("name", job.name);
  field("start_date", job.startedUtc);
  field("start_date_local", job.startedUtc);
  field("description", "powered by Spindora");
  field("external_id", job.externalId);
  field("data_type", "fit");
  // The whole file is read into memory, and only its bare name is sent, not the local path.
  request.multipart.append(
      {"file", fit.readAll(), QFileInfo(job.fitFile).fileName(), "application/octet-stream"});
  if (ports.progress) ports.progress(40, translation::get(1613, "Upload training-result"));
  const TPlatformReply reply = http.send(request);
  if (!reply.answered) {
    fail(stravaUploadFailed() + ": " + reply.error);
    return TUploadOutcome::failed;
  }
  mlog::info(stravaResponseLine("Response: ", reply));
  // Has to stand before the general status check, which would report a 500 without the hint about
  // the data permissions.
  if (reply.status == 500) {
    fail(stravaUploadFailed() + ": 500 - " + reply.text() + "|" +
         translation::get(2533, "Please check if you have granted access to the health data in "
                                "the Strava settings under Data Permissions|and then repeat the "
                                "upload via the \"Open Training Result\" function"));
    return TUploadOutcome::failed;
  }
  // From here on the platform has accepted the file. Every earlier return leaves the training
  // without a mark, so the upload can be repeated.
  if (reply.status != 200 && reply.status != 201) {
    fail(stravaUploadFailed() + ": " + QString::number(reply.status) + " - " + reply.text());
    return TUploadOutcome::failed;
  }
  // Copied inside the lock, so the button check further down needs neither the lock nor the
  // training.
  qint64 uploaded = 0;
  {
    TTrainingGuard guard(job.training->mutex());
    job.training->uploadedToPlatform |= TPlatformBits::kStrava;
    // SpeedVille takes its trainings from Strava.
    if ((job.riderPlatforms & TPlatformBits::kSpeedVille) &&
        !(job.training->uploadedToPlatform & TPlatformBits::kSpeedVille))
      job.training->uploadedToPlatform |= TPlatformBits::kSpeedVille;
    uploaded = job.training->uploadedToPlatform;
  }
  // A failed save is only logged, and the outcome stays done because the file is already with the
  // platform.
  if (ports.saveTraining && !ports.saveTraining(*job.training))
    mlog::error("uploadTrainingStrava: the training could not be saved");
  if (ports.progress) ports.progress(100, translation::get(1614, "Training-result uploaded"));
  // uploaded includes the SpeedVille mark set above, so that platform does not hold the button
  // back.
  if (TPlatformBits::allUploadsDone(job.riderPlatforms, uploaded) && ports.markUploadButton)
    ports.markUploadButton("STRAVA", "Strava");
  if (ports.enableUploadButton) ports.enableUploadButton();
  if (ports.makeSharePicture) ports.makeSharePicture();
  // The bearer is copied because the next run clears runBearer. The raw answer goes along since
  // sendPhoto reads the upload id and the activity id from it. Without a port that makes the
  // picture, pictureComing is false and nobody waits for one.
  if (photo)
    *photo = {bearer, reply.text(), reply.status, job.pictureFile, bool(ports.makeSharePicture)};
  return TUploadOutcome::done;
}

// Works through four stages: wait for the activity id, register a picture with the activity, wait
// for the picture file, send it. It uses the bearer of the job as it is and does not refresh it.
// Apart from the duplicate case, trouble is only logged or ends the step quietly, as the training
// itself is already uploaded.
void TStravaUpload::sendPhoto(const TStravaPhotoJob& job) {
  const QString uploadId = stravaIdAfter(job.uploadBody, "id", ',');
  QString activityId = stravaIdAfter(job.uploadBody, "activity_id", '}');
  const QByteArray authorization = "Bearer " + job.bearer.toUtf8();
  int attempts = 0;
  QString body;
  // The id stays null until the platform has made an activity from the file. There are at most 60
  // polls, each after a wait; an answer without the key leaves activityId empty and ends the loop
  // too.
  while (activityId == "null" && attempts < 60) {
    ++attempts;
    if (ports.wait) ports.wait(1000);
    TPlatformRequest poll;
    poll.url = QUrl(hosts.api + "/api/v3/uploads/" + uploadId);
    poll.headers = {{"Authorization", authorization}};
    const TPlatformReply reply = http.send(poll);
    mlog::info(stravaResponseLine("Response (1): ", reply));
    body = reply.text();
    activityId = stravaIdAfter(body, "activity_id", '}');
    // A duplicate never gets an activity id of its own, so further polling would be useless. The
    // message shows the status and body of the upload, not those of this poll.
    if (activityId == "null" && body.contains(".fit duplicate of ")) {
      fail(translation::get(2691, "Strava upload not successful: same workout result was probably "
                                  "uploaded in parallel via Garmin device") +
           "|" + QString::number(job.uploadStatus) + " - " + job.uploadBody);
      return;
    }
  }
  // Empty means the key was missing, "null" that all polls were used up; neither can form the
  // address below.
  if (activityId.isEmpty() || activityId == "null") return;
  TPlatformRequest media;
  media.method = "POST";
  media.url = QUrl(hosts.api + "/api/v3/activities/" + activityId + "/upload_media");
  media.headers = {{"Authorization", authorization}};
  media.contentType = "application/json";
  media.body = R"({"media_metadata":[{"media_type":1}]})";
  mlog::info("Post: " + media.url.toString());
  const TPlatformReply registered = http.send(media);
  mlog::info(stravaResponseLine("Response (2): ", registered));
  const QString answer = registered.text();
  QString address;
  // The search text is 26 characters long, so at + 26 is the first character of the address. JSON
  // may write an ampersand as an escape, which has to be turned back before the address is used.
  const qsizetype at = answer.indexOf("media_metadata\":[[{\"uri\":\"");
  if (at >= 0) {
    const qsizetype from = at + 26;
    const qsizetype end = answer.indexOf('"', from);
    address = answer.mid(from, end < 0 ? -1 : end - from).replace("\\u0026", "&");
  }
  int pictureWaits = 0;
  // The picture is made elsewhere and may appear later than the activity. After 60 waits the code
  // goes on, and opening the file below decides.
  while (job.pictureComing && !QFileInfo::exists(job.pictureFile) && pictureWaits < 60) {
    ++pictureWaits;
    mlog::info("Wait for Photo to be created");
    if (ports.wait) ports.wait(2000);
  }
  if (address.isEmpty()) {
    mlog::info("Upload (Photo): no upload-url");
    return;
  }
  QFile picture(job.pictureFile);
  if (!picture.open(QIODevice::ReadOnly)) {
    mlog::info("Upload (Photo): no photo-file");
    return;
  }
  // This request carries no Authorization header; it relies on the address from the registration
  // alone.
  TPlatformRequest put;
  put.method = "PUT";
  put.url = QUrl(address);
  put.contentType = "image/jpeg";
  put.body = picture.readAll();
  mlog::info("curl -X PUT " + address + " -H \"Content-Type: image/jpeg\" --upload-file " +
             job.pictureFile);
  const TPlatformReply sent = http.send(put);
  if (!sent.answered) mlog::info("Can\u00B4t upload Strava-Photo: " + sent.error);
  else mlog::info(stravaResponseLine("Response (Photo): ", sent));
}
