#include "app/layout/styles.h"
#include "foundation/config_list.h"
#include "foundation/format_settings.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "qt_print.h"
#include "test_paths.h"
#include "ui/button_looks.h"
#include "ui/grid_look.h"
#include "ui/style_colours.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QCheckBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QFontMetricsF>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

class TStylesTest : public ::testing::Test {
protected:
  void SetUp() override {
    mlog::init(TAppFormats::myFormatSettings(), dir.path() + "/20240115_0930_Spindora.log",
               "1010", false);
    QDir().mkpath(install() + "styles");
    QDir().mkpath(data() + "styles");
    TStylesHooks hooks;
    hooks.setStyleSheet = [this](const QString& sheet) { sheets << sheet; };
    hooks.setColour = [this](const QString& control, bool fill, const QColor& colour) {
      if (fill) fills[control] = colour;
    };
    hooks.relayout = [this] { ++relayouts; };
    hooks.markConfigChanged = [this] { ++configChanges; };
    styles.setHooks(hooks);
  }
  void TearDown() override { mlog::prepareFree(); }
  QString install() const { return dir.path() + "/install/"; }
  QString data() const { return dir.path() + "/data/"; }
  static void write(const QString& file, const QByteArray& text) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
  }
  QStringList log() const { return logMessages(dir.path() + "/20240115_0930_Spindora.log"); }
  void start(const QString& stored = {}) {
    TConfigList config;
    if (!stored.isNull()) config.storeStringValue("UIStyle", stored);
    styles.initStyle(install(), data(), config);
  }

  QTemporaryDir dir;
  TStyles styles;
  QStringList sheets;
  std::map<QString, QColor> fills;
  int relayouts = 0;
  int configChanges = 0;
};

TEST_F(TStylesTest, DarkUnlessTheNameIsEmptyOrLight) {
  write(install() + "styles/Dark.style", "QWidget { color: white; }");
  write(install() + "styles/LIGHT.style", "QWidget { color: black; }");
  start("LIGHT");
  EXPECT_EQ(styles.getUsedStyle(), "LIGHT");
  EXPECT_FALSE(styles.dark());
  EXPECT_EQ(styles.colours().bitmapSuffix, "");
  styles.cbConfigStylesChange(0);
  EXPECT_EQ(styles.getUsedStyle(), "Dark");
  EXPECT_TRUE(styles.dark());
  EXPECT_EQ(styles.colours().bitmapSuffix, "_Dark");
  EXPECT_EQ(configChanges, 1);
  EXPECT_EQ(sheets.last(), "QWidget { color: white; }");
}

TEST_F(TStylesTest, WithoutStyleFilesTheDefaultLookIsLight) {
  start();
  EXPECT_EQ(styles.getUsedStyle(), "");
  EXPECT_FALSE(styles.dark());
  EXPECT_TRUE(sheets.isEmpty());
  EXPECT_TRUE(log().contains("Init style: use default"));
  EXPECT_EQ(styles.pageBackgroundColor(), QColor::fromRgba(0xFFE0E0E0));
  EXPECT_EQ(fills["pMenu"], QColor::fromRgba(0xFFE0E0E0));
}

TEST_F(TStylesTest, AStyleInBothFoldersIsListedOnceFromTheInstallation) {
  write(install() + "styles/Dark.style", "QWidget { color: white; }");
  write(data() + "styles/Dark.style", "QWidget { color: red; }");
  write(data() + "styles/Sand.style", "QWidget { color: brown; }");
  const std::vector<TStyleFile> list = TStyles::listStyleFiles(install(), data());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Dark");
  EXPECT_EQ(list[0].file, install() + "styles/Dark.style");
  EXPECT_EQ(list[1].name, "Sand");
}

TEST_F(TStylesTest, UIStyleIsNotWrittenForTheDefaultDark) {
  write(install() + "styles/Dark.style", "QWidget { color: white; }");
  write(install() + "styles/Light.style", "QWidget { color: black; }");
  start();  // no stored name: Dark
  EXPECT_EQ(styles.getUsedStyle(), "Dark");
  TConfigList config;
  config.storeStringValue("UIStyle", "Light");
  styles.storeSettings(config);
  EXPECT_EQ(config.getStringValue("UIStyle", "absent", true), "absent");
  styles.cbConfigStylesChange(1);
  styles.storeSettings(config);
  EXPECT_EQ(config.getStringValue("UIStyle", "absent", true), "Light");
}

