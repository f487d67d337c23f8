#pragma once
// Workouts kept in the cloud: a rider or coach uploads the loaded workout
// (its file, playlist, download-list entry and one external route) under a
// Cloud-Key and an Admin-Key; others list the uploads of a key and fetch
// them; the uploader lists his own by the Admin-Key and deletes them.
//
// One row of "cloudExercises" per upload, its texts cut into chunks of 4000
// characters in "cloudExercisesContent". The flows run on csStellarDS, one
// at a time, each answer handled on the main thread by the step the state
// value names (TStellarDSHandlers).

#include "foundation/date_time.h"
#include "online/cloud/cloud_types.h"
#include "online/cloud/my_cloud_helper.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The marker the four texts carry between their lines.
inline const QString kCloudLineMarker = QStringLiteral("&|#13;");

class TCloudExercise {
public:
  QString id;  // row ID, as text; empty until the row exists
  QString cloudKey, adminKey, sptxFilename, sptpFilename, author;
  QString sptxStr, sptpStr, dlstStr, gpxStr;  // lines joined with kCloudLineMarker
  QString originalFilename;
  QString contentIds;  // IDs of the content rows, joined by ","
  TDateTime uploaded = 0;
  int contentCount = 0;
};
using TCloudExerciseList = std::vector<std::unique_ptr<TCloudExercise>>;

struct TExerciseContent {
  QString cloudExercisesId, contentType, contentString, contentOrder;
};

namespace TCloudWorkoutTexts {
constexpr int kChunkLength = 4000;
constexpr int kInsertChunks = 100;
constexpr int kDeleteBatch = 50;
constexpr int kListedUploads = 50;

// The four texts in order (types "0" to "3") cut into chunks, numbered from
// 0 over all of them; empty texts give none.
std::vector<TExerciseContent> cutIntoChunks(const TCloudExercise& exercise);
// A route as it is uploaded: double-quoted declaration values, no
// <extensions> blocks (an unclosed one stays), no lines of 1 to 11 blanks.
QString normaliseGpx(QString text);
// A group code: 5 characters beginning with "q".
bool isGroupCode(const QString& key);
// A bare file name the data folders can keep (no folder part, no "..").
bool isBareFileName(const QString& name);
// The first 50 IDs of list taken off it.
std::vector<qint64> takeDeleteBatch(QStringList& list);
}  // namespace TCloudWorkoutTexts

// The csStellarDS events, dispatched by the component's state value to the
// steps their owners registered. A state without steps logs and ends.
class TStellarDSHandlers {
public:
  using TStep = std::function<void(const TCloudResult& result)>;
  struct TSteps {
    TStep metaDataFailed;
    TStep query, queryFailed;
    TStep insert, insertFailed;
    TStep insertAll, insertAllFailed;
    TStep deleted, deleteFailed;  // OnDelete, OnDeleteAll, OnUpdateAll
    TStep testTokensFailed;
    TStep accessDenied;
  };

  // Binds csStellarDS's events.
  explicit TStellarDSHandlers(TMyCloudHelper& helper);
  // The component's events are unbound: an answer still on its way finds
  // no handler.
  ~TStellarDSHandlers();
  TStellarDSHandlers(const TStellarDSHandlers&) = delete;
  TStellarDSHandlers& operator=(const TStellarDSHandlers&) = delete;
  void registerState(TCSStellarDSTable state, TSteps steps);

private:
  enum class TKind { metaData, query, insert, insertAll, deleted, testTokens, accessDenied };
  void dispatch(TKind kind, const TCloudResult& result);

  TMyCloudHelper& helper;
  std::map<int, TSteps> steps;
};

