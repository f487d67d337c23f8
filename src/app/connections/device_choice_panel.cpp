/*
 * Fills the page's combos from the lists of the device choice and passes the rider's picks back to
 * it. The constructor hangs callbacks into the choice's view, the search and the search row, then
 * connects the widgets' signals; the destructor takes the callbacks out again. Widgets are looked
 * up by object name at each use, and one that is not found is skipped. Refills run with the
 * combo's signals blocked, so that they are not taken for picks.
 */
#include "app/connections/device_choice_panel.h"

#include "app/connections/search_new.h"
#include "app/connections/search_row_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

namespace {

const QString kFounds = QStringLiteral("cbConnectionsSearchFounds");
const QString kSearchFor = QStringLiteral("cbConnectionsSearchFor");
const QString kUse = QStringLiteral("btConnectionsSearchUse");

}  // namespace

TDeviceChoicePanel::TDeviceChoicePanel(QWidget* page, TDeviceChoice& choice, TSearchNew& search,
                                       TSearchRowPanel& row)
    : page_(page), choice_(choice), search_(search), row_(row) {
  TDeviceChoiceView& v = choice_.view;
  v.foundsChanged = [this] { showFounds(); };
  v.comboChanged = [this](const TControlId& name) { showCombo(name); };
  v.setUseEnabled = [this](bool enabled) {
    if (auto* use = page_->findChild<QWidget*>(kUse)) use->setEnabled(enabled);
  };
  v.setComboEnabled = [this](const TControlId& name, bool enabled) {
    if (QComboBox* c = combo(name)) c->setEnabled(enabled);
  };
  v.showSearchFor = [this](int index) {
    if (QComboBox* c = combo(kSearchFor)) {
      // Without the blocker the new index would run cbConnectionsSearchForChange as if the rider
      // had chosen it.
      const QSignalBlocker blocker(c);
      c->setCurrentIndex(index);
    }
  };
  // Qt stacks override cursors, so each call with true needs one with false after it.
  v.busyCursor = [](bool busy) {
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  };
  search_.view.addFound = [this](const QString& text) { choice_.addFound(text); };
  row_.fillCombos = [this] { choice_.FillConnectionsCombos(); };
  if (QComboBox* c = combo(kSearchFor))
    QObject::connect(c, &QComboBox::currentIndexChanged, page_,
                     [this](int index) { choice_.cbConnectionsSearchForChange(index); });
  if (QComboBox* c = combo(kFounds))
    QObject::connect(c, &QComboBox::currentIndexChanged, page_, [this](int index) { choice_.selectFound(index); });
  if (auto* use = page_->findChild<QPushButton*>(kUse))
    QObject::connect(use, &QPushButton::clicked, page_, [this] { choice_.btConnectionsSearchUseClick(kUse); });
  for (int rider : {1, 2})
    for (TSlotKind kind : {TSlotKind::trainer, TSlotKind::power, TSlotKind::rpm, TSlotKind::rpmII, TSlotKind::bpm}) {
      // The name is captured by value below, because the loop variable is gone when a signal
      // arrives. The activated signal comes only from the rider, and also when the current item is
      // picked again.
      const TControlId name = TDeviceSlots::controls(rider, kind).combo;
      QComboBox* c = combo(name);
      if (!c) continue;
      // The list closed on an item: that device enters the slot.
      QObject::connect(c, &QComboBox::activated, page_,
                       [this, name](int index) { choice_.eConnectionsBPM1ClosePopup(name, index); });
    }
}

TDeviceChoicePanel::~TDeviceChoicePanel() {
  choice_.view = {};
  search_.view.addFound = {};
  row_.fillCombos = {};
}

QComboBox* TDeviceChoicePanel::combo(const QString& name) const { return page_->findChild<QComboBox*>(name); }

void TDeviceChoicePanel::showFounds() {
  QComboBox* c = combo(kFounds);
  if (!c) return;
  const QSignalBlocker blocker(c);
  c->clear();
  for (const TComboItem& item : choice_.founds()) c->addItem(item.text, item.deviceId);
  // Set after the items, since clear() dropped the index; -1 shows none as chosen.
  c->setCurrentIndex(choice_.foundIndex());
  c->setEnabled(c->count() > 0);
}

void TDeviceChoicePanel::showCombo(const TControlId& name) {
  QComboBox* c = combo(name);
  if (!c) return;
  const QSignalBlocker blocker(c);
  // Read before clear(), which empties the edit as well.
  const QString text = c->currentText();
  c->clear();
  for (const TComboItem& item : choice_.comboItems(name)) c->addItem(item.text, item.deviceId);
  // No item is chosen: the edit keeps the stored description.
  c->setCurrentIndex(-1);
  // Must come last: adding the first item and changing the index both alter the edit text.
  c->setEditText(text);
}
