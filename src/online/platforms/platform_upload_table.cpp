// The platforms the upload course sends to: one descriptor each, in bit
// order. A new platform is one more entry (and, where it departs from the
// family, a hook beside the others).

#include "online/platforms/platform_upload.h"

#include "foundation/file_utils.h"
#include "foundation/string_utils.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using TCall = TPlatformUpload::TCall;
using TAnswer = TUploadDescriptor::TAnswer;

// Every builder but the Coros one uses this for its Authorization header. The word Bearer and one
// space are added here, so call.bearer has to hold the bare token.
QByteArray bearerOf(const TCall& call) { return "Bearer " + call.bearer.toUtf8(); }
// Drops the directory, so the platform sees only the last part of the local path: "/rides/a.fit"
// is sent as "a.fit".
QString fileNameOf(const TCall& call) { return QFileInfo(call.fitFile).fileName(); }
// The last two members stay empty because a text part has neither a file name nor a content type;
// filePart fills both. The value goes out as UTF-8, so names with accents survive, while the part
// name must be plain Latin-1.
TPlatformFormField textPart(const char* name, const QString& value) {
  return {QString::fromLatin1(name), value.toUtf8(), {}, {}};
}
// The bytes come from call.fit, already in memory, and call.fitFile only supplies the name. The
// generic binary type is the same for each platform that takes a multipart file.
TPlatformFormField filePart(const char* name, const TCall& call) {
  return {QString::fromLatin1(name), call.fit, fileNameOf(call), "application/octet-stream"};
}
// Each platform has its own words for the same four sports, so the caller passes them in the fixed
// order swim, row, run, other. All four are plain strings, so swapped arguments still compile.
QString sportOf(const QString& sportType, const char* swim, const char* row, const char* run,
                const char* other) {
  // Upper-casing first makes the comparison ignore case: "Run" and "RUN" both give the run word.
  // An empty or unknown sport type matches none of the three and falls through to the last word,
  // which the callers use for cycling.
  const QString upper = sportType.toUpper();
  if (upper == "SWIM") return swim;
  if (upper == "ROWER") return row;
  if (upper == "RUN") return run;
  return other;
}

// The family's answer: 200/201 done, 403 the login is gone, else a failure.
TAnswer familyAnswer(const TCall&, const TPlatformReply& reply) {
  // Only these two codes count as done; a 202 or 204 ends as a failure here, which is why
  // TrainingPeaks brings its own judge.
  if (reply.status == 200 || reply.status == 201) return TAnswer::success;
  if (reply.status == 403) return TAnswer::signIn;
  return TAnswer::failure;
}
// Like familyAnswer but without the sign-in case: a 403 is an ordinary failure here, so it does
// not send the rider back to the login. Today's Plan and Tredict use it.
TAnswer plainAnswer(const TCall&, const TPlatformReply& reply) {
  return reply.status == 200 || reply.status == 201 ? TAnswer::success : TAnswer::failure;
}

// ---- requests ---------------------------------------------------------------------------------

bool trainingPeaksRequest(const TCall& call, TPlatformRequest& r) {
  // A builder fills the request from the call and sends nothing itself. It sets either body with
  // contentType, or multipart, or urlEncoded. The builders in this table all return true, so none
  // of them turns a job down.
  r.url = QUrl(call.hosts.api + "/v3/file");
  r.headers = {{"Authorization", bearerOf(call)}, {"Accept", "application/json"}};
  r.contentType = "application/json; charset=utf-8";
  // The FIT bytes travel inside the JSON document here, together with name, start and sport, so
  // there is no separate file part.
  r.body = TPlatformUpload::trainingPeaksDocument(fileNameOf(call), call.fit, call.job.started,
                                                  call.job.name, call.job.sportType);
  return true;
}
// Accepts 202 besides 200 and 201. A 403 is a plain failure, as there is no sign-in case here.
TAnswer trainingPeaksAnswer(const TCall&, const TPlatformReply& reply) {
  if (reply.status == 200 || reply.status == 201 || reply.status == 202) return TAnswer::success;
  // A 422 normally means refusal, but with this text the platform already has the file, so sending
  // the same ride twice ends as success. The quotes belong to the search text, so the phrase must
  // be a complete JSON string in the reply.
  if (reply.status == 422 && reply.text().contains("\"File already processed\""))
    return TAnswer::success;
  return TAnswer::failure;
}

// The metadata is assembled by hand, with Qt escaping only the name. For a job called Tour the
// helper object prints as {"n":"Tour"}; mid(5) removes the five characters {"n": and chopped(1)
// the closing brace, leaving "Tour" with its quotes. The key must stay one letter long, or the 5
// has to change with it. Quotes and backslashes in the name arrive escaped.
bool todaysPlanRequest(const TCall& call, TPlatformRequest& r) {
  r.url = QUrl(call.hosts.api + "/rest/files/upload");
  // The client id is sent as Api-Key on top of the bearer token; the refresh headers in this
  // platform's descriptor carry the same key.
  r.headers = {{"Authorization", bearerOf(call)},
               {"tp-nodecorate", "true"},
               {"Api-Key", call.hosts.clientId.toUtf8()}};
  // The name as a JSON string, whatever it holds.
  const QByteArray document =
      "{\"name\":" +
      QJsonDocument(QJsonObject{{"n", call.job.name}}).toJson(QJsonDocument::Compact).mid(5).chopped(1) +
      ",\"sport\":\"" + sportOf(call.job.sportType, "swim", "row", "run", "ride").toUtf8() +
      "\",\"equipment\":\"indoor\"}";
  // The document goes in as a part without file name or content type, beside the file itself.
  // contentType stays unset because a multipart body needs a boundary that is not known here.
  r.multipart = {filePart("attachment", call), textPart("filename", fileNameOf(call)),
                 {"json", document, {}, {}}};
  return true;
}

