// Opening from the grid: load, info panel or download, and the workout
// description with the riding time of a route.

#include "app/library/exercise_opener.h"
#include "foundation/string_utils.h"
#include "library_fixtures.h"
#include "model/rider/rider.h"
#include "model/workout/gpx_list.h"
#include "model/workout/leg.h"
#include "model/workout/sequence.h"

namespace {

// Builds one download offer. Two offers with the same code and different media flags act as
// variants of one workout. The raw pointer is handed to addEntry by the callers, which do not
// delete it.
TCatalogueEntry* catalogue(const QString& code, bool audio, bool video) {
  auto* entry = new TCatalogueEntry;
  entry->code = code;
  entry->name = "Offer " + code;
  entry->containsAudio = audio;
  entry->containsVideo = video;
  return entry;
}

// Returns the first position with this code, or -1 when there is none. Callers turn it into text,
// because decide takes the grid position as a string.
int indexOf(const TExerciseLibrary& library, const QString& code) {
  for (int i = 0; i < library.list().count(); ++i)
    if (library.list()[i]->code == code) return i;
  return -1;
}

// Appends one sequence with a four-point route and a single leg. Each call adds a further route,
// which the description test uses to get from one route to two.
void addRoute(TExercise& e, double metres) {
  auto seq = std::make_unique<TSequence>();
  seq->gpxFilename = "route.gpx";
  seq->gpxList = std::make_unique<TGPXList>();
  for (double gradient : {0.0, 2.0, 4.0, 0.0}) {
    auto step = std::make_unique<TGPXData>();
    step->gradient = gradient;
    // The divisor must match the number of gradients in the loop, so that the steps add up to the
    // full length: 8000 gives four steps of 2000.
    step->dist = metres / 4;
    seq->gpxList->push_back(std::move(step));
  }
  auto leg = std::make_unique<TLeg>();
  leg->duration = 600;
  seq->legList.push_back(std::move(leg));
  e.sequenceList.push_back(std::move(seq));
}

}  // namespace

// Each code has one position in the grid. dl01 stands for an audio and a video variant, ev01 for
// an audio variant and one without media. The decision also depends on library.currContentType, so
// the order of the cases matters.
TEST(ExerciseOpener, LocalLoadsSeveralDownloadsShowTheInfoOneDownloads) {
  LibraryFolders folders;
  folders.add("data/myExercises", "Local.sptx", "lo01");
  TExerciseLibrary library(folders.settings());
  library.readAllExercises();
  library.list().addEntry(catalogue("dl01", true, false));
  library.list().addEntry(catalogue("dl01", false, true));
  library.list().addEntry(catalogue("ev01", true, false));
  library.list().addEntry(catalogue("ev01", false, false));
  const QString local = QString::number(indexOf(library, "lo01"));
  const QString offer = QString::number(indexOf(library, "dl01"));
  const QString event = QString::number(indexOf(library, "ev01"));

  EXPECT_EQ(TExerciseOpener::decide(library, local, true).action, TOpenAction::load);
  // An empty grid position means no workout was chosen, so nothing is opened.
  EXPECT_EQ(TExerciseOpener::decide(library, "", true).action, TOpenAction::none);
  // Content type "all", two downloads, "Show Videos": the rider chooses.
  EXPECT_EQ(TExerciseOpener::decide(library, offer, true).action, TOpenAction::infoPanel);
  EXPECT_EQ(TExerciseOpener::decideDoubleClick(library, offer, true, false).action,
            TOpenAction::infoPanel);
  // Music without "Show Videos": the music download starts at once.
  library.currContentType = TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_AUDIO;
  // The content type narrows dl01's two variants to the audio one, so there is nothing left to
  // choose and no panel is needed.
  const TOpenDecision music = TExerciseOpener::decide(library, offer, false);
  EXPECT_EQ(music.action, TOpenAction::download);
  ASSERT_NE(music.variant, nullptr);
  EXPECT_TRUE(music.variant->containsAudio);
  // An event's preparation downloads the workout-only variant.
  library.currContentType = TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE;
  // The content type was set back first, otherwise the audio choice of the previous case would
  // still apply. The last argument marks the event's preparation.
  const TOpenDecision race = TExerciseOpener::decideDoubleClick(library, event, true, true);
  EXPECT_EQ(race.action, TOpenAction::download);
  ASSERT_NE(race.variant, nullptr);
  EXPECT_FALSE(race.variant->containsAudio);
  // Compares pointers: the decision hands out the library's own variant, not a copy of it.
  EXPECT_EQ(race.variant, library.list()[event.toInt()]->exerciseOnly);
}

