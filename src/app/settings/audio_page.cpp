/*
 * Builds the audio settings panel in code and keeps it in step with a TAudioControls object that
 * holds the values. A rider's action calls a handler of the controls, and sync() copies their
 * fields back into the widgets. The page calls sync() itself just once, at the end of the
 * constructor, so whoever changes the fields later has to call it again. Captions are first set in
 * English here; addTexts() lists widget names with text numbers for translation.
 */
#include "app/settings/audio_page.h"

#include "app/shell/form_texts.h"
#include "media/audio_controls.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

// The page widget becomes the QObject parent, so this object is deleted with it. The store,
// adapter and controls are kept as references and must outlive it.
TAudioPage::TAudioPage(QWidget* page, TGeometryStore& store, TGeometryAdapter& adapter,
                       TAudioControls& controls)
    : QObject(page), store(store), adapter(adapter), controls(controls) {
  auto* panel = make<QWidget>(page, "pConfigMicro", 8, 8, 600, 300);
  make<QLabel>(panel, "lConfigAudioDevice", 10, 10, 300, 22)->setText("Audio-Device");
  cbConfigAudioDevice = make<QComboBox>(panel, "cbConfigAudioDevice", 10, 34, 400, 30);
  btConfigAudioDeviceRefresh = make<QPushButton>(panel, "btConfigAudioDeviceRefresh", 420, 34, 110, 30);
  btConfigAudioDeviceRefresh->setText("Refresh");
  cbConfigMicroEnabled = make<QCheckBox>(panel, "cbConfigMicroEnabled", 10, 84, 300, 30);
  cbConfigMicroEnabled->setText(" Micro enabled");
  make<QLabel>(panel, "lConfigMicroSource", 10, 124, 300, 22)->setText("Micro-Source");
  cbConfigMicroSource = make<QComboBox>(panel, "cbConfigMicroSource", 10, 148, 400, 30);
  btConfigInitMicro = make<QPushButton>(panel, "btConfigInitMicro", 420, 148, 110, 30);
  btConfigInitMicro->setText("Re-Init");
  // Gets no caption here and has no row in addTexts(): its text is microStatus, set by sync().
  lConfigMicroStatus = make<QLabel>(panel, "lConfigMicroStatus", 10, 186, 520, 22);
  make<QLabel>(panel, "lConfigMicroVolume", 10, 220, 300, 22)->setText("Micro-Volume");
  btConfigMicroMinus = make<QPushButton>(panel, "btConfigMicroMinus", 10, 244, 30, 30);
  btConfigMicroMinus->setText("-");
  tbConfigMicroVolume = make<QSlider>(panel, "tbConfigMicroVolume", 45, 244, 330, 30);
  tbConfigMicroVolume->setOrientation(Qt::Horizontal);
  tbConfigMicroVolume->setRange(0, 100);
  btConfigMicroPlus = make<QPushButton>(panel, "btConfigMicroPlus", 380, 244, 30, 30);
  btConfigMicroPlus->setText("+");

  // Only the rider's changes: sync() sets the controls with their signals blocked.
  connect(cbConfigAudioDevice, &QComboBox::activated, this,
          [this](int index) { this->controls.cbConfigAudioDeviceChange(index); });
  // The lambdas spell out this->controls because the constructor parameter of the same name hides
  // the member and is not captured.
  connect(btConfigAudioDeviceRefresh, &QPushButton::clicked, this,
          [this] { this->controls.btConfigAudioDeviceRefreshClick(); });
  connect(cbConfigMicroEnabled, &QCheckBox::clicked, this,
          [this](bool ticked) { this->controls.cbConfigMicroEnabledChange(ticked, true); });
  connect(cbConfigMicroSource, &QComboBox::activated, this,
          [this](int index) { this->controls.cbConfigMicroSourceChange(index, true); });
  connect(btConfigInitMicro, &QPushButton::clicked, this,
          [this] { this->controls.btConfigInitMicroClick(); });
  // Unlike activated and clicked, valueChanged is also emitted when code calls setValue(), so here
  // the blocker in sync() is what keeps a shown value from going back as a change.
  connect(tbConfigMicroVolume, &QSlider::valueChanged, this,
          [this](int value) { this->controls.tbConfigMicroVolumeChange(value, true); });
  connect(btConfigMicroMinus, &QPushButton::clicked, this,
          [this] { this->controls.btConfigMicroMinusClick(); });
  connect(btConfigMicroPlus, &QPushButton::clicked, this,
          [this] { this->controls.btConfigMicroPlusClick(); });
  sync();
}

template <typename T>
T* TAudioPage::make(QWidget* host, const QString& name, float x, float y, float w, float h) {
  return makePlacedControl<T>(store, adapter, host, name, {x, y, w, h});
}

void TAudioPage::addTexts(TFormTexts& texts) {
  using P = TFormTexts::TProperty;
  // The names must match those given to make(). The blank in the last column belongs to the
  // caption " Micro enabled" of the constructor.
  texts.add(std::vector<TFormTexts::TRow>{
      {"lConfigAudioDevice", P::text, 1135, "Audio-Device", ""},
      {"lConfigMicroSource", P::text, 1136, "Micro-Source", ""},
      {"btConfigAudioDeviceRefresh", P::text, 1137, "Refresh", ""},
      {"btConfigInitMicro", P::text, 1139, "Re-Init", ""},
      {"lConfigMicroVolume", P::text, 1140, "Micro-Volume", ""},
      {"cbConfigMicroEnabled", P::text, 1141, "Micro enabled", " "},
      {"btConfigMicroMinus", P::hint, 7183, "Microphone quieter.", ""},
      {"tbConfigMicroVolume", P::hint, 7184, "The microphone's volume.", ""},
      {"btConfigMicroPlus", P::hint, 7185, "Microphone louder.", ""},
      {"cbConfigAudioDevice", P::hint, 7186, "The sound output of music and videos.", ""},
      {"btConfigAudioDeviceRefresh", P::hint, 7187, "Reads the sound outputs again.", ""},
      {"cbConfigMicroSource", P::hint, 7188, "The microphone that is played.", ""},
      {"btConfigInitMicro", P::hint, 7189, "Sets the microphone up again.", ""},
      {"cbConfigMicroEnabled", P::hint, 7190, "Allows the microphone.", ""},
  });
}

void TAudioPage::sync() {
  const auto fill = [](QComboBox* box, const QStringList& items, int index) {
    const QSignalBlocker blocker(box);
    // The list is rebuilt only when it differs, so a plain refresh leaves the box's items alone.
    // The size is compared first, which keeps the index loop within both lists.
    if (box->count() != items.size() ||
        [&] {
          for (int i = 0; i < items.size(); ++i)
            if (box->itemText(i) != items[i]) return true;
          return false;
        }()) {
      box->clear();
      box->addItems(items);
    }
    // An index past the end shows no selection: with 3 items, index 3 becomes -1. It is set even
    // after a refill, because Qt selects item 0 when items are added to an empty box.
    box->setCurrentIndex(index < items.size() ? index : -1);
  };
  fill(cbConfigAudioDevice, controls.audioDevices, controls.audioDeviceIndex);
  fill(cbConfigMicroSource, controls.microSources, controls.microSourceIndex);
  {
    const QSignalBlocker blocker(cbConfigMicroEnabled);
    cbConfigMicroEnabled->setChecked(controls.microEnabled);
  }
  {
    const QSignalBlocker blocker(tbConfigMicroVolume);
    tbConfigMicroVolume->setValue(controls.microVolume);
  }
  lConfigMicroStatus->setText(controls.microStatus);
}
