// The uploads to the platforms of the upload table against the fake
// platforms: one table over all of them (sign-in address, token requests
// in order, the upload request and the file it carries, read back by
// parsers we did not write), then the rows where a platform departs.

#include "fake_platforms.h"
#include "log_capture.h"
#include "../../support/test_paths.h"

#include "foundation/date_time.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/training/training.h"
#include "online/platforms/platform_upload.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// ---- independent readers of what the fake received ----------------------------------------

struct TUploadPart {
  // A plain field has an empty fileName and its text as UTF-8 in value; a file part has its raw
  // bytes there.
  QString name, fileName;
  QByteArray value;
};

// busboy's reading of a multipart body, or the error.
QList<TUploadPart> busboyParts(const TFakeRequest& request, QString* error) {
  QList<TUploadPart> parts;
  const QString dir = sourceDir() + "/tests/tools/multipart-check";
  // Looked for first, so that a machine without the checker gets the instruction to install it and
  // not an import error from node.
  if (!QFile::exists(dir + "/node_modules/busboy/package.json")) {
    *error = "multipart checker not installed: run `npm ci` in " + dir;
    return parts;
  }
  // The body may hold zero bytes and goes to node through a file. The directory is declared before
  // the process and so is removed after it, when the function returns.
  QTemporaryDir temp;
  QFile body(temp.filePath("body"));
  if (!body.open(QIODevice::WriteOnly) || body.write(request.body) < 0) {
    *error = "can't write the body";
    return parts;
  }
  // Closing writes out what QFile still buffers; node would otherwise read a shortened body.
  body.close();
  QProcess node;
  // The content type goes along because it carries the boundary, without which a multipart body
  // can't be split.
  node.start("node", {dir + "/multipart-check.mjs", QString::fromLatin1(request.contentType),
                      body.fileName()});
  // A node that can't be started, one that runs longer than a minute and one that reports an error
  // all end here.
  if (!node.waitForFinished(60000) || node.exitCode() != 0) {
    *error = "busboy: " + QString::fromUtf8(node.readAllStandardError());
    return parts;
  }
  for (const QJsonValue& v : QJsonDocument::fromJson(node.readAllStandardOutput()).array()) {
    const QJsonObject o = v.toObject();
    // The checker gives null as the filename of a plain field. File contents arrive as base64,
    // because a JSON string can't carry arbitrary bytes.
    const bool file = !o["filename"].isNull();
    parts << TUploadPart{o["name"].toString(), o["filename"].toString(),
                         file ? QByteArray::fromBase64(o["value"].toString().toLatin1())
                              : o["value"].toString().toUtf8()};
  }
  // Success is told by the empty error and not by the list, so callers test error before they look
  // at the parts.
  error->clear();
  return parts;
}

// jq's reading of a JSON body: the value at filter, or the error.
QString jqValue(const QByteArray& json, const QString& filter, bool* ok) {
  QProcess jq;
  // With -r a string comes without its quotes. With -e jq ends with a non-zero code when the
  // result is null or false, so a missing key shows up in ok.
  jq.start("jq", {"-r", "-e", filter});
  jq.write(json);
  // jq reads its input to the end, so without this it would wait until the timeout.
  jq.closeWriteChannel();
  *ok = jq.waitForFinished(30000) && jq.exitCode() == 0;
  // Trimming removes the line end that jq adds. White space at the ends of the value itself is
  // lost too, so this can't check for it.
  return QString::fromUtf8(jq.readAllStandardOutput()).trimmed();
}

// Order and repeated names are kept, since the rows compare the whole list and not a set.
QStringList uploadNames(const QList<TFakeField>& fields) {
  QStringList names;
  for (const TFakeField& f : fields) names << f.name;
  return names;
}

// ---- the fixture -----------------------------------------------------------------------------

class PlatformUploadTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on against a fake
    // that has no port.
    ASSERT_NE(fake.port(), 0);
    endpoints = fake.endpoints();
    auto owned = std::make_unique<TRider>();
    owned->riderID = "r1";
    owned->name = "Anna";
    owned->email = "anna@example.org";
    rider = riders.add(std::move(owned));
    training = std::make_shared<TTraining>(dir.filePath("ride.sptt"));
    training->riderID = "r1";
    // The quotes test the escaping in JSON and multipart bodies. The braces test the clean-up of
    // the title, which arrives with (2x) in place of {2x}.
    training->exercise = "Hill \"repeats\" {2x}";
    training->sportType = "Road";
    // The length is given because the bytes contain a zero: nine letters and signs plus three
    // bytes make 12. Without it the array would end at the zero.
    fitBytes = QByteArray("FIT-BYTES\x00\x01\x02", 12);
    writeFit(fitBytes);
    // The ports stand in for windows, browser and storage. They write down what the routine asks
    // for, so the tests can check messages, sign-ins and marks without a user.
    ports.failure = [this](const QString& text) { failures << text; };
    ports.showError = [this](const QString& text) { errors << text; };
    ports.showInfo = [this](const QString& text) { infos << text; };
    ports.signIn = [this](const QUrl& url, const QString& state, const QString& hint) {
      signIns << url;
      states << state;
      hints << hint;
    };
    ports.saveConnections = [this] { ++connectionSaves; };
    // Counts the call and reports success in one expression, as the counter is above zero after
    // the increment.
    ports.saveTraining = [this](TTraining&) { return ++trainingSaves > 0; };
    ports.markUploadButton = [this](const QString& tag, const QString&) { marks << tag; };
  }

  // Keeps file and fitBytes in step, as the table test compares the received file with fitBytes.
  // The file is closed when the function ends, before an upload can read it.
  void writeFit(const QByteArray& bytes) {
    QFile file(dir.filePath("ride.fit"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    fitBytes = bytes;
  }

  // bit must belong to the upload table, since the descriptor is handed on as a reference.
  // EXPECT_NE is used because gtest's ASSERT macros need a function that returns void.
  static const TUploadDescriptor& platform(qint64 bit) {
    const TUploadDescriptor* d = TPlatformUpload::descriptorOf(bit);
    EXPECT_NE(d, nullptr);
    return *d;
  }

  // Builds the job from the fixture's present state. Tests therefore change rider, training or
  // file first and call this afterwards. An empty code means that the rider hasn't come back from
  // a sign-in.
  TPlatformUploadJob job(qint64 bit, const QString& code = {}) {
    TPlatformUploadJob j;
    j.training = training;
    j.rider = rider;
    j.code = code;
    const TUploadDescriptor& d = platform(bit);
    // Some platforms prescribe the state; the others get a constant here, as these tests don't
    // send the browser's answer through the redirect check.
    j.state = d.fixedState ? QString(d.fixedState) : QString("st1");
    // The proof is made just for platforms that ask for one, such as Athletica, whose row expects
    // code_challenge in the sign-in and code_verifier in the exchange.
    if (d.proofKey) j.proof = TSignInProof::make();
    j.fitFile = dir.filePath("ride.fit");
    j.garminFitFile = dir.filePath("ride_garmin.fit");
    j.name = training->exercise;
    j.sportType = training->sportType;
    j.riderName = rider->name;
    j.email = rider->email;
    j.started = QDateTime(QDate(2025, 3, 3), QTime(8, 5));
    // 400 milliseconds short of an hour, so rounding and cutting off would give different seconds.
    j.durationMs = 3599600;
    // A copy taken now: a later change to the rider's set doesn't reach this job.
    j.riderPlatforms = rider->useTrainingDataPlatform;
    return j;
  }

  // Each call makes a new routine. What one run leaves for the next lies in the rider, the
  // training and the fake, which is how the tests follow a login over several uploads.
  TUploadOutcome runUpload(qint64 bit, const QString& code = {}) {
    TPlatformUpload routine(platform(bit), endpoints, riders, ports);
    return routine.run(job(bit, code));
  }

  // A login the fake knows: a refresh token and, when given, a valid bearer.
  void giveLogin(qint64 platformBit, bool validBearer) {
    const TPlatform p = platform(platformBit).platform;
    const QString refresh = "refresh-known";
    // The fake and the rider must know the same token, or the refresh would be refused.
    fake.acceptRefreshToken(refresh);
    rider->refreshToken(p) = refresh;
    if (validBearer) {
      fake.acceptBearer("bearer-known");
      // 3600 with 0 makes a bearer that is still valid. Without this branch the rider holds just a
      // refresh token, and the run has to refresh before it can upload.
      riders.setPlatformBearer(p, "bearer-known", 3600, 0, rider);
    }
  }

  // The fake serves TrainingPeaks below a prefix of its own and the others below their key. The
  // closing slash keeps a key from matching a longer one that starts alike.
  QList<TFakeRequest> toPlatform(const QString& key) const {
    return fake.requestsTo(key == "trainingpeaks" ? "/tp/" : "/pf/" + key + "/");
  }
  // The token requests, without the challenges Humango answers first.
  static QList<TFakeRequest> tokenRequests(const QList<TFakeRequest>& requests) {
    // Leaving out the 401 answers lets the tests count token requests alike for each platform,
    // with or without a challenge beforehand.
    QList<TFakeRequest> found;
    for (const TFakeRequest& r : requests)
      if (r.path.contains("token") && r.status != 401) found << r;
    return found;
  }

  QTemporaryDir dir;
  TFakePlatforms fake;
  TPlatformEndpoints endpoints;
  TRiderList riders;
  TRider* rider = nullptr;
  std::shared_ptr<TTraining> training;
  QByteArray fitBytes;
  TPlatformRunPorts ports;
  QStringList failures, errors, infos, hints, states, marks;
  QList<QUrl> signIns;
  int connectionSaves = 0, trainingSaves = 0;
};

// ---- one table over every platform -----------------------------------------------------------

enum class TBody { multipart, json, urlEncoded, octet, blob, none };

// One platform's expected traffic. The lists of query keys and fields are compared in order,
// whereas the header lists name those that must be present and allow others beside them.
struct TPlatformRow {
  qint64 bit;
  // The platform's folder in the fake's paths, from which toPlatform picks its requests.
  const char* key;
  QStringList authorizeKeys;   // the sign-in address' query keys in order
  QStringList exchange;        // code-exchange fields (Today's Plan: query keys)
  QStringList refresh;         // refresh fields; empty: no refresh
  QStringList tokenHeaders;    // headers the token requests carry
  // Compared with the end of the request's path, so the fake's prefix isn't written here.
  const char* uploadPath;      // the upload's path below the platform's host
  TBody body;
  QStringList uploadFields;    // in order; the file part's name among them
  // Names the part that holds the file and is empty for bodies that aren't multipart.
  const char* filePart;
  QStringList uploadHeaders;
};

// The test walks these rows and not the upload table itself, so a new platform needs a row of its
// own here. The list is built at the first call and then handed out by reference.
const QList<TPlatformRow>& platformRows() {
  static const QList<TPlatformRow> rows{
      {0x4, "trainingpeaks", {"response_type", "client_id", "scope", "redirect_uri", "state"},
       {"client_id", "grant_type", "code", "redirect_uri", "client_secret"},
       {"client_id", "client_secret", "grant_type", "refresh_token"}, {},
       "/v3/file", TBody::json, {}, "", {"accept"}},
      {0x20, "todaysplan", {"client_id", "response_type", "scope", "redirect_uri", "state"},
       {"grant_type", "client_id", "client_secret", "redirect_uri", "code"},
       {"username", "refresh_token", "grant_type", "client_id", "client_secret"},
       {"tp-nodecorate"}, "/rest/files/upload", TBody::multipart,
       {"attachment", "filename", "json"}, "attachment", {"tp-nodecorate", "api-key"}},
      {0x40, "tredict", {"client_id", "state"}, {"grant_type", "code"},
       {"grant_type", "refresh_token"}, {"authorization", "accept"},
       "/api/oauth/v2/activity/upload/upKEY456", TBody::multipart,
       {"file", "filename", "name", "notes"}, "file", {"accept-encoding"}},
      {0x80, "intervals", {"client_id", "redirect_uri", "scope", "state"},
       {"client_id", "client_secret", "code"}, {}, {},
       "/api/v1/athlete/i4711/activities", TBody::multipart, {"file", "name", "description"},
       "file", {"accept"}},
      {0x200, "speedville", {"ReturnUrl"},
       {"client_id", "client_secret", "grant_type", "scopes", "code", "redirect_uri"},
       {"client_id", "client_secret", "grant_type", "refresh_token"}, {}, "", TBody::none, {}, "", {}},
      {0x400, "runalyze", {"response_type", "client_id", "redirect_uri", "state"},
       {"client_id", "client_secret", "grant_type", "code", "redirect_uri"},
       {"client_id", "client_secret", "grant_type", "refresh_token"}, {},
       "/api/v1/activities/uploads", TBody::multipart, {"file", "title", "note"}, "file", {}},
      {0x800, "pushinglimits", {},
       {"grant_type", "code", "redirect_uri", "client_id", "client_secret"},
       {"grant_type", "refresh_token", "client_id", "client_secret"}, {},
       "/api/oauth/upload_single_fit_file", TBody::multipart, {"activityName", "file"}, "file", {}},
      {0x1000, "2peak", {"client_id", "redirect_uri", "response_type", "state"},
       {"grant_type", "code", "redirect_uri", "client_id", "client_secret"},
       {"grant_type", "refresh_token", "redirect_uri", "client_id", "client_secret"}, {},
       "/v3/uploads", TBody::multipart, {"type", "startdate", "duration", "file"}, "file", {}},
      {0x2000, "suunto", {"response_type", "client_id", "redirect_uri", "state"},
       {"client_id", "client_secret", "grant_type", "code", "redirect_uri"},
       {"client_id", "client_secret", "grant_type", "refresh_token", "redirect_uri"}, {},
       "/v2/upload/", TBody::blob, {}, "", {"ocp-apim-subscription-key"}},
      {0x4000, "finalsurge", {"client-id", "redirect-uri", "state"},
       {"client-id", "client-secret", "code"}, {}, {},
       "//API/v1/uploads", TBody::multipart, {"workout-title", "workout-description", "file"},
       "file", {"client-id"}},
      {0x10000, "athletica",
       {"client_id", "redirect_uri", "response_type", "scope", "state", "code_challenge",
        "code_challenge_method"},
       {"grant_type", "client_id", "redirect_uri", "code_verifier", "code"},
       {"grant_type", "client_id", "refresh_token"}, {},
       "/api/v1/athletes/57/sessions/logFiles", TBody::multipart, {"id", "serviceName", "file"},
       "file", {"accept"}},
      {0x20000, "wahoo", {"client_id", "redirect_uri", "scope", "response_type", "state"},
       {"grant_type", "code", "redirect_uri", "client_id", "client_secret"},
       {"grant_type", "refresh_token", "redirect_uri", "client_id", "client_secret"}, {},
       "/v1/workout_file_uploads", TBody::urlEncoded,
       {"workout_file_upload[file]", "workout_file_upload[workout_name]",
        "workout_file_upload[filename]"}, "", {}},
      {0x40000, "coros", {"client_id", "redirect_uri", "state", "response_type"},
       {"grant_type", "code", "redirect_uri", "client_id", "client_secret"},
       {"grant_type", "refresh_token", "client_id", "client_secret"}, {},
       "/coros/file/upload", TBody::multipart, {"openId", "fileType", "name", "sportFile"},
       "sportFile", {"token"}},
      {0x80000, "humango", {"client_id", "response_type", "scope", "redirect_uri", "state"},
       {"grant_type", "scope", "code", "redirect_uri"},
       {"grant_type", "refresh_token", "scope", "redirect_uri"}, {"authorization"},
       "/activities", TBody::octet, {}, "", {"accept"}},
      {0x100000, "xert", {"client_id", "response_type", "redirect_uri", "state"},
       {"client_id", "client_secret", "grant_type", "code", "redirect_uri"},
       {"client_id", "client_secret", "grant_type", "refresh_token", "redirect_uri"}, {},
       "/oauth/upload", TBody::multipart, {"name", "file"}, "file", {}},
      {0x200000, "mapmytracks", {"client_id", "redirect_uri", "response_type", "state"},
       {"grant_type", "code", "redirect_uri", "client_id", "client_secret"},
       {"grant_type", "refresh_token", "redirect_uri", "client_id", "client_secret"}, {},
       "/api3/uploadActivity", TBody::multipart, {"status", "activity_name", "file"}, "file", {}},
  };
  return rows;
}

// Keys come back in the order of the address and a repeated key appears twice, so a doubled
// parameter fails the comparison.
QStringList uploadQueryKeys(const QString& query) {
  QStringList keys;
  for (const auto& item : QUrlQuery(query).queryItems()) keys << item.first;
  return keys;
}

TEST_F(PlatformUploadTest, EveryPlatformSignsInExchangesRefreshesAndSendsTheFit) {
  // The rows share one rider, training and fake. What an earlier platform left behind is cleared
  // at the top, or its requests, marks and ids would be counted for the next one.
  for (const TPlatformRow& row : platformRows()) {
    SCOPED_TRACE(row.key);
    const TUploadDescriptor& d = platform(row.bit);
    rider->useTrainingDataPlatform = row.bit;
    training->uploadedToPlatform = 0;
    failures.clear();
    infos.clear();
    marks.clear();
    signIns.clear();
    fake.clearRequests();
    // These ids belong to the login but aren't touched by the two token setters below. They are
    // emptied so that COROS and Athletica have to obtain them during this run.
    rider->corosOpenId.clear();
    rider->athleticaAthletId.clear();
    // Without refresh token and bearer the first run has nothing to log in with and must start a
    // sign-in.
    riders.setPlatformRefreshToken(d.platform, {}, rider);
    riders.setPlatformBearer(d.platform, {}, 0, 0, rider);

    // Without a login: the sign-in, nothing sent.
    EXPECT_EQ(runUpload(row.bit), TUploadOutcome::signInStarted);
    // Fatal, because signIns[0] is read next. An ASSERT ends the whole test, so the rows after a
    // failing one aren't run.
    ASSERT_EQ(signIns.size(), 1);
    EXPECT_TRUE(fake.requests().isEmpty());
    EXPECT_EQ(uploadQueryKeys(signIns[0].query(QUrl::FullyEncoded)), row.authorizeKeys)
        << signIns[0].toString().toStdString();
    // hints isn't cleared between rows, hence the last entry and not the first.
    EXPECT_TRUE(hints.last().startsWith("Anna, you have to log in to "));

    // With the code: exchange, then the upload.
    const TUploadOutcome outcome = runUpload(row.bit, fake.issueCode());
    const QList<TFakeRequest> sent = toPlatform(row.key);
    const QList<TFakeRequest> tokens = tokenRequests(sent);
    ASSERT_GE(tokens.size(), 1);
    const TFakeRequest& exchange = tokens[0];
    EXPECT_EQ(exchange.status, 200) << exchange.body.toStdString();
    // Where the descriptor says that the token request travels in the query, the keys are read
    // from the address; otherwise they are the fields of the body.
    EXPECT_EQ(d.tokenForm == TUploadDescriptor::TTokenForm::query ? uploadQueryKeys(exchange.query)
                                                                  : uploadNames(exchange.fields),
              row.exchange);
    for (const QString& header : row.tokenHeaders)
      EXPECT_TRUE(exchange.headers.contains(header.toUtf8())) << header.toStdString();
    if (row.body == TBody::none) {
      // SpeedVille: its notice, nothing sent, nothing marked.
      EXPECT_EQ(outcome, TUploadOutcome::stopped);
      ASSERT_EQ(infos.size(), 1);
      EXPECT_TRUE(infos[0].startsWith("In Work:"));
      EXPECT_EQ(training->uploadedToPlatform, 0);
    } else {
      EXPECT_EQ(outcome, TUploadOutcome::done) << failures.join("|").toStdString();
      EXPECT_EQ(training->uploadedToPlatform, row.bit);
      // The rider has this one platform, so its upload completes the set and the button is marked
      // with its tag.
      EXPECT_EQ(marks, QStringList{QString(d.tag)});
      QList<TFakeRequest> uploads;
      // Look-ups and token requests went to the same platform. Path and method single out the
      // upload, and exactly one is expected, so a silent second try would fail.
      for (const TFakeRequest& r : sent)
        if (r.path.endsWith(row.uploadPath) && r.method == "POST") uploads << r;
      ASSERT_EQ(uploads.size(), 1) << row.uploadPath;
      const TFakeRequest& up = uploads[0];
      EXPECT_TRUE(up.contractError.isEmpty()) << up.contractError.toStdString();
      for (const QString& header : row.uploadHeaders)
        EXPECT_TRUE(up.headers.contains(header.toUtf8())) << header.toStdString();
      // Each body form puts the file back together here in its own way, so one comparison after
      // the switch serves them all.
      QByteArray received;
      switch (row.body) {
        case TBody::multipart: {
          QString error;
          const QList<TUploadPart> parts = busboyParts(up, &error);
          ASSERT_TRUE(error.isEmpty()) << error.toStdString();
          QStringList names;
          for (const TUploadPart& part : parts) {
            names << part.name;
            if (part.name == row.filePart) {
              // The bytes are taken from the named file part, while the list of names covers the
              // plain fields too, and in their order.
              received = part.value;
              EXPECT_EQ(part.fileName, "ride.fit");
            }
          }
          EXPECT_EQ(names, row.uploadFields);
          break;
        }
        case TBody::json: {
          bool ok = false;
          // The file travels as base64 in the field Data, and decoding it gives the bytes to
          // compare.
          received = QByteArray::fromBase64(jqValue(up.body, ".Data", &ok).toLatin1());
          EXPECT_TRUE(ok) << up.body.toStdString();
          EXPECT_EQ(jqValue(up.body, ".Title", &ok), "Hill \"repeats\" (2x)");
          // The ride started at 08:05, yet the day is sent with midnight as its time.
          EXPECT_EQ(jqValue(up.body, ".WorkoutDay", &ok), "2025-03-03T00:00:00");
          // keys_unsorted keeps the order of the body; jq's plain keys would sort the names and
          // hide a change in order.
          EXPECT_EQ(jqValue(up.body, "keys_unsorted | join(\",\")", &ok),
                    "UploadClient,Filename,Data,WorkoutDay,StartTime,SetWorkoutPublic,Title,Type");
          break;
        }
        case TBody::urlEncoded: {
          EXPECT_EQ(uploadNames(up.fields), row.uploadFields);
          const QByteArray value = up.field("workout_file_upload[file]")->value;
          ASSERT_TRUE(value.startsWith("data:application/vnd.fit;base64,"));
          // 32 is the length of the prefix checked above: 5 for "data:", 19 for the media type and
          // 8 for ";base64,". fromBase64 skips the line ends inside the text.
          received = QByteArray::fromBase64(value.mid(32));
          break;
        }
        case TBody::octet:
          EXPECT_EQ(up.contentType, "application/octet-stream");
          EXPECT_EQ(up.query, "file_type=fit");
          received = up.body;
          break;
        case TBody::blob: {
          bool ok = false;
          EXPECT_EQ(jqValue(up.body, ".description", &ok), "Hill \"repeats\" (2x)");
          EXPECT_TRUE(ok) << up.body.toStdString();
          // Suunto takes the upload in two steps. The request checked so far carries the
          // description, and the file follows as the bare body of a second request to the blob
          // address.
          const QList<TFakeRequest> blobs = fake.requestsTo("/pf/suunto/blob/");
          ASSERT_EQ(blobs.size(), 1);
          EXPECT_TRUE(blobs[0].contractError.isEmpty()) << blobs[0].contractError.toStdString();
          received = blobs[0].body;
          break;
        }
        // Can't be reached, as bodies of this kind took the branch above; it makes the switch name
        // each value of the enumeration.
        case TBody::none: break;
      }
      // Compares with what writeFit put on the disk, so base64, multipart and raw bodies must all
      // deliver the file unchanged.
      EXPECT_EQ(received, fitBytes);
    }

    // An expired bearer: the refresh in its fields' order, then the upload again.
    if (row.refresh.isEmpty()) continue;
    // The first upload set this bit. It is taken back so that the second run has something to do
    // and its mark can be told from the old one.
    training->uploadedToPlatform = 0;
    fake.clearRequests();
    QString refreshToken;
    {
      // The token is copied under the riders' lock, and the inner block releases the lock before
      // the bearer is changed below.
      TRiderGuard guard(TRiderLock::mutex());
      refreshToken = rider->refreshToken(d.platform);
    }
    ASSERT_FALSE(refreshToken.isEmpty());
    // Keeps the bearer's text but makes it expired: a lifetime of 0 with the time 1.0, which as a
    // day count lies far in the past. The refresh token stays, so the run can renew the login
    // without a sign-in.
    riders.setPlatformBearer(d.platform, rider->bearer(d.platform), 0, 1.0, rider);
    runUpload(row.bit);
    const QList<TFakeRequest> refreshes = tokenRequests(toPlatform(row.key));
    // One refresh has to be enough. A second would mean that the new bearer was not accepted or
    // not stored.
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(d.tokenForm == TUploadDescriptor::TTokenForm::query ? uploadQueryKeys(refreshes[0].query)
                                                                  : uploadNames(refreshes[0].fields),
              row.refresh);
    EXPECT_EQ(refreshes[0].status, 200) << refreshes[0].body.toStdString();
    // SpeedVille refreshes its login like the others but sends no file, so there is no mark to
    // expect.
    if (row.body != TBody::none) {
      EXPECT_EQ(training->uploadedToPlatform, row.bit);
    }
  }
}

// ---- where a platform departs ---------------------------------------------------------------

TEST_F(PlatformUploadTest, TrainingPeaksAnswer422MarksOnlyAnAlreadyProcessedFile) {
  // 0x2 is a second result still to be uploaded. The training gets its 0x4 bit, but the button
  // must wait until both are done.
  rider->useTrainingDataPlatform = 0x4 | 0x2;
  giveLogin(0x4, true);
  fake.setScenario("trainingpeaksUpload", TFakeScenario::alreadyProcessed422);
  EXPECT_EQ(runUpload(0x4), TUploadOutcome::done);
  EXPECT_EQ(training->uploadedToPlatform, 0x4);
  EXPECT_TRUE(marks.isEmpty()) << "the leaderboard's result is still to go";
  // Without this reset the bit from the first half would still stand, and the last check could not
  // show that the other 422 leaves the training unmarked.
  training->uploadedToPlatform = 0;
  fake.setScenario("trainingpeaksUpload", TFakeScenario::unprocessable422);
  EXPECT_EQ(runUpload(0x4), TUploadOutcome::failed);
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].startsWith("TrainingPeaks-Upload not successful: 422 - "));
  EXPECT_EQ(training->uploadedToPlatform, 0);
}

