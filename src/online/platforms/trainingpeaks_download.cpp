/*
 * Fetches planned workouts from TrainingPeaks, or one workout, for a single job. run enters
 * runOnce, which settles the bearer, then goes directly to a named workout or through the optional
 * zones to the list; outside a listing run, list picks the workout of the day and hands it to
 * workout. runBearer must be set before get is used, and runOnce sees to that. A 401 on a download
 * can lead back into runOnce, where the flag again prevents a third pass. Results leave only
 * through the ports.
 */
#include "online/platforms/trainingpeaks_download.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "online/platforms/platform_answer.h"
#include "online/platforms/strava_upload.h"

namespace {

QString tpDownloadFailed() {
  return translation::get(2183, "Download from TrainingPeaks-Workout not successful");
}
QString tpNewAuthorization() { return translation::get(2187, "New authorization necessary."); }
QString tpAuthFailed() { return translation::get(2175, "TrainingPeaks-Auth not successful"); }

QString tpResponseLine(const TPlatformReply& reply, const QString& body) {
  return "Response: " + QString::number(reply.status) + " " + reply.statusText + ": " + body;
}

}  // namespace

// endpoints, riders and ports are held by reference and have to live longer than this object.
TTrainingPeaksDownload::TTrainingPeaksDownload(const TPlatformEndpoints& endpoints, TRiderList& riders,
                                               TPlannedDownloadPorts& ports, QString proxy)
    : endpoints(endpoints), hosts(endpoints.hosts("trainingpeaks")), riders(riders), ports(ports),
      http(proxy) {}

// The spaces between the scopes are written encoded, and the redirect is encoded as a whole so
// that its own separators cannot end the parameter.
QUrl TTrainingPeaksDownload::authorizeUrl(const QString& state) const {
  return QUrl(hosts.auth + "/OAuth/Authorize?response_type=code&client_id=" + hosts.clientId +
                  "&scope=file:write%20workouts:read%20workouts:wod%20athlete:profile&redirect_uri=" +
                  QString::fromLatin1(QUrl::toPercentEncoding(endpoints.redirect)) + "&state=" + state,
              QUrl::StrictMode);
}

QString TTrainingPeaksDownload::signInHint(const QString& riderName) {
  return riderName + ", " +
         translation::get(2168, "you have to log in to TrainingPeaks in Spindora-Browser-Dialog once and "
                                "confirm that Spindora is allowed to upload data.");
}

QString TTrainingPeaksDownload::loginQuestion(const QString& riderName) {
  return riderName + ": " + translation::get(3149, "You need to login once for") + " TrainingPeaks " +
         translation::get(3150, ".|Should we do this now?");
}

// The range includes both ends: rangeItem 6 from a Monday ends on the Sunday, seven days in all.
// Zero and below mean the first day alone.
QDate TTrainingPeaksDownload::lastDay(const QDate& first, int rangeItem) {
  return rangeItem < 1 ? first : first.addDays(rangeItem);
}

QString TTrainingPeaksDownload::rangeText(const QDate& first, int rangeItem) {
  const QString from = first.toString("dd.MM.yyyy");
  return rangeItem < 1 ? from : from + "-" + lastDay(first, rangeItem).toString("dd.MM.yyyy");
}

// Speaks only in the interactive mode, so runs in the background fail without a message.
// information chooses between the two ports.
void TTrainingPeaksDownload::say(const TPlannedDownloadJob& job, const QString& text, bool information) {
  if (job.mode != kPlannedInteractive) return;
  if (information && ports.showInformation) ports.showInformation(text);
  if (!information && ports.showError) ports.showError(text);
}

// Depends on listing() where say depends on the mode, so callers use both and each decides for
// itself.
void TTrainingPeaksDownload::label(const TPlannedDownloadJob& job, const QString& text) {
  if (job.listing() && ports.label) ports.label(text);
}