TEST_F(TStylesTest, ABrokenFileIsLoggedAndTheColoursFollowTheName) {
  write(install() + "styles/Dark.style", "QWidget { color: white; }");
  write(install() + "styles/Broken.style", "QWidget { color: white; ");
  start("Dark");
  ASSERT_EQ(sheets.size(), 1);
  styles.cbConfigStylesChange(0);  // "Broken"
  EXPECT_EQ(sheets.size(), 1);     // the previous style stays
  bool logged = false;
  for (const QString& line : log()) logged = logged || line.contains("t init style: ");
  EXPECT_TRUE(logged);
  EXPECT_TRUE(styles.dark());
  EXPECT_EQ(fills["pWizard"], QColor::fromRgba(0xFF272727));
}

TEST_F(TStylesTest, ADeletedFileIsLoggedAndTheColoursFollowTheName) {
  write(install() + "styles/Light.style", "QWidget { color: black; }");
  start("Light");
  QFile::remove(install() + "styles/Light.style");
  styles.initStyle();
  bool logged = false;
  for (const QString& line : log()) logged = logged || line.contains("find style: ");
  EXPECT_TRUE(logged);
  EXPECT_FALSE(styles.dark());
}

// Beyond the tables' controls: the start page's information line (only once
// the texts were translated), the performance window's first rider and the
// device layer's status colours.
TEST_F(TStylesTest, InformationLineDeviceAndPerformanceColoursFollowTheMode) {
  QStringList texts;
  QList<QRgb> devices;
  std::map<QString, QColor> fonts;
  bool translated = false;
  TStylesHooks hooks;
  hooks.setColour = [&](const QString& control, bool fill, const QColor& colour) {
    if (!fill) fonts[control] = colour;
  };
  hooks.setText = [&](const QString& control, const QString& text) {
    EXPECT_EQ(control, "lWizardInfo");
    texts << text;
  };
  hooks.textsReady = [&] { return translated; };
  hooks.setDeviceColours = [&](QRgb connecting, QRgb connected, QRgb error) {
    devices = {connecting, connected, error};
  };
  styles.setHooks(hooks);
  write(install() + "styles/Dark.style", "QWidget { color: white; }");
  write(install() + "styles/Light.style", "QWidget { color: black; }");
  start("Dark");
  EXPECT_TRUE(texts.isEmpty());  // not translated yet
  EXPECT_EQ(devices, (QList<QRgb>{0xFFADD8E6, 0xFF90EE90, 0xFFA95DE4}));
  EXPECT_EQ(fonts["lBPMRider1"], QColor::fromRgba(0xFF00FFFF));
  EXPECT_EQ(fonts["eBPM20m1"], QColor::fromRgba(0xFF00FFFF));
  translated = true;
  styles.cbConfigStylesChange(1);  // Light
  EXPECT_EQ(devices, (QList<QRgb>{0xFF008000, 0xFF006400, 0xFFA95DE4}));
  EXPECT_EQ(fonts["lBPMRider1"], QColor::fromRgba(0xFF0000FF));
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts[0].contains("<b>Info:</b>"));
  EXPECT_TRUE(texts[0].contains("<font color=\"#0000FF\">more info...</font>"));
  EXPECT_FALSE(texts[0].contains("#FFFFFF"));
  styles.cbConfigStylesChange(0);  // Dark
  ASSERT_EQ(texts.size(), 2);
  EXPECT_TRUE(texts[1].contains("<font color=\"#B3B3B3\">more info...</font>"));
  EXPECT_TRUE(texts[1].contains("<font color=\"#FFFFFF\"><b>Info:</b>"));
}

// Luminance as the contrast rule defines it, from 0 (black) to 1 (white).
double relativeLuminance(QRgb rgb) {
  auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// The contrast between a drawn list's background (its most frequent colour) and its text
// (the colour farthest from it).
double listContrast(const QImage& image) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
  const QRgb background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  const double lb = relativeLuminance(background);
  double best = 1;
  for (const auto& [colour, count] : counts) {
    const double lc = relativeLuminance(colour);
    best = std::max(best, (std::max(lb, lc) + 0.05) / (std::min(lb, lc) + 0.05));
  }
  return best;
}

// The styles the program ships, from the source tree.
std::vector<TStyleFile> shippedStyles() { return TStyles::listStyleFiles(sourceDir() + "/", sourceDir() + "/"); }