// The upload key is part of the path, so a wrong or empty key changes the address and not just a
// parameter. It is appended as it stands, without percent-encoding.
bool tredictRequest(const TCall& call, TPlatformRequest& r) {
  r.url = QUrl(call.hosts.web + "/api/oauth/v2/activity/upload/" + call.hosts.uploadKey);
  // The reply may come back compressed. That does not affect the verdict, since plainAnswer looks
  // at the status alone and not at the body.
  r.headers = {{"Authorization", bearerOf(call)},
               {"Accept", "application/json;charset=UTF-8"},
               {"Accept-Encoding", "gzip"}};
  // The rider's name has no field of its own and is sent as the notes. Intervals, Runalyze and
  // Final Surge get it the same way, under their own part names.
  r.multipart = {filePart("file", call), textPart("filename", fileNameOf(call)),
                 textPart("name", call.job.name), textPart("notes", call.job.riderName)};
  return true;
}

// The athlete id is a path segment, so it is percent-encoded: a slash in it becomes %2F and cannot
// split the path. An empty id would give "/athlete//activities", so the id has to be known before
// this runs.
bool intervalsRequest(const TCall& call, TPlatformRequest& r) {
  r.url = QUrl(call.hosts.api + "/api/v1/athlete/" + QUrl::toPercentEncoding(call.athleteId) +
               "/activities");
  r.headers = {{"Authorization", bearerOf(call)}, {"Accept", "application/json;charset=UTF-8"}};
  r.multipart = {filePart("file", call), textPart("name", call.job.name),
                 textPart("description", call.job.riderName)};
  return true;
}
// Gives the same verdicts as familyAnswer but is a separate function, so a change to the family's
// rules does not reach Intervals.
TAnswer intervalsAnswer(const TCall&, const TPlatformReply& reply) {
  if (reply.status == 200 || reply.status == 201) return TAnswer::success;
  return reply.status == 403 ? TAnswer::signIn : TAnswer::failure;
}

// Sets no judge-related header: the verdict comes from familyAnswer, which needs only the status.
bool runalyzeRequest(const TCall& call, TPlatformRequest& r) {
  r.url = QUrl(call.hosts.web + "/api/v1/activities/uploads");
  r.headers = {{"Authorization", bearerOf(call)}};
  r.multipart = {filePart("file", call), textPart("title", call.job.name),
                 textPart("note", call.job.riderName)};
  return true;
}

// The file part comes last, after the name. Neither sport nor rider name is sent.
bool pushingLimitsRequest(const TCall& call, TPlatformRequest& r) {
  r.url = QUrl(call.hosts.web + "/api/oauth/upload_single_fit_file");
  r.headers = {{"Authorization", bearerOf(call)}};
  r.multipart = {textPart("activityName", call.job.name), filePart("file", call)};
  return true;
}

// The type words are this platform's own labels and are sent literally, with their capitals and
// spaces. A job with sport type "rower" goes out as "Indoor Rowing", and one with an unknown type
// as "Cycling".
bool twoPeakRequest(const TCall& call, TPlatformRequest& r) {
  r.url = QUrl(call.hosts.api + "/v3/uploads");
  r.headers = {{"Authorization", bearerOf(call)}};
  r.multipart = {textPart("type", sportOf(call.job.sportType, "Swimming", "Indoor Rowing",
                                          "Treadmill", "Cycling")),
                 textPart("startdate", TPlatformUpload::twoPeakStartDate(call.job.started)),
                 textPart("duration", TPlatformUpload::twoPeakDuration(call.job.durationMs)),
                 filePart("file", call)};
  return true;
}

// Carries only a description and a comment, not the FIT bytes. That is why suuntoAnswer does not
// treat a good reply as the end of the upload.
bool suuntoRequest(const TCall& call, TPlatformRequest& r) {
  r.url = QUrl(call.hosts.api + "/v2/upload/");
  r.headers = {{"Authorization", bearerOf(call)},
               {"Ocp-Apim-Subscription-Key", call.hosts.subscriptionKey.toUtf8()}};
  r.contentType = "application/json; charset=utf-8";
  // The JSON below is glued together from strings, so the name and the domain must both be escaped
  // first; a bare quote in a ride name would otherwise end the string early and spoil the
  // document.
  const QString safe = TStringUtils::replaceSpecialCharactersForJson(call.job.name);
  // Only the host of the redirect address goes into the comment, without scheme, port or path.
  const QString domain = QUrl(call.endpoints.redirect).host();
  r.body = ("{\r\n   \"description\": \"" + safe + "\",\r\n   \"comment\": \"powered by " +
            TStringUtils::replaceSpecialCharactersForJson(domain) + "\"}")
               .toUtf8();
  return true;
}
// Turns a success into second and passes the rest through: 200 gives second, 403 gives signIn, 500
// gives failure. This judge therefore never reports success by itself.
TAnswer suuntoAnswer(const TCall& call, const TPlatformReply& reply) {
  const TAnswer first = familyAnswer(call, reply);
  return first == TAnswer::success ? TAnswer::second : first;
}

bool finalSurgeRequest(const TCall& call, TPlatformRequest& r) {
  r.url = QUrl(call.hosts.web + "//API/v1/uploads");
  // The client id goes along as a header on each upload, besides the bearer token. The header is
  // spelled with a hyphen, as are the client fields in this platform's descriptor.
  r.headers = {{"Authorization", bearerOf(call)}, {"client-id", call.hosts.clientId.toUtf8()}};
  r.multipart = {textPart("workout-title", call.job.name),
                 textPart("workout-description", call.job.riderName), filePart("file", call)};
  return true;
}

