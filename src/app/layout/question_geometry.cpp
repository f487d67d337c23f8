/*
 * Computes where the question panel stands, how high it is and where its text, buttons and input
 * field go, reading and writing the geometry store. resizeQuestion sets the widths and horizontal
 * places for the current question code, either as a centred box over the background or across the
 * page beside the menu. setQuestionMemoHeight chooses the height, full or limited by what stands
 * below. Both end in placing text first and buttons second, because the button row is measured
 * from the text's top.
 */
#include "app/layout/question_geometry.h"

#include "app/layout/side_menu.h"
#include "app/layout/window_scale.h"
#include "foundation/mlog.h"
#include "ui/logical_geometry.h"

#include <algorithm>

namespace {

constexpr float kMinimumHeight = 250;
constexpr float kPageLimitFloor = 100;

float boxWidthShare(int code) {
  if (code == 32 || code == 33) return 0.95f;
  if (code == 96) return 0.9f;
  return 0.6f;
}

// The subtracted sum is the air shared out between and beside the buttons. For a panel of 600,
// code 88 gives 290, code 99 gives 270 and the others 160.
float buttonWidth(int code, float panelWidth) {
  if (code == 88) return (panelWidth - 20) / 2;
  if (code == 99) return (panelWidth - 60) / 2;
  return (panelWidth - 120) / 3;
}

float inputShare(int code) {
  switch (code) {
    case 68: case 71: case 73: case 74: case 78: case 84: case 96: case 98: return 0.7f;
    case 36: case 37: return 0.75f;
    default: return 0.8f;
  }
}

}  // namespace

TQuestionGeometry::TQuestionGeometry(TGeometryStore& store, const TWindowScale& scale,
                                     const TLayoutFlags& view, const ISideMenu& menu)
    : store(store), scale(scale), view(view), menu(menu) {}

void TQuestionGeometry::setPageLimits(TQuestionPageLimit browserLimit,
                                      TQuestionPageLimit videoChatLimit) {
  browser = std::move(browserLimit);
  videoChat = std::move(videoChatLimit);
}

void TQuestionGeometry::resizeQuestion() {
  const int followUp = code();
  const float xwidth = scale.getXWidth();
  const float menuWidth = menu.currentWidth();
  store.setX("pQuestion", menuWidth);
  if (store.visible("rBackground")) {
    // A question over the background picture is a centred box.
    const float width = boxWidthShare(followUp) * xwidth;
    store.setWidth("pQuestion", width);
    store.setX("pQuestion", (store.width("rBackground") - width) / 2);
    store.setY("pQuestion", (store.height("rBackground") - store.height("pQuestion")) / 2);
  } else {
    store.setWidth("pQuestion", xwidth - menuWidth);
    store.setX("pQuestion", menuWidth);
    store.setY("pQuestion", store.y("pExercise"));
  }
  store.bringToFront("pQuestion");
  const float panelWidth = store.width("pQuestion");
  store.setWidth("lQuestion", panelWidth - 12);
  placeText();
  store.setRect("btQuestionTip", {panelWidth - 100 - 10, 10, 100, store.height("btQuestionTip")});

  const float w = buttonWidth(followUp, panelWidth);
  for (const char* button : {"btQuestionYes", "btQuestionNo", "btQuestionOK"})
    store.setWidth(button, w);
  const bool three = hooks.threeAnswers && hooks.threeAnswers(followUp);
  // Yes and No mirror each other about the middle, where OK stands. With a panel of 600 and
  // buttons of 160, three answers start at 30, 220 and 410 with gaps of 30; two answers start at
  // about 93 and 347.
  store.setX("btQuestionYes", three ? (panelWidth - 3 * w) / 4 : (panelWidth - 2 * w) / 3);
  store.setX("btQuestionNo", panelWidth - store.x("btQuestionYes") - w);
  store.setX("btQuestionOK", (panelWidth - w) / 2);
  placeQuestionButtons();

  const TLogicalRect text = store.rect("lQuestion");
  const float inputWidth = inputShare(followUp) * text.width;
  store.setWidth("eQuestion", inputWidth);
  store.setX("eQuestion", text.x + (text.width - inputWidth) / 2);

  const TLogicalRect panel = store.rect("pQuestion");
  mlog::info("ResizeQuestion (" + QString::number(followUp) + "/" + QString::number(panel.width) +
             "/" + QString::number(store.x("btQuestionYes")) + "/" + QString::number(w) +
             "): " + QString::number(panel.width) + "*" + QString::number(panel.height) + " " +
             QString::number(panel.x) + "*" + QString::number(panel.y));
}

