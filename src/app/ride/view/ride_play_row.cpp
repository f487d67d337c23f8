/*
 * Builds the play row on its page, gives its rectangles to the geometry store, binds the widgets
 * to them and paints them from the ride state. Countdown and next-info calls keep their text here
 * and then rebuild the whole line, while workout name, leg and target are read afresh from the
 * state each time. Clicks look up the row's callbacks only when they happen, so these may be set
 * after construction, and an empty one is skipped.
 */
#include "app/ride/view/ride_play_row.h"

#include "app/display/exercise_progress.h"
#include "foundation/string_utils.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <cmath>

namespace {

// Logical pixels on the Exercises page.
constexpr float kLeft = 10;
constexpr float kTop = 10;
constexpr float kButtonWidth = 130;
constexpr float kButtonHeight = 36;
constexpr float kGap = 8;
constexpr float kLineWidth = 900;
constexpr float kLineHeight = 24;

QPushButton* button(QWidget* parent, const QString& name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

QString minutesAndSeconds(double seconds) {
  // Rounding up keeps 0:00 for the moment when no time is left: 59.2 gives 1:00, 0.3 gives 0:01,
  // and a negative rest gives 0:00.
  const int whole = std::max(0, int(std::ceil(seconds)));
  return QString::number(whole / 60) + ":" + QString::number(whole % 60).rightJustified(2, '0');
}

}  // namespace

TRidePlayRow::TRidePlayRow(QWidget* page, const TRideState& state, TGeometryStore& store,
                           TGeometryAdapter& adapter)
    : state(state) {
  auto* panel = new QWidget(page);
  panel->setObjectName("pPlay");
  play = button(panel, "btPlay", "Play");
  pause = button(panel, "btPause", "Pause");
  stop = button(panel, "btStop", "Stop");
  open = button(panel, "btOpenExercise", "Open workout");
  // Rider 1's lap until the rider panels have theirs.
  lap = button(panel, "btLap1", "Lap");
  line = new QLabel(page);
  line->setObjectName("lRideLine");
  QObject::connect(play, &QPushButton::clicked, [this] { if (onPlay) onPlay(); });
  QObject::connect(pause, &QPushButton::clicked, [this] { if (onPause) onPause(); });
  QObject::connect(stop, &QPushButton::clicked, [this] { if (onStop) onStop(); });
  QObject::connect(open, &QPushButton::clicked, [this] { if (onOpen) onOpen(); });
  QObject::connect(lap, &QPushButton::clicked, [this] { if (onLap) onLap(); });

  constexpr int kButtons = 5;
  const QString buttons[kButtons] = {"btPlay", "btPause", "btStop", "btOpenExercise", "btLap1"};
  // Five buttons of 130 and four gaps of 8 make the panel 682 wide. The buttons' own rectangles
  // start again at 0, relative to the panel, so the second one lies at 138.
  store.setRect("pPlay", {kLeft, kTop, kButtons * kButtonWidth + (kButtons - 1) * kGap, kButtonHeight});
  for (int i = 0; i < kButtons; ++i)
    store.setRect(buttons[i], {i * (kButtonWidth + kGap), 0, kButtonWidth, kButtonHeight});
  store.setRect("lRideLine", {kLeft, kTop + kButtonHeight + kGap, kLineWidth, kLineHeight});
  adapter.bind("pPlay", panel);
  for (int i = 0; i < kButtons; ++i)
    adapter.bind(buttons[i], panel->findChild<QPushButton*>(buttons[i]));
  adapter.bind("lRideLine", line);
  // Painting writes to the buttons and the label, so it has to wait until they are made.
  renderButtons(state.buttons);
  refreshLine();
}

void TRidePlayRow::renderButtons(const TRideButtons& buttons) {
  play->setEnabled(buttons.playEnabled);
  pause->setEnabled(buttons.pauseEnabled);
  stop->setEnabled(buttons.stopEnabled);
  // A lap is taken while the ride runs or is paused, never in a test.
  lap->setEnabled(buttons.stopEnabled &&
                  (!state.exercise || TExerciseProgress::lapButtonsEnabled(state.exercise->name)));
  refreshLine();
}

void TRidePlayRow::showCountdown(int, const QString& text) {
  countdown = text;
  refreshLine();
}

void TRidePlayRow::hideCountdown() {
  countdown.clear();
  refreshLine();
}

void TRidePlayRow::showNextInfo(const QString& text, quint32) {
  nextInfo = text;
  refreshLine();
}

void TRidePlayRow::hideNextInfo() {
  nextInfo.clear();
  refreshLine();
}

void TRidePlayRow::clearNextLegInfo() { refreshLine(); }

// Puts the leg's comment in the place of the next-info text, so nextInfoVisible() then answers for
// this comment. Without a workout, or with an index out of range, the line stays as it was.
void TRidePlayRow::displayLegDescription(int seqNr, int legNr, int) {
  if (!state.exercise || seqNr < 0 || seqNr >= state.sequenceCount()) return;
  const TSequence& seq = *state.exercise->sequenceList[size_t(seqNr)];
  if (legNr < 0 || legNr >= seq.legCount()) return;
  nextInfo = seq.legList[size_t(legNr)]->comment;
  refreshLine();
}

void TRidePlayRow::displayRiderGrid(int) { refreshLine(); }

void TRidePlayRow::showExerciseFile(const QString& filename) { exerciseFile = filename; }

QString TRidePlayRow::legText() const {
  if (!state.exercise || !state.curSeq || state.curSeqNr < 0) return {};
  int number = 0;
  for (int i = 0; i < state.curSeqNr; ++i) {
    const TSequence& seq = *state.exercise->sequenceList[size_t(i)];
    // Earlier sequences count with all their repeats, and one with loops at 0 still counts once.
    number += seq.legCount() * std::max(1, seq.loops);
  }
  // Loop and leg count from 0. After a sequence of 2 legs ridden 3 times, the third leg in the
  // second loop of a 4-leg sequence is 6 + 1 * 4 + 2 + 1 = 13.
  number += state.curLoopNr * state.curSeq->legCount() + state.curLegNr + 1;
  const int count = int(state.exercise->getAllLegs().size());
  return "Leg " + QString::number(number) + " of " + QString::number(count) + "  " +
         minutesAndSeconds(state.legDurationRest);
}

// Empty parts are left out before joining, so no separator stands without text on both sides.
QString TRidePlayRow::lineText() const {
  QStringList parts;
  if (!countdown.isEmpty()) parts << countdown;
  if (!nextInfo.isEmpty()) parts << nextInfo;
  if (state.exercise) parts << state.exercise->name;
  const QString leg = legText();
  if (!leg.isEmpty()) parts << leg;
  const QString& target = state.riders[0].grid.targetText[0];
  if (state.riders[0].trainingSet && !target.isEmpty()) parts << "Rider 1: " + target;
  return parts.join("  |  ");
}

void TRidePlayRow::refreshLine() { line->setText(lineText()); }