void TTrainingPeaksDownload::run(TPlannedDownloadJob job) {
  mlog::info("downloadExerciseTrainingPeaks");
  if (!hosts.configured()) {
    mlog::info("TrainingPeaks: not configured");
    return;
  }
  runOnce(job, false);
  // Fills the bar whichever way runOnce came back, so that a failure or a sign-in does not leave
  // it half way.
  if (job.listing() && ports.overallBar) ports.overallBar(2, 2, {});
}

// One pass from the tokens to the download. again is true on the repeat after a 401 and is handed
// down, so that the steps below do not start another.
void TTrainingPeaksDownload::runOnce(const TPlannedDownloadJob& job, bool again) {
  QString refreshToken;
  {
    TRiderGuard guard(TRiderLock::mutex());
    refreshToken = job.rider->tpPlatformRefreshToken;
  }
  // A repeated pass without a code also ends up here, because forgetLogin has emptied the refresh
  // token before it.
  if (job.code.isEmpty() && refreshToken.isEmpty()) return startSignIn(job);
  mlog::info("try to authorize");
  runBearer.clear();
  TTokenStep step = TTokenStep::ok;
  if (!job.code.isEmpty()) step = exchangeCode(job);
  // A freshly exchanged bearer goes before the stored one, since it is not stored when its
  // lifetime is missing.
  QString bearer = runBearer.isEmpty() ? job.rider->getTPBearer() : runBearer;
  if (step == TTokenStep::ok && bearer.isEmpty()) {
    step = refresh(job);
    bearer = runBearer;
  }
  if (step == TTokenStep::signIn) return startSignIn(job);
  if (step != TTokenStep::ok) return;
  // get reads only runBearer, so a bearer that came from the rider has to be copied there.
  runBearer = bearer;
  // A workout named by the job needs no list, and so there is no description to pass on.
  if (!job.workoutId.isEmpty()) return workout(job, again, {});
  // false means that readZones has already dealt with the rest, possibly with a whole second pass;
  // listing here as well would download twice.
  if (job.readZones && !readZones(job, again)) return;
  list(job, again);
}

void TTrainingPeaksDownload::startSignIn(const TPlannedDownloadJob& job) {
  if (job.mode == kPlannedWorkoutRider1 || job.mode == kPlannedWorkoutRider2) {
    // In the background the rider is asked once, later, until his platforms change.
    bool ask = false;
    {
      TRiderGuard guard(TRiderLock::mutex());
      // Test and set happen under one lock, so two background runs cannot both decide to ask. The
      // port is called after the lock is released.
      ask = !job.rider->requestedToLogin;
      job.rider->requestedToLogin = true;
    }
    if (ask && ports.queueLogin) ports.queueLogin(loginQuestion(job.riderName), job.rider);
    return;
  }
  if (!ports.signIn) {
    mlog::info("TrainingPeaks: no browser for the sign-in");
    return;
  }
  // The copy keeps the range, the mode and the workout id, so the download can be taken up after
  // the sign-in. The old code is removed because a new one will come with the redirect.
  TPlannedDownloadJob resumed = job;
  resumed.code.clear();
  ports.signIn(authorizeUrl(job.state), job.state, signInHint(job.riderName), resumed);
}

