#pragma once
// User-visible texts by number. Every call site passes the English text as
// the default, so the program works without a translation file; a file
// "Spindora.lang.<code>" in the installation's "docs" folder holds lines
// "<number>=<text>" ("|" in a text stands for a line break).
//
// Look-ups may run on any thread while the main thread switches the language:
// init builds the new table completely before publishing it, and a look-up
// keeps the table it started with alive, so it reads the old or the new
// table, never a half-filled one.

#include <QString>

class translation {
public:
  translation() = delete;

  // The translation file of a language: appPath + "docs/Spindora.lang." + code.
  static QString fileNameFor(const QString& appPath, const QString& languageCode);

  // Loads the table from filename (a missing file gives an empty table). A
  // name containing "lang.XX" switches to show-ids mode, in which every
  // look-up returns its number. Throws what reading the file throws; the
  // previous table and mode then stay.
  static void init(const QString& filename);

  // The text of number id: the first line for it wins; default for a number
  // without a line or with an empty text.
  static QString get(int id, const QString& defaultText);
  // get() with every "|" turned into CR LF.
  static QString getX(int id, const QString& defaultText);
  // The label of a unit-dependent caption: the metric number's text, or that
  // of its imperial partner; "UNK" for a number outside the unit table.
  static QString getUnit(int id, bool metricSystem);

  // Lines of the current table (0 in show-ids mode and before init).
  static int lineCount();
  static bool showIds();
};
