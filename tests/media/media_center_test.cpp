// The media center's rules over players that play nothing: units, the
// ".###" marker, the route video's speed filter, music mode and the sound
// device, and the duration measuring with its deletion of broken downloads.

#include "fake_av_player.h"
#include "media/media_center.h"
#include "media/media_duration.h"
#include "test_media.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>

#include <gtest/gtest.h>

namespace {

// Stores what it is given and plays nothing; time does not run on by itself, so a test can compare
// exact values.
class TFakePlatformPlayer : public IPlatformMediaPlayer {
public:
  QString file;
  bool playing = false;
  int64_t time = 0, length = 0;
  double volume = 1;
  void setFileName(const QString& value) override { file = value; }
  QString fileName() const override { return file; }
  bool hasMedia() const override { return !file.isEmpty(); }
  void play() override { playing = true; }
  void stop() override { playing = false; }
  void clear() override {
    file.clear();
    playing = false;
  }
  int64_t currentTime() const override { return time; }
  void setCurrentTime(int64_t value) override { time = value; }
  int64_t duration() const override { return length; }
  void setVolume(double value) override { volume = value; }
  TState state() const override {
    // The file name is looked at first, so without one the state is Unavailable whatever the
    // playing flag says.
    return file.isEmpty() ? TState::Unavailable : playing ? TState::Playing : TState::Stopped;
  }
};

// Builds a media center over fake players. The two vectors borrow pointers to players whose
// ownership goes to the center, in the order of creation. make does not empty them, so after a
// second make the earlier entries must not be used; image and video ask the current center
// instead.
struct MediaCenterFixture : ::testing::Test {
  std::vector<TFakeAVPlayer*> players;
  std::vector<TFakePlatformPlayer*> platform;
  QTemporaryDir root;
  std::unique_ptr<TMyMediaCenter> center;
  // Reaches the center through a callback, so a test sets it before it calls make.
  QString storedDevice;  // "AudioDevice" of an earlier run

