/*
 * Turns a rider's choice of download platform into a ready set of controls and starts the fetch
 * for it. A start page click or a picker choice leads to buildFor, which refills the picker and
 * then either shows the rider's own plan or sets texts and dates and calls btDownloadsTPClick.
 * That hands platform and rider to TPlannedDownloads, which holds callbacks into the bar for the
 * first day, the range and the state of page runs. The bar has to be destroyed before that object,
 * because its destructor still writes to it.
 */
#include "app/platforms/planned_downloads_bar.h"

#include "app/platforms/planned_downloads.h"
#include "app/shell/url_opener.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/platform_table.h"
#include "model/rider/rider.h"
#include "online/platforms/platform_endpoints.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

// Ties one platform bit to what the bar shows and opens for it. The same bit serves as mask on
// useTrainingDataPlatform, as picker value and as currentTrainingPlatform, so a new row needs a
// bit of its own.
struct TPlannedPlatformRow {
  int bit;
  const char* name;
  int buttonText;
  const char* button;
  const char* hintName;  // as the hint writes the platform
  const char* endpoint;  // of the configuration
  const char* calendar;  // path of the web calendar
};

// The platforms with planned workouts, in the picker's order.
const TPlannedPlatformRow kPlannedPlatforms[] = {
    {0x4, "TrainingPeaks", 1369, "Read TrainingPeaks-Workout-List", "TrainingPeaks", "trainingpeaks", "/#calendar"},
    {0x20, "Today\u00B4s Plan", 1451, "Read Today\u00B4s Plan-Workout-List", "Today\u00B4s Plan", "todaysplan",
     "/en/calendar"},
    {0x40, "Tredict", 1454, "Read Tredcit-Workout-List", "Tredict", "tredict", "/app/training"},
    {0x80, "Intervals", 1556, "Read Intervals-Workout-List", "Intervals", "intervals", "/"},
    {0x200, "SpeedVille", 1678, "Read SpeedVille-Workout-List", "SpeedVille", "speedville", "/category/app/"},
    {0x800, "PushingLimits", 1781, "Read Pushing-Limits-Workout-List", "Pushing-Limits", "pushinglimits", "/"},
    {0x1000, "2Peak", 1783, "Read 2Peak-Workout-List", "2Peak", "2peak", "/calendar/#/week"},
    {0x4000, "Final Surge", 1788, "Read Final Surge-Workout-List", "", "finalsurge", "/calendar"},
    {0x8000, "TrainerDay", 1800, "Read TrainerDay-Workout-List", "TrainerDay", "trainerday", "/"},
    {0x10000, "Athletica", 1801, "Read Athletica-Workout-List", "Athletica", "athletica", "/athlete#/dashboard"},
    {0x80000, "Humango", 1820, "Read Humango-Workout-List", "Humango", "humango", "/home"},
    {0x100000, "Xert", 1821, "Read Xert-Workout-List", "Xert", "xert", "/my-fitness"},
};

// Compares for equality and does not test bits: 0x40 finds the Tredict row, while the mask 0x44
// finds none. Callers take the null result as a sign to skip what needs a row.
const TPlannedPlatformRow* plannedPlatformRow(int bit) {
  for (const TPlannedPlatformRow& row : kPlannedPlatforms)
    if (row.bit == bit) return &row;
  return nullptr;
}

QString plannedHint(const TPlannedPlatformRow& row) {
  if (QString(row.hintName).isEmpty())
    return "You can download your workouts from Final Surge to ride in Spindora. The training results are "
           "uploaded afterwards to Final Surge again.";
  // QString::arg replaces every occurrence of %1, so one call fills all three places.
  return QString("You can download your workouts from %1 to ride in Spindora. The training results are uploaded "
                 "afterwards to %1 again. Please choose the date-range to read the %1-plans for:")
      .arg(row.hintName);
}

}  // namespace

TPlannedDownloadsBar::TPlannedDownloadsBar(QWidget* bar, TPlannedDownloads& downloads, TPlannedDownloadsBarPorts ports)
    : downloads(downloads), p(std::move(ports)) {
  if (!p.now) p.now = [] { return QDateTime::currentDateTime(); };
  // The controls must exist before the callbacks below are set, since runsChanged, firstDay and
  // rangeItem use them without a null check.
  build(bar);
  downloads.pageRunsChanged = [this](bool running) { runsChanged(running); };
  // The page's date window is the bar's while it lives; the downloads
  // outlive it (a workout of the day may still be fetched after it went).
  downloads.ports().firstDay = [this] { return eDownloadsTPDate->date(); };
  downloads.ports().rangeItem = [this] { return cbDownloadsTPRange->currentIndex(); };
  if (p.workouts) p.workouts->installEventFilter(this);
}

