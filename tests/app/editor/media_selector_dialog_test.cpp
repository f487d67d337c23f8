// The media selector's stages and the Beat page's controls, offscreen.
#include "app/editor/beat_controller.h"
#include "app/editor/view/beat_page.h"
#include "app/editor/view/media_selector_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Records what the dialog reports through its hooks. They capture this, so a probe must stay in
// place and outlive its dialog; the tests declare it first, which destroys it last.
struct TSelectorProbe {
  int music = 0, closed = 0;
  QStringList picks;
  TMediaSelectorHooks hooks() {
    TMediaSelectorHooks h;
    h.autoMusic = [this] { ++music; };
    h.picked = [this](const QString& kind, const QString& file) { picks << kind + ":" + file; };
    h.closed = [this] { ++closed; };
    return h;
  }
};

// Column 5 is the kind and column 6 the file with its length in seconds. A pick passes on both, so
// the second row arrives as "4:/v/coast.mp4|4200".
const std::vector<QStringList> kSelectorRows = {
    {"Alpe", "Climbs", "1:00:00", "1 GB", "Choose", "P", "/v/alpe.mp4|3600"},
    {"Coast", "Roads", "1:10:00", "2 GB", "Choose", "4", "/v/coast.mp4|4200"},
};

}  // namespace

TEST(MediaSelectorDialogTest, PickInTheFirstStageLeavesTheMusicQuestion) {
  QWidget background;
  background.resize(1200, 800);
  TSelectorProbe probe;
  // The dialog is a child of background but lives on the stack. Declared later, it is destroyed
  // first and leaves its parent, which therefore does not delete it again.
  TfMediaSelector dialog(&background, probe.hooks());
  dialog.myResizeTab(1000, 700, 10, 20);
  dialog.showRows("Name|Group|Duration|Size||", kSelectorRows);
  EXPECT_TRUE(dialog.firstStage());
  dialog.sgVideosCellClick(2, 1);  // only the picture column picks
  EXPECT_TRUE(probe.picks.isEmpty());
  dialog.sgVideosCellClick(4, 1);
  EXPECT_EQ(probe.picks, QStringList{"4:/v/coast.mp4|4200"});
  EXPECT_FALSE(dialog.videosShown());
  // isVisibleTo asks whether the table would show if the dialog did, so the check works although
  // background is never shown.
  EXPECT_FALSE(dialog.findChild<QTableWidget*>("sgVideos")->isVisibleTo(&dialog));
  // "music and video" fills the music and, the video being chosen, closes.
  dialog.btAudioYesClick();
  EXPECT_EQ(probe.music, 1);
  EXPECT_EQ(probe.closed, 1);
  EXPECT_FALSE(dialog.isVisibleTo(&background));
}

TEST(MediaSelectorDialogTest, VideoStepThenPickCloses) {
  QWidget background;
  TSelectorProbe probe;
  TfMediaSelector dialog(&background, probe.hooks());
  dialog.showRows("Name|Group|Duration|Size||", kSelectorRows);
  // Without music the video step follows, where a pick closes the dialog at once because no
  // question is left.
  dialog.btAudioNoClick();  // "only video"
  EXPECT_FALSE(dialog.firstStage());
  EXPECT_EQ(dialog.findChild<QPushButton*>("btAudioNoReady")->text(), "no Video");
  EXPECT_FALSE(dialog.findChild<QPushButton*>("btAudioYes")->isVisibleTo(&dialog));
  dialog.sgVideosCellClick(4, 0);
  EXPECT_EQ(probe.picks, QStringList{"P:/v/alpe.mp4|3600"});
  EXPECT_EQ(probe.closed, 1);
  EXPECT_EQ(probe.music, 0);
  // Shown again, it starts over at the question.
  dialog.showRows("Name|Group|Duration|Size||", kSelectorRows);
  EXPECT_TRUE(dialog.firstStage());
  EXPECT_EQ(dialog.findChild<QPushButton*>("btAudioNoReady")->text(), "No");
}

TEST(BeatPageTest, SaveWaitsForAFileAndEditsTakeDigitsOnly) {
  qint64 now = 0;
  // The controller's clock reads now by reference, so now must be declared before it.
  TBeatController controller([&] { return now; }, {});
  QWidget host;
  TBeatPage page(&host, controller);
  auto* save = page.findChild<QPushButton*>("btBeatSave1");
  auto* edit = page.findChild<QLineEdit*>("eBeat1");
  // findChild gives null when an object name no longer matches, so the test stops before using the
  // pointers.
  ASSERT_TRUE(save && edit);
  EXPECT_FALSE(save->isEnabled());
  page.showFile("/m/song.mp3");
  EXPECT_TRUE(save->isEnabled());
  edit->setFocus();
  // One letter refuses the whole insert; it is not filtered down to "12".
  edit->insert("1a2");
  EXPECT_EQ(edit->text(), "");
  edit->insert("128");
  EXPECT_EQ(edit->text(), "128");
}
