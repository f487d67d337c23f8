/*
 * Plays the online platforms for tests: an HTTP server on the local host, in a thread of its own,
 * answers sign-in pages, token requests, uploads and planned-workout requests. Each request is
 * parsed, routed by its path and logged with its status and the breach of contract found, if one
 * was. The test's thread and the server's thread meet in one TState behind one mutex: the test
 * queues scenarios and reads the log, the handlers take scenarios and record codes and tokens. A
 * sign-in runs from the authorize page over the allow form to a redirect with a code, which the
 * token request then spends for a bearer that the later calls must show.
 */
#include "fake_platforms.h"

#include <QAbstractHttpServer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRandomGenerator>
#include "foundation/scramble.h"
#include "online/platforms/planned_download.h"
#include "online/platforms/platform_upload.h"

#include <QDateTime>
#include <QTcpServer>
#include <QUrlQuery>
#include <QLocale>
#include <QTimeZone>

#include <future>
#include <optional>
#include <set>

// The state shared by the test's thread and the server's. The functions in here do not lock:
// handleRequest holds the lock while it routes, and the public setters take it themselves. The
// mutex is not recursive, so locking again in a function called from a handler would hang the
// server. Codes are removed when spent; bearers and refresh tokens stay accepted for as long as
// the object lives.
struct TFakePlatforms::TState {
  mutable std::mutex lock;
  quint16 port = 0;
  QList<TFakeRequest> log;
  std::map<QString, std::deque<TFakeScenario>> scenarios;
  std::set<QString> codes, refreshTokens, bearers;
  int processingPolls = 1;
  int nextId = 1000;
  std::map<int, int> pollsLeft;  // upload id -> "null" answers still to give
  std::map<int, bool> duplicates;
  int tokenSerial = 0;
  QByteArray tpList;  // empty: two workouts, today and tomorrow
  std::map<QString, std::pair<int, QByteArray>> plannedAnswers;  // endpoint -> fixed answer
  QString libraryCode;  // named by PushingLimits' first planned workout when set

