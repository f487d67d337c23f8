// The start page through the real program's window on an empty data root:
// the create-first-rider picture before any rider (no control on the
// letters of the start picture), the greeting of both riders once two are
// made on the Rider tab, and unticking a rider's box on the start page
// switches him off on the Rider tab too. A favourite
// marked on the workouts page just before the window closes is in the
// riders' file afterwards. The texts on the picture keep a halo against
// their words in both looks, and the remote button's words follow the zoom.

#include "ride_layout_checks.h"
#include "ride_window_rig.h"

#include "app/program/content_wiring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_start_page_window {

RIDE_WINDOW_SCREENS("start_page");

namespace {

// The code of the workout the scenario marked as a favourite.
QString favouriteCode;

void markFavouriteOfFirstRow(const TWindowView& view, QTableView& grid) {
  int first = 0;
  while (first < grid.model()->rowCount() && grid.isRowHidden(first)) ++first;
  ASSERT_LT(first, grid.model()->rowCount());
  favouriteCode = grid.model()->index(first, kColCode).data().toString();
  ASSERT_FALSE(favouriteCode.isEmpty());
  const QModelIndex name = grid.model()->index(first, 0);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(name).center());
  auto* favourite = view.find<QPushButton>("sgExercisesFavorits");
  ASSERT_NE(favourite, nullptr);
  ASSERT_TRUE(waitUntil([&] { return favourite->isVisible() && favourite->text().contains("Add"); }))
      << favourite->text().toStdString();
  ASSERT_NO_FATAL_FAILURE(view.click("sgExercisesFavorits"));
  EXPECT_TRUE(waitUntil([&] { return favourite->text().contains("Remove"); }));
}

// A text control shows its whole text.
void expectWholeText(QWidget* control, const QString& text) {
  ASSERT_NE(control, nullptr);
  const int needed = int(std::ceil(QFontMetricsF(control->font()).horizontalAdvance(text)));
  EXPECT_GE(control->width(), needed) << control->objectName().toStdString() << " cut: "
                                      << text.toStdString();
}

// The start page's texts that lie on its picture and the buttons that say
// something keep their words whole.
void expectReadableTexts(const TWindowView& view) {
  auto* code = view.find<QLabel>("lWizardCode");
  ASSERT_NE(code, nullptr);
  expectWholeText(code, code->text());
  for (const char* name : {"lWizardRider1", "lWizardRider2"}) {
    auto* button = view.find<QPushButton>(name);
    if (button && button->isVisible()) expectWholeText(button, button->text());
  }
  auto* remote = view.find<QPushButton>("btWizardRemote");
  if (remote && remote->isVisible())
    EXPECT_GE(remote->width(), remote->sizeHint().width()) << remote->text().toStdString();
}

// The greeting and the code box's caption lie on the start picture: each
// carries a halo of the opposite shade to its words (a light one behind
// the dark words of the light look), or the words vanish where the
// picture is as dark or as bright as they are.
void expectHalosAgainstTheirWords(const TWindowView& view, bool lightWords) {
  for (const char* name : {"lWizardHelloActiveRider", "lWizardCode"}) {
    auto* text = view.find<QLabel>(name);
    ASSERT_NE(text, nullptr) << name;
    auto* halo = qobject_cast<QGraphicsDropShadowEffect*>(text->graphicsEffect());
    ASSERT_NE(halo, nullptr) << name << " has no halo: its words vanish on the picture";
    text->repaint();
    const int shade = qGray(halo->color().rgb());
    if (lightWords)
      EXPECT_LT(shade, 60) << name << "'s halo behind light words";
    else
      EXPECT_GT(shade, 200) << name << "'s halo behind dark words";
  }
}

// No control of the page stands on the letters of the start picture: the
// greeting, the code box, the create-rider picture, the buttons.
void expectPictureLettersFree(const TWindowView& view) {
  auto* picture = dynamic_cast<TStartPageImage*>(view.find<QWidget>("iStartPage"));
  auto* page = view.find<QWidget>("pWizard");
  ASSERT_TRUE(picture && page);
  ASSERT_TRUE(picture->isVisible()) << "the start picture is hidden";
  const QRect letters = picture->lettering().translated(picture->pos());
  EXPECT_GE(letters.height(), 20);
  for (QWidget* child : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!child->isVisible() || child == picture) continue;
    EXPECT_FALSE(child->geometry().intersects(letters))
        << child->objectName().toStdString() << " stands on the start picture's letters";
  }
}

