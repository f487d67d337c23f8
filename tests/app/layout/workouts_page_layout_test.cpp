#include "app/layout/workouts_page_layout.h"

#include "ui/default_font.h"
#include "ui/logical_geometry.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

struct TWorkoutsRig {
  TGeometryStore store;
  float xheight = 800;
  bool videos = true;
  int columns = 3, columnsApplied = 0, formats = 0, moves = 0;
  float singleColumn = -1;
  int dropDown = -1;
  std::map<QString, TLogicalRect> handlers;  // what the progress handlers got
  std::function<float(const QString&, float)> wrapped;  // a wrapped label's height
  TWorkoutsPageLayout layout{store, ports()};

  explicit TWorkoutsRig(float gridWidth = 1000) {
    store.setRect("pExercise", {0, 0, 1200, 250});
    store.setRect("pWorkouts", {60, 0, gridWidth + 20, 0});
    store.setRect("tiDownload", {60, 0, 1100, 700});
    TWorkoutsPageDesign::seed(store);
    TDownloadsPageDesign::seed(store);
    store.setWidth("sgExercises", gridWidth);
    for (const char* bar : {"pbDownloadStep", "pbDownloadAll"}) store.setVisible(bar, false);
  }
  TWorkoutsPageLayoutPorts ports() {
    TWorkoutsPageLayoutPorts p;
    p.xheight = [this] { return xheight; };
    p.showVideos = [this] { return videos; };
    p.gridRowHeight = [] { return 25.0f; };
    p.moveExercisePanelToLayout = [this] { ++moves; };
    p.applyExerciseColumns = [this] { ++columnsApplied; };
    p.downloadsColumns = [this] { return columns; };
    p.setSingleColumnWidth = [this](float w) { singleColumn = w; };
    p.downloadsRow0Height = [] { return 30.0f; };
    p.setFilterDropDownHeight = [this](int h) { dropDown = h; };
    p.formatDownloadsGrid = [this] { ++formats; };
    p.setBarPosition = [this](const QString& bar, float x, float y) {
      handlers[bar].x = x;
      handlers[bar].y = y;
    };
    p.wrappedTextHeight = [this](const QString& label, float width) {
      return wrapped ? wrapped(label, width) : 0.0f;
    };
    p.setBarSize = [this](const QString& bar, float w, float h) {
      handlers[bar].width = w;
      handlers[bar].height = h;
    };
    return p;
  }
  float right(const char* name) const { return store.x(name) + store.width(name); }
};

TEST(WorkoutsPageLayout, AGrid1000WideGivesTheButtonRowsTheirWidths) {
  TWorkoutsRig rig(1000);
  rig.layout.myResizeExercises();
  const TGeometryStore& s = rig.store;
  EXPECT_FLOAT_EQ(s.width("btExercisesAll"), 100);
  EXPECT_FLOAT_EQ(s.x("btExercisesAll"), 10);
  EXPECT_FLOAT_EQ(s.width("btExercisesOpenMy"), 140);
  EXPECT_FLOAT_EQ(s.x("btExercisesOpenMy"), 120);
  EXPECT_FLOAT_EQ(s.x("btExercisesOpenWeek"), 120 + 4 * 150);
  // The race button lies on the week button, in its coordinates.
  EXPECT_FLOAT_EQ(s.x("btExercisesOpenRace"), 2 * 150);
  EXPECT_FLOAT_EQ(s.width("btExercises60min"), 100);
  EXPECT_FLOAT_EQ(s.x("btExercises60min"), 10 + 2 * 110);
  EXPECT_FLOAT_EQ(s.x("btExercisesWithAll"), 10 + 5 * 110 + 130);
  // The clear button on the grid's right edge, the media row ending there.
  EXPECT_FLOAT_EQ(rig.right("btExercisesClearFilter"), 1010);
  EXPECT_FLOAT_EQ(rig.right("btExercisesWithVideo"), 1010);
  EXPECT_EQ(rig.moves, 1);
  EXPECT_EQ(rig.columnsApplied, 1);
  EXPECT_FALSE(rig.layout.needResizeExercises);
}

