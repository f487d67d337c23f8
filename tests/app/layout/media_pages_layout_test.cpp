#include "app/layout/media_pages_layout.h"

#include "ui/logical_geometry.h"

#include <gtest/gtest.h>

namespace {

// A 1200 x 600 player page: play files 300 wide, playlists 250, group grid 380.
TGeometryStore videoPanelStore() {
  TGeometryStore store;
  store.setRect("rPlayer", {0, 250, 1200, 600});
  store.setRect("sgPlayFiles", {0, 56, 300, 541});
  store.setRect("sgPlayList", {950, 56, 250, 500});
  store.setRect("sgGroupSession", {0, 56, 380, 400});
  store.setRect("pVideo", {7, 7, 7, 7});
  return store;
}

TEST(VideoPanelLayout, NothingBeforeTheFirstActivationHasFinished) {
  TGeometryStore store = videoPanelStore();
  TVideoPanelState state;
  EXPECT_FALSE(TVideoPanelLayout::myResizeVideoPanel(store, state));
  EXPECT_EQ(store.rect("pVideo"), (TLogicalRect{7, 7, 7, 7}));
}

TEST(VideoPanelLayout, SecondScreenTakesItsClientSizeWhateverTheFolds) {
  for (const bool left : {false, true}) {
    TGeometryStore store = videoPanelStore();
    TVideoPanelState state;
    state.firstActivationFinished = true;
    state.videoOnSecondScreen = true;
    state.secondClientSize = QSizeF(1280, 1024);
    state.displayLeft = left;
    EXPECT_TRUE(TVideoPanelLayout::myResizeVideoPanel(store, state));
    EXPECT_EQ(store.rect("pVideo"), (TLogicalRect{7, 7, 1280, 1024}));
  }
}

TEST(VideoPanelLayout, FourFoldCombinations) {
  struct TCase { bool left; bool right; float x; float width; };
  for (const TCase c : {TCase{false, false, 0, 1200}, TCase{false, true, 0, 948},
                        TCase{true, false, 302, 898}, TCase{true, true, 302, 646}}) {
    TGeometryStore store = videoPanelStore();
    TVideoPanelState state;
    state.firstActivationFinished = true;
    state.displayLeft = c.left;
    state.displayRight = c.right;
    TVideoPanelLayout::myResizeVideoPanel(store, state);
    EXPECT_EQ(store.rect("pVideo"), (TLogicalRect{c.x, 56, c.width, 541})) << c.left << c.right;
  }
}

TEST(VideoPanelLayout, FullHeightInFullScreenOrWithoutTheSpecialFunctions) {
  struct TCase { bool fullscreen; bool all; float y; float height; };
  for (const TCase c : {TCase{true, true, 0, 600}, TCase{false, false, 0, 600},
                        TCase{false, true, 56, 541}}) {
    TGeometryStore store = videoPanelStore();
    TVideoPanelState state;
    state.firstActivationFinished = true;
    state.fullscreen = c.fullscreen;
    state.allFunctionalities = c.all;
    TVideoPanelLayout::myResizeVideoPanel(store, state);
    EXPECT_FLOAT_EQ(store.y("pVideo"), c.y);
    EXPECT_FLOAT_EQ(store.height("pVideo"), c.height);
  }
}

TEST(VideoPanelLayout, GroupGridLeftOfTheVideo) {
  // The grid's width, not the play-files list's: the video never runs under it.
  TGeometryStore store = videoPanelStore();
  TVideoPanelState state;
  state.firstActivationFinished = true;
  state.displayLeft = false;
  state.groupSession = true;
  TVideoPanelLayout::myResizeVideoPanel(store, state);
  EXPECT_FLOAT_EQ(store.x("pVideo"), 382);
  EXPECT_FLOAT_EQ(store.width("pVideo"), 1200 - 250 - 380 - 4);
}

}  // namespace
