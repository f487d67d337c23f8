/*
 * Computes the start page's layout in the geometry store from the page's size, the phone and
 * fewer-buttons modes and which controls show. A full pass first fixes the vertical measures (box
 * height, button height, gaps) in rows_, then the columns, then the rider boxes and their
 * contents, and last the bottom icons and the packing of the button rows. Each step reads what the
 * earlier ones left in rows_ or the store, so their order cannot be changed freely. Some steps
 * also run alone, and therefore take columns and widths back from the store where the button
 * exists. Setters skip controls that are not built.
 */
#include "app/layout/start_page_layout.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "ui/logical_geometry.h"

#include <algorithm>
#include <exception>

namespace {

using StartDesign = TStartPageDesign;

const QString kPage = QStringLiteral("pWizard");

// Puts the box number between stem and tail: "iWizardRider", 1 and "Check" give
// iWizardRider1Check.
QString numbered(const char* stem, int box, const char* tail = "") {
  return QString::fromLatin1(stem) + QString::number(box) + QString::fromLatin1(tail);
}

// QString::number keeps six significant digits by default, so 1234.567 reads 1234.57. The page's
// size and place are compared in this form, and a smaller change goes unnoticed.
QString floatText(float v) {
  return QString::number(double(v));
}

}  // namespace

const QStringList& TStartPageDesign::controls() {
  static const QStringList names = [] {
    QStringList list{"iWizardPic", "lWizardHelloActiveRider", "iWizardCreateFirstRider",
                     "checkGroup", "lWizardExercises", "lWizardOther1", "lWizardOther2",
                     "lWizardOther3", "btWizardInvite", "btWizardRemote", "btWizardRemoteHelp",
                     "lWizardIPInfo", "btWizardYouTube", "btWizardFacebook", "btWizardStrava",
                     "lWizardInfo", "rWizardCode", "lWizardCode", "eWizardCode"};
    for (int box = 1; box <= 2; ++box)
      for (const char* stem : {"rWizardRider", "iWizardRider%Check", "lWizardRider",
                               "lWizardRider%Info", "iWizardWorkoutRider", "iWizardWorkoutRider%X",
                               "iWizardWorkoutChoose", "btWizardDownloadRider%TP",
                               "btWizardConfigureRider", "btWizardCreateNewRider"}) {
        QString name = QString::fromLatin1(stem);
        // The % marks where the box number goes; a stem without one gets the number at its end. So
        // "lWizardRider%Info" becomes lWizardRider1Info and "rWizardRider" becomes rWizardRider1.
        if (!name.contains('%')) name += '%';
        list << name.replace('%', QString::number(box));
      }
    list << buttonRows();
    return list;
  }();
  return names;
}

// Gives the few start values that the layout reads before, or without, setting them, such as the
// first link's X, from which the other link columns are counted. Other names start as an empty
// rectangle.
TLogicalRect TStartPageDesign::initialRect(const QString& name) {
  if (name == "lWizardOther1") return {other1X, 0, 0, 0};
  if (name == "eWizardCode") return {0, codeEditY, 0, 0};
  if (name == "rWizardCode") return {0, codeBoxY, 0, 0};
  if (name == "lWizardRider1" || name == "lWizardRider2") return {0, 0, 0, nameHeight};
  return {};
}

const QStringList& TStartPageDesign::buttonRows() {
  static const QStringList names{
      "btWizardOpenFreeTraining", "btWizardOpenFTPTest", "btWizardStructuredExercises",
      "btWizardGPXExercises", "btWizardGPXRead", "btWizardImportERG", "btWizardOpenNew",
      "btWizardDownloadCloud", "btWizardOpenMy", "btWizardOpenLast", "btWizardLoadTraining",
      "btWizardEvent", "btWizardEventLeave"};
  return names;
}

TStartPageLayout::TStartPageLayout(TGeometryStore& store, TStartPageLayoutPorts ports)
    : store(store), ports(std::move(ports)) {}

// ---- store access ---------------------------------------------------------------------------

bool TStartPageLayout::has(const QString& name) const {
  // The port, when given, decides alone whether a control exists, even if the store holds an entry
  // for it. The setters below ask this first, so a step can name controls that are not there.
  return ports.built ? ports.built(name) : store.contains(name);
}
bool TStartPageLayout::shown(const QString& name) const { return has(name) && store.visible(name); }
void TStartPageLayout::setX(const QString& n, float v) { if (has(n)) store.setX(n, v); }
void TStartPageLayout::setY(const QString& n, float v) { if (has(n)) store.setY(n, v); }
void TStartPageLayout::setW(const QString& n, float v) { if (has(n)) store.setWidth(n, v); }
void TStartPageLayout::setH(const QString& n, float v) { if (has(n)) store.setHeight(n, v); }
void TStartPageLayout::setVisible(const QString& n, bool v) {
  if (has(n)) store.setVisible(n, v);
}
// The readers, unlike the setters, do not ask has(). Where a missing control needs a proper value,
// the caller checks and brings its own fallback, as column() does.
float TStartPageLayout::x(const QString& n) const { return store.x(n); }
float TStartPageLayout::y(const QString& n) const { return store.y(n); }
float TStartPageLayout::w(const QString& n) const { return store.width(n); }
float TStartPageLayout::h(const QString& n) const { return store.height(n); }

