/*
 * Runs upload, listing and deletion of workouts as chains of cloud requests in which each answer
 * starts the next. TStellarDSHandlers receives the component's events and picks a step by the
 * state the request was sent with. TCloudWorkouts registers those steps at construction and keeps
 * the progress between them in members such as toInsert, contentToInsert and contentDeleteList. An
 * upload writes the exercise row first, because the content rows carry its ID, then replaces the
 * content in batches. A listing reads exercise rows, then their content; a deletion removes the
 * content first. Screen output goes through optional ports.
 */
#include "online/cloud/cloud_workouts.h"

#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace {

using TState = TCSStellarDSTable;

const QString kExercisesTable = QStringLiteral("cloudExercises");
const QString kContentTable = QStringLiteral("cloudExercisesContent");

QString cloudError() { return translation::get(2068, "Can´t connect to Spindora-Cloud"); }
QString noNewWorkouts() {
  return translation::get(2086, "Search for your cloud-content") + ": " +
         translation::get(1247, "no new workouts found.");
}

// Each format has to fit the whole text, so "2024-01-05 10:20" fails the first and is read by the
// second. Text that fits none gives 0 as the date.
TDateTime readUploaded(const QString& text) {
  for (const char* format : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd"}) {
    const QDateTime dt = QDateTime::fromString(text.trimmed(), QString::fromLatin1(format));
    if (dt.isValid()) return TDateTimeUtils::fromQDateTime(dt);
  }
  return 0;
}

}  // namespace

// ---- texts -------------------------------------------------------------------------------

namespace TCloudWorkoutTexts {

// The position in texts is the content type that readContentsFound() switches on, so both must
// change together. contentOrder counts through all four texts without restarting: if the first
// text fills three chunks (0, 1, 2), the second begins at 3. An empty text adds no chunk. The
// owner's ID is left empty here, as a new upload has none yet; continueOnContent() fills it in.
std::vector<TExerciseContent> cutIntoChunks(const TCloudExercise& exercise) {
  std::vector<TExerciseContent> chunks;
  const QString* texts[] = {&exercise.sptxStr, &exercise.sptpStr, &exercise.dlstStr, &exercise.gpxStr};
  for (int type = 0; type < 4; ++type) {
    const QString& text = *texts[type];
    for (qsizetype from = 0; from < text.size(); from += kChunkLength)
      chunks.push_back({QString(), QString::number(type), text.mid(from, kChunkLength),
                        QString::number(chunks.size())});
  }
  return chunks;
}

QString normaliseGpx(QString text) {
  for (const char* value : {"version", "encoding", "standalone"}) {
    // Only the first match of each attribute is rewritten, from single to double quotes:
    // version='1.0' becomes version="1.0".
    const QRegularExpressionMatch m =
        QRegularExpression(QString::fromLatin1(value) + "='([^']*)'").match(text);
    if (m.hasMatch())
      text.replace(m.capturedStart(), m.capturedLength(),
                   QString::fromLatin1(value) + "=\"" + m.captured(1) + "\"");
  }
  // Every <extensions> block goes; one without its end stays as it is.
  for (;;) {
    const qsizetype start = text.indexOf("<extensions>");
    if (start < 0) break;
    // The end is searched from the start tag onwards, so a stray end tag further up is not paired
    // with it. Each round removes one block and shortens the text, which ends the loop.
    const qsizetype end = text.indexOf("</extensions>", start);
    if (end < 0) break;
    text.remove(start, end + qsizetype(QStringLiteral("</extensions>").size()) - start);
  }
  // Blank lines collapse here: two line markers with 1 to 11 blanks between them become one
  // marker. With 12 blanks between them they stay.
  for (int blanks = 1; blanks <= 11; ++blanks)
    text.replace(kCloudLineMarker + QString(blanks, ' ') + kCloudLineMarker, kCloudLineMarker);
  return text;
}

bool isGroupCode(const QString& key) { return key.size() == 5 && key.startsWith('q'); }

// Accepts a name only when it has no path part: "ride.gpx" passes, while "..", "a/b", "a\b" and
// "c:ride.gpx" do not.
bool isBareFileName(const QString& name) {
  if (name.isEmpty() || name == "." || name == "..") return false;
  return !name.contains('/') && !name.contains('\\') && !name.contains(':') && !name.contains(QChar(0));
}

// Takes the IDs off the front of the caller's list, so what remains in it is the work still to do.
// A list one longer than kDeleteBatch leaves one entry for the next call; an empty list gives an
// empty batch.
std::vector<qint64> takeDeleteBatch(QStringList& list) {
  std::vector<qint64> batch;
  while (!list.isEmpty() && int(batch.size()) < kDeleteBatch) batch.push_back(list.takeFirst().toLongLong());
  return batch;
}

}  // namespace TCloudWorkoutTexts

