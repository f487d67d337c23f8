#include "app/editor/view/simple_editor_panel.h"

#include "app/editor/view/editor_page.h"
#include "app/editor/view/editor_selector.h"
#include "editor_test_workouts.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"
#include "test_paths.h"

#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace {

// The Editor tab's page with the simple panel over one workout; Ctrl and
// the compact page are set by the test.
class SimplePanelTest : public ::testing::Test {
protected:
  QWidget tab;
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  TRideState state;
  bool ctrl = false;
  bool low = false;
  bool videos = false;  // playlist 2 has entries
  QString sport = "Road";
  int rideLegShows = 0;  // the ride screen's current and next leg shown again
  int layouts = 0;
  QStringList errors;
  std::unique_ptr<TExercise> exercise = editorTestWorkout({{{{"A", 60}, {"B", 120}}}});
  TEditorRidePort port{state, {}};
  TLegOperations ops{[this] { return exercise.get(); }, port};
  std::unique_ptr<TEditorPage> page;
  TSimpleEditorPanel* panel = nullptr;

  void SetUp() override {
    tab.setObjectName("tiEditor");
    adapter.bindHost("tiEditor", &tab);
    state.exercise = exercise.get();
    TEditorPageHooks hooks;
    hooks.gridOptions = [this] {
      TEditorGridOptions o;
      o.ratioExercise = exercise->ratioExercise;
      return o;
    };
    hooks.simMode = [this] { return panel && panel->editorSIMMode; };
    hooks.displayRideLegs = [this] { ++rideLegShows; };
    page = std::make_unique<TEditorPage>(&tab, store, adapter, ops, std::move(hooks));
    TSimpleEditorHooks simpleHooks;
    simpleHooks.context = [this] {
      TSimpleContext c;
      c.ratio = exercise->ratioExercise;
      c.sim = panel && panel->editorSIMMode;
      c.sportType = sport;
      return c;
    };
    simpleHooks.controlPressed = [this] { return ctrl; };
    simpleHooks.lowHeight = [this] { return low; };
    simpleHooks.showError = [this](const QString& text) { errors << text; };
    simpleHooks.playList2HasEntries = [this] { return videos; };
    simpleHooks.commitLayout = [this] { ++layouts; };
    panel = new TSimpleEditorPanel(&tab, store, adapter, *page, ops, std::move(simpleHooks));
    page->sgExerciseCellClick(1);
  }
  QString text(const QString& name) const { return qobject_cast<QPushButton*>(panel->control(name))->text(); }
};

TEST_F(SimplePanelTest, ModesShowTheirControls) {
  EXPECT_EQ(panel->editorMode, TEditorModes::simple);
  EXPECT_EQ(text("btEditorProMode"), "Pro-Mode");
  EXPECT_TRUE(store.visible("pEditorSimple"));
  EXPECT_FALSE(store.visible("eEditorAuthor"));
  EXPECT_TRUE(store.visible("btEditorUpload"));
  // The sequence controls show in both modes (the page layout puts them on
  // the sequence panel in simple mode); the comment and the workout's level
  // and type stay in.
  const char* const sequenceControls[] = {"btEditorPrevSeq",      "btEditorNextSeq",     "eEditorSeqName",
                                          "btEditorSeqDelete",    "btEditorLoopMinus",   "btEditorLoopPlus",
                                          "lEditorLoop",          "cbEditorSkipFirstLeg", "cbEditorSkipLastLeg",
                                          "lEditorSeqLeg"};
  for (const char* name : sequenceControls) EXPECT_TRUE(store.visible(name)) << name;
  for (const char* name : {"eEditorComment", "lEditorComment", "cbEditorLevel", "cbEditorType"})
    EXPECT_TRUE(store.visible(name)) << name;
  panel->click("btEditorProMode2");
  for (const char* name : sequenceControls) EXPECT_TRUE(store.visible(name)) << name;
  EXPECT_EQ(panel->editorMode, TEditorModes::pro);
  EXPECT_EQ(text("btEditorProMode"), "Simple-Mode");
  for (const char* name : {"eEditorAuthor", "cbEditorMaxRatio", "btLegClear", "eEditorStartImage"})
    EXPECT_TRUE(store.visible(name)) << name;
  EXPECT_FALSE(store.visible("pEditorSimple"));
  EXPECT_FALSE(store.visible("btEditorUpload"));
  // A re-apply without a click keeps the mode and the panel.
  panel->btEditorProModeClick(false);
  EXPECT_EQ(panel->editorMode, TEditorModes::pro);
  EXPECT_FALSE(store.visible("pEditorSimple"));
  // The compact page hides the music button and the skip boxes in simple
  // mode; the sequence panel's pro-mode button stays, the rider's way back.
  low = true;
  panel->click("btEditorProMode");
  for (const char* name : {"btEditorMusicMode", "cbEditorSkipFirstLeg", "cbEditorSkipLastLeg"})
    EXPECT_FALSE(store.visible(name)) << name;
  EXPECT_TRUE(store.visible("btEditorProMode2"));
  low = false;
  panel->btEditorProModeClick(false);
  EXPECT_TRUE(store.visible("cbEditorSkipFirstLeg"));
}