TTrainingPeaksDownload::TTokenStep TTrainingPeaksDownload::exchangeCode(const TPlannedDownloadJob& job) {
  mlog::info("get new trainingpeaks refresh token");
  TPlatformRequest request;
  request.method = "POST";
  request.url = QUrl(tokenUrl());
  // A code cut from an address is still percent-encoded, while multipart fields carry plain bytes.
  // It is therefore decoded first: %2F becomes a slash.
  request.multipart = {{"client_id", hosts.clientId.toUtf8(), {}, {}},
                       {"grant_type", "authorization_code", {}, {}},
                       {"code", QUrl::fromPercentEncoding(job.code.toUtf8()).toUtf8(), {}, {}},
                       {"redirect_uri", endpoints.redirect.toUtf8(), {}, {}},
                       {"client_secret", hosts.clientSecret.toUtf8(), {}, {}}};
  const TPlatformReply reply = http.send(request);
  // Failures of the exchange go directly to the ports and not through say, so they are reported in
  // every mode.
  if (!reply.answered) {
    if (ports.failure) ports.failure(tpAuthFailed() + ": " + reply.error);
    return TTokenStep::failed;
  }
  // Tested here because storeTokens takes the bearer for granted. The body may hold other tokens,
  // so it is masked before it is logged or shown.
  if (!TTokenAnswer::read(reply.text()).bearer) {
    const QString body = TStravaUpload::maskedBody(reply.text());
    mlog::info("Auth-Response: " + QString::number(reply.status) + " - " + reply.statusText + " - " + body);
    if (ports.showError) ports.showError(tpAuthFailed() + ": " + reply.statusText + " - " + body);
    return TTokenStep::failed;
  }
  storeTokens(reply.text(), job.rider, false);
  return TTokenStep::ok;
}

// Gets a new bearer with the stored refresh token. Its failures go through say, so a background
// run passes over them and leaves the login for the next try.
TTrainingPeaksDownload::TTokenStep TTrainingPeaksDownload::refresh(const TPlannedDownloadJob& job) {
  QString refreshToken;
  {
    TRiderGuard guard(TRiderLock::mutex());
    refreshToken = job.rider->tpPlatformRefreshToken;
  }
  if (refreshToken.isEmpty()) return TTokenStep::signIn;
  mlog::info("get new trainingpeaks bearer");
  TPlatformRequest request;
  request.method = "POST";
  request.url = QUrl(tokenUrl());
  request.multipart = {{"client_id", hosts.clientId.toUtf8(), {}, {}},
                       {"client_secret", hosts.clientSecret.toUtf8(), {}, {}},
                       {"grant_type", "refresh_token", {}, {}},
                       {"refresh_token", refreshToken.toUtf8(), {}, {}}};
  const TPlatformReply reply = http.send(request);
  mlog::info("GOT");
  const QString communication = translation::get(2176, "TrainingPeaks-Communication not successful");
  if (!reply.answered) {
    say(job, communication + ": " + reply.error, false);
    return TTokenStep::failed;
  }
  if (!TTokenAnswer::read(reply.text()).bearer) {
    mlog::info("Auth-Response: " + QString::number(reply.status) + " - " + reply.statusText + " - " +
               TStravaUpload::maskedBody(reply.text()));
    // Only these two statuses end the login. Any other answer without a bearer keeps it, since the
    // same token may work later.
    if (reply.status == 400 || reply.status == 401) {
      // The platform refused the login itself: it is gone.
      forgetLogin(job.rider);
      return TTokenStep::signIn;
    }
    // A passing trouble of the platform: the login stays for the next try.
    say(job, communication + ": " + QString::number(reply.status) + " - " + reply.text().left(500), false);
    return TTokenStep::failed;
  }
  storeTokens(reply.text(), job.rider, true);
  return TTokenStep::ok;
}

// Expects a body whose bearer the caller has checked. The bearer is used for this run in any case,
// but stored with the rider only when a lifetime came with it.
void TTrainingPeaksDownload::storeTokens(const QString& body, TRider* rider, bool fromRefresh) {
  const TTokenAnswer answer = TTokenAnswer::read(body);
  runBearer = *answer.bearer;
  if (const std::optional<int> seconds = answer.expiresSeconds()) {
    riders.setTPBearer(runBearer, *seconds, 0, rider);
    if (ports.saveConnections) ports.saveConnections();
  }
  if (!answer.refreshToken) {
    // The bearer came: the login still holds with the refresh token we have.
    if (fromRefresh) mlog::info("Auth-Response: no Refresh-Token - " + TStravaUpload::maskedBody(body));
    return;
  }
  QString stored;
  {
    TRiderGuard guard(TRiderLock::mutex());
    stored = rider->tpPlatformRefreshToken;
  }
  // A refresh that returns the same token causes no write and no save; after a code exchange the
  // token is stored regardless.
  if (fromRefresh && stored == *answer.refreshToken) {
    mlog::info("Auth-Response: same Refresh-Token again");
    return;
  }
  riders.setTPRefreshToken(*answer.refreshToken, rider);
  if (ports.saveConnections) ports.saveConnections();
  mlog::info("Auth-Response: new Refresh-Token");
}