TEST(WorkoutsPageLayout, NarrowSearchBoxWidenedWithTheTypeFilter) {
  TWorkoutsRig rig(1000);
  rig.store.setVisible("btExerciseNew", false);
  rig.layout.myResizeExercises();
  const TGeometryStore& s = rig.store;
  // Without New the box would be 140 - 32 - 10 = 98 wide.
  EXPECT_FLOAT_EQ(s.width("eExerciseSearch"), 160);
  EXPECT_FLOAT_EQ(s.x("btExercisesClearFilter") - rig.right("eExerciseSearch"), 10);
  // Without the type filter the box keeps its width.
  rig.store.setVisible("lExercisesTypeFilter", false);
  rig.layout.myResizeExercises();
  EXPECT_FLOAT_EQ(s.width("eExerciseSearch"), 98);
  EXPECT_FLOAT_EQ(s.y("sgExercises"), 172);
  EXPECT_FLOAT_EQ(s.y("eExerciseSearch"), 8);
  EXPECT_FLOAT_EQ(s.y("btExercisesClearFilter"), 8);
}

TEST(WorkoutsPageLayout, ToolButtonsCloseUpWhenNewIsHidden) {
  for (bool withNew : {true, false}) {
    TWorkoutsRig rig(1000);
    rig.store.setVisible("btExerciseNew", withNew);
    rig.layout.myResizeExercises();
    rig.layout.myResizeExercises();
    const TGeometryStore& s = rig.store;
    const float w = s.width("btExerciseNew");
    EXPECT_GT(w, 0);
    EXPECT_FLOAT_EQ(w, (s.x("eExerciseSearch") - 10 - 40) / 3);
    EXPECT_FLOAT_EQ(s.x("btExerciseReadGPX"), withNew ? 10 + w + 10 : 10);
    EXPECT_FLOAT_EQ(s.width("btExerciseImport"), withNew ? w : 2 * w + 10);
    EXPECT_FLOAT_EQ(s.x("btExerciseImport"), s.x("btExerciseReadGPX") + w + 10);
  }
}

// The tool row holds a line of its captions: at the design's height where
// that is enough (zoom 100), taller where a small zoom leaves the style's
// frame as it is, never into the category row below it.
TEST(WorkoutsPageLayout, TheToolRowHoldsALineOfItsCaptions) {
  struct TCase {
    float needed;  // what the captions need (0: unknown)
    float height;  // the row's height
  };
  for (const TCase c : {TCase{0, 27}, TCase{22, 27}, TCase{30.5f, 30.5f}, TCase{60, 34}}) {
    SCOPED_TRACE(c.needed);
    TWorkoutsRig rig(1000);
    auto ports = rig.ports();
    ports.captionHeight = [&c](const QString& name) { return name == "btExerciseImport" ? c.needed : 0.0f; };
    TWorkoutsPageLayout layout(rig.store, ports);
    layout.myResizeExercises();
    const TGeometryStore& s = rig.store;
    for (const char* name : {"btExerciseNew", "btExerciseReadGPX", "btExerciseImport"}) {
      EXPECT_FLOAT_EQ(s.height(name), c.height) << name;
      EXPECT_FLOAT_EQ(s.y(name), TWorkoutsPageDesign::toolRowY) << name;
      EXPECT_LT(s.y(name) + s.height(name), TWorkoutsPageDesign::categoryRowY) << name;
    }
  }
}

