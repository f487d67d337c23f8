#pragma once
// The program's typeface: Inter Regular, carried inside the program as the
// resource "SPINDORAFONT" (looked up without regard to case) and made the
// default of every widget without its own font.
//
// Start order: after the QApplication exists, call loadFont("SpindoraFont")
// (logging "Font.ttf loaded" or "Can´t load Font.ttf" as the start code
// does), then install().

#include <QString>

class TDefaultFont {
public:
  TDefaultFont() = delete;

  static QString GetDefaultFontFamilyName();  // "Inter"
  static float GetDefaultFontSize();          // 13

  // Registers the embedded font resource rcname with the application's font
  // database. True when at least one font family came from it; otherwise
  // the log gets "Error by loading font: " + the reason and the result is
  // false.
  static bool loadFont(const QString& rcname);

  // Makes Inter at 13 the application's default font.
  static void install();
};