  // FFmpeg audio starts off, the setting in which an mp3 can go to the platform player.
  void SetUp() override { make(false); }
  void make(bool ffmpegAudio) {
    TMediaCenterDeps deps;
    deps.createPlayer = [this](const QString& name) {
      auto player = std::make_unique<TFakeAVPlayer>(name);
      players.push_back(player.get());
      return player;
    };
    deps.createPlatformPlayer = [this] {
      auto player = std::make_unique<TFakePlatformPlayer>();
      platform.push_back(player.get());
      return player;
    };
    deps.audioDeviceNames = [] { return QStringList{"Speakers", "Headphones"}; };
    deps.storedAudioDevice = [this] { return storedDevice; };
    deps.processorCount = 8;
    // The temporary folder serves as the program's folder, so the deletion tests touch only files
    // they made.
    deps.appPathRef = root.path() + "/";
    center = std::make_unique<TMyMediaCenter>(deps, true, ffmpegAudio, "Standard+");
  }
  // The downcast holds because createPlayer makes nothing but TFakeAVPlayer.
  TFakeAVPlayer* image() { return static_cast<TFakeAVPlayer*>(center->imagePlayer()); }
  TFakeAVPlayer* video() { return static_cast<TFakeAVPlayer*>(center->videoPlayer()); }
};

TEST_F(MediaCenterFixture, MarkerIsKeptInTheNameButStrippedBeforeOpening) {
  center->setVideoFileWithStart("/m/clip.mp4.###", 25'000'000);
  EXPECT_EQ(center->getVideoFile(), "/m/clip.mp4.###");
  EXPECT_EQ(video()->startTime, 2'500'000);  // 100 ns -> microseconds
  center->playVideo();
  EXPECT_EQ(video()->opened, "/m/clip.mp4");
  // Only the first marker is removed, so a second one at the end survives.
  EXPECT_EQ(stripMediaMarker("a.###b.###"), "ab.###");
}

TEST_F(MediaCenterFixture, ImageTimeIsInTheVideosOwnTimeLine) {
  center->checkForPlayerImage();
  EXPECT_TRUE(image()->disableAudio);
  EXPECT_EQ(image()->threads, 4);  // eight processors
  // The factor stretches the film: 30 s on the player's clock are 30 / 1.5 = 20 s of the video
  // itself, or 200'000'000 units of 100 ns. getImageCurrentPos returns the player's own 30 s
  // without converting it.
  center->changeSpeedForImage(1.5);
  image()->position = 30;
  EXPECT_EQ(center->getImageCurrentTime(), 200'000'000);
  EXPECT_DOUBLE_EQ(center->getImageCurrentPos(), 30);
}

TEST_F(MediaCenterFixture, SpeedFilterChangesOnlyBeyondOneHundredth) {
  center->checkForPlayerImage();
  // 1.504 is rounded to 1.50, and 150/100 becomes 3/2.
  center->changeSpeedForImage(1.504);
  EXPECT_EQ(image()->videoFilters, "setpts=3/2*PTS");
  image()->calls.clear();
  // Less than a hundredth away from the factor in use, so the player must not be called at all;
  // the list was emptied above to show that.
  center->changeSpeedForImage(1.496);
  EXPECT_TRUE(image()->calls.isEmpty());
  center->changeSpeedForImage(0.75);
  EXPECT_EQ(image()->videoFilters, "setpts=3/4*PTS");
  EXPECT_DOUBLE_EQ(center->getImageSpeed(), 0.75);
  center->resetSpeedForImage();
  EXPECT_EQ(image()->videoFilters, "");
  EXPECT_DOUBLE_EQ(center->getImageSpeed(), 1.0);
}

TEST(SpeedFilter, ReducesByTheFirstDivisor) {
  // The ratio is written in hundredths over 100 and divided once by a number that fits both. That
  // need not be the largest: 200/100 is divided by 50 and stays 4/2, and 100/100 becomes 2/2.
  // 102/100 is divided by 2, and 101/100 has no divisor.
  const std::pair<double, const char*> cases[] = {
      {1.5, "setpts=3/2*PTS"},    {2.0, "setpts=4/2*PTS"},    {1.3, "setpts=13/10*PTS"},
      {1.02, "setpts=51/50*PTS"}, {1.01, "setpts=101/100*PTS"}, {0.75, "setpts=3/4*PTS"},
      {1.0, "setpts=2/2*PTS"},
  };
  for (const auto& [ratio, filter] : cases) EXPECT_EQ(speedFilterFor(ratio), filter) << ratio;
}

TEST_F(MediaCenterFixture, ResetAtNearlyNormalSpeedLeavesTheFilter) {
  center->checkForPlayerImage();
  // Put on the player directly, past the center, so an empty string at the end would show that the
  // reset had touched it.
  image()->setVideoFilters("setpts=201/200*PTS");
  // 1.005 is within a hundredth of 1.0: the factor stays and so does the filter.
  center->changeSpeedForImage(1.005);
  center->resetSpeedForImage();
  EXPECT_EQ(image()->videoFilters, "setpts=201/200*PTS");
}

TEST_F(MediaCenterFixture, AudioDeviceIsUnknownUntilPlayerOneHasPlayed) {
  // -1 means that no device is known. Neither creating the player nor setting a file changes that;
  // the player's own device counts only once it has played.
  center->checkForPlayerVideo();
  EXPECT_EQ(center->getAudioDevice(), -1);
  center->setVideoFileWithStart("/m/clip.mp4.###", 0);
  EXPECT_EQ(center->getAudioDevice(), -1);
  center->playVideo();
  // Set on the player and not through the center, which shows that the center asks the player.
  video()->setAudioDevice(0);
  EXPECT_EQ(center->getAudioDevice(), 0);
}

TEST_F(MediaCenterFixture, ChosenOutputWaitsForTheFirstPlay) {
  // A device is stored by name but chosen by its index in audioDeviceNames, where Speakers is 0
  // and Headphones is 1. A stored name that is not in that list ends up as -1.
  struct TCase {
    QString stored;
    int chosenBeforePlay;  // -1: none
    int played;            // the device the first play opens on
  };
  const TCase cases[] = {
      {"", -1, -1},            // the system default
      {"Headphones", -1, 1},   // stored in an earlier run
      {"USB Headset", -1, -1}, // stored but unplugged since: the default
      {"", 1, 1},              // chosen in this run before any music
      {"Headphones", 0, 0},    // this run's choice wins over the stored one
  };
  for (const TCase& c : cases) {
    storedDevice = c.stored;
    // A new center made after storedDevice has changed stands for a new run of the program.
    make(false);
    // Before any playback the choice is only remembered and the name returned is empty. In the
    // music test below the same call switches a playing song and returns "Headphones".
    if (c.chosenBeforePlay >= 0) EXPECT_EQ(center->setAudioDevice(c.chosenBeforePlay), "");
    center->setVideoFileWithStart("/m/song.mp3.###", 0);
    EXPECT_EQ(center->musicMode(), c.stored.isEmpty() && c.chosenBeforePlay < 0)
        << "a chosen output plays through FFmpeg: " << c.stored.toStdString();
    // Only the first case, with nothing stored or chosen, stays in music mode. Its song is on the
    // platform player, so the FFmpeg player's device has nothing to show.
    if (center->musicMode()) continue;
    // Setting the file must not open the device yet; the choice is applied by playVideo.
    EXPECT_EQ(video()->AudioDevice(), -1) << "untouched until the play";
    EXPECT_EQ(center->getAudioDevice(), -1);
    center->playVideo();
    EXPECT_EQ(video()->AudioDevice(), c.played) << c.stored.toStdString() << " " << c.chosenBeforePlay;
    EXPECT_EQ(center->getAudioDevice(), c.played);
  }
}

TEST_F(MediaCenterFixture, MusicModeUntilASoundDeviceIsChosen) {
  // With no output chosen an mp3 goes to the platform player, which takes the start in units of
  // 100 ns unchanged, here 3 s.
  center->setVideoFileWithStart("/m/song.mp3.###", 30'000'000);
  ASSERT_TRUE(center->musicMode());
  EXPECT_EQ(platform[0]->file, "/m/song.mp3");
  EXPECT_EQ(platform[0]->time, 30'000'000);
  center->playVideo();
  EXPECT_TRUE(center->isVideoPlaying());
  EXPECT_EQ(center->getVideoStateStrX(), "PLAY");

  // Choosing a device while music plays hands the song over: the platform player is cleared and
  // the FFmpeg player opens the same file at the same place. 30'000'000 units of 100 ns become
  // 3'000'000 microseconds, and the song goes on without another playVideo.
  EXPECT_EQ(center->setAudioDevice(1), "Headphones");
  EXPECT_FALSE(center->musicMode());
  EXPECT_TRUE(platform[0]->file.isEmpty());
  EXPECT_EQ(video()->opened, "/m/song.mp3");
  EXPECT_EQ(video()->startTime, 3'000'000);
  EXPECT_FALSE(video()->paused);
  // The same file set again plays through FFmpeg from now on.
  center->setVideoFileWithStart("/m/song.mp3.###", 0);
  EXPECT_FALSE(center->musicMode());
  // The fixture passed false for FFmpeg audio, so true here is the result of choosing a device.
  EXPECT_TRUE(center->useFFMPEGAudio());
}

TEST_F(MediaCenterFixture, VolumeRules) {
  center->checkForPlayerVideo();
  center->setVideoFileWithStart("/m/clip.mp4.###", 0);
  center->setVideoVolume(0.5);
  EXPECT_DOUBLE_EQ(video()->volume, 0.5);
  center->setVideoVolume(0.503);  // below 0.005: ignored
  EXPECT_DOUBLE_EQ(center->getVolume(), 0.5);
  // Far enough from 0.5 to be accepted, yet so close to silence that the player gets exactly 0.
  center->setVideoVolume(0.008);
  EXPECT_DOUBLE_EQ(video()->volume, 0);
}

// ---- durations on files made by the ffmpeg tool -----------------------------------------------

void writeBytes(const QString& path, int size) {
  // QFile does not create missing folders, so they have to be made before the file is opened.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  // A failed ASSERT returns from this helper only, and the calling test goes on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(size, 'x'));
}

TEST_F(MediaCenterFixture, SmallDownloadIsDeletedOnlyInsideTheDownloadsFolder) {
  const QString inside = root.path() + "/downloads/media/broken.mp4";
  // 500 bytes of "x" are no media file. In the downloads folder so small a file counts as a broken
  // download: it is removed and its duration is 0.
  writeBytes(inside, 500);
  EXPECT_EQ(center->getDurationGetter(inside), 0);
  EXPECT_FALSE(QFile::exists(inside));

  // Outside, and through "..": never deleted, measured (and failing) instead.
  const QString outside = root.path() + "/elsewhere/broken.mp4";
  writeBytes(outside, 500);
  // As text this path begins with the downloads folder, but it leads out of it. The next one does
  // the same with backslashes, so comparing the beginning of a path is not enough to permit
  // deletion.
  const QString sneaky = root.path() + "/downloads/../elsewhere/broken.mp4";
  const QString sneakyStored = root.path() + "/downloads\\..\\elsewhere\\broken.mp4";
  for (const QString& path : {outside, sneaky, sneakyStored}) {
    EXPECT_LT(center->getDurationGetter(path), 1) << path.toStdString();
    // Checks the one real file after each spelling, since all three paths lead to it.
    EXPECT_TRUE(QFile::exists(outside)) << path.toStdString();
  }
}

TEST_F(MediaCenterFixture, DurationsOfRealFilesAgreeWithTheirLength) {
  // A sine tone of three seconds that carries the tempo tag 128, so length and tag can be checked
  // on one file.
  const QString song = testmedia::clip(
      "song3s.mp3", {"-f", "lavfi", "-i", "sine=f=440:sample_rate=44100:d=3", "-c:a", "libmp3lame",
                     "-metadata", "TBPM=128"});
  EXPECT_EQ(TMediaDuration::mpegSeconds(song), 3);
  EXPECT_EQ(center->getDurationGetter(song), 3);
  // value_or turns a missing tag into a plain mismatch, where value would throw.
  EXPECT_EQ(TMediaDuration::bpmFrame(song).value_or(""), "128");
  const double video = center->getDurationGetter(testmedia::av());
  // A video's duration may be a fraction, so a tenth of a second either way is allowed.
  EXPECT_NEAR(video, 3.0, 0.1);
  EXPECT_LE(center->getDurationGetter(root.path() + "/none.mp4"), 0);
}

}  // namespace

