#pragma once
// The side menu: the 17 entries of TMyMenuItem drawn as named controls of the
// geometry store (rows, pictures, texts, two logos and the clock) inside the
// menu panel "pMenu", laid out for the window's height and mode, folded to
// pictures only, and clicked. What a click does beyond the menu's own state
// goes to the host (pages, ride view, window). Main thread only.

#include "app/shell/my_menu_item.h"
#include "ui/logical_geometry.h"

#include <functional>
#include <memory>
#include <vector>

// What the menu asks of the window and the page controller.
class IMenuHost {
public:
  virtual ~IMenuHost() = default;
  virtual bool inCompressedView() const { return false; }
  virtual void leaveCompressedView() {}
  // The question panel shows the sign-in notice: answer it with OK.
  virtual void answerSignInNotice() {}
  virtual void displayFullScreen(bool /*on*/) {}
  virtual void closeWindow() {}
  // The entry's action (doAction clicks only).
  virtual void runAction(int /*transId*/, bool /*selected*/) {}
  // The page the menu counts as active after a click on that entry; empty:
  // unchanged.
  virtual QString activePanelFor(int /*transId*/) const { return {}; }
  // The question panel follows the menu's width.
  virtual void resizeQuestion() {}
  // A workout is loaded (the Action and Editor entries may come back).
  virtual bool showBackToAction() { return false; }
};

class TMyMenuItemList {
public:
  // The entries' ids.
  enum : int {
    kAction = 8002, kEditor = 8021, kHome = 8000, kWorkouts = 8001, kProfile = 8003,
    kSetup = 8004, kDebug = 8005, kHelp = 8006, kSwitch = 8011, kFullscreen = 8018,
    kSplit = 8012, kZoomIn = 8014, kZoomOut = 8015, kMicrophone = 8007, kAlarm = 8009,
    kExit = 8020
  };
  // Measures a text at a font size (logical pixels).
  using TTextWidth = std::function<float(const QString& text, float fontSize)>;

  TMyMenuItemList(TGeometryStore& store, IMenuHost& host, QString parentElement,
                  int selectedItem, bool folded, bool splitted, bool phoneMode);

  // The fixed 17 entries at creation.
  struct TCreation {
    bool alarmOn = false;
    bool debugShown = false;
    bool severalDisplays = false;
    bool microEnabled = false;
    bool fullScreenKey = false;
  };
  void addEntries(const TCreation& creation);
  void add(std::unique_ptr<TMyMenuItem> item) { items.push_back(std::move(item)); }

  int count() const { return static_cast<int>(items.size()); }
  TMyMenuItem& item(int index) { return *items[static_cast<size_t>(index)]; }
  const TMyMenuItem& item(int index) const { return *items[static_cast<size_t>(index)]; }
  // The index of the first entry with the id, -1 when none.
  int indexOf(int transId) const;
  TMenuState& state() { return menuState; }
  const TGeometryStore& geometry() const { return store; }
  void setTextWidth(TTextWidth measure) { textWidth = std::move(measure); }
  // Called after every change of what the controls show.
  void setChanged(std::function<void()> handler) { changed = std::move(handler); }

  void selectHome() { selectId(kHome); }
  void selectWorkouts() { selectId(kWorkouts); }
  void selectProfile() { selectId(kProfile); }
  void selectSetup() { selectId(kSetup); }
  void unselectAll();

  void showAction(bool showEditor);
  void hideAction();
  void showExit(bool doResize);
  void hideExit() { makeGone(kExit, true); }
  void showMicro() { makeShown(kMicrophone, true, true); }
  void hideMicro() { makeGone(kMicrophone, true); }
  void showDebug() { makeShown(kDebug, false, true); }
  void hideDebug() { makeGone(kDebug, false); }
  void showFullscreen();
  void hideFullscreen();
  void showSplit() { setHide(kSplit, false); }
  void hideSplit() { setHide(kSplit, true); }
  // A switch entry's state as its owner has it (the switch failed, or went
  // off elsewhere): look and text follow.
  void setToggle(int transId, bool on);
  void showAlarm() { setHide(kAlarm, false); }
  void hideAlarm() { setHide(kAlarm, true); }
  void showSwitch() { setHide(kSwitch, false); }
  void hideSwitch() { setHide(kSwitch, true); }

