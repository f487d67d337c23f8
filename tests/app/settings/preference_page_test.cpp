// The preferences page's rules: click boxes see the tick before the click,
// change boxes mark only with a sender, and each control writes its key by
// the configuration file's rules; the simple and the full mode.

#include "app/settings/preference_page.h"

#include "foundation/config_list.h"
#include "foundation/mlog.h"
#include "log_capture.h"

#include <gtest/gtest.h>

namespace {

// The block flag is real state: what setOpenMovieBlock stores, openMovieBlock returns. The other
// setters only append a line such as "hw 1" to calls, since a bool goes into the text as 1 or 0.
class TRecordingMediaCenter : public IMediaCenterSettings {
public:
  bool exists() const override { return true; }
  bool openMovieBlock() const override { return block; }
  bool openMovieBlockOSDefault() const override { return false; }
  void setOpenMovieBlock(bool on) override { block = on; }
  void setHardwareDecoding(bool on) override { calls << QString("hw %1").arg(on); }
  void setUseFFMPEGAudioPlayer(bool on) override { calls << QString("ffmpeg %1").arg(on); }
  void setInterpolation(bool on) override { calls << QString("interpolation %1").arg(on); }
  bool allowsOpenGLOrSDL() const override { return true; }
  bool block = false;
  QStringList calls;
};

// Builds a page whose ports all end in members of the fixture, so a test drives the page and then
// reads what it reported. The constructor loads nothing: a test calls load() before it relies on
// the page's state.
class PreferencePage : public ::testing::Test {
protected:
  PreferencePage() {
    TPreferencePorts p;
    p.configSaveEnabled = [this](int bit) { marks << bit; };
    p.save = [this] { ++saves; };
    p.finishedFormActivated = [this] { return activated; };
    p.showInfo = [this](const QString& text) { infos << text; };
    // Keeps only the code of the Yes answer (70 or 106 in these tests) and gives no answer back. A
    // test plays the answer itself afterwards, as untickAllFunctionalities() does for No.
    p.askQuestion = [this](const QString&, int yes, int) { questions << yes; };
    p.mediaCenter = &media;
    p.showDebugMenuItem = [this](bool shown) { debugItem = shown; };
    p.showConnectionLog = [this](bool shown) { connectionLog = shown; };
    p.menuShowTime = [this] { return menuTime; };
    p.setMenuShowTime = [this](bool on) { menuTime = on; };
    // The page counts riders from 1, the arrays from 0.
    p.autoPauseRider = [this](int rider) { return riders[rider - 1]; };
    p.groupSessionActive = [this] { return group; };
    p.setAutoPauseCheck = [this](int rider, bool check) { autoPause[rider - 1] = check; };
    p.h265ListExists = [] { return true; };
    p.showConnectionsFullModeControls = [this](bool full) { connectionsFull = full; };
    page = std::make_unique<TPreferencePage>(p);
    // The design rows the widgets give the boxes.
    float y = 10;
    // Gives the n-th box, counted from 0, the place 10 + 38 * n: 10, 48, 86 and so on.
    for (const TBoxDef& def : TPreferencePage::boxes()) {
      page->boxState(def.name).y = y;
      y += 38;
    }
  }
  // Clears the marks and saves that loading caused, so a test counts only its own actions. The
  // infos and questions stay, and a test that loads repeatedly has to clear them itself. The
  // activated flag rises only after the first load; a later load in the same test already runs
  // with it true.
  void load(const TConfigList& config = {}) {
    page->load(config, start);
    marks.clear();
    saves = 0;
    activated = true;
  }
  // Starts from an empty list, so a key found in the result was written by this very call.
  TConfigList keys() const {
    TConfigList config;
    page->storeKeys(config);
    return config;
  }