// With a video list the simple panel lies over it: its fold handle folds
// the panel away and back, in simple mode only; the mode stays.
TEST_F(SimplePanelTest, FoldHandleShowsWithVideosAndFoldsThePanel) {
  EXPECT_FALSE(store.visible("rEditorFoldSimple")) << "no videos: no handle";
  videos = true;
  panel->btEditorProModeClick(false);
  ASSERT_TRUE(store.visible("rEditorFoldSimple"));
  EXPECT_EQ(store.parent("iEditorFoldSimple"), "rEditorFoldSimple");
  const int before = layouts;
  panel->click("iEditorFoldSimple");
  EXPECT_FALSE(store.visible("pEditorSimple"));
  EXPECT_GT(layouts, before) << "the video list's tools are placed again";
  EXPECT_EQ(panel->editorMode, TEditorModes::simple);
  EXPECT_TRUE(store.visible("rEditorFoldSimple"));
  // A re-apply of the mode keeps the panel folded.
  panel->btEditorProModeClick(false);
  EXPECT_FALSE(store.visible("pEditorSimple"));
  panel->click("iEditorFoldSimple");
  EXPECT_TRUE(store.visible("pEditorSimple"));
  // Pro mode hides the handle; back in simple mode it shows again.
  panel->click("btEditorProMode");
  EXPECT_FALSE(store.visible("rEditorFoldSimple"));
  panel->click("btEditorProMode");
  EXPECT_TRUE(store.visible("rEditorFoldSimple"));
  EXPECT_TRUE(store.visible("pEditorSimple"));
}

TEST_F(SimplePanelTest, ButtonsEditTheSelectedLegAndCtrlOnlyShowsTheDistance) {
  ASSERT_EQ(ops.edit.legNr, 0);
  panel->click("btSEWatt70");
  EXPECT_EQ(exercise->sequenceList[0]->legList[0]->levelRatio, 70);
  EXPECT_TRUE(page->changed());
  panel->click("btSEXXL");
  EXPECT_EQ(exercise->sequenceList[0]->legList[0]->levelRatio, 130);
  EXPECT_EQ(page->gridModel().cell(0, 2), "130");
  ctrl = true;
  panel->click("btSEMinPlus60");
  EXPECT_EQ(exercise->sequenceList[0]->legList[0]->duration, 60) << "Ctrl changes nothing";
  EXPECT_TRUE(store.visible("eSETargetMeter"));
  ctrl = false;
  panel->click("btSEMinPlus60");
  EXPECT_EQ(exercise->sequenceList[0]->legList[0]->duration, 120);
  panel->click("btSEDown");
  EXPECT_EQ(editorTestNames(*exercise), "B A");
}

// The ride screen shows the current leg's target and time: every button
// that changes a leg or the legs shows them again, so that a ride (or the
// Play that follows) never shows a leg that was changed or replaced.
TEST_F(SimplePanelTest, LegEditsShowTheRideScreensLegsAgain) {
  for (const char* name : {"btSEWatt75", "btSEXL", "btSERPM90", "btSEBPM70", "btSEMinPlus60", "btSEDown", "iEditorW3"}) {
    const int before = rideLegShows;
    panel->click(name);
    EXPECT_GT(rideLegShows, before) << name;
  }
}

