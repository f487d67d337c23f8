// The audio page over the simulated microphone backend: the output list and
// its default mark, the alarm switch, and the microphone's states with the
// status texts they show, its failures, source and volume.

#include "fake_av_player.h"
#include "media/audio_controls.h"
#include "media/media_center.h"
#include "platform/audio/sim_mic_backend.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Plays the program around the page: each port reads or writes one of these fields, and the tests
// check them. The page is built over *mic, so it must go before the microphone does; it is
// declared last for that reason, and fresh() and TearDown() keep the same order.
struct AudioControlsFixture : ::testing::Test {
  std::unique_ptr<TSimMicBackend> mic = std::make_unique<TSimMicBackend>();
  QStringList names{"Speakers", "Headphones", "HDMI"};
  // -1 stands for the system's default output, other values are positions in names.
  int device = -1;
  // 0 is a player not created yet, 1 one that is ready, 2 one whose creation failed. The
  // checkForPlayerVideo port moves it to 2, so starting a test from 0 plays a failed creation.
  int playerState = 1;
  std::vector<int> devicesSet;
  std::map<QString, bool> stored;
  int saves = 0, changes = 0, alarmSounds = 0;
  bool itemShown = false, itemOn = false;
  QStringList statuses, errors;
  std::unique_ptr<TAudioControls> page;

  // A new backend; the page over the old one goes first.
  void fresh() {
    page.reset();
    mic = std::make_unique<TSimMicBackend>();
  }
  void TearDown() override { page.reset(); }
  // Sets the lists of the first backend only. One made later by fresh() has the simulator's own
  // lists, so tests that call it must not count on these names.
  void SetUp() override {
    mic->outputs = {{"Speakers", false}, {"Headphones", true}, {"HDMI", false}};
    mic->sources = {{"Line in", false}, {"Headset", true}, {"Webcam", false}};
  }
  // Replaces the page, so a reference from an earlier call is no longer valid. The ports look at
  // the fixture's fields when they are called, which lets a test change device or playerState
  // after the page is made.
  TAudioControls& make() {
    TAudioControls::TPorts ports;
    ports.audioDeviceNames = [this] { return names; };
    ports.audioDevice = [this] { return device; };
    ports.setAudioDevice = [this](int nr) { devicesSet.push_back(nr); };
    ports.videoPlayerState = [this] { return playerState; };
    ports.checkForPlayerVideo = [this] { return playerState = 2; };
    ports.initAlarmSound = [this] { ++alarmSounds; };
    ports.storeBool = [this](const QString& key, bool value) { stored[key] = value; };
    ports.configChanged = [this] { ++changes; };
    ports.saveConfig = [this] { ++saves; };
    ports.showError = [this](const QString& text) { errors << text; };
    ports.showMicroItem = [this](bool shown) { itemShown = shown; };
    ports.microItemOn = [this](bool on) { itemOn = on; };
    // Notes a status only when it differs from the last one, so repeated notices do not lengthen
    // the list. It reads through page, which is assigned after the constructor returns, so the
    // port must not be called during construction.
    ports.changed = [this] {
      if (statuses.isEmpty() || statuses.back() != page->microStatus) statuses << page->microStatus;
    };
    page = std::make_unique<TAudioControls>(*mic, ports);
    return *page;
  }
};

TEST_F(AudioControlsFixture, OutputListMarksTheSystemDefaultAndSelectsTheDeviceInUse) {
  // With -1 in use the selection falls on the marked default, position 1; otherwise on the device
  // itself. The star stays with Headphones in all three cases.
  struct TCase {
    int inUse;
    int selected;
  } cases[] = {{-1, 1}, {0, 0}, {2, 2}};
  for (const TCase& c : cases) {
    device = c.inUse;
    TAudioControls& p = make();
    p.btConfigAudioDeviceRefreshClick();
    EXPECT_EQ(p.audioDevices, QStringList({"Speakers", "Headphones *", "HDMI"})) << c.inUse;
    EXPECT_EQ(p.audioDeviceIndex, c.selected) << c.inUse;
  }
  // No device marked: the first counts as the default.
  mic->outputs = {{"Speakers", false}, {"Headphones", false}, {"HDMI", false}};
  device = -1;
  make().btConfigAudioDeviceRefreshClick();
  EXPECT_EQ(page->audioDevices.first(), "Speakers *");
  EXPECT_EQ(page->audioDeviceIndex, 0);
}

