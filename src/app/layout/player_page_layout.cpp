#include "app/layout/player_page_layout.h"

#include "foundation/mlog.h"
#include "ui/logical_geometry.h"

#include <QFont>
#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QString kPlayerPage = QStringLiteral("rPlayer");
const QString kPlayerFoldRight = QStringLiteral("btPlayPlayListFold");
const QString kPlayerFoldLeft = QStringLiteral("btPlayerOpenListFold");
const QString kPlayerSound = QStringLiteral("rSound");
const QString kPlayerOpenFolder = QStringLiteral("btPlayOpenList");

const QStringList& playerListButtons() {
  static const QStringList names{"btPlayListOpen", "btPlayListSave", "btPlaylistDelete",
                                 "btPlaylistClear", "btPlaylistShuffle"};
  return names;
}

float playerRight(const TGeometryStore& s, const QString& name) {
  return s.x(name) + s.width(name);
}

float playerBottom(const TGeometryStore& s, const QString& name) {
  return s.y(name) + s.height(name);
}

float playerFontSize(const TGeometryStore& s, const QString& name) {
  const TGeometryStore::TEntry* entry = s.find(name);
  return entry ? entry->fontSize : 0;
}

}  // namespace

void TPlayerPageDesign::seed(TGeometryStore& store) {
  using D = TPlayerPageDesign;
  const auto put = [&store](const QString& name, const TLogicalRect& rect) {
    if (store.contains(name)) return;
    store.setRect(name, rect);
    store.setParent(name, kPlayerPage);
  };
  put(kPlayerFoldLeft, {0, D::buttonY, D::button, D::button});
  put("btPlayerStepBackward", {D::button, D::buttonY, D::button, D::button});
  put("btPlayerPlay", {2 * D::button, D::buttonY, D::button, D::button});
  put("btPlayerPause", {2 * D::button, D::buttonY, D::button, D::button});
  put("btPlayerStepForward", {3 * D::button, D::buttonY, D::button, D::button});
  for (const QString& name : playerListButtons()) put(name, {0, D::buttonY, D::button, D::button});
  put(kPlayerFoldRight, {0, D::buttonY, D::button, D::button});
  put("playTrackBar", {0, 17, 40, D::trackHeight});
  for (const char* name : {"lPlayerGone", "lPlayerDur", "lPlayerRest"})
    put(name, {0, 3, D::labelWidth, D::labelHeight});
  // "Sync" in the time labels' row, "Edit" under it at the same x.
  put("cbSync", {0, 3, D::syncWidth, D::syncHeight});
  put("cbPlayEdit", {0, 28, D::syncWidth, D::syncHeight});
  put("rbPlayVideo", {0, 7, D::radioVideoWidth, D::radioHeight});
  put("rbPlayImage", {0, 7, D::radioImageWidth, D::radioHeight});
  put("btPlayListAddPause", {0, 7, D::addPauseWidth, D::addPauseHeight});
  for (const char* name : {"rbPlayVideo", "rbPlayImage", "btPlayListAddPause"})
    if (store.find(name)->fontSize <= 0) store.setFontSize(name, D::listChoiceFont);
  put("teStartPos", {0, 2, D::timeEditWidth, D::timeEditHeight});
  put("teDuration", {0, 2, D::timeEditWidth, D::timeEditHeight});
  put("cbPlayDynamicVideoSpeed", {0, 0, D::dynamicWidth, D::dynamicHeight});
  put("mMediaInfo", {0, 60, 0, 200});
  put(kPlayerOpenFolder, {0, 0, D::filterHeight, D::filterHeight});
  for (const char* name : {"sgPlayFiles", "sgPlayList", "sgPlayList2"}) put(name, {});
  for (const char* name :
       {"btPlayer_DisplayAudioInfo", "btPlayer_DisplayVideoInfo", "btPlayer_DisplayLyrics"})
    put(name, {0, 0, 100, D::infoHeight});
  put(kPlayerSound, {});
  // The sound control's own children.
  for (const char* name : {"btPlayLMute", "btPlayLUnmute"}) {
    if (store.contains(name)) continue;
    store.setRect(name, {0, D::buttonY, D::button, D::button});
    store.setParent(name, kPlayerSound);
  }
  if (!store.contains("tbPlayVolume")) {
    store.setRect("tbPlayVolume", {0, 7, 100, 43});
    store.setParent("tbPlayVolume", kPlayerSound);
  }
  store.setVisible("cbPlayDynamicVideoSpeed", false);
}

TPlayerPageLayout::TPlayerPageLayout(TGeometryStore& store, TPlayerPageLayoutPorts ports)
    : store(store), ports(std::move(ports)) {}

float TPlayerPageLayout::xwidth() const { return ports.xwidth ? ports.xwidth() : 0; }

float TPlayerPageLayout::tabHeight() const { return ports.tabHeight ? ports.tabHeight() : 0; }