TEST_F(PlatformUploadTest, TodaysPlanCompressesAboveOneHundredThousandBytes) {
  giveLogin(0x20, true);
  // The two sizes lie on either side of the limit: exactly 100,000 bytes still go as they are, and
  // one byte more is compressed.
  const struct {
    int size;
    bool gzipped;
  } cases[] = {{100000, false}, {100001, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    QByteArray bytes(c.size, '\0');
    // A pattern of changing values from 0 to 250, so that lost or displaced bytes show. The
    // largest product is about 792 million and fits into an int.
    for (int i = 0; i < c.size; ++i) bytes[i] = char((i * 7919) % 251);
    writeFit(bytes);
    // A compressed file left by an earlier pass must not pass for the one this upload makes.
    QFile::remove(dir.filePath("ride.fit.gz"));
    training->uploadedToPlatform = 0;
    fake.clearRequests();
    ASSERT_EQ(runUpload(0x20), TUploadOutcome::done);
    const QList<TFakeRequest> uploads = fake.requestsTo("/pf/todaysplan/rest/files/upload");
    ASSERT_EQ(uploads.size(), 1);
    QString error;
    const QList<TUploadPart> parts = busboyParts(uploads[0], &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(parts.isEmpty());
    EXPECT_EQ(parts[0].fileName, c.gzipped ? "ride.fit.gz" : "ride.fit");
    if (!c.gzipped) {
      EXPECT_EQ(parts[0].value, bytes);
      continue;
    }
    // gunzip restores the file the platform got.
    QFile gz(dir.filePath("sent.fit.gz"));
    ASSERT_TRUE(gz.open(QIODevice::WriteOnly));
    gz.write(parts[0].value);
    gz.close();
    QProcess gunzip;
    // With -c the unpacked bytes go to standard output and can be compared directly, without a
    // further file.
    gunzip.start("gunzip", {"-c", gz.fileName()});
    ASSERT_TRUE(gunzip.waitForFinished(30000));
    EXPECT_EQ(gunzip.exitCode(), 0);
    EXPECT_EQ(gunzip.readAllStandardOutput(), bytes);
  }
}

TEST_F(PlatformUploadTest, WahooSendsTheFileAsBase64InLinesOf76) {
  giveLogin(0x20000, true);
  // 300 bytes make 400 base64 characters: five full lines of 76 and a last one of 20. That gives
  // both whole lines and a remainder.
  QByteArray bytes(300, '\0');
  // 31 is odd, so the first 256 steps run through each byte value once. The text therefore covers
  // zero bytes as well as those above 127.
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31);
  writeFit(bytes);
  ASSERT_EQ(runUpload(0x20000), TUploadOutcome::done);
  const QList<TFakeRequest> uploads = fake.requestsTo("/pf/wahoo/v1/workout_file_uploads");
  ASSERT_EQ(uploads.size(), 1);
  const QByteArray value = uploads[0].field("workout_file_upload[file]")->value;
  ASSERT_TRUE(value.startsWith("data:application/vnd.fit;base64,"));
  // Splitting at the line feed leaves the carriage return at the end of each full line, which is
  // why the loop expects 77 characters.
  const QList<QByteArray> lines = value.mid(32).split('\n');
  ASSERT_GT(lines.size(), 1);
  // The last line is left out, because it may be shorter and has no line end.
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), 77) << i;  // 76 and the carriage return
    EXPECT_TRUE(lines[i].endsWith('\r'));
  }
  // The standard alphabet, padded, and the file back whole (the base64 tool decodes it).
  QProcess base64;
  base64.start("base64", {"-d", "-i"});
  base64.write(value.mid(32));
  base64.closeWriteChannel();
  ASSERT_TRUE(base64.waitForFinished(30000));
  EXPECT_EQ(base64.readAllStandardOutput(), bytes);
}

