#include "app/editor/view/editor_page.h"

#include "editor_test_workouts.h"
#include "media/play_list.h"
#include "app/editor/editor_grid.h"
#include "ui/geometry_adapter.h"
#include "ui/grid_look.h"
#include "ui/grid_view.h"
#include "ui/logical_geometry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The Editor tab's page over a workout and a ride state, with what the page
// asks of the program recorded.
class EditorPageTest : public ::testing::Test {
protected:
  QWidget tab;
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  TRideState state;
  int targetCalls = 0;
  QStringList questions;
  QStringList framedBars;  // the chart bars the page asked to frame
  std::vector<QString> savedNames;
  std::unique_ptr<TExercise> exercise =
      editorTestWorkout({{{{"A", 60}}}, {{{"B", 120}, {"C", 30}}, 2}, {{{"D", 200}}}});
  TEditorRidePort port{state, rideHooks()};
  TLegOperations ops{[this] { return exercise.get(); }, port};
  std::unique_ptr<TEditorPage> page;
  TPlayList songs;  // playlist 1 for the leg buttons
  // The start image's open-file dialog: its calls and the file it gives.
  QStringList dialogCalls;
  QString dialogAnswer;
  TStartImageSources imageSources{{}, {"/opt/spindora/", "/home/rider/Spindora/"}};
  double zoom = 1.0;  // the window's

  TEditorRideHooks rideHooks() {
    TEditorRideHooks h;
    h.legTargetsChanged = [this] { ++targetCalls; };
    return h;
  }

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
    hooks.ftp = [](bool& rider2) {
      rider2 = false;
      return 250;
    };
    hooks.askQuestion = [this](const QString& text, int code) { questions << QString::number(code) + " " + text; };
    hooks.markLegRectangle = [this](int s, int r, int l) {
      framedBars << QStringLiteral("%1_%2_%3").arg(s).arg(r).arg(l);
    };
    hooks.save = [this](TExercise& e) {
      savedNames.push_back(e.name);
      return true;
    };
    hooks.playLists = [this] { return std::pair<const TPlayList*, const TPlayList*>(&songs, nullptr); };
    hooks.openFileDialog = [this](const QString& title, const QString& folder, const QString& filter) {
      dialogCalls << title + "|" + folder + "|" + (filter.isEmpty() ? "no filter" : "images");
      return dialogAnswer;
    };
    hooks.startImageSources = [this] { return imageSources; };
    hooks.zoom = [this] { return zoom; };
    page = std::make_unique<TEditorPage>(&tab, store, adapter, ops, std::move(hooks));
    adapter.apply(1.0);
    tab.resize(1200, 700);
    tab.show();
    page->workoutLoaded();
  }

  template <class T> T* find(const QString& name) { return qobject_cast<T*>(page->control(name)); }
  QString cell(int row, int column) { return page->gridModel().cell(row - 1, column); }
  void typeTarget(const QString& text) {
    QLineEdit* edit = find<QComboBox>("cbLegRatio")->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  // The ride runs in leg (seq, loop, leg).
  void rideAt(int seq, int loop, int leg) {
    state.buttons.pauseEnabled = true;
    state.curSeqNr = seq;
    state.curLoopNr = loop;
    state.curLegNr = leg;
    state.curSeq = exercise->sequenceList[size_t(seq)].get();
    state.curLeg = state.curSeq->legList[size_t(leg)].get();
  }
};

}  // namespace

TEST_F(EditorPageTest, GridShowsTheRiddenLegsAndAClickEditsOne) {
  ASSERT_EQ(page->gridModel().rowCount(), 6);
  EXPECT_EQ(cell(3, 0), "2-2");
  EXPECT_EQ(cell(4, 0), "2-1¹");
  EXPECT_EQ(page->selectedRow(), 1);
  // The chart's click on a bar goes through the editor port (leg rows from 0).
  framedBars.clear();
  page->selectRow(4);
  page->cellClick(1, 4);
  EXPECT_EQ(page->selectedRow(), 5);
  // The chart frames the bar of the row's round, not of the leg's first one.
  EXPECT_EQ(framedBars, QStringList{"1_1_1"});
  EXPECT_EQ(ops.edit.leg->comment, "C");
  EXPECT_EQ(ops.edit.loopNr, 1);
  EXPECT_EQ(find<QComboBox>("cbEditorSeqLoops")->currentText(), "2");
  EXPECT_TRUE(find<QPushButton>("btEditorLoopMinus")->isEnabled());
  EXPECT_FALSE(page->changed());
  EXPECT_FALSE(find<QPushButton>("btEditorSave")->isEnabled());
}

