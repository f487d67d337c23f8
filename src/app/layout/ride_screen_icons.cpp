// The icon buttons follow the size of rider 1's double-down image; their
// backgrounds are at least 50, the fold icons at most 44.
#include "app/layout/ride_screen.h"

#include "foundation/integer_utils.h"
#include "ui/logical_geometry.h"

#include <algorithm>

namespace {

constexpr float kMinBackground = 50;
constexpr float kMaxFold = 44;

// Two of these are read back from the store later: iBrowserForward gives the browser backgrounds
// their size and iPlayerOpenListFold the player's, so both have to stay in this list.
const char* const kIconsOfA[] = {
    "btBackward", "btForward", "btPause", "btPlay", "btStepBackward", "btStepForward", "btStop",
    "iPlayerOpenListFold", "iPlayerStepBackward", "iPlayerStepForward", "iPlayerPlay",
    "iPlayerPause", "iPlayPlayListFold", "iBrowserForward", "iBrowserBackward", "iBrowserReload",
    "iBrowserStop", "iBrowserSetup", "iBrowserAddFavorit", "iVideoChatReload"};
const char* const kBrowserBackgrounds[] = {"bBrowserReload", "bBrowserStop", "bBrowserForward",
                                           "bBrowserAddFavorit", "bBrowserSetup",
                                           "bVideoChatReload"};
const char* const kAddressRow[] = {"eBrowserUrl", "cbBrowserURL", "rBrowserDragDrop",
                                   "browserDragDrop"};
const char* const kLaterIconsOfA[] = {"iPlayLMute",      "iPlayLUnmute",    "iPlayListOpen",
                                      "iPlayListSave",   "iPlaylistDelete", "iPlaylistClear",
                                      "iPlaylistShuffle", "iTrainingsSave", "iTrainingsDelete",
                                      "iTrainingsUpload", "iTrainingsToDownload",
                                      "iTrainingsShare"};
const char* const kPlayerBackgrounds[] = {
    "btPlayerPause",   "btPlayerPlay",     "btPlayerStepForward", "btPlayerStepBackward",
    "btPlaylistClear", "btPlaylistDelete", "btPlayListOpen",      "btPlayListSave",
    "btPlaylistShuffle", "btPlayLMute",    "btPlayLUnmute",       "btPlayPlayListFold"};
// Left to right order of the row: the loop that places the buttons walks this array, and the bar's
// width is taken from btTrainingsShare, which therefore has to stay last.
const char* const kTrainingsRow[] = {"btTrainingsSave", "btTrainingsDelete", "btTrainingsUpload",
                                     "btTrainingsToDownload", "btTrainingsShare"};

// The row spacing: none while the icon leaves 10 or more of its
// background free, else 20 less the rounded rest.
float rowSpacing(float background, float icon) {
  // With a background of 50, an icon of 40 gives 0, one of 42 gives 12 and one of 44 gives 14. An
  // icon that fills its background gives the full 20.
  if (icon <= background - 10) return 0;
  return 20 - float(TIntegerUtils::roundEven(background - icon));
}

}  // namespace

// Works in dependent steps through the store: icons first, then the backgrounds derived from them,
// then the x positions, then the trainings panels. A step moved ahead of its source would use
// sizes from the previous pass.
void TRideScreen::resizeIconButtons() {
  const TLogicalRect a = store.rect("btRider1DoubleDown");
  auto size = [this](const QString& name, float width, float height) {
    store.setWidth(name, width);
    store.setHeight(name, height);
  };
  for (const char* icon : kIconsOfA) size(icon, a.width, a.height);
  // The browser's background B.
  const TLogicalRect forward = store.rect("iBrowserForward");
  // Width and height are limited separately, so an icon of 36 x 60 gets a background of 50 x 60.
  size("bBrowserBackward", std::max(forward.width, kMinBackground),
       std::max(forward.height, kMinBackground));
  const TLogicalRect b = store.rect("bBrowserBackward");
  for (const char* background : kBrowserBackgrounds) size(background, b.width, b.height);
  // Only the height follows the buttons; the widths of the address row are left alone.
  for (const char* control : kAddressRow) store.setHeight(control, b.height);
  const float fold = std::min(forward.height, kMaxFold);
  for (const char* icon : {"iTrainingLapFold", "iTrainingWattBPMFold", "iEditorFoldSimple"})
    size(icon, fold, fold);
  for (const char* icon : kLaterIconsOfA) size(icon, a.width, a.height);
  store.setHeight("cbPlayDynamicVideoSpeed", a.height);
  store.setY("cbPlayDynamicVideoSpeed", store.y("btPlayLUnmute") + store.y("iPlayLUnmute"));
  // The player's background C.
  const float c = std::max(store.height("iPlayerOpenListFold"), kMinBackground);
  // Square, from the icon's height alone, unlike the browser's and trainings' backgrounds, which
  // keep a width of their own.
  size("btPlayerOpenListFold", c, c);
  for (const char* background : kPlayerBackgrounds) size(background, c, c);
  // The trainings' background D.
  const TLogicalRect save = store.rect("iTrainingsSave");
  size("btTrainingsSave", std::max(save.width, kMinBackground), std::max(save.height, kMinBackground));
  const TLogicalRect d = store.rect("btTrainingsSave");
  for (const char* background : kTrainingsRow) size(background, d.width, d.height);

  // The player's row from its fold button; play and pause share a place.
  const float spacing = rowSpacing(c, store.height("iPlayerOpenListFold"));
  // With icons 44 high, c is 50 and the spacing 14: the buttons start at 5, 69, 133 (play and
  // pause) and 197.
  store.setX("btPlayerOpenListFold", 5);
  store.setX("btPlayerStepBackward", 5 + c + spacing);
  const float play = store.x("btPlayerStepBackward") + c + spacing;
  store.setX("btPlayerPlay", play);
  store.setX("btPlayerPause", play);
  store.setX("btPlayerStepForward", play + c + spacing);
  // The trainings' row and its bar.
  const float gap = rowSpacing(d.height, save.height);
  float x = 5;
  for (const char* button : kTrainingsRow) {
    store.setX(button, x);
    x += d.width + gap;
  }
  // Read after the loop, which has just set its x. The bar ends at this button's right edge,
  // without a trailing gap.
  const TLogicalRect share = store.rect("btTrainingsShare");
  store.setWidth("pTrainingControl", share.x + share.width);
  store.setHeight("pTrainingControl", share.height);
  // Runs once the row and bar have their sizes; the radio button's height and the panels'
  // rectangles are read only afterwards.
  if (hooks.showTrainingView) hooks.showTrainingView();
  // All five controls get the y that centres rbTrainingRider1: heights of 50 and 20 with d.y at 4
  // give 19.
  const float radioY = (d.height - store.height("rbTrainingRider1")) / 2 + d.y;
  for (const char* control : {"rbTrainingRider1", "rbTrainingRider2", "rbTrainingLoaded",
                              "cbTrainingsDisplayInfoY", "btTrainingLap"})
    store.setY(control, radioY);
  const TLogicalRect bar = store.rect("pTrainingControl");
  store.setY("pTrainingInformation", bar.y + bar.height);
  store.setWidth("pTrainingInformation", store.width("pTrainingsInfo"));
  // Width passes from the outer panel to the inner one, height the other way: a bar ending at 50
  // and an inner height of 100 give 159.
  store.setHeight("pTrainingsInfo", bar.y + bar.height + store.height("pTrainingInformation") + 9);
}
