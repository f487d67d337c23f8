/*
 * Uploads rider profiles to a cloud table and merges linked profiles back into the local riders.
 * An upload starts as bare entries, gets its texts in a build on a worker thread, and is handed
 * back to the main thread into riderInfoList. processRiderInfo then writes one entry at a time,
 * and the answer to each write starts the next. A synchronisation queries the rows of one address
 * and either shows them in a dialog or merges them through applySync. All flows share one data
 * store, so its handlers tell them apart by the state in the answer. The rider lock guards the
 * rider fields that builds and saves use from other threads.
 */
#include "online/cloud/rider_cloud.h"

#include "foundation/email_utils.h"
#include "foundation/mlog.h"
#include "foundation/scramble.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/rider/rider_list.h"

#include <QRandomGenerator>

#include <utility>

const QString TRiderCloud::kTable = QStringLiteral("SpindoraRider");

TRiderCloud::TRiderCloud(TMyCloudHelper& cloud, TRiderCloudPorts p) : helper(cloud), ports(std::move(p)) {
  bindEvents();
}

TRiderCloud::~TRiderCloud() {
  // A builder still running only waits for the rider lock; the entries it
  // hands back are dropped.
  closing = true;
  builders.clear();
  // The handlers from bindEvents hold a plain this pointer, while the data store belongs to the
  // helper. They must go before this object does.
  helper.csRiderDS().events = {};
}

QString TRiderCloud::drawVerificationCode() {
  return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1001), 4, 10, QLatin1Char('0'));
}

void TRiderCloud::mailVerificationCode(const QString& email, const QString& code, const QString& replyTo,
                                       const QString& failedText) {
  const QString body = translation::get(2288, "Please input the code") + " " + code + " " +
                       translation::get(2583, "in Spindora-App to confirm that this is your email-address:") + " " +
                       email;
  TEMailUtils::sendEmail(email, translation::get(2582, "Spindora-Email-Verification"), body, "", false, false,
                         QString(), failedText, 0, 0, replyTo);
}

QString TRiderCloud::cloudEmail(const QString& email) {
  // Spaces at the ends and upper case are removed first, so " Ann" and "ann" give the same key.
  // Uploads and the sync query must both use this method, or a sync would not find the uploaded
  // rows.
  return scrambleToHex(email.trimmed().toLower(), kCloudEmailKey);
}

void TRiderCloud::bindEvents() {
  TCloudDataStoreEvents& e = ds().events;
  e.onConnected = [](const TCloudResult&) { mlog::info("Connected csRiderTable: done"); };
  // syncFailed shows a message only while a profile dialog is waiting; otherwise the failure is
  // just logged.
  const auto failed = [this](const TCloudResult& r) {
    mlog::info("csRiderTableRequestTestTokensResult not successful: " + r.resultText);
    syncFailed(r.resultText);
  };
  e.onRequestTestTokensResult = failed;
  e.onGetMetaData = [failed](const TCloudResult& r) {
    if (!r.success) failed(r);
  };
  e.onAccessDenied = [this](const TCloudResult& r) {
    mlog::info("csRiderDS accessDenied: " + r.resultText);
    syncFailed(r.resultText);
  };
  e.onQuery = [this](const TCloudResult& r) { onQuery(r); };
  e.onInsert = [this](const TCloudResult& r) { onInsert(r); };
  // Updates and deletes share one handler, and onUpdated separates them by the answer's state.
  e.onUpdateAll = [this](const TCloudResult& r) { onUpdated(r); };
  e.onDelete = e.onUpdateAll;
  e.onDeleteAll = e.onUpdateAll;
}

// ---- writes -----------------------------------------------------------------------------

std::unique_ptr<TRiderInfo> TRiderCloud::entryFor(TRider& rider) const {
  auto entry = std::make_unique<TRiderInfo>();
  entry->computerName = ports.computerName;
  // The ports are asked here, on the caller's thread. What comes from the rider itself is left to
  // fillFromRider, which runs in the build.
  entry->email = cloudEmail(ports.knownEmail ? ports.knownEmail() : QString());
  entry->versionNr = ports.versionNr;
  entry->lastUpdate = TStringUtils::myDatetimeToStr(TDateTimeUtils::fromQDateTime(now()), TRiderInfoTexts::formatSettings());
  entry->hwInfo = ports.hwInfo;
  entry->rider = &rider;
  return entry;
}