// With 2 the picker leaves the grid and floats over the workouts panel; without such a panel 2
// changes nothing. The entries and pickerValues are not touched.
void TPlannedDownloadsBar::placeDownloadsPlatformPicker(int where) {
  QComboBox* picker = cbDownloadsChoosePlatform;
  const bool shown = pickerValues.size() > 1;
  if (where == 2 && p.workouts) {
    if (picker->parentWidget() != p.workouts) {
      barGrid->removeWidget(picker);
      picker->setParent(p.workouts);
    }
    // Qt hides a widget when its parent changes, so the visibility has to be set again after the
    // move.
    picker->setVisible(shown);
    placeOnWorkouts();
    picker->raise();
  } else if (where == 1 && picker->parentWidget() != barPanel) {
    picker->setParent(barPanel);
    barGrid->addWidget(picker, 1, 1);
    picker->setVisible(shown);
  }
}

void TPlannedDownloadsBar::placeOnWorkouts() {
  QComboBox* picker = cbDownloadsChoosePlatform;
  picker->ensurePolished();
  // No layout sizes it here: wide enough for its longest item and the
  // arrow, and so is its list.
  const int items = picker->view()->sizeHintForColumn(0);
  // With a longest item of 120 pixels the list gets at least 130 and the picker at least 160, more
  // if its own size hint is wider. On a panel 800 wide a picker of 160 then starts at x = 800 -
  // 160 - 5 = 635.
  picker->view()->setMinimumWidth(items + 10);
  picker->resize(std::max(picker->sizeHint().width(), items + 40), picker->sizeHint().height());
  picker->move(p.workouts->width() - picker->width() - 5, 5);
}

// Reacts only while the picker sits on the workouts panel. A resize moves it back to the right
// edge, as no layout does so there. The base filter returns false, so the panel still gets its
// events.
bool TPlannedDownloadsBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == p.workouts && cbDownloadsChoosePlatform->parentWidget() == p.workouts) {
    // The workouts page shown another way offers no platforms.
    if (event->type() == QEvent::Hide) placeDownloadsPlatformPicker(1);
    else if (event->type() == QEvent::Resize) placeOnWorkouts();
  }
  return QObject::eventFilter(watched, event);
}

// The three callbacks capture this. They are emptied because downloads lives on and would
// otherwise call into a destroyed bar.
TPlannedDownloadsBar::~TPlannedDownloadsBar() {
  downloads.pageRunsChanged = {};
  downloads.ports().firstDay = {};
  downloads.ports().rangeItem = {};
}

// Reached through pageRunsChanged. The picker is disabled as well because a choice in it would
// start another download through buildFor.
void TPlannedDownloadsBar::runsChanged(bool running) {
  btDownloadsTP->setEnabled(!running);
  cbDownloadsChoosePlatform->setEnabled(!running);
  if (p.busy) p.busy(running);
}

