/*
 * Checks that the workout model takes its level, type and free-ride names from a numbered language
 * file, and falls back to English where the file has no line. The loaded texts outlive the objects
 * that use them, so the test loads its file before asking for names and ends by loading a missing
 * path, which puts the defaults back for whatever runs next.
 */
#include "model/workout/exercise_list.h"

#include "foundation/file_utils.h"
#include "foundation/translation.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The workout model looks its texts up by number; a language file switches
// them.
TEST(TranslatedWorkoutTextsTest, TextNumbers) {
  QTemporaryDir dir;
  const QString file = dir.filePath("Spindora.lang.DE");
  TFileUtils::writeFile2(file, {"5000=Regeneration", "5006=Sprint", "9002=Profi", "9003=Alle",
                                "9014=GA1", "9017=Sonstiges", "6000=Freies Training",
                                "6001=15min Schleife"});
  translation::init(file);
  TLeg leg;
  EXPECT_EQ(leg.getLegLevelStrX(), "Regeneration");
  leg.legLevel = TLegLevel::XXXL;
  EXPECT_EQ(leg.getLegLevelStrX(), "Sprint");
  leg.legLevel = TLegLevel::XXL;
  EXPECT_EQ(leg.getLegLevelStrX(), "Anaerobic capacity");  // no line: the default
  TExercise exercise;
  exercise.exerciseLevel = TExerciseLevel::PRO;
  exercise.exerciseType = TExerciseType::RECOM;
  EXPECT_EQ(exercise.getExerciseLevelStrTrans(), "Profi");
  EXPECT_EQ(exercise.getExerciseTypeStrTrans(), "GA1");
  exercise.exerciseType = TExerciseType::MISC;
  EXPECT_EQ(exercise.getExerciseTypeStrTrans(), "Sonstiges");
  // The names are stored in the exercise when it is made, so it has to be made while the German
  // texts are loaded.
  auto free = TExerciseList::createEmptyExerciseX(false, "Road");
  EXPECT_EQ(free->name, "Freies Training");
  EXPECT_EQ(free->sequenceList[0]->name, "15min Schleife");
  translation::init(dir.filePath("missing"));  // back to the English defaults
  EXPECT_EQ(leg.getLegLevelStrX(), "Anaerobic capacity");
}

}  // namespace
