// Pending control updates: posts from any thread, read-backs, and the
// main-thread pass that applies them to real widgets.

#include "app/shell/update_label_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A window with one control of each kind the lists deal with.
struct TWindow {
  // Has to come first: members are initialised in the order they are declared, and add() makes
  // each control a child of this widget, which also deletes them.
  QWidget root;
  QLabel* label = add<QLabel>("lConnectionsPower1Status");
  QPushButton* button = add<QPushButton>("btReconnectSome");
  QLineEdit* edit = add<QLineEdit>("eConnectionsRider1");
  QComboBox* combo = add<QComboBox>("eConnectionsPower1");
  QPlainTextEdit* memo = add<QPlainTextEdit>("mConnections");
  QCheckBox* bpm1 = add<QCheckBox>("cbConnectionsBPM1");
  QCheckBox* other = add<QCheckBox>("cbConfigSlowHardware");
  QStringList errors;
  int comboChanges = 0, bpm1Changes = 0, otherChanges = 0;

  TWindow() {
    // An editable combo box accepts free text such as a device name and reports it through
    // editTextChanged, which the counter below listens to.
    combo->setEditable(true);
    QObject::connect(combo, &QComboBox::editTextChanged, [this] { ++comboChanges; });
    QObject::connect(bpm1, &QCheckBox::toggled, [this] { ++bpm1Changes; });
    QObject::connect(other, &QCheckBox::toggled, [this] { ++otherChanges; });
  }
  template <class T>
  T* add(const char* name) {
    auto* w = new T(&root);
    // The object name is the control's id in the lists; lookup() finds the widget by it.
    w->setObjectName(name);
    return w;
  }
  TControlLookup lookup() {
    // Gives a null pointer for a name the window does not have. The window is captured by address,
    // so it has to outlive the list, and the tests declare it first.
    return [this](const TControlId& id) { return root.findChild<QWidget*>(id); };
  }
  void attach(TUpdateLabelList& list) {
    list.setLookup(lookup());
    list.logError = [this](const QString& line) { errors << line; };
  }
};

}  // namespace

TEST(UpdateLabelList, PostsToOneControlMergeIntoOneEntry) {
  TWindow w;
  TUpdateLabelList list;
  w.attach(list);
  list.addNewElementWithColorAndHint(w.label->objectName(), "connect", 0xFF008000, "hint");
  // Posted without colour or hint, to show that a merge treats the two differently.
  list.addNewElement(w.label->objectName(), "connected");
  EXPECT_EQ(list.count(), 1);
  // The later post keeps the pending colour and clears the hint.
  const auto entry = list.pending(w.label->objectName());
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->setColor);
  EXPECT_EQ(entry->color, 0xFF008000u);
  EXPECT_TRUE(entry->hint.isEmpty());
  // Read back before the pass: the pending text, not the label's.
  EXPECT_EQ(list.getCurrentText(w.label->objectName()), "connected");
  list.applyUpdateLabelList(false);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(w.label->text(), "connected");
  EXPECT_EQ(w.label->palette().color(QPalette::WindowText).rgba(), 0xFF008000u);
}

TEST(UpdateLabelList, TheStylesColourOntoBlackChangesNothing) {
  TWindow w;
  TUpdateLabelList list;
  w.attach(list);
  // The test depends on black text to begin with, so it stops here if the style in use has another
  // colour.
  ASSERT_EQ(w.label->palette().color(QPalette::WindowText).rgba(), 0xFF000000u);
  list.addNewElementWithColor(w.label->objectName(), "x", TUpdateLabel::kStyleColor);
  list.applyUpdateLabelList(false);
  EXPECT_EQ(w.label->text(), "x");
  // The attribute is set once a widget gets a palette of its own; staying clear shows that the
  // label was left to its style.
  EXPECT_FALSE(w.label->testAttribute(Qt::WA_SetPalette));
}

