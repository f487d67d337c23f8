// The platform table and the platform token store.

#include "foundation/mlog.h"
#include "model/rider/rider_list.h"

#include <algorithm>

// Finds, for a platform, the rider members that hold its refresh token, bearer and bearer
// lifetime, and spreads tokens among riders with one e-mail address. A single table of member
// pointers, built on the first call, drives the accessors, so the store operations handle most
// platforms without a branch. The list's setters take the rider lock, mark the tokens as changed
// and write through forEachMatching(). setNewPlatformTokens() and syncTokenForNewEmail() instead
// start from a rider whose address may match another entry's and copy from that entry.
const std::array<TPlatformInfo, kPlatformCount>& platformTable() {
  static const std::array<TPlatformInfo, kPlatformCount> table = {{
#define SPINDORA_PLATFORM_ROW(Enum, P, refreshSet, refresh, bearer, lifetime, bit, rank, fileOrder, \
                              fileRefresh, fileBearer, fileLifetime, display)                      \
  {TPlatform::Enum, #P, display, bit, rank, fileOrder, fileRefresh, fileBearer, fileLifetime,       \
   &TRider::refresh, &TRider::bearer, &TRider::lifetime},
      SPINDORA_TOKEN_PLATFORMS(SPINDORA_PLATFORM_ROW)
#undef SPINDORA_PLATFORM_ROW
  }};
  return table;
}

// The enum value is the index, so the rows must stand in the order of the enumerators. at() throws
// for a value outside the table.
const TPlatformInfo& platformInfo(TPlatform platform) {
  return platformTable().at(size_t(platform));
}

QString maskToken(const QString& token) {
  // Logs are mailed to support: never more than a few leading characters.
  if (token.isEmpty()) return token;
  // Four shown characters would be half or more of so short a token. One of 12 characters,
  // "abcdefghijkl", becomes "abcd…".
  if (token.size() <= 8) return QStringLiteral("…");
  return token.left(4) + QStringLiteral("…");
}

// ---- Rider side ------------------------------------------------------------------

QString& TRider::refreshToken(TPlatform platform) {
  // Returns a reference to the rider's own member, for reading and assigning alike. No lock is
  // taken here, so the caller must hold it.
  return this->*(platformInfo(platform).refreshToken);
}

QString& TRider::bearer(TPlatform platform) { return this->*(platformInfo(platform).bearer); }

TDateTime& TRider::bearerLifetime(TPlatform platform) {
  return this->*(platformInfo(platform).lifetime);
}

// Hands out the bearer only while its lifetime lies in the future; a lifetime of 0 counts as
// expired. The result is a copy made under the lock, so later changes by other threads do not
// touch it.
QString TRider::getPlatformBearer(TPlatform platform) {
  TRiderGuard guard(TRiderLock::mutex());
  try {
    const QString& value = bearer(platform);
    if (!value.isEmpty() && TRiderClock::now() < bearerLifetime(platform)) return value;
    return {};
  } catch (...) {
    // A bearer that cannot be checked is forgotten, so the connector signs in anew.
    try {
      // The lookup that threw may throw again, for instance for a platform outside the table,
      // hence the inner try.
      bearer(platform).clear();
      bearerLifetime(platform) = 0;
    } catch (...) {
    }
    return {};
  }
}

// The rider's explicit choice wins if it is still usable; otherwise the enabled platform with the
// lowest positive rank is taken, and 0 means none.
int TRider::getDownloadTrainingDataPlatform() const {
  const qint64 chosen = downloadTrainingDataPlatform;
  if (chosen > 0) {
    // The own plan counts even when its bit is not set among the enabled platforms.
    if (qint32(chosen & 0xFFFFFFFF) == kPlatformBitOwnPlan) return int(kPlatformBitOwnPlan);
    // All chosen bits must be enabled: choice 2 with mask 6 returns 2, but choice 8 with mask 6
    // falls through to the ranking.
    if ((chosen & useTrainingDataPlatform) == chosen) return qint32(chosen & 0xFFFFFFFF);
  }
  std::vector<const TPlatformInfo*> ranked;
  for (const TPlatformInfo& info : platformTable()) {
    // A rank of 0 or less keeps a platform out of the automatic choice.
    if (info.rank > 0) ranked.push_back(&info);
  }
  std::sort(ranked.begin(), ranked.end(),
            [](const TPlatformInfo* a, const TPlatformInfo* b) { return a->rank < b->rank; });
  for (const TPlatformInfo* info : ranked) {
    if (useTrainingDataPlatform & info->bitValue()) return qint32(info->bitValue());
  }
  return 0;
}

// ---- Store operations ----------------------------------------------------------------

namespace {

// Strava's token changes are traced in the log, with the token masked.
void logStravaToken(TPlatform platform, const char* what, const TRider& target,
                    const QString& value) {
  if (platform != TPlatform::Strava) return;
  mlog::info(QString(what) + " for " + target.name + "/" + target.email + ": " + maskToken(value));
}

}  // namespace