  LogCapture log;
  TRecordingMediaCenter media;
  TPreferenceStart start;
  std::unique_ptr<TPreferencePage> page;
  QList<int> marks;
  int saves = 0;
  bool activated = false;
  QStringList infos;
  QList<int> questions;
  bool debugItem = false, connectionLog = false, menuTime = false, group = false,
       connectionsFull = false;
  std::array<TAutoPauseRider, 2> riders{};
  std::array<bool, 2> autoPause{true, true};
};

TEST_F(PreferencePage, EveryKeyReadsBackIntoTheSameControlState) {
  load();
  // Each box the other way round, every choice away from its default (phone
  // mode ticks the media info box at start, so it stays off).
  for (const TBoxDef& def : TPreferencePage::boxes())
    if (def.name != "cbWizardActiveAllFunctionalities" && def.name != "cbConfigPhoneMode")
      page->boxState(def.name).tick ^= true;
  // Set outright, so the value to compare is known whatever the loop left. The player chosen
  // below, index 1, leaves this box enabled and its tick alone.
  page->boxState("cbConfigVideoFullscreenWithOverlay").tick = false;
  page->choose("cbConfigUnits", 1, true);
  page->choose("cbConfigVideoChecks", 6, true);
  page->choose("cbConfigBLEWait", 4, true);
  page->choose("cbConfigVideoPlayer", 1, true);
  const TConfigList stored = keys();
  // With empty ports and default start values, the second page can take its state only from the
  // stored list.
  TPreferencePage again(TPreferencePorts{});
  TPreferenceStart s;
  again.load(stored, s);
  for (const TBoxDef& def : TPreferencePage::boxes()) {
    // Kept in the start file or by the media center, not the main file.
    if (def.name == "cbConfigDeactivateLogging" || def.name == "cbConfigVideoBlockMode" ||
        def.name == "cbWizardActiveAllFunctionalities")
      continue;
    EXPECT_EQ(again.tick(def.name), page->tick(def.name)) << def.name.toStdString();
  }
  for (const char* choice : {"cbConfigUnits", "cbConfigVideoChecks", "cbConfigBLEWait", "cbConfigVideoPlayer"})
    EXPECT_EQ(again.choice(choice).index, page->choice(choice).index) << choice;
  // Choice 6 is "10/30": loading must also split the text into its steps, not just find the index
  // again.
  EXPECT_EQ(again.nextVideoCheckStep, 30);
}

TEST_F(PreferencePage, DefaultsWriteNoKeyWhereTheFileSaysSo) {
  load();
  const TConfigList stored = keys();
  for (const char* key : {"Units", "VideoSpeedCheck", "TCXByMail", "AskForStop", "ShowTime",
                          "VideoH265", "SmallUpdates", "ShowAllControls", "ShowVideos2",
                          "ShowEditor2", "FullScreen", "UseVulkan", "TrainingDisplay",
                          "DeactivateNewAutoPause", "ShowCompressedView", "FFMPEGAudioPlayer"})
    EXPECT_EQ(stored.getStringValue(key, "<none>", true), "<none>") << key;
  // The player is the exception: its key is written even at the default.
  EXPECT_EQ(stored.getStringValue("VideoPlayer", "", false), "Standard+");
  EXPECT_EQ(page->startLoggingConfig(), "");
}

TEST_F(PreferencePage, LoggingChoiceSwitchesTheLevelsAndMarksTheStartFile) {
  load();
  page->choose("cbConfigLogging", 1, true);  // "no logging (0000)"
  EXPECT_FALSE(debugItem);
  EXPECT_FALSE(connectionLog);
  // The logging choice marks bit 2, while the boxes clicked in the other tests mark bit 1.
  EXPECT_EQ(marks, QList<int>{2});
  EXPECT_EQ(page->startLoggingConfig(), "0000");
  EXPECT_EQ(mlog::infoLevel, 0);
  page->choose("cbConfigLogging", 5, true);  // "full logging (2121)"
  EXPECT_TRUE(debugItem);
  EXPECT_TRUE(connectionLog);
  page->choose("cbConfigLogging", 0, true);
  EXPECT_EQ(page->startLoggingConfig(), "");
  // The levels belong to mlog, not to the fixture, and outlive this test. Without this line the
  // following tests would run at the levels chosen above.
  mlog::setLoggingConfig("1010");
}

TEST_F(PreferencePage, VideoPlayerMessagesAndTheOverlayBox) {
  struct TCase {
    int from, to;
    bool overlayTicked;
    int infos;
    bool twoLines, overlayAfter, overlayEnabled;
  };
  // Players 0 and 1 are the Standard ones, 2 and 3 OpenGL and SDL. Only a change between the two
  // groups gives a message, with its second line only if the overlay was ticked. Going to 2 or 3
  // unticks and disables the overlay box; coming back from 2 enables and ticks it, even though it
  // was stored unticked.
  for (const TCase& c : {TCase{0, 1, true, 0, false, true, true},   // Standard+ -> Standard-
                         TCase{1, 0, true, 0, false, true, true},
                         TCase{0, 2, true, 1, true, false, false},  // OpenGL with the overlay
                         TCase{0, 3, false, 1, false, false, false},
                         TCase{2, 0, false, 1, false, true, true}}) {
    SCOPED_TRACE(QString("%1 -> %2").arg(c.from).arg(c.to).toStdString());
    TConfigList config;
    config.storeStringValue("VideoPlayer", QStringList{"Standard+", "Standard-", "OpenGL", "SDL"}[c.from]);
    config.storeBooleanValue("VideoFullscreenWithOverlay", c.overlayTicked);
    load(config);
    // load() leaves infos alone, so messages of the case before would otherwise be counted here.
    infos.clear();
    page->choose("cbConfigVideoPlayer", c.to, true);
    // Has to stop the test on a mismatch, because infos[0] below needs an entry.
    ASSERT_EQ(infos.size(), c.infos);
    if (c.infos) {
      EXPECT_EQ(infos[0].contains("|Info: OpenGL- and SDL-Video-Player"), c.twoLines);
      EXPECT_TRUE(infos[0].startsWith("Please restart the app to apply this change."));
    }
    EXPECT_EQ(page->tick("cbConfigVideoFullscreenWithOverlay"), c.overlayAfter);
    EXPECT_EQ(page->box("cbConfigVideoFullscreenWithOverlay").enabled, c.overlayEnabled);
    EXPECT_GE(saves, 1);
  }
}

TEST_F(PreferencePage, ShowTimeTwiceBringsTheClockBackAndKeepsTheMark) {
  load();
  page->userClick("cbConfigShowTime");
  EXPECT_TRUE(menuTime);
  page->userClick("cbConfigShowTime");
  EXPECT_FALSE(menuTime);
  // The second click restores the first state but does not take the mark back; it adds another.
  EXPECT_EQ(marks, (QList<int>{1, 1}));
}

TEST_F(PreferencePage, VideoChecksTakeTheirStepsAndAnUnknownValueKeepsTheDefault) {
  load();
  page->choose("cbConfigVideoChecks", 6, true);  // "10/30"
  EXPECT_EQ(page->firstVideoCheckStep, 10);
  EXPECT_EQ(page->nextVideoCheckStep, 30);
  EXPECT_EQ(keys().getStringValue("VideoSpeedCheck", "", false), "10/30");
  TConfigList config;
  config.storeStringValue("VideoSpeedCheck", "7/7");
  load(config);
  // "7/7" is none of the choices, so nothing is selected.
  EXPECT_EQ(page->choice("cbConfigVideoChecks").index, -1);
  // The same page held 10 and 30 a moment ago: loading has to put the steps back to 20/20, not
  // leave them as they were.
  EXPECT_EQ(page->firstVideoCheckStep, 20);
  EXPECT_EQ(page->nextVideoCheckStep, 20);
  // With no choice selected no key is written, so the unknown value is gone from the file after
  // the next store.
  EXPECT_EQ(keys().getStringValue("VideoSpeedCheck", "<none>", true), "<none>");
}

TEST_F(PreferencePage, AutoPauseFollowsTheDeactivateTickAfterTheClick) {
  struct TCase {
    const char* box;
    bool deactivatedBefore;
    QString sport;
    bool group;
    bool expected;
  };
  // The tick after the click decides. In the first case the box goes from off to on, so auto pause
  // ends false; in the second from on to off, so it ends true. "Run" or a group session keeps it
  // false even then.
  for (const TCase& c : {TCase{"cbConfigDeactivateNewAutoPause", false, "Bike", false, false},
                         TCase{"cbConfigDeactivateNewAutoPause", true, "Bike", false, true},
                         TCase{"cbConfigDeactivateNewAutoPause", true, "Run", false, false},
                         TCase{"cbConfigDeactivateNewAutoPause", true, "Bike", true, false},
                         // A click on the compressed view keeps the deactivate tick.
                         TCase{"cbConfigShowCompressedView", true, "Bike", false, false},
                         TCase{"cbConfigShowCompressedView", false, "Bike", false, true}}) {
    SCOPED_TRACE(std::string(c.box) + " " + c.sport.toStdString());
    TConfigList config;
    config.storeBooleanValue("DeactivateNewAutoPause", c.deactivatedBefore);
    load(config);
    riders[0] = {true, true, true, c.sport};
    riders[1] = {false, true, true, c.sport};  // rider 2 rides no training
    group = c.group;
    // Rider 1 starts at the opposite of what is expected, so only a call of the port can make the
    // check pass. Rider 2 starts true and must not be touched.
    autoPause = {!c.expected, true};
    page->userClick(c.box);
    EXPECT_EQ(autoPause[0], c.expected);
    EXPECT_TRUE(autoPause[1]);
    EXPECT_EQ(marks, QList<int>{1});
  }
}

// A click box's mark stores the page's keys at once (the ride's tabs and
// the start page read them before any save): they carry the tick the click
// gave, not the one before it.
TEST_F(PreferencePage, AClickBoxsMarkStoresItsNewTick) {
  struct TCase {
    const char* box;
    const char* key;
    QString after;  // the key after one click; empty: no key
  };
  // The first two boxes are off by default, so one click writes "true"; the editor box is on by
  // default, so one click writes "false".
  for (const TCase& c : {TCase{"cbConfigShowCompressedView", "ShowCompressedView", "true"},
                         TCase{"cbConfigDeactivateNewAutoPause", "DeactivateNewAutoPause", "true"},
                         TCase{"cbConfigShowEditor", "ShowEditor2", "false"}}) {
    SCOPED_TRACE(c.box);
    load();
    TConfigList stored;
    QList<int> storedAt;
    // Wired after load(), so only clicks reach it. It stores from inside the mark, which shows the
    // tick the page holds at that moment.
    page->wiredPorts().configSaveEnabled = [&](int bit) {
      storedAt << bit;
      page->storeKeys(stored);
    };
    // The next case's load marks nothing into this one's list.
    struct TForget {
      TPreferencePage& page;
      // The port refers to the local lists. As forget is declared after them it is destroyed
      // first, so the port never outlives what it writes to.
      ~TForget() { page.wiredPorts().configSaveEnabled = {}; }
    } forget{*page};
    page->userClick(c.box);
    EXPECT_EQ(storedAt, QList<int>{1});
    EXPECT_EQ(stored.getStringValue(c.key, QString(), false), c.after);
    // A second click takes the key back to the default.
    page->userClick(c.box);
    // The list still holds the key from the first click, so storing a default has to remove the
    // key; merely not writing it would leave the old value.
    EXPECT_EQ(stored.getStringValue(c.key, QString(), false), QString());
  }
}

TEST_F(PreferencePage, ChangeBoxesMarkOnlyWithASender) {
  load();
  // The page counts as activated here, so the missing mark comes from the change being made by
  // code.
  page->setTick("cbConfigDownloadInThread", false);  // code
  EXPECT_TRUE(marks.isEmpty());
  page->userClick("cbConfigDownloadInThread");
  EXPECT_EQ(marks, QList<int>{1});
  // A user's slow-hardware change is kept (it is written from the tick).
  page->userClick("cbConfigSlowHardware");
  EXPECT_EQ(marks, (QList<int>{1, 1}));
  EXPECT_TRUE(keys().getBooleanValue("SlowHardware", false));
}

TEST_F(PreferencePage, UntickingH265AsksToDeleteTheDownloads) {
  load();
  page->userClick("cbConfigVideoH265");
  EXPECT_EQ(questions, QList<int>{106});
  // The box is ticked by default and then writes no key; only the unticked state appears in the
  // file.
  EXPECT_EQ(keys().getStringValue("VideoH265", "", false), "false");
  page->userClick("cbConfigVideoH265");
  EXPECT_EQ(questions, QList<int>{106});
}

TEST_F(PreferencePage, FullModeShowsItsControlsBeforeTheAnswerAndNoHidesThem) {
  load();
  EXPECT_FALSE(page->box("cbConfigSlowHardware").visible);
  EXPECT_FALSE(page->choice("cbConfigLogging").visible);
  page->userClick("cbWizardActiveAllFunctionalities");
  EXPECT_EQ(questions, QList<int>{70});
  // Nobody has answered question 70 yet: the controls, the key and the save below do not wait for
  // the Yes.
  EXPECT_TRUE(page->box("cbConfigSlowHardware").visible);
  EXPECT_TRUE(page->choice("cbConfigLogging").visible);
  EXPECT_TRUE(page->choice("cbConfigStyles").visible);
  EXPECT_TRUE(connectionsFull);
  // 512 here and 398 after the No are not on the fixture's rows of 10 + 38 * n, so the page itself
  // moves the box with the mode.
  EXPECT_EQ(page->box("cbConfigDeactivateNewAutoPause").y, 512);
  EXPECT_TRUE(keys().getBooleanValue("ActiveAllFunctionalities2", false));
  EXPECT_GE(saves, 1);
  // Answer No.
  page->untickAllFunctionalities();
  EXPECT_FALSE(page->box("cbConfigSlowHardware").visible);
  EXPECT_FALSE(page->choice("cbConfigLogging").visible);
  EXPECT_EQ(page->box("cbConfigDeactivateNewAutoPause").y, 398);
  // The fallback is true, so a missing key would fail: leaving the full mode must write "false"
  // outright.
  EXPECT_FALSE(keys().getBooleanValue("ActiveAllFunctionalities2", true));
}

TEST_F(PreferencePage, LeavingFullModeAsksNothingAndAStoredFullModeNeedsNoQuestion) {
  TConfigList config;
  config.storeBooleanValue("ActiveAllFunctionalities2", true);
  load(config);
  EXPECT_TRUE(page->box("cbConfigSlowHardware").visible);
  // load() does not clear the questions, so this covers the loading itself.
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_EQ(saves, 0);
  page->userClick("cbWizardActiveAllFunctionalities");
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_FALSE(page->box("cbConfigSlowHardware").visible);
  EXPECT_FALSE(keys().getBooleanValue("ActiveAllFunctionalities2", true));
  EXPECT_GE(saves, 1);
}

}  // namespace
