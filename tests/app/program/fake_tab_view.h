#pragma once
// A tab control for the window tests that wire a page controller without
// the real tab widget: every tab shows, and the current tab is a field the
// test sets (by page name, through tabPageIndex).

#include "app/shell/page_controller.h"
#include "app/shell/tab_pages.h"

// The position of a page in the tab control; -1 for a name it has no tab for.
inline int tabPageIndex(const char* name) {
  for (size_t i = 0; i < kTabPages.size(); ++i)
    if (kTabPages[i].name == name) return int(i);
  return -1;
}

class TFakeTabView : public ITabView {
public:
  TFakeTabView() = default;
  explicit TFakeTabView(int current) : index(current) {}
  void setTabVisible(int, bool) override {}
  bool isTabVisible(int) const override { return true; }
  int currentIndex() const override { return index; }
  void setCurrentIndex(int i) override { index = i; }
  int index = 0;
};