using namespace TCloudWorkoutTexts;

// ---- the event dispatch ------------------------------------------------------------------

TStellarDSHandlers::TStellarDSHandlers(TMyCloudHelper& cloud) : helper(cloud) {
  TCloudDataStoreEvents& e = helper.csStellarDS().events;
  e.onConnected = [](const TCloudResult&) { mlog::info("Connected csStellarDS: done"); };
  e.onRequestTestTokensResult = [this](const TCloudResult& r) { dispatch(TKind::testTokens, r); };
  e.onGetMetaData = [this](const TCloudResult& r) {
    if (!r.success) mlog::info("csStellarDSGetMetaData not successful: " + r.resultText);
    dispatch(TKind::metaData, r);
  };
  e.onQuery = [this](const TCloudResult& r) { dispatch(TKind::query, r); };
  e.onInsert = [this](const TCloudResult& r) {
    if (!r.success) mlog::info("csStellarDSInsert-Error: " + r.resultText);
    dispatch(TKind::insert, r);
  };
  e.onInsertAll = [this](const TCloudResult& r) { dispatch(TKind::insertAll, r); };
  // Deletes and list updates share one kind. A state that sends an update therefore continues in
  // its deleted step, or in deleteFailed when the update fails.
  const auto deleted = [this](const TCloudResult& r) { dispatch(TKind::deleted, r); };
  e.onDelete = deleted;
  e.onDeleteAll = deleted;
  e.onUpdateAll = deleted;
  e.onAccessDenied = [this](const TCloudResult& r) {
    mlog::info("csStellarDS accessDenied: " + r.resultText);
    dispatch(TKind::accessDenied, r);
  };
}

// The handlers set above capture this object, so they have to be gone from the component before it
// is.
TStellarDSHandlers::~TStellarDSHandlers() { helper.csStellarDS().events = {}; }

// Registering a state again replaces all its steps; they are not merged with the earlier ones.
void TStellarDSHandlers::registerState(TCSStellarDSTable state, TSteps s) { steps[int(state)] = std::move(s); }

// The state comes from the result, not from the component, whose value may have moved on since the
// request was sent. The kind and the success flag then choose one step of that state; testTokens
// and accessDenied have a single step each, as they report failures only.
void TStellarDSHandlers::dispatch(TKind kind, const TCloudResult& r) {
  const auto found = steps.find(r.state);
  const TSteps* s = found == steps.end() ? nullptr : &found->second;
  const TStep* step = nullptr;
  if (s) {
    switch (kind) {
      case TKind::metaData: step = r.success ? nullptr : &s->metaDataFailed; break;
      case TKind::query: step = r.success ? &s->query : &s->queryFailed; break;
      case TKind::insert: step = r.success ? &s->insert : &s->insertFailed; break;
      case TKind::insertAll: step = r.success ? &s->insertAll : &s->insertAllFailed; break;
      case TKind::deleted: step = r.success ? &s->deleted : &s->deleteFailed; break;
      case TKind::testTokens: step = &s->testTokensFailed; break;
      case TKind::accessDenied: step = &s->accessDenied; break;
    }
  }
  // A step that was not registered is an empty function and must not be called; it ends in the log
  // line below, like an unknown state.
  if (step && *step) return (*step)(r);
  // Successful metadata has no step of its own, so its absence is normal and not worth a log line.
  if (kind == TKind::metaData && r.success) return;
  mlog::info("csStellarDS: no step for state " + QString::number(r.state) + " (" + r.table + ")");
}