TEST_F(AudioControlsFixture, OutputChosenBeforeAnyMusicIsStoredAndTakenAtTheNextPlay) {
  // The real media center: player 1 has not played, so it keeps the system
  // default for now; the list shows the choice and still marks the default.
  QString storedOutput;
  // One run of the program with its own center and page; only storedOutput lasts from one run to
  // the next. A negative choose picks nothing, so the output has to come from the configured name.
  auto run = [&](const QString& configured, int choose, int expectedDevice) {
    TMediaCenterDeps deps;
    deps.createPlayer = [](const QString& name) { return std::make_unique<TFakeAVPlayer>(name); };
    deps.audioDeviceNames = [this] { return names; };
    // The stored name links the two sides: the page writes it through storeString, and the center
    // gets it here.
    deps.storedAudioDevice = [&storedOutput] { return storedOutput; };
    TMyMediaCenter center(deps, false, false, "Standard+");
    TAudioControls::TPorts ports;
    ports.audioDeviceNames = [&center] { return center.getAudioDeviceNameList(); };
    ports.audioDevice = [&center] { return center.getAudioDevice(); };
    ports.setAudioDevice = [&center](int nr) { center.setAudioDevice(nr); };
    ports.videoPlayerState = [&center] { return center.videoPlayerState(); };
    ports.checkForPlayerVideo = [&center] { return center.checkForPlayerVideo(); };
    ports.storeString = [&storedOutput](const QString& key, const QString& value) {
      if (key == "AudioDevice") storedOutput = value;
    };
    ports.saveConfig = [this] { ++saves; };
    TAudioControls p(*mic, ports);
    p.init(false, false, configured);
    p.btConfigAudioDeviceRefreshClick();
    if (choose >= 0) p.cbConfigAudioDeviceChange(choose);
    // The player still reports the default, while the list already shows position 2 as selected.
    // The star marks the system's default and does not follow the choice.
    EXPECT_EQ(center.getAudioDevice(), -1);
    EXPECT_EQ(p.audioDeviceIndex, 2);
    EXPECT_EQ(p.audioDevices[1], "Headphones *");
    // The next play opens on the chosen output, which the list then shows as in use.
    center.setVideoFileWithStart("/m/song.mp3.###", 0);
    center.playVideo();
    EXPECT_EQ(center.getAudioDevice(), expectedDevice);
    p.btConfigAudioDeviceRefreshClick();
    EXPECT_EQ(p.audioDeviceIndex, expectedDevice);
  };
  run({}, 2, 2);
  EXPECT_EQ(storedOutput, "HDMI");
  // Checked before the second run, which makes no choice of its own.
  EXPECT_EQ(saves, 1) << "saved at once";
  run(storedOutput, -1, 2);  // the next start of the program
}

TEST_F(AudioControlsFixture, OutputChoiceNeedsAPlayerAndTakesTheMicrophoneAlong) {
  playerState = 0;  // creating it fails
  TAudioControls& p = make();
  // The first choice finds state 0, tries to create the player, gets 2 back and reports the error
  // once. The second finds 2 and does nothing, so the error count stays at 1.
  p.init(false, true);
  p.cbConfigAudioDeviceChange(2);
  EXPECT_TRUE(devicesSet.empty());
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Can't load Audio-/Video-Player"));
  p.cbConfigAudioDeviceChange(2);  // failed for good: nothing at all
  EXPECT_EQ(errors.size(), 1);

  playerState = 1;
  // The port only records the number it is given, so the device in use is set by hand to what a
  // real player would report.
  device = 2;
  // Drops the calls made by init(), so that an "init 2" found below belongs to this choice.
  mic->calls.clear();
  p.cbConfigAudioDeviceChange(2);
  EXPECT_EQ(devicesSet, std::vector<int>({2}));
  EXPECT_TRUE(mic->calls.contains("init 2")) << mic->calls.join(", ").toStdString();
  EXPECT_EQ(mic->outputDevice(), 2);
}

