#pragma once
// The native views (embedded browser, video chat) that paint over whatever
// stands above them, and the bookkeeping of the panels that must hide them
// while they show: each view hidden by a panel comes back when the panel
// goes, and only one that was visible before. Main thread only.

#include <array>
#include <functional>

class IPanelOverlay {
public:
  virtual ~IPanelOverlay() = default;
  virtual bool isVisible() const = 0;
  virtual bool tabActive() const = 0;
  // The panel's bottom lies below the overlay's bottom.
  virtual bool coversPanel(int panelBottom) const = 0;
  virtual void hideOverlay() = 0;
  virtual void showOverlay() = 0;
};

class TOverlayCover {
public:
  // Either may be null (not made yet); the flags of hidden views stay.
  void setOverlays(IPanelOverlay* browser, IPanelOverlay* videoChat) {
    entries[0].overlay = browser;
    entries[1].overlay = videoChat;
  }
  IPanelOverlay* browser() const { return entries[0].overlay; }
  IPanelOverlay* videoChat() const { return entries[1].overlay; }

  // Hides each overlay covered() picks. A view hidden once comes back with
  // restore() even when a later call (a panel replaced by another before it
  // closed) finds it hidden already; one that stays visible needs nothing.
  void hide(const std::function<bool(const IPanelOverlay&)>& covered) {
    for (TEntry& entry : entries) {
      if (!entry.overlay) continue;
      entry.redisplay = entry.redisplay || entry.overlay->isVisible();
      if (covered(*entry.overlay)) entry.overlay->hideOverlay();
      if (entry.overlay->isVisible()) entry.redisplay = false;
    }
  }
  void hideAll() {
    hide([](const IPanelOverlay&) { return true; });
  }
  // Shows again what hide() took away.
  void restore() {
    for (TEntry& entry : entries) {
      if (entry.redisplay && entry.overlay) entry.overlay->showOverlay();
      entry.redisplay = false;
    }
  }

private:
  struct TEntry {
    IPanelOverlay* overlay = nullptr;
    bool redisplay = false;
  };
  std::array<TEntry, 2> entries;
};