// ---- the flows ---------------------------------------------------------------------------

TCloudWorkouts::TCloudWorkouts(TMyCloudHelper& cloud, TStellarDSHandlers& dispatch, TCloudWorkoutPorts p)
    : helper(cloud), handlers(dispatch), ports(std::move(p)) {
  // The steps capture this object and have to be in place before the first request is answered.
  registerSteps();
}

// Both tests must pass: the helper's check of the character mix, and the pattern, which limits the
// characters over the whole key. The pattern also accepts an empty text; the minimum length is
// tested in checkUploadKeys().
bool TCloudWorkouts::keyMatchesRule(const QString& key) {
  static const QRegularExpression allowed("^[A-Za-z0-9_\\-+:() ]*$");
  return TStringUtils::checkForLowercaseUppercaseNumber(key) && allowed.match(key).hasMatch();
}

// Returns the first problem found, or an empty text when both keys will do. Lengths are tested
// before characters, and on the trimmed key, so nine characters and a blank are still too short.
QString TCloudWorkouts::checkUploadKeys(const QString& cloudKey, const QString& adminKey) {
  if (cloudKey.trimmed().size() < 10)
    return translation::get(2066, "You have to input a Cloud-Key with minimum 10 characters first to upload "
                                  "the current workout (minimum one lower case, one upper case and one "
                                  "number).");
  if (adminKey.trimmed().size() < 10)
    return translation::get(2082, "You have to input a Admin-Key with minimum 10 characters first to upload "
                                  "the current workout (minimum one lower case, one upper case and one "
                                  "number).");
  const QString rule = translation::get(2083, "Minimum one lower case, one upper case one number and beside "
                                              "the space only the following special characters _-+:() are "
                                              "allowed.");
  if (!keyMatchesRule(cloudKey.trimmed()))
    return translation::get(2084, "Cloud-key isn´t matching the requirements:") + " " + rule;
  if (!keyMatchesRule(adminKey.trimmed()))
    return translation::get(2085, "Admin-key isn´t matching the requirements:") + " " + rule;
  return {};
}

// The ports are optional: here and in the two methods below an unset one is skipped, so the flows
// also run without a user interface.
void TCloudWorkouts::step(int value, const QString& text) {
  if (ports.stepBar) ports.stepBar(value, text);
}
void TCloudWorkouts::enable(bool on) {
  if (ports.enableButtons) ports.enableButtons(on);
}
void TCloudWorkouts::error(const QString& text) {
  if (ports.showError) ports.showError(text);
}