// The heart-rate box is for one heart rate of an edited leg: not for a band,
// and not with no leg edited whatever the legs hold (the page's layout asks
// the same answer on every pass).
TEST_F(SimplePanelTest, HeartRateBoxOnlyForAnEditedLegOfOneHeartRate) {
  TLeg& leg = *exercise->sequenceList[0]->legList[0];
  const struct {
    bool edited;
    int low, high;
    bool shown;
  } cases[] = {{false, 70, 70, false}, {true, 70, 70, true}, {true, 60, 80, false}, {false, 60, 80, false}};
  for (const auto& c : cases) {
    leg.bpmMin = c.low;
    leg.bpmMax = c.high;
    page->sgExerciseCellClick(1);
    panel->workoutShown();
    if (c.edited) EXPECT_EQ(store.visible("eSEBPM"), c.shown) << c.low << "-" << c.high;
    // No leg edited (a workout without legs, or one just replaced).
    if (!c.edited) ops.edit = {};
    EXPECT_EQ(panel->singleHeartRate(), c.shown) << c.edited << " " << c.low << "-" << c.high;
  }
}

TEST_F(SimplePanelTest, ErgSimSwitchChangesCaptionsAndKeepsTheSlope) {
  TLeg& leg = *exercise->sequenceList[0]->legList[0];
  EXPECT_EQ(text("btSEWatt55"), "55");
  panel->click("btEditorERGSIM");
  EXPECT_TRUE(panel->editorSIMMode);
  EXPECT_EQ(text("btSEWatt55"), "0%");
  EXPECT_EQ(qobject_cast<QLabel*>(panel->control("lSEFTPWatt"))->text(), "%SIM");
  panel->click("btSEWatt65");
  EXPECT_EQ(leg.levelResistance, 2);
  panel->click("btEditorERGSIM");
  EXPECT_EQ(text("btSEWatt55"), "55");
  EXPECT_EQ(leg.levelResistance, -99);
  panel->click("btEditorERGSIM");
  EXPECT_EQ(leg.levelResistance, 2);
  EXPECT_EQ(leg.levelRatio, 60);
}

// The target buttons and their label follow the unit of the workout shown:
// a workout in watts after one in % of FTP (and back) on the same sport.
TEST_F(SimplePanelTest, TargetCaptionsFollowTheUnitOfTheWorkoutShown) {
  const auto label = [this] { return qobject_cast<QLabel*>(panel->control("lSEFTPWatt"))->text(); };
  panel->workoutShown();
  EXPECT_EQ(label(), "%FTP");
  EXPECT_EQ(text("btSEWatt55"), "55");
  exercise->ratioExercise = false;
  panel->workoutShown();
  EXPECT_EQ(label(), "Watt");
  EXPECT_NE(text("btSEWatt55"), "55");
  exercise->ratioExercise = true;
  panel->workoutShown();
  EXPECT_EQ(label(), "%FTP");
  EXPECT_EQ(text("btSEWatt55"), "55");
}

// Opening the Editor tab shows the switches on the power line as the page
// allows: a low page hides them, the next opening on a larger one shows
// them again (the ERG/SIM switch for the bike sports only).
TEST_F(SimplePanelTest, OpeningTheTabShowsTheSwitchesAsThePageAllows) {
  struct Case {
    const char* sport;
    bool low;
    bool ergSim, unit;
  };
  const Case cases[] = {{"Road", true, false, false},  {"Road", false, true, true}, {"Triathlon", true, false, false},
                        {"MTB", false, true, true},    {"Run", false, false, true}, {"Rower", true, false, false},
                        {"Triathlon", false, true, true}};
  for (const Case& c : cases) {
    sport = c.sport;
    low = c.low;
    panel->editorTabOpened();
    EXPECT_EQ(store.visible("btEditorERGSIM"), c.ergSim) << c.sport << " low " << c.low;
    EXPECT_EQ(store.visible("btSEFTP2Watt"), c.unit) << c.sport << " low " << c.low;
  }
  // The professional editor's opening leaves the simple panel's switches alone.
  low = true;
  panel->click("btEditorProMode");
  ASSERT_EQ(panel->editorMode, TEditorModes::pro);
  panel->editorTabOpened();
  EXPECT_TRUE(store.visible("btEditorERGSIM"));
  EXPECT_TRUE(store.visible("btSEFTP2Watt"));
}