float TStartPageLayout::fontSize(const QString& name, float fallback) const {
  // A missing entry and a stored size of 0 or less both count as no size set.
  const TGeometryStore::TEntry* entry = store.find(name);
  return entry && entry->fontSize > 0 ? entry->fontSize : fallback;
}

// A radius of half the height makes the button's ends half circles: a height of 50 gets 25. The
// two have to change together, so button heights are set through here.
void TStartPageLayout::setRoundedHeight(const QString& control, float height) {
  setH(control, height);
  if (has(control) && ports.setCornerRadius) ports.setCornerRadius(control, height / 2);
}

// ---- the whole page -------------------------------------------------------------------------

void TStartPageLayout::myResizeWizard(bool force) {
  // A hidden page is not laid out: the flag records that a pass is owed, and the embedded windows
  // are still told. With force the pass runs on a hidden page as well.
  if (!shown(kPage) && !force) {
    needResizeWizard = true;
    if (ports.embeddedWindows) ports.embeddedWindows();
    return;
  }
  needResizeWizard = false;
  const TLogicalRect page = store.rect(kPage);
  const float W = page.width, H = page.height;
  const bool phone = ask(ports.phoneMode);
  const QString sizeText = floatText(W) + "*" + floatText(H) + " " + floatText(page.x) + "x" +
                           floatText(page.y);
  mlog::info("MyResizeWizard " + sizeText);
  // The greeting is renewed only when the page's size or position changed since the last pass. The
  // comparison has to come before the new text is stored.
  if (sizeText != oldCompleteTabSize && ports.displayRiderHello) ports.displayRiderHello();
  oldCompleteTabSize = sizeText;

  if (phone && ports.phoneStartPicture) ports.phoneStartPicture();

  setW("lWizardExercises", W - 10);
  // These heights come first because later steps read them: the greeting's goes into the free
  // height for the buttons, and the first link's decides where the links' line starts.
  for (const char* label : {"lWizardHelloActiveRider", "lWizardExercises", "lWizardOther1",
                            "lWizardOther2", "lWizardOther3", "lWizardIPInfo"})
    setH(label, StartDesign::greetingHeight);
  if (has("iWizardPic")) store.setRect("iWizardPic", {0, 0, W, 0.4f * W});

  // The order is fixed: the boxes' top and height give the free space from which sizeButtons takes
  // button height and gap, and the code box needs both of those.
  placeBoxesVertically(W, H, phone);
  sizeButtons(H, phone);
  placeCodeBox();

  const float y1 = rows_.boxTop, b = rows_.boxHeight, g = rows_.gap, bh = rows_.button;
  setX("lWizardHelloActiveRider", 0);
  setW("lWizardHelloActiveRider", W);
  if (has("lWizardHelloActiveRider")) store.bringToFront("lWizardHelloActiveRider");
  mlog::info("Wizard-Ratio: " + floatText(H > 0 ? W / H : 0));
  setY("lWizardExercises", y1 + b + (phone ? g : rows_.title));
  const float P = h("iWizardPic"), L = h("lWizardHelloActiveRider");
  const float q = phone ? 0.25f : 0.3f;
  // Of the space between the covered part of the picture and the boxes, three quarters go above
  // the greeting. With a picture 400 high, boxes at 210 and a greeting 30 high: 120 + 0.75 * (210
  // - 120 - 30) = 165, which leaves 15 below it.
  setY("lWizardHelloActiveRider", q * P + 0.75f * (y1 - q * P - L));
  // The group fills the strip between the boxes and the exercises title, starting 2 below the
  // boxes and ending 3 above the title, so the title's Y must be set before this.
  setY("checkGroup", y1 + b + 2);
  setH("checkGroup", y("lWizardExercises") - y("checkGroup") - 3);

  for (const QString& button : StartDesign::buttonRows()) setRoundedHeight(button, bh);
  const float row1 = y("lWizardExercises") + h("lWizardExercises") + g;
  // Distance from one row's top to the next: buttons 50 high with a gap of 12 give 62, and on a
  // phone with room to spare another 10.
  const float step = bh + g + rows_.extra;
  const std::array<QStringList, 4> rows{
      QStringList{"btWizardOpenFreeTraining", "btWizardOpenFTPTest",
                  "btWizardStructuredExercises", "btWizardGPXExercises"},
      QStringList{"btWizardGPXRead", "btWizardImportERG", "btWizardOpenNew",
                  "btWizardDownloadCloud"},
      QStringList{"btWizardOpenMy", "btWizardOpenLast", "btWizardLoadTraining"},
      QStringList{"btWizardEvent", "btWizardEventLeave"}};
  // Only the Y is shared within a row. The X values come from the column steps further down, since
  // they depend on which buttons show.
  for (size_t r = 0; r < rows.size(); ++r)
    for (const QString& button : rows[r]) setY(button, row1 + float(r) * step);

  // Leaves one gap between the links and the bottom icons, which placeBottomIcons puts at H - gap
  // - 0.7 * button height. Both formulas have to change together.
  const float otherY = H - 2 * g - 0.7f * bh - h("lWizardOther1");
  for (const char* link : {"lWizardOther1", "lWizardOther2", "lWizardOther3"}) setY(link, otherY);
  rows_.links = otherY;
  rearrangeWizardOtherActions();

  // From here on each step needs the one before: the boxes take their widths from the columns, the
  // contents take theirs from the boxes, and the name and info texts are placed around the chart.
  placeColumns(W);
  rearrangeWizardRiderBoxes();
  // Box 1 goes first, because box 2 copies its chart's X, Y and height.
  for (int box = 1; box <= 2; ++box) placeBoxContents(box);
  rearrangeWizardRider1();
  rearrangeWizardRider2();
  placeRemainingColumns(W);
  placeBottomIcons(H, phone);
  // Comes after placeRemainingColumns because it overwrites some of the X values set there,
  // according to which buttons show.
  rearrangeWizardButtons();
  if (ports.embeddedWindows) ports.embeddedWindows();
}