// Builds the table that drives the flows: for each state, what to do with each kind of answer. A
// step either sends the next request or ends the flow by reporting to the ports.
void TCloudWorkouts::registerSteps() {
  using TSteps = TStellarDSHandlers::TSteps;
  const auto writeFailed = [this](const QString& table) {
    // The table name is captured by value, because the returned handler is stored and runs long
    // after this method has returned. The other handler makers below do the same with their texts.
    return [this, table](const TCloudResult& r) {
      step(0, translation::get(2073, "Can´t store new workout in Spindora-Cloud."));
      enable(true);
      error(cloudError() + " (" + table + "): " + r.resultText);
    };
  };
  const auto insertFailed = [this](const QString& what) {
    return [this, what](const TCloudResult& r) { uploadFailed("Can´t insert " + what + "-Info: ", r.resultText); };
  };

  TSteps write1;
  write1.metaDataFailed = writeFailed(kExercisesTable);
  write1.testTokensFailed = [this](const TCloudResult& r) {
    step(0, translation::get(2073, "Can´t store new workout in Spindora-Cloud."));
    enable(true);
    error(cloudError() + " (cloudExercise): " + r.resultText);
  };
  write1.query = [this](const TCloudResult& r) {
    // A look-up that found the upload more than once updates the oldest row.
    qint64 lowest = 0;
    // An ID of 0 means the row has none and is passed over: rows 12, 0 and 7 give 7. No usable row
    // leaves lowest at 0, which makes this upload an insert.
    for (const TCloudRow& row : r.rows)
      if (row.id() > 0 && (lowest == 0 || row.id() < lowest)) lowest = row.id();
    // Decided again here, since upload() could judge only by the ID it remembered, while the table
    // may hold the row from an earlier run. Setting the ID makes writeCloudExerciseRow() choose
    // the update.
    insertProcess = lowest == 0;
    if (lowest > 0) toInsert->id = QString::number(lowest);
    writeCloudExerciseRow();
  };
  write1.queryFailed = insertFailed("cloudExercise");
  write1.insert = [this](const TCloudResult& r) {
    // The new row's ID has to be stored before continueOnContent(), which copies it into the
    // chunks.
    toInsert->id = r.rows.empty() ? QString() : QString::number(r.rows.front().id());
    continueOnContent(TState::WRITE_EXERCISE_STEP3, [this] { replaceCloudExerciseContent(); });
  };
  write1.insertFailed = insertFailed("cloudExercise");
  // This is the answer to the row's update, not to a deletion: onUpdateAll is dispatched as
  // deleted. The ID is already known, so the content can follow at once.
  write1.deleted = [this](const TCloudResult&) {
    continueOnContent(TState::WRITE_EXERCISE_STEP3, [this] { replaceCloudExerciseContent(); });
  };
  write1.deleteFailed = insertFailed("cloudExercise");
  write1.accessDenied = insertFailed("cloudExercise");
  handlers.registerState(TState::WRITE_EXERCISE_STEP1, write1);

  TSteps write3;
  write3.metaDataFailed = writeFailed(kContentTable);
  // Answers the look-up of old content rows. Their IDs become the delete list, and the new chunks
  // go out only after the last delete batch has been answered.
  write3.query = [this](const TCloudResult& r) {
    step(60, "Upload in Spindora-Cloud (update, 60%)");
    toInsert->contentIds.clear();
    contentDeleteList.clear();
    for (const TCloudRow& row : r.rows) contentDeleteList << QString::number(row.id());
    if (contentDeleteList.isEmpty()) processExerciseContentInsert();
    else sendDeleteBatch();
  };
  write3.queryFailed = insertFailed("cloudExerciseContent");
  // Runs after each insert batch: collects the new row IDs, then sends the next batch or finishes.
  // With contentIds at "4,5", an answer with row 6 makes it "4,5,6"; a later upload of the same
  // workout in this run deletes by that list.
  const auto inserted = [this](const TCloudResult& r) {
    if (!contentToInsert.empty())
      mlog::info("exerciseContent to Insert " + QString::number(contentToInsert.size()));
    for (const TCloudRow& row : r.rows)
      toInsert->contentIds += (toInsert->contentIds.isEmpty() ? "" : ",") + QString::number(row.id());
    if (!contentToInsert.empty()) processExerciseContentInsert();
    else finishCloudExerciseUpload();
  };
  write3.insert = inserted;
  write3.insertAll = inserted;
  write3.insertFailed = insertFailed("cloudExerciseContent");
  write3.insertAllFailed = [this](const TCloudResult& r) {
    mlog::info("InsertAll not successful: " + r.resultText);
    uploadFailed("Can´t insert cloudExerciseContent-Info: ", r.resultText);
  };
  write3.deleted = [this](const TCloudResult&) {
    // One batch per answer: the list shrinks when a batch is sent, so an empty list here means the
    // last one has been deleted.
    if (!contentDeleteList.isEmpty()) return sendDeleteBatch();
    step(70, "Upload in Spindora-Cloud (update, 70%)");
    processExerciseContentInsert();
  };
  write3.deleteFailed = insertFailed("cloudExercise");
  write3.accessDenied = insertFailed("cloudExerciseContent");
  handlers.registerState(TState::WRITE_EXERCISE_STEP3, write3);

  TSteps read;
  read.metaDataFailed = [this](const TCloudResult& r) { readFailed(" (cloudExercises): " + r.resultText); };
  read.queryFailed = read.metaDataFailed;
  read.accessDenied = read.metaDataFailed;
  read.testTokensFailed = [this](const TCloudResult& r) { readFailed(" (exercisesCloud): " + r.resultText); };
  read.query = [this](const TCloudResult& r) { readExercisesFound(r); };
  handlers.registerState(TState::READ_EXERCISES, read);
  // The content state shares the failure steps of the listing and differs only in what it does
  // with the rows found.
  TSteps readContent = read;
  readContent.query = [this](const TCloudResult& r) { readContentsFound(r); };
  handlers.registerState(TState::READ_EXERCISES_CONTENT, readContent);

  const auto deleteFailed = [this](const QString& table) {
    return [this, table](const TCloudResult& r) {
      mlog::info("Can´t delete old entries from Spindora-" + table + " " + r.resultText);
      enable(true);
      error(translation::get(2078, "Can´t delete old entries from Spindora-Cloud.") + " (" + table +
            "): " + r.resultText);
    };
  };
  const auto deleteMetaFailed = [this](const QString& table) {
    return [this, table](const TCloudResult& r) {
      enable(true);
      error(cloudError() + " (" + table + "): " + r.resultText);
    };
  };
  TSteps delete1;
  delete1.metaDataFailed = deleteMetaFailed(kContentTable);
  delete1.testTokensFailed = delete1.metaDataFailed;
  delete1.deleteFailed = deleteFailed(kContentTable);
  delete1.accessDenied = delete1.deleteFailed;
  // The exercise row goes only after the last content batch. If a content batch fails, that row is
  // still there, so the upload can be listed and deleted again.
  delete1.deleted = [this](const TCloudResult&) {
    if (!contentDeleteList.isEmpty()) return sendDeleteBatch();
    helper.callTable(ds(), int(TState::DELETE_EXERCISE_STEP2), kExercisesTable,
                     [this] { ds().deleteAll({deleteId.toLongLong()}); });
  };
  handlers.registerState(TState::DELETE_EXERCISE_STEP1, delete1);
  TSteps delete2;
  delete2.metaDataFailed = deleteMetaFailed(kExercisesTable);
  delete2.deleteFailed = deleteFailed(kExercisesTable);
  delete2.accessDenied = delete2.deleteFailed;
  delete2.deleted = [this](const TCloudResult&) {
    mlog::info("Delete Exericse from Cloud");
    // The local entry and the grid row go only now that the service has confirmed, so a failed
    // deletion leaves the list as it was.
    std::erase_if(exercises, [this](const auto& e) { return e->id == deleteId; });
    enable(true);
    if (ports.removeGridRow) ports.removeGridRow(deleteRow);
  };
  handlers.registerState(TState::DELETE_EXERCISE_STEP2, delete2);
}