bool TRiderCloud::fillFromRider(TRiderInfo& entry) {
  const TFormatSettings& fs = TRiderInfoTexts::formatSettings();
  // One hold for all values, so the row is one state of the rider.
  TRiderGuard guard(TRiderLock::mutex());
  const TRider& rider = *entry.rider;
  // A rider without an ID cannot be looked up in the table; startBuild drops the entry on false.
  if (rider.riderID.isEmpty()) return false;
  entry.riderInfo = rider.getRiderInfo(fs);
  entry.workplanInfo = rider.getWorkoutplanInfo(fs);
  // An empty dbID means the row is not known yet, and processRiderInfo then queries for it first.
  entry.id = rider.dbID;
  entry.riderId = rider.riderID;
  entry.allowSync = TStringUtils::BoolToStr(rider.allowSync);
  entry.linkedRiderId = rider.syncRider;
  return true;
}

void TRiderCloud::buildAndWrite(TRiderInfoList entries, bool syncAfter, bool always) {
  if (!buildRunning) return startBuild(std::move(entries), syncAfter, always);
  // A build running now may hand back after one started now would: the
  // older texts would be written last. These wait for its hand-back.
  for (auto& entry : entries) {
    // Only the newest waiting entry per rider is kept. If a rider is saved three times during one
    // build, a single entry waits.
    std::erase_if(nextBuild, [&entry](const std::unique_ptr<TRiderInfo>& e) { return e->rider == entry->rider; });
    nextBuild.push_back(std::move(entry));
  }
  // Joined with "or", so a wish for a sync or a forced run is not lost when several calls wait
  // together.
  nextSyncAfter = nextSyncAfter || syncAfter;
  nextAlways = nextAlways || always;
  buildAgain = true;
}

void TRiderCloud::startBuild(TRiderInfoList entries, bool syncAfter, bool always) {
  buildRunning = true;
  // Entries held by unique_ptr cannot be copied, but closures that get copied need copyable
  // captures. The shared lists allow that and let handBack see what work has built.
  auto pending = std::make_shared<TRiderInfoList>(std::move(entries));
  auto built = std::make_shared<TRiderInfoList>();
  // Captures no this pointer, so a build still running does not touch this object after it is
  // gone.
  auto work = [pending, built] {
    for (auto& entry : *pending)
      if (fillFromRider(*entry)) built->push_back(std::move(entry));
  };
  auto handBack = lifetime_.guard([this, built, syncAfter, always] {
    builtEntries(std::move(*built), syncAfter, always);
  });
  // The port stands in for the thread. It has to run work to its end before handBack, which
  // empties the built list.
  if (ports.runBuild) return ports.runBuild(std::move(work), std::move(handBack));
  // Finished workers are removed here, so the list does not grow with each build.
  std::erase_if(builders, [](const std::unique_ptr<TWorkerThread>& w) { return !w->running(); });
  // Only the texts are built on the worker; the hand-back is queued to the main thread, where the
  // upload queue is handled.
  builders.push_back(std::make_unique<TWorkerThread>([work, handBack] {
    work();
    TMainThread::queue(handBack);
  }));
}

void TRiderCloud::builtEntries(TRiderInfoList built, bool syncAfter, bool always) {
  buildRunning = false;
  if (closing) return;
  const bool any = !built.empty();
  for (auto& entry : built) riderInfoList.push_back(std::move(entry));
  if (syncAfter) syncRiderInfoAfterWrite = true;
  // With always set, even an empty result goes on: processRiderInfo then finds no entry and starts
  // a requested sync.
  if (always || (any && !riderInfoList.empty())) processRiderInfo();
  if (!buildAgain) return;
  // The riders' state now is at least as new as when these were asked for.
  buildAgain = false;
  TRiderInfoList next = std::move(nextBuild);
  nextBuild.clear();
  // The flags are read and reset in one step, so calls that arrive during the next build start
  // again from false.
  startBuild(std::move(next), std::exchange(nextSyncAfter, false), std::exchange(nextAlways, false));
}

void TRiderCloud::checkSendRiderXML() {
  TRiderInfoList entries;
  for (const auto& rider : ports.riders()) {
    {
      // The Rider tab marks riders from the save's thread.
      TRiderGuard guard(TRiderLock::mutex());
      // Testing and clearing happen under one hold, and before the texts are built. A change
      // marked later sets the flag anew and goes with the next call.
      if (!rider->sendRiderXML) continue;
      // The mark is set again when the write fails.
      rider->sendRiderXML = false;
    }
    mlog::info("Prepare start write rider info");
    entries.push_back(entryFor(*rider));
  }
  if (!entries.empty()) buildAndWrite(std::move(entries), false, false);
}