TEST_F(PlatformUploadTest, TodaysPlanValidBearerWithoutEmailSendsNoTokenRequest) {
  // The refresh request carries the rider's e-mail as username, but a bearer that is still valid
  // needs no refresh. The upload must therefore work without the e-mail.
  rider->email.clear();
  fake.acceptBearer("bearer-known");
  riders.setTodaysPlanBearer("bearer-known", 3600, 0, rider);
  EXPECT_EQ(runUpload(0x20), TUploadOutcome::done);
  EXPECT_TRUE(tokenRequests(fake.requests()).isEmpty());
  // Expired and no e-mail: the refresh can't name the rider, so the sign-in.
  training->uploadedToPlatform = 0;
  // With a refresh token in place, the missing e-mail is the one thing that stands in the way of a
  // refresh.
  rider->todaysplanPlatformRefreshToken = "refresh-known";
  riders.setTodaysPlanBearer("bearer-known", 0, 1.0, rider);
  EXPECT_EQ(runUpload(0x20), TUploadOutcome::signInStarted);
}

TEST_F(PlatformUploadTest, LoginRefusedOnUploadEndsInOneSignInWithoutErrorQuestion) {
  // Intervals, Wahoo and MapMyTracks: 403 clears the login and signs in once.
  for (qint64 platformBit : {qint64(0x80), qint64(0x20000), qint64(0x200000)}) {
    SCOPED_TRACE(platformBit);
    const TUploadDescriptor& d = platform(platformBit);
    signIns.clear();
    failures.clear();
    giveLogin(platformBit, true);
    // The Intervals upload path contains the athlete's id. giveLogin goes around the code exchange
    // that would have supplied it, so it is set by hand.
    if (platformBit == 0x80) riders.setIntervalsAthletToken("i4711", rider);
    fake.setScenario(QString(d.config) + "Upload", TFakeScenario::forbidden403);
    EXPECT_EQ(runUpload(platformBit), TUploadOutcome::signInStarted);
    EXPECT_EQ(signIns.size(), 1);
    EXPECT_TRUE(failures.isEmpty());
    // Refresh token and bearer both go. A refresh token left behind would lead the next upload
    // into a refresh and not to the sign-in.
    EXPECT_TRUE(rider->refreshToken(d.platform).isEmpty());
    EXPECT_TRUE(rider->getPlatformBearer(d.platform).isEmpty());
  }
}

