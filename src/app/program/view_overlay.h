#pragma once
// A web view on one of the program's tabs (the browser, the video chat) as
// the panels over the pages hide and restore it. Its page's wiring makes the
// view on first use, so it is asked for each time.

#include "app/shell/panel_overlays.h"

#include <QString>

#include <functional>

class QWidget;

class TViewOverlay : public IPanelOverlay {
public:
  // name: "Browser" or "Video-Chat" in the log lines.
  TViewOverlay(QString name, std::function<QWidget*()> view, std::function<bool()> tabActive)
      : name(std::move(name)), view(std::move(view)), active(std::move(tabActive)) {}

  bool isVisible() const override;
  bool tabActive() const override { return active && active(); }
  bool coversPanel(int panelBottom) const override;
  void hideOverlay() override;
  void showOverlay() override;

private:
  QString name;
  std::function<QWidget*()> view;
  std::function<bool()> active;
};
