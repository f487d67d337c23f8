/*
 * Builds one rider's table and gauge and paints the rider's TRiderGrid into them.
 * rearrangeRiderGridLabels() gives the measured values their label slots and records them in
 * bound; displayRiderGridVal() then walks the four columns and paints the rows whose change flags
 * are set into whichever view is shown. Ring positions come from the zone list, the FTP and
 * model_.maxValue, so a power above that scale raises it and has the rings drawn again. Clicks
 * step between the views and text forms and mark the model for repainting.
 */
#include "app/display/rider_grid_view.h"

#include "app/display/zone_rings.h"
#include "foundation/mlog.h"
#include "model/training/level_counter_list.h"
#include "model/training/training.h"
#include "model/workout/workout_math.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>

#include <cmath>

namespace {

constexpr int kSide = 270, kHeight = 199, kRing = 140, kGridHeight = 109;
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Runs a function when the watched widget is clicked.
class TClickFilter : public QObject {
public:
  TClickFilter(QObject* parent, std::function<void()> click)
      : QObject(parent), click_(std::move(click)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // The release of any mouse button counts. Returning false lets the event go on to the watched
    // widget.
    if (event->type() == QEvent::MouseButtonRelease) click_();
    return false;
  }

private:
  std::function<void()> click_;
};

void onClick(QWidget* widget, std::function<void()> click) {
  // The widget is also the filter's parent, so the two are deleted together and nobody else has to
  // keep the filter.
  widget->installEventFilter(new TClickFilter(widget, std::move(click)));
}

// The part before the first "-" (normal) or after it (alternative).
QString textForm(const QString& text, bool alternative) {
  // The search starts at index 1 so that a leading minus sign is not taken for the separator:
  // "-5-20" splits into "-5" and "20", and a lone "-" comes back whole. "250-95" gives "250" or,
  // as the alternative, "95".
  const int dash = text.indexOf('-', 1);
  if (dash < 0) return text;
  return alternative ? text.mid(dash + 1) : text.left(dash);
}

}  // namespace

TRiderGridView::TRiderGridView(int rider, TRiderGrid& model, QWidget* parent)
    : rider_(rider), model_(model) {
  const QString n = QString::number(rider);
  pRider = new QWidget(parent);
  pRider->setObjectName("pRider" + n);
  pRider->resize(kSide, kHeight);
  sgRider = new QTableWidget(5, 5, pRider);
  sgRider->setObjectName("sgRider" + n);
  sgRider->setGeometry(0, 0, kSide, kGridHeight);
  sgRider->horizontalHeader()->hide();
  sgRider->verticalHeader()->hide();
  sgRider->verticalHeader()->setDefaultSectionSize(20);
  sgRider->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sgRider->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sgRider->setSelectionMode(QAbstractItemView::NoSelection);
  sgRider->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // All 25 cells get an item here, because setupRiderGrid(), setTableCell() and paintHeaders() use
  // item() without a null test.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) sgRider->setItem(r, c, new QTableWidgetItem);
  rRider = new QWidget(parent);
  rRider->setObjectName("rRider" + n);
  rRider->resize(kSide, kHeight);
  // The rings are made before the labels: Qt stacks later siblings on top, so the texts start out
  // above the rings.
  pRiderOut = ring("pRider" + n + "Out", 5, 3);
  pRiderIn = ring("pRider" + n + "In", 11, 8);
  // Margin 5 plus thickness 14 reaches 19, as the inner ring's 11 plus 8 does, so the FTP mark
  // crosses both value rings. Its value stays at 100; setAngles() moves the mark instead of
  // filling it.
  pRiderFTP = ring("pRider" + n + "FTP", 5, 14);
  pRiderFTP->setCircleFillColor(QColor::fromRgba(kFtpRingColor));
  pRiderFTP->setUnfinishedColor(Qt::transparent);
  pRiderFTP->setValue(100);
  pRiderFTP->hide();
  pRiderBalance = ring("pRider" + n + "Balance", 5, 8);
  pRiderBalance->setCircleFillColor(QColor::fromRgba(kBalanceRingColor));
  pRiderBalance->setUnfinishedColor(Qt::transparent);
  pRiderBalance->setValue(100);
  pRiderBalance->hide();
  nameLabel = label("lRider" + n + "Name");
  nameLabel->setGeometry(0, 0, kSide, 20);
  for (int i = 0; i < 4; ++i) {
    const QString slot = QString::number(i + 1);
    types[i] = label("lRider" + n + "Type" + slot);
    values[i] = label("lRider" + n + "Value" + slot);
    laps[i] = label("lRider" + n + "Value" + slot + "Lap");
  }
  info1 = label("lRider" + n + "Info1");
  // Slot 1 inside the rings, slots 2 to 4 left of them.
  const int ringX = kSide - kRing, ringY = 40;
  values[0]->setGeometry(ringX, ringY + 45, kRing, 40);
  values[0]->setAlignment(Qt::AlignCenter);
  types[0]->setGeometry(ringX, ringY + 85, kRing, 18);
  types[0]->setAlignment(Qt::AlignCenter);
  laps[0]->setGeometry(ringX, ringY + 103, kRing, 18);
  laps[0]->setAlignment(Qt::AlignCenter);
  info1->setGeometry(ringX, ringY + 27, kRing, 18);
  info1->setAlignment(Qt::AlignCenter);
  for (int i = 1; i < 4; ++i) {
    const int y = 30 + (i - 1) * 55;
    values[i]->setGeometry(0, y, 80, 28);
    types[i]->setGeometry(80, y + 8, 45, 18);
    laps[i]->setGeometry(0, y + 28, 80, 18);
  }
  QFont big = values[0]->font();
  big.setPixelSize(30);
  big.setBold(true);
  values[0]->setFont(big);
  onClick(rRider, [this] { rRiderClick(); });
  onClick(pRider, [this] { sgRiderClick(); });
  // The grid covers the upper 109 of the panel's 199 pixels, and a table gets its mouse events on
  // the viewport, so the viewport needs a filter beside pRider's.
  onClick(sgRider->viewport(), [this] { sgRiderClick(); });
  pRider->hide();
}