TEST(WorkoutsPageLayout, WithoutVideosTheMusicButtonCoversBothPlaces) {
  struct TCase { bool videos; bool musicShown; bool videoShown; float musicWidth; };
  const float d = 100;
  const TCase cases[] = {{true, true, true, d}, {true, false, false, d},
                         {false, true, false, 2 * d + 10}};
  for (const TCase& c : cases) {
    TWorkoutsRig rig(1000);
    rig.videos = c.videos;
    rig.store.setVisible("btExercisesWithMusic", c.musicShown);
    rig.store.setVisible("btExercisesWithVideo", true);
    rig.layout.myResizeExercises();
    EXPECT_EQ(rig.store.visible("btExercisesWithVideo"), c.videoShown);
    EXPECT_FLOAT_EQ(rig.store.width("btExercisesWithMusic"), c.musicWidth);
    EXPECT_FLOAT_EQ(rig.store.x("btExercisesWithMusic"), rig.right("btExercisesWithAll") + 10);
  }
}

TEST(WorkoutsPageLayout, HiddenPagesOnlyNoteTheirLayout) {
  TWorkoutsRig rig(1000);
  rig.store.setVisible("pWorkouts", false);
  rig.store.setVisible("tiDownload", false);
  rig.layout.myResizeExercises();
  rig.layout.myResizeDownload();
  EXPECT_TRUE(rig.layout.needResizeExercises);
  EXPECT_TRUE(rig.layout.needResizeDownload);
  EXPECT_EQ(rig.moves, 0);
  EXPECT_EQ(rig.formats, 0);
  EXPECT_FLOAT_EQ(rig.store.width("btExercisesAll"), 0);
  // The downloads page still fits its grid's height, nothing else.
  EXPECT_FLOAT_EQ(rig.store.height("pDownload2"), 700 - 50 - 2);
  EXPECT_FLOAT_EQ(rig.store.height("sgDownloads"), 648 - 105 - 5);
  EXPECT_FLOAT_EQ(rig.store.width("sgDownloads"), 0);
  EXPECT_FLOAT_EQ(rig.store.width("pDownload1"), 0);
  rig.store.setVisible("tiDownload", true);
  rig.layout.myResizeDownload();
  EXPECT_FALSE(rig.layout.needResizeDownload);
  EXPECT_EQ(rig.formats, 1);
}

// The cloud row's buttons show their whole captions in the window's font at
// 100 % (14 px; the zoom grows font and button alike), a button's padding
// taken off.
TEST(WorkoutsPageLayout, TheCloudButtonsHoldTheirCaptions) {
  ASSERT_TRUE(TDefaultFont::loadFont("SpindoraFont"));
  QFont font(TDefaultFont::GetDefaultFontFamilyName());
  font.setPixelSize(14);
  TWorkoutsRig rig;
  rig.layout.myResizeDownload();
  for (const auto& [name, caption] : {std::pair{"btDownloadsDownloadFromCloud", "Check for Cloud-Content"},
                                      std::pair{"btDownloadUploadToCloud", "Upload to Cloud"}})
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(caption) + 4, rig.store.width(name)) << name;
}

// A page too narrow for both keys: without the admin row the cloud key
// takes a usable width from the hidden controls' room, with it no key gets
// a negative width and the buttons stay apart and on the page.
TEST(WorkoutsPageLayout, ANarrowCloudRowKeepsTheKeyUsable) {
  for (const bool admin : {false, true}) {
    TWorkoutsRig rig;
    rig.store.setWidth("tiDownload", 620);
    for (const char* name : {"lDownloadsAdminKey", "eDownloadsAdminKey", "btDownloadUploadToCloud"})
      rig.store.setVisible(name, admin);
    rig.layout.myResizeDownload();
    const TGeometryStore& s = rig.store;
    SCOPED_TRACE(admin ? "admin row" : "cloud key only");
    EXPECT_FLOAT_EQ(s.width("eDownloadsCloudKey"), admin ? 0 : 80);
    EXPECT_GE(s.width("eDownloadsAdminKey"), 0);
    EXPECT_LE(rig.right("btDownloadsDownloadFromCloud"), admin ? s.x("lDownloadsAdminKey") : s.x("btDownloadsInfo"));
    if (admin) EXPECT_LE(rig.right("btDownloadUploadToCloud"), s.x("btDownloadsInfo"));
    EXPECT_LE(rig.right("btDownloadsInfo"), 620);
    // Wide again: the buttons are back at their whole width.
    rig.store.setWidth("tiDownload", 1600);
    rig.layout.myResizeDownload();
    EXPECT_FLOAT_EQ(s.width("btDownloadUploadToCloud"), TDownloadsPageDesign::cloudButtonWidth);
    EXPECT_FLOAT_EQ(s.width("btDownloadsDownloadFromCloud"), TDownloadsPageDesign::cloudButtonWidth);
  }
}

