#pragma once
// The look controls of the preferences page: the zoom track bar
// tbConfigScale (50 to 150 in steps of 5), its label lConfigScale, the
// buttons btConfigScaleMinus and btConfigScalePlus, the width-fix box
// cbConfigWidthFix (100 % down to 80 %) and the style choice cbConfigStyles.
// They only forward to TWindowScale and TStyles and show their values; their
// places come from the geometry store.

#include "app/layout/window_scale.h"

#include <QObject>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;
class TGeometryStore;
class TStyles;

class TPreferenceControls : public QObject {
  Q_OBJECT
public:
  // Builds the controls on page and enters their design places in store.
  TPreferenceControls(QWidget* page, TWindowScale& scale, TStyles& styles, TGeometryStore& store);

  void showValue(int percent);   // the track bar, without its event
  void showWidthFix(int index);  // the box, without its event
  void showLabel(double zoom);
  // The control behind a zoom change, handed to the re-layout as its
  // sender; null for none.
  QObject* control(TZoomSender sender) const;
  // The listed styles with the chosen one, without the change event.
  void showStyles();

  QSlider* tbConfigScale = nullptr;
  QLabel* lConfigScale = nullptr;
  QPushButton* btConfigScaleMinus = nullptr;
  QPushButton* btConfigScalePlus = nullptr;
  QComboBox* cbConfigWidthFix = nullptr;
  QComboBox* cbConfigStyles = nullptr;

private:
  TWindowScale& scale;
  TStyles& styles;
};