void TPlannedDownloadsBar::build(QWidget* barPanel) {
  // The page may give the bar a layout of its own: the controls go into a
  // panel inside it.
  QWidget* bar = barPanel;
  if (QLayout* outer = barPanel->layout()) {
    bar = new QWidget(barPanel);
    outer->addWidget(bar);
  }
  auto* grid = new QGridLayout(bar);
  barPanel = bar;
  barGrid = grid;
  const auto button = [bar](const char* name, const QString& text) {
    auto* b = new QPushButton(text, bar);
    b->setObjectName(name);
    return b;
  };
  btDownloadsTP = button("btDownloadsTP", "Check for TrainingPeaks-Exercises");
  btDownloadsTPCalendar = button("btDownloadsTPCalendar", translation::get(1380, "Calendar"));
  btDownloadsChangeTPMembership = button("btDownloadsChangeTPMembership", "TP Membership");
  btDownloadsChangeTPMembership->hide();
  lDownloadsTPInfo = new QLabel(bar);
  lDownloadsTPInfo->setObjectName("lDownloadsTPInfo");
  lDownloadsTPInfo->setWordWrap(true);
  lDownloadsTPDate = new QLabel("for Date", bar);
  lDownloadsTPDate->setObjectName("lDownloadsTPDate");
  eDownloadsTPDate = new QDateEdit(bar);
  eDownloadsTPDate->setObjectName("eDownloadsTPDate");
  eDownloadsTPDate->setDisplayFormat("dd.MM.yyyy");
  eDownloadsTPDate->setCalendarPopup(true);
  cbDownloadsTPRange = new QComboBox(bar);
  cbDownloadsTPRange->setObjectName("cbDownloadsTPRange");
  // The items run from 0 in order, so the index that rangeItem returns equals the number shown:
  // the preset index 7 reads 7.
  for (int i = 0; i <= 10; ++i) cbDownloadsTPRange->addItem(QString::number(i));
  cbDownloadsTPRange->setCurrentIndex(7);
  cbDownloadsChoosePlatform = new QComboBox(bar);
  cbDownloadsChoosePlatform->setObjectName("cbDownloadsChoosePlatform");
  // Outside the bar's layout it takes the width its longest item needs.
  cbDownloadsChoosePlatform->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbDownloadsChoosePlatform->hide();
  grid->addWidget(lDownloadsTPInfo, 0, 0, 1, 6);
  grid->addWidget(btDownloadsTP, 1, 0);
  grid->addWidget(cbDownloadsChoosePlatform, 1, 1);
  grid->addWidget(lDownloadsTPDate, 1, 2);
  grid->addWidget(eDownloadsTPDate, 1, 3);
  grid->addWidget(cbDownloadsTPRange, 1, 4);
  grid->addWidget(btDownloadsTPCalendar, 1, 5);
  grid->addWidget(btDownloadsChangeTPMembership, 1, 6);
  connect(btDownloadsTP, &QPushButton::clicked, this, [this] { btDownloadsTPClick(0); });
  connect(btDownloadsTPCalendar, &QPushButton::clicked, this, [this] { btDownloadsTPCalendarClick(); });
  connect(btDownloadsChangeTPMembership, &QPushButton::clicked, this, [this] {
    if (p.urls && p.endpoints) p.urls->openUrl(QUrl(p.endpoints->webHost("trainingpeaks")));
  });
  connect(cbDownloadsChoosePlatform, &QComboBox::activated, this, [this](int index) {
    if (!building) chooseTrainingPlatform(index);
  });
}

// The given platform comes first whether or not its bit is set for the rider. With platform 0x40,
// bits 0x4 and 0x40 set and a current plan, the order is Tredict, the plan, TrainingPeaks. The
// remaining platforms follow in table order.
QList<QPair<QString, int>> TPlannedDownloadsBar::pickerItems(const TRider& rider, int platform) {
  QList<QPair<QString, int>> items;
  const bool ownPlan = platform == int(kPlatformBitOwnPlan);
  if (ownPlan) items << qMakePair(rider.currentPlan, int(kPlatformBitOwnPlan));
  if (const TPlannedPlatformRow* row = plannedPlatformRow(platform)) items << qMakePair(" " + QString(row->name), row->bit);
  if (!ownPlan && !rider.currentPlan.isEmpty()) items << qMakePair(rider.currentPlan, int(kPlatformBitOwnPlan));
  for (const TPlannedPlatformRow& row : kPlannedPlatforms)
    if (row.bit != platform && (rider.useTrainingDataPlatform & row.bit)) items << qMakePair(" " + QString(row.name), row.bit);
  return items;
}

// Looks at 0x8 and the table's bits only: a rider with 0x8 and a further bit that has no row still
// counts, while 0x8 together with 0x4 does not.
bool TPlannedDownloadsBar::garminOnly(const TRider& rider) {
  if (!(rider.useTrainingDataPlatform & 0x8) || rider.riderPlan) return false;
  for (const TPlannedPlatformRow& row : kPlannedPlatforms)
    if (rider.useTrainingDataPlatform & row.bit) return false;
  return true;
}

// The garminOnly case is settled before any building, as 0x8 has no row in the table: the web
// calendar opens instead and the bar keeps its former rider and platform.
void TPlannedDownloadsBar::btWizardDownloadRiderTPClick(int riderNr) {
  mlog::info("btWizardDownloadRider1TPClick: start");
  TRider* rider = p.rider ? p.rider(riderNr) : nullptr;
  if (rider && garminOnly(*rider)) {
    if (p.urls && p.endpoints) p.urls->openUrl(QUrl(p.endpoints->webHost("garmin") + "/modern/calendar"));
    return;
  }
  if (!rider) {
    mlog::info("btWizardDownloadRider1TPClick: riderToDownload is nil");
    return;
  }
  const int platform = rider->getDownloadTrainingDataPlatform();
  mlog::info("no cbDownloadsChoosePlatform: " + QString::number(platform));
  buildFor(rider, platform, false);
}

