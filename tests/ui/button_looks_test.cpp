/*
 * Checks the pictures and looks of the window's controls, from the drawing of a picture to the
 * choice of its name and of a button's style. The picture tests hold a written-out list of names
 * against TBitmapContainer, then compare what it draws with Qt Svg's renderer and count how often
 * it draws. The later tests cover the functions that turn a mouse state into a picture or style
 * name, the colours of grid cells and the selection in combo boxes. The container's drawing
 * counter and the application's style sheet outlive a single test, so the counter is compared by
 * difference and the style sheet is cleared after use.
 */
#include "ui/bitmap_container.h"
#include "ui/button_looks.h"
#include "ui/style_colours.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The families of the window's pictures: base names and their variants.
std::vector<QString> pictureNames() {
  // Each entry joins all its base names with all its suffixes: "Open" gives Open, OpenA, OpenH,
  // OpenF and OpenD. An empty suffix stands for the plain name, so a family without one, such as
  // "Stop", has no plain picture here. A suffix listed for a family must exist for each base in
  // it.
  const std::vector<std::pair<QStringList, QStringList>> families{
      {{"ContentAudio", "ContentVideo", "ContentAudioVideo", "ContentExerciseOnly"}, {"", "_Dark"}},
      {{"Choose", "Download", "CheckedL", "UncheckedL", "Spindora", "RemoteOn", "RemoteOff",
        "CloseLightMode", "CloseDarkMode", "Delete2", "Plus2", "Minus2", "Delete3", "Forward2",
        "Backward2", "Background", "StartPageDefault", "StartPageDefault2", "Done", "Undone",
        "RemoteOK", "RemoteKO", "RemoteUnknown", "Checked", "Unchecked", "Add4", "Delete4",
        "Minus4", "SelectorSelected", "SelectorNotSelectable", "Search", "Email"},
       {""}},
      {{"Upload"}, {"", "D", "H"}},
      {{"PolarFlow", "GarminConnect", "Strava", "TrainingPeaks", "TodaysPlan", "Tredict",
        "Intervals", "SpeedVille", "PushingLimits", "Runalyze", "2Peak", "Suunto", "TrainerDay",
        "Athletica", "Wahoo", "Coros", "Humango", "Xert", "FinalSurge", "MapMyTracks"},
       {"", "H"}},
      {{"Open"}, {"", "A", "H", "F", "D"}},
      {{"PlayRound", "PauseRound", "WattP", "WattPP", "WattM", "WattMM"}, {"", "F", "H", "G"}},
      {{"Stop", "Forward", "Backward", "StepForward", "StepBackward", "PlayForward",
        "PlayBackward", "SongListFold", "SongListUnfold", "PlayListFold", "PlayListUnfold", "Save",
        "SaveAs", "Delete"},
       {"A", "H", "F", "D"}},
      {{"VolumeMinus", "VolumeMinus2", "VolumePlus", "VolumePlus2", "VolumeMute", "VolumeUnmute",
        "tcx", "shareFacebook", "AutoMusic", "GroupSession", "Shuffle", "ListClear",
        "UploadCloud"},
       {"A", "H", "D"}},
      {{"BrowserFavorit", "BrowserForward", "BrowserBackward", "Setup"}, {"A", "H", "F"}},
      {{"StartFacebook", "StartYouTube", "StartStrava", "StartShare"}, {"", "_H"}},
      {{"WorkoutInfo", "GPXZoom", "ArrowDown", "ArrowUp", "ClosePanel", "SelectorUnselected"},
       {"", "H"}},
      {{"ClearFilter"}, {"", "D", "H"}},
      {{"ShiftPlus", "ShiftMinus"}, {"", "H", "F", "D"}},
      {{"RiderModeSetup"}, {"", "A", "H"}},
      {{"ERGSIM", "SIMERG"}, {"_A", "_H"}},
      {{"Heart"}, {"O", "F"}},
  };
  std::vector<QString> names;
  for (const auto& [bases, variants] : families)
    for (const QString& base : bases)
      for (const QString& variant : variants) names.push_back(base + variant);
  return names;
}

