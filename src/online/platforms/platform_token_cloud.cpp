/*
 * Copies platform tokens between the riders and rows in memory. Writing and reading walk the same
 * platform table, so a platform added there travels both ways. Both take the rider lock first and
 * the row lock second; code needing both must keep that order, or two threads can block each
 * other.
 */
#include "online/platforms/platform_token_cloud.h"

#include "foundation/mlog.h"
#include "foundation/scramble.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"

namespace {

QString tokenRowKey(const TRider& rider) { return rider.email.trimmed().toLower(); }

}  // namespace

bool IPlatformTokenCloud::verified(const TRider& rider) {
  // The scrambled copy must equal the present address exactly, so changing the e-mail ends the
  // verification.
  return !rider.email.isEmpty() &&
         unscrambleFromHex(rider.verifiedEmail, kVerifiedEmailKey) == rider.email;
}

void TMemoryTokenCloud::writePlatformTokens(TRiderList& riders) {
  TRiderGuard guard(TRiderLock::mutex());
  std::lock_guard lock(mutex_);
  int written = 0;
  for (const auto& rider : riders) {
    if (!verified(*rider)) continue;
    // Riders with the same address, ignoring case and outer blanks, share a row: the last one in
    // the list wins.
    QMap<QString, QString>& row = rows_[tokenRowKey(*rider)];
    for (const TPlatformInfo& info : platformTable()) {
      row[info.fileRefresh] = (*rider).*info.refreshToken;
      row[info.fileBearer] = (*rider).*info.bearer;
      // 17 significant digits bring a double back unchanged.
      row[info.fileLifetime] = QString::number((*rider).*info.lifetime, 'g', 17);
    }
    row["athleticaAthletId"] = rider->athleticaAthletId;
    row["corosOpenId"] = rider->corosOpenId;
    ++written;
  }
  mlog::info("Platform tokens (cloud not available, kept in memory): " + QString::number(written) +
             " rider(s)");
}

void TMemoryTokenCloud::readPlatformTokens(TRiderList& riders) {
  TRiderGuard guard(TRiderLock::mutex());
  std::lock_guard lock(mutex_);
  int read = 0;
  for (const auto& rider : riders) {
    if (!verified(*rider)) continue;
    const auto row = rows_.constFind(tokenRowKey(*rider));
    // Without a row the rider keeps the tokens he has.
    if (row == rows_.constEnd()) continue;
    for (const TPlatformInfo& info : platformTable()) {
      (*rider).*info.refreshToken = row->value(info.fileRefresh);
      (*rider).*info.bearer = row->value(info.fileBearer);
      (*rider).*info.lifetime = row->value(info.fileLifetime).toDouble();
    }
    rider->athleticaAthletId = row->value("athleticaAthletId");
    rider->corosOpenId = row->value("corosOpenId");
    ++read;
  }
  if (read > 0) riders.changedPlatformToken = true;
  mlog::info("Platform tokens (cloud not available, kept in memory): read for " +
             QString::number(read) + " rider(s)");
}

int TMemoryTokenCloud::rows() const {
  std::lock_guard lock(mutex_);
  return int(rows_.size());
}