void TPlannedDownloadsBar::chooseTrainingPlatform(int index) {
  TRider* rider = downloads.riderToDownload;
  // Index 0 is the platform already shown. pickerValues runs parallel to the picker's entries, so
  // its size also bounds the access below.
  if (!rider || index <= 0 || index >= pickerValues.size()) return;
  mlog::info("cbDownloadsChoosePlatform: Choose new entry " + QString::number(index));
  const int platform = pickerValues[index];
  rider->downloadTrainingDataPlatform = platform;
  if (p.markConnectionsChanged) p.markConnectionsChanged();
  mlog::info("cbDownloadsChoosePlatform: Choosed new entry " + QString::number(platform));
  buildFor(rider, platform, true);
}

// Sets the bar up anew for a rider and platform and starts the check at once. The own plan returns
// early: no dates are set, the downloads page is not opened and no fetch starts.
void TPlannedDownloadsBar::buildFor(TRider* rider, int platform, bool fromPicker) {
  downloads.riderToDownload = rider;
  btDownloadsChangeTPMembership->hide();
  building = true;
  cbDownloadsChoosePlatform->clear();
  pickerValues.clear();
  for (const auto& [text, bit] : pickerItems(*rider, platform)) {
    cbDownloadsChoosePlatform->addItem(text);
    pickerValues << bit;
  }
  cbDownloadsChoosePlatform->setCurrentIndex(0);
  cbDownloadsChoosePlatform->setVisible(pickerValues.size() > 1);
  building = false;
  if (platform == int(kPlatformBitOwnPlan)) {
    currentTrainingPlatform = platform;
    if (p.showOwnPlan) p.showOwnPlan(*rider);
    placeDownloadsPlatformPicker(2);
    return;
  }
  mlog::info("btWizardDownloadRider1TPClick: " + QString::number(platform));
  placeDownloadsPlatformPicker(1);
  if (const TPlannedPlatformRow* row = plannedPlatformRow(platform)) {
    currentTrainingPlatform = row->bit;
    btDownloadsTP->setText(translation::get(row->buttonText, row->button));
    lDownloadsTPInfo->setText(rider->name + ": " + plannedHint(*row));
  }
  // Three days back by the clock: at 14:00 on 10 May the date becomes 7 May. A date the rider had
  // chosen is overwritten here, while the range keeps its value.
  eDownloadsTPDate->setDate(p.now().addSecs(-72 * 3600).date());
  // Final Surge (0x4000) and Xert (0x100000) show no date controls. The hidden widgets keep their
  // values, which firstDay and rangeItem still return.
  const bool range = currentTrainingPlatform != 0x4000 && currentTrainingPlatform != 0x100000;
  for (QWidget* w : std::initializer_list<QWidget*>{eDownloadsTPDate, cbDownloadsTPRange, lDownloadsTPDate})
    w->setVisible(range);
  if (p.openDownloads) p.openDownloads();
  // The mode is 1 after a picker choice or with several entries; a start page click for a rider
  // with a single entry gives 0, as does the download button.
  btDownloadsTPClick(fromPicker || pickerValues.size() > 1 ? 1 : 0);
}

void TPlannedDownloadsBar::btDownloadsTPClick(int mode) {
  TRider* rider = downloads.riderToDownload;
  if (!rider || currentTrainingPlatform == int(kPlatformBitOwnPlan)) return;
  if (const TPlannedPlatformRow* row = plannedPlatformRow(currentTrainingPlatform))
    mlog::info(QString("check for %1-Exercises: ").arg(row->name) + eDownloadsTPDate->date().toString("dd.MM.yyyy") +
               " + " + cbDownloadsTPRange->currentText());
  downloads.downloadPlanned(currentTrainingPlatform, *rider, mode);
}

void TPlannedDownloadsBar::btDownloadsTPCalendarClick() {
  // The own plan has no row, so nothing opens for it. For 2Peak the host looked up as 2peak is
  // followed by /calendar/#/week.
  const TPlannedPlatformRow* row = plannedPlatformRow(currentTrainingPlatform);
  if (!row || !p.urls || !p.endpoints) return;
  p.urls->openUrl(QUrl(p.endpoints->webHost(row->endpoint) + row->calendar));
}