TEST_F(EditorPageTest, TypedTargetChangesTheLegAndReachesTheRideOnlyForTheRiddenLeg) {
  rideAt(1, 0, 0);
  page->displayLegEditor(1, 0, 0);
  typeTarget("200/90s");
  EXPECT_EQ(exercise->sequenceList[1]->legList[0]->levelRatio5s, 90);
  EXPECT_EQ(targetCalls, 1);
  EXPECT_TRUE(page->changed());
  // Characters outside the set never reach the field: "x" is dropped.
  page->displayLegEditor(2, 0, 0);
  typeTarget("7x0");
  EXPECT_EQ(exercise->sequenceList[2]->legList[0]->levelRatio, 70);
  EXPECT_EQ(targetCalls, 1);
  // Garbage changes nothing.
  page->setChanged(false);
  typeTarget("90s");
  EXPECT_EQ(exercise->sequenceList[2]->legList[0]->levelRatio, 70);
  EXPECT_FALSE(page->changed());
}

// The loop row between plus and minus names the edited sequence's
// repetitions, and follows a click on plus.
TEST_F(EditorPageTest, TheLoopRowNamesTheSequencesRepetitions) {
  auto* loop = find<QLabel>("lEditorLoop");
  ASSERT_NE(loop, nullptr);
  page->displayLegEditor(1, 0, 0);
  EXPECT_EQ(loop->text(), "2 repetitions");
  QTest::mouseClick(find<QPushButton>("btEditorLoopPlus"), Qt::LeftButton);
  EXPECT_EQ(exercise->sequenceList[1]->loops, 3);
  EXPECT_EQ(loop->text(), "3 repetitions");
  page->displayLegEditor(0, 0, 0);
  EXPECT_EQ(loop->text(), "no repetition");
}

TEST_F(EditorPageTest, MinusIsDisabledOnTheTickOnceTheRideIsInTheLastRound) {
  page->displayLegEditor(1, 0, 1);
  page->sgExerciseCellClick(3);
  rideAt(1, 0, 0);
  page->enableLiveEditButtons();
  EXPECT_TRUE(find<QPushButton>("btEditorLoopMinus")->isEnabled());
  rideAt(1, 1, 0);
  page->enableLiveEditButtons();
  EXPECT_FALSE(find<QPushButton>("btEditorLoopMinus")->isEnabled());
  // The ridden leg cannot be deleted either.
  page->sgExerciseCellClick(4);
  EXPECT_FALSE(find<QPushButton>("btLegDelete")->isEnabled());
}

TEST_F(EditorPageTest, StructuralEditsRebuildTheGridAndSetTheChangedMark) {
  page->sgExerciseCellClick(1);
  QTest::mouseClick(find<QPushButton>("btLegNew"), Qt::LeftButton);
  ASSERT_EQ(page->gridModel().rowCount(), 7);
  EXPECT_EQ(cell(2, 0), "1-2");
  EXPECT_EQ(page->selectedRow(), 2);
  EXPECT_TRUE(page->changed());
  QTest::mouseClick(find<QPushButton>("btLegClear"), Qt::LeftButton);
  EXPECT_EQ(page->gridModel().rowCount(), 0);
  EXPECT_FALSE(find<QPushButton>("btLegDelete")->isEnabled());
  EXPECT_FALSE(state.buttons.playEnabled);
}

TEST_F(EditorPageTest, AuthorFilterAndSaveTakeTheWorkoutFields) {
  QLineEdit* author = find<QLineEdit>("eEditorAuthor");
  author->clear();
  author->setFocus();
  // Typed key by key, as the keyboard sends them (Qt's test keys know ASCII only).
  for (const QChar c : QString("Jo é/Ann")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(author, &press);
  }
  EXPECT_EQ(author->text(), "Jo Ann");
  find<QLineEdit>("eEditorName")->setText("Edited");
  page->setChanged(true);
  page->btEditorSaveClick();
  ASSERT_EQ(savedNames.size(), 1u);
  EXPECT_EQ(savedNames.front(), "Edited");
  EXPECT_EQ(exercise->author, "Jo Ann");
  EXPECT_FALSE(page->changed());
}

