#pragma once
// The main window's tab control: a tab widget whose tab headers all take
// one width that the layout sets (myResizeTabs), instead of each fitting its
// caption.

#include <QTabBar>
#include <QTabWidget>

class TEqualTabBar : public QTabBar {
public:
  explicit TEqualTabBar(QWidget* parent = nullptr) : QTabBar(parent) {}
  // 0: every tab fits its caption.
  void setTabWidth(int width);
  int tabWidth() const { return equalWidth; }

protected:
  QSize tabSizeHint(int index) const override;
  void showEvent(QShowEvent* event) override;

private:
  int equalWidth = 0;
};

class TTabControl : public QTabWidget {
public:
  explicit TTabControl(QWidget* parent = nullptr);
  TEqualTabBar* equalTabBar() const { return bar; }
  int visibleTabCount() const;

private:
  TEqualTabBar* bar;
};