TEST_F(PlatformUploadTest, RefreshAnswerWithoutRefreshTokenKeepsTheStoredOne) {
  // Without a bearer the run has to refresh first, which brings the answer without a refresh token
  // into play.
  giveLogin(0x40, false);
  fake.setScenario("tredictRefresh", TFakeScenario::noRefreshToken);
  EXPECT_EQ(runUpload(0x40), TUploadOutcome::done);
  // Were the stored token overwritten with the missing one, this upload would still succeed and
  // the next expired bearer would force a new sign-in.
  EXPECT_EQ(rider->tredictPlatformRefreshToken, "refresh-known");
  // The Basic credential was made from the scrambled configuration value.
  const QList<TFakeRequest> tokens = tokenRequests(fake.requests());
  ASSERT_EQ(tokens.size(), 1);
  EXPECT_EQ(tokens[0].headers.value("authorization"),
            "Basic " + (TFakePlatforms::kClientId + ":" + TFakePlatforms::kClientSecret).toUtf8().toBase64());
}

TEST_F(PlatformUploadTest, TokenLifetimesFollowEachPlatformsAnswer) {
  const TDateTime start = TDateTimeUtils::encodeDateTime(2025, 3, 3, 8, 0, 0, 0);
  // A standing clock lets the lifetimes be checked against an exact start. It is set for the whole
  // program, so the test gives it back at the end.
  TRiderClock::set([start] { return start; });
  // Final Surge: 3,650 days, and its path keeps both slashes.
  EXPECT_EQ(runUpload(0x4000, fake.issueCode()), TUploadOutcome::done);
  // Times count in days, so the tolerance of 0.001 is about 86 seconds.
  EXPECT_NEAR(rider->finalSurgePlatformBearerLifetime - start, 3650.0, 0.001);
  EXPECT_EQ(fake.requestsTo("/pf/finalsurge//API/v1/uploads").size(), 1);
  // PushingLimits without "accessTokenExpiresAt": this upload goes, the next refreshes.
  fake.setScenario("pushinglimitsToken", TFakeScenario::noExpiry);
  EXPECT_EQ(runUpload(0x800, fake.issueCode()), TUploadOutcome::done);
  // No expiry was answered, so the getter gives no bearer although this upload went through with
  // it. The next run then sends exactly one token request.
  EXPECT_TRUE(rider->getPushingLimitsBearer().isEmpty());
  training->uploadedToPlatform = 0;
  fake.clearRequests();
  EXPECT_EQ(runUpload(0x800), TUploadOutcome::done);
  EXPECT_EQ(tokenRequests(fake.requests()).size(), 1);
  // Intervals: a lifetime beyond 32 bits of milliseconds stays in the future.
  EXPECT_EQ(runUpload(0x80, fake.issueCode()), TUploadOutcome::done);
  // 24,000 days are about 2.07 million million milliseconds, while 32 bits end after about 50
  // days. A lifetime cut to 32 bits would fall far below this limit.
  EXPECT_GT(rider->intervalsPlatformBearerLifeTime - start, 24000.0);
  EXPECT_EQ(rider->intervalsAthletToken, TFakePlatforms::kIntervalsAthlete);
  TRiderClock::set({});
}