  // Gives the endpoint's next scenario and moves its queue on, but leaves the last entry in place
  // as ok, so a queue once set never runs empty. After setScenario("upload", error500, 2) the
  // queue is error500, error500, ok: two calls fail, and the third and all later ones succeed. An
  // endpoint that was never set answers ok.
  TFakeScenario take(const QString& endpoint) {
    auto it = scenarios.find(endpoint);
    if (it == scenarios.end() || it->second.empty()) return TFakeScenario::ok;
    const TFakeScenario next = it->second.front();
    if (it->second.size() > 1) it->second.pop_front();
    else it->second.front() = TFakeScenario::ok;
    return next;
  }
  // Joins the kind, a serial number and eight hex digits, such as "code1" followed by 0a1b2c3d.
  // One serial serves all kinds, and the random part has a fixed width, so two tokens of one kind
  // cannot be equal. The result is letters and digits only, which is why callers put it into
  // addresses and JSON without escaping it.
  QString newToken(const char* kind) {
    return QString("%1%2%3").arg(kind).arg(++tokenSerial).arg(
        QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
  }
};

// Returns the first field of that name, or nullptr when there is none. The pointer leads into this
// request's own list, so it holds only while the request lives and its fields are left as they
// are.
const TFakeField* TFakeRequest::field(const QString& name) const {
  for (const TFakeField& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

namespace {

QByteArray fakeMethodName(QHttpServerRequest::Method method) {
  switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    default: return "OTHER";
  }
}

// Walks the body from marker to marker and collects the parts in the order they were sent, which
// the contract checks rely on. A body that breaks off gives the parts read so far, and a content
// type without a boundary gives none. The values stay raw bytes, so a binary file comes through
// unchanged.
QList<TFakeField> parseMultipart(const QByteArray& contentType, const QByteArray& body) {
  QList<TFakeField> fields;
  const qsizetype at = contentType.indexOf("boundary=");
  if (at < 0) return fields;
  // The boundary may be quoted. Without quotes everything up to the end of the header is taken, so
  // it has to be the last parameter there.
  QByteArray boundary = contentType.mid(at + 9);
  if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
  const QByteArray marker = "--" + boundary;
  qsizetype pos = body.indexOf(marker);
  while (pos >= 0) {
    pos += marker.size();
    // Two dashes right after the marker close the body; after any other marker a line break
    // follows and then the part's headers.
    if (body.mid(pos, 2) == "--") break;
    pos += 2;  // CR LF
    const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
    // The line break before the next marker belongs to the marker and not to the value, so it is
    // searched for as well. An uploaded file would otherwise come out two bytes too long.
    const qsizetype next = body.indexOf("\r\n" + marker, headerEnd);
    if (headerEnd < 0 || next < 0) break;
    TFakeField field;
    for (const QByteArray& line : body.mid(pos, headerEnd - pos).split('\n')) {
      const QByteArray trimmed = line.trimmed();
      if (trimmed.toLower().startsWith("content-type:")) field.contentType = trimmed.mid(13).trimmed();
      if (trimmed.toLower().startsWith("content-disposition:")) {
        // Finds the first name=" in the line, which is the field's own name only while it stands
        // before filename=", as in: form-data; name="file"; filename="ride.fit".
        const qsizetype n = trimmed.indexOf("name=\"");
        if (n >= 0) field.name = QString::fromUtf8(trimmed.mid(n + 6, trimmed.indexOf('"', n + 6) - n - 6));
        const qsizetype f = trimmed.indexOf("filename=\"");
        if (f >= 0)
          field.fileName = QString::fromUtf8(trimmed.mid(f + 10, trimmed.indexOf('"', f + 10) - f - 10));
      }
    }
    field.value = body.mid(headerEnd + 4, next - headerEnd - 4);
    fields << field;
    // Steps over the line break only, so that pos stands on the marker again, as the top of the
    // loop expects.
    pos = next + 2;
  }
  return fields;
}

// Splits each pair at its first equals sign, so "a=b=c" gives the name a and the value "b=c".
// Empty pairs are skipped, and an empty body therefore has no fields. Names and values are
// percent-decoded after the split, so an encoded & or = inside a value does not break it.
QList<TFakeField> parseUrlEncoded(const QByteArray& body) {
  QList<TFakeField> fields;
  for (const QByteArray& pair : body.split('&')) {
    if (pair.isEmpty()) continue;
    const qsizetype eq = pair.indexOf('=');
    fields << TFakeField{QUrl::fromPercentEncoding(pair.left(eq)),
                         QByteArray::fromPercentEncoding(eq < 0 ? QByteArray() : pair.mid(eq + 1)),
                         {}, {}};
  }
  return fields;
}

// The names in the order the contract wants, else the first difference.
QString fieldOrderError(const QList<TFakeField>& fields, const QStringList& wanted) {
  // The two lists must be equal, so a missing, additional, repeated or moved field counts as an
  // error alike. The text returned shows both lists in full; an empty text means that they agree.
  QStringList names;
  for (const TFakeField& f : fields) names << f.name;
  if (names != wanted) return "fields " + names.join(",") + " instead of " + wanted.join(",");
  return {};
}

// An answer on its way from a handler to handleRequest. The constructor is not explicit, so
// handlers can return a plain {status, body}; cookie and challenge have no parameter and are set
// on the finished object. handleRequest sends just one of location, challenge and cookie, in that
// order of preference, so an answer should not carry two of them.
struct TFakeAnswer {
  TFakeAnswer(int status = 200, QByteArray body = {}, QByteArray contentType = "application/json",
              QByteArray location = {})
      : status(status), body(std::move(body)), contentType(std::move(contentType)),
        location(std::move(location)) {}
  int status;
  QByteArray body;
  QByteArray contentType;
  QByteArray location;
  QByteArray cookie;
  QByteArray challenge;  // WWW-Authenticate
};

// Turns a scripted failure into the answer that the endpoints have in common. A scenario without a
// case here falls to the default, which is status 200 with an empty body. One that needs more than
// that, such as duplicate or noUploadUrl, must therefore be dealt with by the endpoint before it
// calls this.
TFakeAnswer failureAnswer(TFakeScenario scenario) {
  switch (scenario) {
    case TFakeScenario::invalidGrant400:
      return {400, R"({"error":"invalid_grant","message":"Bad Request"})"};
    case TFakeScenario::unauthorized401:
      return {401, R"({"message":"Authorization Error","errors":[{"resource":"Athlete","code":"invalid"}]})"};
    case TFakeScenario::forbidden403: return {403, R"({"message":"Forbidden"})"};
    case TFakeScenario::unprocessable422: return {422, R"({"message":"Unprocessable"})"};
    case TFakeScenario::tooMany429: return {429, R"({"message":"Rate Limit Exceeded"})"};
    case TFakeScenario::error500: return {500, R"({"message":"error"})"};
    case TFakeScenario::conflict409: return {409, R"({"message":"Conflict"})"};
    case TFakeScenario::html:
      return {502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html"};
    // Status 200 with JSON that stops after the key: the client gets past its check of the status
    // and fails only when it parses the body.
    case TFakeScenario::malformed: return {200, R"({"access_token":)"};
    default: return {};
  }
}

}  // namespace

class TFakePlatformServer : public QAbstractHttpServer {
public:
  explicit TFakePlatformServer(TFakePlatforms::TState& state) : state(state) {}

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    TFakeRequest logged;
    logged.method = fakeMethodName(request.method());
    logged.path = request.url().path(QUrl::FullyEncoded);
    logged.query = request.url().query(QUrl::FullyEncoded);
    // Header names are stored in lower case, since clients may write them in any case; the
    // handlers must look them up in lower case too.
    for (const auto& [key, value] : request.headers()) logged.headers.insert(key.toLower(), value);
    logged.contentType = logged.headers.value("content-type");
    logged.body = request.body();
    if (logged.contentType.startsWith("multipart/form-data"))
      logged.fields = parseMultipart(logged.contentType, logged.body);
    else if (logged.contentType.startsWith("application/x-www-form-urlencoded"))
      logged.fields = parseUrlEncoded(logged.body);
    TFakeAnswer answer;
    {
      // The lock is held from routing to logging, so requests() never shows an entry without its
      // status or its contractError. The answer is written only after the lock is released, and by
      // then the entry is in the log: a test that has received its answer also finds the request.
      std::lock_guard guard(state.lock);
      answer = route(logged, request);
      logged.status = answer.status;
      state.log << logged;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    const auto status = static_cast<QHttpServerResponder::StatusCode>(answer.status);
    if (!answer.location.isEmpty())
      responder.write(answer.body, {{"Content-Type", answer.contentType}, {"Location", answer.location}},
                      status);
    else if (!answer.challenge.isEmpty())
      responder.write(answer.body,
                      {{"Content-Type", answer.contentType}, {"WWW-Authenticate", answer.challenge}},
                      status);
    else if (!answer.cookie.isEmpty())
      responder.write(answer.body, {{"Content-Type", answer.contentType}, {"Set-Cookie", answer.cookie}},
                      status);
    else
      responder.write(answer.body, {{"Content-Type", answer.contentType}}, status);
    return true;
  }
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
  }

private:
  // Picks the handler by path, and by method where one path serves only one. The TrainingPeaks
  // paths start with /tp/ and those of the other platforms with /pf/<key>/, while the paths at the
  // root are the ones endpoints() gives to strava. The "/redirect" test is a prefix, so it serves
  // both redirect addresses. Handlers may write to r, because it is logged only after this
  // returns.
  TFakeAnswer route(TFakeRequest& r, const QHttpServerRequest& request) {
    const QString& path = r.path;
    if (path == "/oauth/authorize") return authorize(r);
    if (path == "/oauth/login") return login(r);
    if (path == "/oauth/allow") return allow(r);
    if (path == "/api/v3/oauth/token") return token(r);
    if (path == "/api/v3/uploads" && r.method == "POST") return upload(r);
    if (path.startsWith("/api/v3/uploads/") && r.method == "GET") return uploadStatus(r);
    if (path.startsWith("/api/v3/activities/") && path.endsWith("/upload_media")) return media(r);
    if (path.startsWith("/media/") && r.method == "PUT") return photo(r);
    if (path.startsWith("/tp/")) return trainingPeaks(r);
    if (path.startsWith("/pf/")) return uploadPlatform(r);
    if (path.startsWith("/redirect"))
      return {200, "<html><body><p>Signed in.</p></body></html>", "text/html"};
    if (path.startsWith("/web/"))
      return {200, "<html><body><p>" + path.toUtf8() + "</p></body></html>", "text/html"};
    Q_UNUSED(request);
    return {404, R"({"message":"Record Not Found"})"};
  }

  static QString queryValue(const TFakeRequest& r, const QString& key) {
    return QUrlQuery(r.query).queryItemValue(key, QUrl::FullyDecoded);
  }

  // The first page of the sign-in. The names in the query must come in exactly this order; on a
  // breach the client gets status 400 and the log names what differed. The server keeps nothing
  // about the sign-in: state and redirect_uri travel as hidden fields through the login and allow
  // forms until allow() reads them.
  TFakeAnswer authorize(TFakeRequest& r) {
    QStringList keys;
    for (const auto& item : QUrlQuery(r.query).queryItems()) keys << item.first;
    const QStringList wanted{"client_id", "response_type", "redirect_uri", "approval_prompt",
                             "scope", "state"};
    if (keys != wanted) r.contractError = "query keys " + keys.join(",");
    else if (queryValue(r, "client_id") != TFakePlatforms::kClientId) r.contractError = "client_id";
    else if (queryValue(r, "scope") != "activity:write,activity:read") r.contractError = "scope";
    if (!r.contractError.isEmpty()) return {400, "<html><body>bad request</body></html>", "text/html"};
    const QByteArray hidden =
        "<input type='hidden' name='state' value='" + queryValue(r, "state").toHtmlEscaped().toUtf8() +
        "'><input type='hidden' name='redirect_uri' value='" +
        queryValue(r, "redirect_uri").toHtmlEscaped().toUtf8() + "'>";
    // A browser that still has the cookie set by login() goes straight to the Allow page. A test
    // that wants to see the login form needs a browser profile without that cookie.
    if (r.headers.value("cookie").contains("fake_session=1")) return allowPage(hidden);
    return {200,
            "<html><body><form id='login' method='post' action='/oauth/login'>" + hidden +
                "<input id='email' name='email'><input id='password' name='password' "
                "type='password'><button id='signin' type='submit'>Log In</button></form></body></html>",
            "text/html"};
  }
  // action: where "Allow" sends the form (each upload platform has its own).
  static TFakeAnswer allowPage(const QByteArray& hidden, const QByteArray& action = "/oauth/allow") {
    // The form uses the method get, so its hidden fields arrive in the query, which is where
    // allow() and uploadAllow() read them.
    return {200,
            "<html><body><form id='allow' method='get' action='" + action + "'>" + hidden +
                "<button id='authorize' type='submit'>Allow</button></form></body></html>",
            "text/html"};
  }
  TFakeAnswer login(TFakeRequest& r) {
    // The form is posted, so no password shows in an address.
    auto posted = [&r](const char* name) {
      const TFakeField* field = r.field(QString::fromLatin1(name));
      return field ? QString::fromUtf8(field->value) : QString();
    };
    // Email and password are not compared with anything, so a test may type whatever it likes.
    // Only the two hidden fields are carried on to the next form.
    const QByteArray hidden =
        "<input type='hidden' name='state' value='" + posted("state").toHtmlEscaped().toUtf8() +
        "'><input type='hidden' name='redirect_uri' value='" +
        posted("redirect_uri").toHtmlEscaped().toUtf8() + "'>";
    TFakeAnswer page = allowPage(hidden);
    page.cookie = "fake_session=1; Path=/";
    return page;
  }
  TFakeAnswer allow(TFakeRequest& r) {
    // The code must be recorded before the browser is sent back, because issueTokens accepts only
    // codes it finds in the set. The address is put together as
    // redirect_uri?state=...&code=...&scope=..., so redirect_uri must not have a query of its own.
    // The state was decoded when it was read and is encoded again here.
    const QString code = state.newToken("code");
    state.codes.insert(code);
    const QString target = queryValue(r, "redirect_uri") + "?state=" +
                           QUrl::toPercentEncoding(queryValue(r, "state")) + "&code=" + code +
                           "&scope=read,activity:write";
    return {302, {}, "text/html", target.toUtf8()};
  }

  // Records both tokens as valid and writes them into the answer, so a token handed out here is
  // accepted from the next request on. Both expiry values are fixed text and do not follow the
  // clock; the server itself never lets a bearer expire.
  QByteArray tokenBody(const QString& bearer, const QString& refresh) {
    state.bearers.insert(bearer);
    state.refreshTokens.insert(refresh);
    return QString(R"({"token_type":"Bearer","expires_at":1900000000,"refresh_token":"%1","access_token":"%2","expires_in":21600})")
        .arg(refresh, bearer)
        .toUtf8();
  }

  // The two grants differ in form as well as in fields: a refresh must come url-encoded, a code as
  // multipart. Breaches are only noted here, a later one replacing an earlier one, and issueTokens
  // turns them into status 400.
  TFakeAnswer token(TFakeRequest& r) {
    if (r.method != "POST") r.contractError = "method " + r.method;
    const TFakeField* grant = r.field("grant_type");
    const bool refresh = grant && grant->value == "refresh_token";
    if (refresh) {
      if (!r.contentType.startsWith("application/x-www-form-urlencoded"))
        r.contractError = "content type " + r.contentType;
      const QString order = fieldOrderError(r.fields, {"client_id", "client_secret", "grant_type",
                                                       "refresh_token"});
      if (!order.isEmpty()) r.contractError = order;
    } else {
      if (!r.contentType.startsWith("multipart/form-data"))
        r.contractError = "content type " + r.contentType;
      const QString order = fieldOrderError(r.fields, {"client_id", "client_secret", "code", "grant_type"});
      if (!order.isEmpty()) r.contractError = order;
    }
    return issueTokens(r, refresh, refresh ? "refresh" : "token");
  }

  // The client's credentials checked, then new tokens for a known refresh
  // token or a single-use code.
  TFakeAnswer issueTokens(TFakeRequest& r, bool refresh, const char* scenarioName) {
    // The caller must have checked the order of the fields first: further down refresh_token and
    // code are used without a test for nullptr, which holds only because a request lacking them
    // already has its contractError and has been sent back with 400.
    const TFakeField* id = r.field("client_id");
    const TFakeField* secret = r.field("client_secret");
    if (!id || id->value != TFakePlatforms::kClientId.toUtf8() || !secret ||
        secret->value != TFakePlatforms::kClientSecret.toUtf8())
      r.contractError = "client credentials";
    if (!r.contractError.isEmpty()) return {400, R"({"message":"Bad Request"})"};
    // The scenario is taken after the contract checks and before the code is spent. A faulty
    // request therefore uses up no scripted scenario, and after a scripted failure the same code
    // still works when the client tries again.
    const TFakeScenario scenario = state.take(QString::fromLatin1(scenarioName));
    if (scenario != TFakeScenario::ok) return failureAnswer(scenario);
    if (refresh) {
      const QString given = QString::fromUtf8(r.field("refresh_token")->value);
      if (!state.refreshTokens.count(given)) return failureAnswer(TFakeScenario::invalidGrant400);
      // A refresh gives a new bearer but hands back the same refresh token, which stays valid.
      // uploadToken behaves differently and issues a new one each time.
      return {200, tokenBody(state.newToken("bearer"), given)};
    }
    const QString code = QString::fromUtf8(r.field("code")->value);
    // erase returns how many entries it removed, so looking up and spending the code are one step:
    // the first use gives 1 and passes, a second use gives 0 and gets invalid_grant.
    if (!state.codes.erase(code)) return failureAnswer(TFakeScenario::invalidGrant400);
    return {200, tokenBody(state.newToken("bearer"), state.newToken("refresh"))};
  }

  // Accepts only bearers found in the shared set, whether issued by a token handler or entered by
  // acceptBearer. On a miss it notes the breach and leaves it to the caller to answer 401.
  bool bearerOk(TFakeRequest& r) {
    const QByteArray auth = r.headers.value("authorization");
    if (!auth.startsWith("Bearer ") || !state.bearers.count(QString::fromUtf8(auth.mid(7)))) {
      r.contractError = "bearer";
      return false;
    }
    return true;
  }

  TFakeAnswer upload(TFakeRequest& r) {
    if (!bearerOk(r)) return failureAnswer(TFakeScenario::unauthorized401);
    // The contract fixes the order of the fields. Only trainer may be left out, so it is expected
    // exactly when the request has it, and then in second place.
    QStringList wanted{"sport_type"};
    if (r.field("trainer")) wanted << "trainer";
    wanted << QStringList{"commute", "name", "start_date", "start_date_local", "description",
                          "external_id", "data_type", "file"};
    const QString order = fieldOrderError(r.fields, wanted);
    if (!order.isEmpty()) {
      r.contractError = order;
      return failureAnswer(TFakeScenario::unprocessable422);
    }
    const TFakeScenario scenario = state.take("upload");
    // The id is counted up before the scenario is looked at, so a scripted failure leaves a gap in
    // the ids. A duplicate is accepted here with 201 like any other upload; the client learns of
    // it only when it asks for the status.
    const int id = ++state.nextId;
    if (scenario == TFakeScenario::duplicate) {
      state.duplicates[id] = true;
    } else if (scenario != TFakeScenario::ok) {
      return failureAnswer(scenario);
    }
    // The count is copied for each upload, so setProcessingPolls changes later uploads only and
    // not one already under way.
    state.pollsLeft[id] = state.processingPolls;
    return {201, QString(R"({"id":%1,"id_str":"%1","external_id":"%2","error":null,"status":"Your activity is still being processed.","activity_id":null})")
                     .arg(id)
                     .arg(QString::fromUtf8(r.field("external_id")->value))
                     .toUtf8()};
  }

  // Each request for the status uses up one of the upload's "still being processed" answers. With
  // the default of one, the first upload gets id 1001: the first request finds it in processing,
  // the second finds it ready as activity 6001. Duplicates are tested first and report their error
  // at once, without any waiting.
  TFakeAnswer uploadStatus(TFakeRequest& r) {
    if (!bearerOk(r)) return failureAnswer(TFakeScenario::unauthorized401);
    const int id = r.path.section('/', -1).toInt();
    if (state.duplicates.count(id))
      return {200, QString(R"({"id":%1,"error":"x.fit duplicate of activity 99","status":"There was an error processing your activity.","activity_id":null})")
                       .arg(id)
                       .toUtf8()};
    int& left = state.pollsLeft[id];
    if (left > 0) {
      --left;
      return {200, QString(R"({"id":%1,"status":"Your activity is still being processed.","activity_id":null})").arg(id).toUtf8()};
    }
    return {200, QString(R"({"id":%1,"status":"Your activity is ready.","activity_id":%2})").arg(id).arg(id + 5000).toUtf8()};
  }

  TFakeAnswer media(TFakeRequest& r) {
    if (!bearerOk(r)) return failureAnswer(TFakeScenario::unauthorized401);
    if (!r.contentType.startsWith("application/json")) r.contractError = "content type " + r.contentType;
    const TFakeScenario scenario = state.take("media");
    if (scenario != TFakeScenario::ok) return failureAnswer(scenario);
    const QString activity = r.path.section('/', 4, 4);
    return {200, QString(R"({"media_metadata":[[{"uri":"http://127.0.0.1:%1/media/%2?sig=abc\u0026exp=1"}]]})")
                     .arg(state.port)
                     .arg(activity)
                     .toUtf8()};
  }

  TFakeAnswer photo(TFakeRequest& r) {
    // Breaches are noted in the log but do not change the answer, so a test has to look at
    // contractError and not only at the upload's success. No bearer is asked for here.
    if (r.contentType != "image/jpeg") r.contractError = "content type " + r.contentType;
    if (!QUrlQuery(r.query).hasQueryItem("exp")) r.contractError = "query " + r.query;
    const TFakeScenario scenario = state.take("photo");
    if (scenario != TFakeScenario::ok) return failureAnswer(scenario);
    return {200, {}};
  }

  // ---- TrainingPeaks ----------------------------------------------------------------
  TFakeAnswer trainingPeaks(TFakeRequest& r) {
    // Drops the leading "/tp" so that the paths below read as the client builds them. The sign-in
    // page and the token request come before the bearer check, because the client has no bearer
    // yet at that point.
    const QString path = r.path.mid(3);
    if (path == "/OAuth/Authorize") return tpAuthorize(r);
    if (path == "/oauth/token") return tpToken(r);
    if (!bearerOk(r) || r.headers.value("accept") != "application/json")
      return failureAnswer(TFakeScenario::unauthorized401);
    if (path == "/v3/file" && r.method == "POST") {
      if (!r.contentType.startsWith("application/json")) r.contractError = "content type " + r.contentType;
      return uploadReceive(r, "trainingpeaks", path);
    }
    if (path == "/v1/athlete/profile/zones") {
      const TFakeScenario scenario = state.take("tpZones");
      if (scenario != TFakeScenario::ok) return failureAnswer(scenario);
      return {200, TFakePlatforms::kTrainingPeaksZones};
    }
    // This test must stay ahead of the shorter "/v2/workouts/" below, which would match the same
    // address and answer with the list instead of one workout's file.
    if (path.startsWith("/v2/workouts/wod/file/")) {
      const TFakeScenario scenario = state.take("tpWorkout");
      if (scenario != TFakeScenario::ok) return failureAnswer(scenario);
      if (queryValue(r, "format") != "json") r.contractError = "query " + r.query;
      return {200, TFakePlatforms::kTrainingPeaksWorkout};
    }
    if (path.startsWith("/v2/workouts/")) {
      const TFakeScenario scenario = state.take("tpList");
      if (scenario != TFakeScenario::ok) return failureAnswer(scenario);
      if (queryValue(r, "includeDescription") != "true") r.contractError = "query " + r.query;
      // A list set by the test is returned as it stands, whatever range was asked for. Only the
      // built-in one is cut to the two dates in the path: in /v2/workouts/<from>/<to> these are
      // parts 3 and 4.
      if (!state.tpList.isEmpty()) return {200, state.tpList};
      return {200, tpPlanned(QDate::fromString(path.section('/', 3, 3), "yyyy-MM-dd"),
                             QDate::fromString(path.section('/', 4, 4), "yyyy-MM-dd"))};
    }
    return {404, R"({"message":"Record Not Found"})"};
  }

  // Today's and tomorrow's workouts, as far as the range asks.
  static QByteArray tpPlanned(const QDate& from, const QDate& to) {
    // Both ends of the range count. A range from tomorrow on gives only workout 102, one that ends
    // today only 101, and one that lies wholly in the past gives an empty array.
    QStringList records;
    const QDate today = QDate::currentDate();
    const struct {
      int id;
      int day;
      const char* title;
      const char* description;
    } planned[] = {{101, 0, "Sweet Spot 2x20", "Two blocks at sweet spot"}, {102, 1, "Endurance", ""}};
    for (const auto& w : planned) {
      const QDate day = today.addDays(w.day);
      if (day < from || day > to) continue;
      records << QString(R"({"Id":%1,"Title":"%2","Description":"%3","WorkoutDay":"%4T00:00:00",)"
                         R"("WorkoutType":"Bike","Completed":false,"TotalTimePlanned":1.0,)"
                         R"("LastModifiedDate":"%5T08:00:00Z"})")
                     .arg(w.id)
                     .arg(w.title, w.description, day.toString("yyyy-MM-dd"),
                          today.addDays(-2).toString("yyyy-MM-dd"));
    }
    return "[" + records.join(",").toUtf8() + "]";
  }

  // Unlike authorize() this goes to the Allow page without a login form. The form leads to the
  // common /oauth/allow, so its code lands in the same set that issueTokens searches.
  TFakeAnswer tpAuthorize(TFakeRequest& r) {
    QStringList keys;
    for (const auto& item : QUrlQuery(r.query).queryItems()) keys << item.first;
    if (keys != QStringList{"response_type", "client_id", "scope", "redirect_uri", "state"})
      r.contractError = "query keys " + keys.join(",");
    else if (queryValue(r, "scope") != "file:write workouts:read workouts:wod athlete:profile")
      r.contractError = "scope";
    if (!r.contractError.isEmpty()) return {400, "<html><body>bad request</body></html>", "text/html"};
    return allowPage("<input type='hidden' name='state' value='" +
                     queryValue(r, "state").toHtmlEscaped().toUtf8() +
                     "'><input type='hidden' name='redirect_uri' value='" +
                     queryValue(r, "redirect_uri").toHtmlEscaped().toUtf8() + "'>");
  }

  // Here both grants come as multipart, and the code grant has redirect_uri as an additional field
  // and client_secret at the end. The scenarios are named tpToken and tpRefresh, so a failure
  // scripted for "token" or "refresh" does not reach this endpoint.
  TFakeAnswer tpToken(TFakeRequest& r) {
    if (r.method != "POST") r.contractError = "method " + r.method;
    if (!r.contentType.startsWith("multipart/form-data")) r.contractError = "content type " + r.contentType;
    const TFakeField* grant = r.field("grant_type");
    const bool refresh = grant && grant->value == "refresh_token";
    const QString order =
        fieldOrderError(r.fields, refresh ? QStringList{"client_id", "client_secret", "grant_type", "refresh_token"}
                                          : QStringList{"client_id", "grant_type", "code", "redirect_uri",
                                                        "client_secret"});
    if (!order.isEmpty()) r.contractError = order;
    return issueTokens(r, refresh, refresh ? "tpRefresh" : "tpToken");
  }

  // ---- the other platforms' uploads ---------------------------------------------------
  TFakeAnswer uploadPlatform(TFakeRequest& r) {
    // From /pf/suunto/blob/u1 the key is suunto and the rest is /blob/u1; the 4 is the length of
    // "/pf/". The order of the tests below matters, since they go from special paths to general
    // ones.
    const QString key = r.path.section('/', 2, 2);
    const QString rest = r.path.mid(4 + key.size());
    if (rest.startsWith("/allow")) return uploadAllow(r);
    if (rest.startsWith("/blob/")) return uploadBlob(r);
    // Any POST with "token" in its path counts as a token request, whatever the platform calls its
    // endpoint; an upload path must therefore not contain that word.
    if (r.method == "POST" && rest.contains("token")) return uploadToken(r, key);
    // A GET with neither of the two headers that carry a bearer is taken for the browser opening
    // the sign-in page. A list request sent without its bearer thus gets this HTML page and not a
    // 401.
    if (r.method == "GET" && !r.headers.contains("authorization") && !r.headers.contains("token"))
      return allowPage("<input type='hidden' name='platform' value='" + key.toUtf8() +
                       "'><input type='hidden' name='state' value='" +
                       queryValue(r, "state").toHtmlEscaped().toUtf8() + "'>",
                       "/pf/" + key.toUtf8() + "/allow");
    return uploadReceive(r, key, rest);
  }
  TFakeAnswer uploadAllow(TFakeRequest& r) {
    const QString code = state.newToken("code");
    state.codes.insert(code);
    // The browser is sent to this server's own /redirect/ and not to an address from the request.
    // The state is added only when there is one: "?state=S&code=..." with it, "?code=..." without.
    QString target = QString("http://127.0.0.1:%1/redirect/?").arg(state.port);
    if (!queryValue(r, "state").isEmpty())
      target += "state=" + QUrl::toPercentEncoding(queryValue(r, "state")) + "&";
    return {302, {}, "text/html", (target + "code=" + code).toUtf8()};
  }
  // One token endpoint for all platforms under /pf/. Some scenarios answer 200 without a token,
  // others let the exchange go on and leave out one member. Failures are answered before the code
  // is looked up, so a code survives them and can be sent again.
  TFakeAnswer uploadToken(TFakeRequest& r, const QString& key) {
    if (key == "humango") {
      // The client's credentials come only as the answer to this challenge.
      const QByteArray expected =
          "Basic " + (TFakePlatforms::kClientId + ":" + TFakePlatforms::kClientSecret).toUtf8().toBase64();
      if (r.headers.value("authorization") != expected) {
        // The challenge is sent before a scenario is taken. The client's first request, the one
        // without credentials, therefore does not use up a scripted failure that is meant for the
        // repeated one.
        TFakeAnswer challenge{401, "{}"};
        challenge.challenge = "Basic realm=\"humango\"";
        return challenge;
      }
    }
    QString grant;
    if (const TFakeField* field = r.field("grant_type")) grant = QString::fromUtf8(field->value);
    else grant = queryValue(r, "grant_type");
    // Parameters may come as form fields or in the address's query. A form field wins, and a
    // parameter found in neither is an empty text, which matches no code or refresh token.
    auto given = [&r](const char* name) {
      if (const TFakeField* field = r.field(QString::fromLatin1(name))) return QString::fromUtf8(field->value);
      return queryValue(r, QString::fromLatin1(name));
    };
    const bool refresh = grant == "refresh_token";
    const TFakeScenario scenario = state.take(key + (refresh ? "Refresh" : "Token"));
    if (scenario == TFakeScenario::resultOk) return {200, R"({"result":"0000","message":"OK"})"};
    if (scenario == TFakeScenario::noAccessToken) return {200, R"({"error":"none"})"};
    if (scenario != TFakeScenario::ok && scenario != TFakeScenario::noRefreshToken &&
        scenario != TFakeScenario::noExpiry)
      return failureAnswer(scenario);
    if (refresh) {
      if (!state.refreshTokens.count(given("refresh_token"))) return failureAnswer(TFakeScenario::invalidGrant400);
    } else if (!state.codes.erase(given("code"))) {
      return failureAnswer(TFakeScenario::invalidGrant400);
    }
    const QString bearer = state.newToken("bearer");
    // A refresh token is issued for a refresh as well, and the old one is not withdrawn, so both
    // work afterwards. With noRefreshToken none is made, and the answer leaves the member out
    // altogether.
    const QString refreshToken = scenario == TFakeScenario::noRefreshToken ? QString() : state.newToken("refresh");
    state.bearers.insert(bearer);
    if (!refreshToken.isEmpty()) state.refreshTokens.insert(refreshToken);
    const QString expiry = scenario == TFakeScenario::noExpiry ? QString() : QString(",\"expires_in\":3600");
    const QString refreshMember =
        refreshToken.isEmpty() ? QString() : ",\"refresh_token\":\"" + refreshToken + '"';
    // From here on the same tokens are dressed as each platform writes them. This one uses names
    // in camel case and a point in time, one hour ahead in UTC, where the common form below gives
    // a number of seconds.
    if (key == "pushinglimits") {
      QString body = "{\"accessToken\":\"" + bearer + '"';
      if (!refreshToken.isEmpty()) body += ",\"refreshToken\":\"" + refreshToken + '"';
      if (scenario != TFakeScenario::noExpiry)
        body += ",\"accessTokenExpiresAt\":\"" +
                QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODateWithMs) + '"';
      return {200, (body + "}").toUtf8()};
    }
    // Only the access token is sent, although a refresh token has been recorded above.
    // noRefreshToken and noExpiry make no difference to this answer, nor to the one for intervals.
    if (key == "finalsurge") return {200, ("{\"access_token\": \"" + bearer + "\"}").toUtf8()};
    if (key == "intervals")
      return {200, ("{\"access_token\":\"" + bearer + "\",\"athlete\":{\"id\":\"" +
                    TFakePlatforms::kIntervalsAthlete + "\",\"name\":\"Anna\"}}").toUtf8()};
    QString body = "{\"access_token\":\"" + bearer + '"' + refreshMember + expiry;
    if (key == "coros") body += ",\"openId\":\"" + TFakePlatforms::kCorosOpenId + '"';
    body += "}";
    // Puts a space after each member's colon, so a client that searches the text for the exact
    // characters without a space fails here, while a JSON parser does not notice.
    if (key == "humango") body.replace("\":", "\": ");
    return {200, body.toUtf8()};
  }
  TFakeAnswer uploadBlob(TFakeRequest& r) {
    // The second step of the suunto upload, at the address that uploadReceive returned. The bearer
    // must not be sent along to it: an authorization header is noted as a breach just like a wrong
    // method or a wrong blob type.
    if (r.method != "PUT" || r.headers.value("x-ms-blob-type") != "BlockBlob" ||
        r.headers.contains("authorization")) {
      r.contractError = "blob request";
      return {400, "{}"};
    }
    return {201, {}};
  }
  TFakeAnswer uploadReceive(TFakeRequest& r, const QString& key, const QString& rest) {
    // coros sends the bare bearer in a header named token. The others send "Bearer " in front of
    // it, and those seven characters are cut off here.
    const QByteArray bearer = key == "coros" ? r.headers.value("token")
                                             : r.headers.value("authorization").mid(7);
    if (!state.bearers.count(QString::fromUtf8(bearer))) {
      r.contractError = "bearer";
      return failureAnswer(TFakeScenario::unauthorized401);
    }
    if (key == "athletica" && rest == "/api/v1/athlete") {
      const TFakeScenario scenario = state.take("athleticaAthlete");
      if (scenario != TFakeScenario::ok) return failureAnswer(scenario);
      return {200, ("{\"id\":" + TFakePlatforms::kAthleticaId + ",\"name\":\"Anna\"}").toUtf8()};
    }
    // Planned-workout requests share this entry with the uploads. An empty optional means that the
    // request is not one of them, and only then is an upload scenario taken; listing workouts does
    // not disturb a failure scripted for "<key>Upload".
    if (std::optional<TFakeAnswer> answer = plannedWorkouts(r, key, rest)) return *answer;
    const TFakeScenario scenario = state.take(key + "Upload");
    switch (scenario) {
      case TFakeScenario::ok: break;
      case TFakeScenario::alreadyProcessed422:
        return {422, R"({"message":"File already processed"})"};
      // Status 200 with a result other than "0000": the failure stands only in the body, so a
      // client that looks at the HTTP status alone takes the upload for done.
      case TFakeScenario::invalidOpenId: return {200, R"({"result":"1001","message":"invalid openid"})"};
      case TFakeScenario::noUploadUrl: return {200, R"({"id":"u1"})"};
      default: return failureAnswer(scenario);
    }
    if (key == "suunto")
      return {200, QString(R"({"id":"u1","url":"http://127.0.0.1:%1/pf/suunto/blob/u1?sig=x"})")
                       .arg(state.port).toUtf8()};
    if (key == "coros") return {200, R"({"result":"0000","message":"OK"})"};
    if (key == "trainingpeaks") return {201, R"({"Id":1})"};
    return {201, R"({"id":1})"};
  }


  // ---- the planned workouts of the platforms --------------------------------------------
  // The first day a list request names (else today): the fake plans its
  // workouts on it and the day after.
  static QDate plannedFirstDay(const TFakeRequest& r) {
    // The names the platforms use for the start of the range are tried in turn, and the first one
    // present decides. Ten characters are kept, so 2025-01-01T00:00:00 is read as 2025-01-01.
    const QUrlQuery query(r.query);
    for (const char* name : {"startDate", "from", "start", "oldest", "start_date"})
      if (query.hasQueryItem(name))
        return QDate::fromString(query.queryItemValue(name, QUrl::FullyDecoded).left(10), Qt::ISODate);
    const qsizetype at = r.body.indexOf("\"fromTs\":");
    if (at >= 0) {
      // Cuts the number out between the nine characters of the key and the next comma, so another
      // member must follow it. For {"fromTs":1735689600000,"toTs":... this gives 2025-01-01,
      // counted in UTC so that the machine's time zone cannot shift the day.
      const QByteArray number = r.body.mid(at + 9, r.body.indexOf(',', at) - at - 9);
      return QDateTime::fromMSecsSinceEpoch(number.toLongLong(), QTimeZone::utc()).date();
    }
    return QDate::currentDate();
  }
  static QByteArray plannedJsonString(const QByteArray& text) {
    QByteArray quoted = text;
    // Backslashes must be doubled before the quotes are escaped; the other way round, the
    // backslashes just added for the quotes would be doubled too. Line breaks are not escaped, so
    // only text without them may be passed. The workouts built by plannedZwo have none.
    return '"' + quoted.replace('\\', "\\\\").replace('"', "\\\"") + '"';
  }
  // Endpoint names: "<key>List", "<key>Zones", "<key>Workout".
  std::optional<TFakeAnswer> plannedWorkouts(TFakeRequest& r, const QString& key, const QString& rest) {
    // Every planned-workout request is a GET but Today's Plan's search; the
    // uploads to the same hosts are POSTs.
    const bool search = key == "todaysplan" && rest.startsWith("/rest/users/activities/search/");
    // Goes on only for a GET that is not the search, or for the search sent with another method. A
    // GET to the search path and a POST to any other path make the two sides equal and are handed
    // back to uploadReceive.
    if ((r.method == "GET") == search) return std::nullopt;
    const QString endpoint = plannedEndpoint(key, rest);
    if (endpoint.isEmpty()) return std::nullopt;
    // A scripted failure comes first, then an answer fixed by setPlannedAnswer, and the built-in
    // data last. A test can thus fix an answer and still have the first request for it fail.
    const TFakeScenario scenario = state.take(key + endpoint);
    if (scenario != TFakeScenario::ok) return failureAnswer(scenario);
    const auto fixed = state.plannedAnswers.find(key + endpoint);
    if (fixed != state.plannedAnswers.end()) return TFakeAnswer{fixed->second.first, fixed->second.second};
    if (endpoint == "Zones") return TFakeAnswer{200, plannedZones(key, rest)};
    if (endpoint == "Workout") return plannedWorkout(r, key, rest);
    return TFakeAnswer{200, plannedList(r, key)};
  }
  static QString plannedEndpoint(const QString& key, const QString& rest) {
    // The first matching prefix wins, so a longer path must stand before a shorter one that begins
    // it. For intervals, /events/77 has to meet "/events/" (Workout) before "/events" (List), and
    // both before the athlete's own path (Zones). An entry placed in the wrong order would answer
    // with the wrong kind of data and take the wrong scenario.
    static const QMap<QString, QList<QPair<QString, QString>>> paths{
        {"todaysplan", {{"/rest/users/zones/getAll/ride", "Zones"}, {"/rest/users/activities/search/0/99", "List"},
                        {"/rest/workouts/download/power/zwo/", "Workout"}}},
        {"tredict", {{"/api/oauth/v2/zones/", "Zones"}, {"/api/oauth/v2/capacity/", "Zones"},
                     {"/api/oauth/v2/plannedTrainingList/", "List"}, {"/api/oauth/v2/plannedTraining/file/", "Workout"}}},
        {"intervals", {{"/api/v1/athlete/" + TFakePlatforms::kIntervalsAthlete + "/events/", "Workout"},
                       {"/api/v1/athlete/" + TFakePlatforms::kIntervalsAthlete + "/events", "List"},
                       {"/api/v1/athlete/" + TFakePlatforms::kIntervalsAthlete, "Zones"}}},
        {"speedville", {{"/api/ExternalClient/calendar", "List"}, {"/api/ExternalClient/", "Workout"}}},
        {"pushinglimits", {{"/api/oauth/get_zwo_files", "List"}, {"/api/oauth//get_running_zwo_files", "List"}}},
        {"2peak", {{"/v3/athlete/zones", "Zones"}, {"/v3/activities/spindora", "List"}}},
        {"finalsurge", {{"/API/v1/UpcomingWorkouts", "List"}, {"/API/v1/workout", "Workout"}}},
        {"trainerday", {{"/api/v1/calendar", "List"}}},
        {"athletica", {{"/api/v1/athletes/" + TFakePlatforms::kAthleticaId + "/zones", "Zones"},
                       {"/api/v1/athletes/" + TFakePlatforms::kAthleticaId + "/sessions/zwoExport", "List"}}},
        {"humango", {{"/workouts", "List"}}},
        {"xert", {{"/oauth/training_info", "Zones"}, {"/oauth/workouts", "List"}, {"/oauth/workout/", "Workout"}}}};
    for (const auto& [path, endpoint] : paths.value(key))
      if (rest.startsWith(path)) return endpoint;
    return {};
  }
  // The bodies differ in form from platform to platform, and each is kept in that platform's own
  // shape. Two tredict addresses lead here and share the scenario name tredictZones: a failure
  // scripted once hits whichever of the two is requested first.
  static QByteArray plannedZones(const QString& key, const QString& rest) {
    if (key == "todaysplan")
      return R"([{"type":"pwr","threshold":250,"zones":[{"min":0,"max":55,"name":"Recovery"},)"
             R"({"min":56,"max":75,"name":"Endurance"}]},{"type":"bpm","threshold":171,"zones":[)"
             R"({"min":0,"max":80,"name":"HR1"},{"min":81,"max":100,"name":"HR2"}]}])";
    if (key == "tredict")
      return rest.contains("capacity")
                 ? R"({"capacity":{"cycling":[{"timestamp":"2025-01-01T00:00:00.000Z","ftp":255,"hrMax":186}]}})"
                 : R"({"zones":{"cycling":{"heartrate":{"2025-01-01T00:00:00.000Z":[{"name":"HR1","to":130},)"
                   R"({"name":"HR2","to":186}]},"power":{"2025-01-01T00:00:00.000Z":[{"name":"Z1","to":143},)"
                   R"({"name":"Z2","to":195},{"name":"Z3","to":400}]}}}})";
    if (key == "intervals")
      return R"({"id":"i4711","sportSettings":[{"types":["Ride"],"ftp":245,"power_zones":[55,75,90,105,120,150,999],)"
             R"("power_zone_names":["Z1","Z2","Z3","Z4","Z5","Z6","Z7"],"max_hr":188,"hr_zones":[130,150,170,188],)"
             R"("hr_zone_names":["HR1","HR2","HR3","HR4"]}]})";
    if (key == "2peak")
      return R"({"Cycling":{"power":{"Z1":150,"Z2":200,"Z3":240},"heart_rate":{"Z1":130,"Z2":160,"Z3":190}}})";
    if (key == "athletica")
      return R"({"bike":[{"zone":"Z1","end":150,"heartRateEnd":130},{"zone":"Z2","end":210,"heartRateEnd":160},)"
             R"({"zone":"Z3","end":null,"heartRateEnd":null}]})";
    if (key == "xert") return R"({"success":true,"signature":{"ftp":250,"ltp":200},"wotd":{"workoutId":"climb-1"}})";
    return "{}";
  }
  // The line break inside the description is an ordinary literal between raw ones, because a raw
  // literal would keep \r\n as four visible characters. Since it holds real line breaks, this text
  // is sent as XML or in base64 and not through plannedJsonString.
  static inline const QByteArray kPlannedZwo =
      R"(<workout_file><name>Fake Tempo</name><description>line one)"
      "\r\n"
      R"(line two</description><sportType>bike</sportType><workout><SteadyState Duration="600" Power="0.75"/>)"
      R"(<SteadyState Duration="300" Power="0.5"/></workout></workout_file>)";
  // The number is written directly behind "0.", so 60 becomes Power="0.60". It must have two
  // digits: 5 would become 0.5, the same as 50.
  static QByteArray plannedZwo(const QByteArray& name, int watts) {
    return "<workout_file><name>" + name + "</name><sportType>bike</sportType><workout><SteadyState Duration=\"600\" "
           "Power=\"0." + QByteArray::number(watts) + "\"/></workout></workout_file>";
  }
  static QByteArray plannedGarmin(const QByteArray& name, int percent) {
    return R"({"workoutName":")" + name + R"(","sport":"CYCLING","steps":[{"type":"WorkoutStep","durationType":"TIME",)"
           R"("durationValue":600,"targetType":"POWER","targetValue":)" + QByteArray::number(percent) +
           R"(,"targetValueType":"PERCENT"}]})";
  }
  QByteArray plannedList(const TFakeRequest& r, const QString& key) const {
    // Works out the two days that the built-in lists use, so the workouts fall into the range the
    // client asked for. Several lists repeat a day, a title or an id on purpose of the client's
    // matching: the entries then differ only in their content, and code that tells them apart by
    // less will mix them up.
    const QDate d1 = plannedFirstDay(r);
    const QByteArray day1 = d1.toString(Qt::ISODate).toUtf8(), day2 = d1.addDays(1).toString(Qt::ISODate).toUtf8();
    if (key == "todaysplan") {
      // Midnight in UTC, the same clock by which plannedFirstDay reads fromTs, so the day asked
      // for and the day returned agree.
      const QByteArray ms = QByteArray::number(QDateTime(d1, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch());
      return R"([{"id":1,"workoutId":501,"name":"TD Tempo","startTs":)" + ms +
             R"(,"type":"ride","durationSecs":3600},{"id":2,"workoutId":502,"name":"TD Easy","startTs":)" + ms +
             R"(,"type":"ride","durationSecs":1800}])";
    }
    if (key == "tredict")
      return R"([{"id":"tr1","title":"TR Sweet Spot","date":")" + day1 +
             R"(","updatedAt":"2025-01-01T00:00:00Z","sportType":"cycling"},{"id":"tr2","title":"TR Easy","date":")" +
             day2 + R"(","updatedAt":"2025-01-01T00:00:00Z","sportType":"cycling"}])";
    if (key == "intervals")
      // The first one not yet ridden, the second paired with a ride.
      return R"([{"id":77,"name":"IT VO2","paired_activity_id":null,"updated":"2025-01-01T00:00:00Z","start_date_local":")" + day1 +
             R"(T00:00:00","type":"Ride","moving_time":3600,"workout_doc":{"steps":[{"duration":600}]}},)"
             R"({"id":78,"name":"IT HR","target":"HR","paired_activity_id":"i99","updated":"2025-01-01T00:00:00Z","start_date_local":")" + day2 +
             R"(T00:00:00","type":"Ride","moving_time":1800,"workout_doc":{"steps":[{"duration":600}]}}])";
    if (key == "speedville")
      return R"([{"trainingsessionId":"sv1","workoutName":"SV Climb","date":")" + day1 +
             R"(T06:00:00Z","level":3,"prio":1,"isDone":false}])";
    if (key == "pushinglimits") {
      // The code goes into the title and also into the name within the workout file, because both
      // are built from this one text. Without a library code the name is plain "PU One".
      const QByteArray one = state.libraryCode.isEmpty() ? QByteArray("PU One")
                                                         : "PU One [CODE:" + state.libraryCode.toUtf8() + "]";
      return R"([{"name":")" + one + R"(","date":")" + day1 +
             R"(T00:00:00Z","sport":"Bike","description":"Sweet spot\nkeep it steady","zwo":)" +
             plannedJsonString(plannedZwo(one, 60)) + R"(},{"name":"PU Two","date":")" + day1 +
             R"(T00:00:00Z","sport":"Bike","zwo":)" + plannedJsonString(plannedZwo("PU Two", 80)) + "}]";
    }
    if (key == "2peak") {
      // Two workouts of one day: the same id.
      QByteArray one = plannedGarmin("2P One", 60), two = plannedGarmin("2P Two", 80);
      // Takes off the closing brace so that a date can be added to the finished object; the line
      // below closes it again.
      one.chop(1);
      two.chop(1);
      return "[" + one + R"(,"date":")" + day1 + R"("},)" + two + R"(,"date":")" + day1 + R"("}])";
    }
    if (key == "finalsurge") {
      // The first workout names its file by a full address on this server, which plannedEndpoint
      // then recognises as Workout. The second has no such address and no structured workout. Both
      // are dated from the real current day, whatever range was requested.
      const QByteArray host = "http://127.0.0.1:" + QByteArray::number(state.port) + "/pf/finalsurge";
      return R"([{"WorkoutKey":"k1","json_fs_v1":")" + host + R"(/API/v1/workout?format=json&id=k1","WorkoutDate":")" +
             QDate::currentDate().toString(Qt::ISODate).toUtf8() +
             R"(","WorkoutTitle":"FS Over-Unders","WorkoutTypeName":"Rad","HasStructuredWorkout":true},)"
             R"({"WorkoutKey":"k2","WorkoutDate":")" + QDate::currentDate().addDays(1).toString(Qt::ISODate).toUtf8() +
             R"(","WorkoutTitle":"FS Run","WorkoutTypeName":"Laufen","HasStructuredWorkout":false}])";
    }
    if (key == "trainerday")
      return R"([{"date":")" + day1 + R"(","title":"TD Ramps","workoutType":"bike","segments":[[10,60,null]]},)"
             R"({"date":")" + day1 + R"(","title":"TD Ramps","workoutType":"bike","segments":[[10,90,null]]}])";
    if (key == "athletica")
      return R"([{"workout_date":")" + day1 + R"(","workout_name":"AT Base","planned_duration":3600,)"
             R"("workout_file_base64":")" + plannedZwo("AT One", 60).toBase64() +
             R"("},{"workout_date":")" + day1 + R"(","workout_name":"AT Base","planned_duration":3600,)"
             R"("workout_file_base64":")" + plannedZwo("AT Two", 80).toBase64() + R"("}])";
    if (key == "humango") {
      // The C locale keeps the names of day and month English on any machine, as in "Wed, 01 Jan
      // 2025 00:00:00 GMT".
      const QByteArray date = QLocale::c().toString(d1, "ddd, dd MMM yyyy").toUtf8() + " 00:00:00 GMT";
      auto record = [&date](int id, int watts) {
        return R"({"completed":false,"workout_id":)" + QByteArray::number(id) +
               R"(,"name":"HU Tempo","sport":"Bike","date":")" + date +
               R"(","duration":600,"workout":{"summary":{"name":"HU Tempo","zone_unit":"POWER","description":{}},)"
               R"("blocks":[{"type":"work","measurement_unit":"second","duration":600,"target_range":{"low":)" +
               QByteArray::number(watts) + R"(,"high":)" + QByteArray::number(watts) + "}}]}}";
      };
      return "[" + record(9, 150) + "," + record(10, 200) + "]";
    }
    if (key == "xert")
      return R"([{"_id":"x1","path":"climb-1","name":"Xert Climb","updated_at":"2025-01-01T00:00:00Z",)"
             R"("advisorScore":3.2,"selected":true,"adu":1800},{"_id":"x2","path":"flat-2","name":"Xert Flat",)"
             R"("updated_at":"2025-01-01T00:00:00Z","advisorScore":4.1,"selected":false,"adu":1200}])";
    return "[]";
  }
  TFakeAnswer plannedWorkout(const TFakeRequest& r, const QString& key, const QString& rest) const {
    if (key == "todaysplan") return {200, kPlannedZwo, "application/xml"};
    if (key == "tredict") return {200, plannedGarmin("TR Sweet Spot", 88)};
    if (key == "intervals") {
      // The same workout comes in two formats: the ending /download.json gives JSON steps, any
      // other address the XML file.
      if (rest.endsWith("/download.json"))
        return {200, R"({"description":"IT","target":"POWER","steps":[{"duration":600,"power":{"units":"%ftp","value":75}}]})"};
      return {200, kPlannedZwo, "application/xml"};
    }
    if (key == "speedville")
      return {200, R"({"fileName":"sv1.zwo","fileContents":")" + kPlannedZwo.toBase64() + "\"}"};
    if (key == "finalsurge")
      return {200, R"({"workoutName":"FS Over-Unders","steps":[{"type":"WorkoutStep","durationType":"TIME",)"
                   R"("durationValue":600,"primaryTargetType":"POWER","primaryTargetValue":180}]})"};
    if (key == "xert")
      return {200, R"({"success":true,"steps":2,"workout":{"_id":"5f1","name":"Xert Climb","workout":[)"
                   R"({"_id":"a","name":"Warm-up","power_start":125,"power_end":200,"duration":600},)"
                   R"({"_id":"b","name":"Climb","power_start":250,"power_end":250,"duration":1200}]}})"};
    Q_UNUSED(r);
    return {404, R"({"message":"Record Not Found"})"};
  }

  TFakePlatforms::TState& state;
};