TEST_F(AudioControlsFixture, AlarmSwitchIsStoredAndSavedAtOnce) {
  TAudioControls& p = make();
  p.init(false, false);
  p.btPlayerAlarmClick(false);  // without sender: ignored
  EXPECT_FALSE(p.alarmOn);
  EXPECT_TRUE(stored.empty());
  // The argument tells only whether there is a sender; each accepted click flips the switch. So
  // the second click turns it off again and saves once more, but loads no sound.
  p.btPlayerAlarmClick(true);
  EXPECT_TRUE(p.alarmOn);
  EXPECT_TRUE(stored["AlarmOn"]);
  EXPECT_EQ(alarmSounds, 1);
  EXPECT_EQ(saves, 1);
  p.btPlayerAlarmClick(true);
  EXPECT_FALSE(stored["AlarmOn"]);
  EXPECT_EQ(alarmSounds, 1) << "the sound is loaded when the alarm comes on";
  EXPECT_EQ(saves, 2);
}

TEST_F(AudioControlsFixture, MicrophoneGoesThroughItsStatusTexts) {
  TAudioControls& p = make();
  p.init(false, true);
  EXPECT_TRUE(itemShown);
  EXPECT_EQ(p.microStatus, "Initialized recording device");
  EXPECT_FALSE(mic->recording()) << "the probe frees the recording";
  p.btMicroClick(false);
  EXPECT_TRUE(p.playMicro);
  EXPECT_TRUE(itemOn);
  EXPECT_TRUE(mic->recording());
  EXPECT_TRUE(mic->playing());
  p.btMicroClick(false);
  EXPECT_FALSE(mic->recording());
  EXPECT_FALSE(mic->playing());
  EXPECT_FALSE(itemOn);
  // The exact list also proves the order: the attempt is shown before the microphone is on, and
  // each status appears once.
  EXPECT_EQ(statuses, QStringList({"Initialized recording device", "try to start Micro", "Micro on",
                                   "Micro off"}));
  // Not allowed: the deactivation text, the item gone.
  p.cbConfigMicroEnabledChange(false, true);
  EXPECT_FALSE(itemShown);
  EXPECT_FALSE(stored["MicroEnabled"]);
  p.initMicroBass();
  EXPECT_EQ(p.microStatus, "Micro is deactivated by config");
}

TEST_F(AudioControlsFixture, BackendFailuresShowTheirTextAndHideTheItem) {
  struct TCase {
    // Breaks one thing in a new backend, before init() tries it out. A missing library or a failed
    // start of it also unticks the setting; a failure in the recording part leaves it ticked.
    void (*spoil)(TSimMicBackend&);
    const char* status;
    bool staysTicked;
  } cases[] = {
      {[](TSimMicBackend& m) { m.libraryPresent = false; }, "Can´t find bass-library", false},
      {[](TSimMicBackend& m) { m.failInit = true; }, "Can´t initialize bass-library", false},
      {[](TSimMicBackend& m) { m.failRecordInit = true; }, "Can´t initialize bass-record", true},
      {[](TSimMicBackend& m) { m.failRecordStart = true; }, "Can´t initialize recording device",
       true},
      {[](TSimMicBackend& m) { m.sources.clear(); }, "Can´t initialize bass-record", true},
  };
  for (const TCase& c : cases) {
    fresh();
    c.spoil(*mic);
    TAudioControls& p = make();
    p.init(false, true);
    EXPECT_EQ(p.microStatus, QString::fromUtf8(c.status));
    EXPECT_FALSE(itemShown) << c.status;
    EXPECT_EQ(p.microEnabled, c.staysTicked) << c.status;
    // A click after the failure must not bring up any sound.
    p.btMicroClick(false);
    EXPECT_FALSE(mic->playing()) << c.status;
  }
}

TEST_F(AudioControlsFixture, SwitchingOnWithAFailingDeviceIsNeverShownAsOn) {
  TAudioControls& p = make();
  p.init(false, true);
  // Set after a good init(), so the failure strikes only when the microphone is switched on.
  mic->failRecordStart = true;
  p.btMicroClick(false);
  EXPECT_FALSE(p.playMicro);
  EXPECT_FALSE(itemOn);
  EXPECT_EQ(p.microStatus, "Can´t initialize recording device");
}