// ---- upload ------------------------------------------------------------------------------

void TCloudWorkouts::upload(const TCloudUpload& u) {
  fromInvitation = u.fromInvitation;
  step(10, "Upload in Spindora-Cloud (10%)");
  // A repeated upload of the same key and file name finds its earlier entry, whose id and
  // contentIds spare both look-ups. A new pair yields a null pointer, filled below. The map holds
  // pointers, so the exercise itself stays in place for toInsert when further entries are added.
  std::unique_ptr<TCloudExercise>& entry = cloudDict[u.cloudKey + u.sptxFilename];
  if (!entry) {
    entry = std::make_unique<TCloudExercise>();
    entry->cloudKey = u.cloudKey;
    entry->sptxFilename = u.sptxFilename;
  }
  TCloudExercise& e = *entry;
  e.originalFilename = u.originalFilename;
  e.uploaded = TDateTimeUtils::fromQDateTime(ports.now ? ports.now() : QDateTime::currentDateTime());
  e.sptpFilename = u.sptpFilename;
  e.author = u.author;
  e.adminKey = u.adminKey;
  e.sptxStr = u.sptxStr;
  e.sptpStr = u.sptpStr;
  e.dlstStr = u.dlstStr;
  e.gpxStr = u.gpxStr;
  toInsert = &e;
  // Provisional: without a remembered ID, the answer to the row look-up settles it.
  insertProcess = e.id.isEmpty();
  contentToInsert = cutIntoChunks(e);
  mlog::info("Insert to exerciseContent-Entries " + QString::number(contentToInsert.size()));
  // The state passed here selects the steps that will handle the answers, so it has to match the
  // request sent in the callback.
  helper.callTable(ds(), int(TState::WRITE_EXERCISE_STEP1), kExercisesTable, [this] { findCloudExerciseRow(); });
}

