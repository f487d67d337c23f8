/*
 * Creates, for each of two riders, a chart box, a picture label lying on the same rectangle and a
 * fetch button, all hidden at first. draw picks the form: a workout that is a TExercise goes to
 * the chart through show, any other has its image decoded and goes to the label through showImage.
 * The chart does not keep to one workout but asks workoutOf through exerciseOf. Visibility is kept
 * twice, in the geometry store and on the widget, and each method here sets both together.
 */
#include "app/display/workout_of_the_day_previews.h"

#include "app/display/exercise_chart_view.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "ui/geometry_adapter.h"
#include "ui/bitmap_container.h"
#include "ui/bitmap_utils.h"
#include "ui/logical_geometry.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

// Below the last-workout button, side by side.
constexpr TLogicalRect kBoxes[] = {{40, 290, 320, 70}, {380, 290, 320, 70}};
// The fetch buttons under the boxes.
constexpr TLogicalRect kFetchButtons[] = {{40, 364, 120, 24}, {380, 364, 120, 24}};

}  // namespace

// Built on boxName, so renaming a box renames its picture too. These names serve as object names,
// adapter bindings and store keys, and must be the same in all three.
QString TWorkoutOfTheDayPreviews::pictureName(int riderNr) {
  return boxName(riderNr) + "X";
}

QString TWorkoutOfTheDayPreviews::fetchButtonName(int riderNr) {
  return "btWizardDownloadRider" + QString::number(riderNr) + "TP";
}

QString TWorkoutOfTheDayPreviews::boxName(int riderNr) {
  return "iWizardWorkoutRider" + QString::number(riderNr);
}

TWorkoutOfTheDayPreviews::TWorkoutOfTheDayPreviews(QWidget* wizardPage, TGeometryStore& store,
                                                   TGeometryAdapter& adapter, TWorkoutOf workoutOf)
    : store(store), workoutOf(std::move(workoutOf)) {
  TExerciseChartOptions options;
  options.full = false;
  for (int nr = 1; nr <= 2; ++nr) {
    auto* view = new TExerciseChartView(wizardPage);
    const QString name = boxName(nr);
    view->setObjectName(name);
    view->setOptions(options);
    // nr is captured by value, so each box keeps its own rider after the loop has moved on.
    view->source = [this, nr] { return exerciseOf(nr); };
    view->onBarClick = [this, nr](const QString&) {
      // The hook is looked up at the click, so the owner may set or replace it after construction.
      if (onClick) onClick(nr);
    };
    view->onWattLeg = [this](const QString& text) {
      if (onWattLeg) onWattLeg(text);
    };
    adapter.bind(name, view);
    store.setParent(name, "pWizard");
    store.setRect(name, kBoxes[nr - 1]);
    store.setVisible(name, false);
    view->setVisible(false);
    // Held as a QPointer, which turns null when the page deletes its child widgets.
    boxes[size_t(nr - 1)] = view;

    auto* picture = new QLabel(wizardPage);
    picture->setObjectName(pictureName(nr));
    picture->setScaledContents(true);
    adapter.bind(pictureName(nr), picture);
    store.setParent(pictureName(nr), "pWizard");
    store.setRect(pictureName(nr), kBoxes[nr - 1]);
    store.setVisible(pictureName(nr), false);
    picture->setVisible(false);
    pictures[size_t(nr - 1)] = picture;

    // The start page lays the button out as a small square beside the box:
    // a picture says what a caption cut to a few letters would not.
    auto* fetch = new QPushButton(wizardPage);
    fetch->setObjectName(fetchButtonName(nr));
    fetch->setIcon(QIcon(TBitmapContainer::getBitmap(QStringLiteral("Download"), QSize(64, 64))));
    fetch->setIconSize(QSize(24, 24));
    fetch->setToolTip(translation::get(7156, QStringLiteral("Workout of the day")));
    // The button is the connection's context, since this class is no QObject. Qt therefore does
    // not end the connection when this object goes, and the destructor has to.
    QObject::connect(fetch, &QPushButton::clicked, fetch, [this, nr] {
      if (onFetch) onFetch(nr);
    });
    adapter.bind(fetchButtonName(nr), fetch);
    store.setParent(fetchButtonName(nr), "pWizard");
    store.setRect(fetchButtonName(nr), kFetchButtons[nr - 1]);
    store.setVisible(fetchButtonName(nr), false);
    fetch->setVisible(false);
    fetchButtons[size_t(nr - 1)] = fetch;
  }
}