TEST(BitmapContainer, EveryNameOfTheWindowResolves) {
  const std::vector<QString> names = pictureNames();
  // Guards the table itself: a name lost from it would otherwise just go untested. A new window
  // picture needs both its entry and a higher count, here and in the total at the end of the test.
  ASSERT_EQ(names.size(), 259u);
  for (const QString& name : names) {
    const QPixmap picture = TBitmapContainer::getBitmap(name, QSize(40, 40));
    EXPECT_FALSE(picture.isNull()) << name.toStdString();
    EXPECT_EQ(picture.size(), QSize(40, 40));
  }
  // The side menu's 95 pictures come on top of the window's.
  EXPECT_EQ(TBitmapContainer::names().size(), 259 + 95);
}

// The library grid shows a picture per content kind and per row action:
// each is drawn as a pictogram of its own, never as the initials of its name.
TEST(BitmapContainer, TheLibraryGridPicturesArePictogramsOfTheirOwn) {
  const QStringList names{"ContentAudioVideo", "ContentAudio", "ContentVideo",
                          "ContentExerciseOnly", "Choose", "Download"};
  // Only the content pictures have a dark variant, so the second round covers four names instead
  // of six. The list of drawn images starts afresh each round; a picture is not compared with its
  // own dark variant.
  for (const QString& suffix : {QString(), QStringLiteral("_Dark")}) {
    std::vector<QImage> drawn;
    for (const QString& base : names) {
      if (!suffix.isEmpty() && !base.startsWith("Content")) continue;
      const QString name = base + suffix;
      QFile svg(":/pictures/" + name + ".svg");
      ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << name.toStdString();
      // Initials would need a text element in the SVG source, so the source is searched for one.
      EXPECT_FALSE(svg.readAll().contains("<text")) << name.toStdString();
      const QImage image = TBitmapContainer::getBitmap(name, QSize(40, 40)).toImage();
      // Comparing with all images drawn before covers each pair of the round once: 15 pairs for
      // six pictures, 6 for four.
      for (const QImage& other : drawn) EXPECT_NE(image, other) << name.toStdString();
      drawn.push_back(image);
    }
  }
}

// The pictures are drawn by Qt's SVG image plugin, so the program need not
// link Qt Svg: each looks as Qt Svg's renderer draws it onto a transparent
// pixmap, stretched to the size, at a pixel ratio above 1 and a size whose
// sides differ too.
TEST(BitmapContainer, PicturesAreDrawnAsTheSvgRendererDrawsThem) {
  struct TCase {
    QSize size;
    qreal ratio;
  };
  for (const TCase& c : {TCase{QSize(40, 40), 1.0}, TCase{QSize(33, 17), 2.0}}) {
    for (const QString& name : TBitmapContainer::names()) {
      // The pixmap is made in device pixels: 33 x 17 at ratio 2 gives 66 x 34. With the ratio set
      // before painting starts, the painter works in logical units, and the 33 x 17 rectangle
      // below fills it all.
      QPixmap expected(c.size * c.ratio);
      expected.setDevicePixelRatio(c.ratio);
      // A new pixmap has undefined content, so it must be cleared before the picture is drawn over
      // it.
      expected.fill(Qt::transparent);
      {
        QSvgRenderer renderer(":/pictures/" + name + ".svg");
        ASSERT_TRUE(renderer.isValid()) << name.toStdString();
        // The painter ends with this block, so the drawing is finished before the pixmap is
        // converted and compared.
        QPainter painter(&expected);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(c.size)));
      }
      const QPixmap drawn = TBitmapContainer::getBitmap(name, c.size, c.ratio);
      ASSERT_FALSE(drawn.isNull()) << name.toStdString();
      EXPECT_EQ(drawn.devicePixelRatio(), c.ratio);
      // QImage counts images of different formats as unequal, so both sides are brought to one
      // format first.
      EXPECT_EQ(drawn.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                expected.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied))
          << name.toStdString() << " at " << c.size.width() << "x" << c.size.height();
    }
  }
}

