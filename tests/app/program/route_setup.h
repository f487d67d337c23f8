#pragma once
// A GPX route as the window tests' riders read it: the file written into the
// home folder, the file dialog of the import answered with it, the start
// page's button that reads it and the answers to the import's and the
// start's questions.

#include <QString>

class QWidget;
class TSpindoraF;
struct TWindowView;

namespace route_setup {

// A climb north in the home folder, as <name>.gpx: steps + 1 points 50 m
// apart, each rise metres higher than the one before, from 500 m.
QString writeRoute(const QString& name, int steps, int rise);

// Answers the next file dialog that shows with the file.
void answerFileDialog(const QString& file);

// The start page's button that reads a route: its own in the full mode,
// else the import of a course or workout.
const char* readButton(const TWindowView& view);

// The button that answers a question of the route's import or start as
// these riders answer it (without warm-up, the route's parts with their
// fixed durations, the devices connected again, as a real course); null
// for any other question.
const char* importAnswer(const QString& question);

// Clicks the answer of the import's or the start's question on display;
// false when none shows or it is another question.
bool answerImportQuestion(QWidget& window);

// Reads the route <name> (written as writeRoute(name, 40, 2)) from the start
// page as a rider imports one, answering the import's questions, until the
// ride screen can start it.
void readFromStartPage(TSpindoraF& window, const TWindowView& view, const QString& name);

}  // namespace route_setup
