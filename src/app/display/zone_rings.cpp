/*
 * Keeps a gauge's zone rings in step with a zone list. No list of the rings is held: they are
 * found among the gauge's sibling widgets by their tag string, so that tag is the only record of
 * which ring belongs where. The four bitmap methods pick a zone list, either a shared default or
 * the training's own under its lock, and pass it to build. There the rings present are compared
 * with those wanted, and only a difference leads to deleting and making them anew. The arc angles
 * come from TZoneRingAngles and are written back into the same zone list.
 */
#include "app/display/zone_rings.h"

#include "model/training/training.h"
#include "app/display/zone_ring_angles.h"
#include "model/workout/leg.h"

#include <memory>

namespace {

// Works on a copy, so the gauge keeps its own tag: "Power_Mama" with "_Watt" gives "Power_Watt".
QString ringTag(const TWidgetProgress* owner, const QString& kind) {
  QString base = owner->tagString;
  return base.remove(QStringLiteral("_Mama")) + kind;
}

// The rings made for the gauges; their tags decide to which gauge they
// belong.
QList<TWidgetProgress*> siblingsTagged(const TWidgetProgress* owner, const QString& tag) {
  QList<TWidgetProgress*> result;
  if (owner->parentWidget() == nullptr) return result;
  for (QObject* child : owner->parentWidget()->children()) {
    auto* widget = qobject_cast<TWidgetProgress*>(child);
    if (widget != nullptr && widget != owner && widget->tagString == tag) result << widget;
  }
  return result;
}

// The ring is a sibling, so the gauge's geometry fits it unchanged; the caller must have checked
// that there is a parent. The ring is also the context object of the connection below, so a ring
// that build deletes first drops its connection and is not deleted a second time.
TWidgetProgress* makeRing(TWidgetProgress* owner, const QString& tag, int index,
                          const TZoneRingSegment& segment) {
  auto* ring = new TWidgetProgress(owner->parentWidget());
  // Clicks go to what lies below the ring, as if it were part of the gauge.
  ring->setAttribute(Qt::WA_TransparentForMouseEvents);
  ring->beginUpdate();
  ring->tagString = tag;
  ring->setGeometry(owner->geometry());
  ring->setCircleMargin(owner->circleMargin());
  ring->setAngles(segment.startAngle, segment.endAngle);
  ring->setThickness(owner->thickness());
  ring->setUnfinishedThickness(owner->thickness());
  ring->setFillColor(QColor());
  ring->setValueIndicator(false);
  ring->valueFontColor = QColor::fromRgba(0);
  ring->valueFontSize = 0;
  ring->setCircleFillColor(QColor::fromRgba(TLeg::getLegLevelColorX(index)));
  ring->setValue(100);
  // isHidden, unlike isVisible, stays false for a gauge whose window is merely not shown yet. The
  // explicit call is needed because a child added to a visible parent does not appear by itself.
  ring->setVisible(!owner->isHidden());
  ring->endUpdate();
  // The gauge owns its rings: they go when it goes.
  QObject::connect(owner, &QObject::destroyed, ring, [ring] { delete ring; });
  return ring;
}

}  // namespace

QList<TWidgetProgress*> TZoneRings::ringsOf(const TWidgetProgress* owner, const QString& kind) {
  return siblingsTagged(owner, ringTag(owner, kind));
}

TLevelCounterList& TZoneRings::standardList(bool heartRate, bool runDisplay) {
  static std::unique_ptr<TLevelCounterList> bpmList;
  static std::unique_ptr<TLevelCounterList> wattList;
  std::unique_ptr<TLevelCounterList>& list = heartRate ? bpmList : wattList;
  // A change of mode frees the old list, so a reference from an earlier call for the same kind
  // must not be kept across calls.
  if (!list || list->runDisplay != runDisplay) {
    list = std::make_unique<TLevelCounterList>();
    if (heartRate) {
      list->fillWithBPMDefaults(nullptr);
      // The heart-rate zones are the same for both modes; the list only
      // remembers the mode it was made for.
      list->runDisplay = runDisplay;
    } else {
      list->fillWithWattDefaults(nullptr, runDisplay);
    }
  }
  return *list;
}

void TZoneRings::build(TLevelCounterList& zones, float maxRatio, TWidgetProgress* owner,
                       bool runDisplay, const QString& kind, bool checkAngles) {
  if (owner == nullptr || owner->parentWidget() == nullptr) return;
  const QString tag = ringTag(owner, kind);
  // With zones ending at 60, 75, 90 and 105 and a maxRatio of 90, the third zone reaches it and n
  // is 3.
  const int n = TZoneRingAngles::ringCount(zones, maxRatio);
  // A start angle of 0 in the first zone counts as not yet set; an empty list has nothing to set.
  const bool anglesSet = !checkAngles || zones.empty() || zones.front()->startAngle != 0;
  if (siblingsTagged(owner, tag).size() == n && zones.runDisplay == runDisplay && anglesSet)
    return;
  const QString otherTag = ringTag(owner, kind == kBPM ? kWatt : kBPM);
  // The loop runs over a joined copy, so deleting widgets, which changes the parent's child list,
  // does not disturb it.
  for (TWidgetProgress* old : siblingsTagged(owner, tag) + siblingsTagged(owner, otherTag))
    delete old;
  // A gauge from -210 to 30 with three zones gives 150 to 230, 230 to 310 and -50 to 30.
  const std::vector<TZoneRingSegment> segments =
      TZoneRingAngles::segments(owner->startAngle(), owner->endAngle(), n);
  for (int i = 0; i < n; ++i) makeRing(owner, tag, i, segments[size_t(i)]);
  TZoneRingAngles::apply(zones, segments);
  // The gauge is drawn over its ring: its value covers the zones up to
  // where it stands, and past it the ring is the gauge's track.
  if (n > 0) owner->setUnfinishedColor(Qt::transparent);
  // New siblings are stacked on top, so the gauge has to be raised after the last ring is made.
  owner->raise();
}

void TZoneRings::getStandardMaxBPMBitmap(float maxRatio, float, float, TWidgetProgress* owner,
                                         bool runDisplay) {
  build(standardList(true, runDisplay), maxRatio, owner, runDisplay, kBPM, false);
}

void TZoneRings::getStandardMaxWattBitmap(float maxRatio, float, float, TWidgetProgress* owner,
                                          bool runDisplay) {
  build(standardList(false, runDisplay), maxRatio, owner, runDisplay, kWatt, false);
}

void TZoneRings::getMaxBPMBitmap(TTraining& training, float maxRatio, float, float,
                                 TWidgetProgress* owner, bool runDisplay) {
  // Held until build returns, since build both reads the zones and writes their angles.
  TTrainingGuard lock(training.mutex());
  if (!training.targetBPMLevelCounterList) return;
  build(*training.targetBPMLevelCounterList, maxRatio, owner, runDisplay, kBPM, true);
}

void TZoneRings::getMaxWattBitmap(TTraining& training, float maxRatio, float, float,
                                  TWidgetProgress* owner, bool runDisplay) {
  TTrainingGuard lock(training.mutex());
  if (!training.targetWattLevelCounterList) return;
  build(*training.targetWattLevelCounterList, maxRatio, owner, runDisplay, kWatt, true);
}