QLabel* TRiderGridView::label(const QString& name) {
  auto* l = new QLabel(rRider);
  l->setObjectName(name);
  return l;
}

TWidgetProgress* TRiderGridView::ring(const QString& name, int margin, int thickness) {
  auto* r = new TWidgetProgress(rRider);
  r->setObjectName(name);
  r->tagString = name;
  r->setGeometry(kSide - kRing, 40, kRing, kRing);
  // A sweep of 260 degrees counted from three o'clock: 130 to each side of the top, which lies at
  // -90. setPieBalance() places its mark along the same arc.
  r->setAngles(-220, 40);
  r->setCircleMargin(margin);
  r->setThickness(thickness);
  r->setUnfinishedThickness(thickness);
  r->setUnfinishedColor(kSilver);
  r->setValueIndicator(false);
  // Clicks pass through the ring to rRider, where the click filter sits.
  r->setAttribute(Qt::WA_TransparentForMouseEvents);
  return r;
}

void TRiderGridView::setupRiderGrid(bool compressedView, int xwidth) {
  if (compressedView) {
    const int w = sgRider->width() / 5;
    for (int c : {0, 2, 3, 4}) sgRider->setColumnWidth(c, w);
  } else {
    sgRider->setColumnWidth(0, 50);
    sgRider->setColumnWidth(2, 37);
    sgRider->setColumnWidth(3, 68);
    sgRider->setColumnWidth(4, 43);
  }
  // Column 1 keeps what the others leave of the grid's width.
  if (!columnOneSet_) {
    // 270 - 198 leaves 72. The flag lets this happen on the first call only, so the width stays
    // when a later call changes the other columns.
    sgRider->setColumnWidth(1, std::max(0, sgRider->width() - 50 - 37 - 68 - 43));
    columnOneSet_ = true;
  }
  const QStringList rows{"", "Cur", "Target", "Lap", "Total"};
  for (int r = 1; r < 5; ++r) sgRider->item(r, 0)->setText(rows[r]);
  sgRider->item(0, 2)->setText("RPM");
  sgRider->item(0, 3)->setText("BPM");
  const bool wide = xwidth >= 1400;
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) {
      QTableWidgetItem* item = sgRider->item(r, c);
      QFont font = item->font();
      const bool header = r == 0 || c == 0;
      font.setBold(header);
      font.setPixelSize(header ? (compressedView ? (wide ? 20 : 18) : (wide ? 12 : 11))
                               : (compressedView ? (wide ? 38 : 24) : (wide ? 16 : 14)));
      item->setFont(font);
      // Header cells: a grey fill, no border.
      if (header) item->setBackground(QColor::fromRgba(0xFFC8C8C8));
    }
  sgRider->setShowGrid(false);
}