  bool isFullScreen() const;
  bool isMicroVisible() const;
  QString getSwitchItem() const;
  int getVisibleItemCount() const;
  void setMenuItemColor(QRgb colour);
  void setDarkMode(bool on);
  void changeLanguage();
  // now: hour and minute of the clock.
  void updateTime(int hour, int minute);
  // The worker's clock row: while the menu shows its clock, a run time in
  // another minute than the one shown is shown (epoch ms, local time).
  void followClock(qint64 runTimeMs);
  // Milliseconds until the shown minute ends, -1 while no clock shows: the
  // resting program clock ticks once then.
  qint64 msUntilClockChange(qint64 nowMs) const;
  void setFullscreenOverlay(bool on);
  void sizeMenuItem(int transId, float y);
  void hoverFontColor(int index);
  void unHoverFontColor(int index);

  void paintMenu(float startY);
  void resizeMenu();
  void foldMenu();
  void unfoldMenu();
  float getCurrentWidth() const { return folded ? foldWidth : panelWidth; }
  float getFoldWidth() const { return foldWidth; }
  float getUnfoldWidth() const { return panelWidth; }
  void switchToFullscreen();
  void resetFullScreen();
  void menuItemClickForIndex(int index, bool doAction);
  void menuItemClickForTransId(int transId, bool doAction);
  void checkForShowAction(bool showEditor);

  // Names of the controls in the geometry store.
  static QString rowName(int index) { return "menuRow" + QString::number(index); }
  static QString imageName(int index) { return "menuImage" + QString::number(index); }
  static QString labelName(int index) { return "menuLabel" + QString::number(index); }
  static inline const QString kLogoRectSmall = "logoRectSmall";
  static inline const QString kLogoRectBig = "logoRectBig";
  static inline const QString kLogoImageSmall = "logoImageSmall";
  static inline const QString kLogoImageBig = "logoImageBig";
  static inline const QString kLabelTime = "labelTime";

  float panelHeight = 0;
  float panelHeightSmall = 0;
  float panelWidth = 0;
  float fontSize = 12;
  float bitmapWidth = 0;
  QString parentElement;
  QString activePanel;
  int selectedItem;
  QString timeText = "00:00";
  float timeFontSize = 12;
  bool folded;
  bool fullscreen = false;
  bool fullscreenOverlay = false;
  bool splitted;
  bool showTime = false;
  int timeMinutes = -1;
  float startY = 0;
  float foldWidth = 0;
  QString logoBig;
  QString logoSmall;
  QRgb rowColour = 0;

private:
  struct TRowGeometry {
    float y0;
    float h;
  };
  TMyMenuItem* find(int transId);
  void selectId(int transId);
  void setSelected(TMyMenuItem& entry, bool on);
  void refreshTexts(TMyMenuItem& entry);
  void refreshLook(TMyMenuItem& entry);
  void makeShown(int transId, bool refresh, bool doResize);
  void makeGone(int transId, bool refresh);
  void setHide(int transId, bool hide);
  void toggleFold();
  void workSplit(TMyMenuItem& entry);
  float clockSpace() const;
  TRowGeometry rowGeometry(bool forPaint) const;
  void placeLogos(float y0, float h);
  void placeClock();
  // Places entry i at y; returns whether its row is visible.
  bool placeEntry(int index, float y, float h, float& labelWidth);
  void autoFontSize(float targetWidth, std::vector<float> widths);
  float measure(const TMyMenuItem& entry, float size) const;
  bool rowShows(int index) const;
  bool partShows(int index) const;
  void notify() const;

  TGeometryStore& store;
  IMenuHost& host;
  TMenuState menuState;
  std::vector<std::unique_ptr<TMyMenuItem>> items;
  TTextWidth textWidth;
  std::function<void()> changed;
};
