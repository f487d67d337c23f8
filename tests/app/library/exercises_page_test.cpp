// The workouts page: the grid on its page, the count in the header, and
// Choose or a double click loading the row's workout.

#include "app/library/exercise_loader.h"
#include "app/library/exercises_page.h"
#include "library_fixtures.h"
#include "ui/grid_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QWidget>

TEST(ExercisesPage, TheGridFillsItsPageAndChooseLoadsTheRow) {
  LibraryFolders folders;
  folders.add("app/exercises/noMedia", "Alpha.sptx", "alph");
  folders.add("data/myExercises", "Mine.sptx", "mine");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  TExerciseLoader loader(library);
  QWidget page;
  page.resize(1200, 600);
  TExercisesPage exercises(library, loader, &page);
  loader.setSelectGridRow([&exercises](int row) { exercises.selectRow(row); });
  exercises.refresh();
  EXPECT_EQ(exercises.view()->model()->headerData(0, Qt::Horizontal).toString(), "Name (3)");
  // A rebuild held back during a ride runs when the page is opened.
  folders.add("data/myExercises", "Later.sptx", "late");
  library.updateExerciseList = true;
  page.show();
  EXPECT_FALSE(library.updateExerciseList);

  TGridView* view = exercises.view();
  EXPECT_EQ(view->objectName(), "sgExercises");
  EXPECT_EQ(view->geometry(), QRect(10, 10, 1180, 580));
  EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), "Name (4)");
  for (int hidden : {kColGroup, kColContent, kColCode, kColGridCode})
    EXPECT_TRUE(view->isColumnHidden(hidden)) << hidden;
  EXPECT_FALSE(view->isColumnHidden(kColChoose));

  // Four rows leave most of the page empty: the hint shows under them.
  ASSERT_TRUE(exercises.infoLabel()->isVisible());
  EXPECT_EQ(exercises.infoLabel()->text(), "This are all exercises fitting to the current filter.");
  EXPECT_GT(exercises.infoLabel()->y(), view->y() + 4 * 60);

  const auto rowOf = [&library](const QString& code) {
    for (int i = 0; i < library.list().count(); ++i)
      if (library.list()[i]->code == code) return i;
    return -1;
  };
  const int alpha = rowOf("alph");
  emit view->clicked(view->model()->index(alpha, kColName));
  EXPECT_EQ(loader.exercise(), nullptr);  // only the Choose picture loads
  emit view->clicked(view->model()->index(alpha, kColChoose));
  ASSERT_NE(loader.exercise(), nullptr);
  EXPECT_EQ(loader.exercise()->code, "alph");
  EXPECT_EQ(view->selectedRow(), alpha);
  emit view->doubleClicked(view->model()->index(rowOf("mine"), kColType));
  ASSERT_NE(loader.exercise(), nullptr);
  EXPECT_EQ(loader.exercise()->code, "mine");
}
