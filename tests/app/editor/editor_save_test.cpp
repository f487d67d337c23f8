// Where the editor writes a workout: an installed or downloaded one becomes
// a new own workout (free file name, no code or plan of the original, so
// the library does not take it for the original); an own one stays where
// it is.

#include "app/editor/editor_save.h"
#include "editor_test_workouts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(EditorSave, AnInstalledWorkoutBecomesANewOwnOneBesideTakenNames) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString own = dir.path() + "/myExercises/";
  auto workout = editorTestWorkout({{{{"A", 60}}}});
  workout->name = "Hills 4/2 ×3";
  workout->filename = dir.path() + "/install/exercises/Hills.sptx";
  workout->code = "e0042";
  workout->plan = "base-8w";
  workout->nrInFile = 3;
  QDir().mkpath(own);
  QFile taken(own + "Hills_4_2_3.sptx");
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.close();
  ASSERT_TRUE(TEditorSave::toOwnFolder(*workout, own));
  EXPECT_EQ(workout->filename, own + "Hills_4_2_3_2.sptx");
  EXPECT_EQ(workout->nrInFile, 0);
  EXPECT_TRUE(workout->code.isEmpty()) << "the library would join it with the original";
  EXPECT_TRUE(workout->plan.isEmpty());
  // Saved again, it stays the own workout it has become.
  workout->code = "m0007";
  EXPECT_FALSE(TEditorSave::toOwnFolder(*workout, own));
  EXPECT_EQ(workout->filename, own + "Hills_4_2_3_2.sptx");
  EXPECT_EQ(workout->code, "m0007");
  // A new workout without a name or file gets "Workout".
  auto fresh = editorTestWorkout({});
  ASSERT_TRUE(TEditorSave::toOwnFolder(*fresh, own));
  EXPECT_EQ(fresh->filename, own + "Workout.sptx");
}
