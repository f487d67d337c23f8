// The side menu: the entry table (texts, tool-tips, pictures, colours), the
// show/hide/select operations, the row geometry, the automatic font size,
// folding and clicks.

#include "app/shell/menu_widget.h"
#include "app/shell/my_menu_item_list.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "qt_print.h"
#include "foundation/translation.h"
#include "ui/bitmap_container.h"
#include "ui/geometry_adapter.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TRecordingHost : IMenuHost {
  std::vector<int> actions;
  std::vector<bool> fullScreenCalls;
  int questionResizes = 0;
  bool compressed = false;
  int compressedLeft = 0;
  int closed = 0;
  bool inCompressedView() const override { return compressed; }
  void leaveCompressedView() override { ++compressedLeft; }
  void displayFullScreen(bool on) override { fullScreenCalls.push_back(on); }
  void closeWindow() override { ++closed; }
  void runAction(int transId, bool) override { actions.push_back(transId); }
  QString activePanelFor(int transId) const override {
    switch (transId) {
      case 8000: return "pWizard";
      case 8001: return "pWorkouts";
      default: return {};
    }
  }
  void resizeQuestion() override { ++questionResizes; }
};

class MenuTest : public testing::Test {
protected:
  QTemporaryDir tmp;
  TGeometryStore store;
  TRecordingHost host;
  std::unique_ptr<TMyMenuItemList> menu;

  void SetUp() override {
    translation::init(tmp.path() + "/none");
    make({});
  }
  void TearDown() override { translation::init(tmp.path() + "/none"); }

  void make(const TMyMenuItemList::TCreation& creation, bool phone = false) {
    menu = std::make_unique<TMyMenuItemList>(store, host, "pMenu", 0, false, false, phone);
    menu->addEntries(creation);
    menu->panelHeight = 700;
    menu->panelHeightSmall = 200;
    menu->panelWidth = 170;
    menu->fontSize = 12;
    // Every character is half the font size wide.
    menu->setTextWidth([](const QString& text, float size) { return text.size() * size * 0.5f; });
  }
  TMyMenuItem& entry(int id) { return menu->item(menu->indexOf(id)); }
  void language(const QByteArray& lines) {
    QFile file(tmp.path() + "/Spindora.lang.XY.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines);
    file.close();
    translation::init(file.fileName());
  }
};

TEST_F(MenuTest, SeventeenEntriesInListOrderWithTheirStartState) {
  struct TRow {
    int id;
    int kind;
    bool visible;
    bool hide;
    bool selected;
  };
  const TRow rows[] = {{8002, 1, false, false, false}, {8021, 1, false, false, false},
                       {8000, 1, true, false, true},   {8001, 1, true, false, false},
                       {8003, 1, true, false, false},  {8004, 1, true, false, false},
                       {8005, 1, false, false, false}, {8006, 1, true, false, false},
                       {0, -1, true, false, false},    {8011, 0, false, false, false},
                       {8018, 2, true, true, false},   {8012, 2, true, true, false},
                       {8014, 0, true, false, false},  {8015, 0, true, false, false},
                       {8007, 2, false, false, false}, {8009, 2, true, false, false},
                       {8020, 1, false, false, false}};
  ASSERT_EQ(menu->count(), 17);
  for (int i = 0; i < 17; ++i) {
    SCOPED_TRACE(i);
    const TMyMenuItem& item = menu->item(i);
    EXPECT_EQ(item.transId, rows[i].id);
    EXPECT_EQ(item.selectable, rows[i].kind);
    EXPECT_EQ(item.visible, rows[i].visible);
    EXPECT_EQ(item.hide, rows[i].hide);
    EXPECT_EQ(item.selected, rows[i].selected);
    EXPECT_TRUE(item.enabled);
  }
  make({.alarmOn = true, .debugShown = true, .severalDisplays = true, .microEnabled = true,
        .fullScreenKey = true});
  for (int id : {8005, 8011, 8007, 8020}) EXPECT_TRUE(entry(id).visible) << id;
  EXPECT_TRUE(entry(8009).selected);
}

TEST_F(MenuTest, TextsAndHintsByStateAndPhoneMode) {
  struct TCase {
    int id;
    bool selected;
    bool phone;
    const char* text;
    const char* hint;
  };
  const TCase cases[] = {
      {8002, false, false, "to training", "Back to workout display"},
      {8021, false, false, "to editor", "Edit workout"},
      {8000, true, false, "Startpage", "Go back to Start-Dialog"},
      {8003, false, false, "Profile", "Manage your profiles"},
      {8003, false, true, "Profile", "Manage your profiles"},
      {8018, false, false, "Video-Fullscreen on",
       "The lower part of the app will be displayed as fullscreen"},
      {8018, true, false, "Video-Fullscreen on", "Display the menu text again"},
      {8018, true, true, "Fullscreen on", "Display the menu text again"},
      {8012, false, false, "Split-Mode", "To reduce Spindora on a third of the monitor"},
      {8012, true, false, "Split-Mode", "To increase Spindora to the full screen again"},
      {8014, false, false, "Zoom-In", "Increase the display (125%)"},
      {8015, false, false, "Zoom-Out", "Decrease the display (125%)"},
      {8007, false, false, "Microphon off", "To switch the microphon on"},
      {8007, true, false, "Microphon on", "To switch the microphon off"},
      {8009, false, false, "Alarm off",
       "Activate the alarm 5 seconds before the end of the current segment"},
      {8009, true, false, "Alarm on",
       "Deactivate the alarm 5 seconds before the end of the current segment"},
      {8020, false, false, "Exit", "Exit the app"},
      {0, false, false, "", ""},
  };
  menu->state().zoomPercent = 125;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.id);
    menu->state().phoneMode = c.phone;
    entry(c.id).selected = c.selected;
    EXPECT_EQ(entry(c.id).getText(), c.text);
    EXPECT_EQ(entry(c.id).getHint(), c.hint);
  }
}