TEST_F(PlatformUploadTest, CorosRefreshOkExtendsTheStoredBearerAndInvalidOpenIdSignsIn) {
  const TDateTime start = TDateTimeUtils::encodeDateTime(2025, 3, 3, 8, 0, 0, 0);
  TRiderClock::set([start] { return start; });
  giveLogin(0x40000, false);
  // giveLogin sets tokens but no open id, which the COROS upload sends as its first field.
  rider->corosOpenId = TFakePlatforms::kCorosOpenId;
  fake.acceptBearer("bearer-old");
  rider->corosPlatformBearer = "bearer-old";
  // One day before the standing clock, so the bearer is expired and the run has to refresh.
  rider->corosPlatformBearerLifetime = start - 1;
  fake.setScenario("corosRefresh", TFakeScenario::resultOk);
  EXPECT_EQ(runUpload(0x40000), TUploadOutcome::done);
  // The refresh answer confirms without bringing a new bearer. The old text has to stay, with a
  // lifetime of 30 days counted from now.
  EXPECT_EQ(rider->corosPlatformBearer, "bearer-old");
  EXPECT_NEAR(rider->corosPlatformBearerLifetime - start, 30.0, 0.001);
  // "invalid openid": the id goes and the rider signs in (once) to get a new one.
  training->uploadedToPlatform = 0;
  fake.setScenario("corosUpload", TFakeScenario::invalidOpenId);
  EXPECT_EQ(runUpload(0x40000), TUploadOutcome::signInStarted);
  EXPECT_TRUE(rider->corosOpenId.isEmpty());
  EXPECT_EQ(signIns.size(), 1);
  // One upload for each of the two runs. The refused file isn't sent again before the rider has
  // signed in.
  EXPECT_EQ(fake.requestsTo("/pf/coros/coros/file/upload").size(), 2);
  TRiderClock::set({});
}

