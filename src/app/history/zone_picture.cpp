/*
 * Turns a list of zone counters into a picture and into legend texts. draw takes its row count
 * from rowsShown, adds those rows up with sumsOf and derives one scale for times and one for
 * shares. It then paints times in the upper half of each row and shares in the lower half. legend
 * builds the same text in three lengths, of which fitLegend picks one for the label's width.
 * Nothing is kept between calls.
 */
#include "app/history/zone_picture.h"

#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/training/level_counter_list.h"
#include "model/workout/leg.h"
#include "model/workout/workout_math.h"

#include <QPainter>

#include <algorithm>

namespace {

QString prefixOf(TZoneKind kind) {
  switch (kind) {
    case TZoneKind::heartRate: return QStringLiteral("BPM");
    case TZoneKind::power: return QStringLiteral("Watt");
    case TZoneKind::pace: return QStringLiteral("Pace");
  }
  return {};
}

// The upper limit of a row as text; empty when it has none to show. Rows
// after the first show none for the open top zone.
QString limitText(const TLevelCounter& row, bool first, TZoneKind kind, int reference) {
  if (!first && row.maxPercentage >= TLevelCounterList::kOpenTop) return {};
  int limit = -1;
  // A fixed maxValue wins over the percentage. With 90 percent, a power reference of 250 gives 225
  // watts; pace divides instead, because a slower pace has more seconds, so 300 seconds give 333.
  if (row.maxValue >= 1)
    limit = row.maxValue;
  else if (reference > 0 && row.maxPercentage > 0)
    limit = kind == TZoneKind::pace ? roundEven(reference * 100.0 / row.maxPercentage)
                                    : roundEven(reference * row.maxPercentage / 100.0);
  if (limit < 0) return {};
  const QString value =
      kind == TZoneKind::pace ? TStringUtils::getInMinSecs(limit) : QString::number(limit);
  return " (<=" + value + ")";
}

// Texts are drawn from x = 5, centred vertically on centreY.
void drawText(QPainter& painter, const QString& text, double centreY, double fontSize,
              double maxWidth, const QColor& color) {
  QFont font = painter.font();
  // Qt needs a pixel size above zero, and the size draw works out for low rows can drop below 1.
  font.setPixelSize(std::max(1, int(fontSize)));
  painter.setFont(font);
  painter.setPen(color);
  const QRectF box(5, centreY - fontSize, std::max(0.0, maxWidth), fontSize * 2);
  painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
}

void drawBar(QPainter& painter, double x, double y, double width, double height, QColor fill) {
  QPen pen(QColor(0xFF000000u));
  pen.setStyle(Qt::DashLine);
  painter.setPen(pen);
  painter.setBrush(fill);
  // draw's bar height turns negative for rows lower than 16 pixels; such a bar gets no height.
  painter.drawRect(QRectF(x, y, std::max(0.0, width), std::max(0.0, height)));
}

struct TZoneSums {
  double target = 0, actual = 0, maxTarget = 0, maxAny = 0;
  int largestShare = 0;
};

TZoneSums sumsOf(const TLevelCounterList& list, int n) {
  TZoneSums sums;
  for (int i = 0; i < n; ++i) {
    sums.target += list[i]->targetSeconds;
    sums.actual += list[i]->actualSeconds;
    sums.maxTarget = std::max<double>(sums.maxTarget, list[i]->targetSeconds);
    sums.maxAny = std::max<double>(sums.maxAny, std::max(list[i]->targetSeconds, list[i]->actualSeconds));
  }
  // A second pass, because shares need the totals. Targets of 60, 120 and 20 seconds are 30, 60
  // and 10 percent, so largestShare becomes 60 unless a ridden share is higher. A total of zero
  // skips its division.
  for (int i = 0; i < n; ++i) {
    if (sums.target > 0)
      sums.largestShare =
          std::max(sums.largestShare, roundEven(list[i]->targetSeconds * 100.0 / sums.target));
    if (sums.actual > 0)
      sums.largestShare =
          std::max(sums.largestShare, roundEven(list[i]->actualSeconds * 100.0 / sums.actual));
  }
  return sums;
}

QString minutes(int seconds) { return TStringUtils::getInMinSecs(seconds) + "min"; }

}  // namespace