TEST_F(MenuTest, LanguageFileChangesTextsAndPhoneProfileUsesTheEditorsNumber) {
  language("8000=Startseite\n8021=Profil kurz\n8103=Profile verwalten\n");
  EXPECT_EQ(entry(8000).getText(), "Startseite");
  EXPECT_EQ(entry(8003).getText(), "Profile");
  menu->state().phoneMode = true;
  EXPECT_EQ(entry(8003).getText(), "Profil kurz");
  EXPECT_EQ(entry(8021).getText(), "Profil kurz");
  EXPECT_EQ(entry(8003).getHint(), "Profile verwalten");
  menu->paintMenu(0);
  EXPECT_EQ(entry(8000).controls.text, "Startseite");
}

TEST_F(MenuTest, PictureNamesByKindStateThemeAndOverlay) {
  struct TCase {
    int id;
    bool selected;
    bool dark;
    bool hover;
    bool overlay;
    const char* name;
  };
  const TCase cases[] = {
      {8000, false, true, false, false, "HomeDark"},
      {8000, true, true, false, false, "HomeSelectedDark"},
      {8000, false, false, false, true, "HomeSelectedLight"},
      {8000, true, false, true, false, "HomeHoverLight"},
      {8018, true, true, true, false, "FullscreenOnHoverDark"},
      {8018, true, true, false, true, "FullscreenOnDarkSelected"},
      {8018, false, true, false, true, ""},  // no such picture
      {8009, false, false, false, false, "AlarmOffLight"},
      {8009, false, false, true, false, "AlarmOffHoverLight"},
      {8014, false, true, true, true, "ZoomInHoverDark"},
      {8014, false, false, false, true, "ZoomInLight"},
      {8020, false, true, false, false, "ExitDark"},
      {8020, false, false, false, false, ""},  // Exit and Editor are dark only
      {8021, true, false, false, false, ""},
      {0, false, true, false, false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    menu->state().darkMode = c.dark;
    entry(c.id).selected = c.selected;
    EXPECT_EQ(entry(c.id).getBitmap(c.hover, c.overlay), c.name);
  }
}

TEST_F(MenuTest, TheCollectionHoldsTheMenusNinetyFivePictures) {
  QStringList menuPictures;
  for (const QString& name : TBitmapContainer::names())
    for (const char* part : {"Light", "Dark"})
      if (!name.contains('_') &&
          (name.endsWith(part) || name.endsWith(QString(part) + "Selected"))) {
        menuPictures << name;
        break;
      }
  EXPECT_EQ(menuPictures.size(), 95);
  EXPECT_TRUE(TBitmapContainer::contains("LogoBigLight"));
  EXPECT_FALSE(TBitmapContainer::getBitmap("SetupSelectedDark").isNull());
}

TEST_F(MenuTest, FontColours) {
  struct TCase {
    int id;
    bool selected;
    bool dark;
    QRgb colour;
  };
  const TCase cases[] = {
      {8007, true, true, 0xFF9B9B9B}, {8007, true, false, 0xFFFF0000},
      {8009, true, false, 0xFFFF0000}, {8000, true, true, 0xFFFFFFFF},
      {8000, true, false, 0xFF0094FF}, {8000, false, false, 0xFF000000},
      {8014, false, true, 0xFF9B9B9B}, {8012, true, false, 0xFF000000},
      {0, false, true, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.id);
    menu->state().darkMode = c.dark;
    entry(c.id).selected = c.selected;
    EXPECT_EQ(entry(c.id).getFontColor(), c.colour);
  }
  menu->state().darkMode = true;
  EXPECT_EQ(entry(8000).getHoverFontColor(), 0xFFC0CCDAu);
  menu->state().darkMode = false;
  EXPECT_EQ(entry(8009).getHoverFontColor(), 0xFFFF7F50u);
}

TEST_F(MenuTest, SelectHomeWithTheAlarmOnShowsItOffAndSelectsOnlyHome) {
  make({.alarmOn = true});
  menu->paintMenu(0);
  menu->selectWorkouts();
  EXPECT_TRUE(entry(8001).selected);
  EXPECT_FALSE(entry(8000).selected);
  EXPECT_FALSE(entry(8009).selected);  // shown off; the window's alarm stays on
  EXPECT_EQ(entry(8009).controls.bitmap, "AlarmOffLight");
  menu->selectHome();
  EXPECT_EQ(menu->selectedItem, menu->indexOf(8000));
  for (int i = 0; i < menu->count(); ++i)
    EXPECT_EQ(menu->item(i).selected, menu->item(i).transId == 8000) << i;
}

TEST_F(MenuTest, ShowAndHideOperationsLayOutOnlyOnChange) {
  menu->paintMenu(0);
  int layouts = 0;
  menu->setChanged([&] { ++layouts; });
  menu->showFullscreen();
  EXPECT_FALSE(entry(8018).hide);
  EXPECT_EQ(layouts, 1);
  menu->showFullscreen();  // already shown
  menu->hideSplit();       // already hidden
  EXPECT_EQ(layouts, 1);
  menu->hideFullscreen();
  EXPECT_TRUE(entry(8018).hide);
  EXPECT_TRUE(entry(8018).visible);
  menu->showAction(true);
  EXPECT_TRUE(entry(8021).shown());
  EXPECT_TRUE(entry(8002).gone());
  menu->hideAction();
  EXPECT_TRUE(entry(8021).gone());
  menu->showExit(false);
  EXPECT_TRUE(entry(8020).shown());
  menu->showMicro();
  EXPECT_TRUE(menu->isMicroVisible());
  EXPECT_EQ(menu->getSwitchItem(), TMyMenuItemList::rowName(11));
}

TEST_F(MenuTest, VisibleItemCount) {
  // The logo row, Home … Help, the spacer, the hidden Fullscreen and Split
  // rows, the zooms and Alarm.
  EXPECT_EQ(menu->getVisibleItemCount(), 12);
  menu->showAction(false);  // shares the logo row
  EXPECT_EQ(menu->getVisibleItemCount(), 12);
  menu->showDebug();
  menu->showExit(true);
  EXPECT_EQ(menu->getVisibleItemCount(), 14);
  menu->showSplit();
  menu->hideSplit();  // hidden rows keep their place
  EXPECT_EQ(menu->getVisibleItemCount(), 14);
  TGeometryStore other;
  TMyMenuItemList empty(other, host, "pMenu", 0, false, false, false);
  EXPECT_EQ(empty.getVisibleItemCount(), 1);
}

TEST_F(MenuTest, RowGeometryUnfoldedFoldedWithClockAndSplit) {
  struct TCase {
    const char* name;
    bool fold;
    bool clock;
    bool split;
    float y0;
    float h;
    float menuHeight;
    float homeRowY;
  };
  // 12 rows; startY 20; clock space 26.
  const TCase cases[] = {
      {"unfolded", false, false, false, 20, 660.f / 12, 700, 20 + 660.f / 12},
      {"folded", true, false, false, 0, 700.f / 12, 700, 700.f / 12},
      {"clock", false, true, false, 20, 634.f / 12, 700, 20 + 634.f / 12 + 26},
      {"split", false, false, true, 20, 660.f / 12, 200, 20 + 660.f / 12},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    make({});
    menu->showTime = c.clock;
    menu->paintMenu(20);
    if (c.fold) menu->foldMenu();
    if (c.split) menu->splitted = true;
    menu->resizeMenu();
    EXPECT_FLOAT_EQ(store.y(TMyMenuItemList::rowName(0)), c.y0);
    EXPECT_FLOAT_EQ(store.height(TMyMenuItemList::rowName(2)), c.h);
    EXPECT_FLOAT_EQ(store.y(TMyMenuItemList::rowName(2)), c.homeRowY);
    EXPECT_FLOAT_EQ(store.height("pMenu"), c.menuHeight);
    EXPECT_EQ(store.visible(TMyMenuItemList::kLabelTime), c.clock);
    const float bitmap = std::min(170.f / 4 - 12, c.h - 2);
    EXPECT_FLOAT_EQ(menu->getFoldWidth(), bitmap + 20);
    EXPECT_FLOAT_EQ(store.width("pMenu"), c.fold ? bitmap + 20 : 170);
    EXPECT_EQ(store.visible(TMyMenuItemList::labelName(2)), !c.fold && !c.split);
    EXPECT_EQ(store.visible(TMyMenuItemList::rowName(3)), !c.split);
    EXPECT_TRUE(store.visible(TMyMenuItemList::rowName(11)));  // the Split row
  }
}

// Rows about as high as the pictures (a short split window with many
// entries): every picture keeps a pixel above and below inside its row, the
// small logo inside its rectangle, and a roomy row keeps the picture's size.
TEST_F(MenuTest, PicturesStayInsideRowsThatBarelyHoldThem) {
  const float side = 170.f / 4 - 12;  // 30.5
  struct TCase {
    float rowHeight;
    float picture;
  };
  const TCase cases[] = {
      {side - 3, side - 5},  // far too low: the picture shrinks
      {side - 1, side - 3},  // a little lower than the picture
      {side, side - 2},
      {side + 1, side - 1},
      {side + 2, side},      // a pixel above and below
      {side + 20, side},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.rowHeight);
    make({});
    menu->paintMenu(0);
    menu->foldMenu();
    menu->splitted = true;
    // Folded, 12 rows share the panel's height.
    menu->panelHeight = c.rowHeight * 12;
    menu->resizeMenu();
    EXPECT_FLOAT_EQ(store.height(TMyMenuItemList::rowName(2)), c.rowHeight);
    EXPECT_FLOAT_EQ(menu->bitmapWidth, c.picture);
    for (const auto& [picture, holder] :
         {std::pair{TMyMenuItemList::kLogoImageSmall, TMyMenuItemList::kLogoRectSmall},
          std::pair{TMyMenuItemList::imageName(11), TMyMenuItemList::rowName(11)},
          std::pair{TMyMenuItemList::imageName(2), TMyMenuItemList::rowName(2)}}) {
      SCOPED_TRACE(picture.toStdString());
      EXPECT_GE(store.y(picture), 1.f - 1e-4f);
      EXPECT_LE(store.y(picture) + store.height(picture), store.height(holder) - 1 + 1e-4f);
    }
  }
}