void TRiderCloud::sendRiderXML(TRider* rider, bool syncAfter) {
  mlog::info("Start write rider info");
  TRiderInfoList entries;
  // A null rider means all riders, whether marked or not.
  if (rider) entries.push_back(entryFor(*rider));
  else
    for (const auto& r : ports.riders()) entries.push_back(entryFor(*r));
  buildAndWrite(std::move(entries), syncAfter, true);
}

TCloudValues TRiderCloud::rowValues(const TRiderInfo& entry, bool withLinks) const {
  TCloudValues values;
  values.add("email", entry.email)
      .add("computerId", entry.computerName)
      .add("riderId", entry.riderId)
      .add("riderInfo", entry.riderInfo)
      .add("workoutplanInfo", entry.workplanInfo)
      .add("lastUpdate", entry.lastUpdate)
      .add("versionNr", entry.versionNr);
  // An entry whose row id was already known is written with the link columns. A row just found by
  // the query, or a new one, is written without them.
  if (withLinks) values.add("allowSync", entry.allowSync).add("linkedRiderId", entry.linkedRiderId).add("hwInfo", entry.hwInfo);
  return values;
}

void TRiderCloud::processRiderInfo() {
  if (riderInfoList.empty()) {
    // A requested sync waits until the queue is empty, so it reads the table after the uploads.
    // The flag is cleared first, so it runs once per request.
    if (syncRiderInfoAfterWrite) {
      syncRiderInfoAfterWrite = false;
      syncRiderInfo(syncRiderInfoAfterWriteEmail);
    }
    return;
  }
  helper.callTable(ds(), int(TCSRiderDSTable::WRITE_RIDER), kTable, lifetime_.guard([this] {
    // Another flow may have emptied the queue before this one started; the call then takes the
    // end-of-queue path above.
    if (riderInfoList.empty()) return processRiderInfo();
    const QString count = QString::number(riderInfoList.size());
    TRiderInfo& front = *riderInfoList.front();
    if (!front.id.isEmpty()) {
      mlog::info("processRiderInfo Update-Rider (" + count + ")");
      const TCloudValues values = rowValues(front, true);
      const qint64 id = front.id.toLongLong();
      // The entry leaves the queue but stays alive here, so that onUpdated can still reach its
      // rider if the update fails or finds no row.
      pendingWrite = std::move(riderInfoList.front());
      riderInfoList.erase(riderInfoList.begin());
      ds().update({id}, values);
      return;
    }
    mlog::info("processRiderInfo Query-Rider (" + count + ")");
    // Here the entry stays at the front, where writeQueried expects it when the answer comes.
    helper.csRiderFilter.clear();
    helper.csRiderFilter.push_back({"riderId", front.riderId});
    ds().query(helper.csRiderFilter);
  }));
}

void TRiderCloud::writeQueried(const TCloudResult& r) {
  if (riderInfoList.empty()) return;
  const QString count = QString::number(riderInfoList.size());
  TRiderInfo& front = *riderInfoList.front();
  if (!r.rows.empty()) {
    mlog::info("Update Rider-Info for riderInfoList (" + count + ")");
    // The id is remembered in the rider too, so its next upload can update the row without a
    // query.
    front.id = QString::number(r.rows.front().id());
    setDbID(front);
    if (ports.connectionsChanged) ports.connectionsChanged();
    const TCloudValues values = rowValues(front, false);
    pendingWrite = std::move(riderInfoList.front());
    riderInfoList.erase(riderInfoList.begin());
    ds().update({r.rows.front().id()}, values);
    return;
  }
  mlog::info("Insert Rider-Info for riderInfoList (" + count + ")");
  // Unlike an update, an insert leaves the entry at the front of the queue; onInsert removes it.
  ds().insert(rowValues(front, false));
}

void TRiderCloud::onInsert(const TCloudResult& r) {
  monthlyMark();
  TRiderInfo* front = riderInfoList.empty() ? nullptr : riderInfoList.front().get();
  if (r.success && front) {
    mlog::info("csRiderDSInsert (" + QString::number(riderInfoList.size()) + ")");
    // Without a returned row the rider's dbID stays as it is, and a later upload queries by
    // riderId again.
    if (!r.rows.empty()) {
      front->id = QString::number(r.rows.front().id());
      setDbID(*front);
    }
    if (ports.connectionsChanged) ports.connectionsChanged();
  } else if (!r.success) {
    mlog::info("csRider-Insert not successful: " + r.resultText);
    // The rider goes with the next upload again.
    if (front && front->rider) markAgain(*front->rider);
  }
  // Removed after success and failure alike, so one failing row cannot hold up the entries behind
  // it.
  if (!riderInfoList.empty()) {
    mlog::info("csRiderDSInsert² (" + QString::number(riderInfoList.size()) + ")");
    riderInfoList.erase(riderInfoList.begin());
  }
  processRiderInfo();
}