// The bindings and the model's flags are left alone, so cleared values come back only when a
// display run finds their row changed. The balance mark stays hidden until
// rearrangeRiderGridLabels() shows it, the FTP mark until configurePie() does.
void TRiderGridView::clearRiderValues(bool withUnits) {
  if (withUnits)
    for (QLabel* t : types) t->clear();
  for (int i = 0; i < 4; ++i) {
    values[i]->clear();
    laps[i]->clear();
  }
  info1->clear();
  pRiderFTP->hide();
  pRiderBalance->hide();
}

// The list is reached through the current ride, which is asked for on each call, so use the
// reference at once and do not store it. Without a ride, or with a null or empty list, the
// standard zones apply.
const TLevelCounterList& TRiderGridView::wattZones() const {
  TTraining* t = training ? training() : nullptr;
  if (t && t->targetWattLevelCounterList && !t->targetWattLevelCounterList->empty())
    return *t->targetWattLevelCounterList;
  return TZoneRings::standardList(false, false);
}

// The main value takes slot 0 inside the rings: power if measured, otherwise cadence, otherwise
// heart rate. The others have fixed places: cadence slot 1, speed slot 2, heart rate slot 3. With
// power, cadence and speed, slots 0, 1 and 2 fill and slot 3 stays empty. bound is emptied first,
// so a null pointer in it means that the value has no label, which the paint methods test before
// writing.
void TRiderGridView::rearrangeRiderGridLabels() {
  if (logDetails && logDetails()) {
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    mlog::connectionsInfo("rearrangeRiderGridLabels " + QString::number(rider_) + " " +
                          b(model_.hasWatt) + "/" + b(model_.hasRPM) + "/" + b(model_.hasBPM) +
                          "/" + b(model_.hasSpeed));
  }
  clearRiderValues(true);
  bound = {};
  bound.name = nameLabel;
  auto slot = [&](int i, QLabel*& value, QLabel*& type, QLabel** lap) {
    value = values[i];
    type = types[i];
    if (lap) *lap = laps[i];
  };
  if (model_.hasWatt) {
    slot(0, bound.wattValue, bound.wattType, &bound.wattLap);
    bound.wattInfo = info1;
    // A loaded workout sets the scale even if a higher one was reached before; with 0 the old
    // scale stays. This has to precede configurePie(), which draws the zones for maxValue.
    if (const int top = workoutMaxWatt ? workoutMaxWatt() : 0; top > 0) model_.maxValue = top;
    configurePie();
    if (model_.hasRPM) slot(1, bound.rpmValue, bound.rpmType, &bound.rpmLap);
    if (model_.hasBPM) slot(3, bound.bpmValue, bound.bpmType, &bound.bpmLap);
    pRiderBalance->setVisible(model_.hasBalance);
  } else if (model_.hasRPM) {
    slot(0, bound.rpmValue, bound.rpmType, &bound.rpmLap);
    if (model_.hasBPM) slot(3, bound.bpmValue, bound.bpmType, &bound.bpmLap);
  } else if (model_.hasBPM) {
    // The atomic is read once so that the test and the product use the same number. A maximum of
    // 180 gives a scale of 198.
    const int max = maxBPM;
    model_.maxValue = max <= 0 ? 220 : roundEven(max * 1.1);
    slot(0, bound.bpmValue, bound.bpmType, &bound.bpmLap);
  }
  if (model_.hasSpeed) slot(2, bound.speedValue, bound.speedType, nullptr);
  model_.hasHeaderChanges = true;
  model_.hasRow0Changes = true;
  model_.hasRow1Changes = true;
  // The labels show what the model holds at once: a re-layout that comes
  // after each display run would otherwise leave them blank for good.
  displayRiderGridVal(true);
}