// "..." beside the start image: the dialog opens where the image is (or the
// workout's file), a chosen image is kept in full and saved with the
// workout; a cancelled dialog changes nothing.
TEST_F(EditorPageTest, StartImageButtonChoosesTheImageAndCancelKeepsIt) {
  exercise->filename = "/home/rider/Spindora/exercises/Hills.sptx";
  page->workoutLoaded();
  QLineEdit* image = find<QLineEdit>("eEditorStartImage");
  ASSERT_TRUE(image->text().isEmpty());
  dialogAnswer.clear();
  QTest::mouseClick(find<QPushButton>("btEditorStartImage"), Qt::LeftButton);
  ASSERT_EQ(dialogCalls.size(), 1);
  EXPECT_EQ(dialogCalls.back(), "Choose Start-Image|/home/rider/Spindora/exercises/|images");
  EXPECT_TRUE(image->text().isEmpty());
  EXPECT_FALSE(page->changed()) << "a cancelled dialog marks no change";

  const QString chosen = "/home/rider/Pictures/start.jpg";
  dialogAnswer = chosen;
  QTest::mouseClick(find<QPushButton>("btEditorStartImage"), Qt::LeftButton);
  EXPECT_EQ(image->text(), chosen);
  EXPECT_TRUE(page->changed());
  // The next dialog starts in the chosen image's folder; cancelled, the image stays.
  dialogAnswer.clear();
  QTest::mouseClick(find<QPushButton>("btEditorStartImage"), Qt::LeftButton);
  EXPECT_EQ(dialogCalls.back(), "Choose Start-Image|/home/rider/Pictures/|images");
  EXPECT_EQ(image->text(), chosen);
  page->btEditorSaveClick();
  EXPECT_EQ(exercise->startImage, chosen);
}

// A picture found beside a route file the rider loaded: the field shows it
// from its start, the change is marked and Save keeps it in the workout;
// the next workout shows its own image again.
TEST_F(EditorPageTest, ARoutesPictureFillsTheStartImageFieldAndSaveKeepsIt) {
  page->workoutLoaded();
  QLineEdit* image = find<QLineEdit>("eEditorStartImage");
  ASSERT_TRUE(image->text().isEmpty());
  ASSERT_FALSE(page->changed());
  const QString picture = "/home/rider/Spindora/myExercises/GPX/a-long-folder-name/Mojstrovka.jpg";
  page->showStartImage(picture);
  EXPECT_EQ(image->text(), picture);
  EXPECT_EQ(image->cursorPosition(), 0);
  EXPECT_TRUE(page->changed());
  page->btEditorSaveClick();
  EXPECT_EQ(exercise->startImage, picture);
  exercise->startImage = "/home/rider/Pictures/start.jpg";
  page->workoutLoaded();
  EXPECT_EQ(image->text(), exercise->startImage);
  EXPECT_FALSE(page->changed());
}

TEST_F(EditorPageTest, CommentAndAuthorChangedElsewhereAreShownAndKeptByALaterSave) {
  exercise->comment = "Hills";
  exercise->author.clear();
  page->workoutLoaded();
  // An invitation puts the session's prefix before the loaded workout's
  // comment and gives a workout without an author the sender.
  const QString stamped = "Group-Session with Anna at Tue, 15 Dec 2026 at 18:00: Hills";
  exercise->comment = stamped;
  exercise->author = "Anna";
  page->workoutFieldsChanged();
  EXPECT_EQ(find<QLineEdit>("eEditorComment")->text(), stamped);
  EXPECT_EQ(find<QLineEdit>("eEditorAuthor")->text(), "Anna");
  EXPECT_FALSE(page->changed());
  // A later edit and Save write the stamped comment and the author, not the
  // ones loaded.
  find<QLineEdit>("eEditorName")->setText("Edited");
  page->setChanged(true);
  page->btEditorSaveClick();
  ASSERT_EQ(savedNames.size(), 1u);
  EXPECT_EQ(exercise->comment, stamped);
  EXPECT_EQ(exercise->author, "Anna");
  // Both taken back (the upload did not start): the fields follow again.
  exercise->comment = "Hills";
  exercise->author.clear();
  page->workoutFieldsChanged();
  EXPECT_EQ(find<QLineEdit>("eEditorComment")->text(), "Hills");
  EXPECT_EQ(find<QLineEdit>("eEditorAuthor")->text(), "");
}

