/*
 * Carries the riders' platform logins to a cloud table and back, as scrambled column values. The
 * constructor registers the answer handlers for two states, and the public calls only choose
 * riders and hand a flow to the helper; the rest happens in the answers. A read queries the rows
 * of all verified riders at once and applies them through the rider list's setters. A write queues
 * one entry per address, queries the existing rows once, then updates or inserts one entry per
 * answer until the queue is empty. The changedPlatformToken mark links both: a read restores it, a
 * write pass without failure clears it.
 */
#include "online/cloud/platform_token_cloud.h"

#include "foundation/mlog.h"
#include "foundation/scramble.h"
#include "foundation/string_utils.h"
#include "model/rider/rider_list.h"

#include <QDateTime>
#include <QSet>

const QString TPlatformTokenCloud::kTable = QStringLiteral("SpindoraPlatformTokens");

namespace {

// Tells what the fourth place of a column value holds. Columns with none are written with three
// places only.
enum class TTokenExtra { none, athleteToken, athleteId, openId };

// Writing and reading both walk this one table, so a column name, its platform and its extra place
// stay in step in both directions.
struct TTokenColumn {
  const char* column;
  TPlatform platform;
  TTokenExtra extra;
};

// The columns in the order they are written.
const TTokenColumn kTokenColumns[] = {
    {"Strava", TPlatform::Strava, TTokenExtra::none},
    {"TrainingPeaks", TPlatform::TP, TTokenExtra::none},
    {"Garmin", TPlatform::Garmin, TTokenExtra::none},
    {"Polar", TPlatform::Polar, TTokenExtra::none},
    {"Tredict", TPlatform::Tredict, TTokenExtra::none},
    {"Intervals", TPlatform::Intervals, TTokenExtra::athleteToken},
    {"SpeedVille", TPlatform::SpeedVille, TTokenExtra::none},
    {"PushingLimits", TPlatform::PushingLimits, TTokenExtra::none},
    {"Runalyze", TPlatform::Runalyze, TTokenExtra::none},
    {"2Peak", TPlatform::Peak2, TTokenExtra::none},
    {"Suunto", TPlatform::Suunto, TTokenExtra::none},
    {"FinalSurge", TPlatform::FinalSurge, TTokenExtra::none},
    {"Athletica", TPlatform::Athletica, TTokenExtra::athleteId},
    {"TrainerDay", TPlatform::TrainerDay, TTokenExtra::none},
    {"Wahoo", TPlatform::Wahoo, TTokenExtra::none},
    {"Coros", TPlatform::Coros, TTokenExtra::openId},
    {"Humango", TPlatform::Humango, TTokenExtra::none},
    {"Xert", TPlatform::Xert, TTokenExtra::none},
    {"MapMyTracks", TPlatform::MapMyTracks, TTokenExtra::none},
};
constexpr int kTokenColumnCount = int(std::size(kTokenColumns));

// The same key also opens a rider's verifiedEmail in tokenRiders. Changing it would break the
// match of addresses as well as the reading of stored tokens.
QString tokenScramble(const QString& text) { return scrambleToHex(text, TPlatformTokenCloud::kTokenKey); }
QString tokenUnscramble(const QString& hex) { return unscrambleFromHex(hex, TPlatformTokenCloud::kTokenKey); }

// The riders that take part in a pass: an address, not handled before in
// this pass, and verified for itself (exactly, or regardless of case). The
// addresses handled are told apart exactly in both: a rider verified for
// its own spelling must not be skipped because another spelling came first.
std::vector<TRider*> tokenRiders(const TRiderList& riders, Qt::CaseSensitivity cs) {
  std::vector<TRider*> selected;
  QStringList handled;
  for (const auto& rider : riders) {
    const QString email = rider->email;
    if (email.isEmpty() || handled.contains(email, Qt::CaseSensitive)) continue;
    // An address typed as ANN but verified as ann passes only when case is ignored.
    if (QString::compare(tokenUnscramble(rider->verifiedEmail), email, cs) != 0) continue;
    // Noted only after the check, so an unverified rider does not block a later, verified one with
    // the same address.
    handled << email;
    selected.push_back(rider.get());
  }
  return selected;
}

}  // namespace

