#pragma once
// The zoom and width-fix controls of the preferences page: the track bar
// tbConfigScale (50 to 150 in steps of 5), its label lConfigScale, the
// buttons btConfigScaleMinus and btConfigScalePlus and the box
// cbConfigWidthFix (100 % down to 80 %). They only forward to TWindowScale
// and show its values; their places come from the geometry store.

#include "app/layout/window_scale.h"

#include <QObject>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;
class TGeometryStore;

class TZoomControls : public QObject {
  Q_OBJECT
public:
  // Builds the controls on page and enters their design places in store.
  TZoomControls(QWidget* page, TWindowScale& scale, TGeometryStore& store);

  void showValue(int percent);   // the track bar, without its event
  void showWidthFix(int index);  // the box, without its event
  void showLabel(double zoom);

  QSlider* tbConfigScale = nullptr;
  QLabel* lConfigScale = nullptr;
  QPushButton* btConfigScaleMinus = nullptr;
  QPushButton* btConfigScalePlus = nullptr;
  QComboBox* cbConfigWidthFix = nullptr;

private:
  TWindowScale& scale;
};