// A style file's sheet as the application's, as choosing the style sets it.
bool applyToTheApplication(const TStyleFile& style) {
  QFile file(style.file);
  if (!file.open(QIODevice::ReadOnly)) return false;
  qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
  return true;
}

TEST(ShippedStyles, ADropDownListIsReadableInBothLooks) {
  for (const TStyleFile& style : shippedStyles()) {
    ASSERT_TRUE(applyToTheApplication(style)) << style.file.toStdString();
    QComboBox combo;
    combo.addItems({"Heart Rate", "Power", "Speed/Cadence", "Trainer"});
    combo.resize(200, 30);
    combo.show();
    combo.showPopup();  // the list is laid out and styled as the rider sees it
    QAbstractItemView* list = combo.view();
    list->selectionModel()->clear();
    list->setCurrentIndex(QModelIndex());
    const QImage shot = list->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const double contrast = listContrast(shot);
    EXPECT_GE(contrast, 4.5) << style.name.toStdString();
  }
  qApp->setStyleSheet({});
}

// Which list the player's controls act on shows in its radio button: the
// checked one's middle stands out from an unchecked one's in both looks.
TEST(ShippedStyles, ACheckedRadioButtonStandsOutInBothLooks) {
  for (const TStyleFile& style : shippedStyles()) {
    SCOPED_TRACE(style.name.toStdString());
    ASSERT_TRUE(applyToTheApplication(style)) << style.file.toStdString();
    QRadioButton checked("Video/Audio"), unchecked("Video(m)/Images");
    checked.setChecked(true);
    QImage shots[2];
    QPoint middle;
    for (QRadioButton* button : {&checked, &unchecked}) {
      button->resize(160, 30);
      button->show();
      QStyleOptionButton option;
      option.initFrom(button);
      middle = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button).center();
      shots[button == &checked ? 0 : 1] = button->grab().toImage();
    }
    ASSERT_FALSE(shots[0].isNull() || shots[1].isNull());
    const double a = relativeLuminance(shots[0].pixel(middle));
    const double b = relativeLuminance(shots[1].pixel(middle));
    EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 3.0)
        << std::hex << shots[0].pixel(middle) << " on " << shots[1].pixel(middle);
  }
  qApp->setStyleSheet({});
}

// A set check box shows its tick on its box in both looks: the box as
// drawn holds a colour that stands out from the box's own.
TEST(ShippedStyles, ACheckBoxsTickStandsOutOnItsBoxInBothLooks) {
  for (const TStyleFile& style : shippedStyles()) {
    SCOPED_TRACE(style.name.toStdString());
    ASSERT_TRUE(applyToTheApplication(style)) << style.file.toStdString();
    QCheckBox box("Sync");
    box.setChecked(true);
    box.resize(160, 30);
    box.show();
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect mark = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    ASSERT_GT(mark.width(), 4);
    // Inside the box's frame.
    const QImage shot = box.grab(mark.adjusted(2, 2, -2, -2)).toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(listContrast(shot), 3.0);
  }
  qApp->setStyleSheet({});
}

// A check box that takes no click (a rider's trainer before a device is
// chosen) still reads on the page in both looks: its box stands out from
// the page's fill as an enabled one does (3:1), and its caption stays in
// the texts' colour (4.5:1).
TEST(ShippedStyles, ACheckBoxThatTakesNoClickReadsOnThePageInBothLooks) {
  for (const TStyleFile& style : shippedStyles()) {
    SCOPED_TRACE(style.name.toStdString());
    ASSERT_TRUE(applyToTheApplication(style)) << style.file.toStdString();
    // The pages' fill as the style's mode sets it.
    const QColor fill = TStringUtils::isDarkmodeOn(style.name) ? QColor(0x27, 0x27, 0x27) : QColor(0xE0, 0xE0, 0xE0);
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, fill);
    page.setPalette(palette);
    page.resize(200, 40);
    QCheckBox box("Trainer (Bike)", &page);
    box.setGeometry(5, 5, 190, 30);
    page.show();
    const auto farthest = [&](const QImage& image) {
      const double lf = relativeLuminance(fill.rgb());
      double best = 1;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const double lc = relativeLuminance(image.pixel(x, y));
          best = std::max(best, (std::max(lf, lc) + 0.05) / (std::min(lf, lc) + 0.05));
        }
      return best;
    };
    for (const bool enabled : {true, false}) {
      SCOPED_TRACE(enabled ? "enabled" : "disabled");
      box.setEnabled(enabled);
      QApplication::processEvents();
      QStyleOptionButton option;
      option.initFrom(&box);
      const QRect mark = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
      const QRect text = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
      ASSERT_GT(mark.width(), 4);
      const QImage shot = page.grab().toImage();
      EXPECT_GE(farthest(shot.copy(mark.translated(box.pos()))), 3.0) << "the box";
      EXPECT_GE(farthest(shot.copy(text.translated(box.pos()))), 4.5) << "the caption";
    }
  }
  qApp->setStyleSheet({});
}