// Goes through the suggested power, a typed power, several routes and a missing rider, with one
// rider active and the second slot null.
TEST(ExerciseOpener, DescriptionEstimatesTheRouteAtAPower) {
  TRider rider;
  rider.name = "Anna";
  rider.typeStr = "Road";
  rider.checkForNewRiderDetails(180, 250, 700, 1700);
  TExercise e;
  e.name = "Hills";
  // The bar marks a line break and comes out as \r\n in the text.
  e.description = "Up|and down";
  addRoute(e, 8000);
  TDescriptionContext c;
  c.riders = [&rider] { return std::array<TRider*, 2>{&rider, nullptr}; };
  c.riderActive = [](int i) { return i == 0; };
  c.panelFTP = [](int) { return 250; };

  // An empty power text asks for the suggestion, here 0.6 × 250 = 150.
  const TDescription first = TExerciseOpener::description(e, "", c);
  EXPECT_TRUE(first.question);
  EXPECT_EQ(first.power, "150");  // 0.6 × FTP 250
  EXPECT_TRUE(first.text.startsWith("Hills:\r\nUp\r\nand down\r\n\r\nWith an average of 150 watt, you need approximatly "))
      << first.text.toStdString();
  EXPECT_TRUE(first.text.endsWith("for this course. You can input an alternative power value to recalculate the duration."));
  // The times are computed with routeSeconds, so the text is checked against the same calculation
  // instead of a fixed duration that would change with the riding model.
  const double at150 = TExerciseOpener::routeSeconds(e, rider, 250, 150);
  const double at200 = TExerciseOpener::routeSeconds(e, rider, 250, 200);
  EXPECT_GT(at150, at200);
  // 15 metres a second is 54 km/h, so 8000 metres must take longer than about 533 seconds.
  EXPECT_GT(at200, 8000 / 15.0);  // slower than 54 km/h
  EXPECT_TRUE(first.text.contains(TStringUtils::getInHourMinSecs(int(at150))));
  // Typed 200 (the answer to question 105): recalculated, the field kept.
  const TDescription typed = TExerciseOpener::description(e, "200", c);
  EXPECT_TRUE(typed.power.isEmpty());
  EXPECT_TRUE(typed.text.contains("With an average of 200 watt, you need approximatly " +
                                  TStringUtils::getInHourMinSecs(int(at200))));
  // Two routes: the description alone, as an information.
  addRoute(e, 3000);
  // The same exercise now has two sequences with routes, and the estimate is given for a single
  // route.
  const TDescription two = TExerciseOpener::description(e, "", c);
  EXPECT_FALSE(two.question);
  EXPECT_FALSE(two.text.contains("With an average"));
  // No rider: no power, no estimate.
  TExercise single;
  single.name = "Solo";
  // A comment follows the name on the same line, while the description of "Hills" began on a new
  // one.
  single.comment = "Flat";
  addRoute(single, 1000);
  // None of the callbacks is set, and description must cope with that.
  TDescriptionContext none;
  const TDescription alone = TExerciseOpener::description(single, "", none);
  EXPECT_FALSE(alone.question);
  EXPECT_EQ(alone.text, "Solo: Flat\r\n");
}