void TStartPageLayout::placeBoxesVertically(float W, float H, bool phone) {
  const float xw = ports.xwidth ? ports.xwidth() : W;
  const float xh = ports.xheight ? ports.xheight() : H;
  float b;
  // The box height is a share of the page's height with an upper limit. For a page 600 high that
  // is 72 in a very wide window, 120 on a phone and 96 otherwise; at 900 the last rule would give
  // 144 and is held at 125.
  if (xw > 2.5f * xh)
    b = std::min(0.12f * H, 125.0f);
  else if (phone)
    b = std::min(0.2f * H, 140.0f);
  else
    b = std::min(0.16f * H, 125.0f);
  const float c = 0.36f * b;
  setH("rWizardRider1", b);
  setW("iWizardWorkoutChoose1", c);
  setH("iWizardWorkoutChoose1", c);
  setH("iWizardWorkoutRider1", 0.4f * b);
  const bool small = b < 115;
  // Kept as a member because rearrangeWizardRider picks its text placement by this style. By the
  // ordinary rule, boxes are under 115 high on pages lower than about 719.
  checkStyle = small ? "checkboxstyle" : "checkboxstyle_big";
  const TLogicalRect check = small ? TLogicalRect{13, 5, 20, 25} : TLogicalRect{24, 10, 40, 50};
  for (int box = 1; box <= 2; ++box) {
    const QString name = numbered("iWizardRider", box, "Check");
    if (!has(name)) continue;
    store.setRect(name, check);
    if (ports.setStyleLookup) ports.setStyleLookup(name, checkStyle);
  }
  for (int box = 1; box <= 2; ++box) {
    for (const QString& icon :
         {numbered("btWizardDownloadRider", box, "TP"), numbered("btWizardConfigureRider", box),
          numbered("btWizardCreateNewRider", box), numbered("iWizardWorkoutChoose", box)}) {
      setW(icon, c);
      setH(icon, c);
    }
    // The choose icon sits 9 above the bottom in box 1 and 5 in box 2.
    const float iconY = b - c - (box == 1 ? 9 : 5);
    // For a box 100 high the icons are 36 large, so they stand at 55 in box 1 and at 59 in box 2.
    // The download icon shares the line of the choose icon.
    setY(numbered("iWizardWorkoutChoose", box), iconY);
    setY(numbered("btWizardDownloadRider", box, "TP"), iconY);
  }
  setW("iWizardCreateFirstRider", b);
  setH("iWizardCreateFirstRider", b);
  setH("rWizardRider2", b);
  setH("iWizardWorkoutRider2", 0.4f * b);
  // Phones and pages wider than 2:1 start the boxes higher: at 180 instead of 210 on a page 600
  // high. The test on H keeps a page without height from being divided by.
  const float y1 = phone || (H > 0 && W / H > 2) ? 0.3f * H : 0.35f * H;
  setY("rWizardRider1", y1);
  setY("rWizardRider2", y1);
  setY("iWizardCreateFirstRider", y1);
  // The links give way on a phone and while the event button shows, so that button's visibility
  // has to be settled before the pass.
  const bool other = !phone && !shown("btWizardEvent");
  for (const char* link : {"lWizardOther1", "lWizardOther2", "lWizardOther3"})
    setVisible(link, other);
  setVisible("btWizardRemote", !phone && ask(ports.allowRemote));
  for (const char* icon : {"btWizardInvite", "btWizardStrava", "btWizardYouTube",
                           "btWizardFacebook"})
    setVisible(icon, !phone);
  // From here the rest of the pass takes the boxes' place from rows_ and not from the store.
  rows_.boxHeight = b;
  rows_.boxTop = y1;
  for (int box = 1; box <= 2; ++box)
    if (ports.selectorPictures)
      for (const QString& picture : ports.selectorPictures(box)) setY(picture, y1 + b + 15);
}

