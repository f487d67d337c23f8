#pragma once
// The time-in-zones picture beside the laps grid: per heart-rate or power
// (pace) zone a bar of the planned and of the ridden time and a bar of each
// share, with texts; and the legend that lists the zones with their limits
// and, on the power picture of an FTP test, the estimated FTP. Drawn
// off-screen into an image.

#include "app/history/history_look.h"

#include <QImage>
#include <QString>

class TLevelCounterList;

enum class TZoneKind { heartRate, power, pace };

struct TZoneLegend {
  QString longText;         // long zone names with limits
  QString shortWithLimits;  // short names with limits
  QString shortText;        // short names only
};

class TZonePicture {
public:
  TZonePicture() = delete;

  // Rows shown: the table without its trailing rows (from the fourth on)
  // that have at most 7 planned and less than 8 ridden seconds.
  static int rowsShown(const TLevelCounterList& list);
  // The three legend variants of the first n rows; an estimate of 1 or more
  // (power and pace only) ends each with the FTP text.
  static TZoneLegend legend(const TLevelCounterList& list, int n, TZoneKind kind, int reference,
                            int estimate);
  // The variant that fits a label of that width and font size.
  static QString fitLegend(const TZoneLegend& legend, double labelWidth, double fontSize);
  // Pixels per percent of the share bars of a picture w wide; -1 without targets.
  static double sharePixels(const TLevelCounterList& list, int n, int w);
  // Draws the picture over the whole image. The font sizes are those of the
  // ride page's leg and next-leg labels.
  static void draw(QImage& image, const TLevelCounterList& list, TZoneKind kind,
                   const THistoryLook& look, double legFontSize, double nextFontSize);
};
