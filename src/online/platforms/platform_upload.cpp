/*
 * Takes one training to one platform, steered by a descriptor with the platform's addresses, field
 * lists, texts and hooks. run checks for a login, gets a bearer by exchanging a sign-in code, by
 * taking the stored one or by refreshing, then posts the file and acts on the descriptor's
 * judgement of the answer. login goes the same way but stops at the bearer. The steps share that
 * bearer through runBearer, which run and login empty before they start. Rider data is read under
 * the rider lock, which is released before a request goes out.
 */
#include "online/platforms/platform_upload.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/scramble.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/training/training.h"
#include "online/platforms/platform_answer.h"
#include "online/platforms/platform_bits.h"
#include "online/platforms/strava_upload.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

QString TUploadDescriptor::TText::get() const { return translation::get(number, text); }

// The three values belong to one sign-in. State and challenge go out with the authorization
// address, the verifier only with the later code exchange, so the job that brings the code must
// carry the same proof.
TSignInProof TSignInProof::make() {
  TSignInProof proof;
  proof.state = TStringUtils::getRandomString(40);
  proof.verifier = TStringUtils::getRandomCodeVerifier(50);
  proof.challenge = challengeOf(proof.verifier);
  return proof;
}

QString TSignInProof::challengeOf(const QString& verifier) {
  // The S256 method of PKCE: the 32 bytes of the digest become 43 characters of URL-safe Base64.
  // Padding is left off because the standard asks for the bare form.
  const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
  return QString::fromLatin1(
      digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The hosts are looked up once, here. A platform the configuration doesn't name gets an empty
// record, which run later reports as not configured.
TPlatformUpload::TPlatformUpload(const TUploadDescriptor& platform,
                                 const TPlatformEndpoints& endpoints, TRiderList& riders,
                                 TPlatformRunPorts& ports, QString proxy)
    : platform(platform), endpoints(endpoints), hosts(endpoints.hosts(platform.config)),
      riders(riders), ports(ports), http(proxy) {}

const TUploadDescriptor* TPlatformUpload::descriptorOf(qint64 bit) {
  // The whole value is compared, so a set of several bits doesn't match by one of them. Callers
  // have to expect null.
  for (const TUploadDescriptor& d : descriptors())
    if (d.bit == bit) return &d;
  return nullptr;
}

// ---- texts of fields ---------------------------------------------------------------------

QString TPlatformUpload::twoPeakStartDate(const QDateTime& local) {
  const int offset = local.offsetFromUtc();
  QString text = local.toString("yyyy-MM-ddTHH:mm:ss");
  if (offset == 0) return text + 'Z';
  // The offset is in seconds, the text wants hours and minutes: 7200 gives "+0200", and -12600
  // gives 210 minutes and so "-0330". The sign is taken from the offset, since the minutes are
  // absolute.
  const int minutes = std::abs(offset) / 60;
  return text + (offset < 0 ? '-' : '+') + QString::number(minutes / 60).rightJustified(2, '0') +
         QString::number(minutes % 60).rightJustified(2, '0');
}

QString TPlatformUpload::twoPeakDuration(qint64 durationMs) {
  // Whole seconds, an exact half to the even number.
  const qint64 seconds = durationMs / 1000;
  const qint64 rest = durationMs % 1000;
  // 2500 ms stays 2 because 2 is even, 3500 ms becomes 4, and 2501 ms becomes 3.
  const bool up = rest > 500 || (rest == 500 && seconds % 2 == 1);
  return QString::number(seconds + (up ? 1 : 0));
}

QString TPlatformUpload::athleticaSessionId(const QDateTime& local) {
  // "2025-03-03 08:05" without its first three characters, digits only.
  const QString text = local.toString("yyyy-MM-dd HH:mm").mid(3);
  QString digits;
  for (QChar c : text)
    if (c.isDigit()) digits += c;
  // The example gives "5-03-03 08:05" and so 503030805. Going through a number drops leading
  // zeros, as in a year ending in 0. Trainings started in the same minute get the same id.
  return QString::number(digits.toLongLong());
}

namespace {

// A JSON string literal of value, quotes included.
QByteArray uploadJsonString(const QString& value) {
  QString escaped;
  for (QChar c : value) {
    switch (c.unicode()) {
      case '"': escaped += "\\\""; break;
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      case '\t': escaped += "\\t"; break;
      default:
        if (c.unicode() < 0x20) escaped += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
        else escaped += c;
    }
  }
  return '"' + escaped.toUtf8() + '"';
}

QString uploadSportOf(const QString& sportType, const char* swim, const char* row,
                      const char* run, const char* other) {
  // Letter case doesn't matter, and an empty or unknown sport falls through to other.
  const QString upper = sportType.toUpper();
  if (upper == "SWIM") return swim;
  if (upper == "ROWER") return row;
  if (upper == "RUN") return run;
  return other;
}

}  // namespace

QByteArray TPlatformUpload::trainingPeaksDocument(const QString& fileName, const QByteArray& data,
                                                  const QDateTime& started, const QString& title,
                                                  const QString& sportType) {
  // Day and start time can differ in date: a start at 00:30 on 4 March at +01:00 gives the workout
  // day 4 March but the start time 23:30 on 3 March in UTC.
  const QDateTime utc = started.toUTC();
  // The day the rider rode on, as his calendar shows it.
  const QString workoutDay = started.date().toString("yyyy-MM-dd") + "T00:00:00";
  // A list keeps the members in this order, where a QJsonObject would sort them by name. The
  // values are finished JSON literals, quotes included, because the loop below copies them as they
  // are.
  const QList<QPair<const char*, QByteArray>> members{
      {"UploadClient", uploadJsonString("Spindora")},
      {"Filename", uploadJsonString(fileName)},
      {"Data", uploadJsonString(QString::fromLatin1(data.toBase64()))},
      {"WorkoutDay", uploadJsonString(workoutDay)},
      {"StartTime", uploadJsonString(utc.toString("yyyy-MM-ddTHH:mm:ssZ"))},
      {"SetWorkoutPublic", uploadJsonString("true")},
      // Already safe inside a JSON string: quotes escaped, braces made round.
      {"Title", '"' + TStringUtils::replaceSpecialCharactersForJson(title).toUtf8() + '"'},
      {"Type", uploadJsonString(uploadSportOf(sportType, "Swim", "Rowing", "Run", "Bike"))}};
  QByteArray document = "{\r\n";
  for (qsizetype i = 0; i < members.size(); ++i) {
    document += "   \"" + QByteArray(members[i].first) + "\": " + members[i].second;
    document += i + 1 < members.size() ? ",\r\n" : "\r\n";
  }
  return document + "}";
}

// ---- the course ------------------------------------------------------------------------------

void TPlatformUpload::fail(const QString& text) {
  // Without a failure port the text is dropped; the caller still learns of the failure from the
  // step or outcome returned.
  if (ports.failure) ports.failure(text);
}

QString TPlatformUpload::signInHint(const QString& riderName) const {
  return riderName + ", " + platform.login.get();
}

QString TPlatformUpload::site(bool slash) const {
  // Slashes at the end are cut first, so both forms come out the same however the configuration
  // writes the address.
  QString address = endpoints.redirect;
  while (address.endsWith('/')) address.chop(1);
  return slash ? address + '/' : address;
}

QString TPlatformUpload::refreshTokenOf(TRider* rider) const {
  // Returns a copy made under the lock, so the caller can use it without holding the lock.
  TRiderGuard guard(TRiderLock::mutex());
  return rider->refreshToken(platform.platform);
}

QUrl TPlatformUpload::authorizeUrl(const TPlatformUploadJob& job) const {
  const QString hostName = platform.authorizeHost;
  // A name other than "api" or "web" means the sign-in host.
  const QString host = hostName == "api" ? hosts.api : hostName == "web" ? hosts.web : hosts.auth;
  // A hook supplies the whole address; query, path and state handling below are then skipped, so
  // the hook has to bring what it needs.
  if (platform.authorizeHook) return QUrl(platform.authorizeHook(hosts, site(false)));
  QString query;
  bool stateSent = false;
  for (const auto& [name, value] : platform.authorizeQuery) {
    // A placeholder is filled only when it is the whole value. Other values go out as written, so
    // the descriptor must hold them already percent-encoded. The challenge needs no encoding, as
    // its alphabet is URL-safe.
    const QString spec = value;
    QString text;
    if (spec == "{client}") text = QString::fromLatin1(QUrl::toPercentEncoding(hosts.clientId));
    else if (spec == "{redirect}") text = QString::fromLatin1(QUrl::toPercentEncoding(site(false)));
    else if (spec == "{redirect/}") text = QString::fromLatin1(QUrl::toPercentEncoding(site(true)));
    else if (spec == "{state}") text = QString::fromLatin1(QUrl::toPercentEncoding(job.state));
    else if (spec == "{challenge}") text = job.proof.challenge;
    else text = spec;
    stateSent = stateSent || QString(name) == "state";
    query += (query.isEmpty() ? "" : "&") + QString(name) + '=' + text;
  }
  // Adds the state when the descriptor asks for one but its query doesn't list it, since the
  // redirect is awaited with this state.
  if (!stateSent && platform.randomState && !job.state.isEmpty())
    query += (query.isEmpty() ? "" : "&") + QString("state=") + job.state;
  QString path = platform.authorizePath;
  path.replace("{client}", hosts.clientId);
  return QUrl(host + path + (query.isEmpty() ? "" : "?" + query), QUrl::TolerantMode);
}

// Doesn't wait for the rider. It hands the address to the browser port and returns; the code from
// the redirect is expected in job.code of a later run.
TUploadOutcome TPlatformUpload::startSignIn(const TPlatformUploadJob& job) {
  if (!ports.signIn) {
    mlog::info(QString(platform.display) + ": no browser for the sign-in");
    return TUploadOutcome::stopped;
  }
  const QUrl address = authorizeUrl(job);
  mlog::info("Sign-in: " + address.toString());
  ports.signIn(address, job.state, signInHint(job.riderName));
  return TUploadOutcome::signInStarted;
}

void TPlatformUpload::clearLogin(const TPlatformUploadJob& job, bool bearerToo) {
  // The tokens are emptied in the rider first and saved afterwards, so the saved file doesn't
  // bring the refused login back at the next start.
  riders.setPlatformRefreshToken(platform.platform, QString(), job.rider);
  if (bearerToo) riders.setPlatformBearer(platform.platform, QString(), 0, 0, job.rider);
  if (ports.saveConnections) ports.saveConnections();
}

TUploadOutcome TPlatformUpload::run(const TPlatformUploadJob& job) {
  if (platform.kind == TUploadDescriptor::TKind::none) return TUploadOutcome::stopped;
  mlog::info(platform.routine);
  if (!hosts.configured()) {
    mlog::info(QString(platform.display) + ": not configured");
    return TUploadOutcome::stopped;
  }
  // A run starts again at most once (a platform refusing the rider's id, or
  // the athlete look-up refusing a fresh bearer), so a platform that keeps
  // refusing can't keep it going.
  int retries = 1;
  // A bearer left from an earlier run would make the loop skip both the stored bearer and the
  // refresh.
  runBearer.clear();
  TPlatformUploadJob current = job;
  for (;;) {
    QString bearer;
    {
      // The lock covers only the copy. The requests below can take minutes, and holding it would
      // stop everyone else who needs the riders.
      TRiderGuard guard(TRiderLock::mutex());
      bearer = current.rider->getPlatformBearer(platform.platform);
    }
    if (!hasLogin(current)) return startSignIn(current);
    mlog::info("try to authorize");
    if (ports.showDateInfo) ports.showDateInfo(platform.status.get());
    TStep step = TStep::ok;
    // A new code goes before the stored bearer. When the exchange works, storeTokens has filled
    // runBearer and the next block is passed over; without a code, runBearer is still empty and
    // that block fills it.
    if (!current.code.isEmpty()) step = exchangeCode(current);
    if (step == TStep::ok && runBearer.isEmpty()) {
      if (!bearer.isEmpty()) runBearer = bearer;
      else step = refresh(current);
    }
    // The look-up draws on the same retry as the loop. If it uses it up, retries is 0 and an
    // upload that asks for another pass doesn't get one.
    if (step == TStep::ok && platform.athleteLookUp) step = athleteLookUp(current, retries);
    TUploadOutcome outcome = TUploadOutcome::failed;
    bool again = false;
    if (step == TStep::ok) {
      // This kind goes through the login like the others but ends with a message instead of an
      // upload.
      if (platform.kind == TUploadDescriptor::TKind::notice) {
        if (ports.showInfo)
          ports.showInfo(translation::get(2381, "In Work: As soon SpeedVille has finished the "
                                                "functionality to upload training results we "
                                                "will integrate it."));
        outcome = TUploadOutcome::stopped;
      } else {
        outcome = upload(current, again);
      }
    } else if (step == TStep::signIn) {
      outcome = startSignIn(current);
    } else if (step == TStep::stopped) {
      outcome = TUploadOutcome::stopped;
    }
    // Undoes showDateInfo in every pass, before a return as well as before another round.
    if (ports.restoreDateInfo) ports.restoreDateInfo();
    // With retries at 1 the first request for another pass goes through and leaves 0; the second
    // returns the outcome.
    if (!again || retries-- <= 0) return outcome;
    // An authorization code is good for one exchange, so the next pass has to live on the stored
    // tokens.
    current.code.clear();
    runBearer.clear();
  }
}

bool TPlatformUpload::hasLogin(const TPlatformUploadJob& job) const {
  QString refreshToken, bearer, id;
  {
    TRiderGuard guard(TRiderLock::mutex());
    refreshToken = job.rider->refreshToken(platform.platform);
    bearer = job.rider->getPlatformBearer(platform.platform);
    if (platform.platform == TPlatform::Coros) id = job.rider->corosOpenId;
  }
  using TLogin = TUploadDescriptor::TLogin;
  // A code is enough whatever the rider has stored, because the exchange will bring the tokens.
  if (!job.code.isEmpty()) return true;
  switch (platform.loginWhen) {
    case TLogin::refresh: return !refreshToken.isEmpty() || !bearer.isEmpty();
    // A refresh token without an e-mail address doesn't count, which matches refresh: it turns to
    // the sign-in in the same case.
    case TLogin::refreshAndEmail: return !bearer.isEmpty() || (!refreshToken.isEmpty() && !job.email.isEmpty());
    case TLogin::bearerOnly: return !bearer.isEmpty();
    // Tests the refresh token beside the bearer; no separate id is read for this case.
    case TLogin::bearerAndId: return !bearer.isEmpty() && !refreshToken.isEmpty();
    case TLogin::refreshAndOpenId: return !id.isEmpty() && (!refreshToken.isEmpty() || !bearer.isEmpty());
  }
  return false;
}

// Gives the caller a bearer for requests of its own. Unlike run it opens no browser page but
// returns signIn, and it doesn't check the configuration. The bearer stays empty unless the result
// is ok.
TPlatformUpload::TLoginStep TPlatformUpload::login(const TPlatformUploadJob& job, QString& bearer) {
  bearer.clear();
  runBearer.clear();
  if (!hasLogin(job)) return TLoginStep::signIn;
  mlog::info("try to authorize");
  QString stored;
  {
    TRiderGuard guard(TRiderLock::mutex());
    stored = job.rider->getPlatformBearer(platform.platform);
  }
  TStep step = TStep::ok;
  if (!job.code.isEmpty()) step = exchangeCode(job);
  if (step == TStep::ok && runBearer.isEmpty()) {
    if (!stored.isEmpty()) runBearer = stored;
    else step = refresh(job);
  }
  // Serves the athlete look-up only, as there is no loop here to start again.
  int retries = 1;
  if (step == TStep::ok && platform.athleteLookUp) step = athleteLookUp(job, retries);
  if (step == TStep::signIn) return TLoginStep::signIn;
  // Failed and stopped both become ended; any message was already given by the step itself.
  if (step != TStep::ok) return TLoginStep::ended;
  bearer = runBearer;
  return TLoginStep::ok;
}

void TPlatformUpload::forgetTokens(TRider* rider, bool bearer, bool refreshToken) {
  // Intervals' athlete id goes together with the bearer, because the next token answer names it
  // again.
  if (platform.platform == TPlatform::Intervals && bearer) riders.setIntervalsAthletToken(QString(), rider);
  if (refreshToken) riders.setPlatformRefreshToken(platform.platform, QString(), rider);
  if (bearer) riders.setPlatformBearer(platform.platform, QString(), 0, 0, rider);
  if (ports.saveConnections) ports.saveConnections();
}

QString TPlatformUpload::fieldValue(const QString& spec, const TPlatformUploadJob& job) const {
  // A spec with "=" carries its own value: "grant_type=refresh_token" gives "refresh_token". One
  // without it names a value to look up, and an unknown name gives an empty text, so the field is
  // still sent.
  const qsizetype eq = spec.indexOf('=');
  if (eq >= 0) return spec.mid(eq + 1);
  if (spec == "client_id" || spec == "client-id") return hosts.clientId;
  if (spec == "client_secret" || spec == "client-secret") {
    // A credential the configuration keeps scrambled is made plain for this request only.
    if (platform.platform == TPlatform::Intervals) return unscrambleFromHex(hosts.clientSecret, kScrambleKey);
    return hosts.clientSecret;
  }
  // The code is decoded because the request encodes it again: "4%2Fab" becomes "4/ab" here and
  // "4%2Fab" on the wire, where it would otherwise end up as "4%252Fab".
  if (spec == "code") return QUrl::fromPercentEncoding(job.code.toUtf8());
  // OAuth wants the same redirect text here as in the authorization address, so the slash chosen
  // here must agree with "{redirect}" or "{redirect/}" in the descriptor's query.
  if (spec == "redirect_uri" || spec == "redirect-uri")
    return site(platform.platform == TPlatform::Xert || platform.platform == TPlatform::SpeedVille);
  if (spec == "refresh_token") return refreshTokenOf(job.rider);
  if (spec == "code_verifier") return job.proof.verifier;
  if (spec == "username") return job.email;
  return {};
}

namespace {

QByteArray uploadHeaderValue(const QString& spec, const TPlatformHosts& hosts) {
  if (spec == "{client}") return hosts.clientId.toUtf8();
  if (spec == "{secret}") return hosts.clientSecret.toUtf8();
  // No Base64 step happens here, so the unscrambled text has to be the finished credentials part
  // of the header.
  if (spec == "{basic}")
    return "Basic " + unscrambleFromHex(hosts.clientSecret, TPlatformUpload::kScrambleKey).toUtf8();
  return spec.toUtf8();
}

QString uploadHostOf(const char* name, const TPlatformHosts& hosts) {
  const QString host = name;
  return host == "api" ? hosts.api : host == "web" ? hosts.web : hosts.auth;
}

// Answers written with a blank after the colon read like those without.
QString uploadNormalised(const QString& body) {
  // Fixed-text searches, such as the one for "result":"0000" in refresh, depend on this. One blank
  // after the colon is removed, no more.
  QString text = body;
  return text.replace("\": ", "\":");
}

}  // namespace

// Serves both the code exchange and the refresh, which differ only in path, fields and headers.
// The descriptor decides whether the fields travel as multipart, in the address or as a form body.
TPlatformReply TPlatformUpload::sendToken(
    const char* path, const std::vector<const char*>& fieldSpecs,
    const std::vector<std::pair<const char*, const char*>>& headers, const TPlatformUploadJob& job) {
  TPlatformRequest request;
  request.method = "POST";
  QString url = uploadHostOf(platform.tokenHost, hosts) + QString(path).replace("{key}", hosts.tokenKey);
  QList<QPair<QString, QString>> fields;
  for (const char* spec : fieldSpecs) {
    const QString text = spec;
    // The name is the part before the first "=", the value comes from fieldValue; a spec without
    // "=" is a name as a whole.
    fields.append({text.section('=', 0, 0), fieldValue(text, job)});
  }
  using TForm = TUploadDescriptor::TTokenForm;
  if (platform.tokenForm == TForm::multipart) {
    for (const auto& [name, value] : fields) request.multipart.append({name, value.toUtf8(), {}, {}});
  } else if (platform.tokenForm == TForm::query) {
    // The fields travel in the address; the body stays empty.
    url += "?" + QString::fromLatin1(TPlatformHttp::encodeForm(fields));
    request.contentType = "application/x-www-form-urlencoded";
  } else {
    request.urlEncoded = fields;
  }
  request.url = QUrl(url);
  for (const auto& [name, value] : headers) request.headers.append({name, uploadHeaderValue(value, hosts)});
  if (platform.humangoChallenge) {
    // Only scheme and authority are kept, because send compares origins. If the token host has
    // another origin than the API host, its challenge is left unanswered.
    const QUrl url(hosts.api);
    request.challengeOrigin = url.scheme() + "://" + url.authority();
    request.challengeUser = hosts.clientId;
    request.challengePassword = hosts.clientSecret;
  }
  // Zero keeps the request's default of 180000 ms, three minutes.
  if (platform.tokenTimeoutMs > 0) request.timeoutMs = platform.tokenTimeoutMs;
  return http.send(request);
}


TPlatformUpload::TStep TPlatformUpload::exchangeCode(const TPlatformUploadJob& job) {
  mlog::info("get new " + QString(platform.logName) + " refreshToken");
  const TPlatformReply reply =
      sendToken(platform.tokenPath, platform.exchangeFields, platform.tokenHeaders, job);
  lastExchangeAnswered = reply.answered;
  // Without an answer nothing is known about the login, so the stored tokens stay. The descriptor
  // picks how it is told: as an information that stops the run, or as a failure question with one
  // of two texts.
  if (!reply.answered) {
    using TRaise = TUploadDescriptor::TExchangeRaise;
    if (platform.exchangeRaise == TRaise::information) {
      if (ports.showError) ports.showError(platform.auth.get() + ": " + reply.error);
      return TStep::stopped;
    }
    fail((platform.exchangeRaise == TRaise::uploadText ? platform.failure : platform.auth).get() +
         ": " + reply.error);
    return TStep::failed;
  }
  const QString body = uploadNormalised(reply.text());
  // Success is judged by the bearer in the answer, not by the status. A refused code either shows
  // the answer as a failure or clears the login and asks for a new sign-in.
  if (!TPlatformAnswer::textValue(body, platform.bearerKey)) {
    mlog::info("Auth-Response: " + QString::number(reply.status) + " - " + reply.statusText +
               " - " + TStravaUpload::maskedBody(body));
    if (platform.exchangeFailure == TUploadDescriptor::TExchangeFailure::ask || job.showRefusedCode) {
      fail(platform.auth.get() + ": " + reply.statusText + " - " + TStravaUpload::maskedBody(body));
      return TStep::failed;
    }
    clearLogin(job, true);
    return TStep::signIn;
  }
  if (platform.platform == TPlatform::Coros) {
    // Set ahead of storeTokens, so that a save made there covers the id as well.
    if (const auto openId = TPlatformAnswer::textValue(body, "openId"))
      riders.setCorosOpenId(*openId, job.rider);
  }
  return storeTokens(body, job, false);
}

TPlatformUpload::TStep TPlatformUpload::refresh(const TPlatformUploadJob& job) {
  const QString refreshToken = refreshTokenOf(job.rider);
  // No refresh fields means the platform offers no refresh; then, and when a needed value is
  // absent, only a new sign-in helps.
  if (platform.refreshFields.empty() || refreshToken.isEmpty() ||
      (platform.loginWhen == TUploadDescriptor::TLogin::refreshAndEmail && job.email.isEmpty()))
    return TStep::signIn;
  mlog::info(platform.platform == TPlatform::Coros ? QString("refresh Coros bearer")
                                                   : "get new " + QString(platform.refreshLogName) +
                                                         " bearer");
  // A refresh path or refresh headers missing from the descriptor are replaced by those of the
  // code exchange.
  const TPlatformReply reply =
      sendToken(platform.refreshPath ? platform.refreshPath : platform.tokenPath,
                platform.refreshFields,
                platform.refreshHeaders.empty() ? platform.tokenHeaders : platform.refreshHeaders, job);
  if (!reply.answered) {
    fail(platform.communication.get() + ": " + reply.error);
    return TStep::failed;
  }
  const QString body = uploadNormalised(reply.text());
  // Coros can confirm a refresh without sending a token. The stored bearer is then kept and given
  // 720 * 3600 = 2592000 seconds, 30 days. It is read through bearer(), since getPlatformBearer()
  // returned nothing when run or login came here.
  if (platform.platform == TPlatform::Coros && body.contains("\"result\":\"0000\"") &&
      body.contains("\"message\":\"OK\"")) {
    QString stored;
    {
      TRiderGuard guard(TRiderLock::mutex());
      stored = job.rider->bearer(platform.platform);
    }
    if (!stored.isEmpty()) {
      // The platform took the stored bearer as valid again.
      riders.setPlatformBearer(platform.platform, stored, 720 * 3600, 0, job.rider);
      runBearer = stored;
      if (ports.saveConnections) ports.saveConnections();
      return TStep::ok;
    }
  }
  if (!TPlatformAnswer::textValue(body, platform.bearerKey)) {
    mlog::info("Auth-Response: " + QString::number(reply.status) + " - " + reply.statusText +
               " - " + TStravaUpload::maskedBody(body));
    // A 2xx answer without a bearer counts as a refusal, just like 400, 401 and 403. A 429 or 500
    // says nothing about the login and goes on to the failure text below.
    if (reply.status >= 200 && reply.status < 300 ? true
                                                   : reply.status == 400 || reply.status == 401 ||
                                                         reply.status == 403) {
      // The platform refused the login itself: it is gone, sign in again.
      clearLogin(job, false);
      return TStep::signIn;
    }
    // A passing trouble of the platform: the login stays for the next try.
    fail(platform.communication.get() + ": " + QString::number(reply.status) + " - " +
         reply.text().left(500));
    return TStep::failed;
  }
  return storeTokens(body, job, true);
}

TPlatformUpload::TStep TPlatformUpload::storeTokens(const QString& body,
                                                    const TPlatformUploadJob& job,
                                                    bool fromRefresh) {
  // Both callers have checked that the answer holds the bearer key; without that check this would
  // read an empty optional.
  runBearer = *TPlatformAnswer::textValue(body, platform.bearerKey);
  using TLife = TUploadDescriptor::TLifetime;
  bool stored = true;
  switch (platform.lifetime) {
    case TLife::fixed:
      riders.setPlatformBearer(platform.platform, runBearer, platform.fixedLifetime, 0, job.rider);
      break;
    case TLife::accessTokenExpiresAt: {
      // The expiry is a point in time here, not a number of seconds, so it goes into the other
      // argument, converted to local time. A text that doesn't parse is treated like a missing
      // one.
      const auto at = TPlatformAnswer::textValue(body, "accessTokenExpiresAt");
      const QDateTime expiry = at ? QDateTime::fromString(*at, Qt::ISODateWithMs) : QDateTime();
      // Without an expiry the bearer serves this upload and the next one refreshes.
      riders.setPlatformBearer(platform.platform, runBearer, 0,
                               expiry.isValid() ? TDateTimeUtils::fromQDateTime(expiry.toLocalTime())
                                                : 0,
                               job.rider);
      break;
    }
    default: {
      const auto seconds = TPlatformAnswer::numberValue(body, "expires_in");
      bool ok = false;
      // ok stays false when the field is missing or isn't a whole number. Then secondsElseExpired
      // stores the bearer with lifetime 0, while the other cases store nothing and the bearer
      // serves this run through runBearer alone.
      const int value = seconds ? seconds->trimmed().toInt(&ok) : 0;
      if (ok) riders.setPlatformBearer(platform.platform, runBearer, value, 0, job.rider);
      else if (platform.lifetime == TLife::secondsElseExpired)
        riders.setPlatformBearer(platform.platform, runBearer, 0, 0, job.rider);
      else stored = false;
    }
  }
  if (platform.platform == TPlatform::Intervals) {
    // Its answer names the athlete, whose id is part of the upload address.
    if (const auto id = TPlatformAnswer::textValue(body, "id")) {
      riders.setIntervalsAthletToken(*id, job.rider);
      mlog::info("Auth-Response: Athlet-Id");
    }
  }
  if (stored && ports.saveConnections) ports.saveConnections();
  const auto refreshToken = TPlatformAnswer::textValue(body, platform.refreshKey);
  // A server may leave the refresh token out when it hasn't changed, so its absence is no error
  // and the rider's token isn't emptied.
  if (!refreshToken || platform.refreshFields.empty()) {
    if (fromRefresh) mlog::info("Auth-Response: no Refresh-Token - the stored one stays");
    return TStep::ok;
  }
  // An unchanged token needs no second write of the rider file.
  if (*refreshToken == refreshTokenOf(job.rider)) return TStep::ok;
  riders.setPlatformRefreshToken(platform.platform, *refreshToken, job.rider);
  if (ports.saveConnections) ports.saveConnections();
  mlog::info("Auth-Response: new Refresh-Token");
  return TStep::ok;
}

TPlatformUpload::TStep TPlatformUpload::athleteLookUp(const TPlatformUploadJob& job, int& retries) {
  {
    TRiderGuard guard(TRiderLock::mutex());
    // The id is asked for once; a rider who has it causes no request.
    if (!job.rider->athleticaAthletId.isEmpty()) return TStep::ok;
  }
  TPlatformRequest request;
  request.url = QUrl(hosts.api + "/api/v1/athlete");
  request.headers = {{"Content-Type", "application/json"},
                     {"Accept", "application/json"},
                     {"Authorization", "Bearer " + runBearer.toUtf8()}};
  TPlatformReply reply = http.send(request);
  logResponse("Response: ", reply, true);
  if (reply.answered && reply.status == 403 && retries-- > 0) {
    // A fresh bearer, once; a platform that refuses that too gets no more.
    mlog::info("Auth-Response: new Bearer neecessary");
    // The refused bearer is emptied before the refresh, so a later run can't pick it up again if
    // the refresh fails.
    riders.setPlatformBearer(platform.platform, QString(), 0, 0, job.rider);
    if (ports.saveConnections) ports.saveConnections();
    runBearer.clear();
    const TStep step = refresh(job);
    if (step != TStep::ok) return step;
    // Replaces the last header, so Authorization has to stay last in the list above.
    request.headers.last().second = "Bearer " + runBearer.toUtf8();
    reply = http.send(request);
    logResponse("Response: ", reply, true);
  }
  // Looks at the newest reply, which is the second one if the bearer was renewed.
  if (reply.answered && reply.status == 401) {
    mlog::info("Auth-Response: new Refresh-Token neecessary");
    clearLogin(job, true);
    return TStep::signIn;
  }
  // Ends the run, because the upload needs the id. A 403 that remains after the retry is shown to
  // the rider; other answers are only in the log.
  if (!reply.answered || (reply.status != 200 && reply.status != 201)) {
    if (reply.status == 403) fail(platform.failure.get() + ": 403 - " + reply.text());
    return TStep::stopped;
  }
  const QString body = reply.text();
  const qsizetype at = body.indexOf("\"id\":");
  if (at < 0) return TStep::stopped;
  // Skips the five characters of the key: for {"id": 812,"x":1} the key is at 1, the value runs
  // from 6 to the comma at 10, and trimming leaves "812". The first "id" in the answer counts.
  const qsizetype from = at + 5;
  const qsizetype end = body.indexOf(',', from);
  riders.setAthleticaAthleteID(body.mid(from, end < 0 ? -1 : end - from).trimmed(), job.rider);
  if (ports.saveConnections) ports.saveConnections();
  return TStep::ok;
}

void TPlatformUpload::logResponse(const char* prefix, const TPlatformReply& reply,
                                  bool withStatusText) const {
  // Writes the body as it came. Answers to token requests carry tokens and are logged through
  // TStravaUpload::maskedBody instead.
  mlog::info(QString(prefix) + QString::number(reply.status) +
             (withStatusText ? " " + reply.statusText : QString()) + ": " + reply.text());
}

TUploadOutcome TPlatformUpload::upload(const TPlatformUploadJob& job, bool& retry) {
  // Gathers what the descriptor's hooks need, so they can build and judge an upload without
  // reaching into the rider or this object.
  TCall call{platform, hosts, endpoints, job, runBearer, {}, {}, job.fitFile, {}};
  {
    TRiderGuard guard(TRiderLock::mutex());
    call.athleteId = platform.platform == TPlatform::Intervals ? job.rider->intervalsAthletToken
                                                               : job.rider->athleticaAthletId;
    call.openId = job.rider->corosOpenId;
  }
  if (platform.platform == TPlatform::TP && QFileInfo::exists(job.garminFitFile))
    call.fitFile = job.garminFitFile;
  // Applies above 100000 bytes; if packing fails, the plain file is sent.
  if (platform.platform == TPlatform::TodaysPlan && QFileInfo(job.fitFile).size() > 100000 &&
      TFileUtils::gzFile(job.fitFile))
    call.fitFile = job.fitFile + ".gz";
  QFile fit(call.fitFile);
  // Opens whichever file was chosen above, so a missing one is reported before anything is sent.
  if (!fit.open(QIODevice::ReadOnly)) {
    fail(platform.failure.get() + ": " + fit.errorString());
    return TUploadOutcome::failed;
  }
  call.fit = fit.readAll();
  TPlatformRequest request;
  request.method = "POST";
  if (!platform.buildUpload(call, request)) return TUploadOutcome::failed;
  if (platform.humangoChallenge) {
    const QUrl url(hosts.api);
    request.challengeOrigin = url.scheme() + "://" + url.authority();
    request.challengeUser = hosts.clientId;
    request.challengePassword = hosts.clientSecret;
  }
  mlog::info("Post-File " + call.fitFile);
  if (ports.progress) ports.progress(40, translation::get(1613, "Upload training-result"));
  TPlatformReply reply = http.send(request);
  if (!reply.answered) {
    fail(platform.failure.get() + ": " + reply.error);
    return TUploadOutcome::failed;
  }
  logResponse(platform.platform == TPlatform::Suunto ? "Response (1): " : "Response: ", reply,
              platform.responseWithStatusText);
  using TAnswer = TUploadDescriptor::TAnswer;
  // The descriptor judges the answer, since a status alone doesn't mean the same on every
  // platform.
  TAnswer answer = platform.judgeUpload(call, reply);
  // The first request only announced the file; its answer names the address the bytes go to. That
  // second answer is judged here by its status, not by the hook.
  if (answer == TAnswer::second) {
    const auto target = TPlatformAnswer::textValue(reply.text(), "url");
    if (!target) {
      // Accepted, but with nowhere to put the file: the training is not there.
      fail(platform.failure.get() + ": " + QString::number(reply.status) + " - " + reply.text());
      return TUploadOutcome::failed;
    }
    TPlatformRequest put;
    put.method = "PUT";
    put.url = QUrl(*target);
    // Azure Blob Storage demands this header when a blob is created by PUT. The bearer isn't sent
    // to this address.
    put.headers = {{"x-ms-blob-type", "BlockBlob"}};
    put.body = call.fit;
    reply = http.send(put);
    if (!reply.answered) {
      fail(platform.failure.get() + ": " + reply.error);
      return TUploadOutcome::failed;
    }
    logResponse("Response (2): ", reply, true);
    answer = reply.status == 200 || reply.status == 201 ? TAnswer::success : TAnswer::failure;
  }
  // Built from the latest reply, so after a second step it shows the status of the PUT.
  const QString failureText =
      platform.failure.get() + ": " + QString::number(reply.status) + " - " + reply.text();
  switch (answer) {
    case TAnswer::success: return succeed(job);
    case TAnswer::signIn:
      // The platform refused the login: gone, sign in again (once).
      if (platform.platform == TPlatform::Intervals) {
        riders.setIntervalsAthletToken(QString(), job.rider);
        riders.setPlatformBearer(platform.platform, QString(), 0, 0, job.rider);
        if (ports.saveConnections) ports.saveConnections();
      } else {
        clearLogin(job, true);
      }
      return startSignIn(job);
    case TAnswer::retryWithoutId:
      // The refused id is dropped and another pass requested, without a failure message. If the
      // descriptor's login needs the id, that pass finds no login and starts the sign-in.
      riders.setCorosOpenId(QString(), job.rider);
      if (ports.saveConnections) ports.saveConnections();
      retry = true;
      return TUploadOutcome::failed;
    default: break;
  }
  fail(failureText);
  return TUploadOutcome::failed;
}

TUploadOutcome TPlatformUpload::succeed(const TPlatformUploadJob& job) {
  qint64 uploaded = 0;
  {
    // The bit is added and the whole set copied under one lock, so the check for the mark sees a
    // consistent set. The lock ends before the ports are called: they may wait for the main
    // thread, which could need the training itself.
    TTrainingGuard guard(job.training->mutex());
    job.training->uploadedToPlatform |= platform.bit;
    uploaded = job.training->uploadedToPlatform;
  }
  // A failed save is only logged; the platform has the training, so the outcome stays done.
  if (ports.saveTraining && !ports.saveTraining(*job.training))
    mlog::error(QString(platform.routine) + ": the training could not be saved");
  if (ports.progress) ports.progress(100, translation::get(1614, "Training-result uploaded"));
  // The mark shows once every platform of the rider has the training.
  if (TPlatformBits::allUploadsDone(job.riderPlatforms, uploaded) && ports.markUploadButton) ports.markUploadButton(platform.tag, platform.bitmap);
  // Happens whether or not the mark was set, so the remaining platforms can still be served.
  if (ports.enableUploadButton) ports.enableUploadButton();
  return TUploadOutcome::done;
}