TEST_F(EditorPageTest, UnitSwitchAsksToRecalculateAndYesConverts) {
  auto* ratio = find<QComboBox>("cbLegRatio");
  ASSERT_EQ(ratio->itemText(ratio->count() - 1), "-> Watt");
  page->displayLegEditor(0, 0, 0);
  QMetaObject::invokeMethod(ratio, "activated", Q_ARG(int, ratio->count() - 1));
  EXPECT_FALSE(exercise->ratioExercise);
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions.front().startsWith("80 Should we recalculate the FTP-percentage-values"));
  EXPECT_EQ(page->gridModel().header(2), "Watt");
  // No leaves the numbers; Yes makes watts of them.
  EXPECT_EQ(exercise->sequenceList[0]->legList[0]->levelRatio, 60);
  page->convertLegsRatioToWatt(80);
  EXPECT_EQ(exercise->sequenceList[0]->legList[0]->levelRatio, 150);
  EXPECT_EQ(cell(1, 2), "150");
}

TEST_F(EditorPageTest, DraggingARowMovesItsLegUnlessASequenceRepeats) {
  auto* grid = qobject_cast<TGridView*>(page->control("sgExercise"));
  ASSERT_NE(grid, nullptr);
  const auto drag = [grid](int fromRow, int toRow) {
    const QPoint from = grid->visualRect(grid->model()->index(fromRow - 1, 0)).center();
    const QPoint to = grid->visualRect(grid->model()->index(toRow - 1, 0)).center();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(grid->viewport(), to);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
  };
  drag(1, 3);  // the repeated sequence refuses
  EXPECT_EQ(editorTestNames(*exercise), "A|B C|D");
  EXPECT_FALSE(page->changed());
  exercise->sequenceList[1]->loops = 1;
  page->exerciseToGrid(true, false);
  drag(2, 3);
  EXPECT_EQ(editorTestNames(*exercise), "A|C B|D");
  EXPECT_EQ(cell(3, 0), "2-2");
  EXPECT_TRUE(page->changed());
}

TEST_F(EditorPageTest, LegButtonsReachTheNextSongEnd) {
  // Songs end at 240 and 480; D rides from 360 to 560, B repeats.
  for (int i = 0; i < 2; ++i) {
    auto song = std::make_unique<TPlayEntry>();
    song->filename = "/m/song" + QString::number(i) + ".mp3";
    song->duration = 240;
    songs.add(std::move(song));
  }
  page->sgExerciseCellClick(6);
  auto* toEnd = find<QPushButton>("btLegToNextEnd");
  auto* downToEnd = find<QPushButton>("btLegDownToNextEnd");
  EXPECT_FALSE(toEnd->isEnabled());
  ASSERT_TRUE(downToEnd->isEnabled());
  QTest::mouseClick(downToEnd, Qt::LeftButton);
  EXPECT_EQ(exercise->sequenceList[2]->legList[0]->duration, 120);
  EXPECT_TRUE(page->changed());
  page->sgExerciseCellClick(2);
  EXPECT_FALSE(toEnd->isEnabled());
  EXPECT_FALSE(downToEnd->isEnabled());
  page->sgExerciseCellClick(1);
  ASSERT_TRUE(toEnd->isEnabled());
  QTest::mouseClick(toEnd, Qt::LeftButton);
  EXPECT_EQ(exercise->sequenceList[0]->legList[0]->duration, 240);
}

// A narrow legs grid (the professional editor's rows stacked above the
// grids on a page of 1600 x 900 at zoom 150) squeezes its columns to its
// width: its header's least section size, which follows the header's font,
// lets no column grow past what the rule gave it, so the last column
// ("Total") stays inside the grid.
TEST_F(EditorPageTest, ANarrowLegsGridKeepsEveryColumnInside) {
  auto* grid = find<TGridView>("sgExercise");
  ASSERT_NE(grid, nullptr);
  for (const double z : {1.0, 1.5}) {
    for (const float width : {250.0f, 300.0f}) {
      SCOPED_TRACE(testing::Message() << width << " at " << z);
      zoom = z;
      store.setWidth("sgExercise", width);
      grid->resize(int(width * z), 300);
      QFont font = grid->font();
      font.setPixelSize(TGeometryAdapter::physicalExtent(13, z));
      grid->setFont(font);
      grid->horizontalHeader()->setFont(font);
      page->exerciseToGrid(true, false);
      const auto widths = TEditorGrid::columnWidths(width, 55, false, false);
      int sum = 0;
      for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(grid->columnWidth(c), int(std::floor(widths[size_t(c)] * z))) << c;
        sum += grid->columnWidth(c);
      }
      EXPECT_LE(sum, int(width * z)) << "the columns pass the grid's width";
    }
  }
}

