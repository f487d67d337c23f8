#pragma once
// The displays as the window scale reads them: device-pixel ratio and work
// area per display. Tests give a fake with several displays; the program's
// own reads Qt's screens.

#include <QRect>

class IScreenService {
public:
  virtual ~IScreenService() = default;
  virtual int count() const = 0;
  // Device pixels per logical pixel; 0 or less when unknown.
  virtual double devicePixelRatio(int display) const = 0;
  // The work area in logical pixels (Qt's availableGeometry); false when
  // the display does not exist.
  virtual bool availableGeometry(int display, QRect& area) const = 0;
};

// Qt's screens in the order QGuiApplication lists them, the primary first.
class TQtScreenService : public IScreenService {
public:
  int count() const override;
  double devicePixelRatio(int display) const override;
  bool availableGeometry(int display, QRect& area) const override;
};