// Without an FTP there is nothing to take percentages of: the mark is hidden and the zone pictures
// stay as they were. With a ride, a scale of 400 over an FTP of 250 asks for zones up to 160
// percent, the figure the standard picture is given too. The mark is the FTP placed as a value,
// which makes it 100 percent.
void TRiderGridView::configurePie() {
  const int reference = ftp;
  if (reference < 1) {
    pRiderFTP->hide();
    return;
  }
  const int top = model_.maxValue;
  TTraining* t = training ? training() : nullptr;
  for (TWidgetProgress* r : {pRiderOut, pRiderIn}) {
    if (t) TZoneRings::getMaxWattBitmap(*t, top * 100.0f / reference, kRing, -130, r, false);
    else TZoneRings::getStandardMaxWattBitmap(160, kRing, -130, r, false);
  }
  pRiderFTP->raise();
  setPieValue(pRiderFTP, reference, true, wattZones(), top, reference);
  pRiderFTP->show();
}

void TRiderGridView::setPieValue(TWidgetProgress* ring, int ftp, bool asMark,
                                 const TLevelCounterList& zones, int scaleTop, int value,
                                 bool runDisplay) {
  if (!ring) return;
  if (value == -1) {
    ring->setValue(0);
    return;
  }
  if (ftp <= 0 || zones.empty() || (runDisplay && value == 0)) return;
  // runDisplay turns the fraction round: ftp 300 and value 240 give 125 instead of 80. There value
  // is the divisor, which is why 0 was sent back above.
  const int percent = runDisplay ? roundEven(double(ftp) / value * 100) : roundEven(double(value) / ftp * 100);
  const int n = int(zones.size());
  // Looks for the first zone whose upper limit reaches percent. The list has to be in ascending
  // order, and a value exactly on a limit counts to the lower zone.
  int i = 0;
  while (i < n && zones[i]->maxPercentage < percent) ++i;
  if (i == n) return;
  const int lower = i == 0 ? 0 : zones[i - 1]->maxPercentage;
  // The last zone ends where the scale ends, not at its own limit: scaleTop 400 with ftp 250 gives
  // 160. If that is not above the zone's start, there is no span to divide by and the ring stays
  // as it was.
  const int upper = i == n - 1 ? roundEven(double(scaleTop) / ftp * 100) : zones[i]->maxPercentage;
  if (upper <= lower) return;
  const double f = double(percent - lower) / double(upper - lower);
  if (!asMark) {
    // Zones fill equal shares of the ring, however many percent they span. With five zones and
    // limits 60, 80, 100, 120 and 200, a value of 90 percent lies halfway through the third: f is
    // 0.5, w is 20, and the ring fills to 0.5 * 20 + 2 * 20 = 50. The clamp catches values beyond
    // scaleTop, where f exceeds 1.
    const double w = 100.0 / n;
    ring->beginUpdate();
    ring->setValue(std::clamp(f * w + i * w, 0.0, 100.0));
    ring->endUpdate();
    return;
  }
  const TLevelCounter& zone = *zones[i];
  const int start = int(std::lround(zone.startAngle + f * (zone.endAngle - zone.startAngle)));
  ring->setAngles(start, start + 1);
}

void TRiderGridView::setPieBalance(TWidgetProgress* ring, int balance) {
  if (!ring) return;
  // In the gauge's degrees (0 at the top, clockwise); the ring counts from
  // three o'clock.
  const int a = balance <= 100 ? roundEven((100 - balance) / 100.0 * 130)
                               : 360 - roundEven((balance - 100) / 100.0 * 130);
  // A balance of 50 gives a = 65 and an arc from -26 to -24; 150 gives 295 and an arc from 204 to
  // 206. At the top the arc is 269 to 271, one full turn on from -91 to -89.
  ring->beginUpdate();
  if (a <= 0 || a >= 360) ring->setAngles(359 - 90, 361 - 90);
  else ring->setAngles(a - 1 - 90, a + 1 - 90);
  ring->endUpdate();
  // configurePie() raises the FTP mark, so the balance mark is brought to the front again here.
  ring->raise();
}

void TRiderGridView::setTableCell(int column, int row, const TRiderGridCell& cell) {
  QTableWidgetItem* item = sgRider->item(row, column);
  item->setText(cell.textX);
  // The empty brush takes away the colour of an earlier value. colourRings() differs: without a
  // colour it keeps the last one.
  item->setBackground(cell.color == TRiderGridCell::kNoColor ? QBrush()
                                                             : QBrush(QColor::fromRgba(quint32(cell.color))));
}