// A view host that makes the kinds it is given; the others it cannot.
struct TKindsViewHost : IMediaViewHost {
  // Gives fixed answers and passes on nothing but the interpolation switch. It writes through a
  // pointer into the host, because the control itself belongs to the center and the test looks at
  // the host.
  struct TControl : IMediaControl {
    bool* interpolationOff;
    explicit TControl(bool* off) : interpolationOff(off) {}
    TAVPlayer* player() const override { return nullptr; }
    void setPlayer(TAVPlayer*) override {}
    double x() const override { return 0; }
    double y() const override { return 0; }
    double width() const override { return 0; }
    double height() const override { return 0; }
    void setPosition(double, double) override {}
    void setWidth(double) override {}
    void setHeight(double) override {}
    bool hasParent() const override { return true; }
    void setParentPanel(QObject*) override {}
    bool visible() const override { return true; }
    void setVisible(bool) override {}
    void bringToFront() override {}
    void setInterpolationOff(bool off) override { *interpolationOff = off; }
    void beginUpdate() override {}
    void endUpdate() override {}
  };
  std::vector<TMediaViewKind> makes, asked;
  bool interpolationOff = false;
  std::unique_ptr<IMediaControl> createView(TMediaViewKind kind) override {
    // Noted before the check, so a refused kind also appears in asked and the order of the
    // fallback can be compared.
    asked.push_back(kind);
    if (std::find(makes.begin(), makes.end(), kind) == makes.end()) return nullptr;
    return std::make_unique<TControl>(&interpolationOff);
  }
};