// An ID remembered from an earlier upload skips the look-up. Otherwise both filter entries must
// match, as they are joined by the default loAnd, and the answer arrives in the query step of
// WRITE_EXERCISE_STEP1.
void TCloudWorkouts::findCloudExerciseRow() {
  if (!toInsert->id.isEmpty()) return writeCloudExerciseRow();
  // The values go as they are: a key with blanks or "+:()" is found again.
  helper.csStellarDSFilter = {{"uploadDownloadKey", toInsert->cloudKey}, {"sptxFilename", toInsert->sptxFilename}};
  ds().query(helper.csStellarDSFilter);
}

void TCloudWorkouts::writeCloudExerciseRow() {
  const QDateTime now = ports.now ? ports.now() : QDateTime::currentDateTime();
  TCloudValues values;
  values.add("uploadDownloadKey", toInsert->cloudKey)
      .add("sptxFilename", toInsert->sptxFilename)
      .add("sptpFilename", toInsert->sptpFilename)
      .add("author", toInsert->author)
      .add("adminKey", toInsert->adminKey)
      .add("originalFilename", toInsert->originalFilename)
      .add("uploaded", TStringUtils::myDatetimeToStr(TDateTimeUtils::fromQDateTime(now),
                                                     TAppFormats::myShortFormatSettings()));
  // The list form of update is needed even for one row: it raises onUpdateAll, which is handled,
  // while updateRow() raises onUpdate, for which no handler is set and the flow would stop.
  if (!toInsert->id.isEmpty()) ds().update({toInsert->id.toLongLong()}, values);
  else ds().insert(values);
}

void TCloudWorkouts::continueOnContent(TCSStellarDSTable state, std::function<void()> request) {
  // Every chunk still to be sent gets its owner here, in one place for new and updated rows,
  // before the first content request goes out.
  for (TExerciseContent& chunk : contentToInsert) chunk.cloudExercisesId = toInsert->id;
  helper.callTable(ds(), int(state), kContentTable, std::move(request));
}

// Chooses how old content is cleared. A new row has none and goes straight to the insert;
// remembered contentIds are deleted directly; without them the old rows are looked up first, and
// the query step continues from there.
void TCloudWorkouts::replaceCloudExerciseContent() {
  if (insertProcess) {
    toInsert->contentIds.clear();
    step(70, "Upload in Spindora-Cloud (update, 70%)");
    return processExerciseContentInsert();
  }
  if (!toInsert->contentIds.isEmpty()) {
    step(60, "Upload in Spindora-Cloud (update, 60%)");
    // "11,12,13" gives three entries. The remembered IDs are cleared after the split, so that
    // contentIds can collect those of the new rows.
    contentDeleteList = toInsert->contentIds.split(',', Qt::SkipEmptyParts);
    toInsert->contentIds.clear();
    if (contentDeleteList.isEmpty()) return processExerciseContentInsert();
    return sendDeleteBatch();
  }
  step(50, "Upload in Spindora-Cloud (update, 50%)");
  helper.csStellarDSFilter = {{"cloudExercisesID", toInsert->id}};
  ds().query(helper.csStellarDSFilter);
}

// The batch leaves contentDeleteList before its answer arrives. Callers test the list for entries
// first, and the deleted step calls again while some remain.
void TCloudWorkouts::sendDeleteBatch() { ds().deleteAll(takeDeleteBatch(contentDeleteList)); }