TEST_F(MenuTest, FoldingCentresPicturesHidesTextsAndResizesTheQuestion) {
  menu->paintMenu(20);
  menu->foldMenu();
  menu->foldMenu();  // already folded
  EXPECT_EQ(host.questionResizes, 1);
  const float fold = menu->getFoldWidth();
  EXPECT_FLOAT_EQ(store.x(TMyMenuItemList::imageName(2)), (fold - menu->bitmapWidth) / 2);
  EXPECT_FALSE(store.visible(TMyMenuItemList::labelName(2)));
  EXPECT_TRUE(store.visible(TMyMenuItemList::kLogoRectSmall));
  EXPECT_FALSE(store.visible(TMyMenuItemList::kLogoRectBig));
  menu->unfoldMenu();
  EXPECT_FLOAT_EQ(store.x(TMyMenuItemList::imageName(2)), 10);
  EXPECT_TRUE(store.visible(TMyMenuItemList::labelName(2)));
  EXPECT_FLOAT_EQ(menu->getCurrentWidth(), 170);
}

TEST_F(MenuTest, AutomaticFontSizeShrinksInQuarterStepsUntilTheWidestFits) {
  menu->paintMenu(0);
  // Label width: 170 - (29.5 + 2*14 + 2) - 2 = 108.5; at 12 the widest text
  // ("Video-Fullscreen on", 19 characters) is 114 wide.
  const float target = store.width(TMyMenuItemList::labelName(2));
  float size = 12;
  while (19 * size * 0.5f > target) size -= 0.25f;
  EXPECT_LT(size, 12.f);
  EXPECT_FLOAT_EQ(menu->timeFontSize, size);
  EXPECT_FLOAT_EQ(entry(8000).controls.fontSize, size);
  EXPECT_FLOAT_EQ(entry(8018).controls.fontSize, size);
  // A wider menu lets them grow back.
  menu->panelWidth = 400;
  menu->resizeMenu();
  EXPECT_FLOAT_EQ(entry(8000).controls.fontSize, 12);
  EXPECT_FLOAT_EQ(menu->timeFontSize, 12);
}