void TStartPageLayout::sizeButtons(float H, bool phone) {
  const float L =
      has("lWizardHelloActiveRider") ? h("lWizardHelloActiveRider") : StartDesign::greetingHeight;
  // What remains below the boxes, less two greeting heights (one on a phone). With H 600, boxes
  // ending at 306 and a greeting of 30, that is 234.
  const float f = H - (rows_.boxTop + rows_.boxHeight) - (phone ? 1 : 2) * L;
  float bh = std::min(f / 7, 70.0f);
  setRoundedHeight("btWizardOpenFTPTest", bh);
  // Shares what the buttons leave over into six gaps. For 234 free the buttons are 33.4 high and
  // the gap is (234 - 167.1) / 6 = 11.1, with twice that before the title.
  float g = (f - (phone ? 3 : 5) * bh) / 6;
  float t = 2 * g, e = 0;
  mlog::info("Wizard: " + floatText(H) + " " + floatText(f) + " " + floatText(bh) + " " +
             floatText(g));
  // The buttons stop growing at 70, so on a high page the gaps would spread too far. With 600 free
  // the gap would be 41.7 and is cut to 20; a phone gets 10 more between its rows instead.
  if (g > 20) {
    g = 20;
    t = 40;
    if (phone) e = 10;
  }
  // Buttons under 30 mean less than 210 free. The second rule counts four buttons and seven gaps:
  // 200 free gives buttons of 33.3 and gaps of 9.5, where the first rule would give buttons of
  // 28.6.
  if (bh < 30 || g < 5) {
    // Too low for the first rule: fewer, taller rows.
    bh = std::min(f / 6, 70.0f);
    setRoundedHeight("btWizardOpenFTPTest", bh);
    g = (f - 4 * bh) / 7;
    t = g;
    e = 0;
    mlog::info("Wizard(2): " + floatText(H) + " " + floatText(bh) + " " + floatText(g));
  }
  rows_.free = f;
  rows_.button = bh;
  rows_.gap = g;
  rows_.title = t;
  rows_.extra = e;
}

void TStartPageLayout::placeCodeBox() {
  const float bh = rows_.button, g = rows_.gap;
  const float editY = has("eWizardCode") ? y("eWizardCode") : StartDesign::codeEditY;
  // The edit's Y inside the box is used as the margin above and below it: a button height of 40
  // and a Y of 5 make the box 50 high.
  setH("rWizardCode", bh + 2 * editY);
  setH("lWizardCode", bh + 2 * editY);
  setH("eWizardCode", bh);
  const float codeRow = (has("rWizardCode") ? y("rWizardCode") : StartDesign::codeBoxY) + editY;
  // The box is raised by its inner margin so that the edit itself stands one gap below the page's
  // top. With a gap smaller than the margin the box stays at 0 and does not leave the page.
  setY("rWizardCode", std::max(g - editY, 0.0f));
  if (ports.menuLogo && ports.setMenuStartY) {
    // The first value is taken off as the logo's offset from the menu's start, the second is used
    // as its height. With a code row at 12, an offset of 4, a logo 30 high and buttons of 40, the
    // menu starts at 12 - 4 + 5 = 13.
    const std::array<float, 2> logo = ports.menuLogo();
    // The menu's big logo centred on the code row.
    ports.setMenuStartY(codeRow - logo[0] + (bh - logo[1]) / 2);
  }
}

void TStartPageLayout::placeColumns(float W) {
  const float xw = ports.xwidth ? ports.xwidth() : W;
  const float m = xw < 100 ? 10 : xw < 1200 ? 15 : 20;
  const bool three = ask(ports.lessButtons);
  // The columns and the margins around them fill the page exactly. W 1000 with a margin of 15
  // gives four columns of 231.25, or three of 313.33.
  const float bw = three ? (W - 4 * m) / 3 : (W - 5 * m) / 4;
  for (const QString& button : StartDesign::buttonRows())
    if (button != "btWizardDownloadCloud") setW(button, bw);
  // Only three columns are kept; a fourth is worked out where needed as the third plus width and
  // margin. In the example with four they start at 15, 261.25 and 507.5, the fourth at 753.75.
  rows_.columns = {m, m + bw + m, m + 2 * (bw + m)};
  setX("btWizardOpenFreeTraining", rows_.columns[0]);
  setX("btWizardOpenFTPTest", rows_.columns[1]);
  setX("btWizardStructuredExercises", rows_.columns[2]);
  rows_.margin = m;
  rows_.width = bw;
}

// nr runs from 1 to 3 and is not checked. The X of the button heading the column is preferred; the
// value of the last full pass serves only where that button is not built.
float TStartPageLayout::column(int nr) const {
  static const char* const buttons[] = {"btWizardOpenFreeTraining", "btWizardOpenFTPTest",
                                        "btWizardStructuredExercises"};
  const char* button = buttons[nr - 1];
  return has(button) ? x(button) : rows_.columns[size_t(nr - 1)];
}