TEST(WorkoutsPageLayout, DownloadsPageRows) {
  for (int columns : {1, 3}) {
    TWorkoutsRig rig;
    rig.columns = columns;
    rig.layout.myResizeDownload();
    const TGeometryStore& s = rig.store;
    EXPECT_FLOAT_EQ(s.width("sgDownloads"), 1100 - 20);
    EXPECT_FLOAT_EQ(rig.singleColumn, columns == 1 ? 1050 : -1);
    EXPECT_EQ(rig.dropDown, int(s.height("sgDownloads") - 60));
    EXPECT_EQ(s.find("btHelpChoose")->fontSize, 1);
    EXPECT_FLOAT_EQ(s.x("btHelpChoose"), rig.right("btHelp") + 1);
    EXPECT_FLOAT_EQ(s.x("btDownloadExerciseTypeList"), s.x("btDownloadsUpdateFilter"));
    EXPECT_FLOAT_EQ(rig.right("btDownloadsInfo"), 1090);
    // The two keys share the room of the cloud row: the upload button ends
    // where the information button starts, less the gaps.
    EXPECT_FLOAT_EQ(s.width("eDownloadsCloudKey"), s.width("eDownloadsAdminKey"));
    EXPECT_LE(rig.right("btDownloadUploadToCloud"), s.x("btDownloadsInfo"));
    for (const char* bar : {"pbDownloadStep", "pbDownloadAll"}) {
      EXPECT_FLOAT_EQ(rig.handlers[bar].width, 1100 - 10 - 9);
      EXPECT_FLOAT_EQ(rig.handlers[bar].height, 27);
    }
  }
}

TEST(WorkoutsPageLayout, DownloadBarsSideBySideOrStacked) {
  for (bool gpx : {true, false}) {
    TWorkoutsRig rig(1000);
    rig.store.setVisible("btExercisesOpenGPX", gpx);
    rig.store.setVisible("pbDownloadAll", true);
    rig.store.setParent("pbDownloadAll", "pWorkouts");
    rig.layout.myResizeExercises();
    const TGeometryStore& s = rig.store;
    EXPECT_EQ(s.parent("pbDownloadStep"), "pWorkouts");
    EXPECT_TRUE(s.visible("pbDownloadStep"));
    EXPECT_FALSE(s.visible("lExercises"));
    const TLogicalRect step = rig.handlers["pbDownloadStep"], all = rig.handlers["pbDownloadAll"];
    EXPECT_EQ(step, s.rect("pbDownloadStep"));
    if (gpx) {
      EXPECT_FLOAT_EQ(step.y, 33);
      EXPECT_FLOAT_EQ(all.y, 33);
      EXPECT_FLOAT_EQ(step.x, 10);
      EXPECT_FLOAT_EQ(all.x, step.x + step.width + 5);
    } else {
      EXPECT_FLOAT_EQ(step.y, 6);
      EXPECT_FLOAT_EQ(all.y, 36);
      EXPECT_FLOAT_EQ(step.x, all.x);
      EXPECT_FLOAT_EQ(step.width, s.width("eExerciseSearch") + s.width("btExercisesClearFilter"));
    }
  }
}

