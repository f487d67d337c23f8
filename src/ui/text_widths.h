#pragma once
// Widths of texts as a font draws them, kept while the font stays the same:
// a layout that measures the same captions on every pass (the side menu
// sizes its font to the widest entry) measures each once. Main thread only.

#include <QFont>
#include <QString>

#include <map>
#include <utility>

class TTextWidths {
public:
  // The text's advance in pixels at the font (its pixel size counts); a
  // font that differs in anything else forgets what was measured.
  float width(const QFont& font, const QString& text);

private:
  QFont family;  // the font of the remembered widths, at pixel size 1
  std::map<std::pair<int, QString>, float> widths;
};