void TStartPageLayout::placeBoxContents(int box) {
  const QString N = QString::number(box);
  const QString boxName = "rWizardRider" + N, info = "lWizardRider" + N + "Info",
                name = "lWizardRider" + N, check = "iWizardRider" + N + "Check",
                chart = "iWizardWorkoutRider" + N, choose = "iWizardWorkoutChoose" + N,
                download = "btWizardDownloadRider" + N + "TP",
                configure = "btWizardConfigureRider" + N, newRider = "btWizardCreateNewRider" + N;
  const float bw = w(boxName);
  // The name's width is counted from where the name starts. The info text
  // starts there too once a chart shows, but before the first pass it may
  // still stand where its chart was made (box 2's far right), and without
  // a chart it starts further left, under the check box.
  const float nameX = x(check) + w(check) + 5;
  // The name ends before the icons at the right. In a box 400 wide with the name at 38 and icons
  // of 36, it gets 306, or 260 when the button for a new rider shows as well.
  if (shown(newRider))
    setW(name, bw - nameX - w(configure) - w(newRider) - 30);
  else
    setW(name, bw - nameX - w(configure) - 20);
  setX(download, bw - w(download) - 14);
  // Both icons share one X, 14 from the box's right edge; the new-rider button is then placed to
  // the left of them, so this order is needed.
  setX(configure, x(download));
  setX(newRider, x(configure) - w(newRider) - 20);
  if (box == 1) {
    setX(chart, 12);
    setY(chart, rows_.boxHeight - h(chart) - 9);
    // In a very low box the chart keeps its foot and gives up its top to
    // the check box.
    const float checkBottom = y(check) + h(check);
    // Example: a box 60 high has a chart of 24 at 27, while the small check box ends at 30. The
    // chart then starts at 30 with a height of 21, and its foot stays at 51.
    if (has(check) && y(chart) < checkBottom) {
      setH(chart, std::max(0.0f, rows_.boxHeight - 9 - checkBottom));
      setY(chart, checkBottom);
    }
  } else {
    // Takes box 1's values after any shortening, so both charts stay on one line. This also
    // replaces the height placeBoxesVertically gave box 2's chart.
    setX(chart, x("iWizardWorkoutRider1"));
    setY(chart, y("iWizardWorkoutRider1"));
    setH(chart, h("iWizardWorkoutRider1"));
  }
  setX(name, nameX);
  // Leaves room for the choose and download icons. A box of 400 with icons of 36 gives the chart
  // 276; the choose icon then runs from 297 to 333 and the download icon starts at 350.
  const float chartW = bw - x(chart) - w(download) - w(choose) - 40;
  setW(chart, chartW);
  // The info text keeps clear of the icons only while the download icon shows; otherwise it runs
  // to 10 before the box's edge.
  setW(info, shown(download) ? chartW : bw - x(chart) - 10);
  setX(choose, x(chart) + chartW + 9);
  // Drawn only once the chart has its size. A workout that throws while being drawn is dropped and
  // logged, so the remaining layout steps still run.
  if (shown(chart) && ports.drawWorkoutOfTheDay) {
    try {
      ports.drawWorkoutOfTheDay(box);
    } catch (const std::exception& error) {
      if (ports.dropWorkoutOfTheDay) ports.dropWorkoutOfTheDay(box);
      mlog::info(QString("ignore workoutof the day usage error: ") + error.what());
    }
  }
}