TEST(WorkoutsPageLayout, SecondPassSettlesAndThirdChangesNothing) {
  for (float width : {700.0f, 1000.0f, 1900.0f, 3300.0f}) {
    TWorkoutsRig rig(width);
    rig.layout.myResizeExercises();
    rig.layout.myResizeExercises();
    std::map<QString, TLogicalRect> second;
    for (const QString& name : rig.store.names()) second[name] = rig.store.rect(name);
    rig.layout.myResizeExercises();
    for (const QString& name : rig.store.names())
      EXPECT_EQ(rig.store.rect(name), second[name]) << width << " " << name.toStdString();
  }
}

TEST(WorkoutsPageLayout, ThePlanButtonStandsInThePagesTopRightCorner) {
  for (float width : {700.0f, 1000.0f, 3300.0f}) {
    TWorkoutsRig rig(width);
    rig.layout.myResizeExercises();
    const TGeometryStore& s = rig.store;
    EXPECT_FLOAT_EQ(rig.right("btExercisesActivatePlan"), s.width("pWorkouts") - 5) << width;
    EXPECT_FLOAT_EQ(s.y("btExercisesActivatePlan"), 5) << width;
    // Above the search box and right of the tool row: it covers neither.
    EXPECT_LE(s.y("btExercisesActivatePlan") + s.height("btExercisesActivatePlan"),
              s.y("eExerciseSearch"))
        << width;
    EXPECT_GT(s.x("btExercisesActivatePlan"), rig.right("btExerciseImport")) << width;
  }
}

TEST(WorkoutsPageLayout, OnlyTheShownTopBarTakesRoomAboveTheList) {
  struct TCase {
    const char* shown;
    float listY;
  };
  for (const TCase& c : {TCase{"pDownload1", 50}, TCase{"pDownload3", 80}, TCase{"pDownload4", 80}}) {
    TWorkoutsRig rig;
    for (const char* bar : {"pDownload1", "pDownload3", "pDownload4"})
      rig.store.setVisible(bar, QString(bar) == c.shown);
    TDownloadsPageDesign::alignTop(rig.store);
    EXPECT_FLOAT_EQ(rig.store.y(c.shown), 0) << c.shown;
    EXPECT_FLOAT_EQ(rig.store.y("pDownload2"), c.listY) << c.shown;
    rig.layout.myResizeDownload();
    EXPECT_FLOAT_EQ(rig.store.height("pDownload2"), 700 - c.listY - 2) << c.shown;
  }
}

TEST(WorkoutsPageLayout, BarsCarryTheirLabelsAndKeepTheWorkoutsPlaces) {
  TWorkoutsRig rig(1000);
  rig.layout.myResizeDownload();
  // On the downloads page each label lies on its bar with the bar's size.
  for (const char* bar : {"pbDownloadStep", "pbDownloadAll"}) {
    const QString label = TDownloadsPageDesign::labelOf(bar);
    EXPECT_EQ(rig.store.parent(label), bar);
    EXPECT_EQ(rig.store.rect(label),
              (TLogicalRect{0, 0, rig.store.width(bar), rig.store.height(bar)}));
  }
  // Moved onto the workouts page, a downloads layout leaves them there.
  rig.store.setVisible("pbDownloadAll", true);
  rig.layout.rearrangeDownloadProgress();
  const TLogicalRect onWorkouts = rig.store.rect("pbDownloadAll");
  EXPECT_FLOAT_EQ(rig.store.width("lDownloadAll"), onWorkouts.width);
  EXPECT_FALSE(rig.store.visible("btExercisesActivatePlan"));
  rig.layout.myResizeDownload();
  EXPECT_EQ(rig.store.rect("pbDownloadAll"), onWorkouts);
  // Back on their page they take their rows again.
  TDownloadsPageDesign::returnBars(rig.store);
  rig.layout.myResizeDownload();
  EXPECT_EQ(rig.store.parent("pbDownloadStep"), "pDownload2");
  EXPECT_EQ(rig.store.rect("pbDownloadStep"), (TLogicalRect{10, 42, 1100 - 10 - 9, 27}));
  EXPECT_EQ(rig.store.rect("pbDownloadAll"), (TLogicalRect{10, 72, 1100 - 10 - 9, 27}));
}

}  // namespace

