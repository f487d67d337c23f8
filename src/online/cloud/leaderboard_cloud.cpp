/*
 * Turns a finished training into a leaderboard row and a result mail. uploadTrainingToLeaderboard
 * checks the training and queues an entry; startChain brings csStellarDS to the table through
 * callTable, and insertLeaderboardEntry sends the front entry. answered takes that entry off the
 * queue, mails the result and then goes on with the next one. awaitingInsert and awaitingMail hold
 * back a second insert while a row or a mail is under way, and chainQueued marks a start that has
 * not reached the table.
 */
#include "online/cloud/leaderboard_cloud.h"

#include "foundation/email_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider_list.h"
#include "model/training/training.h"
#include "model/rider/platform_table.h"

#include <QFileInfo>
#include <QRegularExpression>

const QString TLeaderboardCloud::kTable = QStringLiteral("SpindoraLeaderboard");

TLeaderboardCloud::TLeaderboardCloud(TMyCloudHelper& cloud, TStellarDSHandlers& handlers, TLeaderboardPorts p)
    : helper(cloud), ports(std::move(p)) {
  TStellarDSHandlers::TSteps steps;
  steps.insert = lifetime_.guard([this](const TCloudResult& r) { answered(r); });
  // A failed insert takes the same path, because the entry has to leave the queue in both cases
  // for the next one to get its turn.
  steps.insertFailed = steps.insert;
  const auto stopped = lifetime_.guard([this](const TCloudResult& r) { chainStopped(r); });
  // These three end the chain without an answer for the front row, so its entry stays queued.
  steps.metaDataFailed = stopped;
  steps.testTokensFailed = stopped;
  steps.accessDenied = stopped;
  handlers.registerState(TCSStellarDSTable::LEADERBOARD_INSERT, std::move(steps));
}

QString TLeaderboardCloud::resultDuration(qint64 nettoMs, qint64 bruttoMs) {
  // The formatter takes seconds: net 3600000 ms and gross 3900000 ms become the texts for 3600 and
  // 3900 seconds, joined by a slash.
  const auto text = [](qint64 ms) { return TStringUtils::getDurationStr(double(ms) / 1000.0, true, true, false); };
  return nettoMs == bruttoMs ? text(nettoMs) : text(nettoMs) + "/" + text(bruttoMs);
}

bool TLeaderboardCloud::uploadTrainingToLeaderboard(const std::shared_ptr<TTraining>& training) {
  mlog::info("uploadTrainingToLeaderboard");
  QString file, riderID;
  qint64 uploaded = 0;
  if (training) {
    // The fields are copied under the training's lock, which is released before the file check and
    // the calls to the ports.
    TTrainingGuard guard(training->mutex());
    file = training->filename;
    riderID = training->riderID;
    uploaded = training->uploadedToPlatform;
  }
  if (!training || (uploaded & kPlatformBitOwnLeaderboard) || file.isEmpty()) return false;
  // The GPX file is expected beside the training file under the same name: ride.SPTT gives
  // ride.gpx, whatever the case of the ending.
  const QString gpx =
      QString(file).replace(QRegularExpression("\\.sptt", QRegularExpression::CaseInsensitiveOption), ".gpx");
  if (!QFileInfo::exists(gpx)) {
    mlog::info("gpx-File don´t exists");
    return false;
  }
  TRiderList* riders = ports.riders ? ports.riders() : nullptr;
  TRider* rider = riders ? riders->getRider(riderID) : nullptr;
  if (!rider) {
    if (ports.showError) ports.showError(translation::get(2108, "Rider unknown") + ": " + riderID);
    return false;
  }
  // The label's present text is kept here and put back once the result is queued.
  const QString kept = ports.dateInfo ? ports.dateInfo() : QString();
  if (ports.setDateInfo) ports.setDateInfo(translation::get(2731, "Send result to Leaderboard..."));
  const QString email = !rider->email.isEmpty() ? rider->email : (ports.knownEmail ? ports.knownEmail() : QString());
  writeLeaderboardEntry(rider, training, gpx, email);
  mlog::info("queued leaderboard info");
  if (ports.connectionsProgress) ports.connectionsProgress(100, translation::get(1614, "Training-result uploaded"));
  if (ports.enableUploadButton) ports.enableUploadButton();
  if (ports.setDateInfo) ports.setDateInfo(kept);
  // True means queued, not stored: the uploaded bit is set later, when answered hears of a
  // successful insert.
  return true;
}

void TLeaderboardCloud::writeLeaderboardEntry(TRider* rider, const std::shared_ptr<TTraining>& training,
                                              const QString& filename, const QString& riderEmail) {
  auto entry = std::make_unique<TLeaderboardEntry>();
  entry->rider = rider;
  entry->training = training;
  entry->filename = filename;
  entry->riderEmail = riderEmail;
  leaderboardList.push_back(std::move(entry));
  // A chain that stopped (a missing table, a refused connect) leaves its
  // entries queued: a new result starts it again when none is in flight.
  const bool chainAlive = awaitingInsert || awaitingMail || (chainQueued && ds().flowRunning());
  // While a row is in flight its entry is still in the list, so a new one makes the size 2 and
  // just waits. A failed select in callTable leaves chainQueued set, which is why the flag counts
  // only together with a running flow.
  if (leaderboardList.size() == 1 || !chainAlive) startChain();
}