void TStartPageLayout::placeRemainingColumns(float W) {
  const float m = rows_.margin, bw = rows_.width;
  const float col1 = column(1), col3 = column(3);
  setX("iWizardCreateFirstRider", (W - w("iWizardCreateFirstRider")) / 2);
  setX("btWizardOpenMy", col1);
  setX("btWizardOpenLast", col1 + bw + m);
  if (has("lWizardCode")) {
    setX("lWizardCode", 0);
    // If measuring the text fails, the label keeps the width it had and the code box is built
    // around that.
    try {
      if (ports.textWidth)
        setW("lWizardCode",
             ports.textWidth("lWizardCode", translation::get(1623, "Input Workout-Code/")) + 30);
    } catch (const std::exception& error) {
      mlog::info(QString("ignore getTextWidth: ") + error.what());
    }
  }
  const float editFont = fontSize("btWizardImportERG", StartDesign::codeFontSize);
  // The width below is five times this font size, so the two belong together: size 14 gives an
  // edit 70 wide.
  if (has("eWizardCode")) store.setFontSize("eWizardCode", editFont);
  setW("eWizardCode", 5 * editFont);
  // The 17 are 10 between label and edit and 7 behind the edit. A label of 120 and an edit of 70
  // make a box of 207 with the edit at 130.
  setW("rWizardCode", w("lWizardCode") + w("eWizardCode") + 17);
  setX("rWizardCode", W - w("rWizardCode") - 10);
  setX("eWizardCode", w("rWizardCode") - w("eWizardCode") - 7);
  const auto text = [this](const char* control, int id, const char* english) {
    if (has(control) && ports.setText) ports.setText(control, translation::get(id, english));
  };
  // With fewer buttons both GPX buttons are hidden, the import button takes the first column, and
  // two captions become shorter. Visibility has to be set here, before the positions below ask for
  // it.
  if (ask(ports.lessButtons)) {
    setX("btWizardGPXRead", col1);
    setX("btWizardImportERG", col1);
    setVisible("btWizardGPXRead", false);
    text("btWizardImportERG", 1769, "Import");
    text("btWizardStructuredExercises", 1772, "Workout");
    setVisible("btWizardGPXExercises", false);
  } else {
    setX("btWizardGPXRead", col1);
    setVisible("btWizardGPXRead", true);
    setX("btWizardImportERG", col1 + bw + m);
    text("btWizardGPXRead", 1257, "Import GPX-file");
    text("btWizardImportERG", 1266, "Import ERG/MRC/ZWO-file");
    text("btWizardStructuredExercises", 1478, "Structured workout (ERG)");
    text("btWizardGPXExercises", 1258, "Real Course (GPX)");
    setVisible("btWizardGPXExercises", true);
  }
  // The GPX course button takes the fourth column while it shows. Hidden, it is put on the third,
  // which keeps everything that takes its X within the page.
  const float gpxX = shown("btWizardGPXExercises") ? col3 + bw + m : col3;
  setX("btWizardGPXExercises", gpxX);
  setX("btWizardDownloadCloud", shown("btWizardOpenNew") ? gpxX : col3);
  setX("btWizardLoadTraining", x("btWizardImportERG") + bw + m);
  setW("btWizardDownloadCloud", bw);
}

void TStartPageLayout::placeBottomIcons(float H, bool phone) {
  const float g = rows_.gap;
  const float iconH = 0.7f * rows_.button, iconW = 1.44f * iconH;
  const float iconY = H - g - iconH;
  const bool remote = shown("btWizardRemote");
  // The gaps shrink while the remote button shows, because it and its address need room in the
  // same row. With buttons of 50 the icons are 50.4 wide, and Facebook and Strava then start at
  // 70.4 and 125.8.
  const float facebookGap = remote ? 10 : phone ? 30 : 20;
  const float stravaGap = remote ? 5 : phone ? 25 : 15;
  const float youTubeX = 10, facebookX = youTubeX + iconW + facebookGap;
  const float stravaX = facebookX + iconW + stravaGap;
  const std::array<std::pair<const char*, float>, 3> social{
      {{"btWizardYouTube", youTubeX}, {"btWizardFacebook", facebookX}, {"btWizardStrava", stravaX}}};
  for (const auto& [name, left] : social)
    if (has(name)) store.setRect(name, {left, iconY, iconW, iconH});
  for (const char* icon : {"btWizardInvite", "btWizardRemote", "btWizardRemoteHelp"}) {
    setY(icon, iconY);
    setW(icon, iconH);
    setH(icon, iconH);
  }
  // The remote button says whether the link is on: its words are as large
  // as the other buttons' at every zoom, it is as wide as they are, and the
  // help and address beside it move right with it.
  if (has("btWizardRemote"))
    store.setFontSize("btWizardRemote",
                      fontSize("btWizardOpenFreeTraining", StartDesign::codeFontSize));
  // Replaces the square width from the loop above. Without a measurable caption captionWidth gives
  // 0, and the button stays square.
  setW("btWizardRemote", std::max(iconH, captionWidth("btWizardRemote")));
  // The row was already placed by rearrangeWizardOtherActions, but with the widths of the pass
  // before; it has to be repeated now that the remote and help buttons have their final widths.
  placeRemoteRow();
  setY("lWizardIPInfo", y("btWizardRemoteHelp") + h("btWizardRemoteHelp") - h("lWizardIPInfo"));
  if (has("lWizardInfo")) {
    const float infoX = stravaX + iconW + 20;
    // The links' line, also where the links are not built.
    const float top = rows_.links;
    store.setRect("lWizardInfo", {infoX, top, x("btWizardRemote") - infoX - 20,
                                  y("btWizardRemote") + h("btWizardRemote") - top});
    // The text is given its place between the social icons and the remote button but hidden in
    // each pass, even if it was showing before.
    store.setVisible("lWizardInfo", false);
  }
}

float TStartPageLayout::captionWidth(const QString& control) const {
  // A result of 0 means that no width is known: no control, no port, or a failed measurement. The
  // callers then fall back to the icon's height or the address's full width.
  if (!has(control) || !ports.captionWidth) return 0;
  try {
    return std::max(0.0f, ports.captionWidth(control));
  } catch (const std::exception& error) {
    mlog::info(QString("ignore getTextWidth: ") + error.what());
    return 0;
  }
}

// ---- the routines that also run alone ---------------------------------------------------------