void TCloudWorkouts::processExerciseContentInsert() {
  // A workout whose four texts are all empty has no chunks and ends here without an insert
  // request.
  if (contentToInsert.empty()) return finishCloudExerciseUpload();
  // With one chunk more than twice kInsertChunks, three requests are sent: two full ones and one
  // with a single row.
  const size_t n = std::min<size_t>(contentToInsert.size(), kInsertChunks);
  std::vector<TCloudValues> rows;
  for (size_t i = 0; i < n; ++i) {
    const TExerciseContent& c = contentToInsert[i];
    TCloudValues row;
    row.add("cloudExercisesID", c.cloudExercisesId)
        .add("contentType", c.contentType)
        .add("contentString", c.contentString)
        .add("contentOrder", c.contentOrder);
    rows.push_back(std::move(row));
  }
  // The rows were copied above, so the chunks can go now. They must be gone before the answer,
  // because the inserted step takes what is left as work still to send.
  contentToInsert.erase(contentToInsert.begin(), contentToInsert.begin() + qsizetype(n));
  ds().insertAll(rows);
}

void TCloudWorkouts::finishCloudExerciseUpload() {
  step(100, translation::get(2075, "Workout stored in Spindora-Cloud"));
  enable(true);
  mlog::info(insertProcess ? "Workout inserted in Spindora-Cloud" : "Workout updated in Spindora-Cloud");
  if (fromInvitation && ports.invitationDone) ports.invitationDone();
}

// Common end of a failed upload: the service's text goes to the log only, while the user sees the
// general message. For an invitation the message goes to its own port instead of the step bar,
// which is used when that port is unset.
void TCloudWorkouts::uploadFailed(const QString& log, const QString& result) {
  mlog::info(log + result);
  const QString text = translation::get(2073, "Can´t store new workout in Spindora-Cloud.");
  enable(true);
  if (fromInvitation && ports.invitationError) return ports.invitationError(text);
  step(0, text);
}

// ---- listing -----------------------------------------------------------------------------

void TCloudWorkouts::list(const QString& cloudKey, const QString& adminKey, bool info) {
  // The values are kept in members because the query is built later, in the callback. The
  // parameter info hides the member of that name, which queryCloudExercises() fills with the
  // progress text.
  infoMode = info;
  listCloudKey = cloudKey;
  listAdminKey = adminKey;
  enable(false);
  helper.callTable(ds(), int(TState::READ_EXERCISES), kExercisesTable, [this] { queryCloudExercises(); });
}

void TCloudWorkouts::queryCloudExercises() {
  info = infoMode ? translation::get(2086, "Search for your cloud-content")
                  : translation::get(2081, "Check cloud for news");
  step(0, info);
  helper.csStellarDSFilter.clear();
  if (!infoMode && !listCloudKey.isEmpty()) {
    mlog::info("cloudKey " + listCloudKey);
    helper.csStellarDSFilter.push_back({"uploadDownloadKey", listCloudKey});
  } else if (infoMode) {
    mlog::info("btDownloadsDownloadFromCloudClick: btDownloadsInfo - Skip CloudKey");
  }
  // Info mode asks by admin key alone. A group session asks by both: cloud key "K" with
  // "GROUP_SESSION" needs a row that matches the two, since the entries are joined by loAnd.
  if (listAdminKey == "GROUP_SESSION" || infoMode) {
    helper.csStellarDSFilter.push_back({"adminKey", listAdminKey});
  }
  // The descending order matters to readExercisesFound(), which keeps only the first
  // kListedUploads rows.
  ds().query(helper.csStellarDSFilter, {{"uploaded", TSortOrder::soDescending}});
  step(30, info + " (30%)");
}

