// The Editor tab's playlist grids on the offscreen platform: the time
// fields of an empty list, the three video buttons enabled only where they
// change something and what their clicks change, typed times (refused ones
// change nothing), Delete and Clear.
#include "app/editor/view/editor_playlist_panel.h"

#include "foundation/string_utils.h"
#include "media/play_list.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_model.h"
#include "ui/logical_geometry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QFontMetricsF>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

void addPanelEntry(TPlayList& list, const QString& file, double start, double duration, double max) {
  auto entry = std::make_unique<TPlayEntry>();
  entry->filename = file;
  entry->startPos = start;
  entry->duration = duration;
  entry->maxDuration = max;
  list.add(std::move(entry));
}

QString panelTimeText(double seconds) { return TStringUtils::getDurationStr(seconds, false, true, true); }

class EditorPlaylistPanelTest : public ::testing::Test {
protected:
  QWidget tab;
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  TPlayList songs;
  std::unique_ptr<TPlayList> videos = std::make_unique<TPlayList>();
  std::unique_ptr<TEditorPlaylistPanel> panel;
  TLegRefs legs;
  int editLeg = 0;
  TPlayListGridContext gridContext;
  int musicFills = 0;
  QList<int> changes;
  QStringList errors;
  QStringList clicks;

  void SetUp() override {
    tab.setObjectName("tiEditor");
    adapter.bindHost("tiEditor", &tab);
  }
  void makePanel() {
    TEditorPlaylistHooks hooks;
    hooks.lists = [this] { return std::pair<TPlayList*, TPlayList*>(&songs, videos.get()); };
    hooks.changed = [this](int list) { changes << list; };
    hooks.showError = [this](const QString& text) { errors << text; };
    hooks.rowClicked = [this](int list, int row) { clicks << QString("%1:%2").arg(list).arg(row); };
    hooks.legs = [this] { return legs; };
    hooks.editLegDuration = [this] { return editLeg; };
    hooks.gridContext = [this] { return gridContext; };
    hooks.autoMusic = [this] { ++musicFills; };
    panel = std::make_unique<TEditorPlaylistPanel>(&tab, store, adapter, std::move(hooks));
    adapter.apply(1.0);
    tab.resize(1200, 800);
    tab.show();
  }
  void clickRow(int list, int row) {
    auto* grid = qobject_cast<QTableView*>(panel->control(list == 1 ? TEditorPlaylistPanel::kGrid1
                                                                     : TEditorPlaylistPanel::kGrid2));
    const QModelIndex cell = grid->model()->index(row - 1, 0);
    grid->scrollTo(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
  }
  QLineEdit* edit(const char* name) { return qobject_cast<QLineEdit*>(panel->control(name)); }
  QPushButton* button(const char* name) { return qobject_cast<QPushButton*>(panel->control(name)); }
  bool enabled(const char* name) { return panel->control(name)->isEnabled(); }
  void typeTime(const char* name, const QString& text) {
    edit(name)->setFocus();
    edit(name)->selectAll();
    QTest::keyClicks(edit(name), text);
    QTest::keyClick(edit(name), Qt::Key_Return);
  }
};

// The second list's time row (its two times and the two buttons that
// align the video with the songs) stays within the list's width, and the
// buttons' captions fit them whole.
TEST_F(EditorPlaylistPanelTest, SecondListsTimeRowFitsTheListWithWholeCaptions) {
  makePanel();
  const char* const row[] = {"teEditorPlaylist2Start", "teEditorPlaylist2Duration", "btEditorPlaylist2DownToNextEnd",
                             "btEditorPlaylist2ToNextEnd"};
  float width = 0;
  for (const char* name : row) width += store.width(name);
  width += 3 * (std::size(row) - 1);
  EXPECT_LE(width, store.width("sgEditorPlayList2"));
  for (const char* name : {"btEditorPlaylist2DownToNextEnd", "btEditorPlaylist2ToNextEnd"}) {
    auto* button = qobject_cast<QPushButton*>(adapter.widget(name));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_LE(QFontMetricsF(button->font()).horizontalAdvance(button->text()), button->width() - 4) << name;
  }
}

TEST_F(EditorPlaylistPanelTest, EmptyListsShowZeroTimesAndDisableTheirControls) {
  makePanel();
  for (const char* name : {"teEditorPlaylist1Start", "teEditorPlaylist1Duration", "teEditorPlaylist2Start",
                           "teEditorPlaylist2Duration"}) {
    EXPECT_EQ(edit(name)->text(), "0:00:00,0") << name;
    EXPECT_FALSE(enabled(name)) << name;
  }
  for (const char* name : {"btEditorPlaylist1Delete", "btEditorPlaylist1Clear", "btEditorPlaylist2Delete",
                           "btEditorPlaylist2Clear", "btEditorPlaylist2ToNextEnd",
                           "btEditorPlaylist2DownToNextEnd", "btEditorPlaylist2AdjustStart"})
    EXPECT_FALSE(enabled(name)) << name;
  // No second list at all is the same as an empty one.
  videos.reset();
  panel->refresh();
  EXPECT_FALSE(enabled("btEditorPlaylist2ToNextEnd"));
  EXPECT_EQ(panel->model(2).rowCount(), 0);
}

TEST_F(EditorPlaylistPanelTest, VideoStretchesToTheNextSongEnd) {
  addPanelEntry(songs, "/m/a.mp3", 0, 240, 240);
  addPanelEntry(songs, "/m/b.mp3", 0, 240, 240);
  addPanelEntry(*videos, "/v/route.mp4", 0, 200, 600);
  makePanel();
  EXPECT_EQ(panel->model(1).rowCount(), 2);
  EXPECT_EQ(panel->selectedRow(2), 1);
  EXPECT_EQ(edit("teEditorPlaylist2Duration")->text(), panelTimeText(200));
  // From its end (200) to the next song end (240); from its start the
  // video would play 240 s, which also differs from its 200 s.
  EXPECT_TRUE(enabled("btEditorPlaylist2ToNextEnd"));
  EXPECT_TRUE(enabled("btEditorPlaylist2DownToNextEnd"));
  EXPECT_FALSE(enabled("btEditorPlaylist2AdjustStart"));
  QTest::mouseClick(button("btEditorPlaylist2ToNextEnd"), Qt::LeftButton);
  EXPECT_EQ((*videos)[0]->duration, 240);
  EXPECT_EQ(panel->model(2).cell(0, TPlayListGridRows::duration),
            TStringUtils::getDurationStr(240, true, false, false));
  EXPECT_EQ(edit("teEditorPlaylist2Duration")->text(), panelTimeText(240));
  EXPECT_EQ(changes, QList<int>{2});
  // Now it ends with the first song: down to End changes nothing, to next
  // End reaches the second song's end.
  EXPECT_FALSE(enabled("btEditorPlaylist2DownToNextEnd"));
  EXPECT_TRUE(enabled("btEditorPlaylist2ToNextEnd"));
}

TEST_F(EditorPlaylistPanelTest, AVideoWithTooLittleLeftCannotStretch) {
  addPanelEntry(songs, "/m/long.mp3", 0, 350, 350);
  addPanelEntry(*videos, "/v/route.mp4", 0, 200, 300);  // 100 s left, 150 s wanted
  makePanel();
  EXPECT_FALSE(enabled("btEditorPlaylist2ToNextEnd"));
  EXPECT_FALSE(enabled("btEditorPlaylist2DownToNextEnd"));
  QTest::mouseClick(button("btEditorPlaylist2ToNextEnd"), Qt::LeftButton);
  EXPECT_EQ((*videos)[0]->duration, 200);
  EXPECT_TRUE(changes.isEmpty());
}

TEST_F(EditorPlaylistPanelTest, AdjustStartContinuesTheVideoWhereItStopped) {
  addPanelEntry(*videos, "/v/route.mp4", 0, 600, 3600);
  addPanelEntry(*videos, TPlayEntry::kPause, 0, 120, 86400);
  addPanelEntry(*videos, "/v/route.mp4", 0, 3600, 3600);
  makePanel();
  EXPECT_FALSE(enabled("btEditorPlaylist2AdjustStart"));  // row 1 chosen
  clickRow(2, 3);
  EXPECT_EQ(panel->selectedRow(2), 3);
  EXPECT_EQ(clicks, QStringList{"2:3"});
  EXPECT_EQ(edit("teEditorPlaylist2Duration")->text(), panelTimeText(3600));
  ASSERT_TRUE(enabled("btEditorPlaylist2AdjustStart"));
  QTest::mouseClick(button("btEditorPlaylist2AdjustStart"), Qt::LeftButton);
  EXPECT_EQ((*videos)[2]->startPos, 600);
  EXPECT_EQ((*videos)[2]->duration, 3000);
  EXPECT_EQ(edit("teEditorPlaylist2Start")->text(), panelTimeText(600));
  EXPECT_EQ(edit("teEditorPlaylist2Duration")->text(), panelTimeText(3000));
  EXPECT_EQ(panel->selectedRow(2), 3);
  EXPECT_FALSE(enabled("btEditorPlaylist2AdjustStart"));
}

TEST_F(EditorPlaylistPanelTest, TypedTimesApplyAndRefusedOnesChangeNothing) {
  addPanelEntry(songs, "/m/a.mp3", 0, 240, 240);
  addPanelEntry(songs, "/m/b.mp3", 0, 180, 300);
  makePanel();
  panel->sgPlayListSelectCell(1, 2);
  typeTime("teEditorPlaylist1Start", panelTimeText(60));
  typeTime("teEditorPlaylist1Duration", panelTimeText(200));
  EXPECT_EQ(songs[1]->startPos, 60);
  EXPECT_EQ(songs[1]->duration, 200);
  EXPECT_FALSE(changes.isEmpty());
  EXPECT_TRUE(errors.isEmpty());
  // 60 + 280 runs past the song's 300 s: refused with a reason, kept.
  changes.clear();
  typeTime("teEditorPlaylist1Duration", panelTimeText(280));
  EXPECT_EQ(songs[1]->duration, 200);
  EXPECT_EQ(errors.size(), 1);
  EXPECT_TRUE(changes.isEmpty());
  // Text that is no time at all.
  typeTime("teEditorPlaylist1Duration", "abc");
  EXPECT_EQ(songs[1]->duration, 200);
  EXPECT_EQ(errors.size(), 2);
  EXPECT_EQ(songs[0]->duration, 240);
}

TEST_F(EditorPlaylistPanelTest, DeleteAndClearEmptyTheListAndResetItsFields) {
  addPanelEntry(songs, "/m/a.mp3", 0, 240, 240);
  addPanelEntry(songs, "/m/b.mp3", 0, 180, 300);
  addPanelEntry(*videos, "/v/route.mp4", 0, 200, 600);
  makePanel();
  panel->sgPlayListSelectCell(1, 1);
  QTest::mouseClick(button("btEditorPlaylist1Delete"), Qt::LeftButton);
  ASSERT_EQ(songs.count(), 1);
  EXPECT_EQ(songs[0]->filename, "/m/b.mp3");
  EXPECT_EQ(panel->selectedRow(1), 1);
  EXPECT_EQ(edit("teEditorPlaylist1Duration")->text(), panelTimeText(180));
  QTest::mouseClick(button("btEditorPlaylist1Clear"), Qt::LeftButton);
  EXPECT_EQ(songs.count(), 0);
  EXPECT_EQ(edit("teEditorPlaylist1Duration")->text(), "0:00:00,0");
  EXPECT_FALSE(enabled("btEditorPlaylist1Delete"));
  EXPECT_FALSE(enabled("teEditorPlaylist1Start"));
  // The videos are left alone, and without songs nothing lines them up.
  EXPECT_EQ(videos->count(), 1);
  EXPECT_FALSE(enabled("btEditorPlaylist2ToNextEnd"));
  EXPECT_EQ(changes, (QList<int>{1, 1}));
}

// "+Pause" adds a pause as long as the leg that starts where the list ends,
// else the other list's entry starting there, else the edited leg, else
// 180 s; the new row is chosen.
TEST_F(EditorPlaylistPanelTest, AddPauseLastsAsLongAsWhatStartsWhereTheListEnds) {
  TLeg warmUp, block, coolDown;
  warmUp.duration = 300;
  block.duration = 200;
  coolDown.duration = 600;
  legs = {&warmUp, &block, &coolDown};
  addPanelEntry(songs, "/m/a.mp3", 0, 300, 300);
  addPanelEntry(*videos, "/v/route.mp4", 0, 450, 900);
  makePanel();
  QTest::mouseClick(button("btEditorPlaylist1AddPause"), Qt::LeftButton);
  ASSERT_EQ(songs.count(), 2);
  EXPECT_TRUE(songs[1]->isPause());
  EXPECT_EQ(songs[1]->duration, 200);
  EXPECT_EQ(panel->selectedRow(1), 2);
  EXPECT_EQ(edit("teEditorPlaylist1Duration")->text(), panelTimeText(200));
  // Playlist 2 ends at 450 where no leg starts; the music's entry starting
  // there is none either (300, 500), so the edited leg decides.
  editLeg = 95;
  QTest::mouseClick(button("btEditorPlaylist2AddPause"), Qt::LeftButton);
  ASSERT_EQ(videos->count(), 2);
  EXPECT_TRUE((*videos)[1]->isPause());
  EXPECT_EQ((*videos)[1]->duration, 95);
  editLeg = 0;
  QTest::mouseClick(button("btEditorPlaylist2AddPause"), Qt::LeftButton);
  ASSERT_EQ(videos->count(), 3);
  EXPECT_EQ((*videos)[2]->duration, 180);
  EXPECT_EQ(changes, (QList<int>{1, 2, 2}));
  // Without a second list nothing is added and nothing breaks.
  videos.reset();
  QTest::mouseClick(button("btEditorPlaylist2AddPause"), Qt::LeftButton);
  EXPECT_EQ(changes, (QList<int>{1, 2, 2}));
}

// While the editor owns the lists a row is as high as its entry lasts
// (pixels per second from the context); on the player's terms, or with the
// height adjustment disabled, every row has the standard height.
TEST_F(EditorPlaylistPanelTest, RowsAreAsHighAsTheyLastWhileTheEditorOwnsTheLists) {
  addPanelEntry(songs, "/m/a.mp3", 0, 240, 240);
  addPanelEntry(songs, "/m/b.mp3", 0, 120, 300);
  addPanelEntry(*videos, "/v/route.mp4", 0, 360, 900);
  gridContext.editor = true;
  gridContext.heightSize = 25.0 / 120;
  makePanel();
  EXPECT_EQ(panel->model(1).rowHeight(0), 50);
  EXPECT_EQ(panel->model(1).rowHeight(1), 25);
  EXPECT_EQ(panel->model(2).rowHeight(0), 75);
  struct Case {
    bool editor, disabled;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    gridContext.editor = c.editor;
    gridContext.disableEditorHeight = c.disabled;
    panel->refresh();
    for (int list : {1, 2}) EXPECT_EQ(panel->model(list).rowHeight(0), 0) << c.editor << c.disabled << list;
  }
}

// The professional editor's music button over the music list: it fills the
// list while the legs last longer than the music, and is off once the
// music is as long as the legs.
TEST_F(EditorPlaylistPanelTest, MusicButtonFillsWhileTheLegsOutlastTheMusic) {
  TLeg warmUp, block;
  warmUp.duration = 300;
  block.duration = 200;
  legs = {&warmUp, &block};
  addPanelEntry(songs, "/m/a.mp3", 0, 240, 240);
  makePanel();
  ASSERT_NE(button("btEditorAutoMusic"), nullptr);
  EXPECT_TRUE(enabled("btEditorAutoMusic"));
  QTest::mouseClick(button("btEditorAutoMusic"), Qt::LeftButton);
  EXPECT_EQ(musicFills, 1);
  addPanelEntry(songs, "/m/b.mp3", 0, 260, 260);
  panel->refresh();
  EXPECT_FALSE(enabled("btEditorAutoMusic"));
  // An entry deleted: the legs outlast the music again.
  clickRow(1, 2);
  QTest::mouseClick(button("btEditorPlaylist1Delete"), Qt::LeftButton);
  EXPECT_TRUE(enabled("btEditorAutoMusic"));
}

}  // namespace
