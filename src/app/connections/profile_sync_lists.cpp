/*
 * Sorts the cloud's rows, seen from one rider, into linked profiles and profiles open for linking,
 * and works out the new link list after a click. The functions keep no state and write nothing
 * themselves: a change goes back to the caller as the joined list and the ids of the rows to
 * receive it. Rows are matched by riderId against the ids held in the rider's syncRider text.
 */
#include "app/connections/profile_sync_lists.h"

#include "model/rider/rider.h"
#include "online/cloud/rider_cloud.h"

#include <algorithm>

namespace {

// A name or type missing from the row's riderInfo falls back to the rider's own.
TProfileSyncRow profileSyncRow(const TRider& rider, const TCloudRow& row) {
  const QHash<QString, QString> info = TRiderInfoTexts::parse(row.text("riderInfo"));
  TProfileSyncRow r;
  r.id = row.id();
  r.name = info.value("name", rider.name);
  r.device = row.text("hwInfo");
  r.type = TRider::getTypeStrInfo(info.value("typeStr", rider.typeStr));
  r.lastUpdate = row.text("lastUpdate");
  r.riderId = row.text("riderId");
  return r;
}

// Ids without a row are skipped, so fewer rows than ids may come back.
std::vector<qint64> rowsOfIds(const std::vector<TCloudRow>& rows, const QStringList& ids) {
  std::vector<qint64> found;
  for (const TCloudRow& row : rows)
    if (ids.contains(row.text("riderId"))) found.push_back(row.id());
  return found;
}

}  // namespace

std::vector<TProfileSyncRow> TProfileSyncLists::synced(const TRider& rider, const std::vector<TCloudRow>& rows,
                                                       QStringList* computers) {
  std::vector<TProfileSyncRow> listed;
  const QStringList linked = TRiderInfoTexts::linkedIds(rider.syncRider);
  for (const TCloudRow& row : rows) {
    const QString id = row.text("riderId");
    if (id == rider.riderID || !linked.contains(id)) continue;
    listed.push_back(profileSyncRow(rider, row));
    if (computers) *computers << row.text("computerId");
  }
  return listed;
}

std::vector<TProfileSyncRow> TProfileSyncLists::candidates(const TRider& rider, const std::vector<TCloudRow>& rows,
                                                           const QString& thisComputer) {
  QStringList computers;
  const std::vector<TProfileSyncRow> linked = synced(rider, rows, &computers);
  std::vector<TProfileSyncRow> listed;
  for (const TCloudRow& row : rows) {
    const QString id = row.text("riderId");
    const QString computer = row.text("computerId");
    if (id == rider.riderID) continue;
    if (std::any_of(linked.begin(), linked.end(), [&id](const TProfileSyncRow& r) { return r.riderId == id; }))
      continue;
    // Only the exact text "false" forbids; a row with other text here stays a candidate.
    if (row.text("allowSync") == "false" || computers.contains(computer) || computer == thisComputer) continue;
    if (row.text("email") != TRiderCloud::cloudEmail(rider.email)) continue;
    // A row that names no type counts as the rider's type and passes.
    const QString type = TRiderInfoTexts::parse(row.text("riderInfo")).value("typeStr", rider.typeStr);
    if (type != rider.typeStr) continue;
    listed.push_back(profileSyncRow(rider, row));
  }
  return listed;
}

TProfileLinkChange TProfileSyncLists::link(const TRider& rider, const std::vector<TCloudRow>& rows,
                                           const QString& riderId) {
  QStringList ids = TRiderInfoTexts::linkedIds(rider.syncRider);
  if (!ids.contains(rider.riderID)) ids << rider.riderID;
  if (!ids.contains(riderId)) ids << riderId;
  // Sorted, the text is the same from either side: own id b and clicked a give "a,b".
  ids.sort();
  TProfileLinkChange change;
  change.syncRider = ids.join(',');
  change.ids = rowsOfIds(rows, ids);
  return change;
}

TProfileLinkChange TProfileSyncLists::unlink(const TRider& rider, const std::vector<TCloudRow>& rows,
                                             const QString& riderId) {
  QStringList old = TRiderInfoTexts::linkedIds(rider.syncRider);
  QStringList now = old;
  // The own id joins old only after the copy, so its row is written too while now holds just what
  // was stored. With own id b, "a,b" less a leaves b alone: the list becomes empty, and the rows
  // of a and b both get it.
  if (!old.contains(rider.riderID)) old << rider.riderID;
  now.removeAll(riderId);
  if (now.isEmpty() || now == QStringList{rider.riderID}) now.clear();
  TProfileLinkChange change;
  change.syncRider = now.join(',');
  change.ids = rowsOfIds(rows, old);
  return change;
}
