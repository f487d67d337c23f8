/*
 * Places the workout panel's picture, texts and buttons in two passes over one shared geometry
 * store. The design places are seeded first, because the rules read the button heights, the margin
 * and the image's corner back from the store. widthPass then settles widths and X places as for a
 * single button column; rearrangeExerciseInfoButtons reads those, picks one or two columns,
 * rewrites what depends on that choice, sizes the panel and has stack set the Y places. A width
 * pass returns the lower buttons to the one-column X, so a height pass has to follow it.
 */
#include "app/layout/exercise_info_layout.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "ui/logical_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

using D = TExerciseInfoDesign;

const QString kInfoPanel = QStringLiteral("sgExercisesPanel");
const QString kInfoGrid = QStringLiteral("sgExercises");
const QString kInfoImage = QStringLiteral("sgExercisesImage");
const QString kInfoMemo = QStringLiteral("sgExercisesMemo");
const QString kInfoPlaylist = QStringLiteral("sgExercisesPlaylist");
const QString kInfoClose = QStringLiteral("sgExercisesPanelClose");
const QString kInfoCloseImage = QStringLiteral("iExercisesPanelClose");
const QString kInfoDelete = QStringLiteral("sgExercisesDelete");
const QString kInfoGroup = QStringLiteral("sgExercisesGroup");
const QString kInfoFirstDownload = QStringLiteral("sgDownloadMusicAndVideo");
// Its height stands for that of every button in the gap and panel sums.
const QString kInfoOnlyDownload = QStringLiteral("sgDownloadExerciseOnly");

// The lower buttons that share the delete button's X (delete itself apart).
const QStringList& infoLowerColumn() {
  static const QStringList names{"sgExercisesGroup", "sgExercisesDone", "sgExercisesFavorits",
                                 "sgExercisesZWO"};
  return names;
}

}  // namespace

const QStringList& TExerciseInfoDesign::downloadButtons() {
  static const QStringList names{"sgDownloadMusicAndVideo", "sgDownloadVideo", "sgDownloadMusic",
                                 "sgDownloadExerciseOnly"};
  return names;
}

const QStringList& TExerciseInfoDesign::lowerButtons() {
  static const QStringList names{"sgExercisesZWO", "sgExercisesGroup", "sgExercisesDone",
                                 "sgExercisesFavorits", "sgExercisesDelete"};
  return names;
}

void TExerciseInfoDesign::seed(TGeometryStore& store) {
  const auto put = [&store](const QString& name, float x, float y, float w, float h,
                            const QString& parent) {
    // Controls already in the store keep their rectangle and parent, so seeding again undoes no
    // layout.
    if (store.contains(name)) return;
    store.setRect(name, {x, y, w, h});
    store.setParent(name, parent);
  };
  put(kInfoImage, imageX, imageX, 0, 0, kInfoPanel);
  put(kInfoMemo, 0, margin, 0, 0, kInfoPanel);
  put(kInfoPlaylist, 0, margin, 0, 0, kInfoPanel);
  put(kInfoClose, 0, 0, closeWidth, 0, kInfoPanel);
  put(kInfoCloseImage, 0, 0, closeWidth, closeWidth, kInfoClose);
  for (const QString& b : downloadButtons() + lowerButtons()) {
    put(b, 0, 0, 0, buttonHeight, kInfoPanel);
    if (downloadButtons().contains(b)) {
      // The title over the info line, clear of it.
      put(titleOf(b), 0, 0, 0, 18, b);
      put(infoOf(b), 0, 0, 0, 16, b);
    }
  }
  // Set directly, so it also reaches a panel the store already knows, which put would skip.
  store.setParent(kInfoPanel, kInfoGrid);
}

// The store is held by reference and must outlive this object.
TExerciseInfoLayout::TExerciseInfoLayout(TGeometryStore& store, TExerciseInfoLayoutPorts ports)
    : store(store), ports(std::move(ports)) {}