void TStartPageLayout::rearrangeWizardRiderBoxes() {
  const float W = store.width(kPage);
  const bool three = ask(ports.lessButtons);
  const float col1 = column(1), col2 = column(2), col3 = column(3);
  // Read from the store so that this routine also works outside a full pass; rows_ helps only
  // where the button is not built.
  const float bw = has("btWizardOpenFTPTest") ? w("btWizardOpenFTPTest") : rows_.width;
  const float bw3 = has("btWizardStructuredExercises") ? w("btWizardStructuredExercises") : rows_.width;
  const bool one = shown("rWizardRider1"), two = shown("rWizardRider2");
  // A rider alone gets 70 percent of the page. The hidden box takes the same width, so its
  // contents are still laid out with a usable size.
  if (!two) {
    setW("rWizardRider1", 0.7f * W);
    setW("rWizardRider2", w("rWizardRider1"));
  } else if (!one) {
    setW("rWizardRider2", 0.7f * W);
    setW("rWizardRider1", w("rWizardRider2"));
  } else {
    // Two boxes share the columns. On a page 1000 wide with margins of 15, four columns make each
    // box 477.5 wide, covering two of them; with three, each covers about one and a half, 475
    // wide, and 20 stay free between them.
    const float span = three ? col2 + bw / 2 - 10 - col1 : col2 + bw - col1;
    setW("rWizardRider1", span);
    setW("rWizardRider2", span);
  }
  setX("rWizardRider1", two ? col1 : (W - w("rWizardRider1")) / 2);
  // The pictures are centred on the box, so this has to follow its final X and width; the same
  // holds for box 2 below.
  placeSelector(1);
  if (!one && two)
    setX("rWizardRider2", (W - w("rWizardRider2")) / 2);
  else if (three)
    setX("rWizardRider2", col3 + bw3 - w("rWizardRider2"));
  else
    setX("rWizardRider2", col3);
  placeSelector(2);
}

void TStartPageLayout::placeSelector(int box) {
  if (!ports.selectorPictures) return;
  const QStringList pictures = ports.selectorPictures(box);
  const QString boxName = numbered("rWizardRider", box);
  const float n = float(pictures.size());
  // The pictures stand 40 apart, and the 10 centres pictures 20 wide in their steps. Three of them
  // under a box from 0 to 400 start at 150, 190 and 230.
  for (int i = 0; i < pictures.size(); ++i)
    setX(pictures[i], x(boxName) + w(boxName) / 2 - (n / 2) * 40 + 10 + 40 * float(i));
}

void TStartPageLayout::rearrangeWizardRider(int box) {
  const QString N = QString::number(box);
  const QString check = "iWizardRider" + N + "Check", name = "lWizardRider" + N,
                info = "lWizardRider" + N + "Info", chart = "iWizardWorkoutRider" + N,
                picture = "iWizardWorkoutRider" + N + "X";
  const float nameFont = fontSize(name, StartDesign::nameFontSize);
  // With a chart the texts stand one above the other between the check box's top and the chart.
  // Without one the info text may use the chart's area as well.
  if (shown(chart)) {
    setY(name, y(check));
    // The name's caption is centred in its label, which is taller than the
    // font: the info text (drawn from its top) starts under the label, or
    // its first line runs into the name. A low box shortens the name's
    // label to the chart's top rather than cover the chart.
    if (has(name)) setH(name, std::clamp(y(chart) - y(name), 0.0f, StartDesign::nameHeight));
    setX(info, x(name));
    setY(info, y(name) + std::max(nameFont, h(name)));
    // A box with no room left between name and chart gives the info text a height of 0, not a
    // negative one.
    setH(info, std::max(0.0f, y(chart) - y(info)));
    if (has(info)) store.setFontSize(info, nameFont - 4);
    // Overrides the width placeBoxContents gave the info text, because it now stands under the
    // name and has to end where the name does.
    setW(info, w(name));
    const TLogicalRect area = store.rect(chart);
    if (has(picture))
      store.setRect(picture, {area.x + 1, area.y + 1, area.width - 2, area.height - 2});
    return;
  }
  // A chart shown before may have shortened the name's label.
  setH(name, StartDesign::nameHeight);
  float infoY;
  // The small check box lets the info text start 10 above the chart's area. Beside the big one the
  // name is centred by its font size: a box at 10 and 50 high with font 18 puts it at 26.
  if (checkStyle == "checkboxstyle") {
    setY(name, y(check) + 2);
    infoY = y(chart) - 10;
  } else {
    setY(name, y(check) + (h(check) - nameFont) / 2);
    infoY = y(chart);
  }
  // Box 1's name is centred on its check box's height from the box's top.
  if (box == 1) setY(name, h(check) / 2 - 2);
  // In a low box the info text would start on the name and the check box
  // (it starts under the check box): it starts below both and keeps its
  // foot on the chart area's.
  infoY = std::max({infoY, y(name) + h(name), y(check) + h(check)});
  setY(info, infoY);
  // The foot stays on the chart area's foot wherever the text starts: an area at 51 with height 40
  // and a text from 41 gives 50.
  setH(info, std::max(0.0f, y(chart) + h(chart) - infoY));
  setX(info, x(chart));
  if (has(info)) store.setFontSize(info, nameFont);
}