// The style chosen as in the settings' style choice.
void chooseStyle(const TWindowView& view, const char* style) {
  auto* styles = view.find<QComboBox>("cbConfigStyles");
  ASSERT_NE(styles, nullptr);
  const int index = styles->findText(style);
  ASSERT_GE(index, 0) << style;
  styles->setCurrentIndex(index);
  emit styles->activated(index);
}

void startPage(TSpindoraF& window) {
  const TWindowView view{window};
  auto* createFirst = view.find<QWidget>("iWizardCreateFirstRider");
  ASSERT_NE(createFirst, nullptr);
  // The first start's question covers the start page, which hides under it
  // with its create-first-rider picture set up.
  const TQuestionView question{view.window};
  ASSERT_TRUE(waitUntil([&] { return question.shown(); }));
  EXPECT_FALSE(view.find<QWidget>("pWizard")->isVisible());
  EXPECT_FALSE(createFirst->isHidden());
  EXPECT_EQ(view.text("lWizardHelloActiveRider"), "Create Rider:");
  screenshot(window, "no_rider");
  ASSERT_NO_FATAL_FAILURE(firstStart(view));
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsNewRider"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsRider2", "Ben"));
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSave"));
  ASSERT_TRUE(waitUntil([] { return fileBytes(dataRoot() + "Spindora.spcc").contains("Ben"); }));

  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  ASSERT_TRUE(waitUntil([&] {
    return view.text("lWizardHelloActiveRider") == "Hello Anna and Ben, what is your next step?";
  })) << view.text("lWizardHelloActiveRider").toStdString();
  for (const char* box : {"rWizardRider1", "rWizardRider2"}) {
    auto* frame = view.find<QWidget>(box);
    ASSERT_NE(frame, nullptr) << box;
    EXPECT_TRUE(frame->isVisible()) << box;
  }
  EXPECT_FALSE(createFirst->isVisible());
  EXPECT_EQ(view.find<QPushButton>("lWizardRider1")->text(), "Anna");
  EXPECT_EQ(view.find<QPushButton>("lWizardRider2")->text(), "Ben");
  screenshot(window, "two_riders");

  // A third rider takes box 2; Ben waits as a picture under the boxes, and
  // choosing his picture brings him back into box 2.
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Profile"));
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsNewRider"));
  ASSERT_NO_FATAL_FAILURE(view.type("eConnectionsRider2", "Carl"));
  ASSERT_NO_FATAL_FAILURE(view.click("btConnectionsSave"));
  ASSERT_TRUE(waitUntil([] { return fileBytes(dataRoot() + "Spindora.spcc").contains("Carl"); }));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  ASSERT_TRUE(waitUntil([&] {
    return view.text("lWizardHelloActiveRider") == "Hello Anna and Carl, what is your next step?";
  })) << view.text("lWizardHelloActiveRider").toStdString();
  QWidget* benPicture = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (int k = 0; k < 3 && !benPicture; ++k) {
      auto* picture = view.find<QWidget>(QString("riderSelector2_%1").arg(k));
      if (picture && picture->isVisible() && picture->toolTip() == "Ben") benPicture = picture;
    }
    return benPicture != nullptr;
  }));
  screenshot(window, "three_riders");
  QTest::mouseClick(benPicture, Qt::LeftButton, {}, benPicture->rect().center());
  ASSERT_TRUE(waitUntil([&] { return view.find<QPushButton>("lWizardRider2")->text() == "Ben"; }))
      << view.find<QPushButton>("lWizardRider2")->text().toStdString();
  // He comes back switched off, as he left; his box's tick switches him on.
  auto* benCheck = view.find<QCheckBox>("iWizardRider2Check");
  ASSERT_NE(benCheck, nullptr);
  if (!benCheck->isChecked()) QTest::mouseClick(benCheck, Qt::LeftButton, {}, benCheck->rect().center());
  ASSERT_TRUE(waitUntil([&] {
    return view.text("lWizardHelloActiveRider") == "Hello Anna and Ben, what is your next step?";
  })) << view.text("lWizardHelloActiveRider").toStdString();

  // Ben's box unticked: the greeting names Anna alone, the Rider tab follows.
  auto* check = view.find<QCheckBox>("iWizardRider2Check");
  ASSERT_NE(check, nullptr);
  QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
  ASSERT_TRUE(waitUntil([&] {
    return view.text("lWizardHelloActiveRider") == "Hello Anna, what is your next step?";
  })) << view.text("lWizardHelloActiveRider").toStdString();
  auto* riderTwo = view.find<QCheckBox>("cbConnectionsRider2");
  ASSERT_NE(riderTwo, nullptr);
  EXPECT_TRUE(waitUntil([&] { return !riderTwo->isChecked(); }));
  EXPECT_TRUE(view.find<QWidget>("rWizardRider2")->isVisible());
  screenshot(window, "rider_two_off");
  // Row 3 starts with the own workouts in column 1, under rider box 1's
  // left edge; the last workout follows.
  EXPECT_EQ(view.find<QWidget>("btWizardOpenMy")->x(), view.find<QWidget>("rWizardRider1")->x());
  EXPECT_GT(view.find<QWidget>("btWizardOpenLast")->x(), view.find<QWidget>("btWizardOpenMy")->x());

  // Smaller and larger windows keep every shown control of the page on it.
  auto* page = view.find<QWidget>("pWizard");
  ASSERT_NE(page, nullptr);
  for (const QSize size : {QSize(1024, 600), QSize(1920, 1080)}) {
    SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    window.resize(size);
    ASSERT_TRUE(waitUntil([&] { return page->width() < size.width() && page->width() > size.width() / 2; }));
    // The boxes follow the page: box 1 starts in column 1, box 2 ends inside the page.
    ASSERT_TRUE(waitUntil([&] {
      const QRect box2 = view.find<QWidget>("rWizardRider2")->geometry();
      return box2.right() <= page->width() && box2.right() > page->width() / 2;
    }));
    for (QWidget* child : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!child->isVisible() || child->objectName() == "iStartPage") continue;
      const QRect r = child->geometry();
      EXPECT_GE(r.left(), 0) << child->objectName().toStdString();
      EXPECT_LE(r.right(), page->width()) << child->objectName().toStdString();
      EXPECT_LE(r.bottom(), page->height()) << child->objectName().toStdString();
    }
    expectReadableTexts(view);
    expectHalosAgainstTheirWords(view, true);
    expectPictureLettersFree(view);
    screenshot(window, QString("size_%1x%2").arg(size.width()).arg(size.height()));
  }

  // The rider's zoom (the preferences' slider) reaches the remote button's
  // words as it reaches the other buttons': made at one zoom, they kept
  // that size at the next and stood cut in the button at 100 %.
  auto* zoom = view.find<QSlider>("tbConfigScale");
  auto* remote = view.find<QPushButton>("btWizardRemote");
  auto* freeTraining = view.find<QPushButton>("btWizardOpenFreeTraining");
  ASSERT_TRUE(zoom && remote && freeTraining);
  ASSERT_TRUE(remote->isVisible());
  window.resize(1024, 600);
  for (const int percent : {150, 100}) {
    SCOPED_TRACE("zoom " + std::to_string(percent));
    zoom->setValue(percent / 5);
    ride_layout::settled(page);
    EXPECT_EQ(remote->font().pixelSize(), freeTraining->font().pixelSize());
    EXPECT_LE(QFontMetrics(remote->font()).height(), remote->height()) << "the remote button's words are cut";
    expectReadableTexts(view);
    expectPictureLettersFree(view);
    screenshot(window, QString("zoom_%1_1024x600").arg(percent));
  }
  // A live switch of the style turns the halos with the words: the light
  // look paints them dark, the dark one light.
  for (const char* style : {"Light", "Dark"}) {
    SCOPED_TRACE(style);
    ASSERT_NO_FATAL_FAILURE(chooseStyle(view, style));
    ride_layout::settled(page);
    expectHalosAgainstTheirWords(view, QString(style) == "Dark");
    screenshot(window, QString("style_%1").arg(style));
  }

  // The structured workouts button opens the library with only structured
  // workouts (with fewer buttons on the page it first asks which kind).
  ASSERT_NO_FATAL_FAILURE(view.click("btWizardStructuredExercises"));
  auto* workouts = view.find<QWidget>("pWorkouts");
  auto* yes = view.find<QWidget>("btQuestionYes");
  ASSERT_TRUE(workouts && yes);
  ASSERT_TRUE(waitUntil([&] { return workouts->isVisible() || yes->isVisible(); }));
  if (!workouts->isVisible()) {
    ASSERT_NO_FATAL_FAILURE(view.click("btQuestionYes"));
  }
  ASSERT_TRUE(waitUntil([&] { return workouts->isVisible(); }));
  auto* grid = view.find<QTableView>("sgExercises");
  ASSERT_NE(grid, nullptr);
  QStringList shown;
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    if (!grid->isRowHidden(row)) shown << grid->model()->index(row, 0).data().toString();
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_LT(shown.size(), grid->model()->rowCount()) << "the free training is left out";
  for (const QString& name : shown) EXPECT_FALSE(name.contains("Free Training")) << name.toStdString();
  screenshot(window, "structured_workouts");
  ASSERT_NO_FATAL_FAILURE(markFavouriteOfFirstRow(view, *grid));

  // The zoom changed while another page shows: when the start page shows
  // again its picture takes the place its controls leave free at the new
  // zoom, not the one it had before.
  window.resize(1600, 900);
  ASSERT_TRUE(waitUntil([&] { return workouts->width() > 1024; }));
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
  ride_layout::settled(page);
  expectPictureLettersFree(view);
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  ASSERT_TRUE(waitUntil([&] { return workouts->isVisible(); }));
  zoom->setValue(150 / 5);
  ride_layout::settled(workouts);
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
  ride_layout::settled(page);
  expectPictureLettersFree(view);
  screenshot(window, "zoom_150_1600x900_after_workouts");

  // The zoom grown on the start page while the workouts page waits: the
  // list's columns hold their texts whole when it shows ("Endurance", the
  // durations), not the widths of the former zoom.
  window.resize(1024, 600);
  zoom->setValue(100 / 5);
  ride_layout::settled(page);
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  ASSERT_TRUE(waitUntil([&] { return workouts->isVisible(); }));
  ride_layout::settled(workouts);
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
  zoom->setValue(150 / 5);
  ride_layout::settled(page);
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  ASSERT_TRUE(waitUntil([&] { return workouts->isVisible(); }));
  ride_layout::settled(workouts);
  const QAbstractItemView* cells = grid;
  const QHeaderView* header = grid->horizontalHeader();
  for (int column = 0; column < grid->model()->columnCount(); ++column) {
    const QString caption = grid->model()->headerData(column, Qt::Horizontal).toString();
    if (grid->isColumnHidden(column) || grid->columnWidth(column) == 0) continue;
    if (caption.startsWith("Diagram")) break;  // the texts' columns end there
    EXPECT_GE(grid->columnWidth(column), std::max(cells->sizeHintForColumn(column), header->sectionSizeHint(column)))
        << caption.toStdString();
  }
  screenshot(window, "workouts_after_zoom_150_1024x600");
}