void TRiderGridView::colourRings(qint64 color) {
  if (color == TRiderGridCell::kNoColor) return;
  pRiderIn->setCircleFillColor(QColor::fromRgba(quint32(color)));
  pRiderOut->setCircleFillColor(QColor::fromRgba(quint32(color)));
}

void TRiderGridView::paintHeaders(bool table) {
  // The table branch leaves hasHeaderChanges set, so displayRiderGridVal() does not return early
  // while the table is shown. The gauge branch clears it.
  if (table) {
    sgRider->item(0, 0)->setText(model_.riderHeader());
    const QString info = model_.wattInfo();
    QTableWidgetItem* watt = sgRider->item(0, 1);
    watt->setText(model_.wattHeader() + (info.isEmpty() ? QString() : "(" + info + ")"));
    watt->setForeground(QColor::fromRgba(model_.wattHeaderFontColor));
    sgRider->item(0, 4)->setText(model_.speedHeader());
    return;  // the table's headers are written again on every run
  }
  nameLabel->setText(model_.gaugeName());
  if (model_.hasWatt && bound.wattType) {
    bound.wattType->setText(model_.wattHeader().toLower());
    if (bound.wattInfo) bound.wattInfo->setText(model_.wattInfo());
  }
  if (model_.hasSpeed && bound.speedType) bound.speedType->setText(model_.speedHeader().toLower());
  if (model_.hasRPM && bound.rpmType) bound.rpmType->setText("rpm");
  if (model_.hasBPM && bound.bpmType) bound.bpmType->setText("bpm");
  model_.hasHeaderChanges = false;
}

void TRiderGridView::paintCurrentOnGauge(TRiderGrid::TColumn column, const TRiderGridCell& cell) {
  switch (column) {
    case TRiderGrid::cadence:
      if (!model_.hasRPM || !bound.rpmValue) return;
      bound.rpmValue->setText(cell.textX);
      if (!model_.hasWatt) {
        // Cadence drives the inner ring only when no power is measured. A value above the scale
        // lifts the scale to a tenth above itself, 120 to 132, and marks the target row, which
        // paintColumn() tests right after this call.
        if (cell.value > model_.maxValue) {
          model_.maxValue = roundEven(cell.value * 1.1);
          model_.hasRow1Changes = true;
        }
        // A scale of 0 gives no share: the ring stays.
        if (const int top = model_.maxValue; top > 0)
          pRiderIn->setValue(cell.value < 0 ? 0 : std::min(100, roundEven(cell.value * 100.0 / top)));
        colourRings(cell.color);
      }
      return;
    case TRiderGrid::heartRate:
      // The text can hold two forms around a "-", so the normal view writes the number from value
      // instead. A negative value leaves the label as it was.
      if (model_.hasBPM && bound.bpmValue && cell.value >= 0)
        bound.bpmValue->setText(model_.altTextVisible && cell.textX.contains('-')
                                    ? textForm(cell.textX, true)
                                    : QString::number(cell.value));
      return;
    case TRiderGrid::speed:
      if (model_.hasSpeed && bound.speedValue) {
        QString text = cell.textX;
        // "31,6" and "31.6" both become "32"; a text that does not parse as a number is shown
        // unchanged.
        if (text.contains('.') || text.contains(',')) {
          bool ok = false;
          const double v = QString(text).replace(',', '.').toDouble(&ok);
          if (ok) text = QString::number(roundEven(v));
        }
        bound.speedValue->setText(text);
        laps[2]->setVisible(laps[2]->text() != text);
      }
      return;
    case TRiderGrid::power:
      if (!model_.hasWatt || !bound.wattValue || cell.value < 0) return;
      bound.wattValue->setText(model_.altTextVisible && cell.textX.contains('-')
                                   ? textForm(cell.textX, true)
                                   : QString::number(cell.value));
      // The zones are redrawn before the value is placed so that both use the new scale: 450 on a
      // scale of 400 makes it 495. The flag has the target on the outer ring placed again in this
      // same run, since it was measured against the old scale.
      if (cell.value > model_.maxValue) {
        model_.maxValue = roundEven(cell.value * 1.1);
        configurePie();
        model_.hasRow1Changes = true;
      }
      setPieValue(pRiderIn, ftp, false, wattZones(), model_.maxValue, cell.value);
      colourRings(cell.color);
      if (model_.hasBalance) setPieBalance(pRiderBalance, model_.balanceValue);
      return;
  }
}

