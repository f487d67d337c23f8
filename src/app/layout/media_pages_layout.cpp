#include "app/layout/media_pages_layout.h"

#include "ui/logical_geometry.h"

bool TVideoPanelLayout::myResizeVideoPanel(TGeometryStore& s, const TVideoPanelState& state) {
  if (!state.firstActivationFinished) return false;
  const QString video = QStringLiteral("pVideo");
  if (state.videoOnSecondScreen) {
    s.setWidth(video, float(state.secondClientSize.width()));
    s.setHeight(video, float(state.secondClientSize.height()));
    return true;
  }
  // Whatever stands left of the video takes its width: the group grid or the
  // play-files list.
  const QString left = state.groupSession ? QStringLiteral("sgGroupSession")
                       : state.displayLeft ? QStringLiteral("sgPlayFiles")
                                           : QString();
  float width = s.width("rPlayer");
  if (!left.isEmpty()) width -= s.width(left) + 2;
  if (state.displayRight) width -= s.width("sgPlayList") + 2;
  s.setWidth(video, width);
  if (!state.fullscreen && state.allFunctionalities) {
    s.setY(video, s.y("sgPlayFiles"));
    s.setHeight(video, s.height("sgPlayFiles"));
  } else {
    s.setY(video, 0);
    s.setHeight(video, s.height("rPlayer"));
  }
  s.setX(video, left.isEmpty() ? 0 : s.width(left) + 2);
  return true;
}
