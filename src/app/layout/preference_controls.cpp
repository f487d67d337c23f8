/*
 * Builds the zoom, width-fix and style controls on a page and connects them to the objects that do
 * the work. The user's input goes out through the signal connections to TWindowScale and TStyles;
 * the current state comes back through the show methods, which block the signals of the track bar
 * and the boxes so that a shown value does not count as a new choice. Both objects are held by
 * reference and must outlive this one.
 */
#include "app/layout/preference_controls.h"

#include "app/layout/styles.h"
#include "ui/logical_geometry.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace {

// The track bar moves in steps of 5: its positions are the per cent / 5.
constexpr int kStep = 5;

// The object name doubles as the store's key, and the parent is entered by the page's object name,
// so the page needs its name before this runs.
template <typename T>
T* make(QWidget* page, const QString& name, TGeometryStore& store, const TLogicalRect& rect) {
  auto* widget = new T(page);
  widget->setObjectName(name);
  store.setRect(name, rect);
  store.setParent(name, page->objectName());
  return widget;
}

}  // namespace

TPreferenceControls::TPreferenceControls(QWidget* page, TWindowScale& scale, TStyles& styles,
                                         TGeometryStore& store)
    : QObject(page), scale(scale), styles(styles) {
  lConfigScale = make<QLabel>(page, "lConfigScale", store, {10, 10, 120, 30});
  btConfigScaleMinus = make<QPushButton>(page, "btConfigScaleMinus", store, {130, 10, 30, 30});
  btConfigScaleMinus->setText("-");
  tbConfigScale = make<QSlider>(page, "tbConfigScale", store, {165, 10, 200, 30});
  tbConfigScale->setOrientation(Qt::Horizontal);
  // Set before valueChanged is connected: a new slider stands at 0, and lifting it to position 10
  // (50 / 5) would otherwise go out as a zoom change.
  tbConfigScale->setRange(TWindowScale::kMinimum / kStep, TWindowScale::kMaximum / kStep);
  tbConfigScale->setPageStep(2);
  btConfigScalePlus = make<QPushButton>(page, "btConfigScalePlus", store, {370, 10, 30, 30});
  btConfigScalePlus->setText("+");
  cbConfigWidthFix = make<QComboBox>(page, "cbConfigWidthFix", store, {10, 50, 200, 30});
  for (int i = 0; i < TWindowScale::kWidthFixEntries; ++i)
    cbConfigWidthFix->addItem(QString::number(100 - i) + "%");
  cbConfigStyles = make<QComboBox>(page, "cbConfigStyles", store, {10, 90, 200, 30});

  // this->scale is the member; plain scale would name the constructor's parameter, which the
  // lambda does not capture.
  connect(tbConfigScale, &QSlider::valueChanged, this,
          [this](int position) { this->scale.tbConfigScaleValueChanged(position * kStep); });
  connect(btConfigScaleMinus, &QPushButton::clicked, this,
          [this] { this->scale.btConfigScaleMinusClick(TZoomSender::minus); });
  connect(btConfigScalePlus, &QPushButton::clicked, this,
          [this] { this->scale.btConfigScaleMinusClick(TZoomSender::plus); });
  // Only the user's choice: code sets the box without its event.
  connect(cbConfigWidthFix, &QComboBox::activated, this,
          [this](int index) { this->scale.cbConfigWidthFixChange(index, true); });
  connect(cbConfigStyles, &QComboBox::activated, this,
          [this](int index) { this->styles.cbConfigStylesChange(index); });
}

void TPreferenceControls::showStyles() {
  const QSignalBlocker blocker(cbConfigStyles);
  cbConfigStyles->clear();
  for (const TStyleFile& style : styles.styles()) cbConfigStyles->addItem(style.name, style.file);
  cbConfigStyles->setCurrentIndex(styles.chosenIndex());
}

// Integer division rounds down to a step: 87 shows as position 17, that is 85, and the blocked
// signal keeps that rounding out of the zoom.
void TPreferenceControls::showValue(int percent) {
  const QSignalBlocker blocker(tbConfigScale);
  tbConfigScale->setValue(percent / kStep);
}

void TPreferenceControls::showWidthFix(int index) {
  const QSignalBlocker blocker(cbConfigWidthFix);
  cbConfigWidthFix->setCurrentIndex(index);
}

QObject* TPreferenceControls::control(TZoomSender sender) const {
  switch (sender) {
    case TZoomSender::minus: return btConfigScaleMinus;
    case TZoomSender::plus: return btConfigScalePlus;
    case TZoomSender::trackBar: return tbConfigScale;
    case TZoomSender::none: break;
  }
  return nullptr;
}

void TPreferenceControls::showLabel(double zoom) { lConfigScale->setText(zoomLabelText(zoom * 100)); }
