/*
 * Runs one planned-workout download for one platform: it gets a bearer, reads the zones where
 * there are any, and then fetches the list or a single workout through the descriptor's hooks. The
 * job is kept in current and the bearer in runBearer, and the hooks read both while they call back
 * into send, refuse, listAnswer and importWorkout. Each hook's TStep decides what follows: done
 * goes on, ended stops, and again makes run repeat the course with fresh tokens. Rider fields are
 * read under the rider lock, while ports are called outside it. The rest turns Today's Plan's zone
 * answer into two zone lists by searching its text.
 */
#include "online/platforms/planned_download.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"

#include <cmath>
#include <stdexcept>

// The platform's bit must be known to the upload table as well, since its descriptor is
// dereferenced here. The callbacks set below capture this, so the object has to stay at its
// address while tokens can call them.
TPlannedPlatformDownload::TPlannedPlatformDownload(const TDownloadDescriptor& platform,
                                                   const TPlatformEndpoints& endpoints, TRiderList& riders,
                                                   TPlannedDownloadPorts& ports, QString proxy)
    : platform(platform), hostsOf(endpoints.hosts(platform.config)),
      ports(ports), tokenPorts(), tokens(*TPlatformUpload::descriptorOf(platform.bit), endpoints, riders, tokenPorts,
                                         proxy),
      http(proxy) {
  tokenPorts.failure = [this](const QString& text) { tokenFailed(text); };
  tokenPorts.showError = [this](const QString& text) { tokenFailed(text); };
  tokenPorts.saveConnections = [this] {
    if (this->ports.saveConnections) this->ports.saveConnections();
  };
}

const TDownloadDescriptor* TPlannedPlatformDownload::descriptorOf(qint64 bit) {
  for (const TDownloadDescriptor& d : descriptors())
    if (d.bit == bit) return &d;
  return nullptr;
}

// Letters and digits are meant in the Unicode sense, so an umlaut stays. The id "../x" becomes
// "---x", because both dots and the slash are replaced.
QString TPlannedPlatformDownload::safeFileName(const QString& prefix, const QString& id, const QString& extension) {
  QString name;
  for (QChar c : id) name += c.isLetterOrNumber() || c == '-' || c == '_' ? c : QChar('-');
  return prefix + name + extension;
}

QString TPlannedPlatformDownload::ownFolderFile(const QString& prefix, const QString& id) const {
  return safeFileName(prefix, id, ".sptx");
}

QString TPlannedPlatformDownload::clean(QString text) {
  return text.remove("\r\n").remove('\n').remove('\r').remove('\t');
}

QString TPlannedPlatformDownload::logged(QString text) { return text.replace('<', '[').replace('>', ']'); }

QDate TPlannedPlatformDownload::lastDay() const {
  return TTrainingPeaksDownload::lastDay(current.first, current.rangeItem);
}

// Intervals has its own field; any other platform gets the Athletica id, so a new platform with
// athlete ids needs a case here.
QString TPlannedPlatformDownload::athleteId() const {
  TRiderGuard guard(TRiderLock::mutex());
  return platform.platform == TPlatform::Intervals ? current.rider->intervalsAthletToken
                                                   : current.rider->athleticaAthletId;
}

// The token course builds the address from state and proof alone, so both must be the ones the
// later code exchange uses.
QUrl TPlannedPlatformDownload::authorizeUrl(const TPlannedDownloadJob& job) const {
  TPlatformUploadJob upload;
  upload.state = job.state;
  upload.proof = job.proof;
  return tokens.authorizeUrl(upload);
}

QString TPlannedPlatformDownload::loginQuestion(const QString& riderName) const {
  return riderName + ": " + translation::get(3149, "You need to login once for") + platform.word +
         translation::get(3150, ".|Should we do this now?");
}

// ---- what the run shows ------------------------------------------------------------------

void TPlannedPlatformDownload::say(const QString& text, bool information, bool everyMode) const {
  // Mode 0 shows everything. The other modes need everyMode, and the two workout-of-the-day modes
  // return even then.
  const bool background = current.mode == kPlannedWorkoutRider1 || current.mode == kPlannedWorkoutRider2;
  if (current.mode != kPlannedInteractive && (!everyMode || background)) return;
  if (information && ports.showInformation) ports.showInformation(text);
  if (!information && ports.showError) ports.showError(text);
}

// A token request failed. Only a run with a code exchanges it; the others
// refresh, whose failures show in mode 0.
void TPlannedPlatformDownload::tokenFailed(const QString& text) const {
  const bool exchange = !current.code.isEmpty();
  // Two failures are told apart: the server answered the exchange without a usable token, or the
  // request itself failed. Tredict shows only the second in every mode, Intervals only the first.
  const bool everyMode = exchange && (tokens.exchangeAnswered() ? platform.exchangeAnswerEveryMode
                                                                : platform.exchangeRaiseEveryMode);
  say(text, false, everyMode);
}