void TLeaderboardCloud::startChain() {
  chainQueued = true;
  helper.callTable(ds(), int(TCSStellarDSTable::LEADERBOARD_INSERT), kTable, lifetime_.guard([this] {
    chainQueued = false;
    insertLeaderboardEntry();
  }));
}

void TLeaderboardCloud::insertLeaderboardEntry() {
  // A chain started during a mail can arrive here before or after that mail ends; the flags keep
  // it from sending a second row at the same time.
  if (leaderboardList.empty() || awaitingInsert || awaitingMail) return;
  const TLeaderboardEntry& e = *leaderboardList.front();
  // Fixed separators give workoutDate the same form in each row.
  TFormatSettings fs;
  fs.dateSeparator = '-';
  fs.timeSeparator = ':';
  fs.decimalSeparator = '.';
  TCloudValues row;
  {
    TTrainingGuard guard(e.training->mutex());
    row.add("event", e.training->leaderboard)
        .add("riderID", e.rider->riderID)
        .add("email", e.riderEmail)
        .add("riderName", e.rider->name)
        .add("gender", e.rider->gender)
        .add("minRatio", QString::number(e.training->minGPXRatio))
        .add("maxRatio", QString::number(e.training->maxGPXRatio))
        .add("nettoDuration", QString::number(e.training->durationNetto))
        .add("bruttoDuration", QString::number(e.training->durationBrutto))
        .add("workoutDate", TStringUtils::formatDateTime("YYYY-MM-DD hh:nn:ss", e.training->ended, fs));
  }
  awaitingInsert = true;
  ds().insert(row);
}

void TLeaderboardCloud::answered(const TCloudResult& r) {
  awaitingInsert = false;
  if (leaderboardList.empty()) return;
  // The entry leaves the queue whatever the answer was. After a failure the uploaded bit is not
  // set here, so the same training can be queued again.
  std::unique_ptr<TLeaderboardEntry> e = std::move(leaderboardList.front());
  leaderboardList.erase(leaderboardList.begin());
  const QString failedText = translation::get(2732, "Result cannot be send to Leaderboard:");
  TLeaderboardMail mail;
  if (r.success) {
    bool save = false;
    {
      TTrainingGuard guard(e->training->mutex());
      // This bit makes uploadTrainingToLeaderboard turn the training away later. save remembers
      // that this answer set it, so the training is written after the lock is released.
      if (!(e->training->uploadedToPlatform & kPlatformBitOwnLeaderboard)) {
        e->training->uploadedToPlatform |= kPlatformBitOwnLeaderboard;
        save = true;
      }
    }
    if (save && ports.saveTraining) ports.saveTraining(*e->training);
    mail.errorText = failedText;
  } else {
    mlog::info("csStellarDSInsert-Error: " + r.resultText);
    // After a failed insert both texts carry the failure, because a mail that goes out does not
    // put the row in the table; after a successful one okText stays empty.
    mail.okText = mail.errorText = failedText + "|" + r.resultText;
    if (ports.showError) ports.showError(mail.errorText);
  }
  {
    TTrainingGuard guard(e->training->mutex());
    mail.receiver = e->training->sendResultTo;
    mail.subject = e->training->exercise;
    mail.body = e->rider->name + " / " + e->riderEmail + " (" + e->rider->gender + ") needs " +
                resultDuration(e->training->durationNetto, e->training->durationBrutto);
  }
  mail.replyTo = e->riderEmail;
  mail.attachment = e->filename;
  // With no mail whose end could continue the queue, the next insert is started right here.
  if (!ports.sendMail || mail.receiver.isEmpty()) return insertLeaderboardEntry();
  awaitingMail = true;
  // The port must run this callback after a failed send too; otherwise awaitingMail stays set and
  // the remaining entries wait.
  ports.sendMail(mail, lifetime_.guard([this] {
    awaitingMail = false;
    insertLeaderboardEntry();
  }));
}

void TLeaderboardCloud::sendResultMail(const TLeaderboardMail& m, std::function<void()> sent) {
  TEMailUtils::sendEmail(m.receiver, m.subject, m.body, m.attachment, false, false, m.okText, m.errorText, 0, 0,
                         m.replyTo, std::move(sent));
}

void TLeaderboardCloud::chainStopped(const TCloudResult& r) {
  // The entries stay queued; the next result starts the chain again.
  mlog::info("Leaderboard chain stopped: " + r.resultText);
  chainQueued = false;
  // Left set, this flag would make writeLeaderboardEntry take the chain for alive and
  // insertLeaderboardEntry return at once.
  awaitingInsert = false;
}