// A name that does not match exactly gives a null pixmap, not an exception or a substitute. Other
// case, a trailing blank and a path in front are each enough to miss.
TEST(BitmapContainer, NamesAreExactAndCaseSensitive) {
  EXPECT_FALSE(TBitmapContainer::getBitmap("PlayRound").isNull());
  for (const char* name : {"playround", "PLAYROUND", "PlayRound ", "", "../PlayRound"})
    EXPECT_TRUE(TBitmapContainer::getBitmap(name).isNull()) << name;
}

// A re-layout asks again for the pictures it showed: one asked for at a
// size and ratio drawn before is that drawing, not a new one from the
// source; another name, size or ratio is drawn, and painting on a picture
// handed out leaves the next one as drawn.
TEST(BitmapContainer, APictureAskedForAgainIsNotDrawnAgain) {
  // No other test in this file asks for this size. The first request must really draw, or the
  // count below would not rise by one.
  const QSize size(37, 23);
  // The counter runs on through all tests of the program, so only its growth is checked.
  const int before = TBitmapContainer::drawnFromSource();
  const QImage first = TBitmapContainer::getBitmap("PlayRound", size).toImage();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(TBitmapContainer::drawnFromSource(), before + 1);

  QPixmap again = TBitmapContainer::getBitmap("PlayRound", size);
  EXPECT_EQ(TBitmapContainer::drawnFromSource(), before + 1);
  EXPECT_EQ(again.toImage(), first);
  {
    // The painter must be gone before the next request. QPixmap shares its data until written to,
    // so the red fill goes to a copy and the container's drawing stays as it was.
    QPainter painter(&again);
    painter.fillRect(again.rect(), Qt::red);
  }
  EXPECT_EQ(TBitmapContainer::getBitmap("PlayRound", size).toImage(), first);

  struct TCase {
    const char* name;
    QSize size;
    qreal ratio;
  };
  // Each case differs from the first request in one thing only: the name, the height by a single
  // pixel, or the ratio. Each must therefore cost exactly one new drawing.
  for (const TCase& c : {TCase{"PauseRound", size, 1.0}, TCase{"PlayRound", QSize(37, 24), 1.0},
                         TCase{"PlayRound", size, 2.0}}) {
    const int drawn = TBitmapContainer::drawnFromSource();
    const QPixmap other = TBitmapContainer::getBitmap(c.name, c.size, c.ratio);
    EXPECT_EQ(TBitmapContainer::drawnFromSource(), drawn + 1) << c.name;
    EXPECT_NE(other.toImage(), first) << c.name;
    EXPECT_EQ(other.devicePixelRatio(), c.ratio);
  }
}