void TPlannedPlatformDownload::label(const QString& text) const {
  if (current.listing() && ports.label) ports.label(text);
}

// The overall bar has two steps: it starts at 0 here, progressDone moves it to 1, and the end of
// run fills it to 2.
void TPlannedPlatformDownload::bars(const QString& text) const {
  if (!current.listing()) return;
  if (ports.stepBar) ports.stepBar(100, 0, {});
  if (ports.overallBar) ports.overallBar(2, 0, text);
}

void TPlannedPlatformDownload::progressDone() const {
  if (current.listing() && ports.overallBar) ports.overallBar(2, 1, {});
}

// ---- the course ------------------------------------------------------------------------------

void TPlannedPlatformDownload::run(TPlannedDownloadJob job) {
  mlog::info(platform.routine);
  if (!hostsOf.configured()) {
    mlog::info(QString(platform.config) + ": not configured");
    return;
  }
  current = std::move(job);
  // The kinds count per run. The loop below ends because refuse returns again only for a kind not
  // yet in this set. The login code is cleared between rounds, since an authorization code is good
  // for one exchange.
  rerunKinds.clear();
  while (runOnce() == TStep::again) current.code.clear();
  if (current.listing() && ports.overallBar) ports.overallBar(2, 2, {});
}

// One round of the course. A job with a workout id skips zones and list and goes straight to the
// workout hook; otherwise the zones hook must return done before the list is asked for.
TPlannedPlatformDownload::TStep TPlannedPlatformDownload::runOnce() {
  TPlatformUploadJob upload;
  upload.rider = current.rider;
  upload.code = current.code;
  upload.state = current.state;
  upload.proof = current.proof;
  upload.riderName = current.riderName;
  upload.email = current.email;
  upload.showRefusedCode = platform.showRefusedCode;
  // Fills runBearer, which send puts on each data request, so no hook may run before this step
  // returned ok.
  const TPlatformUpload::TLoginStep step = tokens.login(upload, runBearer);
  if (step == TPlatformUpload::TLoginStep::signIn) {
    startSignIn();
    return TStep::ended;
  }
  if (step != TPlatformUpload::TLoginStep::ok) return TStep::ended;
  if (!current.workoutId.isEmpty()) return platform.workout(*this);
  if (platform.zones) {
    const TStep zones = platform.zones(*this);
    if (zones != TStep::done) return zones;
  }
  return platform.list(*this);
}

void TPlannedPlatformDownload::startSignIn() {
  if (current.mode == kPlannedWorkoutRider1 || current.mode == kPlannedWorkoutRider2) {
    // In the background the rider is asked once, later, until his platforms change.
    bool ask = false;
    {
      TRiderGuard guard(TRiderLock::mutex());
      // Test and set happen under one lock, so two background runs can't both queue the question.
      // The port is called after the lock is released.
      ask = !current.rider->requestedToLogin;
      current.rider->requestedToLogin = true;
    }
    if (ask && ports.queuePlatformLogin)
      ports.queuePlatformLogin(loginQuestion(current.riderName), current.rider, platform.bit);
    return;
  }
  if (!ports.signIn) {
    mlog::info(QString(platform.config) + ": no browser for the sign-in");
    return;
  }
  // The job is handed on so that the download can resume after the sign-in. It goes without the
  // old code but keeps the state and proof that the address was built from.
  TPlannedDownloadJob resumed = current;
  resumed.code.clear();
  const QUrl address = authorizeUrl(current);
  mlog::info("Sign-in: " + address.toString());
  ports.signIn(address, current.state, tokens.signInHint(current.riderName), resumed);
}

// The bearer is put in front of the hook's headers, and any headers already in the request are
// replaced. A given transport port takes the place of the HTTP client. An HTTP error status is
// still an answer, so the hooks must check status themselves.
TPlatformReply TPlannedPlatformDownload::send(TPlatformRequest request,
                                              const QList<QPair<QByteArray, QByteArray>>& headers) {
  request.headers = headers;
  request.headers.prepend({"Authorization", "Bearer " + runBearer.toUtf8()});
  if (platform.platform == TPlatform::Humango) {
    // The client's credentials go only to the platform's own challenge.
    const QUrl url(hostsOf.api);
    request.challengeOrigin = url.scheme() + "://" + url.authority();
    request.challengeUser = hostsOf.clientId;
    request.challengePassword = hostsOf.clientSecret;
  }
  mlog::info(QString::fromLatin1(request.method) + ": " + request.url.toString());
  const TPlatformReply reply = ports.transport ? ports.transport(request) : http.send(request);
  if (reply.answered)
    mlog::info("Response: " + QString::number(reply.status) + " " + reply.statusText + ": " + logged(reply.text()));
  return reply;
}