// The first start's questions hide the start page while they show; the
// first rider put off ("Later"), the page is back with its
// create-first-rider picture.
void firstRiderLater(TSpindoraF& window) {
  const TWindowView view{window};
  const TQuestionView question{view.window};
  auto* page = view.find<QWidget>("pWizard");
  auto* createFirst = view.find<QWidget>("iWizardCreateFirstRider");
  ASSERT_TRUE(page && createFirst);
  for (const char* asked : {"Should I store all program-data", "Would configure the first rider?"}) {
    SCOPED_TRACE(asked);
    ASSERT_TRUE(waitUntil([&] { return question.shown() && question.text().contains(asked); }));
    EXPECT_FALSE(page->isVisible()) << "the start page under the question";
    ASSERT_NO_FATAL_FAILURE(answer(question, asked, QString(asked).startsWith("Should") ? "btQuestionYes"
                                                                                         : "btQuestionNo"));
  }
  ASSERT_TRUE(waitUntil([&] { return page->isVisible() && createFirst->isVisible(); }))
      << "the start page back after the answer";
  EXPECT_FALSE(question.shown());
  EXPECT_EQ(view.text("lWizardHelloActiveRider"), "Create Rider:");
  screenshot(window, "no_rider_later");
}

}  // namespace

TEST(StartPageQuestion, TheFirstQuestionsHideThePageUntilTheyAreAnswered) {
  EXPECT_EQ(runRideProgram(firstRiderLater), 0);
}

TEST(StartPage, GreetsTheRidersMadeOnTheRiderTab) {
  EXPECT_EQ(runRideProgram(startPage), 0);
  ASSERT_FALSE(favouriteCode.isEmpty());
  EXPECT_TRUE(fileBytes(dataRoot() + "Spindora.spcc").contains("<favorits>" + favouriteCode.toUtf8() + "</favorits>"))
      << "the favourite marked before closing";
}

}  // namespace ride_start_page_window
