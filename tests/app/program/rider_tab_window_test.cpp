// The Rider tab placed by the window's layout, in the whole window
// (offscreen): its controls in the area, the rider panels and their
// blocks; at every screen size and zoom, with one and with two riders,
// each control inside its parent and none over another, a second pass
// that moves nothing and an unchanged re-layout that sets nothing.
#include "app/connections/connections_cloud.h"
#include "app/connections/connections_page.h"
#include "app/connections/slot_panel.h"
#include "app/layout/main_layout.h"
#include "app/layout/resize_chain.h"
#include "app/layout/window_scale.h"
#include "app/program/connections_layout_wiring.h"
#include "app/shell/shell_context.h"
#include "app/shell/spindora_f.h"
#include "devices/device_list.h"
#include "devices/manufacturer_list.h"
#include "foundation/config_list.h"
#include "model/rider/rider_list.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_look.h"
#include "ui/grid_model.h"
#include "ui/grid_view.h"
#include "ui/tab_control.h"
#include "window_invariants.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

struct TWindowCase {
  QSize size;
  int zoom;
};
// The panels' heights are fixed (a profile block of 294 or 330): the page
// needs about 530 logical pixels of tab, which 1024x600 at zoom 150 does
// not have.
const TWindowCase kWindows[] = {{{1024, 600}, 100}, {{1600, 900}, 100}, {{3440, 1440}, 100},
                                {{1600, 900}, 150}};

class TRiderTabWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    context.shell.finishedFormActivated = true;
    QWidget* tab = window.page("tiConnections");
    slots1 = std::make_unique<TSlotPanel>(1, tab);
    slots2 = std::make_unique<TSlotPanel>(2, tab);
    TConnectionsSaveHooks saveHooks;
    saveHooks.fileName = [this] { return dir.filePath("Spindora.spcc"); };
    saveHooks.post = [](std::function<void()> effect) { effect(); };
    save = std::make_unique<TConnectionsSave>(
        TConnectionsSaveParts{config, riders, devices, makers, labels, boxes, values, cloud}, saveHooks);
    TConnectionsPageHooks hooks;
    hooks.connectionAction = [] { return 0; };
    hooks.phoneMode = [this] { return phone; };
    // As the program: the page asks its layout to run again.
    hooks.rearrangeConnections = [this] {
      if (wiring) wiring->layoutPage();
    };
    page = std::make_unique<TConnectionsPage>(
        TConnectionsPageParts{tab, window.page("tiConnections2"), layout.store(), layout.adapter(),
                              riders, devices, nullptr, labels, boxes, values, *save},
        hooks);
    page->place();
    for (int r : {1, 2}) {
      const TLogicalRect area = TConnectionsPage::devicesArea(r - 1);
      (r == 1 ? slots1 : slots2)->place(layout.store(), layout.adapter(), area.x, area.y);
    }
    TConnectionsLayoutLinks links;
    links.activePanel = [this] { return active; };
    links.riderCount = [this] { return int(riders.size()); };
    links.phoneMode = [this] { return phone; };
    wiring = std::make_unique<TConnectionsLayoutWiring>(layout, *page, std::move(links));
    window.tabControl()->setCurrentWidget(tab);
    window.show();
  }
  void TearDown() override {
    wiring.reset();
    page.reset();
  }

  TRider* addRider(const QString& name, const QString& type = "Road") {
    auto rider = std::make_unique<TRider>();
    rider->riderID = "{" + name + "}";
    rider->name = name;
    rider->typeStr = type;
    return riders.add(std::move(rider));
  }
  // The pending texts onto the labels, as the program's worker does.
  void showPendingTexts() {
    labels.setLookup([this](const QString& name) { return layout.adapter().widget(name); });
    labels.applyUpdateLabelList(false);
    QApplication::processEvents();
  }
  // The label shows its whole text on one line in the font it shows.
  void expectWhole(const QString& name) {
    const auto* label = qobject_cast<QLabel*>(widget(name));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(label->isVisible());
    const double text = QFontMetricsF(label->font()).horizontalAdvance(label->text());
    EXPECT_GE(label->contentsRect().width(), std::ceil(text))
        << name.toStdString() << " \"" << label->text().toStdString() << "\"";
    EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry())) << name.toStdString();
  }
  void resizeTo(const TWindowCase& c) {
    window.resize(c.size);
    QApplication::processEvents();
    layout.scale().loadTrackBarValue(c.zoom);
    layout.scale().SetScaleValue();
    relayout();
  }
  void relayout() {
    nowMs += 2000;
    layout.chain().checkFormResize(nullptr, true);
    QApplication::processEvents();
  }
  std::map<QString, QRect> snapshot() {
    std::map<QString, QRect> rects;
    for (const QString& name : layout.store().names())
      if (QWidget* widget = layout.adapter().widget(name)) rects[name] = widget->geometry();
    return rects;
  }
  QWidget* widget(const QString& name) { return layout.adapter().widget(name); }
  QRect at(const QString& name) { return widget(name)->geometry(); }

  // Every size and zoom: the page keeps its arrangement and settles.
  void expectArrangementEverywhere(bool both) {
    for (const TWindowCase& c : kWindows) {
      SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " zoom "
                                      << c.zoom << (both ? " two riders" : " one rider"));
      resizeTo(c);
      const std::map<QString, QRect> first = snapshot();
      relayout();
      EXPECT_EQ(snapshot(), first);
      layout.adapter().resetCounts();
      wiring->layoutPage();
      EXPECT_EQ(layout.adapter().counts().total(), 0);
      expectWindowInvariants(layout, false);

      // The area lies on the panel of the tab's scroll area and fills its
      // view, or more where its rows need it: the view scrolls to them.
      QWidget* area = widget("pConnections");
      ASSERT_TRUE(area->isVisible());
      auto* scroll = qobject_cast<QScrollArea*>(widget("sbConnections"));
      ASSERT_NE(scroll, nullptr);
      EXPECT_EQ(scroll->parentWidget(), window.page("tiConnections"));
      EXPECT_LE(std::abs(scroll->width() - window.page("tiConnections")->width()), 1);
      EXPECT_EQ(area->parentWidget(), scroll->widget());
      EXPECT_GE(area->width() + 1, scroll->viewport()->width());
      EXPECT_GE(area->height() + 1, scroll->viewport()->height());
      EXPECT_GE(scroll->widget()->width(), area->x() + area->width());
      EXPECT_GE(scroll->widget()->height(), area->y() + area->height());
      EXPECT_EQ(widget("pConnections2")->isVisible(), both);
      for (int r : both ? std::vector<int>{1, 2} : std::vector<int>{1}) {
        const QString n = QString::number(r);
        // Each control lives in its block, each block in its panel.
        EXPECT_EQ(widget("eConnectionsRider" + n)->parentWidget(), widget("pConnections" + n + "General"));
        EXPECT_EQ(widget("eConnectionsWeight" + n)->parentWidget(), widget("pConnections" + n + "Values"));
        EXPECT_EQ(widget("eConnectionsTrainer" + n)->parentWidget(), widget("pConnections" + n + "Devices"));
        EXPECT_EQ(widget("pConnections" + n)->parentWidget(), area);
        const QRect general = at("pConnections" + n + "General");
        const QRect values = at("pConnections" + n + "Values");
        const QRect devices = at("pConnections" + n + "Devices");
        // Two panels stand side by side where the tab holds them, else
        // rider 2's under rider 1's, each then laid out as one across.
        const bool sideBySide = both && at("pConnections2").top() == at("pConnections1").top();
        if (both && !sideBySide) {
          EXPECT_GE(at("pConnections2").top(), at("pConnections1").bottom());
        }
        if (sideBySide) {
          // Profile over values, the devices beside both.
          EXPECT_LE(general.bottom(), values.top());
          EXPECT_EQ(values.left(), general.left());
          EXPECT_LE(general.right(), devices.left());
        } else {
          // Three blocks side by side, or on a narrow tab the devices
          // block under the other two.
          EXPECT_LE(general.right(), values.left());
          EXPECT_EQ(values.top(), general.top());
          if (devices.top() > general.top()) {
            EXPECT_GE(devices.top(), std::max(general.bottom(), values.bottom()));
          } else {
            EXPECT_LE(values.right(), devices.left());
          }
        }
      }
    }
  }

  QTemporaryDir dir;
  TShellContext context;
  TSpindoraF window{context.questions, context.start};
  qint64 nowMs = 1'700'000'000'000;
  TMainLayout layout{window, context.shell, context.questions, [this] { return nowMs; }};
  TConfigList config;
  TRiderList riders;
  TDeviceList devices;
  TManufacturerList makers;
  TUpdateLabelList labels;
  TEnableCheckBoxList boxes;
  TConnectionsPageValues values;
  TRecordingConnectionsCloud cloud;
  std::unique_ptr<TSlotPanel> slots1, slots2;
  std::unique_ptr<TConnectionsSave> save;
  std::unique_ptr<TConnectionsPage> page;
  std::unique_ptr<TConnectionsLayoutWiring> wiring;
  QString active = "tiConnections";
  bool phone = false;
};