// The sequence panel's template buttons are a third of the panel wide:
// their captions break into lines between words, each line within the
// button, at the design's width and at whatever width the layout gives.
TEST_F(SimplePanelTest, TemplateCaptionsBreakIntoLinesThatFitTheButton) {
  adapter.apply(1.0);
  tab.resize(1600, 900);
  tab.show();
  for (const int width : {0, 83, 60, 140}) {
    for (const char* name : {"iEditorW1", "iEditorW2", "iEditorW3", "iEditorS6"}) {
      auto* button = qobject_cast<QPushButton*>(panel->control(name));
      ASSERT_NE(button, nullptr) << name;
      if (width > 0) button->resize(width, button->height());
      QApplication::processEvents();
      const QFontMetricsF metrics(button->font());
      const QStringList lines = button->text().split('\n');
      for (const QString& line : lines)
        if (line.contains(' ')) {
          EXPECT_LE(metrics.horizontalAdvance(line), button->width() - 8) << name << " \"" << line.toStdString() << "\"";
        }
      // Every word stays, in its order.
      EXPECT_EQ(lines.join(' '), button->toolTip()) << name;
    }
  }
  // The design's width breaks "Warm-up, loop, cool-down".
  EXPECT_TRUE(text("iEditorW1").contains('\n'));
}

// On a small window the page gives the panel's cells little width and a
// font whose widest caption ("+10s") fills the cell but 2 pixels each side:
// the buttons leave their captions that room, whatever padding the
// window's style gives buttons elsewhere.
TEST_F(SimplePanelTest, NarrowCellsLeaveTheCaptionTheCellsWidth) {
  qApp->setStyleSheet("QPushButton { border: 1px solid #41484F; border-radius: 4px; padding: 4px 10px; }");
  struct TResetStyle {
    ~TResetStyle() { qApp->setStyleSheet({}); }
  } resetStyle;
  adapter.apply(1.0);
  tab.resize(1024, 600);
  tab.show();
  const char* const names[] = {"btSEXXXL", "btSEWatt60", "btSEWattPlus10", "btSERPM100", "btSEBPMPlus5",
                               "btSEMinPlus10", "btSEMinMinus300", "btSEAdd"};
  for (const char* name : names) {
    auto* button = qobject_cast<QPushButton*>(panel->control(name));
    ASSERT_NE(button, nullptr) << name;
    button->setText("+10s");
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    button->resize(34, 26);
    QApplication::processEvents();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    EXPECT_GE(room.width(), QFontMetrics(font).horizontalAdvance("+10s")) << name << ": " << room.width();
  }
}

// The panels keep their dark ground in every style, and every text on
// them stays light: in the light style (black texts) as in the dark one,
// the controls the page layout moves onto the sequence panel too. The
// label of the active target kind is bold, the other not, and a click on
// it makes it the active one.
TEST_F(SimplePanelTest, TextsOnTheDarkPanelsStayLightInEveryStyle) {
  struct TResetStyle {
    ~TResetStyle() { qApp->setStyleSheet({}); }
  } resetStyle;
  QWidget* sequence = panel->control("pEditorSequence");
  QWidget* skip = page->control("cbEditorSkipFirstLeg");
  ASSERT_TRUE(sequence && skip);
  // The compact page's layout puts the skip boxes onto the sequence panel.
  skip->setParent(sequence);
  const auto colourOf = [](QWidget* widget) {
    widget->ensurePolished();
    return widget->palette().color(widget->foregroundRole()).name().toStdString();
  };
  const auto bold = [this](const char* name) { return panel->control(name)->font().bold(); };
  for (const char* style : {"QLabel, QCheckBox { color: #000000; }", "QLabel, QCheckBox { color: #FFFFFF; }"}) {
    SCOPED_TRACE(style);
    qApp->setStyleSheet(style);
    for (bool heartRate : {false, true}) {
      exercise->bpmErg = heartRate;
      panel->styleSimpleEditorLabels();
      for (QWidget* onPanel : {panel->control("pEditorSimple"), sequence})
        for (QWidget* text : onPanel->findChildren<QWidget*>())
          if (qobject_cast<QLabel*>(text) || qobject_cast<QCheckBox*>(text))
            EXPECT_EQ(colourOf(text), "#ffffff") << text->objectName().toStdString();
      EXPECT_EQ(bold("lSEBPM"), heartRate);
      EXPECT_EQ(bold("lSEFTPWatt"), !heartRate);
    }
  }
}