TEST(UpdateLabelList, ComboEditsWaitWhileDevicesAreConnectedAndNeverRunTheirHandler) {
  TWindow w;
  TUpdateLabelList list;
  w.attach(list);
  list.addNewElement(w.combo->objectName(), "SIM Smart Trainer [C0FFEE000001]");
  list.addNewElement(w.edit->objectName(), "Anna");
  // True says that devices are connected: the line edit is updated, while the combo box entry
  // stays in the list for a later pass.
  list.applyUpdateLabelList(true);
  EXPECT_EQ(w.edit->text(), "Anna");
  EXPECT_EQ(list.count(), 1);
  EXPECT_TRUE(w.combo->currentText().isEmpty());
  list.applyUpdateLabelList(false);
  EXPECT_EQ(w.combo->currentText(), "SIM Smart Trainer [C0FFEE000001]");
  // The text did change, so a count of 0 means the pass kept the combo box's signal from its
  // handler.
  EXPECT_EQ(w.comboChanges, 0);
  EXPECT_EQ(list.count(), 0);
}

TEST(UpdateLabelList, AnUnknownClassIsLoggedOnceAndDroppedAlone) {
  TWindow w;
  TUpdateLabelList list;
  w.attach(list);
  list.addNewElement(w.memo->objectName(), "lines");
  list.addNewElement(w.button->objectName(), "Reconnect Some (1)");
  // No control has this name. The entry is dropped without an error line, unlike the one whose
  // class is not supported.
  list.addNewElement("lGone", "nobody shows this");
  list.applyUpdateLabelList(false);
  EXPECT_EQ(w.errors, QStringList{"Unknown Label-Type mConnections QPlainTextEdit"});
  EXPECT_EQ(w.button->text(), "Reconnect Some (1)");
  EXPECT_EQ(list.count(), 0);
  list.applyUpdateLabelList(false);
  EXPECT_EQ(w.errors.size(), 1);
}

TEST(UpdateLabelList, ReadBacksOffTheMainThreadSeeWhatWasAppliedLast) {
  TWindow w;
  TUpdateLabelList list;
  w.attach(list);
  list.addNewElement(w.label->objectName(), "connected/x/50 %");
  list.applyUpdateLabelList(false);
  QString seen;
  // The main thread waits in join(), so the answer has to come from what the list remembers; a
  // read that needed the main thread to look at the label would hang here.
  std::thread([&] { seen = list.getCurrentText(w.label->objectName()); }).join();
  EXPECT_EQ(seen, "connected/x/50 %");
  EXPECT_TRUE(list.getCurrentText({}).isEmpty());
}

TEST(UpdateLabelList, FourThreadsPostingDuringThePassLoseNothing) {
  TWindow w;
  TUpdateLabelList list;
  w.attach(list);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 200; ++i) {
        // The window has no controls named l0 to l3, so the text read back can come from the list
        // alone.
        list.addNewElement(QString("l%1").arg(t), QString::number(i));
        (void)list.getCurrentText(QString("l%1").arg(t));
      }
    });
  go = true;
  for (int pass = 0; pass < 50; ++pass) list.applyUpdateLabelList(false);
  for (auto& t : threads) t.join();
  // The last post of each thread is what every control shows or will show.
  std::thread([&] {
    // The final entry may still be pending or may have been taken by one of the passes; in both
    // cases the read-back has to give the last number posted. A separate thread asks, so no widget
    // is consulted.
    for (int t = 0; t < 4; ++t) EXPECT_EQ(list.getCurrentText(QString("l%1").arg(t)), "199");
  }).join();
}