TEST_F(TRiderTabWindowTest, OneRiderKeepsThreeBlocksAcrossInEveryWindow) {
  page->displayRider(addRider("Anna"), 0);
  expectArrangementEverywhere(false);
}

TEST_F(TRiderTabWindowTest, TwoRidersKeepTheirPanelsApartInEveryWindow) {
  page->displayRider(addRider("Anna"), 0);
  page->displayRider(addRider("Ben"), 1);
  expectArrangementEverywhere(true);
}

// The captions of the profile and values blocks are whole at every size
// and zoom, with one rider and with two: each label is as wide as its text
// in the font it shows.
TEST_F(TRiderTabWindowTest, TheBlocksCaptionsAreWholeInEveryWindowWithOneAndTwoRiders) {
  std::vector<TWindowCase> windows(std::begin(kWindows), std::end(kWindows));
  windows.push_back({{1280, 800}, 125});
  page->displayRider(addRider("Anna"), 0);
  for (int riders : {1, 2}) {
    if (riders == 2) page->displayRider(addRider("Ben"), 1);
    for (const TWindowCase& c : windows) {
      SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " zoom " << c.zoom
                                      << " riders " << riders);
      resizeTo(c);
      ASSERT_EQ(widget("pConnections2")->isVisible(), riders == 2);
      for (int r = 1; r <= riders; ++r)
        for (const char* block : {"General", "Values"})
          for (const QLabel* label :
               widget("pConnections" + QString::number(r) + block)->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()) continue;
            const double text = QFontMetricsF(label->font()).horizontalAdvance(label->text());
            EXPECT_GE(label->contentsRect().width(), std::ceil(text))
                << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\"";
          }
    }
  }
}

// The BMI line beside a single panel is whole at every size and zoom, and
// again after the rider's weight changes it to a longer category.
TEST_F(TRiderTabWindowTest, TheBMILineIsWholeInEveryWindowAndAfterANewWeight) {
  TRider* anna = addRider("Anna");
  auto details = std::make_unique<TRiderDetails>();
  details->weight = 725;
  details->height = 1800;
  anna->riderDetailsList.push_back(std::move(details));
  page->displayRider(anna, 0);
  showPendingTexts();
  ASSERT_TRUE(widget("lConnectionsBMI1")->property("text").toString().startsWith("22.4 "));
  std::vector<TWindowCase> windows(std::begin(kWindows), std::end(kWindows));
  windows.push_back({{1024, 600}, 150});
  windows.push_back({{1280, 800}, 125});
  for (const TWindowCase& c : windows) {
    SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " zoom " << c.zoom);
    resizeTo(c);
    expectWhole("lConnectionsBMI1");
    for (const char* label : {"lConnectionsMaxBPM1", "lConnectionsFTP1", "lConnectionsWeight1", "lConnectionsHeight1"})
      expectWhole(label);
    expectWindowInvariants(layout, false);
  }
  // 110 kg: a longer category. Leaving the edit refreshes the line, which
  // lays the page out again.
  resizeTo({{1600, 900}, 150});
  qobject_cast<QLineEdit*>(widget("eConnectionsWeight1"))->setText("110");
  page->refreshBmi(0);
  showPendingTexts();
  ASSERT_TRUE(widget("lConnectionsBMI1")->property("text").toString().contains("Adipositas Grad I)"));
  expectWhole("lConnectionsBMI1");
  expectWindowInvariants(layout, false);
}