// Returns only when the server listens or has failed to. The thread sets loop and the port before
// it fulfils the promise, so both can be read once port.get() returns; that wait also keeps the
// local promise alive while the thread still uses it by reference. With wanted 0 the system picks
// a free port.
TFakePlatforms::TFakePlatforms(quint16 wanted) : state(std::make_shared<TState>()) {
  std::promise<quint16> started;
  std::future<quint16> port = started.get_future();
  thread = std::thread([this, &started, wanted] {
    // The event loop and the server are created inside the thread because Qt objects belong to the
    // thread that makes them; their events are then handled here and not in the test's thread.
    // They are also destroyed here, the server before the loop.
    QEventLoop events;
    TFakePlatformServer server(*state);
    auto* tcp = new QTcpServer(&server);
    quint16 listening = 0;
    if (tcp->listen(QHostAddress::LocalHost, wanted)) {
      server.bind(tcp);
      listening = tcp->serverPort();
    }
    {
      std::lock_guard guard(state->lock);
      state->port = listening;
    }
    loop = &events;
    started.set_value(listening);
    // When listening failed the loop is not entered and the thread ends at once; port_ is then 0.
    if (listening != 0) events.exec();
  });
  port_ = port.get();
}

TFakePlatforms::~TFakePlatforms() {
  // With port 0 the thread's loop is already gone, so nothing may be sent to it. Otherwise quit is
  // queued rather than called: it then runs in the server's thread, and it also works when exec()
  // has not quite begun, where a direct call would be lost.
  if (port_ != 0)
    QMetaObject::invokeMethod(static_cast<QEventLoop*>(loop), "quit", Qt::QueuedConnection);
  // Needed in both cases, as destroying a std::thread that was not joined ends the program. It
  // also makes sure that no handler uses the state any more when the members are destroyed.
  thread.join();
}