bool TPlayerPageLayout::has(int list) const {
  return ports.listCount && ports.listCount(list) > 0;
}

float TPlayerPageLayout::foldedSoundHeight(float h) {
  if (h < 400) return h;
  if (h < 600) return h * 0.67f;
  return h * 0.5f;
}

void TPlayerPageLayout::sizeGroupSessionGrid() {
  const float page = ports.tabControlWidth ? ports.tabControlWidth() : 0;
  store.setWidth("sgPlayFiles", ports.playFilesWidth ? ports.playFilesWidth(page) : playFilesWidth(page));
  run(ports.rearrangeGroupSessionGrid);
}

void TPlayerPageLayout::myResizePlayer() {
  TGeometryStore& s = store;
  s.setX(kPlayerPage, 0);
  if (flag(ports.fullscreen)) {
    s.setY(kPlayerPage, 0);
  } else {
    run(ports.takeExercisePanel);
    mlog::info("pExercise.parent=tiPlayer (" + QString::number(double(s.x("pExercise"))) + ")");
    s.setY(kPlayerPage, s.visible("pExercise") ? playerBottom(s, "pExercise") : 0);
  }
  s.setWidth(kPlayerPage, ports.tabControlWidth ? ports.tabControlWidth() : 0);
  s.setHeight(kPlayerPage, tabHeight() - s.y(kPlayerPage));
  const float W = s.width(kPlayerPage);
  const float gap = s.width(kPlayerFoldRight) > TPlayerPageDesign::foldImage ? 0 : 3;
  const float foldWidth = s.width(kPlayerFoldRight);
  s.setX(kPlayerFoldRight, foldWidth - 5 > TPlayerPageDesign::foldImage ? W - foldWidth
                                                                          : W - foldWidth - 5);
  s.setX("cbPlayDynamicVideoSpeed", W - s.width("cbPlayDynamicVideoSpeed") - 6);
  sizeGroupSessionGrid();
  run(ports.layoutPlayListGridPositions);
  s.setX("mMediaInfo", s.x("sgPlayList"));
  s.setWidth("mMediaInfo", s.width("sgPlayList"));
  placePlaylistButtons(gap);
  s.setX("cbSync", playerRight(s, "btPlaylistShuffle") + 5);
  s.setX("cbPlayEdit", s.x("cbSync"));
  rearrangePlayerGridHeights();
  run(ports.sizePlayListGrids);
  s.setHeight("sgPlayList2", (s.height(kPlayerPage) - s.y("sgPlayFiles") - soundRoom() -
                              s.height("btPlayer_DisplayVideoInfo") - 6) / 2);
  run(ports.initPlayListGrids);
  if (ports.myResizeVideoPanel) ports.myResizeVideoPanel(flag(ports.groupSession));
  rearrangePlayerControls();
  s.setX("teStartPos", s.x("rbPlayVideo"));
  s.setY("teStartPos", s.y("rbPlayVideo") - 5);
  s.setX("teDuration", playerRight(s, "teStartPos") + 20);
  s.setY("teDuration", s.y("teStartPos"));
  // Over the video the time edits take the choice's lines themselves.
  rearrangePlayerTimeLabels();
  setFontSizes();
  // The percentage's band follows the font just set.
  if (s.parent("lPlayVolume") == kPlayerSound) placeVolumeLabel();
}

void TPlayerPageLayout::placePlaylistButtons(float gap) {
  TGeometryStore& s = store;
  const QStringList& row = playerListButtons();
  float x = s.x("sgPlayList");
  for (const QString& name : row) {
    s.setX(name, x);
    x = playerRight(s, name) + gap;
  }
  // "Sync" and "Edit" follow the shuffle button: the row keeps room for them
  // before the fold button, or they would lie over it and past the page.
  const float boxes = syncBoxesWidth();
  const float tail = boxes > 0 ? 5 + boxes + std::max(gap, 3.0f) : 0;
  if (s.x(kPlayerFoldRight) >= playerRight(s, row.last()) + tail) return;
  // Packed leftwards from the fold button, the same gaps.
  float left = s.x(kPlayerFoldRight) - tail;
  for (auto it = row.rbegin(); it != row.rend(); ++it) {
    s.setX(*it, left - s.width(*it) - gap);
    left = s.x(*it);
  }
}

float TPlayerPageLayout::syncBoxesWidth() const {
  float width = 0;
  for (const char* name : {"cbSync", "cbPlayEdit"})
    if (store.visible(name)) width = std::max(width, store.width(name));
  return width;
}