// Both tokens have to go. If the bearer stayed, the next pass would take it from the rider again
// and meet the same refusal instead of reaching the sign-in.
void TTrainingPeaksDownload::forgetLogin(TRider* rider) {
  riders.setTPRefreshToken(QString(), rider);
  riders.setTPBearer(QString(), 0, -1, rider);
  if (ports.saveConnections) ports.saveConnections();
}

TPlatformReply TTrainingPeaksDownload::get(const QString& address) {
  TPlatformRequest request;
  request.url = QUrl(address);
  request.headers = {{"Content-Type", "application/json"},
                     {"Authorization", "Bearer " + runBearer.toUtf8()},
                     {"Accept", "application/json"},
                     {"Accept-Charset", "utf-8"}};
  // Only the address is logged; the bearer travels in the header and stays out of this line.
  mlog::info("GET: " + address);
  return http.send(request);
}

// Returns true when the list may follow. The text of the zones goes to the port unread, together
// with the rider it belongs to.
bool TTrainingPeaksDownload::readZones(const TPlannedDownloadJob& job, bool again) {
  const TPlatformReply reply = get(hosts.api + "/v1/athlete/profile/zones");
  if (!reply.answered) {
    say(job, tpDownloadFailed() + ": " + reply.error, false);
    label(job, tpDownloadFailed());
    return false;
  }
  mlog::info("GOT");
  mlog::info(tpResponseLine(reply, reply.text()));
  if (reply.status == 401) {
    mlog::info("Auth-Response: new Refresh-Token necessary");
    label(job, tpNewAuthorization());
    forgetLogin(job.rider);
    // Only a listing run repeats, and only from its first pass. The repeat fetches the list
    // itself, which is why false is returned even when it succeeds.
    if (job.listing() && !again) runOnce(job, true);
    return false;
  }
  if (ports.zones) ports.zones(reply.text(), job.rider);
  return true;
}