// Points the program's platform addresses at this server. The prefixes must agree with those in
// route(): none for strava, /tp for trainingpeaks and /pf/<key> for the rest. The port is part of
// the addresses, so they are valid for this object only.
TPlatformEndpoints TFakePlatforms::endpoints() const {
  TPlatformEndpoints e;
  e.redirect = base() + "/redirect/";
  e.redirect2 = base() + "/redirect2/";
  e.platforms.insert("strava", {base(), base(), base() + "/web/strava", kClientId, kClientSecret});
  e.platforms.insert("trainingpeaks", {base() + "/tp", base() + "/tp", base() + "/web/tp", kClientId, kClientSecret});
  for (const QString& key : uploadPlatforms()) {
    if (key == "trainingpeaks") continue;  // shares the "/tp" platform above
    const QString host = base() + "/pf/" + key;
    TPlatformHosts hosts{host, host, host, kClientId, kClientSecret};
    if (key == "tredict") {
      // Two platforms get their secret in scrambled form, made with the key that TPlatformUpload
      // declares. For tredict it is the base64 text of "id:secret", for intervals the secret
      // alone.
      hosts.clientSecret = scrambleToHex(
          QString::fromLatin1((kClientId + ":" + kClientSecret).toUtf8().toBase64()),
          TPlatformUpload::kScrambleKey);
      hosts.tokenKey = "tkKEY123";
      hosts.uploadKey = "upKEY456";
    }
    if (key == "intervals") hosts.clientSecret = scrambleToHex(kClientSecret, TPlatformUpload::kScrambleKey);
    if (key == "suunto") hosts.subscriptionKey = "00112233445566778899aabbccddeeff";
    e.platforms.insert(key, hosts);
  }
  // Platforms that only download planned workouts here.
  for (const TDownloadDescriptor& d : TPlannedPlatformDownload::descriptors()) {
    const QString key = QString::fromLatin1(d.config);
    // A platform that also uploads already has its entry from the loop above, perhaps with
    // additional keys; inserting it again would replace those with the plain one.
    if (e.platforms.contains(key)) continue;
    const QString host = base() + "/pf/" + key;
    e.platforms.insert(key, {host, host, host, kClientId, kClientSecret});
  }
  e.platforms.insert("garmin", {{}, {}, base() + "/web/garmin", {}, {}});
  e.platforms.insert("polar", {{}, {}, base() + "/web/polar", {}, {}});
  return e;
}