// Windows from 1024x600 to 3440x1440 at zoom 100 and 150: every control of
// both pages keeps a size of at least 0 and stays inside its page, and the
// second pass is the last that changes anything.
TEST(WorkoutsPageLayout, InvariantsOverTheWindowMatrix) {
  const QSize windows[] = {{1024, 600}, {1280, 800}, {1920, 1080}, {2560, 1440}, {3440, 1440}};
  for (const QSize window : windows)
    for (float zoom : {1.0f, 1.5f}) {
      const float xwidth = float(window.width()) / zoom, xheight = float(window.height()) / zoom;
      const float page = xwidth - 61;
      TWorkoutsRig rig(page - 20);
      rig.xheight = xheight;
      rig.store.setRect("tiDownload", {61, 0, page, xheight});
      for (int pass = 0; pass < 2; ++pass) {
        rig.layout.myResizeExercises();
        rig.layout.myResizeDownload();
      }
      std::map<QString, TLogicalRect> second;
      for (const QString& name : rig.store.names()) second[name] = rig.store.rect(name);
      rig.layout.myResizeExercises();
      rig.layout.myResizeDownload();
      SCOPED_TRACE(QString("%1x%2 zoom %3").arg(window.width()).arg(window.height()).arg(double(zoom))
                       .toStdString());
      const TGeometryStore& s = rig.store;
      const TLogicalRect workouts{0, 0, s.width("pWorkouts"), s.height("pWorkouts")};
      for (const QString& name : s.names()) {
        EXPECT_EQ(s.rect(name), second[name]) << name.toStdString();
        if (!s.visible(name) || name == "pExercise") continue;
        const TLogicalRect r = s.rect(name);
        EXPECT_GE(r.width, 0) << name.toStdString();
        EXPECT_GE(r.height, 0) << name.toStdString();
        if (s.parent(name) == "pWorkouts") {
          EXPECT_GE(r.x, 0) << name.toStdString();
          EXPECT_LE(r.x + r.width, workouts.width + 1e-3) << name.toStdString();
          EXPECT_LE(r.y + r.height, workouts.height + 1e-3) << name.toStdString();
        }
        if (s.parent(name) == "tiDownload" || s.parent(name).startsWith("pDownload")) {
          EXPECT_GE(r.x, 0) << name.toStdString();
          EXPECT_LE(r.x + r.width, page + 1e-3) << name.toStdString();
        }
      }
    }
}

// The cloud's information text in three lines (a narrow page at zoom 150):
// the line takes their height, its bar holds it and the list starts below
// the bar; with room for one line again the design's heights come back.
TEST(WorkoutsPageLayout, AWrappedInformationLineGrowsItsBarAndMovesTheListDown) {
  TWorkoutsRig rig;
  float cloudLines = 3 * 18;
  rig.wrapped = [&cloudLines](const QString& label, float) {
    return label == "lDownloadsCloudInfo" ? cloudLines : 0.0f;
  };
  rig.store.setWidth("tiDownload", 640);
  rig.layout.myResizeDownload();
  const TGeometryStore& s = rig.store;
  EXPECT_GE(s.height("lDownloadsCloudInfo"), cloudLines);
  EXPECT_LE(s.y("lDownloadsCloudInfo") + s.height("lDownloadsCloudInfo"), s.height("pDownload3"));
  EXPECT_GE(s.y("pDownload2"), s.y("pDownload3") + s.height("pDownload3"));
  EXPECT_FLOAT_EQ(s.height("lDownloadsTPInfo"), 24);
  cloudLines = 18;
  rig.store.setWidth("tiDownload", 1600);
  rig.layout.myResizeDownload();
  EXPECT_FLOAT_EQ(s.height("lDownloadsCloudInfo"), 36);
  EXPECT_FLOAT_EQ(s.height("pDownload3"), TDownloadsPageDesign::panel3Height);
}