void TRiderGridView::paintTargetOnGauge(TRiderGrid::TColumn column, const TRiderGridCell& cell) {
  if (column == TRiderGrid::power && model_.hasWatt && bound.wattLap) {
    bound.wattLap->setText(textForm(cell.textX, model_.altTextVisible));
    // A target of 0 or less changes the text only; the outer ring keeps its last fill.
    if (cell.value > 0) {
      setPieValue(pRiderOut, ftp, false, wattZones(), model_.maxValue, cell.value);
      pRiderOut->setCircleFillColor(QColor::fromRgba(TRiderGrid::kGaugeColor));
    }
  } else if (column == TRiderGrid::cadence && model_.hasRPM && bound.rpmLap) {
    bound.rpmLap->setText(cell.textX == "-" ? QString() : cell.textX);
  }
}

void TRiderGridView::paintColumn(TRiderGrid::TColumn column, bool table) {
  // Column 0 holds the row titles, so the enum has to count from 0 in the order of the headers:
  // power, RPM, BPM, speed.
  const int c = int(column) + 1;
  if (model_.hasRow0Changes) {
    const TRiderGridCell cell = model_.get(column, TRiderGrid::current);
    if (table) setTableCell(c, 1, cell);
    else paintCurrentOnGauge(column, cell);
  }
  // Tested after the current value is painted, because that step may set this flag. Lap and total
  // have no place on the gauge.
  if (model_.hasRow1Changes) {
    const TRiderGridCell cell = model_.get(column, TRiderGrid::target);
    if (table) setTableCell(c, 2, cell);
    else paintTargetOnGauge(column, cell);
  }
  if (table && model_.hasRow2Changes) setTableCell(c, 3, model_.get(column, TRiderGrid::lap));
  if (table && model_.hasRow3Changes) setTableCell(c, 4, model_.get(column, TRiderGrid::total));
}

void TRiderGridView::displayRiderGridVal(bool withBeginUpdate) {
  const bool anyChange = model_.hasRow0Changes || model_.hasRow1Changes || model_.hasRow2Changes ||
                         model_.hasRow3Changes || model_.hasHeaderChanges;
  // With both panels hidden the flags stay set, so the changes are painted by the first run after
  // one of them is shown.
  if (!anyChange || (pRider->isHidden() && rRider->isHidden())) return;
  const bool table = tableShown();
  if (withBeginUpdate && table) sgRider->setUpdatesEnabled(false);
  try {
    if (model_.hasHeaderChanges) paintHeaders(table);
    for (auto column : {TRiderGrid::power, TRiderGrid::cadence, TRiderGrid::heartRate, TRiderGrid::speed})
      paintColumn(column, table);
    model_.hasRow0Changes = model_.hasRow1Changes = model_.hasRow2Changes = model_.hasRow3Changes = false;
  } catch (const std::exception&) {
    // Painted again after the model's next change.
    model_.hasRow0Changes = model_.hasRow1Changes = model_.hasRow2Changes = model_.hasRow3Changes = false;
    model_.hasHeaderChanges = false;
  }
  // Stands behind the catch so that a std::exception from painting does not leave the grid with
  // its updates switched off.
  if (withBeginUpdate && table) sgRider->setUpdatesEnabled(true);
}

// The first click turns on the percent texts but only marks two rows, so they appear with the next
// display run. The second click, or the first when neither FTP nor maximum heart rate is set,
// opens the table and paints at once. tableVisible is set after show() because tableShown() reads
// the panel's state.
void TRiderGridView::rRiderClick() {
  if (model_.altTextVisible || (ftp < 1 && maxBPM < 1)) {
    model_.altTextVisible = false;
    pRider->show();
    rRider->hide();
    model_.tableVisible = tableShown();
    model_.markAll();
    displayRiderGridVal(true);
    return;
  }
  model_.altTextVisible = true;
  model_.hasRow0Changes = true;
  model_.hasRow1Changes = true;
}

// rRiderClick() clears altTextVisible when it opens the table, so the gauge comes back with its
// normal texts.
void TRiderGridView::sgRiderClick() {
  pRider->hide();
  rRider->show();
  model_.tableVisible = tableShown();
  model_.markAll();
  displayRiderGridVal(true);
}