const QStringList& TFakePlatforms::uploadPlatforms() {
  // Built once at the first call, so the reference returned stays valid and the order is the same
  // each time. Descriptors without an upload kind are left out.
  static const QStringList keys = [] {
    QStringList list;
    for (const TUploadDescriptor& d : TPlatformUpload::descriptors())
      if (d.kind != TUploadDescriptor::TKind::none) list << QString::fromLatin1(d.config);
    return list;
  }();
  return keys;
}

// Replaces whatever was still queued for the endpoint and always ends the queue with ok. times 0
// therefore clears an earlier script. The name must be exactly the one the handler asks for, such
// as "upload", "tpList" or "xertWorkout"; a misspelt one is stored but never taken.
void TFakePlatforms::setScenario(const QString& endpoint, TFakeScenario scenario, int times) {
  std::lock_guard guard(state->lock);
  std::deque<TFakeScenario>& queue = state->scenarios[endpoint];
  queue.clear();
  for (int i = 0; i < times; ++i) queue.push_back(scenario);
  queue.push_back(TFakeScenario::ok);
}

// Gives a test a valid code without a browser. It is entered like one from the Allow page and can
// be spent once.
QString TFakePlatforms::issueCode() {
  std::lock_guard guard(state->lock);
  const QString code = state->newToken("code");
  state->codes.insert(code);
  return code;
}