// Works from the panel's current height, so that must be set first. The height uses the old top,
// and the new top comes out as (old top + 10) / 5: from 10 it goes to 4, then to 2.8 on the next
// call.
void TQuestionGeometry::placeText() {
  const float panelHeight = store.height("pQuestion");
  const float buttonHeight = store.height("btQuestionYes");
  // The text's top moves with its height: the second pass settles it.
  store.setHeight("lQuestion", panelHeight - buttonHeight - store.y("lQuestion") - 10);
  store.setY("lQuestion", (panelHeight - (buttonHeight + store.height("lQuestion"))) / 5);
}

void TQuestionGeometry::placeQuestionButtons() {
  const float y = store.height("pQuestion") - store.y("lQuestion") -
                  store.height("btQuestionYes") - 3;
  for (const char* button : {"btQuestionYes", "btQuestionNo", "btQuestionOK"})
    store.setY(button, y);
  // The input field stands just above the answer row.
  store.setY("eQuestion", y - store.height("eQuestion") - 10);
}

// The cap of three quarters is applied last and wins over the minimum: with a window height of 300
// a maximized view yields 225, not 250.
float TQuestionGeometry::normalHeight() const {
  if (!view.maximized)
    return hooks.logicalClientHeight ? hooks.logicalClientHeight() : scale.getXHeight();
  const float needed = (hooks.memoTextHeight ? hooks.memoTextHeight() : 0) +
                       store.height("btQuestionYes") + store.y("lQuestion") + 10;
  const float height = std::max({needed, kMinimumHeight, store.height("pExercise")});
  return std::min(height, 0.75f * scale.getXHeight());
}

// Cuts the height so that the panel ends at the limit: top 50, height 400 and limit 380 leave 330.
void TQuestionGeometry::checkGPXHeight(float& height) {
  const float top = store.y("pQuestion");
  const float limit = store.y("pExercise") + store.height("pExercise") + store.height("tiGPX");
  mlog::info("CheckGPXHeight: " + QString::number(top + height) + " " + QString::number(limit));
  if (top + height <= limit) return;
  // Never so low that the question cannot be read and answered.
  const float floor = std::max(kPageLimitFloor, store.height("btQuestionYes") + 2 * 10);
  height = std::max(limit - top, floor);
  shortened = true;
}

// Trims only an overlap of less than 100; a larger one leaves the height alone. With top 20,
// height 500 and a page starting at 450, the overlap is 70 and the height becomes 430. A limit
// whose applies is unset is skipped; one that applies must also have top set.
void TQuestionGeometry::checkPageHeight(const TQuestionPageLimit& limit, float& height) {
  if (!limit.applies || !limit.applies()) return;
  const float top = store.y("pQuestion");
  const float bottom = top + height;
  const float pageTop = limit.top();
  mlog::info(QString(limit.log) + QString::number(bottom) + " " + QString::number(pageTop));
  if (bottom > pageTop && bottom - pageTop < 100) {
    height = std::max(pageTop - top, kPageLimitFloor);
    shortened = true;
  }
}

void TQuestionGeometry::setQuestionMemoHeight(bool full, bool pageCheck) {
  if (full) {
    store.setHeight("pQuestion", scale.getXHeight());
    if (hooks.hideAllPanels) hooks.hideAllPanels();
    fullSize = true;
    mlog::info("setQuestionMemoHeight fullsize " + QString::number(store.height("pQuestion")));
  } else {
    // Only on the way back from full size, and before normalHeight reads the height of pExercise.
    if (fullSize && hooks.showActivePanel) hooks.showActivePanel();
    float height = normalHeight();
    if (pageCheck) {
      if (code() == 55) {
        checkGPXHeight(height);
      } else {
        // The second check starts from the height the first one may already have cut.
        checkPageHeight(browser, height);
        checkPageHeight(videoChat, height);
      }
    }
    store.setHeight("pQuestion", height);
    fullSize = false;
    mlog::info("setQuestionMemoHeight not fullsize " + QString::number(height));
  }
  // Text and buttons are measured from the new panel height, so they follow it; the centring over
  // rBackground is left to resizeQuestion.
  placeText();
  placeQuestionButtons();
}
