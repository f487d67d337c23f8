#pragma once
// The view flags the layout reads. The ride display owns them (full screen,
// compressed view, the reduced ride view); until it arrives they keep the
// values of the normal window.

#include <QString>
#include <QtGlobal>

struct TLayoutFlags {
  bool maximized = true;  // the pages are shown beside the ride
  bool skipFormResize = false;  // the window size is being changed by code
  bool inCompressedView = false;
  bool inFullscreenMode = false;
  qint64 inFullscreenModeSince = 0;
  // Requests to the ride display timer: enter full screen again, and
  // recompute the display values on the new display.
  bool doShowFullScreen = false;
  bool doShowFullScreenInit = false;

  // The split view keeps the ride panel on the window alone: a page laid
  // out meanwhile (the split lays the window out once before it measures
  // the panel) must not take it onto its hidden tab.
  bool keepsRidePanelOnWindow(const QString& ridePanelParent) const {
    return !maximized && ridePanelParent == QLatin1String("layout");
  }
};