TEST_F(MenuTest, AutomaticFontSizeStopsBelowThreeWithALogLine) {
  const QString logFile = tmp.path() + "/20240115_0930_Spindora.log";
  mlog::init(TAppFormats::myFormatSettings(), logFile, "1010", false);
  menu->setTextWidth([](const QString&, float) { return 1000.f; });
  menu->paintMenu(0);
  const QStringList lines = logMessages(logFile);
  mlog::prepareFree();
  EXPECT_LT(menu->timeFontSize, 3.f);
  EXPECT_GE(menu->timeFontSize, 2.75f);
  ASSERT_EQ(lines.filter("Break Auto-Font-Size-Menu: ").size(), 1);
  EXPECT_FLOAT_EQ(entry(8000).controls.fontSize, menu->timeFontSize);
}

TEST_F(MenuTest, ClickTable) {
  menu->paintMenu(0);
  menu->showFullscreen();
  menu->menuItemClickForTransId(8000, false);  // the start page marks Home
  menu->menuItemClickForTransId(8001, false);
  EXPECT_TRUE(entry(8001).selected);
  EXPECT_FALSE(entry(8000).selected);
  EXPECT_EQ(menu->activePanel, "pWorkouts");
  EXPECT_TRUE(host.actions.empty());  // no page change without the action
  menu->menuItemClickForTransId(8000, true);
  EXPECT_EQ(host.actions, std::vector<int>{8000});
  EXPECT_EQ(menu->activePanel, "pWizard");
  // Hidden entries do nothing.
  menu->menuItemClickForTransId(8012, true);
  EXPECT_EQ(host.actions.size(), 1u);
  // Split folds the menu and only its row stays.
  menu->showSplit();
  menu->menuItemClickForTransId(8012, true);
  EXPECT_TRUE(menu->splitted);
  EXPECT_TRUE(menu->folded);
  EXPECT_FALSE(store.visible(TMyMenuItemList::rowName(2)));
  menu->menuItemClickForTransId(8012, true);
  EXPECT_FALSE(menu->splitted);
  // Full screen: a click on another entry leaves it.
  menu->menuItemClickForTransId(8018, true);
  EXPECT_TRUE(menu->isFullScreen());
  host.compressed = true;
  menu->menuItemClickForTransId(8014, true);
  EXPECT_EQ(host.compressedLeft, 0);
  EXPECT_FALSE(menu->isFullScreen());
  EXPECT_EQ(host.fullScreenCalls, std::vector<bool>{false});
  menu->menuItemClickForIndex(8, true);  // the spacer leaves the compressed view
  EXPECT_EQ(host.compressedLeft, 1);
  menu->showExit(true);
  menu->menuItemClickForTransId(8020, true);
  EXPECT_EQ(host.closed, 1);
  EXPECT_EQ(host.actions.back(), 8014);
  menu->menuItemClickForTransId(4711, true);  // unknown id
}

}  // namespace