void TExerciseInfoLayout::widthPass() {
  TGeometryStore& s = store;
  s.setWidth(kInfoPanel, s.width(kInfoGrid) - 25);
  const float P = s.width(kInfoPanel);
  s.setWidth(kInfoImage, P / 5);
  const float xwidth = ports.xwidth ? ports.xwidth() : 0;
  // With P at 1000 a button is 245 wide below 1200 and 196 from 1200 on. Without the port xwidth
  // is 0, the narrow case.
  const float b = xwidth < 1200 ? (P - 20) / 4 : (P - 20) / 5;
  s.setWidth(kInfoDelete, b);
  s.setWidth(kInfoClose, D::closeWidth);
  s.setWidth(kInfoCloseImage, D::closeWidth);
  const float C = s.width(kInfoClose);
  // P 1000 and b 196 give 1000 - 205 - 196 - 30 - 45 = 524: the memo spans 210 to 734 and the
  // buttons start at 759.
  const float memoWidth = P - (s.x(kInfoImage) + s.width(kInfoImage)) - b - C - 45;
  s.setWidth(kInfoMemo, memoWidth);
  s.setWidth(kInfoPlaylist, memoWidth);
  s.setY(kInfoClose, 0);
  s.setX(kInfoClose, P - C);
  const float memoX = s.x(kInfoImage) + s.width(kInfoImage) + 5;
  s.setX(kInfoMemo, memoX);
  s.setX(kInfoPlaylist, memoX);
  for (const QString& name : infoLowerColumn() + D::downloadButtons()) s.setWidth(name, b);
  const float lowerX = P - b - C - 15;
  s.setX(kInfoDelete, lowerX);
  for (const QString& name : infoLowerColumn()) s.setX(name, lowerX);
  // Reads the width the loop above has just set; it comes out equal to lowerX, one shared column.
  const float downloadX = P - s.width(kInfoFirstDownload) - C - 15;
  for (const QString& name : D::downloadButtons()) s.setX(name, downloadX);

  const bool phone = ports.phoneMode && ports.phoneMode();
  // The || binds tighter than the ?:, so a narrow button or phone mode alone picks the short text.
  groupText_ = s.width(kInfoGroup) < 250 || phone ? translation::get(1560, "Group-Session")
                                                  : translation::get(1558, "New Group-Session");
  if (ports.setGroupText) ports.setGroupText(groupText_);

  const float buttonWidth = s.width(kInfoFirstDownload);
  const float labelWidth = buttonWidth - D::pictureSize;
  for (const QString& name : D::downloadButtons()) {
    s.setWidth(D::titleOf(name), labelWidth);
    s.setWidth(D::infoOf(name), labelWidth);
  }
  mlog::info("WorkoutBtWidth: " + QString::number(double(buttonWidth)));
  // A button 196 wide gets 16 for its title and 14 for its info line.
  const float title = buttonWidth < 175 ? 14 : buttonWidth < 225 ? 16 : 18;
  const float info = title - 2;
  // The labels start a pixel left of the picture's edge so that they end a
  // pixel inside the button: its edges on the screen round on their own.
  const float labelX = D::pictureSize - 1;
  for (const QString& name : D::downloadButtons()) {
    s.setFontSize(D::titleOf(name), title);
    s.setFontSize(D::infoOf(name), info);
    s.setX(D::titleOf(name), labelX);
    s.setY(D::titleOf(name), 4);
    s.setX(D::infoOf(name), labelX);
    // In a button 42 high this is 22, just where the title ends (4 + 18).
    s.setY(D::infoOf(name), s.height(kInfoFirstDownload) - 20);
  }
  for (const QString& name : D::lowerButtons()) s.setFontSize(name, title);
}

float TExerciseInfoLayout::gapFor(float a, float n, float limit) const {
  // Also keeps n - 1 from becoming a zero divisor.
  if (n <= 1) return limit;
  const float t = store.y(kInfoMemo);
  const float h = store.height(kInfoOnlyDownload);
  // A panel lower than its buttons need would stack them over each other.
  return std::clamp((a - 2 * t - h * n) / (n - 1), 0.0f, limit);
}