TEST(ButtonLooks, ImageButtonsByMouseState) {
  struct TCase {
    const char* image;
    TMouseState state;
    bool shift;
    bool paused;
    const char* expected;
  };
  // Entering gives the H variant and pressing the F variant, but the setup button gives A when
  // pressed, as its family has no F picture. Shift turns the single up and down steps into
  // ShiftPlus and ShiftMinus, while the double step keeps WattMM. The pause button shows PlayRound
  // while paused and PauseRound otherwise.
  for (const TCase& c : {
           TCase{"btPlay", TMouseState::enter, false, false, "PlayRoundH"},
           TCase{"btPlay", TMouseState::down, false, false, "PlayRoundF"},
           TCase{"btPlay", TMouseState::up, false, false, ""},
           TCase{"btRider2Up", TMouseState::up, false, false, "WattP"},
           TCase{"btRider1Up", TMouseState::enter, true, false, "ShiftPlusH"},
           TCase{"btRider2Down", TMouseState::down, true, false, "ShiftMinusF"},
           TCase{"btRider1DoubleDown", TMouseState::leave, true, false, "WattMM"},
           TCase{"btRider1SetupBt", TMouseState::down, false, false, "RiderModeSetupA"},
           TCase{"btRider1Pause", TMouseState::enter, false, true, "PlayRoundH"},
           TCase{"btRider2Pause", TMouseState::leave, false, false, "PauseRound"},
           TCase{"btRider2Pause", TMouseState::down, false, false, ""},
       }) {
    const QString name = imageButtonBitmap(c.image, c.state, c.shift, c.paused);
    EXPECT_EQ(name.toStdString(), c.expected) << c.image;
    // An empty name means there is no picture to look up; any other name must exist in the
    // container, which ties the choice of names to the real pictures.
    if (!name.isEmpty()) {
      EXPECT_TRUE(TBitmapContainer::contains(name)) << c.expected;
    }
  }
}

// Adding or removing the hover ending twice has the same effect as once. Mouse events may
// therefore repeat: two enters followed by one leave bring the button back to its resting style.
TEST(ButtonLooks, HoverIsAddedAndRemovedOnce) {
  EXPECT_EQ(hoverStyleName("ButtonCStyle_Black", true), "ButtonCStyle_Black_Hover");
  EXPECT_EQ(hoverStyleName("ButtonCStyle_Black_Hover", true), "ButtonCStyle_Black_Hover");
  EXPECT_EQ(hoverStyleName("ButtonCStyle_Black_Hover", false), "ButtonCStyle_Black");
  EXPECT_EQ(hoverStyleName("ButtonCStyle_Black", false), "ButtonCStyle_Black");
  QPushButton button;
  setButtonStyle(&button, "ButtonCStyle_OutlinePink");
  btCornerMouseEnter(&button);
  btCornerMouseEnter(&button);
  EXPECT_EQ(buttonStyle(&button), "ButtonCStyle_OutlinePink_Hover");
  btCornerMouseLeave(&button);
  EXPECT_EQ(buttonStyle(&button), "ButtonCStyle_OutlinePink");
  // The style is built from the colour word alone; the OutlinePink style set before plays no part
  // in the result.
  colourButtonHover(&button, "Yellow", true);
  EXPECT_EQ(buttonStyle(&button), "ButtonCStyle_Yellow_Hover");
}

// A mark's text colour holds in the look and under the mouse; a resting
// text colour gives the hover look's text back.
TEST(ButtonLooks, AMarkHoldsUnderTheMouseARestingColourDoesNot) {
  // Both looks have white text and no black anywhere, so a black pixel can only come from a text
  // colour set by this test.
  qApp->setStyleSheet(
      "QPushButton[buttonStyle=\"ButtonCStyle_Lila\"] { background: #8C5FC4; color: #FFFFFF; border: none; }"
      "QPushButton[buttonStyle=\"ButtonCStyle_Lila_Hover\"] { background: #B294D7; color: #FFFFFF; border: none; }");
  // Draws the button and searches for a pixel of exactly this colour. Pending events are handled
  // first, so that a style change just made is in the picture.
  const auto holds = [](QPushButton& button, const QColor& colour) {
    QApplication::processEvents();
    const QImage image = button.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == colour) return true;
    return false;
  };
  const QColor black("#000000");
  QPushButton marked("Go on"), resting("Go on");
  for (QPushButton* button : {&marked, &resting}) {
    QFont font = button->font();
    // Smoothed glyph edges mix text and background colours. Large bold letters have strokes wide
    // enough to contain pixels of the pure text colour, which the exact comparison needs.
    font.setPixelSize(18);
    font.setBold(true);
    button->setFont(font);
    button->resize(160, 40);
    setButtonStyle(button, "ButtonCStyle_Lila");
    button->show();
  }
  setMarkTextColour(&marked, black);
  setRestTextColour(&resting, black);
  EXPECT_TRUE(holds(marked, black));
  EXPECT_TRUE(holds(resting, black));
  btCornerMouseEnter(&marked);
  btCornerMouseEnter(&resting);
  EXPECT_TRUE(holds(marked, black)) << "the mark under the mouse";
  EXPECT_FALSE(holds(resting, black)) << "the hover look's text";
  // An invalid colour takes the mark away. The mouse has not left the button, so it is the hover
  // look's white text that returns.
  setMarkTextColour(&marked, QColor());
  EXPECT_FALSE(holds(marked, black)) << "the look's text back";
  // The style sheet belongs to the whole application and would otherwise reach the widgets of
  // later tests.
  qApp->setStyleSheet({});
}