TEST(MediaCenterViewChoice, TheConfiguredKindIsMadeAndAKindNotOfferedFallsBack) {
  using K = TMediaViewKind;
  // The setting is matched exactly, so "opengl" in small letters gets the standard view. SDL is
  // asked for first and, when refused, followed by Standard. "Standard-" turns interpolation off,
  // and "Standard+" leaves it on.
  struct TCase {
    QString setting;
    std::vector<K> makes, asked;
    bool interpolationOff;
  } cases[] = {
      {"OpenGL", {K::Standard, K::OpenGL}, {K::OpenGL}, false},
      {"SDL", {K::Standard, K::OpenGL, K::SDL}, {K::SDL}, false},
      {"SDL", {K::Standard}, {K::SDL, K::Standard}, false},
      {"Standard-", {K::Standard, K::OpenGL}, {K::Standard}, true},
      {"Standard+", {K::Standard, K::OpenGL}, {K::Standard}, false},
      {"opengl", {K::Standard, K::OpenGL}, {K::Standard}, false},
  };
  for (const TCase& c : cases) {
    // Declared before the center so that it outlives it: the center holds a bare pointer to the
    // host, and its controls write into the host's flag.
    TKindsViewHost host;
    host.makes = c.makes;
    TMediaCenterDeps deps;
    deps.createPlayer = [](const QString& name) { return std::make_unique<TFakeAVPlayer>(name); };
    deps.viewHost = &host;
    TMyMediaCenter center(deps, false, false, c.setting);
    // Making the image player is also what makes the center ask the host for a view.
    center.checkForPlayerImage();
    EXPECT_EQ(host.asked, c.asked) << c.setting.toStdString();
    EXPECT_EQ(host.interpolationOff, c.interpolationOff) << c.setting.toStdString();
  }
}