// What the flows show; all on the main thread.
struct TCloudWorkoutPorts {
  std::function<void(const QString& text)> showError;
  // The step bar (myDownloadStepHandler) and the overall bar.
  std::function<void(int value, const QString& text)> stepBar;
  std::function<void(int value, const QString& text)> allBar;
  std::function<void(bool enabled)> enableButtons;
  std::function<void(const QString& text)> setDownloadAllLabel;
  std::function<void(const QString& text)> setDownloadStepLabel;
  // The listing's result (exerciseList) is to be shown; none found.
  std::function<void()> showCloudExercises;
  std::function<void()> showNoCloudExercises;
  // The info grid's row of a deleted upload.
  std::function<void(int row)> removeGridRow;
  // An upload for a group-session invitation failed or ended.
  std::function<void(const QString& text)> invitationError;
  std::function<void()> invitationDone;
  // Local time.
  std::function<QDateTime()> now;
};

// What an upload sends (prepared by the downloads page).
struct TCloudUpload {
  QString cloudKey, adminKey;
  QString originalFilename;  // the workout's path
  QString sptxFilename, sptpFilename, author;
  QString sptxStr, sptpStr, dlstStr, gpxStr;
  bool fromInvitation = false;
};

class TCloudWorkouts {
public:
  TCloudWorkouts(TMyCloudHelper& helper, TStellarDSHandlers& handlers, TCloudWorkoutPorts ports);

  // The key rules of an upload: the error text, empty when both pass.
  static QString checkUploadKeys(const QString& cloudKey, const QString& adminKey);
  // The character rule alone (letters of both cases, a digit, "_-+:() ").
  static bool keyMatchesRule(const QString& key);

  // An upload for a group-session invitation ends here: failed, or stored.
  void setInvitationHooks(std::function<void(const QString& text)> error, std::function<void()> done) {
    ports.invitationError = std::move(error);
    ports.invitationDone = std::move(done);
  }
  // Upload steps 9 to 13: the record, its chunks and the chain's start.
  void upload(const TCloudUpload& upload);
  // The listing (info: by the Admin-Key) of the given keys.
  void list(const QString& cloudKey, const QString& adminKey, bool info);
  // Deletes the listed upload id; row: its grid row afterwards.
  void deleteCloudData(const QString& id, int row);

  const TCloudExerciseList& exerciseList() const { return exercises; }
  bool exerciseIsDownloadInfo() const { return infoMode; }
  const QString& exerciseInfo() const { return info; }
  const QString& listedKey() const { return listCloudKey; }
  // The record being uploaded (tests, invitation).
  const TCloudExercise* exerciseToInsert() const { return toInsert; }
  bool exerciseToInsertProcess() const { return insertProcess; }

private:
  void registerSteps();
  void findCloudExerciseRow();
  void writeCloudExerciseRow();
  void replaceCloudExerciseContent();
  void processExerciseContentInsert();
  void finishCloudExerciseUpload();
  void continueOnContent(TCSStellarDSTable state, std::function<void()> request);
  void sendDeleteBatch();
  void uploadFailed(const QString& log, const QString& result);
  void queryCloudExercises();
  void readExercisesFound(const TCloudResult& result);
  void readContentsFound(const TCloudResult& result);
  void readFailed(const QString& result);
  void step(int value, const QString& text);
  void enable(bool on);
  void error(const QString& text);
  TCloudDataStore& ds() { return helper.csStellarDS(); }

  TMyCloudHelper& helper;
  TStellarDSHandlers& handlers;
  TCloudWorkoutPorts ports;
  // cloudKey + sptxFilename -> the record, for the program run.
  std::map<QString, std::unique_ptr<TCloudExercise>> cloudDict;
  TCloudExercise* toInsert = nullptr;
  bool insertProcess = true;
  bool fromInvitation = false;
  std::vector<TExerciseContent> contentToInsert;
  QStringList contentDeleteList;
  // Listing and deletion.
  TCloudExerciseList exercises;
  bool infoMode = false;
  QString info, listCloudKey, listAdminKey;
  QString deleteId;
  int deleteRow = -1;
};
