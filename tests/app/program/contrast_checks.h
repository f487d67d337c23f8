#pragma once
// Whether a text is readable where it stands, as the rider sees it: the
// page drawn with its children, cut to the text's place; the most frequent
// colour there is the background, the one farthest from it the text.

#include "ride_window_rig.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Luminance as the contrast rule defines it, from 0 (black) to 1 (white).
inline double luminanceOf(QRgb rgb) {
  auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// The contrast within place (in the page's coordinates) of the page drawn.
inline double contrastOnPage(QWidget& page, const QRect& place) {
  const QImage shot = page.grab(place).toImage();
  std::map<QRgb, int> counts;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
  if (counts.empty()) return 0;
  const QRgb background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                          })->first;
  const double lb = luminanceOf(background);
  double best = 1;
  for (const auto& entry : counts) {
    const double lc = luminanceOf(entry.first);
    best = std::max(best, (std::max(lb, lc) + 0.05) / (std::min(lb, lc) + 0.05));
  }
  return best;
}

// The contrast of a label's text on the page.
inline double labelContrastOnPage(const TWindowView& view, const char* page, const char* label) {
  auto* pageWidget = view.find<QWidget>(page);
  auto* labelWidget = view.find<QWidget>(label);
  if (!pageWidget || !labelWidget) return 0;
  return contrastOnPage(*pageWidget, QRect(labelWidget->mapTo(pageWidget, QPoint(0, 0)), labelWidget->size()));
}

// The contrast between two colours: 1 (the same) to 21 (black on white).
inline double contrastBetween(QRgb a, QRgb b) {
  const double la = luminanceOf(a), lb = luminanceOf(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A text of the window as it is drawn: the colour most frequent where it
// stands is the ground, the colour farthest from it the text's.
struct TTextOnGround {
  QString control;
  QString text;
  QRgb ground = 0;
  QRgb colour = 0;
  double contrast = 0;
  QRect place{};  // in the window
};

// What a control shows to read, in its own coordinates: its caption (a
// label's or a button's text; a picture does not count) and the mark of a
// set check box, each a place and the name it is reported under.
struct TTextPlace {
  QRect rect;
  QString what;  // empty: the caption; "mark": the check box's tick
};

inline std::vector<TTextPlace> textPlacesOf(QWidget& widget) {
  std::vector<TTextPlace> places;
  if (auto* label = qobject_cast<QLabel*>(&widget)) {
    if (!label->text().trimmed().isEmpty() && label->pixmap().isNull()) places.push_back({label->contentsRect(), {}});
  } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
    if (!button->text().trimmed().isEmpty()) places.push_back({button->rect(), {}});
    if (qobject_cast<QCheckBox*>(button) && button->isChecked()) {
      QStyleOptionButton option;
      option.initFrom(button);
      option.rect = button->rect();
      places.push_back({button->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, button), "mark"});
    }
  }
  return places;
}

// The part of a control that shows in the window (in the window's
// coordinates): within each of its parents, less what the siblings stacked
// above it (and above each parent) cover.
inline QRegion uncoveredPart(QWidget& widget, QWidget& window) {
  const auto placeOf = [&window](QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
  QRegion part(placeOf(&widget));
  for (QWidget* w = &widget; w != &window && w->parentWidget(); w = w->parentWidget()) {
    QWidget* parent = w->parentWidget();
    part &= QRegion(placeOf(parent));
    const QObjectList& siblings = parent->children();
    for (auto at = std::find(siblings.begin(), siblings.end(), w); at != siblings.end(); ++at) {
      auto* above = qobject_cast<QWidget*>(*at);
      if (above && above != w && above->isVisible() && !above->isWindow()) part -= QRegion(placeOf(above));
    }
  }
  return part;
}

inline TTextOnGround textOnGround(const QImage& shot, QWidget& window, QWidget& widget, const TTextPlace& text) {
  TTextOnGround seen{widget.objectName(), {}};
  // An unnamed part (a caption the program lays over a button) goes by its
  // nearest named parent.
  for (QWidget* up = widget.parentWidget(); seen.control.isEmpty() && up; up = up->parentWidget())
    if (!up->objectName().isEmpty()) seen.control = up->objectName() + " > " + widget.metaObject()->className();
  if (!text.what.isEmpty()) seen.control += " (" + text.what + ")";
  if (auto* label = qobject_cast<QLabel*>(&widget)) seen.text = label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(&widget)) seen.text = button->text();
  const QPoint offset = widget.mapTo(&window, QPoint(0, 0));
  seen.place = text.rect.translated(offset);
  // Only what no other control covers (the pixels of the window there are
  // the control's own), less the outer two pixels: there a control's own
  // border or a neighbour's edge is drawn, not its text. A text that shows
  // less than half is not judged: it lies out of view or under another
  // control.
  QRect place = seen.place;
  if (place.width() > 8 && place.height() > 8) place.adjust(2, 2, -2, -2);
  const QRegion shown = uncoveredPart(widget, window) & QRegion(place) & QRegion(shot.rect());
  qint64 shownArea = 0;
  for (const QRect& part : shown) shownArea += qint64(part.width()) * part.height();
  if (shownArea == 0 || shownArea * 2 < qint64(place.width()) * place.height()) {
    seen.contrast = 21;
    return seen;
  }
  std::map<QRgb, int> counts;
  for (const QRect& part : shown)
    for (int y = part.top(); y <= part.bottom(); ++y)
      for (int x = part.left(); x <= part.right(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
  seen.ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                  return a.second < b.second;
                })->first;
  seen.colour = seen.ground;
  seen.contrast = 1;
  for (const auto& entry : counts) {
    const QRgb colour = entry.first;
    const double contrast = contrastBetween(colour, seen.ground);
    if (contrast > seen.contrast) {
      seen.contrast = contrast;
      seen.colour = colour;
    }
  }
  return seen;
}

// The least contrast a text needs against its ground to stand out. The
// faintest text the program draws on purpose is the side menu's chosen
// page in the light style (its blue on the light menu, 2.4); a text lost
// on its ground (black on a dark panel: 1.5, a white tick on a white box:
// 1.9) lies well below.
constexpr double kReadableContrast = 2.2;

// Every text of the window a rider should read, drawn with too little
// contrast against what is painted behind it: the captions of the labels,
// check boxes, radio buttons and buttons that show and can be used (a
// disabled control may be faint) and the ticks of set check boxes, each
// with its ground and colour as drawn.
inline std::vector<TTextOnGround> faintTexts(QWidget& window) {
  const QImage shot = window.grab().toImage();
  std::vector<TTextOnGround> faint;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->window() != &window || !widget->isVisible() || !widget->isEnabled()) continue;
    for (const TTextPlace& text : textPlacesOf(*widget)) {
      const TTextOnGround seen = textOnGround(shot, window, *widget, text);
      if (seen.contrast < kReadableContrast) faint.push_back(seen);
    }
  }
  return faint;
}

// The failure line of a faint text: the control, its text and the two
// colours as drawn.
inline std::string faintTextLine(const TTextOnGround& seen) {
  const auto hex = [](QRgb rgb) { return QColor(rgb).name().toStdString(); };
  char contrast[16];
  std::snprintf(contrast, sizeof contrast, "%.2f", seen.contrast);
  return seen.control.toStdString() + " \"" +
         seen.text.left(40).toStdString() + "\" drawn " + hex(seen.colour) + " on " + hex(seen.ground) +
         " (contrast " + contrast + ") at " + std::to_string(seen.place.x()) + "," + std::to_string(seen.place.y()) +
         " " + std::to_string(seen.place.width()) + "x" + std::to_string(seen.place.height());
}