namespace {

TEST_F(MenuTest, SwitchEntriesFollowTheirOwnersState) {
  TMyMenuItemList::TCreation creation;
  creation.microEnabled = true;
  creation.alarmOn = true;
  make(creation);
  EXPECT_EQ(entry(8009).getText(), "Alarm on") << "the alarm starts as stored";
  int changes = 0;
  menu->setChanged([&changes] { ++changes; });
  struct TCase {
    int id;
    bool on;
    const char* text;
  } cases[] = {{8007, true, "Microphon on"}, {8007, false, "Microphon off"},
               {8009, false, "Alarm off"}, {8009, true, "Alarm on"}};
  for (const TCase& c : cases) {
    menu->setToggle(c.id, c.on);
    EXPECT_EQ(entry(c.id).selected, c.on) << c.id;
    EXPECT_EQ(entry(c.id).controls.text, c.text) << c.id;
  }
  EXPECT_EQ(changes, 4);
  // A page entry is no switch: left alone.
  menu->setToggle(8001, true);
  EXPECT_FALSE(entry(8001).selected);
  EXPECT_EQ(changes, 4);
}

}  // namespace

// The clock under the logo shows the minute of the worker's run; it changes
// (and repaints) only when the minute does, and only while it shows.
TEST_F(MenuTest, ClockFollowsTheMinuteOnlyWhileShownAndOnlyOnChange) {
  int repaints = 0;
  menu->setChanged([&] { ++repaints; });
  const QDateTime nine = QDateTime(QDate(2026, 3, 2), QTime(9, 5, 10));
  const qint64 at = nine.toMSecsSinceEpoch();

  menu->followClock(at);
  EXPECT_EQ(menu->timeText, "00:00") << "hidden: nothing to follow";
  EXPECT_EQ(menu->msUntilClockChange(at), -1);
  EXPECT_EQ(repaints, 0);

  menu->showTime = true;
  menu->followClock(at);
  EXPECT_EQ(menu->timeText, "09:05");
  EXPECT_EQ(repaints, 1);
  // The same minute again: nothing changes, nothing repaints.
  menu->followClock(at + 49'000);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(menu->msUntilClockChange(at), 50'000);
  EXPECT_EQ(menu->msUntilClockChange(at + 50'000), 60'000);
  menu->followClock(at + 50'000);
  EXPECT_EQ(menu->timeText, "09:06");
  EXPECT_EQ(repaints, 2);
  // An hour's end changes both.
  menu->followClock(QDateTime(QDate(2026, 3, 2), QTime(10, 0)).toMSecsSinceEpoch());
  EXPECT_EQ(menu->timeText, "10:00");
}

namespace {

// Counts the style changes a widget receives (each new style sheet one).
struct TStyleChanges : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    count += event->type() == QEvent::StyleChange ? 1 : 0;
    return false;
  }
};

}  // namespace