TPlannedPlatformDownload::TStep TPlannedPlatformDownload::transportFailed(const TPlatformReply& reply) {
  say(platform.failed.get() + ": " + reply.error, false);
  label(platform.failed.get());
  return TStep::ended;
}

// Clears the refused tokens first, even when the run then ends, so the next run does not start
// with them. Dropping only the bearer leaves the refresh token for a new one; dropping the refresh
// token takes the bearer too.
TPlannedPlatformDownload::TStep TPlannedPlatformDownload::refuse(const TRefusal& refusal, int status) {
  mlog::info(refusal.log);
  label(translation::get(2187, "New authorization necessary."));
  // A refused login takes its bearer along: the start-over signs in.
  tokens.forgetTokens(current.rider, refusal.bearer || refusal.refresh, refusal.refresh);
  if (!current.listing() && !refusal.everyMode) return TStep::ended;
  // One start-over per kind of refusal: a platform that refuses a fresh
  // token the same way again ends the run.
  const QString kind = QString::number(status) + refusal.log + (refusal.bearer ? "b" : "") +
                       (refusal.refresh ? "r" : "");
  // The key joins status, log text and token letters, so a 403 for the bearer and a later 401 for
  // both tokens each get one start-over, while a second equal 403 ends the run.
  if (!rerunKinds.insert(kind).second) return TStep::ended;
  return TStep::again;
}

// A negative result means nothing was imported, and -1 also stands for a missing importer. The
// hooks that look at the result turn it into the no-structure message.
int TPlannedPlatformDownload::importWorkout(TPlannedImportRequest request) const {
  if (!ports.importPlanned) return -1;
  if (current.listing() && !request.fileName.isEmpty() && request.format != TPlannedImportRequest::TFormat::libraryFile)
    mlog::info("Import to " + request.fileName);
  return ports.importPlanned(request, current);
}

TPlannedPlatformDownload::TStep TPlannedPlatformDownload::noStructure() const {
  say(platform.noStructure.get(), true);
  return TStep::ended;
}

void TPlannedPlatformDownload::zonesRead(const QString& body, const QString& second) const {
  if (ports.platformZones) ports.platformZones(platform.bit, body, second, current.rider);
}

QString TPlannedPlatformDownload::workoutOfTheDayId() const {
  TRiderGuard guard(TRiderLock::mutex());
  return current.rider->workoutOfTheDayID;
}

// The old record text is cleared, because it belongs to another workout than the new id.
TPlannedPlatformDownload::TStep TPlannedPlatformDownload::downloadOne(const QString& id) {
  current.workoutId = id;
  current.workoutText.clear();
  return platform.workout(*this);
}

TPlannedPlatformDownload::TStep TPlannedPlatformDownload::listAnswer(const QString& answer, bool withRange) {
  // Platforms without a last date in the list pass 0 instead of the range's end.
  const TDateTime lastDate = platform.lastDateInList
                                 ? TDateTimeUtils::encodeDate(lastDay().year(), lastDay().month(), lastDay().day())
                                 : 0;
  auto records = std::make_shared<TTrainingPeaksExerciseList>(answer, lastDate, platform.kind);
  progressDone();
  // Unreadable entries don't stop the run: the logs go out in any mode, the message shows in mode
  // 0 only, and the entries that were read are still used.
  if (records->hasError) {
    if (ports.sendLogs) ports.sendLogs(platform.marker);
    say(translation::get(2241, "Spindora can\u00B4t read all entries, we will clarify to fix this"), false);
  }
  mlog::info("Found " + QString::number(records->count()) + " entries");
  if (!current.listing()) return workoutOfTheDay(*records);
  const QString range = TTrainingPeaksDownload::rangeText(current.first, current.rangeItem);
  label(platform.checked.get() + ": " + QString::number(records->count()) + " " +
        translation::get(2186, "entries found") + (withRange && platform.rangeInLabel ? " (" + range + ")" : ""));
  // The list is moved away here, so the label above has to take its count first.
  if (ports.showPlatformList) ports.showPlatformList(std::move(records), current);
  return TStep::done;
}

// The pointer found leads into the list, so what the workout hook needs is copied into current
// before the hook runs. A list without a fitting entry is a normal end, not an error.
TPlannedPlatformDownload::TStep TPlannedPlatformDownload::workoutOfTheDay(const TTrainingPeaksExerciseList& list) {
  const TTrainingPeaksExercise* found = nullptr;
  // Xert's first record is taken as it comes; for the others the rider type and the current time
  // choose.
  if (platform.platform == TPlatform::Xert) found = list.count() > 0 ? &list.at(0) : nullptr;
  else found = list.getWorkoutOfTheDay(current.riderType, current.now);
  if (!found) {
    mlog::info(QString(platform.config) + ": no workout of the day");
    return TStep::done;
  }
  // The picked record's own text goes with it: no other listing replaces it.
  current.workoutId = found->id;
  current.workoutText = found->zwo;
  current.workoutDay = found->workoutDay;
  return platform.workout(*this);
}