TEST_F(PlatformUploadTest, SuuntoWithoutUploadAddressIsAFailureNotASilence) {
  giveLogin(0x2000, true);
  fake.setScenario("suuntoUpload", TFakeScenario::noUploadUrl);
  EXPECT_EQ(runUpload(0x2000), TUploadOutcome::failed);
  ASSERT_EQ(failures.size(), 1);
  // The status in the text is 200: the request itself succeeded, but an answer without an upload
  // address leaves nowhere to send the file and must count as a failure.
  EXPECT_TRUE(failures[0].startsWith("Suunto-Upload not successful: 200 - "));
  EXPECT_EQ(training->uploadedToPlatform, 0);
  EXPECT_TRUE(fake.requestsTo("/pf/suunto/blob/").isEmpty());
}

TEST_F(PlatformUploadTest, AthleticaRetriesARefusedLookUpOnceThenAsks) {
  // The login is valid but the athlete's id is still empty, so the run has to look it up before it
  // can form the upload path.
  giveLogin(0x10000, true);
  fake.setScenario("athleticaAthlete", TFakeScenario::forbidden403, 5);
  EXPECT_EQ(runUpload(0x10000), TUploadOutcome::stopped);
  // The first look-up and one repetition. The refusal then ends in a message and the outcome
  // stopped, without an upload.
  EXPECT_EQ(fake.requestsTo("/pf/athletica/api/v1/athlete").size(), 2);
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].startsWith("Athletica-Upload not successful: 403"));
  EXPECT_TRUE(rider->athleticaAthletId.isEmpty());
}

