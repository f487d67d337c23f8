#pragma once
// The audio page's widgets on tiAudio (panel pConfigMicro): the sound
// output list with its Refresh button, the microphone's switch, source list,
// Re-Init button, status line and volume slider with "-" and "+". They show
// the fields of TAudioControls and hand the rider's changes to it; placed
// through the geometry store. Main thread only.

#include <QObject>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;
class TAudioControls;
class TFormTexts;
class TGeometryAdapter;
class TGeometryStore;

class TAudioPage : public QObject {
public:
  TAudioPage(QWidget* page, TGeometryStore& store, TGeometryAdapter& adapter,
             TAudioControls& controls);

  // The captions and hints of the page in the current language.
  static void addTexts(TFormTexts& texts);
  // Shows the controls' fields.
  void sync();

  QComboBox* cbConfigAudioDevice = nullptr;
  QPushButton* btConfigAudioDeviceRefresh = nullptr;
  QCheckBox* cbConfigMicroEnabled = nullptr;
  QComboBox* cbConfigMicroSource = nullptr;
  QLabel* lConfigMicroStatus = nullptr;
  QPushButton* btConfigInitMicro = nullptr;
  QSlider* tbConfigMicroVolume = nullptr;
  QPushButton* btConfigMicroMinus = nullptr;
  QPushButton* btConfigMicroPlus = nullptr;

private:
  template <typename T>
  T* make(QWidget* host, const QString& name, float x, float y, float w, float h);

  TGeometryStore& store;
  TGeometryAdapter& adapter;
  TAudioControls& controls;
};