// Visits only entries of this list, so a rider that is not in it is not written itself. The
// address comparison is case-sensitive. Callers hold the rider lock during the walk.
template <typename Store>
void TRiderList::forEachMatching(TRider* rider, Store&& store) {
  // One account is one e-mail address; an empty address is nobody's account.
  const QString email = rider->email;
  for (const auto& candidate : *this) {
    if (candidate.get() == rider || (!email.isEmpty() && candidate->email == email))
      store(*candidate);
  }
}

void TRiderList::setPlatformRefreshToken(TPlatform platform, const QString& refreshToken,
                                         TRider* rider) {
  TRiderGuard guard(TRiderLock::mutex());
  changedPlatformToken = true;
  const QString value = refreshToken;
  forEachMatching(rider, [&](TRider& target) {
    logStravaToken(platform, "setRefreshToken", target, value);
    target.refreshToken(platform) = value;
  });
}

// A positive lifetime is taken as the absolute expiry and expiresIn is then ignored; otherwise the
// expiry is counted from now.
void TRiderList::setPlatformBearer(TPlatform platform, const QString& bearer, int expiresIn,
                                   TDateTime lifetime, TRider* rider) {
  TRiderGuard guard(TRiderLock::mutex());
  changedPlatformToken = true;
  const QString value = bearer;
  forEachMatching(rider, [&](TRider& target) {
    logStravaToken(platform, "setStravaBearer", target, value);
    target.bearer(platform) = value;
    if (lifetime > 0) {
      target.bearerLifetime(platform) = lifetime;
    } else {
      // Ten seconds before the platform's expiry, so a request never carries
      // a bearer that runs out on the way.
      const qint64 msecs = (qint64(expiresIn) - 10) * 1000;
      target.bearerLifetime(platform) =
          TRiderClock::now() + double(msecs) / TDateTimeUtils::kMsecsPerDay;
    }
  });
}

void TRiderList::storeIdentifier(QString TRider::*field, const QString& value, TRider* rider) {
  TRiderGuard guard(TRiderLock::mutex());
  changedPlatformToken = true;
  const QString copy = value;
  forEachMatching(rider, [&](TRider& target) { target.*field = copy; });
}

void TRiderList::setAthleticaAthleteID(const QString& athleteId, TRider* rider) {
  storeIdentifier(&TRider::athleticaAthletId, athleteId, rider);
}

void TRiderList::setCorosOpenId(const QString& openId, TRider* rider) {
  storeIdentifier(&TRider::corosOpenId, openId, rider);
}

// Fills the rider from the first other entry with the same address that has this platform enabled.
// Nothing changes when there is none.
void TRiderList::setNewPlatformTokens(TPlatform platform, TRider* rider) {
  TRiderGuard guard(TRiderLock::mutex());
  if (rider->email.isEmpty()) return;
  const qint64 bit = platformInfo(platform).bitValue();
  for (const auto& source : *this) {
    if (source.get() == rider || source->email != rider->email) continue;
    if (!(source->useTrainingDataPlatform & bit)) continue;
    rider->bearer(platform) = source->bearer(platform);
    rider->bearerLifetime(platform) = source->bearerLifetime(platform);
    rider->refreshToken(platform) = source->refreshToken(platform);
    return;
  }
}

void TRiderList::syncTokenForNewEmail(TRider* rider) {
  TRiderGuard guard(TRiderLock::mutex());
  // Riders without e-mail are different people: they share nothing.
  if (rider->email.isEmpty()) return;
  TRider* other = nullptr;
  for (const auto& candidate : *this) {
    if (candidate.get() != rider && candidate->email == rider->email) {
      other = candidate.get();
      break;
    }
  }
  if (!other) return;

  // Decided per platform: the other entry's bearer wins if it has one, otherwise the rider's own
  // bearer is handed to all entries with the address.
  for (const TPlatformInfo& info : platformTable()) {
    const TPlatform platform = info.platform;
    if (!other->bearer(platform).isEmpty()) {
      rider->refreshToken(platform) = other->refreshToken(platform);
      rider->bearer(platform) = other->bearer(platform);
      rider->bearerLifetime(platform) = other->bearerLifetime(platform);
      if (platform == TPlatform::Athletica) rider->athleticaAthletId = other->athleticaAthletId;
      if (platform == TPlatform::Coros) rider->corosOpenId = other->corosOpenId;
    } else if (!rider->bearer(platform).isEmpty()) {
      // Local copies, because the setters below write to this same rider. They also take the rider
      // lock again while it is held here, so the mutex must be recursive.
      const QString refresh = rider->refreshToken(platform);
      const QString bearer =
          platform == TPlatform::TP ? rider->getTPBearer() : rider->bearer(platform);
      const TDateTime lifetime = rider->bearerLifetime(platform);
      setPlatformRefreshToken(platform, refresh, rider);
      if (platform == TPlatform::Coros) setCorosOpenId(QString(rider->corosOpenId), rider);
      // With expiresIn 0 the stored lifetime is passed on unchanged; if that is 0 too, the result
      // is ten seconds ago, which is still expired.
      setPlatformBearer(platform, bearer, 0, lifetime, rider);
      if (platform == TPlatform::Athletica)
        setAthleticaAthleteID(QString(rider->athleticaAthletId), rider);
    }
  }
}