void TPlayerPageLayout::setFontSizes() {
  TGeometryStore& s = store;
  const float w = xwidth();
  const bool wide = w >= 1300;
  s.setFontSize("lTrainingsBPMInfo", wide ? 15 : w >= 1100 ? 13 : 12);
  s.setFontSize("lTrainingsWattInfo", wide ? 15 : w >= 1100 ? 13 : 12);
  s.setFontSize("lTrainingsDateInfo", wide ? 16 : w >= 1200 ? 14 : w >= 1100 ? 12 : 11);
  s.setFontSize("lPlayerGone", wide ? 18 : 14);
  s.setFontSize("btPlayer_DisplayAudioInfo", wide ? 12 : 10);
  // Copied only when the width crossed 1300: other layouts leave them alone.
  const float gone = playerFontSize(s, "lPlayerGone");
  if (gone != playerFontSize(s, "lPlayerRest")) {
    for (const char* name : {"lPlayerRest", "lPlayerDur", "lPlayVolume", "cbSync"})
      s.setFontSize(name, gone);
    const float info = playerFontSize(s, "btPlayer_DisplayAudioInfo");
    s.setFontSize("btPlayer_DisplayVideoInfo", info);
    s.setFontSize("btPlayer_DisplayLyrics", info);
  }
  // The "Sync" box holds a line of its font (the wide variant's 18 needs
  // more than the box's 20), the tail of its "y" too.
  s.setHeight("cbSync", std::max(TPlayerPageDesign::syncHeight, std::ceil(1.25f * playerFontSize(s, "cbSync"))));
}

void TPlayerPageLayout::rearrangePlayerControls() {
  TGeometryStore& s = store;
  const bool onPlayer = !ports.rSoundParent || ports.rSoundParent() == 0;
  if (onPlayer) {
    s.setX("playTrackBar", playerRight(s, "btPlayerStepForward") + 30);
    const float room = s.x("btPlayListOpen") - s.x("playTrackBar") - 25;
    const float bar = room / 10 * 4;
    s.setWidth("playTrackBar", bar > 40 ? bar : 40);
    choiceOverVideo = false;
    placeTrackBar(trackRoom(room));
    s.setX("lPlayerGone", s.x("playTrackBar") + 3);
    s.setX("lPlayerRest",
           s.x("lPlayerGone") + s.width("playTrackBar") - s.width("lPlayerRest") - 5);
    const float goneRight = playerRight(s, "lPlayerGone");
    const float share =
        (s.x("lPlayerRest") - goneRight - s.width("cbSync") - s.width("lPlayerDur")) / 4;
    // "Sync" joins the time labels only where it fits between them and the
    // track bar still fits under it in the row; else it keeps its place
    // after the playlist buttons, as in the wide variant.
    syncInLabelRow = s.visible("cbSync") && !trackOverVideo && xwidth() < 1300 && share >= 0 &&
                     playerBottom(s, "cbSync") + s.height("playTrackBar") <=
                         playerBottom(s, "btPlayerStepForward");
    if (syncInLabelRow) {
      s.setX("lPlayerDur", goneRight + share);
      s.setX("cbSync", playerRight(s, "lPlayerDur") + share);
    } else {
      s.setX("lPlayerDur", s.x("lPlayerGone") + (s.width("playTrackBar") -
                                                 s.width("lPlayerGone") -
                                                 s.width("lPlayerRest")) / 2);
    }
    // The duration label disappears where it would run into either of the
    // others.
    if (s.x("lPlayerRest") < playerRight(s, "lPlayerDur") ||
        s.x("lPlayerDur") < playerRight(s, "lPlayerGone")) {
      s.setVisible("lPlayerDur", false);
      hideDurationInfo = true;
    } else {
      s.setVisible("lPlayerDur", s.visible("playTrackBar") && (has(1) || has(2)) &&
                                     !flag(ports.fullscreen));
      hideDurationInfo = false;
    }
    const float e = (s.x("lPlayerRest") - playerRight(s, "lPlayerDur") -
                     (s.width("rbPlayVideo") + s.width("rbPlayImage") +
                      s.width("btPlayListAddPause"))) / 4;
    s.setX("rbPlayVideo", playerRight(s, "lPlayerDur") + e);
    s.setY("rbPlayVideo", 7);
    s.setX("rbPlayImage", playerRight(s, "rbPlayVideo") + e);
    s.setY("rbPlayImage", 7);
    s.setX("btPlayListAddPause", playerRight(s, "rbPlayImage") + e);
    s.setY("btPlayListAddPause", 7);
    if (!listChoiceFits()) flowListChoice();
    placeSound();
  } else {
    placeSoundOnVideoChat();
  }
  if (ports.showAlarm)
    ports.showAlarm(flag(ports.structuredWorkoutLoaded));
  run(ports.updateVolumeDisplay);
}