// One rider at 1600x900, zoom 150, with a long BMI line: the three blocks
// fit the tab's width (the page does not scroll sideways), the BMI line
// shows whole and the slots' check boxes keep their captions whole beside
// the combos.
TEST_F(TRiderTabWindowTest, OneRiderFitsTheTabsWidthAt1600x900Zoom150) {
  TRider* anna = addRider("Anna");
  auto details = std::make_unique<TRiderDetails>();
  details->weight = 725;
  details->height = 1800;
  anna->riderDetailsList.push_back(std::move(details));
  page->displayRider(anna, 0);
  showPendingTexts();
  resizeTo({{1600, 900}, 150});
  auto* scroll = qobject_cast<QScrollArea*>(widget("sbConnections"));
  ASSERT_NE(scroll, nullptr);
  EXPECT_LE(widget("pConnections")->width(), scroll->viewport()->width() + 1)
      << "blocks " << at("pConnections1General").width() << "/" << at("pConnections1Values").width() << "/"
      << at("pConnections1Devices").width() << " on a tab of " << window.page("tiConnections")->width();
  expectWhole("lConnectionsBMI1");
  int boxes = 0;
  for (const QCheckBox* box : widget("pConnections1Devices")->findChildren<QCheckBox*>()) {
    if (!box->isVisible() || box->text().isEmpty()) continue;
    ++boxes;
    EXPECT_GE(box->width() + 1, QFontMetricsF(box->font()).horizontalAdvance(box->text()))
        << box->objectName().toStdString() << " \"" << box->text().toStdString() << "\"";
    if (const QWidget* combo = widget("e" + box->objectName().mid(2)))
      EXPECT_LE(box->geometry().right(), combo->x()) << box->objectName().toStdString();
  }
  EXPECT_GT(boxes, 0);
  expectWindowInvariants(layout, false);
}

// Two riders at 1600x900, zoom 150: the layout keeps each slot's choice
// narrower than a device's name; its opened list shows every name whole.
TEST_F(TRiderTabWindowTest, TwoRidersSlotChoicesOpenListsThatShowTheDevicesWhole) {
  page->displayRider(addRider("Anna"), 0);
  page->displayRider(addRider("Ben"), 1);
  const QStringList names{"SimCycling SIM Smart Trainer [C0FFEE000001]", "SIM Heart Rate [C0FFEE000002]"};
  for (const char* slot : {"eConnectionsTrainer", "eConnectionsPower", "eConnectionsRPM", "eConnectionsBPM"})
    for (int r : {1, 2}) {
      auto* combo = qobject_cast<QComboBox*>(widget(slot + QString::number(r)));
      ASSERT_NE(combo, nullptr) << slot << r;
      combo->addItems(names);
      combo->setCurrentIndex(0);
    }
  resizeTo({{1600, 900}, 150});
  int narrower = 0;
  for (int r : {1, 2})
    for (QComboBox* combo : widget("pConnections" + QString::number(r) + "Devices")->findChildren<QComboBox*>()) {
      if (!combo->isVisible() || combo->count() == 0) continue;
      const QFontMetricsF metrics(combo->font());
      if (metrics.horizontalAdvance(names[0]) > combo->width()) ++narrower;
      combo->showPopup();
      QAbstractItemView* list = combo->view();
      ASSERT_TRUE(list->isVisible()) << combo->objectName().toStdString();
      const int margin = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
      for (int i = 0; i < combo->count(); ++i)
        EXPECT_LE(metrics.horizontalAdvance(combo->itemText(i)),
                  list->visualRect(combo->model()->index(i, 0)).intersected(list->viewport()->rect()).width() -
                      margin + 0.5)
            << combo->objectName().toStdString() << " cuts \"" << combo->itemText(i).toStdString() << "\"";
      combo->hidePopup();
    }
  EXPECT_GT(narrower, 0);
}