float TStartPageLayout::remoteColumn() const {
  const float W = store.width(kPage);
  // Three columns with the remote button, otherwise two. On a page 1000 wide with the first link
  // at 10, the third column starts at 670 with the button and at 1000, the page's right edge,
  // without it.
  const float linkW = shown("btWizardRemote") ? (W - 40) / 3 : (W - 30) / 2;
  // The columns are the links' also where the links are not built: the
  // invite and remote buttons stand in them.
  const float x1 = has("lWizardOther1") ? x("lWizardOther1") : TStartPageDesign::initialRect("lWizardOther1").x;
  return x1 + 2 * (linkW + 10);
}

void TStartPageLayout::rearrangeWizardOtherActions() {
  const float W = store.width(kPage);
  const float linkW = shown("btWizardRemote") ? (W - 40) / 3 : (W - 30) / 2;
  for (const char* link : {"lWizardOther1", "lWizardOther2", "lWizardOther3"}) setW(link, linkW);
  // The second column is counted back from the third: 670 - 320 - 10 = 340 in the same example.
  // The width formula here has to stay equal to the one in remoteColumn, or the gaps differ.
  const float x3 = remoteColumn(), x2 = x3 - linkW - 10;
  setX("lWizardOther2", x2);
  setX("lWizardOther3", x3);
  setX("btWizardInvite", x2);
  placeRemoteRow();
}

void TStartPageLayout::placeRemoteRow() {
  // The address is as wide as its text, at most as wide as it was made.
  // Where the page ends before it, the remote button, its help and the
  // address move left together as far as the invitation (or the social
  // pictures) leave room, and the address ends at the page's edge: with
  // the link on, it ran past a narrow page.
  constexpr float kAddressWidth = 220, kEdge = 10;
  const QString remote = "btWizardRemote", help = "btWizardRemoteHelp", address = "lWizardIPInfo";
  const float W = store.width(kPage);
  // Without a text yet the address asks for no room.
  const float text = captionWidth(address);
  // An unknown text width reserves the full 220 here, but the row moves left only for a known one.
  const float addressWidth = text > 0 ? std::min(text, kAddressWidth) : kAddressWidth;
  float remoteX = remoteColumn();
  const float rowEnd = remoteX + w(remote) + 10 + w(help) + 10 + addressWidth;
  if (text > 0 && shown(address) && rowEnd > W - kEdge) {
    // The left limit for the move. On a page 600 wide, a row that would end at 708 is 118 too
    // long, so the remote button goes from 403 to 285; an invitation ending at 242 would allow
    // 252.
    float least = kEdge;
    if (shown("btWizardInvite")) least = x("btWizardInvite") + w("btWizardInvite") + 10;
    else if (has("btWizardStrava")) least = x("btWizardStrava") + w("btWizardStrava") + 20;
    // The inner minimum keeps the button in its column when the limit lies to the right of it, so
    // this step never moves the row right.
    remoteX = std::max(std::min(remoteX, least), remoteX - (rowEnd - (W - kEdge)));
  }
  setX(remote, remoteX);
  setX(help, x(remote) + w(remote) + 10);
  setX(address, x(help) + w(help) + 10);
  // If the move was not enough, the address is cut at the page's margin, down to a width of 0.
  setW(address, std::clamp(W - kEdge - x(address), 0.0f, addressWidth));
}

void TStartPageLayout::rearrangeWizardButtons() {
  const float col1 = column(1), col2 = column(2), col3 = column(3);
  const bool load = shown("btWizardLoadTraining"), last = shown("btWizardOpenLast"),
             my = shown("btWizardOpenMy");
  // Row 3 packed from the left by the visible buttons; with none visible
  // each keeps its own column.
  std::vector<QString> order;
  if (my) order.push_back("btWizardOpenMy");
  if (last) order.push_back("btWizardOpenLast");
  if (load) order.push_back("btWizardLoadTraining");
  if (order.empty()) order = {"btWizardOpenMy", "btWizardOpenLast", "btWizardLoadTraining"};
  const float columns[] = {col1, col2, col3};
  // With only the last and load buttons visible they take columns 1 and 2. While at least one of
  // the three shows, a hidden one keeps the X it had.
  for (size_t i = 0; i < order.size(); ++i) setX(order[i], columns[i]);
  // A visible GPX import means that row 2 already fills two columns, so the next button starts in
  // the third; otherwise it starts in the second. The cloud button moves into that place when the
  // button before it is hidden.
  if (shown("btWizardGPXRead")) {
    setX("btWizardOpenNew", col3);
    setX("btWizardDownloadCloud", shown("btWizardOpenNew") ? x("btWizardGPXExercises") : col3);
  } else {
    setX("btWizardOpenNew", col2);
    setX("btWizardDownloadCloud", shown("btWizardOpenNew") ? col3 : col2);
  }
  setX("btWizardEvent", col1);
  setX("btWizardEventLeave", col2);
}