// The widgets belong to the page and may outlive this object or be gone already, hence the null
// checks. What is left must hold no callback that captured this.
TWorkoutOfTheDayPreviews::~TWorkoutOfTheDayPreviews() {
  // The buttons' clicks reach this object no more.
  for (const QPointer<QPushButton>& button : fetchButtons)
    if (button) QObject::disconnect(button, &QPushButton::clicked, button, nullptr);
  for (const QPointer<TExerciseChartView>& view : boxes) {
    if (!view) continue;
    view->source = nullptr;
    view->onBarClick = nullptr;
    view->onWattLeg = nullptr;
    // Comes after the source is cleared, so that a redraw it causes cannot call back into this
    // object.
    view->setExercise(nullptr);
  }
}

const TExercise* TWorkoutOfTheDayPreviews::exerciseOf(int riderNr) const {
  const TDisplayExerciseBase* workout = workoutOf ? workoutOf(riderNr) : nullptr;
  // Gives nullptr both for a rider without a workout and for a workout of another type, which has
  // only a picture.
  return dynamic_cast<const TExercise*>(workout);
}

// The rider number must be 1 or 2, as it indexes the arrays unchecked. Without a full workout the
// box is hidden but a picture already shown stays; showImage with a null image takes that away.
void TWorkoutOfTheDayPreviews::show(int riderNr) {
  TExerciseChartView* view = box(riderNr);
  const TExercise* workout = exerciseOf(riderNr);
  // setExercise redraws from the source, which gives the same workout.
  view->setExercise(workout);
  store.setVisible(boxName(riderNr), workout != nullptr);
  view->setVisible(workout != nullptr);
  // A drawn profile replaces a picture shown before.
  if (workout != nullptr) showImage(riderNr, QImage());
}

bool TWorkoutOfTheDayPreviews::draw(int riderNr, const TDisplayExerciseBase& workout,
                                    QString& error) {
  // Only the type of the argument counts here: show fetches the workout again through workoutOf,
  // which must therefore already give this one.
  if (dynamic_cast<const TExercise*>(&workout) != nullptr) {
    show(riderNr);
    return true;
  }
  // Decoded before anything is touched, so on failure the earlier preview stays as it was.
  const std::optional<QImage> picture = TBitmapUtils::base64ToBitmap(workout.image);
  if (!picture || picture->isNull()) {
    error = "the picture of the workout cannot be read";
    return false;
  }
  // Must come before showImage: it hides an old profile, and if it still finds a full workout it
  // would clear the picture again.
  show(riderNr);
  showImage(riderNr, *picture);
  return true;
}

void TWorkoutOfTheDayPreviews::showImage(int riderNr, const QImage& image) {
  QLabel* picture = pictures[size_t(riderNr - 1)];
  if (picture == nullptr) return;
  // A null image also drops the old pixmap, so the label does not hold on to it while hidden.
  picture->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
  store.setVisible(pictureName(riderNr), !image.isNull());
  picture->setVisible(!image.isNull());
  // The label has the same design rectangle as the chart box, so it is brought to the front.
  if (!image.isNull()) picture->raise();
}

void TWorkoutOfTheDayPreviews::setFetchButton(int riderNr, bool shown) {
  QPushButton* button = fetchButtons[size_t(riderNr - 1)];
  // The button is gone once the page has been deleted; the store is then left alone too.
  if (button == nullptr) return;
  store.setVisible(fetchButtonName(riderNr), shown);
  button->setVisible(shown);
}