// Needs the athlete id in the path, encoded as for Intervals, and the descriptor sets
// athleteLookUp for this platform.
bool athleticaRequest(const TCall& call, TPlatformRequest& r) {
  r.url = QUrl(call.hosts.api + "/api/v1/athletes/" + QUrl::toPercentEncoding(call.athleteId) +
               "/sessions/logFiles");
  r.headers = {{"Authorization", bearerOf(call)}, {"Accept", "application/json"}};
  // The session id is derived from the start time alone, so two jobs with the same start get the
  // same id.
  r.multipart = {textPart("id", TPlatformUpload::athleticaSessionId(call.job.started)),
                 textPart("serviceName", "Spindora"), filePart("file", call)};
  return true;
}

// A form field carries the whole file as a base64 data URI, so the body is about a third larger
// than the file. The content is taken by path from call.fitFile and not from call.fit, so the file
// must still be on disk when the request is built.
bool wahooRequest(const TCall& call, TPlatformRequest& r) {
  r.url = QUrl(call.hosts.api + "/v1/workout_file_uploads");
  r.headers = {{"Authorization", bearerOf(call)}};
  r.urlEncoded = {{"workout_file_upload[file]",
                   "data:application/vnd.fit;base64," + TFileUtils::getBase64BinaryFile(call.fitFile)},
                  {"workout_file_upload[workout_name]", call.job.name},
                  {"workout_file_upload[filename]", fileNameOf(call)}};
  return true;
}

// The token goes in a header of its own, without the word Bearer, so bearerOf must not be used
// here. The openId part is what the retryWithoutId answer of corosAnswer refers to.
bool corosRequest(const TCall& call, TPlatformRequest& r) {
  r.url = QUrl(call.hosts.api + "/coros/file/upload");
  r.headers = {{"token", call.bearer.toUtf8()}};
  r.multipart = {textPart("openId", call.openId), textPart("fileType", "4"),
                 textPart("name", call.job.name), filePart("sportFile", call)};
  return true;
}
// A good HTTP status is not enough here, because the platform reports its own result in the body.
// Status is checked first, then the text.
TAnswer corosAnswer(const TCall&, const TPlatformReply& reply) {
  if (reply.status != 200 && reply.status != 201) return TAnswer::failure;  // 403 keeps the tokens
  const QString body = reply.text();
  // The body is searched as text and not parsed, so the match depends on the compact spelling
  // without a space after the colon. A 200 with any other result code falls through to the checks
  // below.
  if (body.contains("\"result\":\"0000\"")) return TAnswer::success;
  // Kept apart from failure so that the caller can tell a rejected id from a rejected file.
  if (body.contains("invalid openid")) return TAnswer::retryWithoutId;
  return TAnswer::failure;
}

// The body is the bare FIT file with nothing around it, so the format has to be told in the query.
// Job name, sport and file name are not sent.
bool humangoRequest(const TCall& call, TPlatformRequest& r) {
  r.url = QUrl(call.hosts.api + "/activities?file_type=fit");
  r.headers = {{"Authorization", bearerOf(call)}, {"accept", "application/json"}};
  r.contentType = "application/octet-stream";
  r.body = call.fit;
  return true;
}

// The smallest multipart form in the table: just the name and the file.
bool xertRequest(const TCall& call, TPlatformRequest& r) {
  r.url = QUrl(call.hosts.web + "/oauth/upload");
  r.headers = {{"Authorization", bearerOf(call)}};
  r.multipart = {textPart("name", call.job.name), filePart("file", call)};
  return true;
}

bool mapMyTracksRequest(const TCall& call, TPlatformRequest& r) {
  r.url = QUrl(call.hosts.web + "/api3/uploadActivity");
  r.headers = {{"Authorization", bearerOf(call)}};
  // The status is a constant, so each activity is sent as public whatever the job says.
  r.multipart = {textPart("status", "public"), textPart("activity_name", call.job.name),
                 filePart("file", call)};
  return true;
}

// ---- sign-in addresses that are no plain query -----------------------------------------------

QString speedVilleAuthorize(const TPlatformHosts& hosts, const QString& site) {
  // The whole callback is one value; the redirect inside it is encoded twice.
  const QString redirect = QString::fromLatin1(
      QUrl::toPercentEncoding(QString::fromLatin1(QUrl::toPercentEncoding(site + "/"))));
  // The text after ReturnUrl= is itself an encoded address, so its own separators appear as %3F,
  // %3D and %26. The redirect needs one level more: a colon becomes %3A and then %253A, and is a
  // colon again only after both decodings. The client id is encoded once. The finished string must
  // not be encoded again.
  return hosts.auth + "/Account/LoginForExternals?ReturnUrl=" +
         "%2Fconnect%2Fauthorize%2Fcallback%3Fclient_id%3D" +
         QString::fromLatin1(QUrl::toPercentEncoding(hosts.clientId)) + "%26redirect_uri%3D" +
         redirect +
         "%26response_type%3Dcode%26scope%3Dopenid%20speedville_backend_api%20calendar%3Aread%20"
         "training_session%3Aread%20offline%5Faccess";
}

// The site is ignored, as this address has no redirect parameter. The client id sits in the path
// after the #, which a browser keeps to itself and does not send to the server. %3Cauth%3E is the
// encoded form of <auth>.
QString pushingLimitsAuthorize(const TPlatformHosts& hosts, const QString&) {
  return hosts.web + "/#/oauth/" + hosts.clientId + "/%3Cauth%3E";
}