int TZonePicture::rowsShown(const TLevelCounterList& list) {
  // Rows are dropped from the end only, so a short zone between longer ones stays and the numbers
  // still match the list.
  int n = int(list.size());
  while (n > 3 && list[n - 1]->targetSeconds <= 7 && list[n - 1]->actualSeconds < 8) --n;
  return n;
}

TZoneLegend TZonePicture::legend(const TLevelCounterList& list, int n, TZoneKind kind,
                                 int reference, int estimate) {
  TZoneLegend legend;
  const QString prefix = prefixOf(kind);
  // The short texts repeat the prefix for heart rate, "BPM 1: ... - BPM 2: ...", but name it once
  // for the other kinds, "Watt 1: ... - 2: ...".
  const QString shortSeparator =
      kind == TZoneKind::heartRate ? QStringLiteral(" - BPM ") : QStringLiteral(" - ");
  for (int i = 0; i < n && i < int(list.size()); ++i) {
    const TLevelCounter& row = *list[i];
    const QString number = QString::number(i + 1) + ": ";
    const QString limit = limitText(row, i == 0, kind, reference);
    const QString longStart = i == 0 ? prefix + " " + number : " - " + prefix + " " + number;
    const QString shortStart = i == 0 ? prefix + " " + number : shortSeparator + number;
    legend.longText += longStart + row.longName + limit;
    legend.shortWithLimits += shortStart + row.shortName + limit;
    legend.shortText += shortStart + row.shortName;
  }
  if (kind != TZoneKind::heartRate && estimate >= 1) {
    const QString ftp =
        kind == TZoneKind::pace
            ? " - " + translation::get(1768, "Your FTPa is ~") + TStringUtils::getInMinSecs(estimate)
            : " - " + translation::get(1010, "Your FTP is ~") + QString::number(estimate) +
                  " Watt";
    legend.longText += ftp;
    legend.shortWithLimits += ftp;
    legend.shortText += ftp;
  }
  return legend;
}

QString TZonePicture::fitLegend(const TZoneLegend& legend, double labelWidth, double fontSize) {
  // Counts half the font size per character: a label 300 wide at size 12 holds 50.
  const auto fits = [&](const QString& text) { return labelWidth >= fontSize / 2 * text.size(); };
  if (fits(legend.longText)) return legend.longText;
  if (fits(legend.shortWithLimits)) return legend.shortWithLimits;
  return legend.shortText;
}

double TZonePicture::sharePixels(const TLevelCounterList& list, int n, int w) {
  const TZoneSums sums = sumsOf(list, n);
  if (sums.target <= 0) return -1;
  double maxAny = sums.maxAny;
  const auto perPercent = [&] {
    // maxTarget cancels out, leaving w * target / (120 * maxAny). With w = 240, targets of 60 and
    // 40 seconds and maxAny 60, that is 3.33 pixels per percent, so the 60 percent bar is 200
    // long, just like its time bar.
    return w * (sums.maxTarget / (1.2 * maxAny)) / (100.0 * sums.maxTarget / sums.target);
  };
  double e = perPercent();
  // Shrinks the scale until the largest share fits with five percent to spare. With w = 240, two
  // targets of 50 seconds and 10 seconds ridden in one zone, e starts at 4 for a share of 100, and
  // maxAny climbs from 50 to 88. This needs w above zero.
  while (sums.largestShare * e * 1.05 > w) {
    maxAny += 1;
    e = perPercent();
  }
  return e;
}