TEST(GridLooks, RowsAlternateFromTheStandardColour) {
  // Row 0 is the header, so data rows count from 1: odd rows take the standard colour and even
  // rows the alternate one. The header's two colours go to fill and fillEnd in that order, and it
  // has no border.
  for (bool dark : {false, true}) {
    const TStyleColours colours = TStyleColours::forMode(dark);
    EXPECT_EQ(standardCellLook(1, false, colours).fill, colours.gridStandardColor);
    EXPECT_EQ(standardCellLook(2, false, colours).fill, colours.gridAlternateColor);
    EXPECT_EQ(standardCellLook(3, false, colours).fill, colours.gridStandardColor);
    const TCellLook header = standardCellLook(0, true, colours);
    EXPECT_EQ(header.fontColor, colours.gridHeaderFontColor);
    EXPECT_EQ(header.fill, colours.gridHeaderColor1);
    EXPECT_EQ(header.fillEnd, colours.gridHeaderColor);
    EXPECT_EQ(header.borderWidth, 0);
  }
  // The checks above compare the looks with the same colour table they are made from; this fixed
  // value also pins the table itself.
  EXPECT_EQ(TStyleColours::forMode(true).gridAlternateColor, QColor::fromRgba(0xFF343638));
  EXPECT_EQ(TStyleColours::forMode(false).bitmapSuffix, "");
  EXPECT_EQ(getGridRowHeight(), 25);
}

TEST(ComboHelpers, SelectByTextNumberAndObject) {
  QComboBox combo;
  combo.addItem("FTP 250 W", QVariant(7));
  combo.addItem("FTP 300 W", QVariant(8));
  // Connected after the items are added, because the first item added to an empty combo box
  // already moves the index from -1 to 0, which would be counted.
  int changes = 0;
  QObject::connect(&combo, &QComboBox::currentIndexChanged, [&changes] { ++changes; });
  selectComboItemByText(&combo, "FTP 300 W");
  EXPECT_EQ(combo.currentIndex(), 1);
  // The text is compared with regard to case, and a miss clears the selection instead of keeping
  // the old one.
  selectComboItemByText(&combo, "ftp 300 w");
  EXPECT_EQ(combo.currentIndex(), -1);
  // The number is matched against the item's text, not its data: 250 finds "FTP 250 W", whose data
  // is 7. The index has now gone 0, 1, -1, 0, which makes three changes.
  selectComboItemByNumber(&combo, 250);
  EXPECT_EQ(combo.currentIndex(), 0);
  EXPECT_EQ(changes, 3);
  // Matches the item's data, and unlike the two helpers above it moves the index without a change
  // signal, so handlers of currentIndexChanged do not run.
  selectComboItemByObject(&combo, QVariant(8));
  EXPECT_EQ(combo.currentIndex(), 1);
  EXPECT_EQ(changes, 3);  // no change reported
  // The size is stored with the items as their font role, so it is read back from an item and not
  // from the combo box's own font.
  doSizeComboBoxItems(&combo, 17);
  EXPECT_EQ(combo.itemData(1, Qt::FontRole).value<QFont>().pixelSize(), 17);
}

}  // namespace