// ---- Today's Plan's zones ----------------------------------------------------------------------

namespace {

// The number after key from position from, up to the nearer "," or "}".
double plannedZoneNumber(const QString& text, const QString& key, qsizetype from) {
  // For the text {"min":55,"max":75} and the key "min": the number starts after the colon and ends
  // at the comma, giving 55; "max" ends at the brace. A missing key or a non-number throws, which
  // stops the whole reading.
  const qsizetype at = text.indexOf(key, from);
  if (at < 0) throw std::runtime_error(("no " + key).toStdString());
  const qsizetype start = at + key.size();
  qsizetype end = text.size();
  for (QChar stop : {QChar(','), QChar('}')}) {
    const qsizetype found = text.indexOf(stop, start);
    if (found >= 0 && found < end) end = found;
  }
  bool ok = false;
  const double value = text.mid(start, end - start).trimmed().toDouble(&ok);
  if (!ok) throw std::runtime_error(("not a number: " + text.mid(start, end - start)).toStdString());
  return value;
}

// The anchor of a zone kind: the first one, or the next when the first has
// no threshold near it.
qsizetype plannedZoneAnchor(const QString& text, const QString& anchor) {
  qsizetype p = text.indexOf(anchor);
  // Starts 30 characters early, because the threshold may stand before the type. With the anchor
  // at 100 and the nearest threshold at 300, the distance is over 20, so a second anchor at 250
  // would be taken instead. Without any anchor the result stays -1.
  const qsizetype t = text.indexOf("\"threshold\":", std::max<qsizetype>(p - 30, 0));
  const qsizetype q = text.indexOf(anchor, p + 10);
  if (p >= 0 && q > p && (t < 0 || std::abs(t - p) > 20)) p = q;
  return p;
}

// Empties the list first, so a missing anchor leaves it empty and returns 0. The factor scales
// both limits before rounding: 90 with 0.8 becomes 72.
int plannedReadZoneList(const QString& text, qsizetype p, double factor, TRiderZoneList& list) {
  list.clear();
  if (p < 0) return 0;
  // The anchor text is 12 characters long. If the same type occurs once more, the zones are read
  // from behind that later place.
  const QString anchor = text.mid(p, 12);
  if (const qsizetype next = text.indexOf(anchor, p + 12); next >= 0) p = next;
  p = text.indexOf("{\"min\":", p + 12);
  // The end of the zone array limits the loop, so zones of the next kind are not taken in. Without
  // it the value is -1 and no zone is read.
  const qsizetype end = text.indexOf("}]", p + 7);
  int read = 0;
  while (p >= 0 && p < end) {
    auto zone = std::make_unique<TRiderZone>();
    zone->min = qint32(std::lround(plannedZoneNumber(text, "\"min\":", p) * factor));
    zone->max = qint32(std::lround(plannedZoneNumber(text, "\"max\":", p) * factor));
    const qsizetype name = text.indexOf("\"name\":\"", p);
    if (name >= 0) {
      const qsizetype start = name + 8;
      zone->name = text.mid(start, text.indexOf('"', start) - start);
    }
    list.add(std::move(zone));
    ++read;
    p = text.indexOf("{\"min\":", p + 7);
  }
  return read;
}

}  // namespace

// Power limits are taken unscaled. Heart-rate limits are multiplied by threshold divided by
// maxBpm: a threshold of 160 and a maximum of 200 give 0.8, so a limit of 100 becomes 80. With
// maxBpm 0 or no threshold close by, 0.88 is used.
bool TPlannedPlatformDownload::readTodaysPlanZones(const QString& answer, int maxBpm, TRiderZoneList& pwr,
                                                   TRiderZoneList& bpm) {
  int read = plannedReadZoneList(answer, plannedZoneAnchor(answer, "\"type\":\"pwr\""), 1.0, pwr);
  const qsizetype p = plannedZoneAnchor(answer, "\"type\":\"bpm\"");
  double factor = 0.88;
  if (p >= 0 && maxBpm > 0) {
    // Goes back to the nearest opening brace before the type, so that a threshold written ahead of
    // it is found; one 100 or more characters behind the type is ignored.
    const qsizetype b = answer.lastIndexOf('{', p > 0 ? p - 1 : 0);
    const qsizetype t = answer.indexOf("\"threshold\":", std::max<qsizetype>(b, 0));
    if (t >= 0 && t < p + 100)
      factor = double(std::lround(plannedZoneNumber(answer, "\"threshold\":", t))) / maxBpm;
  }
  read += plannedReadZoneList(answer, p, factor, bpm);
  return read > 0;
}