// A set skip box on the dark sequence panel shows its tick in every style:
// the box as drawn holds a colour that stands out from the box's own.
TEST_F(SimplePanelTest, ASetSkipBoxShowsItsTickOnTheDarkPanelInEveryStyle) {
  struct TResetStyle {
    ~TResetStyle() { qApp->setStyleSheet({}); }
  } resetStyle;
  QWidget* sequence = panel->control("pEditorSequence");
  auto* skip = qobject_cast<QCheckBox*>(page->control("cbEditorSkipFirstLeg"));
  ASSERT_TRUE(sequence && skip);
  skip->setParent(sequence);
  skip->setEnabled(true);
  skip->setChecked(true);
  skip->resize(150, 30);
  for (const char* style : {"QLabel, QCheckBox { color: #000000; }", "QLabel, QCheckBox { color: #FFFFFF; }"}) {
    SCOPED_TRACE(style);
    qApp->setStyleSheet(style);
    QStyleOptionButton option;
    option.initFrom(skip);
    const QRect mark = skip->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, skip);
    ASSERT_GT(mark.width(), 4);
    // Inside the box's frame: the most frequent colour is the box's, the
    // farthest from it the tick's.
    const QImage shot = skip->grab(mark.adjusted(2, 2, -2, -2)).toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
    ASSERT_FALSE(counts.empty());
    const QRgb box = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                       return a.second < b.second;
                     })->first;
    int tick = 0;
    for (const auto& [colour, count] : counts)
      if (std::abs(qGray(colour) - qGray(box)) > 80) tick += count;
    EXPECT_GT(tick, 3) << "the tick does not show on box " << QColor(box).name().toStdString();
  }
}

// The panel's buttons keep their own colours while they take clicks;
// disabled (the leg buttons without a leg to act on, the unit switch
// during a ride) they show the style's disabled face, greyed text and
// all, in either style, at the same size and with the same room for
// their caption.
TEST_F(SimplePanelTest, DisabledButtonsShowTheStylesDisabledFace) {
  struct TResetStyle {
    ~TResetStyle() { qApp->setStyleSheet({}); }
  } resetStyle;
  struct TFace {
    QColor fill, text;
  };
  const std::map<QString, TFace> faces{{"Dark", {QColor("#2A2B2C"), QColor("#6E6E6E")}},
                                       {"Light", {QColor("#F0F0F0"), QColor("#A0A0A0")}}};
  struct TLook {
    const char* name;
    QColor fill, text;  // enabled
  };
  const TLook looks[] = {{"btSEFTP2Watt", QColor("#000000"), QColor("#FFFFFF")},
                         {"btSEDelete", QColor("#D0D0D0"), QColor("#000000")},
                         {"btSEUp", QColor("#D0D0D0"), QColor("#000000")},
                         {"btSEDown", QColor("#D0D0D0"), QColor("#000000")},
                         {"btSEMinPlus60", QColor("#D0D0D0"), QColor("#000000")},
                         {"btSEXL", QColor("#F4B6B6"), QColor("#000000")},
                         {"iEditorW1", QColor("#D0D0D0"), QColor("#000000")}};
  const auto holds = [](const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == colour) return true;
    return false;
  };
  const auto contents = [](QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  };
  adapter.apply(1.0);
  tab.resize(1600, 900);
  tab.show();
  for (const char* style : {"Dark", "Light"}) {
    SCOPED_TRACE(style);
    QFile file(sourceDir() + "/styles/" + style + ".style");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    const TFace& face = faces.at(style);
    for (const TLook& look : looks) {
      SCOPED_TRACE(look.name);
      auto* button = qobject_cast<QPushButton*>(panel->control(look.name));
      ASSERT_NE(button, nullptr);
      button->show();
      ASSERT_FALSE(button->text().isEmpty());
      const QPoint inside(button->width() / 2, 2);  // inside the frame, above the caption
      button->setEnabled(true);
      QApplication::processEvents();
      const QImage enabled = button->grab().toImage();
      const QSize size = button->size();
      const QRect room = contents(button);
      button->setEnabled(false);
      QApplication::processEvents();
      const QImage disabled = button->grab().toImage();
      EXPECT_EQ(enabled.pixelColor(inside).name().toStdString(), look.fill.name().toStdString());
      EXPECT_TRUE(holds(enabled, look.text)) << "the enabled text is not " << look.text.name().toStdString();
      EXPECT_EQ(disabled.pixelColor(inside).name().toStdString(), face.fill.name().toStdString());
      EXPECT_TRUE(holds(disabled, face.text)) << "no greyed text";
      EXPECT_FALSE(holds(disabled, look.text)) << "the text keeps its enabled colour";
      EXPECT_EQ(button->size(), size);
      EXPECT_EQ(contents(button), room);
      button->setEnabled(true);
    }
  }
}

