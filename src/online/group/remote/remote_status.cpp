/*
 * Turns a snapshot of the window's state into one text line and decides when it may go out. The
 * caller asks due first, composes the line, then asks changed whether to send it. The receiver
 * tells fields apart by position, so their order and number must hold.
 */
#include "online/group/remote/remote_status.h"

#include <QStringList>

#include <cmath>

namespace {

QString remoteFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The first match wins: virtual shifting hides the profile, and forceSIM hides wattAdjust. With
// neither shifting nor profile, a caption "-5%" gives "false" and "-5" gives "true".
QString remoteAdjustKind(const TRemoteRiderStatus& rider) {
  if (rider.virtShift) return QStringLiteral("gear");
  if (rider.hasProfile) return rider.forceSIM ? QStringLiteral("sim") : remoteFlag(rider.wattAdjust);
  return remoteFlag(!rider.quickMinusCaption.contains(QLatin1Char('%')));
}

// Joined without a closing "|", unlike the normal status line.
QString remoteQuestionLine(const TRemoteStatusState& s) {
  const TRemoteQuestionStatus& q = s.question;
  return QStringList{QStringLiteral("V3"), s.language, remoteFlag(q.yesVisible),
                     remoteFlag(q.okVisible), remoteFlag(q.noVisible), q.yesCaption, q.okCaption,
                     q.noCaption, q.yesStyle, q.okStyle, q.noStyle}
      .join(QLatin1Char('|'));
}

// An address holding just the scheme, in any letter case, counts as no page.
bool remoteBrowserHoldsPage(const TRemoteStatusState& s) {
  const QString address = s.browserAddress;
  return s.browserVisible && !address.isEmpty() &&
         address.compare(QLatin1String("https://"), Qt::CaseInsensitive) != 0;
}

}  // namespace

// Rider 1 with lap value "250", type "W", info "Z3" and gear 7 reads "Ann: 250 W/Z3/7"; for rider
// 2 the type follows without the space. While a route drives, the type is dropped.
QString remoteRiderLabel(const TRemoteRiderStatus& rider, int riderNr, bool routeDrives) {
  QString label = rider.name;
  label.remove(QLatin1Char('|'));
  if (!rider.lapValue.isEmpty()) {
    label += ": " + rider.lapValue;
    if (!routeDrives) label += (riderNr == 1 ? QStringLiteral(" ") : QString()) + rider.typeText;
  }
  if (!rider.info.isEmpty()) label += "/" + rider.info;
  if (rider.virtShift && rider.virtGear >= 1 && rider.virtGear <= 21)
    label += "/" + QString::number(rider.virtGear);
  return label;
}

QString composeRemoteStatus(const TRemoteStatusState& s) {
  if (s.questionVisible) return remoteQuestionLine(s);
  QStringList fields{QStringLiteral("V3"), s.language};
  for (bool enabled : s.buttons) fields << remoteFlag(enabled);
  for (int i = 0; i < 2; ++i) {
    const TRemoteRiderStatus& rider = s.riders[static_cast<size_t>(i)];
    if (!rider.shown) {
      // A hidden rider still fills four fields; leaving them out would shift everything behind
      // them.
      fields << QStringLiteral("false") << QString() << QStringLiteral("false")
             << QStringLiteral("true");
      continue;
    }
    fields << QStringLiteral("true") << remoteRiderLabel(rider, i + 1, s.routeDrives)
           << QStringLiteral("true") << remoteAdjustKind(rider);
  }
  fields << remoteFlag(s.playerVisible) << remoteFlag(s.playerActive) << remoteFlag(s.gpxVisible)
         << remoteFlag(s.gpxActive) << remoteFlag(s.trainingVisible)
         << remoteFlag(s.trainingActive);
  // Volume 0.5 is sent as "50". A muted player with entries sends "0", which stays distinct from
  // the "false" of an empty playlist.
  fields << (s.playlistEntries > 0 ? QString::number(std::lround(s.volume * 100))
                                   : QStringLiteral("false"));
  fields << remoteFlag(remoteBrowserHoldsPage(s)) << remoteFlag(s.browserActive)
         << remoteFlag(s.videoChatVisible) << remoteFlag(s.videoChatActive);
  QString line;
  for (const QString& field : fields) line += field + QLatin1Char('|');
  return line;
}

// The time is noted even if changed then rejects the line. A gap of exactly 1000 ms is not yet
// due, 1001 ms is.
bool TRemoteStatusGate::due(qint64 nowMs) {
  if (!sendRemoteInfo || nowMs - lastRemoteInfo <= kIntervalMs) return false;
  lastRemoteInfo = nowMs;
  return true;
}

// The line is remembered at once, so ask only for one that will be sent. After connected the
// remembered text is empty, and a composed line, starting with "V3", always differs from it.
bool TRemoteStatusGate::changed(const QString& line) {
  if (line == lastRemoteStr) return false;
  lastRemoteStr = line;
  return true;
}