// In phone mode two profiles still show one panel across the page.
TEST_F(TRiderTabWindowTest, PhoneModeKeepsOnePanelAcrossWithTwoProfiles) {
  phone = true;
  page->displayRider(addRider("Anna"), 0);
  addRider("Ben");
  expectArrangementEverywhere(false);
}

// The Extra tab's grids, made as the program makes them after the first
// re-layout at their design places, in a small window: opened, the tab
// shows both whole, the devices' under the boxes and the profiles' under
// it, with their pictures drawn as large as their cells.
TEST_F(TRiderTabWindowTest, TheExtraTabShowsBothGridsWholeWithTheirPicturesInTheCells) {
  resizeTo({{1024, 600}, 150});
  QWidget* extra = window.page("tiConnections2");
  TGridModel model;
  model.reset(1, 2);
  model.setPicture(0, 1, "Unchecked");
  std::map<QString, TGridView*> grids;
  for (const char* name : {"sgDevices", "sgProfiles"}) {
    auto* view = new TGridView(extra);
    view->setObjectName(name);
    view->setGridModel(&model);
    layout.adapter().bind(name, view);
    grids[name] = view;
  }
  layout.store().setRect("sgDevices", {10, 130, 700, 250});
  layout.store().setRect("sgProfiles", {10, 390, 700, 250});
  active = "tiConnections2";
  window.tabControl()->setCurrentWidget(extra);
  QApplication::processEvents();
  const QRect page = extra->rect();
  const QRect devices = grids["sgDevices"]->geometry();
  const QRect profiles = grids["sgProfiles"]->geometry();
  EXPECT_TRUE(page.contains(devices)) << devices.y() << "+" << devices.height() << " on " << page.height();
  EXPECT_TRUE(page.contains(profiles)) << profiles.y() << "+" << profiles.height() << " on " << page.height();
  EXPECT_GT(devices.top(), widget("cbConnectionsMoreLogs")->geometry().bottom());
  EXPECT_GT(profiles.top(), devices.bottom());
  EXPECT_GT(devices.width(), page.width() * 9 / 10);
  for (const auto& [name, view] : grids) {
    const auto* look = qobject_cast<TGridLook*>(view->itemDelegate());
    EXPECT_TRUE(look && look->stretchPictures()) << name.toStdString();
  }
  for (const auto& [name, view] : grids) view->setGridModel(nullptr);
}

// Laid out while another tab shows, the page waits for its opening.
TEST_F(TRiderTabWindowTest, AHiddenTabIsLaidOutWhenItOpens) {
  page->displayRider(addRider("Anna"), 0);
  resizeTo(kWindows[1]);
  active = "tiPreferences";
  window.tabControl()->setCurrentWidget(window.page("tiPreferences"));
  resizeTo(kWindows[2]);
  EXPECT_TRUE(layout.chain().needResize(TLayoutPage::connections));
  active = "tiConnections";
  window.tabControl()->setCurrentWidget(window.page("tiConnections"));
  QApplication::processEvents();
  wiring->openPage();
  EXPECT_FALSE(layout.chain().needResize(TLayoutPage::connections));
  EXPECT_EQ(widget("pConnections")->width(), window.page("tiConnections")->width());
  expectWindowInvariants(layout, false);
}

}  // namespace
