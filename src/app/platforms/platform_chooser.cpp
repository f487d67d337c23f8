/*
 * Opens a panel of platform tick boxes when a rider's platform field is pressed and applies the
 * ticks when its X is clicked. The event filter takes the press from the field,
 * showPlatformChooser loads the rider's bits into the boxes, and iConnectionsStravaXExitClick
 * collects them again and hands them to TPlatformChoice::apply. Between the two, panel_ holds the
 * panel concerned, and the field and rider panels are disabled; while closed it is -1.
 */
#include "app/platforms/platform_chooser.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "online/platforms/platform_bits.h"
#include "online/platforms/platform_choice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TPlatformChooser::TPlatformChooser(TPlatformChooserPorts ports) : p(std::move(ports)) {
  build();
  for (int panel : {0, 1}) {
    QWidget* field = p.platformField ? p.platformField(panel) : nullptr;
    if (!field) continue;
    // A click on the field (or its edit) opens the chooser, never its list.
    field->installEventFilter(this);
    // An editable combo's line edit receives the presses on its text itself, so it needs the
    // filter as well.
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
      combo->lineEdit()->installEventFilter(this);
  }
}

TPlatformChooser::~TPlatformChooser() = default;

void TPlatformChooser::build() {
  // Without a page frame_ stays null and showPlatformChooser returns at once, so panel_ stays -1
  // and the close handler does nothing.
  if (!p.page) return;
  frame_ = new QFrame(p.page);
  frame_->setObjectName("rConnectionsStravaX");
  frame_->setFrameShape(QFrame::StyledPanel);
  frame_->setAutoFillBackground(true);
  frame_->hide();
  for (const TPlatformChoiceBox& box : TPlatformChoice::boxes()) {
    auto* check = new QCheckBox("  " + QString::fromUtf8(box.label), frame_);
    check->setObjectName("cbConnectionsStravaX" + QString::number(box.index));
    // boxes_ is addressed by box.index without a range check; it has 19 slots, so an index must
    // lie in 0 to 18.
    boxes_[size_t(box.index)] = check;
  }
  const char* headingNames[] = {"lConnectionsStravaResultOnly", "lConnectionsStravaBoth",
                                "lConnectionsStravaScheduleOnly"};
  for (int i = 0; i < 3; ++i) {
    headings_[size_t(i)] = new QLabel(frame_);
    headings_[size_t(i)]->setObjectName(headingNames[i]);
  }
  footNote_ = new QLabel(frame_);
  footNote_->setObjectName("lConnectionsStravaLoginInfo");
  footNote_->setWordWrap(true);
  exit_ = new QPushButton("X", frame_);
  exit_->setObjectName("rConnectionsStravaXExit");
  QObject::connect(exit_, &QPushButton::clicked, this, [this] { iConnectionsStravaXExitClick(); });
}

bool TPlatformChooser::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress) return false;
  for (int panel : {0, 1}) {
    QWidget* field = p.platformField ? p.platformField(panel) : nullptr;
    if (!field || (watched != field && watched->parent() != field)) continue;
    // The press is taken from a disabled field too, as it is while its chooser is open.
    if (!field->isEnabled()) return true;
    showPlatformChooser(panel);
    return true;
  }
  return false;
}

// Works on the field of panel_, so panel_ must be set before disabling and may be reset only after
// enabling.
void TPlatformChooser::enableAround(bool enabled) {
  if (QWidget* field = p.platformField ? p.platformField(panel_) : nullptr) field->setEnabled(enabled);
  for (int panel : {0, 1})
    if (QWidget* riderPanel = p.riderPanel ? p.riderPanel(panel) : nullptr)
      riderPanel->setEnabled(enabled);
}

void TPlatformChooser::showPlatformChooser(int panel) {
  TRider* rider = p.rider ? p.rider(panel) : nullptr;
  if (!frame_ || !rider) return;
  panel_ = panel;
  enableAround(false);
  QWidget* field = p.platformField ? p.platformField(panel) : nullptr;
  // Bottom edge of the field in page coordinates, or 0 without a field. mapTo needs the page to be
  // an ancestor of the field.
  const int comboBottom = field ? field->mapTo(p.page, QPoint(0, field->height())).y() : 0;
  const TPlatformChooserGeometry g =
      TPlatformChoice::geometry(p.page->width(), p.page->height(), comboBottom);
  compact_ = g.compact;
  for (const TPlatformChoiceBox& box : TPlatformChoice::boxes()) {
    QCheckBox* check = boxes_[size_t(box.index)];
    check->setVisible(box.column != TPlatformChoiceBox::hidden);
    check->setChecked(TPlatformChoice::ticked(box, rider->useTrainingDataPlatform));
  }
  frame_->setGeometry(g.panel);
  exit_->setGeometry(g.exit);
  headings_[0]->setText(translation::get(1876, "Upload Training-Results only*"));
  headings_[1]->setText(translation::get(1877, "Download Workouts and Upload Results"));
  headings_[2]->setText(translation::get(1878, "Download Workouts only**"));
  for (int i = 0; i < 3; ++i) headings_[size_t(i)]->setGeometry(g.headings[i]);
  // The vertical bars become line breaks only after the translation, so a translated text marks
  // its lines the same way.
  footNote_->setText(translation::get(1879, "*Initial login with the first upload|**This platforms "
                                            "download the training-results from "
                                            "Strava/GarminConnect/...")
                         .replace('|', '\n'));
  footNote_->setGeometry(g.footNote);
  for (const auto& [index, place] : g.boxes) boxes_[size_t(index)]->setGeometry(place);
  frame_->show();
  frame_->raise();
}

// Joins the bits of the ticked boxes by OR: bits 0x4 and 0x40 give 0x44. Boxes in the hidden
// column add nothing, even if checked. The chooser closes as well when the rider or the list is
// missing or apply returns false.
void TPlatformChooser::iConnectionsStravaXExitClick() {
  if (panel_ < 0) return;
  TRider* rider = p.rider ? p.rider(panel_) : nullptr;
  TRiderList* riders = p.riders ? p.riders() : nullptr;
  qint64 ticked = 0;
  for (const TPlatformChoiceBox& box : TPlatformChoice::boxes())
    if (box.column != TPlatformChoiceBox::hidden && boxes_[size_t(box.index)]->isChecked())
      ticked |= box.bit;
  // The list text is made from the rider's bits after apply has run, and saving is enabled only
  // when apply returned true.
  if (rider && riders && TPlatformChoice::apply(*riders, rider, ticked)) {
    if (auto* combo = qobject_cast<QComboBox*>(p.platformField ? p.platformField(panel_) : nullptr))
      combo->setEditText(TPlatformBits::listText(rider->useTrainingDataPlatform));
    if (p.enableConnectionsSave) p.enableConnectionsSave();
  }
  frame_->hide();
  enableAround(true);
  panel_ = -1;
}
