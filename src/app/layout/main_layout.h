#pragma once
// The form layout of the main window: the logical geometry store and its
// adapter, the window scale and zoom, and the controllers that place the
// frame. main() makes one after the window and wires the window's events
// and the start-up's steps to it. Main thread only.

#include "app/layout/form_caption.h"
#include "app/layout/layout_flags.h"
#include "app/layout/question_geometry.h"
#include "app/layout/resize_chain.h"
#include "app/layout/screen_service.h"
#include "app/layout/side_menu.h"
#include "app/layout/styles.h"
#include "app/layout/tab_frame.h"
#include "app/layout/widget_scale_window.h"
#include "app/layout/window_scale.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <memory>

class TSpindoraF;
class TQuestionPanel;
struct TQuestionLayout;
struct TShellFlags;
class TPreferenceControls;
class TConfigList;
class TMenuWidget;

class TMainLayout {
public:
  // clock: epoch ms, the tool timer's.
  TMainLayout(TSpindoraF& window, TShellFlags& shell, TQuestionPanel& questions,
              std::function<qint64()> clock);
  ~TMainLayout();
  TMainLayout(const TMainLayout&) = delete;
  TMainLayout& operator=(const TMainLayout&) = delete;

  TGeometryStore& store() { return geometry; }
  TGeometryAdapter& adapter() { return widgets; }
  TWindowScale& scale() { return windowScale; }
  TPreferenceControls& preferenceControls() { return *zoom; }
  TResizeChain& chain() { return resizeChain; }
  TFormCaption& caption() { return formCaption; }
  TLayoutFlags& flags() { return view; }
  TTabFrame& frame() { return tabFrame; }
  TQuestionGeometry& question() { return questionGeometry; }
  TStyles& styles() { return looks; }

  // Start-up steps.
  void initScale(int currentDisplay, int displayScale);
  void sizeWindow(int widthFixIndex);
  void initStyle(const QString& appPath, const QString& appPathRef, const TConfigList& config);
  void storeSettings(TConfigList& config) const;

  // Carries the store onto the widgets at the present zoom.
  void commit();

  // The side menu, made at the first activation in place of the stand-in.
  void createSideMenu(IMenuHost& host, const TMyMenuItemList::TCreation& creation,
                      bool phoneMode, bool darkMode);
  TMyMenuItemList* menu() const { return sideMenuList.get(); }
  TMenuWidget* menuWidget() const { return sideMenuWidget; }

private:
  void createMenuStandIn();
  void placeFullPages();
  void bindQuestionPanel();
  // The panel's limit over the native view of a tab page.
  TQuestionPageLimit pageLimit(const char* log, const char* tab, const char* view);
  // The shell shows a question: its layout's button height, then both
  // geometry routines with the page check.
  void placeQuestion(const TQuestionLayout& layout);
  void resizeQuestion();
  void fitAnswerCaptions();
  float questionTextHeight() const;
  void setColour(const QString& control, bool fill, const QColor& colour);
  // The plain grids' cell looks in the present style's colours.
  void bindGridLooks();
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
  TSideMenuLink sideMenu;
  std::unique_ptr<TMyMenuItemList> sideMenuList;
  TMenuWidget* sideMenuWidget = nullptr;
  QWidget* menuPanel = nullptr;
  TTabFrame tabFrame;
  TQuestionPanel& questions;
  TQuestionGeometry questionGeometry;
  TStyles looks;
  std::unique_ptr<TPreferenceControls> zoom;
  int tabsAtLastResize = -1;  // visible tab items the header widths were made for
};