void TTrainingPeaksDownload::list(const TPlannedDownloadJob& job, bool again) {
  const QString from = job.first.toString("yyyy-MM-dd");
  const QString to = lastDay(job.first, job.rangeItem).toString("yyyy-MM-dd");
  const QString range = rangeText(job.first, job.rangeItem);
  const QString checking = translation::get(2184, "Check TrainingPeaks for workouts");
  if (job.listing()) {
    if (ports.stepBar) ports.stepBar(100, 0, {});
    if (ports.overallBar) ports.overallBar(2, 0, checking);
  }
  const TPlatformReply reply = get(hosts.api + "/v2/workouts/" + from + "/" + to + "?includeDescription=true");
  if (!reply.answered) {
    say(job, tpDownloadFailed() + ": " + reply.error, false);
    label(job, tpDownloadFailed());
    return;
  }
  mlog::info("GOT");
  mlog::info(tpResponseLine(reply, reply.text()));
  if (job.listing() && ports.overallBar) ports.overallBar(2, 1, checking);
  // A server error says nothing about the login, so the tokens stay and the text is shown as
  // information. The body is cut to 500 characters because an error page can be long.
  if (reply.status >= 500) {
    const QString text = tpDownloadFailed() + " - " + QString::number(reply.status) + " " + reply.statusText +
                         ": " + reply.text().left(500);
    say(job, text, true);
    label(job, text);
    return;
  }
  // The bearer was refused although it was still on hand, so the login is dropped. A background
  // run stops here; a listing run starts over once, which without a code leads to the sign-in.
  if (reply.status == 401) {
    mlog::info("Auth-Response: new Refresh-Token necessary");
    label(job, tpNewAuthorization());
    forgetLogin(job.rider);
    if (job.listing() && !again) runOnce(job, true);
    return;
  }
  // Shared, so that the list can be handed to the port and live on after this method has returned.
  auto records = std::make_shared<TTrainingPeaksExerciseList>(reply.text(), 0, TPlannedKind::trainingPeaks);
  // Does not end the run: the records that could be read are still listed or searched.
  if (records->hasError) {
    if (ports.sendLogs) ports.sendLogs("(readTrainingPeaks-Error)");
    say(job, translation::get(2241, "Spindora can\u00B4t read all entries, we will clarify to fix this"), false);
  }
  mlog::info("Found " + QString::number(records->count()) + " entries");
  if (job.listing()) {
    label(job, translation::get(2185, "Checked TrainingPeaks for workouts,") + ": " +
                   QString::number(records->count()) + " " + translation::get(2186, "entries found") + " (" +
                   range + ")");
    // The records go to the main thread: this run no longer reads them.
    if (ports.showList) ports.showList(std::move(records), range);
    return;
  }
  // found points into records, which therefore has to stay alive until workout has returned, as
  // the description is passed by reference.
  const TTrainingPeaksExercise* found = records->getWorkoutOfTheDay(job.riderType, job.now);
  if (!found) {
    mlog::info("TrainingPeaks: no workout of the day");
    return;
  }
  // job is const, so the found id and day go into a copy. It goes directly to workout, because the
  // bearer of this pass still applies.
  TPlannedDownloadJob day = job;
  day.workoutId = found->id;
  day.workoutDay = found->workoutDay;
  workout(day, again, found->description);
}

// Downloads one workout by the id in the job. description is empty when the job named the workout
// itself, and comes from the list record for the workout of the day.
void TTrainingPeaksDownload::workout(const TPlannedDownloadJob& job, bool again, const QString& description) {
  if (job.listing()) {
    if (ports.stepBar) ports.stepBar(100, 0, {});
    if (ports.overallBar) ports.overallBar(2, 0, translation::get(2189, "Download workout from TrainingPeaks"));
  }
  const TPlatformReply reply = get(hosts.api + "/v2/workouts/wod/file/" + job.workoutId + "/?format=json");
  if (!reply.answered) {
    say(job, tpDownloadFailed() + ": " + reply.error, false);
    label(job, tpDownloadFailed());
    return;
  }
  // The angle brackets are replaced in the logged copy only; the import ports get the text
  // unchanged.
  QString logged = reply.text();
  logged.replace('<', '[').replace('>', ']');
  mlog::info("Response: " + QString::number(reply.status) + " " + reply.statusText + ": \n" + logged);
  if (job.listing() && ports.overallBar) ports.overallBar(2, 1, {});
  // A listing run imports the workout for the rider who chose it, other runs as the workout of the
  // day with its description.
  if (reply.status == 200) {
    if (job.listing()) {
      if (ports.importWorkout) ports.importWorkout(reply.text(), job);
    } else if (ports.importWorkoutOfTheDay) {
      ports.importWorkoutOfTheDay(reply.text(), job, description);
    }
    return;
  }
  // Here a 400 concerns the workout and not the login, unlike at the token address, so no token is
  // touched.
  if (reply.status == 400) {
    say(job, translation::get(2190, "TrainingPeaks-Workout has no structure to import"), true);
    return;
  }
  if (reply.status == 401) {
    mlog::info("Auth-Response: new Refresh-Token neecessary");
    if (!job.listing()) return;
    label(job, tpNewAuthorization());
    forgetLogin(job.rider);
    // Without this test a lasting 401 would send runOnce and workout round in a circle.
    if (!again) runOnce(job, true);
  }
}