// A narrow page at zoom 150 (a 1024x600 window: the grid 193 wide) leaves
// the legs grid's columns narrower than its texts: each shows whole in the
// smaller font the grid draws them all in, not cut to "1..." or "5...";
// a wide grid keeps its own font.
TEST_F(EditorPageTest, ANarrowLegsGridShowsItsTextsWholeInASmallerFont) {
  auto* grid = find<TGridView>("sgExercise");
  ASSERT_NE(grid, nullptr);
  zoom = 1.5;
  store.setWidth("sgExercise", 193);
  grid->resize(290, 300);
  QFont font = grid->font();
  font.setPixelSize(TGeometryAdapter::physicalExtent(14, zoom));
  grid->setFont(font);
  page->exerciseToGrid(true, false);
  auto* look = qobject_cast<TGridLook*>(grid->itemDelegate());
  ASSERT_NE(look, nullptr);
  ASSERT_TRUE(look->cellTextFont().has_value()) << "the cells keep the grid's font";
  const QFont drawn = *look->cellTextFont();
  EXPECT_LT(drawn.pixelSize(), font.pixelSize());
  EXPECT_GE(drawn.pixelSize(), 8);
  const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
  bool narrow = false;
  for (int row = 0; row < page->gridModel().rowCount(); ++row)
    for (int column = 0; column < 7; ++column) {
      const QString text = page->gridModel().cell(row, column);
      const int room = grid->columnWidth(column) - margins;
      narrow = narrow || QFontMetricsF(font).horizontalAdvance(text) > room;
      EXPECT_LE(QFontMetricsF(drawn).horizontalAdvance(text), room)
          << "row " << row << " column " << column << " \"" << text.toStdString() << "\"";
    }
  EXPECT_TRUE(narrow) << "no text is wider than its column at the grid's font";
  store.setWidth("sgExercise", 600);
  grid->resize(900, 300);
  page->exerciseToGrid(true, false);
  EXPECT_FALSE(look->cellTextFont().has_value());
}

// The legs grid's column widths and row heights are logical, as the page's
// rectangles: at zoom 150 the window's font is half as large again, and so
// are the columns and rows, so every duration and total shows whole.
TEST_F(EditorPageTest, LegsGridColumnsAndRowsFollowTheZoom) {
  auto* grid = find<TGridView>("sgExercise");
  ASSERT_NE(grid, nullptr);
  store.setWidth("sgExercise", 600);
  for (double z : {1.0, 1.5}) {
    SCOPED_TRACE(z);
    zoom = z;
    // The window's font at the zoom (13 at 100).
    QFont font = grid->font();
    font.setPixelSize(TGeometryAdapter::physicalExtent(13, z));
    grid->setFont(font);
    page->exerciseToGrid(true, false);
    const auto widths = TEditorGrid::columnWidths(600, 55, false, false);
    for (int c = 0; c < 7; ++c) EXPECT_EQ(grid->columnWidth(c), int(std::floor(widths[size_t(c)] * z))) << c;
    ASSERT_GT(page->gridModel().rowCount(), 0);
    const QFontMetricsF metrics(font);
    for (int row = 0; row < page->gridModel().rowCount(); ++row) {
      EXPECT_EQ(grid->rowHeight(row), TGeometryAdapter::physicalExtent(25, z)) << row;
      EXPECT_GE(grid->rowHeight(row), metrics.height()) << row;
      for (int column : {5, 6}) {
        const QString text = page->gridModel().cell(row, column);
        // The cell's text and the margins the view draws around it.
        EXPECT_LE(metrics.horizontalAdvance(text) + 8, grid->columnWidth(column))
            << "row " << row << " column " << column << " \"" << text.toStdString() << "\"";
      }
    }
  }
}

// A workout's texts longer than their edits show from their first letter,
// not scrolled to their end ("amp and climb" for "Ramp and climb"), once
// the page fills them and after the edit was narrowed.
TEST_F(EditorPageTest, LongWorkoutTextsShowFromTheirStart) {
  exercise->name = "Ramp and climb with a long name";
  exercise->author = "An author with a long name";
  exercise->comment = "A slow power ramp, then a climb ridden on slope and a long way down";
  for (const char* name : {"eEditorName", "eEditorAuthor", "eEditorComment"}) find<QLineEdit>(name)->resize(60, 30);
  page->workoutLoaded();
  for (const char* name : {"eEditorName", "eEditorAuthor", "eEditorComment"}) {
    SCOPED_TRACE(name);
    QLineEdit* edit = find<QLineEdit>(name);
    ASSERT_GT(QFontMetricsF(edit->font()).horizontalAdvance(edit->text()), edit->width()) << "the text is longer";
    // The first letter stands at the edit's left: the cursor's place before it.
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_LE(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), edit->contentsRect().left() + 4);
    edit->resize(50, 30);
    EXPECT_LE(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), edit->contentsRect().left() + 4);
  }
}

