/*
 * Runs the race event dialog: a pass code leads to an event, the event to a role, and the role to
 * its list of runs. The organizer goes on to pick a run and prepare its race, while a lane rider
 * polls until the next run is named. Requests go out through the tables, and the answers come back
 * into methods such as displayEventQueryResult, openEventStep2 and processNextRunIDResponse. Two
 * tags hold the dialog's state: gridTag_ says which list is shown and what a cell click or Back
 * means, buttonTag_ what the main button does. Everything outside the dialog is reached through
 * ports, nearly all of them tested before use.
 */
#include "app/group/event_form.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "ui/bitmap_container.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"
#include "ui/logical_geometry.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

// The leading blank belongs to the alphabet, so a code may contain spaces; btEventOpenClick trims
// them at both ends. Brackets, minus and other pattern signs occur too, which is why the validator
// escapes the string before using it as a character class.
const QString TEventF::kPassCodeAlphabet =
    QStringLiteral(" ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!§$%&+-;:.,#*()[]");

namespace {

// Upper limits of the panel; translation() shrinks it on a smaller background, and myResize() may
// exceed the height for events with many lanes.
constexpr float kEventWidth = 800;
constexpr float kEventHeight = 560;
constexpr int kEventRowHeight = 40;

// A style name other than the yellow one gets the pink look, so an unknown name still gives a
// readable button.
QString eventButtonStyle(const QString& style) {
  if (style == QLatin1String("ButtonCStyle_Yellow")) return "background:#ffd500;color:black;";
  return "background:#e6007e;color:white;";
}

// Lays the dialog's controls out again whenever rEvent changes its size.
class TEventResizeWatch : public QObject {
public:
  // The parent owns the watch, so the filter lives as long as the panel it is installed on.
  TEventResizeWatch(QObject* parent, std::function<void()> resized) : QObject(parent), resized(std::move(resized)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt sends the resize event after the new size is set, so the callback can read the panel's
    // width and height. The event is then passed on, not consumed.
    if (event->type() == QEvent::Resize) resized();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> resized;
};

// Places the children by object name; a name that isn't found is skipped and negative sizes become
// 0. At 800 x 560 the buttons stand at y 505 and the grid starts at 60 + 40 + 8 = 108, which
// leaves it 505 - 108 - 15 = 382 high.
void layoutEventControls(QFrame* panel) {
  const int w = panel->width(), h = panel->height();
  const auto at = [panel](const char* name, int x, int y, int width, int height) {
    if (auto* widget = panel->findChild<QWidget*>(name)) widget->setGeometry(x, y, std::max(0, width), std::max(0, height));
  };
  at("lEventPassCode", 20, 20, 200, 32);
  // The 240 is the field's left edge of 220 plus a margin of 20: a panel 800 wide gives the full
  // 320, one 400 wide gives 160.
  at("eEventPassCode", 220, 20, std::min(320, w - 240), 32);
  auto* info = panel->findChild<QLabel*>("lEventInfo");
  // showRoles sets the "tall" property to make room for its longer text; a label without the
  // property reads as false and gets 40.
  const int infoHeight = info && info->property("tall").toBool() ? 65 : 40;
  at("lEventInfo", 20, 60, w - 40, infoHeight);
  const int gridTop = 60 + infoHeight + 8;
  const int buttons = h - 55;
  at("sgEvent", 20, gridTop, w - 40, buttons - gridTop - 15);
  at("btEventOpen", 20, buttons, 200, 40);
  at("btEventReload", 240, buttons, 200, 40);
  at("btEventBack", w - 170, buttons, 150, 40);
}

}  // namespace

TEventF::TEventF(QWidget* background, TGeometryStore& store, TRaceEventTables& tables, TEventFormPorts ports,
                 TRaceLanePoll::TWait pollWait)
    : background(background),
      store(store),
      tables(tables),
      ports(std::move(ports)),
      poll_([&tables] { tables.getNextRunID(); }, std::move(pollWait)),
      grid_(std::make_unique<TGridModel>()) {
  rEvent = new QFrame(background);
  rEvent->setObjectName("rEvent");
  // The selector names rEvent because labels and the grid are QFrames as well and would otherwise
  // take the panel's background.
  rEvent->setStyleSheet("QFrame#rEvent { background-color: #272727; } QLabel { color: white; }");
  rEvent->setAttribute(Qt::WA_StyledBackground);
  rEvent->hide();
  store.setParent("rEvent", "rBackground");
  store.setVisible("rEvent", false);
  lEventPassCode = new QLabel(QStringLiteral("Event-PassCode"), rEvent);
  lEventPassCode->setObjectName("lEventPassCode");
  eEventPassCode = new QLineEdit(rEvent);
  eEventPassCode->setObjectName("eEventPassCode");
  // The validator's pattern has its own limit of 20 characters, so raising kMaxPassCode beyond
  // that has no effect unless the pattern is changed too.
  eEventPassCode->setMaxLength(kMaxPassCode);
  // Characters outside the pass codes' alphabet are dropped as they are typed.
  eEventPassCode->setValidator(new QRegularExpressionValidator(
      QRegularExpression("[" + QRegularExpression::escape(kPassCodeAlphabet) + "]{0,20}"), eEventPassCode));
  QObject::connect(eEventPassCode, &QLineEdit::returnPressed, rEvent, [this] { btEventOpenClick(); });
  lEventInfo = new QLabel(rEvent);
  lEventInfo->setObjectName("lEventInfo");
  lEventInfo->setWordWrap(true);
  sgEvent = new TGridView(rEvent);
  sgEvent->setObjectName("sgEvent");
  sgEvent->setGridModel(grid_.get());
  sgEvent->setShowGrid(false);
  sgEvent->setAlternatingRowColors(true);
  sgEvent->setStyleSheet(
      "QTableView { background-color: #272727; alternate-background-color: #343638; color: white; border: none; }"
      "QTableView::item { padding-left: 5px; }"
      "QHeaderView::section { color: white; border: none; padding-left: 5px;"
      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #343638, stop:1 #272727); }");
  grid_->setTextColour(Qt::white);
  grid_->setPictureSource([](const QString& name, int height) {
    // Leaves 8 pixels of air around the picture: a height of 40 gives a 32-pixel square. The max
    // keeps the side at 1 or more for very low rows.
    const int side = std::max(1, height - 8);
    return TBitmapContainer::getBitmap(name, QSize(side, side));
  });
  // The view counts data rows from 0, sgEventCellClick counts from 1 with 0 as the header, and it
  // takes the column first. The first data row therefore arrives as row 1.
  QObject::connect(sgEvent, &TGridView::cellClicked, rEvent,
                   [this](int row, int column) { sgEventCellClick(column, row + 1); });
  const auto button = [this](const char* name) {
    auto* b = new QPushButton(rEvent);
    b->setObjectName(name);
    return b;
  };
  btEventOpen = button("btEventOpen");
  btEventBack = button("btEventBack");
  btEventReload = button("btEventReload");
  btEventReload->setText("Refresh Event");
  btEventBack->setText(translation::get(2718, "Back"));
  QObject::connect(btEventOpen, &QPushButton::clicked, rEvent, [this] { btEventOpenClick(); });
  QObject::connect(btEventBack, &QPushButton::clicked, rEvent, [this] { btEventBackClick(); });
  QObject::connect(btEventReload, &QPushButton::clicked, rEvent, [this] { btEventReloadClick(); });
  rEvent->installEventFilter(new TEventResizeWatch(rEvent, [this] { layoutEventControls(rEvent); }));
  sgEvent->hide();
  btEventReload->hide();
  // Registered last, when the controls exist that the tables' answers will write to. The main
  // button has no caption or tag yet; reset() or selectRole() supplies them.
  tables.setDialog(this);
}

TEventF::~TEventF() {
  poll_.stop();
  // Another dialog may have registered itself in the meantime; its registration must survive this
  // destructor.
  if (tables.dialog() == this) tables.setDialog(nullptr);
}

// Both the store's flag and the widget's own must agree. isHidden() looks at the panel's own
// state, so a hidden parent alone doesn't make it true.
bool TEventF::visible() const { return store.visible("rEvent") && !rEvent->isHidden(); }

void TEventF::setStatus(const QString& text) { lEventInfo->setText(text); }

void TEventF::enableButtons(bool on) {
  for (QPushButton* b : {btEventOpen, btEventBack, btEventReload}) b->setEnabled(on);
}

void TEventF::enableControls(bool on) {
  enableButtons(on);
  eEventPassCode->setEnabled(on);
  lEventPassCode->setEnabled(on);
}

// Tag and caption are set together so that the button does what it says. The show() is needed
// because openEventStep2 hides the button while no role is chosen.
void TEventF::setMainButton(const QString& tag, const QString& caption, const QString& style) {
  buttonTag_ = tag;
  btEventOpen->setText(caption);
  btEventOpen->setProperty("styleLookup", style);
  btEventOpen->setStyleSheet(eventButtonStyle(style));
  btEventOpen->show();
}

// Keeps the geometry store and the widget in step, since visible() asks both; raising puts the
// panel above its siblings.
void TEventF::showPanel(bool shown) {
  store.setVisible("rEvent", shown);
  rEvent->setVisible(shown);
  if (shown) rEvent->raise();
}

void TEventF::showEventForm() {
  if (!tables.connectedStellarEvents()) {
    // Shown again by the tables once they are connected.
    tables.connectEvents();
    return;
  }
  mlog::info("Show EventForm");
  const auto centre = [this] {
    const QSizeF size = ports.backgroundSize ? ports.backgroundSize() : QSizeF(background->size());
    translation(float(size.height()), float(size.width()));
  };
  // Later openings keep the event, role and grid as they were left. Only the first one looks for a
  // stored event or starts from an empty form.
  if (created_) {
    closedYet_ = false;
  } else {
    mlog::info("Create EventForm");
    created_ = true;
    const QString info = ports.activeEventInfo ? ports.activeEventInfo().trimmed() : QString();
    if (!info.isEmpty()) {
      // "<event id>-<role>": the event reopens in the role chosen before.
      // Without a readable role the rider chooses it again.
      bool known = false;
      // "4711-3" reopens event 4711 for lane 3 and "4711-0" for the organizer. "4711", "4711-x"
      // and "4711--1" all end as role -1, which makes openEventStep2 list the roles.
      const int role = info.section('-', 1).toInt(&known);
      openEvent(info.section('-', 0, 0), known && role >= 0 ? role : -1, false);
      if (ports.showBackground) ports.showBackground();
      centre();
      // The event is still being read here; openEventStep2 starts the polling once the runs are
      // shown.
      return;
    }
    reset();
  }
  // Back stops the polling, so a lane rider who opens the dialog again needs it started anew.
  if (gridTag_ == QLatin1String("SHOWRUNS") && !closedYet_) laneWaitTimer();
  if (closedYet_) return;
  if (ports.showBackground) ports.showBackground();
  centre();
}

// Centres the panel with 10 pixels free on either side, between 200 and the upper limits. A
// background of 1024 x 600 gives 800 x 560 at (112, 20), one of 700 x 400 gives 680 x 380 at (10,
// 10).
void TEventF::translation(float height, float width) {
  const float w = std::min(kEventWidth, std::max(200.f, width - 20));
  const float h = std::min(kEventHeight, std::max(200.f, height - 20));
  const TLogicalRect rect{(width - w) / 2, (height - h) / 2, w, h};
  store.setParent("rEvent", "rBackground");
  store.setRect("rEvent", rect);
  rEvent->setGeometry(int(rect.x), int(rect.y), int(rect.width), int(rect.height));
  btEventBack->setText(translation::get(2718, "Back"));
  // Must be set before myResize(), which does nothing while the height is 0.
  maxHeight_ = height;
  myResize();
  showPanel(true);
  if (ports.commit) ports.commit();
  // Called directly as well, because a resize event comes only when the size really changes.
  layoutEventControls(rEvent);
}

void TEventF::myResize() {
  // Up to 10 lanes fit the normal panel. Above that, a background 1000 high gives a panel of 820
  // at y 90, one 700 high gives 660 at y 20; x and width stay as translation() stored them.
  if (!raceEvent_ || raceEvent_->maxLanes <= 10 || maxHeight_ <= 0) return;
  // Many lanes: as tall as the area allows, the grid down to the buttons.
  TLogicalRect rect = store.rect("rEvent");
  rect.height = std::min(maxHeight_ - 40, 820.f);
  rect.y = (maxHeight_ - rect.height) / 2;
  store.setRect("rEvent", rect);
  rEvent->setGeometry(int(rect.x), int(rect.y), int(rect.width), int(rect.height));
}

// Returns to the pass code form. The polling stops first, so a late answer can't act on the
// cleared event, and the empty gridTag_ makes Back simply close the dialog.
void TEventF::reset() {
  stopLaneWait();
  setMainButton("OPEN", translation::get(1027, "Öffnen"), "ButtonCStyle_Pink");
  lEventPassCode->show();
  eEventPassCode->show();
  eEventPassCode->clear();
  enableControls(true);
  sgEvent->hide();
  gridTag_.clear();
  grid_->reset(0, 0);
  btEventReload->hide();
  setStatus(QString());
  raceEvent_.reset();
  // No event: no role, no run, nothing a ride would take for a race.
  myRole_ = -99;
  isOrganizer_ = false;
  myRun_ = -1;
  myRunID_ = 0;
  eventID_ = 0;
  eventRaceCode_.clear();
  nextRunStr_.clear();
}

void TEventF::btEventOpenClick() {
  mlog::info("btEventOpenClick: " + buttonTag_);
  // Blocks a second click while the action runs. RESET and LEAVE enable the buttons again here;
  // after RACE and a sent pass code they stay off until prepareRace, displayCreateSessionError or
  // the event's answer enables them.
  enableButtons(false);
  if (buttonTag_ == QLatin1String("RESET")) {
    mlog::info("Reset NextRaceID");
    tables.resetNextRaceID(eventID_);
    mlog::info("Reset NextRaceID finished");
    enableButtons(true);
  } else if (buttonTag_ == QLatin1String("LEAVE")) {
    mlog::info("Leave Event");
    stopLaneWait();
    // With the port set, leaving is entirely its task, including any reset of this form.
    if (ports.leaveEvent) ports.leaveEvent();
    else reset();
    mlog::info("Leave Event finished");
    enableButtons(true);
  } else if (buttonTag_ == QLatin1String("RACE")) {
    mlog::info("create Event-GroupSession");
    // Without the port no answer would ever come, so the error path is taken at once; it also
    // enables the buttons again.
    if (!ports.createRaceSession) {
      displayCreateSessionError(QString());
      return;
    }
    ports.createRaceSession(eventRaceCode_);
  } else {
    const QString code = eEventPassCode->text().trimmed();
    // A code of blanks alone passes the validator and is caught here after trimming.
    if (code.isEmpty()) {
      setStatus(translation::get(2735, "Please input a Passcode."));
      enableButtons(true);
      return;
    }
    if (ports.setBusy) ports.setBusy(true);
    tables.getCloudRaceEvents(code);
  }
}

// The number of widths sets the number of columns, and columns without a header text get an empty
// one. The grid is enabled again because sgEventCellClick disables it before an event is opened.
void TEventF::showGrid(const QString& tag, const std::vector<int>& widths, const QStringList& header, int rows) {
  gridTag_ = tag;
  grid_->reset(rows, int(widths.size()));
  for (int c = 0; c < int(widths.size()); ++c) grid_->setHeader(c, c < header.size() ? header[c] : QString());
  for (int c = 0; c < int(widths.size()); ++c) sgEvent->setGridColumnWidth(c, widths[size_t(c)]);
  sgEvent->setEnabled(true);
  sgEvent->show();
}

// No value means the query failed, an empty list that no event has this code. A single hit is
// opened without asking, several are listed for choice.
void TEventF::displayEventQueryResult(const std::optional<QStringList>& lines) {
  if (!lines) {
    const QString text = translation::get(2733, "Can´t open event-list.");
    setStatus(text);
    mlog::error(text);
  } else if (lines->isEmpty()) {
    const QString text = translation::get(2734, "Can´t find an event for this pass-code.");
    setStatus(text);
    mlog::info(text);
  } else if (lines->size() == 1) {
    mlog::info("OpenEvent");
    openEvent(lines->front().section('|', 0, 0), -1, false);
    mlog::info("OpenEvent: Finished");
    return;  // the hourglass stays until the event is read
  } else {
    mlog::info("ListEvents");
    setStatus(translation::get(2736, "More Event found for this passcode, please select your event."));
    // Column 3 has width 0: it carries the event's ID, which sgEventCellClick reads back when the
    // row is chosen.
    showGrid("EVENT", {400, 140, 120, 0, 50},
             {"Event-Name", translation::get(1118, "Date"), translation::get(1845, "lanes"), "ID", ""},
             int(lines->size()));
    for (int row = 0; row < lines->size(); ++row) {
      // A line holds ID, name, date and lanes: "12|Cup|Sunday|8" fills the cells with Cup, Sunday,
      // 8 and 12. value() gives an empty text for a field that is absent, so short lines do no
      // harm.
      const QStringList f = lines->at(row).split('|');
      grid_->setCell(row, 0, f.value(1));
      grid_->setCell(row, 1, f.value(2));
      grid_->setCell(row, 2, f.value(3));
      grid_->setCell(row, 3, f.value(0));
      grid_->setPicture(row, 4, "Choose");
      grid_->setRowHeight(row, kEventRowHeight);
    }
    sgEvent->applyRows(kEventRowHeight);
    mlog::info("ListEvents: finished");
  }
  if (ports.setBusy) ports.setBusy(false);
  enableButtons(true);
}

// Starts reading an event; role -1 means that the rider still has to choose. The role is stored
// before the request because openEventStep2 decides by it how to go on.
void TEventF::openEvent(const QString& id, int role, bool fromRefresh) {
  mlog::info("begin openEvent");
  eventID_ = id.toLongLong();
  myRole_ = role;
  if (ports.eventOpening) ports.eventOpening();
  enableControls(false);
  setStatus(translation::get(1874, "thEvent-Information will be read - please wait."));
  raceEvent_.reset();
  fromRefresh_ = fromRefresh;
  // raceEvent_ is null until this call returns, so openEventStep2 must run after the assignment;
  // called from within, it would report that the event can't be read.
  raceEvent_ = tables.openCloudRaceEvent(id, role, fromRefresh);
}

// Counterpart of openEventStep2 for a failed read: it lifts the busy state and enables the
// controls that openEvent disabled, so the rider can try again.
void TEventF::errorOpenEventStep2(const QString& detail) {
  mlog::error("errorOpenEventStep2");
  if (ports.setBusy) ports.setBusy(false);
  enableControls(true);
  setStatus(translation::get(2742, "Can't read event details") + ": " + detail);
}

// Needs an open event; callers check raceEvent_ beforehand.
QString TEventF::eventTitle() const { return raceEvent_->eventName + "(" + raceEvent_->eventDate + ")"; }

QString TEventF::laneWord() const { return translation::get(1847, "Lane"); }

// Row 0 is the organizer and row n is lane n, so the row index is the role number itself. An event
// of 8 lanes gives 9 rows.
void TEventF::showRoles() {
  const int lanes = raceEvent_->maxLanes;
  mlog::info("begin list roles " + QString::number(lanes));
  setStatus(raceEvent_->eventName + "(" + raceEvent_->eventDate + ") " + translation::get(1844, "with") + " " +
            QString::number(lanes) + " " + translation::get(1845, "lanes") + ".");
  myResize();
  lEventInfo->setProperty("tall", true);
  // Changing the property causes no resize event, so the taller text takes its place only through
  // this call.
  layoutEventControls(rEvent);
  showGrid("ROLE", {500, 50}, {translation::get(2737, "Please select your role please:"), ""}, lanes + 1);
  grid_->setCell(0, 0, translation::get(1846, "Organizer"));
  for (int n = 1; n <= lanes; ++n) grid_->setCell(n, 0, laneWord() + " " + QString::number(n));
  for (int r = 0; r <= lanes; ++r) {
    grid_->setPicture(r, 1, "Choose");
    grid_->setRowHeight(r, kEventRowHeight);
  }
  sgEvent->applyRows(kEventRowHeight);
  mlog::info("finish list roles");
}

void TEventF::openEventStep2() {
  mlog::info("openEventStep2");
  if (ports.setBusy) ports.setBusy(false);
  enableControls(true);
  // Only the organizer may refresh by hand; lanes are refreshed through the poll's answer.
  btEventReload->setVisible(myRole_ == 0);
  if (!raceEvent_) {
    setStatus(translation::get(2742, "Can't read event details"));
    mlog::info("exit openEvent nil");
    return;
  }
  btEventOpen->hide();
  lEventPassCode->hide();
  eEventPassCode->hide();
  if (myRole_ < 0) {
    showRoles();
  } else {
    mlog::info("request selectRole");
    const QString before = lEventInfo->text();
    selectRole(myRole_, false);
    const QString roleName = myRole_ == 0 ? translation::get(1846, "Organizer")
                                          : laneWord() + " " + QString::number(myRole_);
    if (fromRefresh_)
      setStatus(before + ", refreshed: " + raceEvent_->lastRefresh.mid(11));
    else if (nextRunStr_.size() < 13)
      setStatus(roleName + ": " + eventTitle());
    else
      setStatus(roleName + ": " + raceEvent_->eventName + "(" + raceEvent_->eventDate + "), refreshed: " +
                nextRunStr_.mid(11));
    mlog::info("request selectRole finished");
    if (gridTag_ == QLatin1String("SHOWRUNS") && !closedYet_) laneWaitTimer();
  }
  mlog::info("finish openEvent");
}

void TEventF::sgEventCellClick(int column, int row) {
  // Only the last column, the one with the "Choose" pictures, reacts; row 0 is the header.
  if (row <= 0 || column != grid_->columnCount() - 1) return;
  if (gridTag_ == QLatin1String("SHOWRUNS") || gridTag_ == QLatin1String("ATHLETES")) return;
  const int index = row - 1;
  // A row without a picture offers no choice, such as a run without athletes in the organizer's
  // list.
  if (index >= grid_->rowCount() || grid_->picture(index, column).isEmpty()) return;
  if (ports.setBusy) ports.setBusy(true);
  sgEvent->setEnabled(false);
  // selectRole shows another grid and so changes gridTag_; the copy keeps the decision on the grid
  // that was clicked.
  const QString tag = gridTag_;
  if (tag == QLatin1String("EVENT")) {
    openEvent(grid_->cell(index, 3), -1, false);
    return;  // the hourglass stays until the event is read
  }
  if (tag == QLatin1String("ROLE")) selectRole(index, true);
  else if (tag == QLatin1String("SELECTRUN")) selectRun(index);
  sgEvent->setEnabled(true);
  if (ports.setBusy) ports.setBusy(false);
}

// Organizer and lanes see the same runs, but the tag differs: SELECTRUN accepts clicks, SHOWRUNS
// is for reading while the polling waits. Rows follow raceRunList, so a row index is also the
// run's index.
void TEventF::showRunList() {
  const bool organizer = myRole_ == 0;
  showGrid(organizer ? "SELECTRUN" : "SHOWRUNS", {330, 150, 100, 100, 50},
           {organizer ? translation::get(2739, "Select next race:") : translation::get(2738, "Wait for next race!"),
            translation::get(1850, "Start-Time"), translation::get(1849, "Category"), translation::get(1845, "Lanes"),
            ""},
           int(raceEvent_->raceRunList.size()));
  for (int row = 0; row < int(raceEvent_->raceRunList.size()); ++row) {
    const TRaceRun* run = raceEvent_->raceRunList[size_t(row)].get();
    grid_->setCell(row, 0, run->raceID + " (" + run->raceCode + ")");
    grid_->setCell(row, 1, run->startTime);
    grid_->setCell(row, 2, raceEvent_->raceCategoryList.getCategoryName(run->categoryID));
    grid_->setCell(row, 3, QString::number(run->athleteCount));
    // The picture is what makes a row clickable, so a run without athletes can't be chosen.
    if (organizer && run->athleteCount > 0) grid_->setPicture(row, 4, "Choose");
    grid_->setRowHeight(row, kEventRowHeight);
  }
  sgEvent->applyRows(kEventRowHeight);
}

// Role 0 is the organizer, a positive role the lane of that number. With save the choice is stored
// for the next start; reopening, refreshing and Back pass false because the role isn't newly
// chosen.
void TEventF::selectRole(int role, bool save) {
  mlog::info("begin selectRole");
  if (!raceEvent_) return;
  // Set before showRunList(), which picks the grid's tag and header by it.
  myRole_ = role;
  btEventReload->setVisible(role == 0);
  const QString enter = translation::get(1856, "Enter Event");
  if (role > 0) {
    setStatus(laneWord() + " " + QString::number(role) + ": " + eventTitle());
    isOrganizer_ = false;
    if (ports.showEventButtons) ports.showEventButtons(enter + "\n(" + laneWord() + " " + QString::number(role) + ")");
  } else {
    const QString organizer = translation::get(1846, "Organizer");
    setStatus(organizer + ": " + eventTitle());
    isOrganizer_ = true;
    if (ports.showEventButtons) ports.showEventButtons(enter + "\n(" + organizer + ")");
    if (ports.organizerChosen) ports.organizerChosen();
  }
  showRunList();
  // The organizer names the next run and so doesn't poll; a lane starts polling for it here.
  if (isOrganizer_) {
    tables.preparePrepareRace();
  } else {
    if (ports.showPlayPanel) ports.showPlayPanel(false);
    laneWaitTimer();
  }
  // Written in the form showEventForm reads back: event 4711 and lane 3 become "4711-3".
  if (save && ports.storeActiveEventInfo)
    ports.storeActiveEventInfo(QString::number(eventID_) + "-" + QString::number(role));
  lEventPassCode->hide();
  eEventPassCode->hide();
  // The main button changes its meaning with the role: the organizer resets the race, a lane
  // leaves the event.
  if (isOrganizer_) setMainButton("RESET", translation::get(1858, "Reset race"), "ButtonCStyle_Pink");
  else setMainButton("LEAVE", translation::get(1848, "Leave Event"), "ButtonCStyle_Pink");
  mlog::info("finished SelectRole");
}

void TEventF::selectRun(int index) {
  mlog::info("begin SelectRun");
  if (!raceEvent_ || index < 0 || index >= int(raceEvent_->raceRunList.size())) return;
  myRun_ = index;
  const TRaceRun& run = *raceEvent_->raceRunList[size_t(index)];
  myRunID_ = run.id;
  // The session's code is made from the run's ID, so run 57 gives "RACE-57". It is not the run's
  // raceCode, by which openedRunStatus finds the workout.
  eventRaceCode_ = "RACE-" + QString::number(run.id);
  // Plain pointers into the event's list; they are used within this method only, while raceEvent_
  // keeps the athletes alive.
  std::vector<const TRaceAthlete*> athletes;
  for (const auto& a : raceEvent_->raceAthleteList)
    if (a->runID == run.id) athletes.push_back(a.get());
  showGrid("ATHLETES", {280, 60, 160, 80, 80, 80},
           {translation::get(1852, "Name"), "", translation::get(1851, "Club"), translation::get(1853, "Cat"),
            translation::get(1854, "Wgt"), laneWord()},
           int(athletes.size()));
  TGridModel::TColumnLook lane;
  lane.bold = true;
  lane.alignment = Qt::AlignCenter;
  grid_->setColumnLook(5, lane);
  for (int row = 0; row < int(athletes.size()); ++row) {
    const TRaceAthlete* a = athletes[size_t(row)];
    // Both names give "Last, First"; with one of them empty the other stands alone without a
    // comma. A bib of 12 then adds " (12)".
    QString name = !a->lastName.isEmpty() && !a->firstName.isEmpty() ? a->lastName + ", " + a->firstName
                   : a->lastName.isEmpty()                          ? a->firstName
                                                                    : a->lastName;
    if (!a->bib.isEmpty()) name += " (" + a->bib + ")";
    const QStringList cells{name, a->gender, a->club, raceEvent_->raceCategoryList.getCategoryName(a->categoryID),
                            a->weight, QString::number(a->lane)};
    for (int c = 0; c < cells.size(); ++c) grid_->setCell(row, c, cells[c]);
    grid_->setRowHeight(row, kEventRowHeight);
  }
  sgEvent->applyRows(kEventRowHeight);
  // From here the main button creates the race session with the code set above.
  setMainButton("RACE", translation::get(1855, "Prepare Race"), "ButtonCStyle_Yellow");
  mlog::info("finished SelectRun");
}

// Tries the obstacles in order: a message from opening the run, a download still going on, then a
// loaded workout other than the run's. Each leaves the dialog open with a status; only the last
// branch hides it.
void TEventF::openedRunStatus(const QString& raceCode) {
  const QString message = ports.openRaceRun ? ports.openRaceRun(raceCode) : QString();
  if (!message.isEmpty()) {
    setStatus(message);
  } else if (ports.inEventDownloadFiles && ports.inEventDownloadFiles()) {
    setStatus(translation::get(1873, "Wait for the download of the race."));
    if (ports.requestRaceBackground) ports.requestRaceBackground();
    mlog::info("Wait with displayRaceBackground until workout-download is finished");
  } else if (!ports.loadedWorkoutCode || ports.loadedWorkoutCode() != raceCode) {
    setStatus(translation::get(2751, "Can´t find workout") + " (" + raceCode + ")");
  } else {
    // The run's workout is open: the race takes over from the dialog.
    if (isOrganizer_ && ports.displayRaceBackground) ports.displayRaceBackground();
    showPanel(false);
    if (ports.hideBackground) ports.hideBackground();
  }
}

// Answer to the organizer's preparation. On failure the dialog stays usable with the same run
// selected, so the button can be pressed again.
void TEventF::prepareRace(bool success) {
  enableButtons(true);
  if (!success) {
    const QString text = translation::get(2740, "Can´t prepare race.") + "³";
    setStatus(text);
    mlog::error(text);
    return;
  }
  closedYet_ = true;
  // myRun_ is -1 without a chosen run, and a null event counts as 0 runs, so the access below
  // can't go past the list.
  if (myRun_ < 0 || myRun_ >= int(raceEvent_ ? raceEvent_->raceRunList.size() : 0)) return;
  openedRunStatus(raceEvent_->raceRunList[size_t(myRun_)]->raceCode);
}

void TEventF::displayCreateSessionError(const QString& message) {
  const QString text = translation::get(2740, "Can´t prepare race");
  setStatus(message.isEmpty() ? text : text + ": " + message);
  mlog::error("Can´t prepare race: " + message);
  mlog::info("create Event-GroupSession: finished");
  enableButtons(true);
}

// Undoes the handover to the race: the dialog may already be hidden, so the background is shown
// and translation() places and shows the panel again.
void TEventF::raceJoinFailed(const QString& text) {
  mlog::error("Race session not joined: " + text);
  closedYet_ = false;
  setStatus(text);
  enableButtons(true);
  if (ports.showBackground) ports.showBackground();
  const QSizeF size = ports.backgroundSize ? ports.backgroundSize() : QSizeF(background->size());
  translation(float(size.height()), float(size.width()));
}

void TEventF::laneWaitTimer() { poll_.start(); }

void TEventF::stopLaneWait() { poll_.stop(); }

void TEventF::processNextRunIDResponse(const QString& answer) {
  // An answer to a poll sent before the wait ended changes nothing.
  if (!poll_.running()) return;
  const TNextRunDecision d = TNextRunDecision::of(answer, raceEvent_.get());
  // Kept for every kind of answer, since openEventStep2 shows its tail as the time of the refresh.
  nextRunStr_ = d.nextRunStr;
  switch (d.kind) {
    case TNextRunDecision::TKind::wait: return;
    case TNextRunDecision::TKind::refreshEvent:
      // openEvent drops the event the answers are checked against, so the polling pauses;
      // selectRole starts it again when the event has been read.
      stopLaneWait();
      mlog::info("Refresh Event from Organizer");
      openEvent(QString::number(eventID_), myRole_, false);
      return;
    case TNextRunDecision::TKind::error:
      if (d.runID > 0) mlog::info("Search for race: " + QString::number(d.runID));
      // The polling goes on after an error, so a later answer can still open the run.
      setStatus(d.errorText);
      return;
    case TNextRunDecision::TKind::openRun:
      myRunID_ = d.runID;
      mlog::info("Search for race: " + QString::number(d.runID));
      closedYet_ = true;
      stopLaneWait();
      myRun_ = d.runIndex;
      eventRaceCode_ = d.eventRaceCode;
      // The athlete this station rides for: the run's athlete on its lane.
      athleteID_ = 0;
      for (const auto& a : raceEvent_->raceAthleteList)
        if (a->runID == d.runID && a->lane == myRole_) athleteID_ = a->id;
      openedRunStatus(d.raceCode);
      return;
  }
}

void TEventF::btEventReloadClick() {
  // Empties the rows but keeps the columns while the event is read again; the known role then
  // leads straight back to its run list.
  grid_->reset(0, grid_->columnCount());
  openEvent(QString::number(eventID_), myRole_, true);
}

// From the athletes Back goes one step, to the run list; from the other lists it closes the
// dialog, and a waiting lane also returns to the start page.
void TEventF::btEventBackClick() {
  stopLaneWait();
  enableButtons(false);
  if (gridTag_ == QLatin1String("SHOWRUNS")) {
    if (ports.backToStartPage) ports.backToStartPage();
    showPanel(false);
    if (ports.hideBackground) ports.hideBackground();
  } else if (gridTag_ == QLatin1String("ATHLETES")) {
    // Rebuilds the run list and turns the main button from RACE back to RESET.
    selectRole(myRole_, false);
  } else {
    showPanel(false);
    if (ports.hideBackground) ports.hideBackground();
    // eventRaceCode_ is filled by selectRun and survives the step back to the run list, so this
    // applies once the organizer has chosen a run.
    if (!eventRaceCode_.isEmpty() && myRole_ == 0 && ports.organizerBack) ports.organizerBack();
  }
  enableButtons(true);
}

bool TEventF::myRunHasLane(int lane) const { return raceEvent_ && raceEvent_->runHasLane(myRunID_, lane); }

// Gives the highest lane the run uses, not the number of riders: with 8 lanes and riders on 1, 2
// and 5 the result is 5. Without an event or riders it is 0.
int TEventF::raceLaneCount() const {
  int lanes = raceEvent_ ? raceEvent_->maxLanes : 0;
  while (lanes > 0 && !myRunHasLane(lanes)) --lanes;
  return lanes;
}

// An empty text means no event or a free lane in the current run.
QString TEventF::laneAthleteName(int lane) const {
  if (!raceEvent_) return {};
  for (const auto& a : raceEvent_->raceAthleteList)
    if (a->runID == myRunID_ && a->lane == lane) return a->getDisplayName();
  return {};
}

// The last lap with a distance target decides, and later laps without one are skipped. For a
// target of 1000, a distance of 980 gives -1 for not finished, while 1005 gives that lap's
// duration recalculated for its target. Without such a lap the result is -1 too.
qint64 TEventF::raceResultTime(const TLapList& laps) {
  for (auto it = laps.rbegin(); it != laps.rend(); ++it) {
    const TLap& lap = **it;
    if (lap.distanceTarget <= 0) continue;
    if (lap.distance < lap.distanceTarget) return -1;
    return lap.recalcDurationForDistanceTarget();
  }
  return -1;
}