// Each block fills its own local descriptor, so no setting leaks into the next platform; members
// left out keep the defaults of TUploadDescriptor. The first five are written out in full, the
// later ones start from the family lambda. Bits rise from block to block with some gaps, and a new
// entry needs a bit of its own in its ordered place.
std::vector<TUploadDescriptor> makeUploadDescriptors() {
  using D = TUploadDescriptor;
  std::vector<D> table;
  // Takes the descriptor by value: add(d) copies the block's local and the copy is moved into the
  // table.
  auto add = [&table](D d) { table.push_back(std::move(d)); };

  {
    D d;
    d.bit = 0x4; d.platform = TPlatform::TP; d.config = "trainingpeaks";
    d.routine = "uploadTrainingTrainingPeaks"; d.logName = d.refreshLogName = "trainingpeaks";
    d.display = "TrainingPeaks";
    // Each text pairs a number with its English wording, so the two have to be changed together.
    d.status = {2171, "Upload to TrainingPeaks..."};
    d.auth = {2175, "TrainingPeaks-Auth not successful"};
    d.communication = {2176, "TrainingPeaks-Communication not successful"};
    d.failure = {2177, "TrainingPeaks-Upload not successful"};
    d.login = {2168, "you have to log in to TrainingPeaks in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results|- download workouts"};
    // The host is given by role and not as an address. The roles auth, api and web match the
    // members of the hosts that the request builders use.
    d.authorizeHost = "auth"; d.authorizePath = "/OAuth/Authorize";
    // Words in braces are placeholders to be filled in later. The fixed values are already
    // percent-encoded, as the %20 in the scope shows; encoding them once more would turn it into
    // %2520.
    d.authorizeQuery = {{"response_type", "code"}, {"client_id", "{client}"},
                        {"scope", "file:write%20workouts:read%20workouts:wod%20athlete:profile"},
                        {"redirect_uri", "{redirect}"}};
    // The only descriptor that asks for a multipart token request. Today's Plan chooses query, and
    // the others leave the default.
    d.tokenHost = "auth"; d.tokenPath = "/oauth/token"; d.tokenForm = D::TTokenForm::multipart;
    // An entry with an equals sign carries its constant value with it, such as
    // grant_type=authorization_code. A bare name such as code stands for a value that is only
    // known at run time.
    d.exchangeFields = {"client_id", "grant_type=authorization_code", "code", "redirect_uri", "client_secret"};
    d.refreshFields = {"client_id", "client_secret", "grant_type=refresh_token", "refresh_token"};
    d.exchangeFailure = D::TExchangeFailure::ask; d.exchangeRaise = D::TExchangeRaise::uploadText;
    d.buildUpload = trainingPeaksRequest; d.judgeUpload = trainingPeaksAnswer;
    d.tag = "TP"; d.bitmap = "TrainingPeaks";
    add(d);
  }
  {
    D d;
    d.bit = 0x20; d.platform = TPlatform::TodaysPlan; d.config = "todaysplan";
    d.routine = "uploadTrainingTodaysPlan"; d.logName = d.refreshLogName = "todaysplan";
    d.display = "Today\u00B4s Plan";
    d.status = {2221, "Upload to Today\u00B4s Plan..."};
    d.auth = {2222, "Today\u00B4s Plan-Auth not successful"};
    d.communication = {2223, "TodaysPlan-Communication not successful"};
    d.failure = {2224, "Today\u00B4s Plan-Upload not successful"};
    d.login = {2220, "you have to log in to Today\u00B4s Plan (Zone5) in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results|- download workouts"};
    d.authorizeHost = "auth"; d.authorizePath = "/login";
    // The plus sign in the scope is the query spelling of a space, so this value too is already
    // encoded.
    d.authorizeQuery = {{"client_id", "{client}"}, {"response_type", "code"},
                        {"scope", "email+openid"}, {"redirect_uri", "{redirect}"}};
    d.tokenHost = "api"; d.tokenPath = "/rest/oauth/access_token"; d.tokenForm = D::TTokenForm::query;
    d.exchangeFields = {"grant_type=authorization_code", "client_id", "client_secret", "redirect_uri", "code"};
    // No other descriptor sends a username with the refresh, so here a refresh token alone is not
    // enough; loginWhen below is set to refreshAndEmail.
    d.refreshFields = {"username", "refresh_token", "grant_type=refresh_token", "client_id", "client_secret"};
    d.tokenHeaders = {{"Content-Type", "application/x-www-form-urlencoded"}, {"tp-nodecorate", "true"}};
    // The refresh headers are a list of their own and repeat the first two entries of the
    // exchange. Only the refresh adds the client id and secret as headers, though both also stay
    // among its fields.
    d.refreshHeaders = {{"Content-Type", "application/x-www-form-urlencoded"}, {"tp-nodecorate", "true"},
                        {"Api-Key", "{client}"}, {"Api-Key-Secret", "{secret}"}};
    d.loginWhen = D::TLogin::refreshAndEmail;
    d.exchangeFailure = D::TExchangeFailure::ask; d.exchangeRaise = D::TExchangeRaise::uploadText;
    d.buildUpload = todaysPlanRequest; d.judgeUpload = plainAnswer;
    d.tag = "TD"; d.bitmap = "TodaysPlan";
    add(d);
  }
  {
    D d;
    d.bit = 0x40; d.platform = TPlatform::Tredict; d.config = "tredict";
    d.routine = "uploadTrainingTredictPlan"; d.logName = d.refreshLogName = "tredict";
    d.display = "Tredict";
    d.status = {2243, "Upload to Tredict..."};
    d.auth = {2244, "Tredict-Auth not successful"};
    d.communication = {2245, "Tredict-Communication not successful"};
    d.failure = {2246, "Tredict-Upload not successful"};
    d.login = {2242, "you have to log in to Tredict in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results|- download workouts"};
    d.authorizeHost = "web"; d.authorizePath = "/authorization/";
    // Just the client id: no redirect, scope or response type is passed, so the address sent to
    // the browser relies on what the platform has stored for this client.
    d.authorizeQuery = {{"client_id", "{client}"}};
    // The {key} placeholder makes the token path depend on the configuration, much as the upload
    // path does in tredictRequest.
    d.tokenHost = "web"; d.tokenPath = "/user/oauth/v2/token/{key}";
    d.exchangeFields = {"grant_type=authorization_code", "code"};
    d.refreshFields = {"grant_type=refresh_token", "refresh_token"};
    // The client id and secret are missing from both field lists above; the Authorization header
    // with {basic} takes their place.
    d.tokenHeaders = {{"Authorization", "{basic}"}, {"Accept", "application/json;charset=UTF-8"}};
    d.exchangeFailure = D::TExchangeFailure::ask; d.exchangeRaise = D::TExchangeRaise::uploadText;
    d.buildUpload = tredictRequest; d.judgeUpload = plainAnswer;
    d.tag = "TR"; d.bitmap = "Tredict";
    add(d);
  }
  {
    D d;
    d.bit = 0x80; d.platform = TPlatform::Intervals; d.config = "intervals";
    d.routine = "uploadTrainingIntervals"; d.logName = "Intervals"; d.refreshLogName = "Intervals";
    d.display = "Intervals";
    d.status = {2306, "Upload to Intervals..."};
    d.auth = {2297, "Intervals-Auth not successful"};
    d.communication = {2297, "Intervals-Auth not successful"};
    d.failure = {2299, "Intervals-Upload not successful"};
    d.login = {2296, "you have to log in to Intervals in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results|- download workouts"};
    d.authorizeHost = "api"; d.authorizePath = "/oauth/authorize";
    // Uses {redirect/} with a slash, as Xert does, while the other queries with a redirect use
    // {redirect}. The two are separate placeholders and must not be swapped, because OAuth servers
    // commonly compare the redirect address exactly.
    d.authorizeQuery = {{"client_id", "{client}"}, {"redirect_uri", "{redirect/}"},
                        {"scope", "CALENDAR:READ,ACTIVITY:WRITE,SETTINGS:READ"}, {"state", "{state}"}};
    // Gives the {state} in the query a constant value, so the same text comes back with each
    // sign-in.
    d.fixedState = "intervalsAuth";
    d.tokenHost = "api"; d.tokenPath = "/api/oauth/token";
    d.exchangeFields = {"client_id", "client_secret", "code"};
    // There are no refresh fields, so the lifetime is fixed instead of being taken from the reply.
    // The number is the largest a signed 32-bit integer can hold; adding a current time to it
    // needs a wider type.
    d.lifetime = D::TLifetime::fixed; d.fixedLifetime = 2147483647;
    // With no refresh token to check, the login depends on the bearer and the id, and
    // intervalsRequest needs both.
    d.loginWhen = D::TLogin::bearerAndId; d.exchangeRaise = D::TExchangeRaise::information;
    d.buildUpload = intervalsRequest; d.judgeUpload = intervalsAnswer;
    d.tag = "IT"; d.bitmap = "Intervals";
    add(d);
  }
  {
    D d;
    d.bit = 0x200; d.platform = TPlatform::SpeedVille; d.config = "speedville";
    // The two log names differ in the case of the first letter, so a case-sensitive search of the
    // log for one misses the other.
    d.routine = "uploadSpeedVille"; d.logName = "SpeedVille"; d.refreshLogName = "speedVille";
    // Marks an entry that takes part in sign-in and tokens but has no upload request of its own.
    d.display = "SpeedVille"; d.kind = D::TKind::notice;
    d.status = {2380, "Upload to SpeedVille..."};
    d.auth = {2371, "SpeedVille-Auth not successful"};
    d.communication = {2371, "SpeedVille-Communication not successful"};
    d.failure = {2371, "SpeedVille-Auth not successful"};
    d.login = {2370, "you have to log in to SpeedVille in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results|- download workouts"};
    // The hook supplies the whole sign-in address, so no authorize host, path or query is set.
    // That address has no state parameter, in keeping with randomState being off.
    d.authorizeHook = speedVilleAuthorize; d.randomState = false;
    d.tokenHost = "auth"; d.tokenPath = "/connect/token";
    // The scopes are written here with plain spaces, unlike the encoded scope in the sign-in
    // address, so encoding is left to whoever sends the form.
    d.exchangeFields = {"client_id", "client_secret", "grant_type=authorization_code",
                        "scopes=openid offline_access calendar:read training_session:read", "code", "redirect_uri"};
    d.refreshFields = {"client_id", "client_secret", "grant_type=refresh_token", "refresh_token"};
    // There is no builder to call, so code walking the table must look at kind, or test the
    // pointer, before using it.
    d.buildUpload = nullptr; d.judgeUpload = familyAnswer;
    add(d);
  }
  // Fills what the remaining platforms share and leaves addresses, token fields and the upload
  // builder to the block. The last five arguments have the same type and must come in the order
  // status, auth, communication, failure, login; a swap would compile and show the rider the wrong
  // message.
  auto family = [](qint64 bit, TPlatform platform, const char* config, const char* routine,
                       const char* logName, const char* display, D::TText status, D::TText auth,
                       D::TText communication, D::TText failure, D::TText login) {
    D d;
    d.bit = bit; d.platform = platform; d.config = config; d.routine = routine;
    d.logName = d.refreshLogName = logName; d.display = display;
    d.status = status; d.auth = auth; d.communication = communication; d.failure = failure;
    // The default judge. Blocks that need another one assign it after this call, as Suunto, Coros
    // and TrainerDay do.
    d.login = login; d.judgeUpload = familyAnswer;
    return d;
  };
  {
    D d = family(0x400, TPlatform::Runalyze, "runalyze", "uploadRunalyze", "Runalyze", "Runalyze",
                 {2552, "Upload to Runalyze..."}, {2549, "Runalyze-Auth not successful"},
                 {2550, "Runalyze-Communication not successful"}, {2551, "Runalyze-Upload not successful"},
                 {2548, "you have to log in to Runalyze in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results"});
    d.authorizeHost = "web"; d.authorizePath = "/oauth/v2/auth";
    // Carries neither scope nor state, so there is no fixedState to set either.
    d.authorizeQuery = {{"response_type", "code"}, {"client_id", "{client}"}, {"redirect_uri", "{redirect}"}};
    d.tokenHost = "web"; d.tokenPath = "/oauth/v2/token";
    d.exchangeFields = {"client_id", "client_secret", "grant_type=authorization_code", "code", "redirect_uri"};
    d.refreshFields = {"client_id", "client_secret", "grant_type=refresh_token", "refresh_token"};
    d.buildUpload = runalyzeRequest; d.tag = "RU"; d.bitmap = "Runalyze";
    add(d);
  }
  {
    D d = family(0x800, TPlatform::PushingLimits, "pushinglimits", "uploadPushingLimits", "PushingLimits",
                 "Pushing Limits", {2543, "Upload to PushingLimits..."},
                 {2535, "PushingLimits-Auth not successful"}, {2536, "PushingLimits-Communication not successful"},
                 {2537, "PushingLimits-Upload not successful"},
                 {2534, "you have to log in to Pushing Limits in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results|- download workouts"});
    // As with SpeedVille, the hook replaces host, path and query, and its address contains no
    // state.
    d.authorizeHook = pushingLimitsAuthorize; d.randomState = false;
    d.tokenHost = "web"; d.tokenPath = "/api/oauth/token";
    d.exchangeFields = {"grant_type=authorization_code", "code", "redirect_uri", "client_id", "client_secret"};
    d.refreshFields = {"grant_type=refresh_token", "refresh_token", "client_id", "client_secret"};
    // This platform spells the token names in its reply in camel case, so both keys are
    // overridden; with the wrong key the tokens in the reply would not be found.
    d.bearerKey = "accessToken"; d.refreshKey = "refreshToken";
    // The expiry is read in a form of its own here; no other descriptor uses this mode.
    d.lifetime = D::TLifetime::accessTokenExpiresAt;
    d.buildUpload = pushingLimitsRequest; d.responseWithStatusText = false;
    d.tag = "PU"; d.bitmap = "PushingLimits";
    add(d);
  }
  {
    D d = family(0x1000, TPlatform::Peak2, "2peak", "upload2Peak", "2Peak", "2Peak",
                 {2599, "Upload to 2Peak..."}, {2592, "2Peak-Auth not successful"},
                 {2593, "2Peak-Communication not successful"}, {2594, "2Peak-Upload not successful"},
                 {2591, "you have to log in to 2Peak in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results|- download workouts"});
    d.authorizeHost = "api"; d.authorizePath = "/oauth/authorize.php";
    d.authorizeQuery = {{"client_id", "{client}"}, {"redirect_uri", "{redirect}"},
                        {"response_type", "code"}, {"state", "{state}"}};
    // A constant, like the one for Intervals. Final Surge and Humango use the same word, so the
    // state alone does not tell which of the three a callback belongs to.
    d.fixedState = "mystate";
    d.tokenHost = "api"; d.tokenPath = "/oauth/token.php";
    d.exchangeFields = {"grant_type=authorization_code", "code", "redirect_uri", "client_id", "client_secret"};
    // Repeats the redirect address on refresh as well, which Runalyze, for one, does not do. The
    // lists differ from platform to platform, so copying one from a neighbour is not enough.
    d.refreshFields = {"grant_type=refresh_token", "refresh_token", "redirect_uri", "client_id", "client_secret"};
    d.lifetime = D::TLifetime::secondsElseExpired;
    d.buildUpload = twoPeakRequest; d.tag = "2P"; d.bitmap = "2Peak";
    add(d);
  }
  {
    D d = family(0x2000, TPlatform::Suunto, "suunto", "uploadSuunto", "Suunto", "Suunto",
                 {2605, "Upload to Suunto..."}, {2602, "Suunto-Auth not successful"},
                 {2603, "Suunto-Communication not successful"}, {2604, "Suunto-Upload not successful"},
                 {2601, "you have to log in to Suunto in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results"});
    d.authorizeHost = "auth"; d.authorizePath = "/oauth/authorize";
    d.authorizeQuery = {{"response_type", "code"}, {"client_id", "{client}"}, {"redirect_uri", "{redirect}"}};
    d.tokenHost = "auth"; d.tokenPath = "/oauth/token";
    d.exchangeFields = {"client_id", "client_secret", "grant_type=authorization_code", "code", "redirect_uri"};
    d.refreshFields = {"client_id", "client_secret", "grant_type=refresh_token", "refresh_token", "redirect_uri"};
    // Replaces the family judge because the builder sends only the description; suuntoAnswer turns
    // its good reply into second.
    d.buildUpload = suuntoRequest; d.judgeUpload = suuntoAnswer; d.tag = "SU"; d.bitmap = "Suunto";
    add(d);
  }
  {
    D d = family(0x4000, TPlatform::FinalSurge, "finalsurge", "uploadFinalSurge", "Final Surge",
                 "Final Surge", {2617, "Upload to Final Surge..."},
                 {2612, "Final Surge-Auth not successful"}, {2612, "Final Surge-Auth not successful"},
                 {2612, "Final Surge-Upload not successful"},
                 {2609, "you have to log in to Final Surge in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results"});
    d.authorizeHost = "web"; d.authorizePath = "/oauth/authorize";
    // The parameter names have hyphens where the other platforms use underscores, and the exchange
    // fields below follow suit. Both spellings therefore have to be recognised when the fields are
    // filled.
    d.authorizeQuery = {{"client-id", "{client}"}, {"redirect-uri", "{redirect}"}, {"state", "{state}"}};
    d.fixedState = "mystate";
    d.tokenHost = "web"; d.tokenPath = "/oauth/token";
    d.exchangeFields = {"client-id", "client-secret", "code"};
    // No refresh fields are given, so the lifetime is fixed here too, and loginWhen looks at the
    // bearer only.
    d.lifetime = D::TLifetime::fixed; d.fixedLifetime = 315360000;
    d.loginWhen = D::TLogin::bearerOnly;
    d.buildUpload = finalSurgeRequest; d.tag = "FS"; d.bitmap = "FinalSurge";
    add(d);
  }
  {
    // Planned workouts only: the sign-in and tokens of their download.
    D d = family(0x8000, TPlatform::TrainerDay, "trainerday", "downloadExerciseTrainerDay", "TrainerDay",
                 "TrainerDay", {2627, "Check TrainerDay for workouts"}, {2623, "TrainerDay-Auth not successful"},
                 {2624, "TrainerDay-Communication not successful"},
                 {2626, "Download from TrainerDay-Workouts not successful"},
                 {2622, "you have to log in to TrainerDay in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results|- download workouts"});
    d.kind = D::TKind::none;  // its results reach it through the rider's Strava upload
    // Takes back the judge that family has set. With buildUpload left alone as well, this entry
    // has nothing to upload with and serves the sign-in and tokens only.
    d.judgeUpload = nullptr;
    d.authorizeHost = "web"; d.authorizePath = "/oauth/authorize/";
    d.authorizeQuery = {{"client_id", "{client}"}, {"scope", "calendar:read%20workout:read%20athlete:read"},
                        {"response_type", "code"}, {"redirect_uri", "{redirect}"}};
    // The query above has no {state} placeholder, so no random one is wanted.
    d.randomState = false;
    d.tokenHost = "web"; d.tokenPath = "/oauth/token";
    d.exchangeFields = {"grant_type=authorization_code", "client_id", "client_secret", "code", "redirect_uri"};
    d.refreshFields = {"grant_type=refresh_token", "refresh_token", "client_id", "client_secret"};
    add(d);
  }
  {
    D d = family(0x10000, TPlatform::Athletica, "athletica", "uploadAthletica", "Athletica", "Athletica",
                 {2640, "Upload to Atheltica..."}, {2633, "Athletica-Auth not successful"},
                 {2634, "Athletica-Communication not successful"}, {2757, "Athletica-Upload not successful"},
                 {2632, "you have to log in to Athletica in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- download workouts"});
    d.authorizeHost = "api"; d.authorizePath = "/oauth/authorize";
    // This sign-in uses PKCE. The query carries a challenge, which under S256 is the base64url
    // form of the SHA-256 hash of a secret verifier, and the exchange later sends the verifier
    // itself. The same verifier must be kept from sign-in to exchange, or the server refuses the
    // code.
    d.authorizeQuery = {{"client_id", "{client}"}, {"redirect_uri", "{redirect}"}, {"response_type", "code"},
                        {"scope", "workout-export%20api-user"}, {"state", "{state}"},
                        {"code_challenge", "{challenge}"}, {"code_challenge_method", "S256"}};
    // Belongs with {challenge} above and code_verifier below; the three only work together. In
    // return the client secret appears in neither field list.
    d.proofKey = true;
    d.tokenHost = "api"; d.tokenPath = "/oauth/token";
    d.exchangeFields = {"grant_type=authorization_code", "client_id", "redirect_uri", "code_verifier", "code"};
    d.refreshFields = {"grant_type=refresh_token", "client_id", "refresh_token"};
    // The upload path contains the athlete id, so it has to be found out before athleticaRequest
    // can build a usable address.
    d.exchangeRaise = D::TExchangeRaise::information; d.athleteLookUp = true;
    d.buildUpload = athleticaRequest; d.tag = "AT"; d.bitmap = "Athletica";
    add(d);
  }
  {
    D d = family(0x20000, TPlatform::Wahoo, "wahoo", "uploadWahoo", "Wahoo", "Wahoo",
                 {2652, "Upload to Wahoo..."}, {2649, "Wahoo-Auth not successful"},
                 {2649, "Wahoo-Communication not successful"}, {2651, "Wahoo-Upload not successful"},
                 {2648, "you have to log in to Wahoo in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results"});
    d.authorizeHost = "api"; d.authorizePath = "/oauth/authorize";
    // No {state} in this query, and the scopes are already joined with %20.
    d.authorizeQuery = {{"client_id", "{client}"}, {"redirect_uri", "{redirect}"},
                        {"scope", "user_read%20workouts_write%20power_zones_read"}, {"response_type", "code"}};
    d.tokenHost = "api"; d.tokenPath = "/oauth/token";
    d.exchangeFields = {"grant_type=authorization_code", "code", "redirect_uri", "client_id", "client_secret"};
    // Sends the redirect address on refresh too, as 2Peak, Suunto, Humango, Xert and MapMyTracks
    // do.
    d.refreshFields = {"grant_type=refresh_token", "refresh_token", "redirect_uri", "client_id", "client_secret"};
    d.lifetime = D::TLifetime::secondsElseExpired;
    d.buildUpload = wahooRequest; d.tag = "WA"; d.bitmap = "Wahoo";
    add(d);
  }
  {
    D d = family(0x40000, TPlatform::Coros, "coros", "uploadCoros", "Coros", "Coros",
                 {2657, "Upload to Coros..."}, {2654, "Coros-Auth not successful"},
                 {2654, "Coros-Communication not successful"}, {2656, "Coros-Upload not successful"},
                 {2653, "you have to log in to Coros in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results"});
    d.authorizeHost = "api"; d.authorizePath = "/oauth2/authorize";
    d.authorizeQuery = {{"client_id", "{client}"}, {"redirect_uri", "{redirect}"},
                        {"state", "{state}"}, {"response_type", "code"}};
    d.fixedState = "auth";
    // The only platform with a separate path for the refresh; the others give just a tokenPath.
    d.tokenHost = "api"; d.tokenPath = "/oauth2/accesstoken"; d.refreshPath = "/oauth2/refresh-token";
    d.exchangeFields = {"grant_type=authorization_code", "code", "redirect_uri", "client_id", "client_secret"};
    d.refreshFields = {"grant_type=refresh_token", "refresh_token", "client_id", "client_secret"};
    // The open id is sent with each upload, so a refresh token without it is not enough to skip
    // the login.
    d.lifetime = D::TLifetime::secondsElseExpired; d.loginWhen = D::TLogin::refreshAndOpenId;
    // The family judge would take any 200 for a success, but Coros reports errors inside a 200, so
    // corosAnswer replaces it.
    d.buildUpload = corosRequest; d.judgeUpload = corosAnswer; d.responseWithStatusText = false;
    d.tag = "CO"; d.bitmap = "Coros";
    add(d);
  }
  {
    D d = family(0x80000, TPlatform::Humango, "humango", "uploadHumango", "Humango", "Humango",
                 {2675, "Upload to Humango..."}, {2668, "Humango-Auth not successful"},
                 {2669, "Humango-Communication not successful"}, {2670, "Humango-Upload not successful"},
                 {2667, "you have to log in to Humango in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results|- download workouts"});
    d.authorizeHost = "api"; d.authorizePath = "/oauth/authorize";
    d.authorizeQuery = {{"client_id", "{client}"}, {"response_type", "code"}, {"scope", "READ"},
                        {"redirect_uri", "{redirect}"}, {"state", "{state}"}};
    d.fixedState = "mystate";
    d.tokenHost = "api"; d.tokenPath = "/oauth/token";
    // Neither list names the client id or secret, and scope=READ is repeated in both to match the
    // sign-in query. humangoChallenge is set for this platform alone.
    d.exchangeFields = {"grant_type=authorization_code", "scope=READ", "code", "redirect_uri"};
    d.refreshFields = {"grant_type=refresh_token", "refresh_token", "scope=READ", "redirect_uri"};
    d.lifetime = D::TLifetime::secondsElseExpired; d.humangoChallenge = true;
    // Humango's token requests give up after 30 s, not the three minutes of the others.
    d.tokenTimeoutMs = 30000;
    d.buildUpload = humangoRequest; d.tag = "HU"; d.bitmap = "Humango";
    add(d);
  }
  {
    D d = family(0x100000, TPlatform::Xert, "xert", "uploadXert", "Xert", "Xert",
                 {2685, "Upload to Xert..."}, {2678, "Xert-Auth not successful"},
                 {2679, "Xert-Communication not successful"}, {2680, "Xert-Upload not successful"},
                 {2677, "you have to log in to Xert in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results|- download workouts"});
    d.authorizeHost = "web"; d.authorizePath = "/oauth/login";
    // Needs the {redirect/} form, while the token lists below use the bare field name
    // redirect_uri. Server and client must agree on that address in both steps of the OAuth flow.
    d.authorizeQuery = {{"client_id", "{client}"}, {"response_type", "code"}, {"redirect_uri", "{redirect/}"}};
    d.tokenHost = "web"; d.tokenPath = "/oauth/token";
    d.exchangeFields = {"client_id", "client_secret", "grant_type=authorization_code", "code", "redirect_uri"};
    d.refreshFields = {"client_id", "client_secret", "grant_type=refresh_token", "refresh_token", "redirect_uri"};
    d.lifetime = D::TLifetime::secondsElseExpired;
    d.buildUpload = xertRequest; d.tag = "XE"; d.bitmap = "Xert";
    add(d);
  }
  {
    D d = family(0x200000, TPlatform::MapMyTracks, "mapmytracks", "uploadMapMyTracks", "MapMyTracks",
                 "MapMyTracks", {2764, "Upload to MapMyTracks..."}, {2761, "MapMyTracks-Auth not successful"},
                 {2762, "MapMyTracks-Communication not successful"}, {2763, "MapMyTracks-Upload not successful"},
                 {2760, "you have to log in to MapMyTracks in Spindora-Browser-Dialog once and confirm that Spindora is allowed to|- upload training results"});
    d.authorizeHost = "web"; d.authorizePath = "/api3/oauth/authorize";
    // Asks for no scope and passes no state, so neither has a setting in this block.
    d.authorizeQuery = {{"client_id", "{client}"}, {"redirect_uri", "{redirect}"}, {"response_type", "code"}};
    d.tokenHost = "web"; d.tokenPath = "/api3/oauth/token";
    d.exchangeFields = {"grant_type=authorization_code", "code", "redirect_uri", "client_id", "client_secret"};
    d.refreshFields = {"grant_type=refresh_token", "refresh_token", "redirect_uri", "client_id", "client_secret"};
    d.lifetime = D::TLifetime::secondsElseExpired;
    d.buildUpload = mapMyTracksRequest; d.tag = "MM"; d.bitmap = "MapMyTracks";
    add(d);
  }
  // Blocks are added in the order they stand, so the order of the source is the order of the
  // table.
  return table;
}

}  // namespace

// Hands out a reference to the one shared table, so callers need not copy it and cannot change it.
const std::vector<TUploadDescriptor>& TPlatformUpload::descriptors() {
  // Built on the first call and kept until the program ends, so pointers to its entries stay valid
  // while it runs. The language guarantees a single construction even if several threads make the
  // first call together.
  static const std::vector<TUploadDescriptor> table = makeUploadDescriptors();
  return table;
}