void TCloudWorkouts::readExercisesFound(const TCloudResult& r) {
  // Without a hit the earlier listing in exercises is kept, and no content request follows.
  if (r.rows.empty()) {
    if (ports.showNoCloudExercises) ports.showNoCloudExercises();
    return;
  }
  exercises.clear();
  helper.csStellarDSFilter.clear();
  // Sorted by owner and then by chunk number, because readContentsFound() appends the pieces in
  // the order they arrive.
  helper.csStellarDSSort = {{"cloudExercisesID", TSortOrder::soAscending},
                            {"contentOrder", TSortOrder::soAscending}};
  mlog::info("Found " + QString::number(r.rows.size()) + " Cloud-Exercises");
  for (const TCloudRow& row : r.rows) {
    if (int(exercises.size()) >= kListedUploads) break;
    auto e = std::make_unique<TCloudExercise>();
    e->id = QString::number(row.id());
    e->cloudKey = row.text("uploadDownloadKey");
    e->adminKey = row.text("adminKey");
    e->sptxFilename = row.text("sptxFilename");
    e->sptpFilename = row.text("sptpFilename");
    e->author = row.text("author");
    e->originalFilename = row.text("originalFilename");
    e->uploaded = readUploaded(row.text("uploaded"));
    // One entry per upload, joined by loOr: uploads 9 and 7 ask for owner 9 or 7. With the default
    // loAnd a row would need both owners at once, and none would be found.
    helper.csStellarDSFilter.push_back({"cloudExercisesID", e->id, TLogicalOperator::loOr});
    exercises.push_back(std::move(e));
  }
  helper.callTable(ds(), int(TState::READ_EXERCISES_CONTENT), kContentTable,
                   [this] { ds().query(helper.csStellarDSFilter, helper.csStellarDSSort); });
}

// Puts the texts together again from their chunks. The entries were created afresh by
// readExercisesFound(), so appending starts from empty texts.
void TCloudWorkouts::readContentsFound(const TCloudResult& r) {
  mlog::info("Found " + QString::number(r.rows.size()) + " Cloud-Exercises-Content");
  for (const TCloudRow& row : r.rows) {
    // Read as a number and written back, so that it has the same form as the id it is compared
    // with. A row whose owner is not in the listing is skipped.
    const QString owner = QString::number(row.int64("cloudExercisesID"));
    const auto found = std::find_if(exercises.begin(), exercises.end(),
                                    [&owner](const auto& e) { return e->id == owner; });
    if (found == exercises.end()) continue;
    TCloudExercise& e = **found;
    ++e.contentCount;
    // The ID is noted before the type is looked at, so a row of unknown type adds no text but is
    // still removed when the upload is deleted.
    e.contentIds += (e.contentIds.isEmpty() ? "" : ",") + QString::number(row.id());
    const QString piece = row.text("contentString");
    switch (row.int32("contentType", -1)) {
      case 0: e.sptxStr += piece; break;
      case 1: e.sptpStr += piece; break;
      case 2: e.dlstStr += piece; break;
      case 3: e.gpxStr += piece; break;
      default: break;
    }
  }
  if (ports.showCloudExercises) ports.showCloudExercises();
}

// Common end of both listing steps: the buttons come back and both bars go to 100, so that no
// progress display is left half way.
void TCloudWorkouts::readFailed(const QString& detail) {
  enable(true);
  if (ports.setDownloadAllLabel) ports.setDownloadAllLabel(noNewWorkouts());
  if (ports.allBar) ports.allBar(100, {});
  step(100, {});
  error(cloudError() + detail);
}

// ---- deletion ----------------------------------------------------------------------------

void TCloudWorkouts::deleteCloudData(const QString& id, int row) {
  if (id.isEmpty()) {
    if (ports.setDownloadStepLabel) ports.setDownloadStepLabel("Nothing to delete");
    return;
  }
  // Only an upload of the current listing can be deleted, since the IDs of its content rows are
  // known from there; any other ID is ignored.
  const auto found =
      std::find_if(exercises.begin(), exercises.end(), [&id](const auto& e) { return e->id == id; });
  if (found == exercises.end()) return;
  deleteId = id;
  deleteRow = row;
  contentDeleteList = (*found)->contentIds.split(',', Qt::SkipEmptyParts);
  enable(false);
  helper.callTable(ds(), int(TState::DELETE_EXERCISE_STEP1), kContentTable, [this] {
    // With content the deleted step leads on to the exercise row. Without any, no delete request
    // would be sent and no answer would arrive to continue the flow, so the exercise row is
    // deleted from here.
    if (!contentDeleteList.isEmpty()) return sendDeleteBatch();
    helper.callTable(ds(), int(TState::DELETE_EXERCISE_STEP2), kExercisesTable,
                     [this] { ds().deleteAll({deleteId.toLongLong()}); });
  });
}
