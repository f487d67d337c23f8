#pragma once
// Rider profiles mirrored into the cloud table "SpindoraRider": one row per
// profile and installation, carrying the rider-info and workout-plan texts.
// Profiles of one e-mail address can be linked; a linked profile takes the
// body values, zones, platform settings and plan of the newest linked row
// and adds the yearly totals of all linked profiles to its own.
//
// Threads: the rider-info texts of queued riders are built on a worker,
// which takes the riders' values under TRiderLock and hands the finished
// entries back to the main thread. The queue, the requests (through the
// cloud client's thread) and the answers of csRiderDS, which continue the
// flows by its state value, all stay on the main thread; the rider fields the
// answers and the synchronisation change are changed under TRiderLock too.

#include "foundation/format_settings.h"
#include "foundation/lifetime.h"
#include "foundation/main_thread.h"
#include "online/cloud/my_cloud_helper.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TRider;
class TRiderList;

// The key=value texts of a profile row.
namespace TRiderInfoTexts {
// Dates "YYYY-MM-DD", times "hh:mm", separators "-" ":" ".".
const TFormatSettings& formatSettings();
// Split at "|"; a key is the text before the first "=" (or the whole part);
// the first of a repeated key wins; values XML-unescaped.
QHash<QString, QString> parse(const QString& text);
// The value of the first key that begins with prefix, read after the
// prefix as an integer; -1 when missing or not an integer.
int numberAfter(const QString& text, const QString& prefix);
// Applies a linked row's texts to a local rider.
void updateFromRiderInfo(TRider& rider, const QString& riderInfo, const QString& lastSync,
                         const QString& workoutplanInfo);
// Adds the yearly totals of a linked row (years with all three values
// above 0) to the rider's added amounts.
void addRiderAchievement(TRider& rider, const QString& riderInfo);
// The ids of a comma-separated link list; exact parts, no empty ones.
QStringList linkedIds(const QString& syncRider);
}  // namespace TRiderInfoTexts

// One pending write of one rider.
class TRiderInfo {
public:
  QString id, computerName, email, riderId, riderInfo, versionNr, lastUpdate, workplanInfo, allowSync,
      linkedRiderId, hwInfo;
  TRider* rider = nullptr;  // not owned
};
using TRiderInfoList = std::vector<std::unique_ptr<TRiderInfo>>;

struct TRiderCloudPorts {
  std::function<TRiderList&()> riders;
  // The Connections page is marked changed (a new dbID or link is saved).
  std::function<void()> connectionsChanged;
  // The month of the last write changed: the main configuration is saved.
  std::function<void(int month)> monthWritten;
  std::function<int()> lastRiderWriteMonth;
  // Riders 1 and 2 are redrawn when their updateDisplay is set.
  std::function<void()> redrawRiders;
  // The profile dialog waits for these rows.
  std::function<void(TRider* rider, const std::vector<TCloudRow>& rows)> showProfileSync;
  // The answer to a link change of the dialog.
  std::function<void(const TCloudResult& result)> syncUpdated;
  std::function<void(const QString& text)> showError;
  std::function<QString()> knownEmail;  // getKnownEmailAddress
  QString computerName, hwInfo, versionNr;
  std::function<QDateTime()> now;
  // Runs one build of rider-info texts: work off the main thread, then
  // handBack on the main thread. Empty: a worker thread of this object.
  std::function<void(std::function<void()> work, std::function<void()> handBack)> runBuild;
};

class TRiderCloud {
public:
  static constexpr int kCloudEmailKey = 6819;
  static const QString kTable;

  TRiderCloud(TMyCloudHelper& helper, TRiderCloudPorts ports);
  ~TRiderCloud();
  TRiderCloud(const TRiderCloud&) = delete;
  TRiderCloud& operator=(const TRiderCloud&) = delete;