TPlatformTokenCloud::TPlatformTokenCloud(TMyCloudHelper& cloud, TStellarDSHandlers& handlers,
                                         TPlatformTokenPorts p)
    : helper(cloud), ports(std::move(p)) {
  using TSteps = TStellarDSHandlers::TSteps;
  TSteps read;
  // readRiders was set by readPlatformTokens before the query. The port is called after each
  // answered query, even if no row matched.
  read.query = lifetime_.guard([this](const TCloudResult& r) {
    if (!readRiders) return;
    readPlatformTokensAfterRead(*readRiders, r.rows);
    if (ports.connectionsChanged) ports.connectionsChanged();
  });
  // A failed read ends silently: the riders keep their tokens.
  read.queryFailed = [](const TCloudResult& r) { mlog::info("Read Platform Tokens failed: " + r.resultText); };
  read.metaDataFailed = read.queryFailed;
  read.testTokensFailed = read.queryFailed;
  read.accessDenied = read.queryFailed;
  handlers.registerState(TCSStellarDSTable::READ_TOKEN, std::move(read));

  TSteps write;
  write.query = lifetime_.guard([this](const TCloudResult& r) {
    // Kept for the whole pass, as each queued entry looks for its own row here; one query serves
    // them all.
    lastRows = r.rows;
    writePlatformTokensAfterRead();
  });
  // Each answer starts the next entry, so a pass has one row request under way at a time.
  write.insert = lifetime_.guard([this](const TCloudResult&) { writePlatformTokensAfterRead(); });
  write.deleted = write.insert;  // the update of a found row
  write.insertFailed = lifetime_.guard([this](const TCloudResult&) { writeFailed("Can´t insert " + kTable); });
  write.deleteFailed = lifetime_.guard([this](const TCloudResult& r) {
    writeFailed("Can´t update " + kTable + ": " + r.resultText);
  });
  write.queryFailed = lifetime_.guard([this](const TCloudResult& r) { writeFailed("Write Platform Tokens failed: " + r.resultText); });
  // Failures before the query must end in writeFailed too, or the queue would stay filled and
  // writeRunning() would remain true.
  write.metaDataFailed = write.queryFailed;
  write.testTokensFailed = write.queryFailed;
  write.accessDenied = write.queryFailed;
  handlers.registerState(TCSStellarDSTable::WRITE_TOKEN, std::move(write));
}

QString TPlatformTokenCloud::formatLifetime(TDateTime lifetime) {
  // The pattern here and the one in parseLifetime describe the same layout in two notations; nn
  // here is mm there. Change them together.
  TFormatSettings settings;
  return TStringUtils::formatDateTime("YYYY-MM-DD hh:nn:ss", lifetime, settings);
}

TDateTime TPlatformTokenCloud::parseLifetime(const QString& text) {
  const QString value = text.trimmed();
  // The resulting 0 means no known lifetime, and the reader then leaves out the bearer.
  if (value.isEmpty() || value == "null") return 0;
  const QDateTime dt = QDateTime::fromString(value, "yyyy-MM-dd HH:mm:ss");
  return dt.isValid() ? TDateTimeUtils::fromQDateTime(dt) : 0;
}

QString TPlatformTokenCloud::columnValue(const TRider& rider, int index) {
  // index must lie between 0 and kTokenColumnCount - 1; it is used unchecked.
  const TTokenColumn& c = kTokenColumns[index];
  TRider& r = const_cast<TRider&>(rider);
  // The layout is refresh|bearer|lifetime, with an optional fourth place. The reader splits at the
  // bar, so no place may contain one.
  QString value = tokenScramble(r.refreshToken(c.platform)) + "|" + tokenScramble(r.bearer(c.platform)) + "|" +
                  formatLifetime(r.bearerLifetime(c.platform));
  switch (c.extra) {
    case TTokenExtra::athleteToken: value += "|" + tokenScramble(r.refreshToken(c.platform)); break;
    case TTokenExtra::athleteId: value += "|" + tokenScramble(r.athleticaAthletId); break;
    case TTokenExtra::openId: value += "|" + tokenScramble(r.corosOpenId); break;
    case TTokenExtra::none: break;
  }
  return value;
}

void TPlatformTokenCloud::readPlatformTokens(TRiderList& riders) {
  helper.csStellarDSFilter.clear();
  const std::vector<TRider*> selected = tokenRiders(riders, Qt::CaseSensitive);
  // The conditions are joined by "or", so one query fetches the rows of all selected riders.
  for (TRider* rider : selected)
    helper.csStellarDSFilter.push_back({"email", rider->verifiedEmail, TLogicalOperator::loOr});
  if (selected.empty()) return;
  readRiders = &riders;
  // The flow gets its own copy: the helper's filter is shared with the write pass, which may
  // refill it before this flow starts.
  const TCloudFilterList filter = helper.csStellarDSFilter;
  helper.callTable(ds(), int(TCSStellarDSTable::READ_TOKEN), kTable, lifetime_.guard([this, filter] { ds().query(filter); }));
}