// The visibility of the lower buttons and the playlist is read from the store, not passed in, so
// it must be up to date before the call.
void TExerciseInfoLayout::rearrangeExerciseInfoButtons(bool showMusic, bool showMusicAndVideo,
                                                       bool showVideo, bool showExerciseOnly,
                                                       int textLength) {
  TGeometryStore& s = store;
  const float r = ports.gridRowHeight ? ports.gridRowHeight() : 25;
  // The row height is a divisor below; without a usable one the last layout stays, visibility
  // included.
  if (r <= 0) return;
  const float t = s.y(kInfoMemo);
  const float h = s.height(kInfoOnlyDownload);
  // The grid's whole rows less two: height 410 with rows of 25 gives (16 - 2) * 25 = 350.
  const float A = (std::trunc(s.height(kInfoGrid) / r) - 2) * r;
  const bool videos = ports.showVideos && ports.showVideos();
  s.setVisible("sgDownloadMusicAndVideo", showMusicAndVideo && videos);
  s.setVisible("sgDownloadMusic", showMusic);
  s.setVisible("sgDownloadVideo", showVideo && videos);
  s.setVisible(kInfoOnlyDownload, showExerciseOnly);

  // Counted after the visibility is set, since hidden buttons take no room in the stack.
  int downloads = 0;
  for (const QString& name : D::downloadButtons()) downloads += s.visible(name) ? 1 : 0;
  int lowers = 0;
  for (const QString& name : D::lowerButtons()) lowers += s.visible(name) ? 1 : 0;
  float n = float(downloads + lowers);
  // Without a limit of its own the first gap takes the one that follows.
  constexpr float kGapLimit = 10, kFinalGapLimit = 20;
  // Left unclamped for the column test: nine buttons in 350 give (350 - 10 - 378) / 8 = -4.75,
  // hence two columns.
  float g = n <= 1 ? kGapLimit : (A - 2 * t - h * n) / (n - 1);

  const float P = s.width(kInfoPanel);
  const float picture = s.width(kInfoImage);
  const float C = s.width(kInfoClose);
  const float deleteWidth = s.width(kInfoDelete);
  twoColumns_ = g < 2;
  float lowerX = 0;
  float memoWidth = 0;
  if (twoColumns_) {
    // Side by side, the longer column decides: four and five buttons count as 5, and the gap of
    // 130 / 4 = 32.5 is cut to 10 further down.
    n = float(std::max(downloads, lowers));
    g = n <= 1 ? kGapLimit : (A - 2 * t - h * n) / (n - 1);
    // Needs the download buttons' X from the width pass: 759 - 196 - 5 = 558.
    lowerX = s.x(kInfoOnlyDownload) - deleteWidth - 5;
    memoWidth = P - picture - s.width(kInfoOnlyDownload) - deleteWidth - C - 55;
  } else {
    lowerX = P - deleteWidth - C - 15;
    memoWidth = P - picture - deleteWidth - C - 45;
  }
  s.setWidth(kInfoMemo, memoWidth);
  s.setWidth(kInfoPlaylist, memoWidth);
  s.setX(kInfoDelete, lowerX);
  for (const QString& name : infoLowerColumn()) s.setX(name, lowerX);

  // A grid too low for the buttons: they touch, the panel grows by rows.
  g = std::clamp(g, 0.0f, kGapLimit);
  // Fewer than four buttons still get a panel four buttons high.
  const float m = std::max(n, 4.0f);
  const float H = m * h + 2 * t + (m - 1) * g;
  // Rounds up to whole rows: H 260 with rows of 25 gives 10, then 11 for the remaining 10, so 275.
  // The tolerance of 0.05 keeps float error from adding a row.
  float k = std::trunc(H / r);
  if (textLength > 700 && k <= 6) k += 1;
  if (std::fabs(H - k * r) > 0.05f) k += 1;
  const float panelHeight = k * r;
  s.setHeight(kInfoPanel, panelHeight);
  // Shares the rounding surplus out among the n buttons, up to the wider limit: (275 - 10 - 210) /
  // 4 = 13.75.
  gap_ = gapFor(panelHeight, n, kFinalGapLimit);

  const float listHeight = (panelHeight - 3 * t) / 2;
  s.setHeight(kInfoPlaylist, listHeight);
  // In a panel of 275 each list is 130 high; the playlist runs from 140 to 270, one margin above
  // the bottom.
  s.setY(kInfoPlaylist, listHeight + 2 * t);
  s.setHeight(kInfoMemo, s.visible(kInfoPlaylist) ? listHeight : panelHeight - 2 * t);
  s.setHeight(kInfoImage, panelHeight - 2 * s.y(kInfoImage));
  s.setHeight(kInfoClose, panelHeight);
  s.setHeight(kInfoCloseImage, s.width(kInfoClose));
  s.setY(kInfoCloseImage, (s.height(kInfoClose) - s.width(kInfoClose)) / 2);
  stack(gap_);
}

void TExerciseInfoLayout::stack(float gap) {
  const float t = store.y(kInfoMemo);
  float y = t;
  const auto place = [&](const QString& name) {
    // A hidden button keeps its old Y and leaves no hole in the column.
    if (!store.visible(name)) return;
    store.setY(name, y);
    y += store.height(name) + gap;
  };
  for (const QString& name : D::downloadButtons()) place(name);
  // The second column starts at the top again; in one column the lower buttons go on below the
  // downloads.
  if (twoColumns_) y = t;
  for (const QString& name : D::lowerButtons()) place(name);
}