// The window's re-layout shows the menu again each time: what has not
// changed is left as it is (drawing the pictures from their vector sources
// and polishing new style sheets cost more than the rest of the menu's
// layout), and what has changed is shown.
TEST_F(MenuTest, ShowingAnUnchangedMenuAgainDrawsNoPictureAndSetsNoStyleSheet) {
  menu->paintMenu(0);
  QWidget panel;
  panel.setObjectName("pMenu");
  panel.resize(170, 700);
  TGeometryAdapter adapter(store);
  TMenuWidget widget(*menu, adapter, &panel);
  widget.build();
  adapter.apply(1.0);
  widget.sync();
  auto* image = static_cast<QLabel*>(widget.control(TMyMenuItemList::imageName(2)));
  auto* text = static_cast<QLabel*>(widget.control(TMyMenuItemList::labelName(2)));
  ASSERT_NE(image, nullptr);
  ASSERT_NE(text, nullptr);
  ASSERT_FALSE(image->pixmap().isNull());
  const qint64 shown = image->pixmap().cacheKey();
  TStyleChanges styleChanges;
  text->installEventFilter(&styleChanges);
  panel.installEventFilter(&styleChanges);
  widget.sync();
  EXPECT_EQ(image->pixmap().cacheKey(), shown);
  EXPECT_EQ(styleChanges.count, 0);
  // A new picture size draws the picture again.
  const QString name = TMyMenuItemList::imageName(2);
  store.setWidth(name, store.width(name) + 4);
  store.setHeight(name, store.height(name) + 4);
  adapter.apply(1.0);
  widget.sync();
  EXPECT_NE(image->pixmap().cacheKey(), shown);
  EXPECT_EQ(image->pixmap().width(), int(std::lround(store.width(TMyMenuItemList::imageName(2)))));
}