// Makes a token known that this server did not issue, so a test can start from a stored login and
// go straight to the refresh.
void TFakePlatforms::acceptRefreshToken(const QString& token) {
  std::lock_guard guard(state->lock);
  state->refreshTokens.insert(token);
}

void TFakePlatforms::acceptBearer(const QString& bearer) {
  std::lock_guard guard(state->lock);
  state->bearers.insert(bearer);
}

void TFakePlatforms::setProcessingPolls(int polls) {
  std::lock_guard guard(state->lock);
  state->processingPolls = polls;
}

// Returns a copy made under the lock, so the caller can go through it while the server logs
// further requests.
QList<TFakeRequest> TFakePlatforms::requests() const {
  std::lock_guard guard(state->lock);
  return state->log;
}

QList<TFakeRequest> TFakePlatforms::requestsTo(const QString& pathStart) const {
  QList<TFakeRequest> found;
  // The lock is taken inside requests() and must not be held here as well, since the mutex is not
  // recursive. The path compared has no query and is still percent-encoded.
  for (const TFakeRequest& r : requests())
    if (r.path.startsWith(pathStart)) found << r;
  return found;
}

// Empties the log only. Queued scenarios, tokens, fixed answers and the count of upload ids carry
// on.
void TFakePlatforms::clearRequests() {
  std::lock_guard guard(state->lock);
  state->log.clear();
}

void TFakePlatforms::setTrainingPeaksList(const QByteArray& answer) {
  std::lock_guard guard(state->lock);
  state->tpList = answer;
}

void TFakePlatforms::setLibraryCode(const QString& code) {
  std::lock_guard guard(state->lock);
  state->libraryCode = code;
}

// The endpoint is the platform's key followed by List, Zones or Workout, as in "tredictList". The
// answer stays for all later requests until another call replaces it.
void TFakePlatforms::setPlannedAnswer(const QString& endpoint, int status, const QByteArray& body) {
  std::lock_guard guard(state->lock);
  state->plannedAnswers[endpoint] = {status, body};
}
