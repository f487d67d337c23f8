#pragma once
// The form layout of the main window: the logical geometry store and its
// adapter, the window scale and zoom, and the controllers that place the
// frame. main() makes one after the window and wires the window's events
// and the start-up's steps to it. Main thread only.

#include "app/layout/form_caption.h"
#include "app/layout/layout_flags.h"
#include "app/layout/resize_chain.h"
#include "app/layout/screen_service.h"
#include "app/layout/side_menu.h"
#include "app/layout/tab_frame.h"
#include "app/layout/widget_scale_window.h"
#include "app/layout/window_scale.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <memory>

class TSpindoraF;
struct TShellFlags;
class TZoomControls;
class TConfigList;

class TMainLayout {
public:
  // clock: epoch ms, the tool timer's.
  TMainLayout(TSpindoraF& window, TShellFlags& shell, std::function<qint64()> clock);
  ~TMainLayout();
  TMainLayout(const TMainLayout&) = delete;
  TMainLayout& operator=(const TMainLayout&) = delete;

  TGeometryStore& store() { return geometry; }
  TGeometryAdapter& adapter() { return widgets; }
  TWindowScale& scale() { return windowScale; }
  TZoomControls& zoomControls() { return *zoom; }
  TResizeChain& chain() { return resizeChain; }
  TFormCaption& caption() { return formCaption; }
  TLayoutFlags& flags() { return view; }
  TTabFrame& frame() { return tabFrame; }

  // Start-up steps.
  void initScale(int currentDisplay, int displayScale);
  void sizeWindow(int widthFixIndex);
  void storeSettings(TConfigList& config) const;

  // Carries the store onto the widgets at the present zoom.
  void commit();

private:
  void createMenuStandIn();
  QString displayInfo() const;

  TSpindoraF& window;
  TGeometryStore geometry;
  TGeometryAdapter widgets{geometry};
  TQtScreenService screens;
  TWidgetScaleWindow scaleWindow;
  TWindowScale windowScale;
  TLayoutFlags view;
  TResizeChain resizeChain;
  TFormCaption formCaption;
  TFixedSideMenu sideMenu;
  TTabFrame tabFrame;
  std::unique_ptr<TZoomControls> zoom;
};