namespace {

// The menu's widgets on a shown panel, shown again after every change of
// the menu as the window's layout does.
struct TShownMenu {
  QWidget panel;
  TGeometryAdapter adapter;
  TMenuWidget widget;
  explicit TShownMenu(TMyMenuItemList& menu, TGeometryStore& store)
      : adapter(store), widget(menu, adapter, &panel) {
    panel.setObjectName("pMenu");
    panel.resize(170, 700);
    widget.build();
    menu.setChanged([this] {
      adapter.apply(1.0);
      widget.sync();
    });
    adapter.apply(1.0);
    widget.sync();
    panel.show();
    QApplication::processEvents();
  }
  QWidget* row(int index) const { return widget.control(TMyMenuItemList::rowName(index)); }
  // The mouse moves there (global position of a point of the widget).
  static void moveMouse(const QWidget* over, QPoint at) {
    QCursor::setPos(over->mapToGlobal(at));
    QApplication::processEvents();
  }
  // The entry shows its hover look, or its plain one: its text's colour
  // (the label's too) and its picture.
  testing::AssertionResult shows(const TMyMenuItemList& menu, int index, bool hovered) const {
    const TMyMenuItem& item = menu.item(index);
    const QRgb colour = hovered ? item.getHoverFontColor() : item.getFontColor();
    const QString picture = item.getBitmap(hovered, false);
    const auto* text = static_cast<const QLabel*>(widget.control(TMyMenuItemList::labelName(index)));
    if (item.controls.fontColor == colour && item.controls.bitmap == picture &&
        text->styleSheet().contains(QColor::fromRgba(colour).name()))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "entry " << index << (hovered ? " not hovered" : " hovered")
                                       << ": text colour " << QColor::fromRgba(item.controls.fontColor).name().toStdString()
                                       << ", picture " << item.controls.bitmap.toStdString() << ", label \""
                                       << text->styleSheet().toStdString() << "\"";
  }
  // The entry whose row holds the mouse, -1 for none.
  int rowUnderMouse(const TMyMenuItemList& menu) const {
    for (int i = 0; i < menu.count(); ++i)
      if (row(i)->isVisible() && row(i)->rect().contains(row(i)->mapFromGlobal(QCursor::pos()))) return i;
    return -1;
  }
};

}  // namespace