void TRiderCloud::onUpdated(const TCloudResult& r) {
  const auto state = TCSRiderDSTable(r.state);
  // Link updates do not belong to the upload queue, so they return before pendingWrite is touched
  // or the next entry started.
  if (state == TCSRiderDSTable::UPDATE_SYNC) {
    if (!r.success) mlog::info("csRider-Sync-Update not successful: " + r.resultText);
    if (ports.syncUpdated) ports.syncUpdated(r);
    return;
  }
  monthlyMark();
  // Taken out before processRiderInfo runs, because that may put the next entry in its place.
  std::unique_ptr<TRiderInfo> written = std::move(pendingWrite);
  if (!r.success) {
    mlog::info("csRider-Update not successful: " + r.resultText);
    if (written && written->rider) markAgain(*written->rider);
  } else if (state == TCSRiderDSTable::WRITE_RIDER && r.affected == 0 && written && written->rider) {
    // The row is gone (deleted on another computer): the next upload looks
    // the rider up again instead of updating nothing for ever.
    mlog::info("csRider-Update found no row " + written->id);
    {
      // The block ends the hold before markAgain, which takes the same lock itself.
      TRiderGuard guard(TRiderLock::mutex());
      // Cleared only if it is still the id that found no row; a newer one set meanwhile is kept.
      if (written->rider->dbID == written->id) written->rider->dbID.clear();
    }
    markAgain(*written->rider);
  }
  if (state == TCSRiderDSTable::DELETE_RIDER) return;
  processRiderInfo();
}

void TRiderCloud::setDbID(const TRiderInfo& entry) {
  if (!entry.rider) return;
  TRiderGuard guard(TRiderLock::mutex());
  entry.rider->dbID = entry.id;
}

void TRiderCloud::markAgain(TRider& rider) {
  TRiderGuard guard(TRiderLock::mutex());
  // checkSendRiderXML picks the rider up by this mark, so a failed write is tried again with the
  // next upload, not at once.
  rider.sendRiderXML = true;
}

void TRiderCloud::monthlyMark() {
  // Only the month number is compared. If the port returns 3 and it is now April, 4 is reported;
  // once the port returns 4, further writes in April report nothing.
  const int month = now().date().month();
  if (ports.lastRiderWriteMonth && ports.lastRiderWriteMonth() != month && ports.monthWritten)
    ports.monthWritten(month);
}

// ---- deletion ---------------------------------------------------------------------------

void TRiderCloud::processDeleteRider(const QString& dbID) {
  if (dbID.isEmpty()) return;
  deleteRiderID = dbID;
  helper.callTable(ds(), int(TCSRiderDSTable::DELETE_RIDER), kTable, lifetime_.guard([this] {
    // A text that is no number gives 0, and the check below then sends no delete. "12" deletes row
    // 12.
    const qint64 id = deleteRiderID.toLongLong();
    deleteRiderID.clear();
    if (id > 0) ds().deleteRow(id);
  }));
}

// ---- synchronisation ----------------------------------------------------------------------

void TRiderCloud::syncRiderInfo(const QString& email) {
  mlog::info("Start syncRiderInfo for " + cloudEmail(email));
  if (email.trimmed().isEmpty()) {
    // A waiting profile dialog must get an answer even without a query; a background sync just
    // ends.
    if (doShowProfileSync) syncFailed("no e-mail address");
    return;
  }
  const QString key = cloudEmail(email);
  // The key is captured by value because the flow may start after the caller's address text is
  // gone.
  helper.callTable(ds(), int(TCSRiderDSTable::SYNC_RIDER), kTable, lifetime_.guard([this, key] {
    helper.csRiderFilter.clear();
    helper.csRiderFilter.push_back({"email", key});
    ds().query(helper.csRiderFilter, helper.csRiderSort);
  }));
}

void TRiderCloud::updateLinks(const std::vector<qint64>& ids, const QString& linkedRiderId) {
  helper.callTable(ds(), int(TCSRiderDSTable::UPDATE_SYNC), kTable, lifetime_.guard([this, ids, linkedRiderId] {
    // The rows kept from the last sync query get the same link text as the cloud, so they show the
    // new links without another query.
    for (TCloudRow& row : lastRows) {
      if (std::find(ids.begin(), ids.end(), row.id()) == ids.end()) continue;
      QJsonObject values = row.values();
      values.insert("linkedRiderId", linkedRiderId);
      row = TCloudRow(values);
    }
    ds().update(ids, TCloudValues().add("linkedRiderId", linkedRiderId));
  }));
}