  // Queues every marked rider, clearing its mark (a failed write marks it
  // again), and starts the writes.
  void checkSendRiderXML();
  // Queues the rider (every rider for nullptr) and starts the writes; a
  // synchronisation follows when syncAfter is set.
  void sendRiderXML(TRider* rider, bool syncAfter);
  void processRiderInfo();
  void syncRiderInfo(const QString& email);
  void processDeleteRider(const QString& dbID);
  // The dialog's link change: all rows of ids get linkedRiderId.
  void updateLinks(const std::vector<qint64>& ids, const QString& linkedRiderId);

  // The scrambled form of an installation address in the table.
  static QString cloudEmail(const QString& email);
  // A code drawn for verifying an address: 0 to 1000, four digits ("0005").
  static QString drawVerificationCode();
  // Mails the code that verifies the address with the application's mail
  // sender; a failed send posts failedText with the sender's error.
  static void mailVerificationCode(const QString& email, const QString& code, const QString& replyTo,
                                   const QString& failedText);

  // The installation's name and hardware text of the rows written from now
  // on (the configuration that names it is read after this object is made).
  void setInstallation(const QString& computerName, const QString& hwInfo) {
    ports.computerName = computerName;
    ports.hwInfo = hwInfo;
  }

  int queued() const { return int(riderInfoList.size()); }
  // Riders whose texts are still being built on a worker.
  bool building() const { return buildRunning || buildAgain; }
  // The rows of the last query (the dialog's AInfo).
  const std::vector<TCloudRow>& rows() const { return lastRows; }
  bool hasRows() const { return !lastRows.empty(); }

  QString syncRiderInfoAfterWriteEmail;
  bool syncRiderInfoAfterWrite = false;
  // Set by the profile dialog: the next synchronisation's rows open it.
  bool doShowProfileSync = false;
  TRider* modalResultObject = nullptr;

private:
  void bindEvents();
  void onQuery(const TCloudResult& r);
  void onInsert(const TCloudResult& r);
  void onUpdated(const TCloudResult& r);
  void syncFailed(const QString& message);
  void applySync(const std::vector<TCloudRow>& rows);
  void writeQueried(const TCloudResult& r);
  void monthlyMark();
  static void markAgain(TRider& rider);
  static void setDbID(const TRiderInfo& entry);
  // The entry's installation values (main thread); its texts follow on a worker.
  std::unique_ptr<TRiderInfo> entryFor(TRider& rider) const;
  // Worker: the rider's texts and ids under TRiderLock; false without a riderID.
  static bool fillFromRider(TRiderInfo& entry);
  // Builds the entries on a worker, queues them on the main thread and starts
  // the writes (always, or only when something is queued). One build at a
  // time: entries asked for meanwhile wait for the hand-back, so they are
  // built from a newer state of the riders and queued behind the older one.
  void buildAndWrite(TRiderInfoList entries, bool syncAfter, bool always);
  void startBuild(TRiderInfoList entries, bool syncAfter, bool always);
  void builtEntries(TRiderInfoList built, bool syncAfter, bool always);
  TCloudValues rowValues(const TRiderInfo& entry, bool withLinks) const;
  TCloudDataStore& ds() { return helper.csRiderDS(); }
  QDateTime now() const { return ports.now ? ports.now() : QDateTime::currentDateTime(); }

  TMyCloudHelper& helper;
  TRiderCloudPorts ports;
  TRiderInfoList riderInfoList;
  // The entry whose update is on its way (taken off the queue).
  std::unique_ptr<TRiderInfo> pendingWrite;
  std::vector<TCloudRow> lastRows;
  QString deleteRiderID;
  bool buildRunning = false;
  // The next build, asked for while one runs (one entry per rider, the latest).
  TRiderInfoList nextBuild;
  bool nextSyncAfter = false;
  bool nextAlways = false;
  bool buildAgain = false;
  bool closing = false;
  // Joined in the destructor, before any other member goes.
  std::vector<std::unique_ptr<TWorkerThread>> builders;
  // Last: queued flows, built entries and answers do nothing once this
  // object is gone.
  TLifetime lifetime_;
};
