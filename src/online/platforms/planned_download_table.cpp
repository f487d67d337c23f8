// The eleven platforms' planned-workout downloads: their requests, answers
// and refusal rules as hooks of the course in planned_download.cpp.

#include "online/platforms/planned_download.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "online/platforms/platform_answer.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

using TRun = TPlannedPlatformDownload;
using TStep = TPlannedPlatformDownload::TStep;
using TFormat = TPlannedImportRequest::TFormat;
using THeaders = QList<QPair<QByteArray, QByteArray>>;

// Shared by the list and workout requests that ask for JSON; hooks that need other headers build
// their own.
const THeaders kJsonAccept{{"Accept", "application/json;charset=UTF-8"}};

// The download client's response time-out, for answers built while they come.
constexpr int kLongResponseMs = 18'000'000;

QString dlDay(const QDate& day) { return day.toString("yyyy-MM-dd"); }

// Encodes a slash as %2F too, so a server's id stays one path segment or one query value.
QString dlQueryValue(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// Strict parsing makes a malformed address an invalid URL instead of a repaired one.
// todaysPlanList starts from this request as well and turns it into a POST.
TPlatformRequest dlGet(const QString& address) {
  TPlatformRequest request;
  request.url = QUrl(address, QUrl::StrictMode);
  return request;
}

// Ignores case, so "Run" and "RUN" count alike. Cycling is not the opposite of this: the job has
// its own bike flag, and a rider may be neither.
bool dlRunner(const TRun& run) { return run.job().riderType.compare("run", Qt::CaseInsensitive) == 0; }

// Backslash-quote sequences of an answer made apostrophes, as the zone
// readers expect them.
QString dlUnquoted(QString text) { return text.replace("\\\"", "'", Qt::CaseInsensitive); }

// Returns done whatever the importer reports. Hooks that must react to a failed import, such as
// intervalsWorkout, call importWorkout themselves.
TStep dlImport(TRun& run, TFormat format, const QString& text, const QString& fileName, const QString& prefix,
               const QString& name = {}) {
  TPlannedImportRequest request;
  request.format = format;
  request.text = text;
  request.fileName = fileName;
  request.prefix = prefix;
  request.name = name;
  run.importWorkout(request);
  return TStep::done;
}

// The workout text the clicked (or picked) record carried.
TStep dlRecordText(TRun& run, TFormat format, const QString& filePrefix, const QString& prefix,
                   const QString& name = {}) {
  const QString& text = run.job().workoutText;
  // No request is made here, so an empty text can only mean that the record came without a
  // structured workout.
  if (text.isEmpty()) return run.noStructure();
  // Without a file prefix the import gets no file name; otherwise the id passes through
  // ownFolderFile, which replaces characters unfit for a name.
  const QString file = filePrefix.isEmpty() ? QString() : run.ownFolderFile(filePrefix, run.job().workoutId);
  return dlImport(run, format, text, file, prefix, name);
}

// ---- Today's Plan ----------------------------------------------------------------------------

THeaders tpdApiKey(const TRun& run) { return {{"Api-Key", run.hosts().clientId.toUtf8()}}; }

// Only a missing answer stops the run here. A refused token is dealt with by todaysPlanList, which
// follows and checks for 401.
TStep todaysPlanZones(TRun& run) {
  THeaders headers = tpdApiKey(run);
  headers.append(qMakePair(QByteArray("tp-nodecorate"), QByteArray("true")));
  const TPlatformReply reply = run.send(dlGet(run.hosts().api + "/rest/users/zones/getAll/ride"), headers);
  if (!reply.answered) return run.transportFailed(reply);
  run.zonesRead(reply.text(), {});
  return TStep::done;
}

TStep todaysPlanList(TRun& run) {
  // Both tokens go on a 401, so the start-over leads to a new sign-in instead of a refresh.
  const TRun::TRefusal refused{"Auth-Response: new Refresh-Token neecessary", true, true};
  const QDateTime from(run.job().first, QTime(0, 0), QTimeZone::utc());
  const qint64 fromTs = from.toMSecsSinceEpoch();
  // The range ends one millisecond before midnight UTC. A rangeItem of 0 gives 24 hours, so the
  // end is 23:59:59.999 of the first day; 6 gives 168 hours, which is seven days. Negative values
  // count as 0.
  const qint64 toTs = from.addSecs(qint64(std::max(run.job().rangeItem, 0) * 24 + 24) * 3600).toMSecsSinceEpoch() - 1;
  const QByteArray body =
      R"({"fields":["name","startTs","training","scheduled.preDescr","scheduled.durationSecs",)"
      R"("fileindex.createdTime","notes"],"criteria":{"order":[{"field":"startTs","order":"asc"}],)"
      R"("sports":["ride","run","row","swim"],"fromTs":)" +
      QByteArray::number(fromTs) + R"(,"toTs":)" + QByteArray::number(toTs) + R"(},"opts":1})";
  run.bars(run.descriptor().check.get());
  // The search criteria travel in the body, so the GET request is changed to a POST with a JSON
  // content type.
  TPlatformRequest request = dlGet(run.hosts().api + "/rest/users/activities/search/0/99");
  request.method = "POST";
  request.body = body;
  request.contentType = "application/json";
  mlog::info("POST: " + QString::fromUtf8(body));
  THeaders headers{{"tp-nodecorate", "true"}};
  headers += tpdApiKey(run);
  const TPlatformReply reply = run.send(request, headers);
  if (!reply.answered) return run.transportFailed(reply);
  if (reply.status == 401) return run.refuse(refused, 401);
  return run.listAnswer(reply.text(), true);
}

// The description's line breaks become ", " before every break goes.
QString todaysPlanCleaned(QString text) {
  // Only the first description is treated. Without it, or without its closing tag, the text goes
  // straight to the general cleaning.
  const qsizetype from = text.indexOf("<description>");
  if (from >= 0) {
    // The opening tag is 13 characters long, so start is the first character of the content.
    const qsizetype start = from + 13;
    const qsizetype end = text.indexOf("</description>", start);
    if (end >= 0) {
      const QString old = text.mid(start, end - start);
      QString cleaned = old;
      // The pair "\r\n" has to go first, or one line break would give two commas. "Warm up", a
      // break and "Sprint" become "Warm up, Sprint", where clean alone would join the words.
      cleaned.replace("\r\n", ", ").replace('\n', ", ").replace('\r', ", ").replace(QChar(0x13), ' ');
      text.replace(text.indexOf(old, start), old.size(), cleaned);
    }
  }
  return TRun::clean(text);
}

TStep todaysPlanWorkout(TRun& run) {
  const TPlatformReply reply =
      run.send(dlGet(run.hosts().api + "/rest/workouts/download/power/zwo/" + dlQueryValue(run.job().workoutId)),
               tpdApiKey(run));
  if (!reply.answered) return run.transportFailed(reply);
  run.progressDone();
  const QString text = todaysPlanCleaned(reply.text());
  // An empty workout element arrives with status 200, so it is told apart by its text before the
  // import.
  if (reply.status == 200 && text.contains("<workout/>")) return run.noStructure();
  if (reply.status == 200) return dlImport(run, TFormat::zwoLines, text, {}, "TD ");
  if (reply.status == 404) return run.noStructure();
  if (reply.status == 401) return run.refuse({"Auth-Response: new Refresh-Token neecessary", true, true}, 401);
  // Other statuses end the run without a message; send has logged the answer.
  return TStep::ended;
}

// ---- Tredict ---------------------------------------------------------------------------------

TStep tredictZones(TRun& run) {
  // Zones are read for cycling and running only; for other sports the run goes on to the list.
  if (!run.job().bike && !dlRunner(run)) return TStep::done;
  const QString key = run.hosts().uploadKey;
  // Both answers are collected before zonesRead gets them, so a failure in the second request
  // hands over nothing half read.
  QString answers[2];
  int i = 0;
  for (const char* path : {"/api/oauth/v2/zones/", "/api/oauth/v2/capacity/"}) {
    const TPlatformReply reply =
        run.send(dlGet(run.hosts().api + path + key), {{"Content-Type", "application/json"}});
    if (!reply.answered) return run.transportFailed(reply);
    // Only the bearer is dropped, so the next round can fetch a new one with the refresh token.
    if (reply.status == 401 || reply.status == 403)
      return run.refuse({"Auth-Response: new Bearer neecessary", true, false}, reply.status);
    answers[i++] = dlUnquoted(reply.text());
  }
  run.zonesRead(answers[0], answers[1]);
  return TStep::done;
}

TStep tredictList(TRun& run) {
  // The last day is included up to its last millisecond. A rider who isn't a runner gets the
  // cycling list, even when the job's bike flag is not set.
  const QString query = "startDate=" + dlDay(run.job().first) + "T00:00:00.000Z&endDate=" + dlDay(run.lastDay()) +
                        "T23:59:59.999Z&sportType=" + (dlRunner(run) ? "running" : "cycling");
  run.bars(run.descriptor().check.get());
  mlog::info("GET: " + query);
  const TPlatformReply reply =
      run.send(dlGet(run.hosts().api + "/api/oauth/v2/plannedTrainingList/" + run.hosts().uploadKey + "?" + query),
               kJsonAccept);
  if (!reply.answered) return run.transportFailed(reply);
  // The two refusals differ: 403 drops the bearer and keeps the refresh token, while 401 drops
  // both and makes the next round sign in.
  if (reply.status == 403) return run.refuse({"Auth-Response: new Bearer neecessary", true, false}, 403);
  if (reply.status == 401)
    return run.refuse({"Auth-Response: new Refresh-Token neecessary", true, true}, 401);
  return run.listAnswer(dlUnquoted(reply.text()), true);
}

// The reply is stripped of line breaks and tabs before the import, and the workout's id gives the
// file its name. A 404 counts as a workout without structure, not as a failed download.
TStep tredictWorkout(TRun& run) {
  run.bars(run.descriptor().downloading.get());
  const QString& id = run.job().workoutId;
  const TPlatformReply reply = run.send(dlGet(run.hosts().api + "/api/oauth/v2/plannedTraining/file/" +
                                              run.hosts().uploadKey + "/json/" + dlQueryValue(id) +
                                              "?language=de&extraValues=1"),
                                        kJsonAccept);
  if (!reply.answered) return run.transportFailed(reply);
  run.progressDone();
  if (reply.status == 200)
    return dlImport(run, TFormat::garminJson, TRun::clean(reply.text()), run.ownFolderFile("TredictImport_", id), {});
  if (reply.status == 404) return run.noStructure();
  // A refused bearer goes with the refresh token, so the new run signs in.
  if (reply.status == 401)
    return run.refuse({"Auth-Response: new Refresh-Token neecessary", true, true}, 401);
  return TStep::ended;
}

// ---- Intervals -------------------------------------------------------------------------------

QString intervalsAthlete(const TRun& run) {
  // The athlete's id is read from the rider under the lock at each call and encoded, because it
  // becomes part of the path.
  return run.hosts().api + "/api/v1/athlete/" + dlQueryValue(run.athleteId());
}

// Used for 401 and 403 alike: the refresh token stays, so the start-over can renew the bearer
// without a sign-in.
const TRun::TRefusal kIntervalsRefused{"Auth-Response: new Bearer neecessary", true, false};

TStep intervalsZones(TRun& run) {
  // The job decides whether zones are wanted; if not, no request is sent and the list follows at
  // once.
  if (!run.job().readZones) return TStep::done;
  const TPlatformReply reply = run.send(dlGet(intervalsAthlete(run)), kJsonAccept);
  if (!reply.answered) return run.transportFailed(reply);
  // A 401 is not handled here: it skips the zones, and intervalsList, which follows, refuses it.
  // Other statuses than 200 skip the zones as well.
  if (reply.status == 403) return run.refuse(kIntervalsRefused, 403);
  if (reply.status == 200) run.zonesRead(dlUnquoted(reply.text()), {});
  return TStep::done;
}

TStep intervalsList(TRun& run) {
  // Both bounds are written without a time zone, from the start of the first day to the last
  // second of the last one.
  const QString query =
      "oldest=" + dlDay(run.job().first) + "T00:00:00&newest=" + dlDay(run.lastDay()) + "T23:59:59&resolve=true";
  run.bars(run.descriptor().check.get());
  const TPlatformReply reply = run.send(dlGet(intervalsAthlete(run) + "/events?" + query), kJsonAccept);
  if (!reply.answered) return run.transportFailed(reply);
  // A refused bearer is a refusal, never "0 entries found".
  if (reply.status == 401 || reply.status == 403) return run.refuse(kIntervalsRefused, reply.status);
  return run.listAnswer(dlUnquoted(reply.text()), true);
}

TStep intervalsWorkout(TRun& run) {
  run.bars(run.descriptor().downloading.get());
  const QString id = run.job().workoutId;
  const QString event = intervalsAthlete(run) + "/events/";
  // The id is the event's number and its file ("77/download.zwo").
  QString path = id;
  // Slash and dot have to stay, since the id holds a path, so dlQueryValue can't be used here.
  // Double dots are replaced afterwards: "77/download.zwo" stays as it is, "../x" becomes "-/x".
  path.replace(QRegularExpression("[^A-Za-z0-9_./-]"), "-").replace("..", "-");
  const TPlatformReply reply = run.send(dlGet(event + path), kJsonAccept);
  if (!reply.answered) return run.transportFailed(reply);
  run.progressDone();
  if (reply.status == 404) return run.noStructure();
  if (reply.status == 401) return run.refuse(kIntervalsRefused, 401);
  if (reply.status != 200) return TStep::ended;
  const QString text = TRun::clean(reply.text());
  TPlannedImportRequest request;
  // The file name within the id decides the reader; anything but JSON is read as ZWO lines. The
  // import prefix differs by one trailing blank.
  request.format = id.contains("/download.json") ? TFormat::intervalsJson : TFormat::zwoLines;
  request.prefix = request.format == TFormat::intervalsJson ? "IT" : "IT ";
  // The importer stays quiet, because a failed first attempt may still be followed by the JSON
  // one. If both fail, noStructure reports it once.
  request.showMessages = false;
  request.text = text;
  int result = run.importWorkout(request);
  if (result < 0 && id.contains("/download.zwo")) {
    // A file the ZWO reader can't take comes again as the platform's JSON.
    QString json = path;
    // The search text is 13 characters long, so "77/download.zwo" becomes "77/download.json". The
    // cleaned path is changed, not the raw id.
    json.replace(json.indexOf("/download.zwo"), 13, "/download.json");
    const TPlatformReply again = run.send(dlGet(event + json), kJsonAccept);
    if (!again.answered) return run.transportFailed(again);
    // Any other status leaves result negative, so it ends in the no-structure message below. The
    // JSON text is passed on as received, without the cleaning that the first file got.
    if (again.status == 200) {
      request.format = TFormat::intervalsJson;
      request.prefix = "IT";
      request.text = again.text();
      result = run.importWorkout(request);
    }
  }
  if (result < 0) return run.noStructure();
  return TStep::done;
}

// ---- SpeedVille --------------------------------------------------------------------------------

const TRun::TRefusal kSpeedVilleRefused{"Auth-Response: new Bearer neecessary", true, true};

// Either refusal status drops both tokens here, so the start-over needs a new sign-in. There is no
// zones hook, so this is the first request after the login.
TStep speedVilleList(TRun& run) {
  const QString query = "from=" + dlDay(run.job().first) + "&until=" + dlDay(run.lastDay()) + "&withSteps=false";
  run.bars(run.descriptor().check.get());
  mlog::info("GET: " + query);
  const TPlatformReply reply = run.send(dlGet(run.hosts().api + "/api/ExternalClient/calendar?" + query), {});
  if (!reply.answered) return run.transportFailed(reply);
  if (reply.status == 401 || reply.status == 403) return run.refuse(kSpeedVilleRefused, reply.status);
  return run.listAnswer(reply.text(), true);
}

TStep speedVilleWorkout(TRun& run) {
  run.bars(run.descriptor().downloading.get());
  const TPlatformReply reply = run.send(
      dlGet(run.hosts().api + "/api/ExternalClient/" + dlQueryValue(run.job().workoutId) + "/zwo_file"),
      {{"Accept-Language", "de-de"}});
  if (!reply.answered) return run.transportFailed(reply);
  run.progressDone();
  if (reply.status == 404) return run.noStructure();
  if (reply.status == 401)
    return run.refuse({"Auth-Response: new Refresh-Token neecessary", true, true}, 401);
  if (reply.status != 200) return TStep::ended;
  // The file comes inside a JSON answer as Base64. A missing field gives an empty text, which
  // still goes to the importer.
  const QString encoded = TPlatformAnswer::textValue(reply.text(), "fileContents").value_or(QString());
  // The order is fixed: decode the Base64, read the bytes as UTF-8, and only then remove breaks
  // and tabs from the real text.
  const QString text = TRun::clean(QString::fromUtf8(QByteArray::fromBase64(encoded.toLatin1())));
  // The answer logged by send holds only the encoded file, so the decoded text is logged once
  // more, with angle brackets replaced.
  mlog::info("Response: 200 " + reply.statusText + ": \r\n" + TRun::logged(text));
  return dlImport(run, TFormat::zwoLines, text, {}, "SV ");
}

// ---- PushingLimits -------------------------------------------------------------------------------

TStep pushingLimitsList(TRun& run) {
  // Dates go without times. The running and the other list have separate addresses, and both use
  // the web host, not the api host.
  const QString query = "start=" + dlDay(run.job().first) + "&end=" + dlDay(run.lastDay());
  const bool running = run.job().riderType.toUpper() == "RUN";
  // The running list's address has its double slash.
  const QString path = running ? "/api/oauth//get_running_zwo_files?" : "/api/oauth/get_zwo_files?";
  run.bars(run.descriptor().check.get());
  mlog::info("GET: " + query);
  const TPlatformReply reply = run.send(dlGet(run.hosts().web + path + query), {});
  if (!reply.answered) return run.transportFailed(reply);
  if (reply.status == 401 || reply.status == 403)
    return run.refuse({"Auth-Response: new Bearer necessary", true, true}, reply.status);
  return run.listAnswer(reply.text(), true);
}

// The list has already delivered the workout text. The empty file prefix means that the import
// gets no file name.
TStep pushingLimitsWorkout(TRun& run) { return dlRecordText(run, TFormat::zwoText, {}, "PU "); }

// ---- 2Peak -----------------------------------------------------------------------------------------

TStep twoPeakZones(TRun& run) {
  // As with Tredict, sports other than cycling and running skip the zones and go on to the list.
  if (!run.job().bike && !dlRunner(run)) return TStep::done;
  const TPlatformReply reply =
      run.send(dlGet(run.hosts().api + "/v3/athlete/zones"), {{"Accept", "application/json;charset=UTF-8"},
                                                              {"Accept-Charset", "utf-8"}});
  if (!reply.answered) return run.transportFailed(reply);
  // The bearer is marked as kept, but refuse drops it together with the refresh token. The flag
  // still counts in the start-over key, which ends in "r" alone.
  if (reply.status == 401) return run.refuse({"Auth-Response: new Refresh-Token necessary", false, true}, 401);
  run.zonesRead(reply.text(), {});
  return TStep::done;
}

TStep twoPeakList(TRun& run) {
  // Written with "Z": the platform wants UTC bounds.
  const QDateTime from(run.job().first, QTime(0, 0), Qt::UTC);
  // The last day runs to its final full second, so workouts late on that day stay in the range.
  const QDateTime to(run.lastDay(), QTime(23, 59, 59), Qt::UTC);
  QString query = "startDate=" + from.toString(Qt::ISODateWithMs) + "&endDate=" + to.toString(Qt::ISODateWithMs);
  // ISODateWithMs writes "T00:00:00.000Z"; without the milliseconds it is "T00:00:00Z". Both
  // bounds have zero milliseconds, so one removal covers them.
  query.remove(".000");
  run.bars(run.descriptor().check.get());
  mlog::info("GET: " + query);
  const TPlatformReply reply = run.send(dlGet(run.hosts().api + "/v3/activities/spindora?" + query), kJsonAccept);
  if (!reply.answered) return run.transportFailed(reply);
  // A 403 keeps the refresh token for a renewal; a 401 clears it and leads to the sign-in.
  if (reply.status == 403) return run.refuse({"Auth-Response: new Bearer neecessary", true, false}, 403);
  if (reply.status == 401) return run.refuse({"Auth-Response: new Refresh-Token neecessary", false, true}, 401);
  return run.listAnswer(reply.text(), true);
}

TStep twoPeakWorkout(TRun& run) {
  // The name is the id followed by the literal text {name}, which this hook passes on unreplaced.
  // The id also gives the file its name.
  return dlRecordText(run, TFormat::garminJson, "2PeakImport_", {}, run.job().workoutId + " {name}");
}

// ---- Final Surge -------------------------------------------------------------------------------------

TStep finalSurgeList(TRun& run) {
  // The request has a fixed span of 7 days and 21 workouts and ignores the job's range. For that
  // reason the answer is passed on without a range, and the label shows none.
  run.bars(run.descriptor().check.get());
  mlog::info("GET: ?NumDays=7&NumWorkouts=21");
  const TPlatformReply reply =
      run.send(dlGet(run.hosts().api + "/API/v1/UpcomingWorkouts?NumDays=7&NumWorkouts=21"), {});
  if (!reply.answered) return run.transportFailed(reply);
  if (reply.status == 403) return run.refuse({"Auth-Response: new Bearer neecessary", true, false}, 403);
  if (reply.status == 401)
    return run.refuse({"Auth-Response: new Refresh-Token neecessary", true, true}, 401);
  return run.listAnswer(reply.text(), false);
}

// A workout's own address: only over the configured platform's scheme,
// host and port, and never plain HTTP to a host of the internet.
bool finalSurgeOwnLink(const TRun& run, const QString& id) {
  // Strict parsing sorts out plain ids and broken addresses: they are invalid or have no host, and
  // the caller then looks in the library.
  const QUrl link(id, QUrl::StrictMode);
  const QUrl host(run.hosts().api);
  if (!link.isValid() || link.host().isEmpty()) return false;
  const bool local = link.host() == "127.0.0.1" || link.host() == "localhost";
  // The port is -1 when none is written, so an address naming the default port differs from one
  // that leaves it out. The last test also keeps the link below the configured base path.
  return link.scheme() == host.scheme() && link.host() == host.host() && link.port() == host.port() &&
         (link.scheme() == "https" || local) && link.toString().startsWith(run.hosts().api);
}

TStep finalSurgeWorkout(TRun& run) {
  // For this platform the id may be a full address, a plain library id or the word "null", and
  // each is handled separately below.
  const QString& id = run.job().workoutId;
  if (id == "null") return run.noStructure();
  // This test has to come before the request: send adds the bearer to any address, so a foreign
  // link would receive the rider's token.
  if (!finalSurgeOwnLink(run, id)) {
    if (id.contains("://")) mlog::info("Final Surge: a link to another host is not followed: " + id);
    // A workout downloaded before, from the library.
    TPlannedImportRequest request;
    request.format = TFormat::libraryFile;
    request.fileName = run.ownFolderFile("FinalSurge_", id);
    // A negative result means that the library has no usable file for this id, so the rider sees
    // the no-structure message.
    if (run.importWorkout(request) < 0) return run.noStructure();
    return TStep::done;
  }
  // Finds a short key for the file name. An address ending in "?a=1&id=abc&b=2" gives "abc&b=2"
  // here and "abc" after the cut below.
  QString key = id.mid(id.indexOf("&id=") + 4);
  // Without an id parameter the last path segment is taken, so an address ending in "/workouts/77"
  // gives "77". This replaces the value above, which has no meaning when the search failed.
  if (!id.contains("&id=")) key = id.section('/', -1);
  key = key.section('&', 0, 0);
  run.bars(run.descriptor().downloading.get());
  const TPlatformReply reply = run.send(dlGet(id), {});
  if (!reply.answered) return run.transportFailed(reply);
  run.progressDone();
  if (reply.status == 200)
    return dlImport(run, TFormat::finalSurgeJson, reply.text(), run.ownFolderFile("FinalSurge_", key), {});
  if (reply.status == 404) return run.noStructure();
  if (reply.status == 401)
    return run.refuse({"Auth-Response: new Refresh-Token neecessary", true, true}, 401);
  return TStep::ended;
}

// ---- TrainerDay --------------------------------------------------------------------------------------

TStep trainerDayList(TRun& run) {
  // Both days are included as plain dates. The records in the answer carry the workout texts that
  // trainerDayWorkout imports later.
  const QString query = "startDate=" + dlDay(run.job().first) + "&endDate=" + dlDay(run.lastDay());
  run.bars(run.descriptor().check.get());
  mlog::info("GET: " + query);
  const TPlatformReply reply = run.send(dlGet(run.hosts().api + "/api/v1/calendar?" + query), {});
  if (!reply.answered) return run.transportFailed(reply);
  // Checked apart from 401, because refuse would clear tokens and start over. Here the server's
  // text is shown in mode 0 and the run ends.
  if (reply.status == 403) {
    // Not a refusal of the login: the tokens stay.
    run.say(run.descriptor().failed.get() + ": " + reply.statusText + ": " + reply.text(), false);
    run.label(run.descriptor().failed.get());
    return TStep::ended;
  }
  if (reply.status == 401)
    return run.refuse({"Auth-Response: new Refresh-Token neecessary", true, true}, 401);
  return run.listAnswer(reply.text(), true);
}

TStep trainerDayWorkout(TRun& run) {
  // The id serves twice: cleaned as the file name and unchanged as the workout's name.
  return dlRecordText(run, TFormat::trainerDayJson, "TrainerDay_", {}, run.job().workoutId);
}

// ---- Athletica ---------------------------------------------------------------------------------------

QString athleticaAthlete(const TRun& run) {
  // Base address for zones and sessions; athleteId picks Athletica's own id field for this
  // platform.
  return run.hosts().api + "/api/v1/athletes/" + dlQueryValue(run.athleteId());
}

TStep athleticaZones(TRun& run) {
  // Zones cost a request of their own, so they are read only when the job asks for them.
  if (!run.job().readZones) return TStep::done;
  const TPlatformReply reply = run.send(dlGet(athleticaAthlete(run) + "/zones"), {{"Accept-Charset", "utf-8"}});
  if (!reply.answered) return run.transportFailed(reply);
  // Only 401 is a refusal at this point. Other statuses hand their text to zonesRead, and the list
  // request then checks the status more closely.
  if (reply.status == 401)
    return run.refuse({"Auth-Response: new Refresh-Token necessary", true, true}, 401);
  run.zonesRead(reply.text(), {});
  return TStep::done;
}

// Shared by Athletica, Humango and Xert. A 403 costs the bearer only, a 401 both tokens, so the
// next round either refreshes or signs in.
TStep listingStatus(TRun& run, const TPlatformReply& reply, bool withRange) {
  if (reply.status == 403) return run.refuse({"Auth-Response: new Bearer neecessary", true, false}, 403);
  if (reply.status == 401)
    return run.refuse({"Auth-Response: new Refresh-Token neecessary", true, true}, 401);
  // An error page must not be read as a list, or it would be reported as unreadable or empty. The
  // run ends without a label text of its own.
  if (reply.status != 200 && reply.status != 201) return TStep::ended;
  return run.listAnswer(reply.text(), withRange);
}

TStep athleticaList(TRun& run) {
  const QString query = "start_date=" + dlDay(run.job().first) + "&end_date=" + dlDay(run.lastDay());
  run.bars(run.descriptor().check.get());
  mlog::info("GET: " + query);
  // The sessions are asked for as a ZWO export, so each record can bring its workout text, and
  // athleticaWorkout needs no request.
  const TPlatformReply reply =
      run.send(dlGet(athleticaAthlete(run) + "/sessions/zwoExport?" + query), {{"Accept-Charset", "utf-8"}});
  if (!reply.answered) return run.transportFailed(reply);
  return listingStatus(run, reply, true);
}

TStep athleticaWorkout(TRun& run) {
  // No file name is given; the workout gets the record's id as its name.
  return dlRecordText(run, TFormat::zwoText, {}, "AT ", run.job().workoutId);
}

// ---- Humango -----------------------------------------------------------------------------------------

TStep humangoList(TRun& run) {
  QString query = "start_date=" + dlDay(run.job().first) + "T00:00:00&end_date=" + dlDay(run.lastDay()) +
                  "T23:59:59&format=humango";
  // The sport goes in front of the dates. A rider who is neither cyclist nor runner gets no
  // filter, so workouts of any sport are listed.
  if (run.job().bike) query = "sport=CYCLING&" + query;
  else if (dlRunner(run)) query = "sport=RUNNING&" + query;
  run.bars(run.descriptor().check.get());
  // The time-out set below is 18,000,000 ms, which is five hours. It belongs to this request
  // alone.
  TPlatformRequest request = dlGet(run.hosts().api + "/workouts?" + query);
  // Humango's list may be slow to come: it waits as long as the download
  // client does, not the common 180 s.
  request.timeoutMs = kLongResponseMs;
  const TPlatformReply reply = run.send(request, {{"Accept", "application/json"}});
  if (!reply.answered) return run.transportFailed(reply);
  return listingStatus(run, reply, true);
}

// Uses the text that came with the record. The file gets a prefix and the id, while import prefix
// and name stay empty.
TStep humangoWorkout(TRun& run) { return dlRecordText(run, TFormat::humangoJson, "Humango_", {}); }

// ---- Xert --------------------------------------------------------------------------------------------

// The recommended workout and the zones; in the background the workout of
// the day it names is fetched at once.
TStep xertZones(TRun& run) {
  const TPlatformReply reply = run.send(dlGet(run.hosts().api + "/oauth/training_info?format=zwo"), {});
  if (!reply.answered) {
    // Both ways end the run; only a listing run gets the label and the message.
    if (run.job().listing()) return run.transportFailed(reply);
    return TStep::ended;
  }
  if (reply.status == 403) return run.refuse({"Auth-Response: new Bearer neecessary", true, false}, 403);
  // Runs before xertList, which then looks for the workout of the day's id at the rider. Other
  // statuses skip the zones, and a refusal by 401 is left to the list.
  if (reply.status == 200) run.zonesRead(dlUnquoted(reply.text()), {});
  return TStep::done;
}

TStep xertList(TRun& run) {
  // A background run needs one workout only, so a known id saves the list request. Without an id
  // the list is fetched, and its first record becomes the workout of the day.
  if (!run.job().listing()) {
    const QString recommended = run.workoutOfTheDayId();
    if (!recommended.isEmpty()) return run.downloadOne(recommended);
  }
  run.bars(run.descriptor().check.get());
  const TPlatformReply reply = run.send(dlGet(run.hosts().api + "/oauth/workouts"), {});
  if (!reply.answered) return run.transportFailed(reply);
  // No range is sent to this platform, so none is shown in the label.
  return listingStatus(run, reply, false);
}

TStep xertWorkout(TRun& run) {
  const QString& id = run.job().workoutId;
  // The id can be the word "null", which names no workout, so no request is sent for it.
  if (id == "null") return run.noStructure();
  run.bars(run.descriptor().downloading.get());
  const TPlatformReply reply = run.send(dlGet(run.hosts().api + "/oauth/workout/" + dlQueryValue(id)), {});
  if (!reply.answered) return run.transportFailed(reply);
  run.progressDone();
  // A 200 answer alone is not enough: without a "steps" entry there is nothing to import, and the
  // line below treats it like a 404.
  if (reply.status == 200 && reply.text().contains("\"steps\""))
    return dlImport(run, TFormat::xertJson, reply.text(), run.ownFolderFile("Xert_", id), {});
  if (reply.status == 200 || reply.status == 404) return run.noStructure();
  if (reply.status == 401)
    return run.refuse({"Auth-Response: new Refresh-Token neecessary", true, true}, 401);
  return TStep::ended;
}

// ---- the table -------------------------------------------------------------------------------------------

std::vector<TDownloadDescriptor> makeDownloadDescriptors() {
  using D = TDownloadDescriptor;
  std::vector<D> table;
  // Adds a row with the required fields and returns a reference to it. The next push_back may move
  // the rows, so a reference must not be used after another add; the blocks below keep each one
  // local.
  auto add = [&table](qint64 bit, TPlatform platform, const char* config, const char* routine, const char* word,
                      const char* tag, TPlannedKind kind, const char* marker) -> D& {
    D d;
    d.bit = bit; d.platform = platform; d.config = config; d.routine = routine; d.word = word; d.tag = tag;
    d.kind = kind; d.marker = marker;
    table.push_back(d);
    return table.back();
  };
  {
    // The bit links this row to the upload table's row of the same platform, whose token requests
    // the download uses.
    D& d = add(0x20, TPlatform::TodaysPlan, "todaysplan", "downloadExerciseTodaysPlan", " Today's Plan ", "TD",
               TPlannedKind::todaysPlan, "(readTodaysPlan-Error)");
    d.check = {2231, "Check Today`s Plan for workouts"};
    d.checked = {2232, "Checked Today`s Plan for workouts"};
    d.failed = {2230, "Download from TodaysPlan-Workouts not successful"};
    d.noStructure = {2236, "Today`s Plan-Workout has no structure to import"};
    d.column4 = {1452, "Uploaded"};
    // The record list gets 0 instead of the range's last day.
    d.lastDateInList = false;
    d.zones = todaysPlanZones; d.list = todaysPlanList; d.workout = todaysPlanWorkout;
  }
  {
    D& d = add(0x40, TPlatform::Tredict, "tredict", "downloadExerciseTredict", " Tredict ", "TR",
               TPlannedKind::tredict, "(readTredict-Error)");
    d.check = {2249, "Check Tredict for workouts"};
    d.checked = {2250, "Checked Tredict for workouts"};
    d.failed = {2248, "Download from Tredict-Workouts not successful"};
    d.noStructure = {2251, "Tredict-Workout has no structure to import"};
    d.downloading = {2252, "Download workout from Tredict"};
    // A code answer without a bearer is shown in mode 0 only; a failed exchange request still
    // shows in the quiet mode 1 and after the login question.
    d.exchangeAnswerEveryMode = false;
    d.zones = tredictZones; d.list = tredictList; d.workout = tredictWorkout;
  }
  {
    D& d = add(0x80, TPlatform::Intervals, "intervals", "downloadExerciseIntervals", " Intervals ", "IT",
               TPlannedKind::intervals, "(readIntervals-Error)");
    d.check = {2301, "Check Intervals for workouts"};
    d.checked = {2305, "Checked Intervals for workouts"};
    d.failed = {2300, "Download from Intervals-Workouts not successful"};
    d.noStructure = {2303, "Intervals-Workout has no structure to import"};
    d.downloading = {2304, "Download workouts from Intervals"};
    // The reverse of Tredict: a failed exchange request shows in mode 0 only, an answer without a
    // bearer also in the other modes that show messages.
    d.exchangeRaiseEveryMode = false;
    d.zones = intervalsZones; d.list = intervalsList; d.workout = intervalsWorkout;
  }
  {
    D& d = add(0x200, TPlatform::SpeedVille, "speedville", "downloadExerciseSpeedVille", " SpeedVille ", "SV",
               TPlannedKind::speedVille, "(readSpeedVille-Error)");
    d.check = {2374, "Check SpeedVille for workouts"};
    d.checked = {2374, "Checked SpeedVille for workouts"};
    d.failed = {2373, "Download from SpeedVille-Workouts not successful"};
    d.noStructure = {2377, "SpeedVille-Workout has no structure to import"};
    d.downloading = {2378, "Download workouts from SpeedVille"};
    d.column4 = {0, "Level/Prio"};
    d.exchangeRaiseEveryMode = false;
    // The zones pointer stays null, so the run goes from the login straight to the list.
    d.list = speedVilleList; d.workout = speedVilleWorkout;
  }
  {
    D& d = add(0x800, TPlatform::PushingLimits, "pushinglimits", "downloadExercisePushingLimits", " PushingLimits ",
               "PU", TPlannedKind::pushingLimits, "(readPushingLimits-Error)");
    d.check = {2539, "Check Pushing-Limits for workouts"};
    d.checked = {2539, "Checked Pushing-Limits for workouts"};
    d.failed = {2538, "Download from Pushing-Limits-Workouts not successful"};
    d.noStructure = {2540, "PushingLimits-Workout has no structure to import"};
    // The workout text comes with the record, so there is no separate download and no text for it.
    d.list = pushingLimitsList; d.workout = pushingLimitsWorkout;
  }
  {
    D& d = add(0x1000, TPlatform::Peak2, "2peak", "downloadExercise2Peak", " 2Peak ", "2P", TPlannedKind::twoPeak,
               "(read 2Peak-Error)");
    d.check = {2596, "Check 2Peak for workouts"};
    d.checked = {2596, "Checked 2Peak for workouts"};
    d.failed = {2595, "Download from 2Peak-Workouts not successful"};
    d.noStructure = {2597, "2Peak-Workout has no structure to import"};
    // With this flag an answer to the code that brings no bearer is shown and the tokens stay,
    // instead of a new sign-in being started.
    d.showRefusedCode = true;
    d.zones = twoPeakZones; d.list = twoPeakList; d.workout = twoPeakWorkout;
  }
  {
    D& d = add(0x4000, TPlatform::FinalSurge, "finalsurge", "downloadExerciseFinalSurge", " Final Surge ", "FS",
               TPlannedKind::finalSurge, "(read Final Surge-Error)");
    d.check = {2614, "Check Final Surge for workouts"};
    d.checked = {2614, "Checked Final Surge for workouts"};
    d.failed = {2613, "Download from Final Surge-Workouts not successful"};
    d.noStructure = {2615, "Final Surge-Workout has no structure to import"};
    d.downloading = {2616, "Download workouts from Final Surge"};
    d.column4 = {1379, "Completed"};
    // Fits the fixed seven days of the list request: the chosen range would be wrong in the label.
    d.rangeInLabel = false;
    d.showRefusedCode = true;
    d.list = finalSurgeList; d.workout = finalSurgeWorkout;
  }
  {
    D& d = add(0x8000, TPlatform::TrainerDay, "trainerday", "downloadExerciseTrainerDay", " TrainerDay ", "TX",
               TPlannedKind::trainerDay, "(read TrainerDay-Error)");
    d.check = {2627, "Check TrainerDay for workouts"};
    d.checked = {2627, "Checked TrainerDay for workouts"};
    d.failed = {2626, "Download from TrainerDay-Workouts not successful"};
    d.noStructure = {2628, "TrainerDay-Workout has no structure to import"};
    d.showRefusedCode = true;
    // No zones hook, and no downloading text either, since the workout is imported from its
    // record.
    d.list = trainerDayList; d.workout = trainerDayWorkout;
  }
  {
    D& d = add(0x10000, TPlatform::Athletica, "athletica", "downloadExerciseAthletica", " Athletica ", "AT",
               TPlannedKind::athletica, "(read Athletica-Error)");
    d.check = {2637, "Check Athletica for workouts"};
    d.checked = {2637, "Checked Athletica for workouts"};
    d.failed = {2636, "Download from Athletica-Workouts not successful"};
    d.noStructure = {2638, "Athletica-Workout has no structure to import"};
    d.column4 = {1379, "Completed"};
    d.showRefusedCode = true;
    // The zones hook stands in the table even though it does nothing unless the job asks for
    // zones.
    d.zones = athleticaZones; d.list = athleticaList; d.workout = athleticaWorkout;
  }
  {
    D& d = add(0x80000, TPlatform::Humango, "humango", "downloadExerciseHumango", " Humango ", "HU",
               TPlannedKind::humango, "(read Humango-Error)");
    d.check = {2672, "Check Humango for workouts"};
    d.checked = {2672, "Checked Humango for workouts"};
    d.failed = {2671, "Download from Humango-Workouts not successful"};
    d.noStructure = {2673, "Humango-Workout has no structure to import"};
    d.column4 = {1379, "Completed"};
    d.showRefusedCode = true;
    // The list is the only request of this platform after the login; the workout comes from the
    // record.
    d.list = humangoList; d.workout = humangoWorkout;
  }
  {
    D& d = add(0x100000, TPlatform::Xert, "xert", "downloadExerciseXert", " Xert ", "XE", TPlannedKind::xert,
               "(read Xert-Error)");
    d.check = {2682, "Check Xert for workouts"};
    d.checked = {2682, "Checked Xert for workouts"};
    d.failed = {2681, "Download from Xert-Workouts not successful"};
    d.noStructure = {2683, "Xert-Workout has no structure to import"};
    d.downloading = {2684, "Download workouts from Xert"};
    d.column4 = {1022, "Level"};
    d.rangeInLabel = false;
    // The list request carries no dates, so neither the label nor the reading of the records uses
    // the range.
    d.lastDateInList = false;
    d.showRefusedCode = true;
    // Zones have to come before the list for this platform too: a background run then looks for
    // its workout at the rider first.
    d.zones = xertZones; d.list = xertList; d.workout = xertWorkout;
  }
  return table;
}

}  // namespace

const std::vector<TDownloadDescriptor>& TPlannedPlatformDownload::descriptors() {
  // Built at the first call and not changed afterwards, so the pointers from descriptorOf and the
  // references held by running downloads stay valid. The language makes this first construction
  // happen once, even with several threads.
  static const std::vector<TDownloadDescriptor> table = makeDownloadDescriptors();
  return table;
}
