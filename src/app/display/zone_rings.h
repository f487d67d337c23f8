#pragma once
// The coloured rings behind a rider's heart-rate and power gauges that show
// the rider's zones as arc segments: one TWidgetProgress per zone, a sibling
// of the gauge with the gauge's size and arc, tagged with the gauge's tag
// (without "_Mama") followed by "_BPM" or "_Watt".
//
// The ring covers the zones up to the first one that reaches maxRatio (the
// workout's highest target in percent of the rider's maximum heart rate or
// FTP; 160 without a ride); the gauge's arc is split into equal parts and
// zone i gets the colour of leg level i. Building one kind of ring removes
// the other kind of the same gauge. Calling again with the same ring count
// and display mode changes nothing. The zones' startAngle and endAngle are
// set to their segments. The gauge, raised over its ring, leaves the rest
// of its arc (past its value) see-through, so the zones show there instead
// of the gauge's own track.
//
// The rings belong to the gauge: they are freed with it. diameter and
// startAngle are accepted for the callers' sake and not used. A gauge
// without a parent gets no rings (they would be windows of their own).
//
// Main thread only (widgets are made and freed; the shared default lists are
// main-thread state).

#include "app/display/widget_progress.h"

class TLevelCounterList;
class TTraining;

class TZoneRings {
public:
  TZoneRings() = delete;

  // From the default heart-rate zones (without a rider).
  static void getStandardMaxBPMBitmap(float maxRatio, float diameter, float startAngle,
                                      TWidgetProgress* owner, bool runDisplay);
  // From the training's heart-rate zones.
  static void getMaxBPMBitmap(TTraining& training, float maxRatio, float diameter,
                              float startAngle, TWidgetProgress* owner, bool runDisplay);
  // From the default power (or, for runDisplay, pace) zones.
  static void getStandardMaxWattBitmap(float maxRatio, float diameter, float startAngle,
                                       TWidgetProgress* owner, bool runDisplay);
  // From the training's power zones.
  static void getMaxWattBitmap(TTraining& training, float maxRatio, float diameter,
                               float startAngle, TWidgetProgress* owner, bool runDisplay);

  // The rings of a gauge of the given kind ("_BPM" or "_Watt"), in the
  // order they were made.
  static QList<TWidgetProgress*> ringsOf(const TWidgetProgress* owner, const QString& kind);

  static inline const QString kBPM = QStringLiteral("_BPM");
  static inline const QString kWatt = QStringLiteral("_Watt");

  // The default zones (kept for the program's life), as the rings use them.
  static TLevelCounterList& standardList(bool heartRate, bool runDisplay);

private:
  // checkAngles: the ring is only up to date when the first zone has an
  // angle already (a training's own list).
  static void build(TLevelCounterList& zones, float maxRatio, TWidgetProgress* owner,
                    bool runDisplay, const QString& kind, bool checkAngles);
};
