#pragma once
// Where the question panel pQuestion lies, how large it is and where its
// text, answer buttons, input field and tip button are. Works on the logical
// geometry store; the shell decides which buttons show and what they say.
// Main thread only.

#include "app/layout/layout_flags.h"

#include <functional>

class ISideMenu;
class TGeometryStore;
class TWindowScale;

// A page whose native view (the browser, the video chat) lies under the
// panel: the panel is shortened to end at its top.
struct TQuestionPageLimit {
  const char* log;       // "CheckBrowserHeight: "
  std::function<bool()> applies;  // view exists, tab control visible, its tab active
  std::function<float()> top;     // the view's top in the window's logical pixels
};

struct TQuestionGeometryHooks {
  std::function<int()> modalFollowUpYes;
  // The shell's list: the question shows three answers.
  std::function<bool(int code)> threeAnswers;
  // Height the text needs at the memo's width, logical pixels.
  std::function<float()> memoTextHeight;
  std::function<void()> hideAllPanels;      // full size covers the pages
  std::function<void()> showActivePanel;    // and brings them back after
  // The client height over the zoom: the whole logical height.
  std::function<float()> logicalClientHeight;
};

class TQuestionGeometry {
public:
  TQuestionGeometry(TGeometryStore& store, const TWindowScale& scale, const TLayoutFlags& view,
                    const ISideMenu& menu);
  void setHooks(TQuestionGeometryHooks hooks) { this->hooks = std::move(hooks); }
  void setPageLimits(TQuestionPageLimit browser, TQuestionPageLimit videoChat);

  void resizeQuestion();
  void setQuestionMemoHeight(bool fullSize, bool pageCheck);
  void placeQuestionButtons();

  bool questionDlgHasFullSize() const { return fullSize; }
  bool resizeQuestionDlgSize() const { return shortened; }

private:
  int code() const { return hooks.modalFollowUpYes ? hooks.modalFollowUpYes() : 0; }
  void placeText();
  float normalHeight() const;
  void checkGPXHeight(float& height);
  void checkPageHeight(const TQuestionPageLimit& limit, float& height);

  TGeometryStore& store;
  const TWindowScale& scale;
  const TLayoutFlags& view;
  const ISideMenu& menu;
  TQuestionGeometryHooks hooks;
  TQuestionPageLimit browser;
  TQuestionPageLimit videoChat;
  bool fullSize = false;
  bool shortened = false;
};