TEST_F(PlatformUploadTest, FieldTextsOfTheirOwn) {
  // RFC 7636, appendix B.
  EXPECT_EQ(TSignInProof::challengeOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const TSignInProof a = TSignInProof::make(), b = TSignInProof::make();
  EXPECT_NE(a.state, b.state);
  EXPECT_NE(a.verifier, b.verifier);
  // A SHA-256 digest has 32 bytes, which base64 without padding writes in 43 characters.
  EXPECT_EQ(a.challenge.size(), 43);
  // The id is made of the last digit of the year and two digits each for month, day, hour and
  // minute: 5, 03, 03, 08, 05. The leading zeros keep its length the same.
  EXPECT_EQ(TPlatformUpload::athleticaSessionId(QDateTime(QDate(2025, 3, 3), QTime(8, 5))),
            "503030805");
  // The offset is written without a colon, so 3600 seconds become +0100. UTC gives Z, and -9000
  // seconds, two and a half hours, become -0230.
  const QDateTime local(QDate(2024, 5, 1), QTime(10, 11, 12), QTimeZone(3600));
  EXPECT_EQ(TPlatformUpload::twoPeakStartDate(local), "2024-05-01T10:11:12+0100");
  EXPECT_EQ(TPlatformUpload::twoPeakStartDate(QDateTime(QDate(2024, 5, 1), QTime(10, 11, 12), Qt::UTC)),
            "2024-05-01T10:11:12Z");
  EXPECT_EQ(TPlatformUpload::twoPeakStartDate(QDateTime(QDate(2024, 5, 1), QTime(10, 11, 12),
                                                        QTimeZone(-9000))),
            "2024-05-01T10:11:12-0230");
  // Seconds are rounded, with halves going to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4,
  // while 3599.6 becomes 3600 and 0.999 becomes 1.
  const struct {
    qint64 ms;
    const char* seconds;
  } durations[] = {{3599600, "3600"}, {2500, "2"}, {3500, "4"}, {999, "1"}};
  for (const auto& d : durations) EXPECT_EQ(TPlatformUpload::twoPeakDuration(d.ms), d.seconds);
}

TEST_F(PlatformUploadTest, ABrokenTokenAnswerKeepsTheStoredLoginAndAsks) {
  // A passing trouble of the platform is no refusal of the login.
  giveLogin(0x100000, false);
  fake.setScenario("xertRefresh", TFakeScenario::error500);
  EXPECT_EQ(runUpload(0x100000), TUploadOutcome::failed);
  // Unlike the 403 cases, a 500 says nothing about the login itself. The token stays for a later
  // try, and the trouble is reported once.
  EXPECT_EQ(rider->xertPlatFormRefreshToken, "refresh-known");
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].startsWith("Xert-Communication not successful: 500"));
  EXPECT_EQ(training->uploadedToPlatform, 0);
}

}  // namespace