// WRITE_RIDER answers continue the upload of the front entry, while SYNC_RIDER answers feed the
// dialog or the merge. Other states are ignored.
void TRiderCloud::onQuery(const TCloudResult& r) {
  const auto state = TCSRiderDSTable(r.state);
  if (state == TCSRiderDSTable::WRITE_RIDER) {
    if (!r.success) return mlog::info("csRiderDS-query for Write-Rider failed: " + r.resultText);
    return writeQueried(r);
  }
  if (state != TCSRiderDSTable::SYNC_RIDER) return;
  if (!r.success) {
    mlog::info("csRiderDS-query for Sync-Rider failed: " + r.resultText);
    return syncFailed(r.resultText);
  }
  // Kept as a member because updateLinks later edits these rows.
  lastRows = r.rows;
  mlog::info("Sync RiderInfo: " + QString::number(r.rows.size()));
  if (doShowProfileSync) {
    TRider* rider = modalResultObject;
    // The request is reset before the port is called, so a new one made from the dialog is not
    // wiped out afterwards.
    doShowProfileSync = false;
    modalResultObject = nullptr;
    if (ports.showProfileSync) ports.showProfileSync(rider, lastRows);
    return;
  }
  applySync(lastRows);
}

void TRiderCloud::syncFailed(const QString& message) {
  // Failures of every kind end here, but the message is only for a user waiting for the profile
  // list.
  if (!doShowProfileSync) return;
  doShowProfileSync = false;
  modalResultObject = nullptr;
  if (ports.showError) ports.showError(translation::get(2773, "Can't query user profile list") + ": " + message);
}

void TRiderCloud::applySync(const std::vector<TCloudRow>& rows) {
  TRiderList& riders = ports.riders();
  bool changed = false;
  bool updated = false;
  {
    // A worker may be building these riders' texts.
    TRiderGuard guard(TRiderLock::mutex());
    // Profiles that no longer allow it leave every local link list first.
    for (const TCloudRow& row : rows) {
      const QString id = row.text("riderId");
      // Only the text "false" withdraws a profile; a row with an empty allowSync counts as
      // allowed.
      if (row.text("allowSync") != "false" || id.isEmpty()) continue;
      for (const auto& rider : riders) {
        QStringList ids = TRiderInfoTexts::linkedIds(rider->syncRider);
        // removeAll returns how many were removed, so an untouched list does not count as a
        // change. With B withdrawn, the links A,B,C become A,C.
        if (!ids.removeAll(id)) continue;
        rider->syncRider = ids.join(',');
        changed = true;
      }
    }
    for (const auto& rider : riders) {
      // The sums from linked profiles start at zero in each sync; otherwise every run would add
      // the same achievements again.
      for (const auto& totals : rider->achievementList) {
        totals->meterAdd = 0;
        totals->durationAdd = 0;
        totals->workoutsAdd = 0;
      }
      // Starting from the rider's own last sync means only newer rows can replace the profile.
      // With lastSync 5 and linked rows at 4, 8 and 7, the row at 8 is chosen. The values are
      // compared as text, so their format must sort by time.
      QString best = rider->lastSync;
      const TCloudRow* candidate = nullptr;
      for (const TCloudRow& row : rows) {
        const QString id = row.text("riderId");
        if (id == rider->riderID) {
          // The rider's own row supplies its link list, and rows later in this loop are tested
          // against the new list.
          rider->syncRider = row.text("linkedRiderId");
          continue;
        }
        if (!TRiderInfoTexts::linkedIds(rider->syncRider).contains(id)) continue;
        // Every linked row adds its achievements, but only the newest one goes on to update the
        // profile below.
        TRiderInfoTexts::addRiderAchievement(*rider, row.text("riderInfo"));
        if (row.text("lastUpdate") > best) {
          candidate = &row;
          best = row.text("lastUpdate");
        }
      }
      if (!candidate) continue;
      mlog::info("Sync " + rider->dbID + " with " + QString::number(candidate->id()));
      // best now holds the lastUpdate of the candidate, not the rider's earlier lastSync.
      TRiderInfoTexts::updateFromRiderInfo(*rider, candidate->text("riderInfo"), best,
                                           candidate->text("workoutplanInfo"));
      changed = updated = true;
    }
  }
  // The ports are called after the lock is released, so they may take it themselves.
  if (changed && ports.connectionsChanged) ports.connectionsChanged();
  if (updated && ports.redrawRiders) ports.redrawRiders();
}