// A zoom or a new window height lays the menu out under a resting mouse: Qt
// tells no row that the mouse left it or came over it, yet the entry that
// moved away from the mouse gives up its hover look and the one now under
// it takes it.
TEST_F(MenuTest, TheHoverLookFollowsTheRowsThatARelayoutMovesUnderARestingMouse) {
  menu->paintMenu(0);
  TShownMenu shown(*menu, store);
  const int home = menu->indexOf(8000);
  TShownMenu::moveMouse(shown.row(home), shown.row(home)->rect().center());
  EXPECT_TRUE(shown.shows(*menu, home, true));
  // The same place lies in another row once the rows are lower.
  const QRect before = shown.row(home)->geometry();
  menu->panelHeight = 400;
  menu->resizeMenu();
  QApplication::processEvents();
  ASSERT_FALSE(shown.row(home)->geometry().contains(shown.panel.mapFromGlobal(QCursor::pos())))
      << "the row stayed under the mouse: " << before.y() << " -> " << shown.row(home)->y();
  EXPECT_TRUE(shown.shows(*menu, home, false));
  const int under = shown.rowUnderMouse(*menu);
  ASSERT_GT(under, home);
  EXPECT_TRUE(shown.shows(*menu, under, true));
  for (int i = 0; i < menu->count(); ++i)
    if (i != under && menu->item(i).selectable != TMyMenuItem::kSpacer && menu->item(i).visible)
      EXPECT_NE(menu->item(i).controls.fontColor, menu->item(i).getHoverFontColor()) << i;
  // The rows move on under the mouse: one entry at a time shows the hover.
  menu->panelHeight = 700;
  menu->resizeMenu();
  QApplication::processEvents();
  EXPECT_TRUE(shown.shows(*menu, home, true));
  EXPECT_TRUE(shown.shows(*menu, under, false));
  // Away from the menu, no entry shows it.
  TShownMenu::moveMouse(&shown.panel, {shown.panel.width() + 50, 10});
  EXPECT_TRUE(shown.shows(*menu, home, false));
}

// The mouse goes from an entry's picture onto its row beside the picture:
// Qt tells the picture it was left and the row nothing, and the entry keeps
// its hover look; it gives it up when the mouse leaves the row.
TEST_F(MenuTest, FromAnEntrysPictureOntoItsRowTheEntryKeepsItsHoverLook) {
  menu->paintMenu(0);
  TShownMenu shown(*menu, store);
  const int workouts = menu->indexOf(8001);
  QWidget* picture = shown.widget.control(TMyMenuItemList::imageName(workouts));
  ASSERT_GT(picture->x(), 2);
  TShownMenu::moveMouse(shown.row(workouts), shown.row(workouts)->rect().center());
  TShownMenu::moveMouse(picture, picture->rect().center());
  EXPECT_TRUE(shown.shows(*menu, workouts, true));
  TShownMenu::moveMouse(shown.row(workouts), {2, shown.row(workouts)->height() / 2});
  EXPECT_TRUE(shown.shows(*menu, workouts, true));
  TShownMenu::moveMouse(shown.row(workouts), {2, shown.row(workouts)->height() + 2});
  EXPECT_TRUE(shown.shows(*menu, workouts, false));
  EXPECT_TRUE(shown.shows(*menu, workouts + 1, true));
}

// While a panel over the pages waits for its answer the window disables the
// menu: a click on an entry's row, picture or text then runs nothing and
// selects nothing; enabled again, the entry answers.
TEST_F(MenuTest, ADisabledMenuTakesNoClicks) {
  menu->paintMenu(0);
  TShownMenu shown(*menu, store);
  QWidget& panel = shown.panel;
  TMenuWidget& widget = shown.widget;
  const int setup = menu->indexOf(8004);
  ASSERT_GE(setup, 0);
  const int selected = menu->selectedItem;
  panel.setEnabled(false);
  for (const QString& name : {TMyMenuItemList::rowName(setup), TMyMenuItemList::imageName(setup),
                              TMyMenuItemList::labelName(setup)}) {
    QWidget* control = widget.control(name);
    ASSERT_NE(control, nullptr) << name.toStdString();
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
  }
  EXPECT_TRUE(host.actions.empty());
  EXPECT_EQ(menu->selectedItem, selected);
  panel.setEnabled(true);
  QWidget* row = widget.control(TMyMenuItemList::labelName(setup));
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  EXPECT_EQ(host.actions, std::vector<int>{8004});
  EXPECT_EQ(menu->selectedItem, setup);
}