namespace {

// The top row's controls left of the list choice (the transport, the track
// bar and its labels) and right of it (the playlist buttons, "Sync", "Edit"
// and the fold button).
const char* const kRowLeft[] = {"btPlayerOpenListFold", "btPlayerStepBackward", "btPlayerPlay",
                                "btPlayerPause", "btPlayerStepForward", "playTrackBar",
                                "lPlayerGone", "lPlayerDur", "lPlayerRest"};
const char* const kRowRight[] = {"btPlayListOpen", "btPlayListSave", "btPlaylistDelete",
                                 "btPlaylistClear", "btPlaylistShuffle", "cbPlayEdit",
                                 "btPlayPlayListFold"};
const char* const kListChoice[] = {"rbPlayVideo", "rbPlayImage", "btPlayListAddPause"};

// The track bar and its labels, which may stand over the video instead.
bool isTrackPart(const QString& name) {
  return name == "playTrackBar" || name == "lPlayerGone" || name == "lPlayerDur" ||
         name == "lPlayerRest";
}

bool playerOverlap(const TLogicalRect& a, const TLogicalRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

// The list choice between the time labels keeps 2 px between its parts and
// lies over none of the row's shown controls.
bool TPlayerPageLayout::listChoiceFits() const {
  const TGeometryStore& s = store;
  const float W = s.width(kPlayerPage);
  std::vector<TLogicalRect> others;
  for (const char* name : kRowLeft)
    if (s.visible(name)) others.push_back(s.rect(name));
  for (const char* name : kRowRight)
    if (s.visible(name)) others.push_back(s.rect(name));
  if (s.visible("cbSync")) others.push_back(s.rect("cbSync"));
  float lastRight = -1e9f;
  for (const char* name : kListChoice) {
    TLogicalRect r = s.rect(name);
    if (r.x < lastRight + 2 || r.x < 0 || r.x + r.width > W) return false;
    lastRight = r.x + r.width;
    for (const TLogicalRect& other : others)
      if (playerOverlap(r, other)) return false;
  }
  return true;
}

// Where the list choice does not fit between the time labels it takes the
// free stretch of the row between what stands left of it and what stands
// right of it, in one line or, where that is too short, in two.
void TPlayerPageLayout::flowListChoice() {
  TGeometryStore& s = store;
  float left = 0;
  for (const char* name : kRowLeft)
    if (s.visible(name) && !(trackOverVideo && isTrackPart(name)))
      left = std::max(left, playerRight(s, name));
  if (syncInLabelRow) left = std::max(left, playerRight(s, "cbSync"));
  float right = s.width(kPlayerPage);
  for (const char* name : kRowRight)
    if (s.visible(name) && s.x(name) >= left) right = std::min(right, s.x(name));
  if (s.visible("cbSync") && !syncInLabelRow && s.x("cbSync") >= left)
    right = std::min(right, s.x("cbSync"));
  const float start = left + 5;
  float x = start, y = 7;
  for (const char* name : kListChoice) {
    if (y < 30 && x > start && x + s.width(name) > right - 5) {
      x = start;
      y = 30;
    }
    s.setX(name, x);
    s.setY(name, y);
    x += s.width(name) + 5;
  }
  // Not even two lines of the row hold it: it takes lines at the top of the
  // video's column, under the track line when that stands there too.
  const bool shown = s.visible(kListChoice[0]) || s.visible(kListChoice[1]) ||
                     s.visible(kListChoice[2]) || s.visible("teStartPos");
  choiceOverVideo = shown && x - 5 > right - 5;
}

// The list choice (or, in edit mode, the entry's time edits in its place)
// in lines over the video, which yields them.
void TPlayerPageLayout::choiceLinesOverVideo() {
  TGeometryStore& s = store;
  const float top = trackOverVideo ? playerBottom(s, "playTrackBar") + 3 : s.y("sgPlayFiles");
  const float start = s.x("pVideo") + 3;
  float right = std::min(playerRight(s, "pVideo"), s.width(kPlayerPage)) - 3;
  if (!flag(ports.displayRight)) right = std::min(right, s.x(kPlayerFoldRight) - 2);
  const bool edit = !s.visible("rbPlayVideo") && s.visible("teStartPos");
  const std::vector<const char*> parts =
      edit ? std::vector<const char*>{"teStartPos", "teDuration"}
           : std::vector<const char*>{kListChoice[0], kListChoice[1], kListChoice[2]};
  float x = start, y = top + 2, lineBottom = y;
  for (const char* name : parts) {
    if (x > start && x + s.width(name) > right) {
      x = start;
      y = lineBottom + 3;
    }
    s.setX(name, x);
    s.setY(name, y);
    x += s.width(name) + 5;
    lineBottom = std::max(lineBottom, y + s.height(name));
  }
  const float bottom = s.y("sgPlayFiles") + s.height("sgPlayFiles");
  s.setY("pVideo", lineBottom + 3);
  s.setHeight("pVideo", std::max(0.0f, bottom - s.y("pVideo")));
}

// The bar needs room for its two end labels. Where the row between the
// step buttons and the playlist buttons has none, the bar and its labels
// take a line at the top of the video's column, which yields it.
void TPlayerPageLayout::placeTrackBar(float room) {
  TGeometryStore& s = store;
  const float least = s.width("lPlayerGone") + s.width("lPlayerRest") + 8;
  const float width = std::max(s.width("playTrackBar"), least);
  trackOverVideo = width > room;
  if (!trackOverVideo) {
    s.setWidth("playTrackBar", width);
    return;
  }
  s.setX("playTrackBar", s.x("pVideo") + 3);
  // Under folded playlists the sound control stands below their fold
  // button, beside the video: the line ends before it.
  float right = std::min(playerRight(s, "pVideo"), s.width(kPlayerPage));
  if (!flag(ports.displayRight)) right = std::min(right, s.x(kPlayerFoldRight) - 2);
  s.setWidth("playTrackBar", std::max(0.0f, right - s.x("pVideo") - 6));
}

// The room the rule reckons from the Open button; with the playlist
// buttons hidden (folded playlists) the bar may reach the next control the
// row shows.
float TPlayerPageLayout::trackRoom(float room) const {
  const TGeometryStore& s = store;
  if (s.visible("btPlayListOpen")) return room;
  const float x = s.x("playTrackBar");
  float limit = s.width(kPlayerPage);
  for (const char* name : kRowRight)
    if (s.visible(name) && s.x(name) >= x) limit = std::min(limit, s.x(name));
  if (s.visible("cbSync") && s.x("cbSync") >= x) limit = std::min(limit, s.x("cbSync"));
  return std::max(room, limit - x - 25);
}

// The track line over the video: labels and bar under the lists' top, the
// video below them.
void TPlayerPageLayout::trackLineOverVideo() {
  TGeometryStore& s = store;
  const float top = s.y("sgPlayFiles");
  for (const char* name : {"lPlayerGone", "lPlayerDur", "lPlayerRest"})
    s.setY(name, top + s.y(name));
  float bar = top + s.y("playTrackBar");
  for (const char* name : {"lPlayerGone", "lPlayerDur", "lPlayerRest"})
    bar = std::max(bar, playerBottom(s, name));
  s.setY("playTrackBar", bar);
  const float line = playerBottom(s, "playTrackBar") + 3 - top;
  s.setY("pVideo", top + line);
  s.setHeight("pVideo", std::max(0.0f, s.height("sgPlayFiles") - line));
}

// The rectangles of the row's shown controls around the sound control.
bool TPlayerPageLayout::soundRoomFree(const TLogicalRect& room) const {
  const TGeometryStore& s = store;
  std::vector<QString> row;
  for (const char* name : kRowLeft) row.push_back(name);
  for (const char* name : kRowRight) row.push_back(name);
  for (const char* name : kListChoice) row.push_back(name);
  row.push_back("cbSync");
  for (const QString& name : row) {
    if (!s.visible(name)) continue;
    if (trackOverVideo && isTrackPart(name)) continue;
    if (choiceOverVideo && (name == kListChoice[0] || name == kListChoice[1] || name == kListChoice[2]))
      continue;
    if (playerOverlap(room, s.rect(name))) return false;
  }
  // Edit mode's time edits, placed after the row in the choice's place.
  if (s.visible("teStartPos") && !choiceOverVideo && playerOverlap(room, timeEditsInRow())) return false;
  return true;
}

TLogicalRect TPlayerPageLayout::timeEditsInRow() const {
  const TGeometryStore& s = store;
  return {s.x("rbPlayVideo"), s.y("rbPlayVideo") - 5,
          s.width("teStartPos") + 20 + s.width("teDuration"), s.height("teStartPos")};
}

// With the playlists unfolded the sound control lies over the playlist
// column's top; where the column's buttons take that place it takes the
// row's free stretch left of them, and where that is too short the top of
// the playlist column, which yields it as it yields "Dynamic Video".
void TPlayerPageLayout::placeUnfoldedSound() {
  TGeometryStore& s = store;
  const float height = s.height("btPlayLUnmute") + 2 * s.y("btPlayLUnmute");
  const float width = s.width("sgPlayList") - s.width(kPlayerFoldRight) - 7;
  soundOverList = false;
  TLogicalRect place{s.x("sgPlayList"), 0, width, height};
  if (!soundRoomFree(place)) {
    float left = 0, right = s.width(kPlayerPage);
    for (const char* name : kRowLeft)
      if (s.visible(name) && !(trackOverVideo && isTrackPart(name)))
        left = std::max(left, playerRight(s, name));
    for (const char* name : kListChoice)
      if (s.visible(name) && !choiceOverVideo) left = std::max(left, playerRight(s, name));
    if (s.visible("teStartPos") && !choiceOverVideo) {
      const TLogicalRect edits = timeEditsInRow();
      left = std::max(left, edits.x + edits.width);
    }
    if (syncInLabelRow) left = std::max(left, playerRight(s, "cbSync"));
    for (const char* name : kRowRight)
      if (s.visible(name) && s.x(name) >= left) right = std::min(right, s.x(name));
    if (s.visible("cbSync") && !syncInLabelRow && s.x("cbSync") >= left)
      right = std::min(right, s.x("cbSync"));
    place = {left + 5, 0, right - left - 10, height};
    // The mute button and a volume bar of 60 at the least.
    if (place.width < s.width("btPlayLMute") + 9 + 60 || !soundRoomFree(place)) {
      soundOverList = true;
      place = {s.x("sgPlayList"), s.y("sgPlayList"), width, height};
    }
  }
  s.setRect(kPlayerSound, place);
  if (soundOverList) rearrangePlayerGridHeights();
}

void TPlayerPageLayout::placeSound() {
  TGeometryStore& s = store;
  if (flag(ports.displayRight)) {
    placeUnfoldedSound();
    s.setX("btPlayLMute", 2);
    s.setRect("tbPlayVolume", {playerRight(s, "btPlayLMute") + 5, 7,
                               s.width(kPlayerSound) - s.width(kPlayerFoldRight) - 9, 43});
    volumeVertical = false;
    const bool dynamic = flag(ports.routeDrivesVideo) && has(2);
    s.setVisible("cbPlayDynamicVideoSpeed", dynamic);
    if (dynamic) run(ports.sizePlayListGrids);
  } else {
    soundOverList = false;
    const float h = tabHeight() - s.height(kPlayerFoldRight) - 10;
    const float top = playerBottom(s, kPlayerFoldRight) + 5;
    // Its height is reckoned from the whole tab, but the page starts below
    // the ride panel: the control ends 3 px above the page's foot.
    const float height = std::max(0.0f, std::min(foldedSoundHeight(h), s.height(kPlayerPage) - top - 3));
    s.setRect(kPlayerSound, {s.x(kPlayerFoldRight), top, s.width(kPlayerFoldRight), height});
    s.setX("btPlayLMute", 0);
    // The upright bar ends at the sound control's bottom: under the mute
    // button and its 7 px of air the control's height less the button's and
    // 4 would run 6 px past it.
    const float barY = playerBottom(s, "btPlayLMute") + 7;
    const float barHeight =
        std::min(s.height(kPlayerSound) - s.height("btPlayLMute") - 4, s.height(kPlayerSound) - barY);
    s.setRect("tbPlayVolume", {0, barY, s.width("btPlayLMute"), std::max(0.0f, barHeight)});
    volumeVertical = true;
    s.setVisible("cbPlayDynamicVideoSpeed", false);
  }
  s.setX("btPlayLUnmute", s.x("btPlayLMute"));
  placeVolumeLabel();
}

// The volume's percentage has a band of its own at the bar's start (above a
// lying bar, at the top of an upright one) as deep as its text at the
// label's font; the bar keeps the rest, so its line never strikes the text.
void TPlayerPageLayout::placeVolumeLabel() {
  TGeometryStore& s = store;
  s.setParent("lPlayVolume", kPlayerSound);
  QFont font;
  if (const float size = playerFontSize(s, "lPlayVolume"); size > 0)
    font.setPixelSize(std::max(1, int(std::lround(size))));
  const QFontMetricsF metrics(font);
  TLogicalRect bar = s.rect("tbPlayVolume");
  // Already split (the fonts changed since): the band goes back to the bar.
  const TLogicalRect old = s.rect("lPlayVolume");
  if (old.height > 0 && old.x == bar.x && old.width == bar.width && old.y + old.height == bar.y) {
    bar.y = old.y;
    bar.height += old.height;
  }
  if (volumeVertical) {
    const float band = std::min(bar.height, std::ceil(float(metrics.horizontalAdvance(QStringLiteral("100%")))) + 2);
    s.setRect("lPlayVolume", {bar.x, bar.y, bar.width, band});
    s.setRect("tbPlayVolume", {bar.x, bar.y + band, bar.width, bar.height - band});
  } else {
    const float band = std::min(bar.height, std::ceil(float(metrics.height())));
    s.setRect("lPlayVolume", {bar.x, bar.y, bar.width, band});
    s.setRect("tbPlayVolume", {bar.x, bar.y + band, bar.width, bar.height - band});
  }
}

// On the video-chat page the sound control is one bar above the session
// table, right of the reload button: the mute buttons at its left, the
// volume bar lying beside them; the buttons keep their size.
void TPlayerPageLayout::placeSoundOnVideoChat() {
  TGeometryStore& s = store;
  s.setX("btPlayLMute", 5);
  s.setX("btPlayLUnmute", 5);
  const float x = playerRight(s, "btPlayLMute") + 5;
  s.setRect("tbPlayVolume", {x, s.y("btPlayLMute") + 3, std::max(0.0f, s.width(kPlayerSound) - x - 9), 43});
  volumeVertical = false;
  placeVolumeLabel();
}

void TPlayerPageLayout::rearrangePlayerTimeLabels() {
  TGeometryStore& s = store;
  const bool wide = xwidth() >= 1300;
  s.setY("lPlayerGone", wide ? 4 : 3);
  s.setY("lPlayerRest", s.y("lPlayerGone"));
  s.setY("lPlayerDur", s.y("lPlayerGone"));
  // The bar stands under its labels (and "Sync" between them), never
  // across their foot.
  float top = wide ? 24 : 17;
  for (const char* name : {"lPlayerGone", "lPlayerDur", "lPlayerRest"})
    top = std::max(top, playerBottom(s, name));
  if (syncInLabelRow) top = std::max(top, playerBottom(s, "cbSync"));
  s.setY("playTrackBar", top);
  if (trackOverVideo) trackLineOverVideo();
  if (choiceOverVideo) choiceLinesOverVideo();
}

float TPlayerPageLayout::playFilesTop(const TGeometryStore& store) {
  const float bottom = playerBottom(store, kPlayerFoldLeft);
  return store.height(kPlayerFoldLeft) > TPlayerPageDesign::foldImage ? bottom : bottom + 3;
}

void TPlayerPageLayout::setPlayFilesPosY() { store.setY("sgPlayFiles", playFilesTop(store)); }

void TPlayerPageLayout::placePlayerExtras() {
  if (flag(ports.editorActive)) return;
  TGeometryStore& s = store;
  // The play-files filters stand over the grid, which gives them the top of
  // its column. Reckoned from the column, never from the grid's last place,
  // which a run before already shortened.
  const float filterHeight = TPlayerPageDesign::filterHeight;
  setPlayFilesPosY();
  const float x = s.x("sgPlayFiles"), top = s.y("sgPlayFiles");
  const float column = playFilesColumnHeight();
  // The square button that reads another media folder ends the row.
  const float side = filterHeight;
  const float third = (s.width("sgPlayFiles") - side) / 3;
  // A group session's table, with its choice and clock on the line above
  // it, stands in the play files' place: their filters go with them.
  const QString session = QStringLiteral("sgGroupSession");
  const bool sessionInPlace = s.contains(session) && s.visible(session) &&
                              (s.parent(session) == kPlayerPage || s.parent(session).isEmpty());
  const bool shown = flag(ports.displayLeft) && !sessionInPlace;
  const char* filters[] = {"cbPlayFilesName", "cbPlayFilesGroup", "cbPlayFilesBPM"};
  for (int i = 0; i < 3; ++i) {
    s.setRect(filters[i], {x + i * third, top, third - 2, filterHeight});
    s.setVisible(filters[i], shown);
  }
  s.setRect(kPlayerOpenFolder, {x + 3 * third, top, side, filterHeight});
  s.setVisible(kPlayerOpenFolder, shown);
  if (sessionInPlace) {
    // The session's line takes the column's top, its table the rest down
    // to the foot; the hidden files keep the whole column, which the
    // table's sizing reads on the next run.
    s.setY("sgPlayFiles", top);
    s.setHeight("sgPlayFiles", column);
    const QString combo = QStringLiteral("cbGroupSessionDisplay");
    const float move = top - s.y(combo);
    s.setY(combo, top);
    s.setY("rGroupSessionTime", top);
    s.setY(session, s.y(session) + move);
    s.setHeight(session, std::max(0.0f, s.height(session) - move));
  } else {
    s.setY("sgPlayFiles", top + filterHeight + 2);
    s.setHeight("sgPlayFiles", column - filterHeight - 2);
  }
  // The information memo lies over the playlist column.
  s.setY("mMediaInfo", s.y("sgPlayList"));
  s.setHeight("mMediaInfo", std::min(200.0f, s.height("sgPlayList")));
  s.bringToFront("mMediaInfo");
}

// The play-files grid's column from its top under the fold button down to
// the page's foot (its filters take the column's top after the rules).
// The grids laid out here never leave this page: the editor shows the
// lists in grids of its own, so its page's height has no say here.
float TPlayerPageLayout::playFilesColumnHeight() const {
  return store.height(kPlayerPage) - store.y("sgPlayFiles") - 3;
}

void TPlayerPageLayout::rearrangePlayerGridHeights() {
  TGeometryStore& s = store;
  setPlayFilesPosY();
  const float H = s.height(kPlayerPage);
  const float top = s.y("sgPlayFiles");
  const float info = s.height("btPlayer_DisplayVideoInfo");
  s.setHeight("sgPlayFiles", playFilesColumnHeight());
  s.setY("sgPlayList", top);
  if (s.visible("sgPlayList2")) {
    // The sound control at the column's top is taken before the halves.
    const float sound = soundRoom();
    const float half = (H - top - sound - info - 6) / 2;
    s.setHeight("sgPlayList", half + sound);
    s.setHeight("sgPlayList2", half);
    s.setY("sgPlayList2", playerBottom(s, "sgPlayList") + 4);
  } else {
    s.setHeight("sgPlayList", s.height("sgPlayFiles") - info - 3);
  }
  dynamicVideoRoom();
  run(ports.placePlayerInfoButtons);
}

float TPlayerPageLayout::soundRoom() const {
  return soundOverList ? store.height(kPlayerSound) + 3 : 0;
}

void TPlayerPageLayout::dynamicVideoRoom() {
  TGeometryStore& s = store;
  const QString dynamic = QStringLiteral("cbPlayDynamicVideoSpeed");
  s.setY(dynamic, s.y("sgPlayList"));
  if (s.visible(dynamic)) {
    const float room = s.height(dynamic) + 3;
    s.setY("sgPlayList", s.y("sgPlayList") + room);
    s.setHeight("sgPlayList", s.height("sgPlayList") - room);
  }
  // The sound control at the column's top, when the row had no room for it.
  if (!soundOverList) return;
  s.setY(kPlayerSound, s.y("sgPlayList"));
  const float room = s.height(kPlayerSound) + 3;
  s.setY("sgPlayList", s.y("sgPlayList") + room);
  s.setHeight("sgPlayList", s.height("sgPlayList") - room);
}

void TPlayerPageLayout::updatePlayerControls() {
  if (flag(ports.editorActive)) return;
  TGeometryStore& s = store;
  const bool all = flag(ports.allFunctionalities);
  const bool full = flag(ports.fullscreen);
  if (has(1)) {
    s.setVisible("btPlayerStepBackward", all);
  } else {
    if (flag(ports.displayRight)) run(ports.foldPlayLists);
    s.setVisible("btPlayerStepBackward", false);
  }
  s.setVisible(kPlayerFoldLeft, all);
  const bool transport = s.visible("btPlayerStepBackward");
  s.setVisible("btPlayerPlay", transport && flag(ports.playEnabled) && !full);
  s.setVisible("btPlayerPause", transport && flag(ports.pauseEnabled));
  s.setVisible("btPlayerStepForward", transport);
  s.setVisible("playTrackBar", transport);
  s.setVisible("lPlayerGone", transport);
  s.setVisible("lPlayerRest", transport);
  if (!hideDurationInfo) s.setVisible("lPlayerDur", transport);
  if (!(flag(ports.hideAllVolumeButtons) && has(1))) {
    const double volume = ports.lastVolume ? ports.lastVolume() : 0;
    const bool sound = has(1) && !full && !flag(ports.raceScene);
    s.setVisible("btPlayLMute", sound && volume > 0);
    s.setVisible("btPlayLUnmute", sound && volume == 0);
    s.setVisible("tbPlayVolume", s.visible("btPlayLMute") || s.visible("btPlayLUnmute"));
  }
  // On this page the sound control's frame shows with its parts only: an
  // empty frame would stand over the video beside it.
  if (!ports.rSoundParent || ports.rSoundParent() == 0)
    s.setVisible(kPlayerSound, s.visible("btPlayLMute") || s.visible("btPlayLUnmute") ||
                                   s.visible("tbPlayVolume"));
  // A playlist whose height no rule below sets keeps its foot: the rooms
  // at its top (the dynamic-video button, the sound control) are taken anew,
  // not once more on every run.
  const float listFoot = playerBottom(s, "sgPlayList");
  setPlayFilesPosY();
  s.setY("sgPlayList", s.y("sgPlayFiles"));
  s.setHeight("sgPlayList", listFoot - s.y("sgPlayList"));
  // The grid's whole column: its filters may have taken the top of it.
  const float files = playFilesColumnHeight();
  const bool infoShown =
      s.visible("btPlayer_DisplayVideoInfo") || s.visible("btPlayer_DisplayAudioInfo");
  const float info = s.height("btPlayer_DisplayVideoInfo");
  const float top = s.y("sgPlayFiles");
  if (has(2)) {
    const int rows1 = ports.gridRows ? ports.gridRows(1) : 0;
    const int rows2 = ports.gridRows ? ports.gridRows(2) : 0;
    const float f = float(rows1 + 1) / float(rows1 + rows2 + 2);
    // Below the ride panel the page is lower than the tab: the lists end
    // above the information buttons on the page.
    const float column =
        std::min(tabHeight() - top - s.height("btPlayListOpen"), s.height(kPlayerPage) - top);
    // The sound control at the column's top is taken before the share, so
    // the rest is still shared by the rows (it is taken from the first list
    // below, with the dynamic-video button's room).
    const float sound = soundRoom();
    if (infoShown) {
      s.setHeight("sgPlayList", f * (column - sound - info - 8) + sound);
      s.setHeight("sgPlayList2", files - s.height("sgPlayList") - info - 8);
    } else {
      s.setHeight("sgPlayList", f * (column - sound - 6) + sound);
      s.setHeight("sgPlayList2", files - s.height("sgPlayList") - 3);
    }
    s.setY("sgPlayList2", playerBottom(s, "sgPlayList") + 4);
    s.setVisible("sgPlayList2", flag(ports.displayRight));
  } else if (s.visible("sgPlayList2")) {
    s.setVisible("sgPlayList2", false);
    s.setHeight("sgPlayList", infoShown ? files - info - 3 : files);
  }
  dynamicVideoRoom();
  run(ports.placePlayerInfoButtons);
}