// The columns a choice's item is drawn in: where its picture differs from
// the same choice showing no item (empty when nothing differs).
std::pair<int, int> itemColumns(QComboBox& combo) {
  const QString item = combo.itemText(0);
  const QImage shown = combo.grab().toImage();
  combo.setItemText(0, QString());
  const QImage empty = combo.grab().toImage();
  combo.setItemText(0, item);
  int left = shown.width(), right = -1;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixel(x, y) != empty.pixel(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return {left, right};
}

// The room a choice's style reports for its item is the room the item is
// drawn in: a choice just wide enough by that report shows its item as
// whole as a roomy one does (the layout sizes the editor's level and type
// choices by it).
TEST(ShippedStyles, AChoiceDrawsItsItemInTheRoomItsStyleReports) {
  for (const TStyleFile& style : shippedStyles()) {
    SCOPED_TRACE(style.name.toStdString());
    ASSERT_TRUE(applyToTheApplication(style)) << style.file.toStdString();
    for (const char* item : {"Beginner", "Endurance", "Moderate"}) {
      QComboBox combo;
      combo.addItem(item);
      QFont font = combo.font();
      font.setPixelSize(21);
      combo.setFont(font);
      const double needed = QFontMetricsF(font).horizontalAdvance(item);
      const auto room = [&combo] { return comboTextRoom(&combo); };
      combo.resize(int(needed) + 200, 36);
      combo.show();
      const auto [roomyLeft, roomyRight] = itemColumns(combo);
      ASSERT_GE(roomyRight, roomyLeft) << item;
      int width = int(needed);
      do combo.resize(++width, 36);
      while (room() < needed);
      const auto [left, right] = itemColumns(combo);
      EXPECT_EQ(right - left, roomyRight - roomyLeft)
          << item << " in a choice " << width << " px wide, reported room " << room() << " for " << needed;
    }
  }
  qApp->setStyleSheet({});
}

// A choice as wide as its longest item and the frame and arrow its style
// reports around the edit field shows that item whole: the field it draws
// the item in is the one the style reports, so the choice draws the item's
// text as it does in a wider choice.
TEST(ShippedStyles, AChoiceDrawsItsItemInTheFieldItsStyleReports) {
  for (const TStyleFile& style : shippedStyles()) {
    SCOPED_TRACE(style.name.toStdString());
    ASSERT_TRUE(applyToTheApplication(style)) << style.file.toStdString();
    QComboBox combo;
    QFont font = combo.font();
    font.setPixelSize(14);
    combo.setFont(font);
    combo.addItem("Standard-Video-Player (+ Interpolation)*");
    combo.resize(400, 30);
    combo.show();
    auto field = [&combo] {
      QStyleOptionComboBox option;
      option.initFrom(&combo);
      option.editable = combo.isEditable();
      option.frame = combo.hasFrame();
      option.subControls = QStyle::SC_All;
      return combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    };
    // The item's advance and a pixel to either side in the reported field.
    const int text = int(std::ceil(QFontMetricsF(combo.font()).horizontalAdvance(combo.itemText(0))));
    combo.resize(combo.width() - field().width() + text + 2, 30);
    const QRect narrow = field();
    ASSERT_EQ(narrow.width(), text + 2);
    const QImage shot = combo.grab(narrow).toImage();
    combo.resize(combo.width() + 100, 30);
    const QImage wide = combo.grab(narrow).toImage();
    ASSERT_FALSE(shot.isNull() || wide.isNull());
    int differing = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) differing += shot.pixel(x, y) != wide.pixel(x, y);
    EXPECT_EQ(differing, 0) << "the item is cut in a field " << narrow.width() << " wide";
  }
  qApp->setStyleSheet({});
}

// The colour a drawn control shows most.
QRgb mostFrequentColour(const QImage& image) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
  return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
           return a.second < b.second;
         })->first;
}