void TPlatformTokenCloud::readPlatformTokensAfterRead(TRiderList& riders, const std::vector<TCloudRow>& rows) {
  // Tokens changed before the read (a sign-in, "Store platform token"
  // ticked) still have to reach the cloud with the next save.
  const bool unwritten = riders.changedPlatformToken;
  for (TRider* rider : tokenRiders(riders, Qt::CaseInsensitive)) {
    for (const TCloudRow& row : rows) {
      // Spelling is ignored only between a rider's address and its verified form; the row key must
      // equal verifiedEmail exactly. The loop goes on after a match, so of two rows for one
      // address the later is applied last.
      if (row.text("email") != rider->verifiedEmail) continue;
      mlog::info("Read platformTokens for " + rider->verifiedEmail);
      for (const TTokenColumn& c : kTokenColumns) {
        const QStringList places = row.text(c.column).split('|');
        // An empty column splits into a single empty place and is skipped, so the rider keeps the
        // tokens already there.
        if (places.size() < 2) continue;
        const QString refresh = tokenUnscramble(places[0]);
        const QString bearer = tokenUnscramble(places[1]);
        const TDateTime lifetime = places.size() > 2 ? parseLifetime(places[2]) : 0;
        if (places.size() > 3) {
          const QString extra = tokenUnscramble(places[3]);
          if (c.extra == TTokenExtra::athleteId && !extra.isEmpty()) riders.setAthleticaAthleteID(extra, rider);
          if (c.extra == TTokenExtra::openId && !extra.isEmpty()) riders.setCorosOpenId(extra, rider);
          if (c.extra == TTokenExtra::athleteToken && !extra.isEmpty())
            riders.setPlatformRefreshToken(c.platform, extra, rider);
        }
        // Runs after the extra place, so for athleteToken columns the first place wins over the
        // fourth unless it is empty.
        if (!refresh.isEmpty()) riders.setPlatformRefreshToken(c.platform, refresh, rider);
        if (!bearer.isEmpty() && lifetime > 0) riders.setPlatformBearer(c.platform, bearer, -1, lifetime, rider);
      }
    }
  }
  // The setters raised the flag; tokens just read need no write-back.
  riders.changedPlatformToken = unwritten;
  mlog::info("Finished Read Platform Tokens");
}

void TPlatformTokenCloud::writePlatformTokens(TRiderList& riders) {
  // With no verified rider there is nothing to send, so the mark is cleared instead of asking for
  // a write at each save.
  if (tokenRiders(riders, Qt::CaseSensitive).empty()) {
    riders.changedPlatformToken = false;
    return;
  }
  // The pass takes its entries and filter when its flow starts: a save
  // made while an earlier pass still waits for the store must not swap
  // that pass's entries or forget the rows its query found.
  helper.callTable(ds(), int(TCSStellarDSTable::WRITE_TOKEN), kTable,
                   lifetime_.guard([this, &riders] { startWritePass(riders); }));
}

void TPlatformTokenCloud::startWritePass(TRiderList& riders) {
  platformTokenList.clear();
  helper.csStellarDSFilter.clear();
  lastRows.clear();
  // The riders are chosen again, since they may have changed while the flow waited.
  for (TRider* rider : tokenRiders(riders, Qt::CaseSensitive)) {
    helper.csStellarDSFilter.push_back({"email", rider->verifiedEmail, TLogicalOperator::loOr});
    auto entry = std::make_unique<TPlatformTokenEntry>();
    entry->email = rider->verifiedEmail;
    {
      // One hold per rider keeps all its columns from the same state; the lock is free again
      // between riders.
      TRiderGuard guard(TRiderLock::mutex());
      for (int i = 0; i < kTokenColumnCount; ++i)
        entry->columns.emplace_back(kTokenColumns[i].column, columnValue(*rider, i));
    }
    platformTokenList.push_back(std::move(entry));
  }
  if (platformTokenList.empty()) {
    riders.changedPlatformToken = false;
    return;
  }
  mlog::info("Write Platform Tokens (" + QString::number(platformTokenList.size()) + ")");
  writeRiders = &riders;
  writeOk = true;
  ds().query(helper.csStellarDSFilter);
}

// Runs after the query and again after each written row. With two entries, the first found and the
// second not, the query's answer sends an update, its answer sends an insert, and the insert's
// answer finds the queue empty and finishes.
void TPlatformTokenCloud::writePlatformTokensAfterRead() {
  if (platformTokenList.empty()) {
    // Only a pass that wrote every entry clears the mark; after a failure
    // the next save writes again.
    if (writeOk && writeRiders) writeRiders->changedPlatformToken = false;
    mlog::info("Finished Write Platform Tokens");
    return;
  }
  std::unique_ptr<TPlatformTokenEntry> entry = std::move(platformTokenList.front());
  platformTokenList.erase(platformTokenList.begin());
  TCloudValues values;
  values.add("email", entry->email);
  for (const auto& [column, value] : entry->columns) values.add(column, value);
  // The first row with the entry's key is updated; without one the entry becomes a new row.
  for (const TCloudRow& row : lastRows) {
    if (row.text("email") != entry->email) continue;
    ds().update({row.id()}, values);
    return;
  }
  ds().insert(values);
}

// Dropping the remaining entries ends the pass without another request. The riders' mark stays
// set, so the next save builds every entry afresh.
void TPlatformTokenCloud::writeFailed(const QString& log) {
  mlog::error(log);
  writeOk = false;
  platformTokenList.clear();
}