TEST(MediaCenterViewChoice, TheKindIsReadWhenTheViewIsMade) {
  // A first start reads the configuration after the center was made.
  TKindsViewHost host;
  host.makes = {TMediaViewKind::Standard, TMediaViewKind::OpenGL};
  QString setting = "Standard+";
  TMediaCenterDeps deps;
  deps.createPlayer = [](const QString& name) { return std::make_unique<TFakeAVPlayer>(name); };
  deps.viewHost = &host;
  deps.videoPlayer = [&setting] { return setting; };
  TMyMediaCenter center(deps, false, false, "Standard+");
  // The constructor was given "Standard+", so an OpenGL view can only come from asking the
  // videoPlayer callback now.
  setting = "OpenGL";
  center.checkForPlayerImage();
  EXPECT_EQ(host.asked, std::vector<TMediaViewKind>({TMediaViewKind::OpenGL}));
}

// Views that keep what the center gives them, and whether they still live.
struct TGeometryViewHost : IMediaViewHost {
  // The state is kept here and not in the control, because the test still reads it after the
  // center has destroyed the control.
  struct TView {
    TMediaViewKind kind;
    TAVPlayer* player = nullptr;
    double x = 0, y = 0, width = 0, height = 0;
    QObject* parent = nullptr;
    bool visible = false, alive = true;
  };
  struct TControl : IMediaControl {
    TView& v;
    explicit TControl(TView& view) : v(view) {}
    // Runs when the center lets go of the control, which is how a test learns that the old view is
    // gone.
    ~TControl() override { v.alive = false; }
    TAVPlayer* player() const override { return v.player; }
    void setPlayer(TAVPlayer* p) override { v.player = p; }
    double x() const override { return v.x; }
    double y() const override { return v.y; }
    double width() const override { return v.width; }
    double height() const override { return v.height; }
    void setPosition(double x, double y) override {
      v.x = x;
      v.y = y;
    }
    void setWidth(double w) override { v.width = w; }
    void setHeight(double h) override { v.height = h; }
    bool hasParent() const override { return v.parent != nullptr; }
    void setParentPanel(QObject* panel) override { v.parent = panel; }
    bool visible() const override { return v.visible; }
    void setVisible(bool on) override { v.visible = on; }
    void bringToFront() override {}
    void setInterpolationOff(bool) override {}
    void beginUpdate() override {}
    void endUpdate() override {}
  };
  // Held through pointers so that each TView keeps its address when the vector grows; the controls
  // refer to them.
  std::vector<std::unique_ptr<TView>> views;
  std::unique_ptr<IMediaControl> createView(TMediaViewKind kind) override {
    views.push_back(std::make_unique<TView>());
    views.back()->kind = kind;
    return std::make_unique<TControl>(*views.back());
  }
};

