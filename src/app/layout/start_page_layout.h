#pragma once
// The start page's layout (tiWizard, everything on pWizard): the header
// picture, the greeting line, the two rider boxes with their contents and
// the rows of rider pictures under them, the rows of rounded action buttons
// in three or four columns, the other-action links with the social and
// remote icons at the bottom, and the workout-code box in the top right
// corner. Nothing on the page is anchored: every pass recomputes all places
// from pWizard's size, the phone mode and which controls are visible.
//
// Works on the geometry store's logical rectangles only and places just the
// controls the store knows (a control the program has not built is left
// out). The five rearrange routines may also run alone, after someone
// changed what the page shows; they read what the last full pass left.
//
// Main thread only.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class TGeometryStore;
struct TLogicalRect;

// The form's design values that the rules read and never set.
struct TStartPageDesign {
  static constexpr float other1X = 12;        // lWizardOther1 X
  static constexpr float codeEditY = 8;       // eWizardCode Y inside rWizardCode
  static constexpr float codeBoxY = 1;        // rWizardCode Y before the first layout
  static constexpr float greetingHeight = 27;
  static constexpr float nameFontSize = 18;   // lWizardRider1 / 2 before a style sets one
  static constexpr float nameHeight = 26;     // lWizardRider1 / 2
  static constexpr float codeFontSize = 16;   // btWizardImportERG before a style sets one
  // Every control of the page, for the owners that build them and the tests.
  static const QStringList& controls();
  static const QStringList& buttonRows();  // the buttons of rows 1 to 4
  // Where a control stands before the first layout (the values above).
  static TLogicalRect initialRect(const QString& name);
};

struct TStartPageLayoutPorts {
  // Whether the program built the control; empty: every control the store
  // knows (other parts may name controls there that were never built).
  std::function<bool(const QString& control)> built;
  std::function<bool()> phoneMode;
  // The logical window size (xwidth, xheight).
  std::function<float()> xwidth;
  std::function<float()> xheight;
  std::function<bool()> lessButtons;   // cbConfigLessButtonOnStartPage
  std::function<bool()> allowRemote;   // cbConfigAllowRemote
  // The page's content is built again (the greeting).
  std::function<void()> displayRiderHello;
  // Phone mode: the standard start picture becomes the phone one.
  std::function<void()> phoneStartPicture;
  // The side menu's big logo (Y and height) and its new start.
  std::function<std::array<float, 2>()> menuLogo;
  std::function<void(float startY)> setMenuStartY;
  // Draws the workout of the day of rider box 1 or 2; may throw.
  std::function<void(int box)> drawWorkoutOfTheDay;
  // Forgets a rider's workout of the day that could not be drawn.
  std::function<void(int box)> dropWorkoutOfTheDay;
  // The width of a text on a control's canvas; may throw.
  std::function<float(const QString& control, const QString& text)> textWidth;
  // The width a control's own caption needs on it, with the control's
  // frame and padding; 0 without one; may throw.
  std::function<float(const QString& control)> captionWidth;
  std::function<void(const QString& control, const QString& text)> setText;
  std::function<void(const QString& control, const QString& styleLookup)> setStyleLookup;
  std::function<void(const QString& control, float radius)> setCornerRadius;
  // The names of the pictures of the rider selector under box 1 or 2.
  std::function<QStringList(int box)> selectorPictures;
  // The embedded windows over the page (help, invitation, media selector).
  std::function<void()> embeddedWindows;
};

class TStartPageLayout {
public:
  TStartPageLayout(TGeometryStore& store, TStartPageLayoutPorts ports);

  // Lays the page out when it shows or force is set; otherwise only notes
  // that it must be laid out when it is opened.
  void myResizeWizard(bool force);
  void rearrangeWizardRiderBoxes();
  void rearrangeWizardRider1() { rearrangeWizardRider(1); }
  void rearrangeWizardRider2() { rearrangeWizardRider(2); }
  void rearrangeWizardOtherActions();
  void rearrangeWizardButtons();
  // A control's height and, for the rounded buttons, half of it as radius.
  void setRoundedHeight(const QString& control, float height);

  bool needResizeWizard = false;
  QString oldCompleteTabSize;
  // The style lookup of the rider check boxes the last pass chose.
  QString checkStyle;

  // The values of the last pass (read by the tests and the log).
  struct TRows {
    float boxHeight = 0, boxTop = 0, free = 0, button = 0, gap = 0, title = 0, extra = 0;
    float margin = 0, width = 0;
    float links = 0;  // the other-action links' Y
    std::array<float, 3> columns{0, 0, 0};
  };
  const TRows& rows() const { return rows_; }

private:
  void rearrangeWizardRider(int box);
  void placeBoxesVertically(float W, float H, bool phone);
  void sizeButtons(float H, bool phone);
  void placeCodeBox();
  void placeColumns(float W);
  void placeBoxContents(int box);
  void placeRemainingColumns(float W);
  void placeBottomIcons(float H, bool phone);
  // The remote button, its help picture and the address after them.
  void placeRemoteRow();
  // The X of the third link, where the remote button stands.
  float remoteColumn() const;
  void placeSelector(int box);
  // The width a control's caption needs; 0 without one.
  float captionWidth(const QString& control) const;
  // Column 1, 2 or 3: the X of the first row's buttons, or of the last
  // pass where the program has not built them.
  float column(int nr) const;
  // The store's values of known controls; writes skip unknown ones.
  bool has(const QString& name) const;
  bool shown(const QString& name) const;
  void setX(const QString& name, float v);
  void setY(const QString& name, float v);
  void setW(const QString& name, float v);
  void setH(const QString& name, float v);
  void setVisible(const QString& name, bool v);
  float x(const QString& name) const;
  float y(const QString& name) const;
  float w(const QString& name) const;
  float h(const QString& name) const;
  float fontSize(const QString& name, float fallback) const;
  bool ask(const std::function<bool()>& port) const { return port && port(); }

  TGeometryStore& store;
  TStartPageLayoutPorts ports;
  TRows rows_;
};