// Controls the base style draws in its own light colours unless the look
// names them: a list's scroll bar, the editor's duration edit (a time edit
// with arrows) and the player's information buttons, which stand greyed
// until a file is chosen. Each takes its look's dark or light face, and the
// information buttons' texts stay readable on it.
TEST(ShippedStyles, ScrollBarsTimeEditsAndInfoButtonsTakeTheirLooksFace) {
  for (const TStyleFile& style : shippedStyles()) {
    SCOPED_TRACE(style.name.toStdString());
    ASSERT_TRUE(applyToTheApplication(style)) << style.file.toStdString();
    const bool dark = TStringUtils::isDarkmodeOn(style.name);
    // A grid too narrow for its columns, with the grids' own sheet over the look.
    QStandardItemModel model(3, 12);
    QTableView grid;
    grid.setModel(&model);
    grid.setStyleSheet(TGridLook::viewStyleSheet(TStyleColours::forMode(dark)));
    grid.resize(300, 150);
    grid.show();
    QScrollBar& bar = *grid.horizontalScrollBar();
    ASSERT_TRUE(bar.isVisible());
    QTimeEdit duration(QTime(0, 10));
    duration.setDisplayFormat("H:mm:ss");
    duration.resize(120, 30);
    QToolButton info;
    info.setObjectName("btPlayer_DisplayAudioInfo");
    info.setText("Display Audio Info");
    info.setEnabled(false);
    info.resize(160, 30);
    for (QWidget* control : std::initializer_list<QWidget*>{&bar, &duration, &info}) {
      SCOPED_TRACE(control->metaObject()->className());
      control->show();
      const QImage shot = control->grab().toImage();
      ASSERT_FALSE(shot.isNull());
      const QRgb face = mostFrequentColour(shot);
      if (dark) EXPECT_LT(relativeLuminance(face), 0.1) << std::hex << face;
      else EXPECT_GT(relativeLuminance(face), 0.5) << std::hex << face;
    }
    EXPECT_GE(listContrast(info.grab().toImage()), 3.0);
  }
  qApp->setStyleSheet({});
}

// A text box shows its text on its look's field face, readable: the
// workout info panel's description (a text browser) is no white box on a
// dark page, nor light text on white.
TEST(ShippedStyles, ATextBoxTakesItsLooksFieldFaceAndStaysReadable) {
  for (const TStyleFile& style : shippedStyles()) {
    SCOPED_TRACE(style.name.toStdString());
    ASSERT_TRUE(applyToTheApplication(style)) << style.file.toStdString();
    const bool dark = TStringUtils::isDarkmodeOn(style.name);
    QTextBrowser memo;
    memo.setObjectName("sgExercisesMemo");
    memo.setHtml("A slow power ramp, then a climb ridden on slope.<br>Code: rclmb");
    memo.resize(300, 120);
    memo.show();
    const QImage shot = memo.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QRgb face = mostFrequentColour(shot);
    if (dark) EXPECT_LT(relativeLuminance(face), 0.1) << std::hex << face;
    else EXPECT_GT(relativeLuminance(face), 0.5) << std::hex << face;
    EXPECT_GE(listContrast(shot), 4.5);
  }
  qApp->setStyleSheet({});
}

TEST(ShippedStyles, DarkAndLightParseAndSetNoFontSize) {
  const std::vector<TStyleFile> list = shippedStyles();
  QStringList names;
  for (const TStyleFile& style : list) {
    names << style.name;
    QFile file(style.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(file.readAll());
    QString error;
    EXPECT_TRUE(TStyles::parses(sheet, error)) << error.toStdString();
    // The zoom sets the sizes; a size in the style would undo it.
    EXPECT_FALSE(sheet.contains("font-size") || sheet.contains("font:")) << style.name.toStdString();
    for (const char* colour : {"Black", "Grey", "Grey2", "LightLila", "LightRose", "LightYellow",
                               "Lila", "OutlinePink", "Pink", "Rose", "Yellow"}) {
      const QString name = QString("ButtonCStyle_") + colour;
      EXPECT_TRUE(sheet.contains("\"" + name + "\"")) << colour;
      EXPECT_TRUE(sheet.contains("\"" + name + "_Hover\"")) << colour;
    }
  }
  EXPECT_EQ(names, QStringList({"Dark", "Light"}));
}

}  // namespace