TEST(MediaCenterViewChoice, FullScreenMakesAnOpenGLOrSDLViewAnewInTheOldPlace) {
  for (const QString kind : {"OpenGL", "SDL", "Standard+"}) {
    TGeometryViewHost host;
    QObject panel;
    int shownLater = 0;
    TMediaCenterDeps deps;
    deps.createPlayer = [](const QString& name) { return std::make_unique<TFakeAVPlayer>(name); };
    deps.viewHost = &host;
    // Only counts the request and shows nothing, so a view that is to appear later stays hidden in
    // this test.
    deps.showViewLater = [&shownLater] { ++shownLater; };
    TMyMediaCenter center(deps, false, false, kind);
    // Size, place and parent are given before there is a view. The center has to remember them and
    // apply them to a view made later.
    center.resize(640, 360, 1);
    center.repos(20, 30);
    center.setParent(&panel);
    center.checkForPlayerImage();
    center.setMediaControlMediaImage();
    center.showMediaControl();
    center.recreateView();
    const std::string name = kind.toStdString();
    if (kind == "Standard+") {
      // For the standard kind recreateView must do nothing, so the checks on a second view are
      // skipped.
      EXPECT_EQ(host.views.size(), 1u) << "the standard view stays";
      continue;
    }
    ASSERT_EQ(host.views.size(), 2u) << name;
    // The old control must be destroyed and not merely hidden.
    EXPECT_FALSE(host.views[0]->alive) << name;
    const TGeometryViewHost::TView& made = *host.views[1];
    // The new view gets the image player because the image was chosen before; the choice must
    // survive the change of view.
    EXPECT_EQ(made.player, center.imagePlayer()) << name;
    EXPECT_EQ(made.parent, &panel) << name;
    EXPECT_EQ(std::make_tuple(made.x, made.y, made.width, made.height),
              std::make_tuple(20.0, 30.0, 640.0, 360.0))
        << name;
    // An SDL view waits for its window to settle; the OpenGL view shows at once.
    EXPECT_EQ(made.visible, kind == "OpenGL") << name;
    EXPECT_EQ(shownLater, kind == "SDL" ? 1 : 0) << name;
    EXPECT_TRUE(center.isMediaControlMediaImage()) << name;
  }
}

TEST(AlarmSound, TheProgramShipsAnAlarmItCanPlay) {
  // initAlarmSound opens "media/AlarmSound.mp3" under the program's folder,
  // where the build copies share/.
  const QString file = QStringLiteral(SPINDORA_SHARE_DIR) + "/media/AlarmSound.mp3";
  // Checked first, so that a file that is missing is told apart from one whose length is wrong.
  ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
  EXPECT_EQ(TMediaDuration::mpegSeconds(file), 2);
}
