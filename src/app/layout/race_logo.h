#pragma once
// The race's logo on the ride panel: while the race scene shows, the loaded
// workout's start image stands beside the group-session clock, in the room
// the reconnect row leaves (TRideScreen::placeRaceLogo). The logo is made on
// the first race whose workout has a start image and kept for later races.
// Main thread only.

#include <QString>

class TMainLayout;
class QWidget;

class TRaceLogo {
public:
  explicit TRaceLogo(TMainLayout& layout) : layout(layout) {}

  // Loads the image (an empty or unreadable file keeps the logo's picture),
  // shows the logo and places it. Without a logo and without an image
  // nothing is made.
  void show(const QString& imageFile);
  // The race is over: the logo goes (kept for the next race).
  void hide();
  QWidget* widget() const;

  static inline const QString kName = QStringLiteral("raceLogo");

private:
  QWidget* create();

  TMainLayout& layout;
};
