#pragma once
// The form layout of the main window: the logical geometry store and its
// adapter, the window scale and zoom, and the controllers that place the
// frame. main() makes one after the window and wires the window's events
// and the start-up's steps to it. Main thread only.

#include "app/layout/screen_service.h"
#include "app/layout/widget_scale_window.h"
#include "app/layout/window_scale.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <memory>

class TSpindoraF;
class TZoomControls;
class TConfigList;

class TMainLayout {
public:
  explicit TMainLayout(TSpindoraF& window);
  ~TMainLayout();
  TMainLayout(const TMainLayout&) = delete;
  TMainLayout& operator=(const TMainLayout&) = delete;

  TGeometryStore& store() { return geometry; }
  TGeometryAdapter& adapter() { return widgets; }
  TWindowScale& scale() { return windowScale; }
  TZoomControls& zoomControls() { return *zoom; }

  // Start-up steps.
  void initScale(int currentDisplay, int displayScale);
  void sizeWindow(int widthFixIndex);
  void storeSettings(TConfigList& config) const;

  // Carries the store onto the widgets at the present zoom.
  void commit();

private:
  void placeFrame();

  TSpindoraF& window;
  TGeometryStore geometry;
  TGeometryAdapter widgets{geometry};
  TQtScreenService screens;
  TWidgetScaleWindow scaleWindow;
  TWindowScale windowScale;
  std::unique_ptr<TZoomControls> zoom;
};