TEST(UpdateLabelList, ItemsReplacedFromTwoThreadsKeepEachOthersLastItem) {
  // A slot's status word (a loss on the event thread) and its location (a
  // notification on the service thread) change one label at once.
  TWindow w;
  TUpdateLabelList list;
  w.attach(list);
  const QString label = w.label->objectName();
  list.addNewElement(label, "connected/-");
  std::atomic<bool> go{false};
  // Each thread rewrites its own item of one text split at "/", index 0 or 1. Reading the text,
  // changing an item and storing it has to be one step; otherwise a thread could write back an old
  // copy of the other's item.
  const auto replace = [&](int index, const QString& prefix) {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 500; ++i) list.replaceTextItem(label, prefix + QString::number(i), index);
  };
  std::thread status(replace, 0, "s");
  std::thread location(replace, 1, "loc");
  go = true;
  // Passes run in between so that an item is also replaced while the text moves from pending to
  // applied.
  for (int pass = 0; pass < 50; ++pass) list.applyUpdateLabelList(false);
  status.join();
  location.join();
  EXPECT_EQ(list.getCurrentText(label), "s499/loc499");
  // A colour given with the item is applied with it.
  list.replaceTextItem(label, "disconnected", 0, 0xFFA95DE4u);
  ASSERT_TRUE(list.pending(label));
  // Replacing item 0 leaves item 1 as it was, even though the text may have been applied already
  // and is no longer pending.
  EXPECT_EQ(list.pending(label)->text, "disconnected/loc499");
  EXPECT_EQ(list.pending(label)->color, 0xFFA95DE4u);
}

TEST(EnableCheckBoxList, ACheckedBoxIsEnabledAndReadBacksSeeThePendingState) {
  TWindow w;
  TEnableCheckBoxList list;
  list.setLookup(w.lookup());
  const QString box = w.other->objectName();
  list.addNewElementStatus2(box, false, false);
  EXPECT_FALSE(list.getCurrentState(box));
  // Merges into the entry above, and the state posted last wins.
  list.addNewElementStatus(box, true);
  EXPECT_EQ(list.count(), 1);
  EXPECT_TRUE(list.getCurrentState(box));
  // Posting leaves the widget alone; until the pass runs, the box and the read-back differ.
  EXPECT_FALSE(w.other->isChecked());
  list.applyEnableCheckBoxList();
  EXPECT_TRUE(w.other->isChecked());
  EXPECT_TRUE(w.other->isEnabled());
  // Without an entry the box's own state.
  w.other->setChecked(false);
  EXPECT_FALSE(list.getCurrentState(box));
  EXPECT_FALSE(list.getCurrentState({}));
}

TEST(EnableCheckBoxList, ConnectionBoxesChangeWithoutTheirHandlersOthersWithTheirs) {
  TWindow w;
  TEnableCheckBoxList list;
  list.setLookup(w.lookup());
  EXPECT_EQ(TEnableCheckBoxList::connectionBoxes().size(), 22u);
  bool skipSeen = false;
  // The handler looks at the flag while the pass is changing the box, the one moment it is
  // expected to be set.
  QObject::connect(w.other, &QCheckBox::toggled, [&] { skipSeen = list.skipRestartPreBLESearch; });
  list.addNewElement(w.bpm1->objectName());
  list.addNewElement(w.other->objectName());
  list.applyEnableCheckBoxList();
  EXPECT_TRUE(w.bpm1->isChecked());
  // The box belongs to connectionBoxes(), so it is checked without its toggled handler running;
  // the box outside that set runs its handler once.
  EXPECT_EQ(w.bpm1Changes, 0);
  EXPECT_EQ(w.otherChanges, 1);
  EXPECT_TRUE(skipSeen);
  // Cleared again after the pass, so a click by the user later on is not taken for a change made
  // by the list.
  EXPECT_FALSE(list.skipRestartPreBLESearch);
}

TEST(EnableCheckBoxList, AHandlerPostingDuringThePassNeitherBlocksNorIsLost) {
  TWindow w;
  TEnableCheckBoxList list;
  list.setLookup(w.lookup());
  // The handler runs inside the pass and posts to the same list, so the pass must not hold a lock
  // the post needs while it changes a box.
  QObject::connect(w.other, &QCheckBox::toggled,
                   [&] { list.addNewElementUnchecked(w.bpm1->objectName()); });
  list.addNewElement(w.other->objectName());
  list.applyEnableCheckBoxList();
  // The entry posted by the handler is left for the next pass, not applied in the running one.
  EXPECT_EQ(list.count(), 1);
  list.applyEnableCheckBoxList();
  EXPECT_FALSE(w.bpm1->isChecked());
}