TEST_F(AudioControlsFixture, VolumeFromTheInputAndAZeroInputAtHalf) {
  struct TCase {
    // An input at 0 is raised to half, slider 50 and volume 0.5; others are taken over, 0.73 as
    // 73. An applied value of -1 means the volume is not checked.
    double reported;
    int slider;
    double applied;
  } cases[] = {{0.0, 50, 0.5}, {0.73, 73, -1}, {1.0, 100, -1}};
  for (const TCase& c : cases) {
    fresh();
    mic->reportedVolume = c.reported;
    TAudioControls& p = make();
    p.init(false, true);
    EXPECT_EQ(p.microVolume, c.slider) << c.reported;
    if (c.applied >= 0) {
      EXPECT_DOUBLE_EQ(mic->inputVolume(), c.applied);
    }
  }
  // The page left by the last case, with its slider at 100. One step down gives 99 and 0.99; of
  // the three steps up only the first has an effect.
  TAudioControls& p = *page;
  p.btConfigMicroMinusClick();
  EXPECT_EQ(p.microVolume, 99);
  EXPECT_DOUBLE_EQ(mic->inputVolume(), 0.99);
  for (int i = 0; i < 3; ++i) p.btConfigMicroPlusClick();
  EXPECT_EQ(p.microVolume, 100) << "the slider ends at 100";
}

TEST_F(AudioControlsFixture, AnotherSourceIsKeptByReInitAndTheDefaultCarriesAStar) {
  TAudioControls& p = make();
  p.init(false, true);
  EXPECT_EQ(p.microSources, QStringList({"Line in", "Headset*", "Webcam"}));
  EXPECT_EQ(p.microSourceIndex, 1);
  p.btMicroClick(false);
  p.cbConfigMicroSourceChange(2, true);
  EXPECT_TRUE(p.playMicro) << "the microphone comes back on";
  EXPECT_EQ(mic->recordingSource(), 2);
  // Setting up again would otherwise be expected to return to the default at position 1; the
  // source chosen by hand stays, and the star remains on the default.
  p.btConfigInitMicroClick();
  EXPECT_EQ(p.microSourceIndex, 2);
  EXPECT_EQ(p.microSources[1], "Headset*");
}

TEST_F(AudioControlsFixture, OnWithNoSourceSelectedRecordsFromTheFirst) {
  TAudioControls& p = make();
  p.init(false, true);
  // No selection. Recording then starts from position 0, "Line in", not from the default "Headset"
  // at position 1. The calls are cleared because init() has made some of its own.
  p.microSourceIndex = -1;
  mic->calls.clear();
  p.btMicroClick(false);
  EXPECT_TRUE(mic->calls.contains("recordInit 0")) << mic->calls.join(", ").toStdString();
  EXPECT_EQ(p.microStatus, "Micro on");
}

TEST_F(AudioControlsFixture, TheWindowsCloseAndTheUntickSwitchItOff) {
  for (bool byClose : {true, false}) {
    fresh();
    TAudioControls& p = make();
    p.init(false, true);
    p.btMicroClick(false);
    // Without sound running here, the checks for silence below would prove nothing.
    ASSERT_TRUE(mic->playing());
    if (byClose) {
      p.formClose();
    } else {
      p.cbConfigMicroEnabledChange(false, true);
    }
    EXPECT_FALSE(p.playMicro) << byClose;
    EXPECT_FALSE(itemOn) << byClose;
    EXPECT_FALSE(mic->playing()) << byClose;
    EXPECT_FALSE(mic->recording()) << byClose;
  }
}

TEST_F(AudioControlsFixture, RecordedSoundReachesTheSpeakersAtTheSliderVolume) {
  TAudioControls& p = make();
  p.init(false, true);
  const int16_t before[] = {1000, -1000};
  // Were these two kept, they would be heard ahead of the spoken ones.
  mic->deliver(before, 2);  // not recording yet: dropped
  p.tbConfigMicroVolumeChange(50, true);
  p.btMicroClick(false);
  const int16_t spoken[] = {1000, -2000, 30000, -32768};
  mic->deliver(spoken, 4);
  // Filled with ones so that the zeros at the end show the unused places being cleared. Only four
  // samples are there for six places, each at half: 1000 gives 500, -32768 gives -16384.
  int16_t heard[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(mic->hear(heard, 6), 4u);
  EXPECT_EQ(std::vector<int16_t>(heard, heard + 6),
            std::vector<int16_t>({500, -1000, 15000, -16384, 0, 0}));
}

}  // namespace