TEST(EditorSelectorTest, ChoicesFollowTheSportAndExitsKeepTheWorkout) {
  QWidget background;
  background.setObjectName("rBackground");
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  adapter.bindHost("rBackground", &background);
  std::vector<TNewWorkoutChoice> chosen;
  int cancelled = 0;
  TEditorSelectorHooks hooks;
  hooks.choose = [&](const TNewWorkoutChoice& c) { chosen.push_back(c); };
  hooks.cancel = [&] { ++cancelled; };
  TFEditorSelector selector(&background, store, adapter, std::move(hooks));
  selector.prepare("Rower");
  selector.translate();
  EXPECT_FALSE(selector.isBike);
  EXPECT_FALSE(store.visible("btEditorMixed"));
  EXPECT_FALSE(store.visible("btEditorBPM"));
  EXPECT_EQ(qobject_cast<QPushButton*>(selector.control("btEditorSIM"))->text(), "Resistance in Watt");
  selector.choiceClick(TNewWorkout::TChoice::bpm);
  EXPECT_TRUE(chosen.empty()) << "a hidden choice does nothing";
  selector.show();
  selector.choiceClick(TNewWorkout::TChoice::sim);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_FALSE(chosen[0].ratio);
  EXPECT_FALSE(chosen[0].simMode);
  EXPECT_FALSE(selector.visible());
  // The same dialog again for a bike sport: four choices, SIM on ratio.
  selector.prepare("");
  selector.translate();
  EXPECT_TRUE(store.visible("btEditorBPM"));
  EXPECT_FALSE(store.visible("rbERG_Ratio")) << "the toggle stays hidden";
  selector.myResizeTab(1600, 1000);
  EXPECT_FLOAT_EQ(store.width("pEditorSelector"), 1280);
  selector.show();
  selector.btEditorSelectorCancelClick();
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(chosen.size(), 1u);
  EXPECT_FALSE(selector.visible());
}

// The dialog in each shipped style: its panel takes the style's look (light
// in the light style, dark in the dark one, as the trainer and media
// questions), and the question and the choices' explanations stand out
// from it.
TEST(EditorSelectorTest, ThePanelTakesTheLookOfEachStyle) {
  auto luminance = [](QRgb rgb) {
    auto channel = [](int value) {
      const double c = value / 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
  };
  // The luminance of the most frequent colour where a control of the panel
  // shows, and its contrast with the colour farthest from it.
  auto look = [&luminance](QWidget* panel, QWidget* control) {
    const QImage shot = panel->grab(control == panel ? panel->rect() : control->geometry()).toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                              return a.second < b.second;
                            })->first;
    const double lb = luminance(background);
    double contrast = 1;
    for (const auto& [colour, count] : counts) {
      const double lc = luminance(colour);
      contrast = std::max(contrast, (std::max(lb, lc) + 0.05) / (std::min(lb, lc) + 0.05));
    }
    return std::pair{lb, contrast};
  };
  for (const char* style : {"Light", "Dark"}) {
    SCOPED_TRACE(style);
    QFile file(sourceDir() + "/styles/" + style + ".style");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    QWidget background;
    background.setObjectName("rBackground");
    background.resize(1600, 1000);
    TGeometryStore store;
    TGeometryAdapter adapter{store};
    adapter.bindHost("rBackground", &background);
    TEditorSelectorHooks hooks;
    hooks.commitLayout = [&adapter] { adapter.apply(1.0); };
    TFEditorSelector selector(&background, store, adapter, std::move(hooks));
    selector.prepare("");
    selector.translate();
    selector.myResizeTab(1600, 1000);
    selector.show();
    background.show();
    const bool light = QString(style) == "Light";
    QWidget* panel = selector.control("pEditorSelector");
    const double shade = look(panel, panel).first;
    EXPECT_EQ(shade > 0.5, light) << "panel luminance " << shade;
    for (const char* text : {"mEditorQuestion", "lEditorERG"})
      EXPECT_GE(look(panel, selector.control(text)).second, 4.5) << text;
  }
  qApp->setStyleSheet({});
}

}  // namespace