// A legs grid whose rule leaves a column narrower than its header's
// caption ("%FTP" in a zoomed narrow grid): the column takes what it lacks
// from the columns with room beyond their own caption and texts, the
// grid's width staying; a grid wide enough keeps the rule's widths.
TEST_F(EditorPageTest, LegsGridColumnsTakeTheRoomTheirCaptionsNeedFromOthers) {
  auto* grid = find<TGridView>("sgExercise");
  ASSERT_NE(grid, nullptr);
  for (const float width : {300.0f, 340.0f}) {
    SCOPED_TRACE(width);
    store.setWidth("sgExercise", width);
    zoom = 1.5;
    QFont font = grid->font();
    font.setPixelSize(TGeometryAdapter::physicalExtent(14, zoom));
    grid->setFont(font);
    grid->horizontalHeader()->setFont(font);
    page->exerciseToGrid(true, false);
    const auto widths = TEditorGrid::columnWidths(width, 55, false, false);
    int rule = 0, total = 0;
    for (int c = 0; c < 7; ++c) {
      rule += int(std::floor(widths[size_t(c)] * zoom));
      total += grid->columnWidth(c);
      const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
      EXPECT_GE(grid->columnWidth(c), grid->headerCaptionWidth(caption)) << "\"" << caption.toStdString() << "\" cut";
      // A text the rule's width held stays whole (one it cuts by design may stay cut).
      for (int row = 0; row < page->gridModel().rowCount(); ++row) {
        const QString text = page->gridModel().cell(row, c);
        const double need = QFontMetricsF(font).horizontalAdvance(text) + 8;
        if (need <= std::floor(widths[size_t(c)] * zoom) + 0.5)
          EXPECT_LE(need, grid->columnWidth(c) + 0.5) << "\"" << text.toStdString() << "\" cut";
      }
    }
    EXPECT_EQ(total, rule) << "the grid's columns keep the rule's sum";
  }
}

// A new workout's introduction row below its single leg stays through the
// grid's rebuilds (a resize, a zoom, the tab opened again) and goes for good
// once the rider adds a leg or another workout is loaded.
TEST_F(EditorPageTest, NewWorkoutsIntroRowStaysThroughRebuildsUntilALegIsAdded) {
  auto* grid = find<TGridView>("sgExercise");
  ASSERT_NE(grid, nullptr);
  exercise = editorTestWorkout({{{{"A", 60}}}});
  state.exercise = exercise.get();
  page->workoutLoaded();
  ASSERT_EQ(page->gridModel().rowCount(), 1);
  page->showIntroRow("Welcome", QColor(0xFF2B2B2B), QColor(0xFFFFFFFF));
  const auto introShown = [&] {
    return page->gridModel().rowCount() == 2 && cell(2, 0) == "Welcome" &&
           grid->columnSpan(1, 0) == TEditorRow::kColumns;
  };
  ASSERT_TRUE(introShown());
  for (const double z : {1.0, 1.5}) {
    SCOPED_TRACE(z);
    zoom = z;
    grid->resize(int(500 * z), int(300 * z));
    page->exerciseToGrid(false, false);
    EXPECT_TRUE(introShown());
    EXPECT_GT(grid->rowHeight(1), grid->rowHeight(0)) << "the row fills the grid below the leg";
    EXPECT_EQ(page->selectedRow(), 1);
  }
  page->refreshEditor(false, true, true, false, false);
  EXPECT_TRUE(introShown());

  page->btLegNewClick(false);
  ASSERT_EQ(page->gridModel().rowCount(), 2);
  EXPECT_NE(cell(2, 0), "Welcome");
  EXPECT_EQ(grid->columnSpan(1, 0), 1);
  page->btLegDeleteClick();
  page->exerciseToGrid(false, false);
  EXPECT_EQ(page->gridModel().rowCount(), 1) << "a deleted leg brings the introduction back no more";

  // Another workout loaded over the new one shows no introduction either.
  exercise = editorTestWorkout({{{{"B", 90}}}});
  state.exercise = exercise.get();
  page->workoutLoaded();
  page->exerciseToGrid(false, false);
  EXPECT_EQ(page->gridModel().rowCount(), 1);
}