void TZonePicture::draw(QImage& image, const TLevelCounterList& list, TZoneKind kind,
                        const THistoryLook& look, double legFontSize, double nextFontSize) {
  QPainter painter(&image);
  const int w = image.width(), h = image.height();
  painter.setPen(look.outline());
  painter.setBrush(look.background());
  // The outline reaches one pixel beyond the given size, hence the - 1.
  painter.drawRect(0, 0, w - 1, h - 1);
  const int n = rowsShown(list);
  if (n <= 0) return;
  const TZoneSums sums = sumsOf(list, n);
  const double v = double(h) / n;
  double o = legFontSize;
  // Half a row must hold the font and 4 pixels. At a row height of 40, size 24 gives way to a next
  // size of 14, since 18 fits into 20; if that failed too, the size would be 16.
  if (v / 2 < o + 4) o = nextFontSize;
  if (v / 2 < o + 4) o = v / 2 - 4;
  // Lets the ridden bar, which starts 8 pixels down, end exactly at the half row: for a height of
  // 40, 8 + 12 = 20.
  const double b = (v - 16) / 2;
  // The bars are scaled to the room left of the upright row labels (centred on w - 30, one
  // font size either side), so even the widest share bar leaves its label readable.
  const int barRoom = std::max(1, int(w - 30 - o - 2));
  const double e = sharePixels(list, n, barRoom);
  const double scale = sums.maxAny > 0 ? barRoom / (1.2 * sums.maxAny) : 0;
  const QString label = n > 3 ? (kind == TZoneKind::heartRate ? "B " : kind == TZoneKind::power ? "W " : "P ")
                              : prefixOf(kind) + " ";
  for (int i = 0; i < n; ++i) {
    const TLevelCounter& row = *list[i];
    const double y = i * v;
    if (i > 0) {
      QPen dotted(QColor(0xFF717981u), 1, Qt::DotLine);
      painter.setPen(dotted);
      painter.drawLine(QPointF(0, y), QPointF(w, y));
    }
    const double textOffset = std::max(0.0, b - o) + 5;
    const int targetShare = sums.target > 0 ? roundEven(row.targetSeconds * 100.0 / sums.target) : 0;
    if (row.targetSeconds > 0) {
      const QColor fill = QColor::fromRgba(TLeg::getLegLevelColorY(i));
      drawBar(painter, 0, y + 2, scale * row.targetSeconds, b, fill);
      // The time scale serves here too: it equals e times the target's percentage unless
      // sharePixels had to shrink e.
      drawBar(painter, 0, y + v / 2 + 2, scale * row.targetSeconds, b, fill);
      // With ridden time present, the texts further down name the target after "of", so it is not
      // written twice.
      if (row.actualSeconds <= 0) {
        drawText(painter, translation::get(1722, "target") + " " + minutes(row.targetSeconds),
                 y + 2 + textOffset, o, w - 40, look.gridFontColor);
        drawText(painter, "target " + QString::number(targetShare) + "%",
                 y + v / 2 + 2 + textOffset, o, w - 40, look.gridFontColor);
      }
    }
    if (row.actualSeconds > 0) {
      const QColor fill = QColor::fromRgba(TLeg::getLegLevelColorX(i));
      // Without targets e is -1, and the share is taken of the ridden total: half of it fills
      // barRoom / 2.4.
      const double share = e > 0 ? e * row.actualSeconds * 100.0 / sums.actual
                                 : barRoom * row.actualSeconds / (1.2 * sums.actual);
      // Painted after the target bar and 6 pixels lower, so the target's top edge stays visible.
      drawBar(painter, 0, y + 8, scale * row.actualSeconds, b, fill);
      drawBar(painter, 0, y + v / 2 + 8, share, b, fill);
      const int actualShare = roundEven(row.actualSeconds * 100.0 / sums.actual);
      QString timeText = translation::get(1723, "actual") + " " +
                         TStringUtils::getInMinSecs(row.actualSeconds);
      QString shareText = "actual " + QString::number(actualShare);
      if (row.targetSeconds > 0) {
        timeText += " " + translation::get(1058, "of") + " " + minutes(row.targetSeconds);
        shareText += " of " + QString::number(targetShare) + "%";
      } else {
        timeText += "min";
        shareText += "%";
      }
      drawText(painter, timeText, y + 8 + textOffset, o, w - 40, look.gridFontColor);
      drawText(painter, shareText, y + v / 2 + 8 + textOffset, o, w - 40, look.gridFontColor);
    }
    // The shift and rotation would otherwise carry over into the next row.
    painter.save();
    painter.translate(w - 30, y + 3 + v / 2);
    painter.rotate(270);
    QFont font = painter.font();
    font.setPixelSize(std::max(1, int(o)));
    painter.setFont(font);
    painter.setPen(look.gridFontColor);
    // The box is centred on the moved origin, and its width v now runs along the row's height.
    painter.drawText(QRectF(-v / 2, -o, v, o * 2), Qt::AlignCenter, label + QString::number(i + 1));
    painter.restore();
  }
}
