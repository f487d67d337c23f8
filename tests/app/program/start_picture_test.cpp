// The program's own start picture beside the start page's controls: laid
// out by the page's routine in windows from 1024x600 to 3440x1440 at zoom
// 100 and 150, with no rider (the greeting asks to create one) and with
// two, the picture stands where none of the page's controls lies on its
// letters.

#include "app/layout/start_page_layout.h"
#include "app/program/content_wiring.h"
#include "ui/logical_geometry.h"

#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TStartPageLayoutPorts ports(TGeometryStore& store, float xwidth, float xheight, bool phone = false) {
  TStartPageLayoutPorts p;
  p.built = [&store](const QString& name) { return store.contains(name); };
  p.phoneMode = [phone] { return phone; };
  p.xwidth = [xwidth] { return xwidth; };
  p.xheight = [xheight] { return xheight; };
  p.lessButtons = [] { return true; };
  p.allowRemote = [] { return true; };
  // Captions and the code box's words at about 14 px.
  p.captionWidth = [](const QString&) { return 100.0f; };
  p.textWidth = [](const QString&, const QString& text) { return 7.5f * float(text.size()); };
  p.setText = [](const QString&, const QString&) {};
  p.setStyleLookup = [](const QString&, const QString&) {};
  p.selectorPictures = [](int) { return QStringList(); };
  return p;
}

QRect shown(const TLogicalRect& r) {
  return QRectF(double(r.x), double(r.y), double(r.width), double(r.height)).toAlignedRect();
}

// The start page laid out twice (it settles on the second pass) in a window
// of xwidth x xheight logical pixels right of the side menu, with no, one
// or two riders.
void layOutPage(TGeometryStore& store, float xwidth, float xheight, float menuWidth, int riders,
                bool phone) {
  store.setRect("pWizard", {menuWidth, 0, xwidth - menuWidth, xheight - 30});
  // The boxes' contents lie in their box, the code's in the code box.
  const QRegularExpression inBox("^(?:(?!rWizardRider)\\w*Rider|iWizardWorkoutChoose)([12])");
  for (const QString& name : TStartPageDesign::controls()) {
    store.setRect(name, TStartPageDesign::initialRect(name));
    const QRegularExpressionMatch box = inBox.match(name);
    store.setParent(name, box.hasMatch()                                   ? "rWizardRider" + box.captured(1)
                          : name == "lWizardCode" || name == "eWizardCode" ? QString("rWizardCode")
                                                                           : QString("pWizard"));
  }
  for (const char* hidden : {"btWizardEvent", "btWizardEventLeave", "lWizardInfo"})
    store.setVisible(hidden, false);
  store.setVisible("iWizardCreateFirstRider", riders == 0);
  store.setVisible("rWizardRider1", riders >= 1);
  store.setVisible("rWizardRider2", riders >= 2);
  TStartPageLayout layout(store, ports(store, xwidth, xheight, phone));
  layout.myResizeWizard(true);
  layout.myResizeWizard(true);
}

// The page's controls (not the picture's own place holder) that lie on the
// picture's letters.
QStringList controlsOnLetters(const TGeometryStore& store, const QRect& letters) {
  QStringList on;
  for (const QString& name : store.names()) {
    if (store.parent(name) != "pWizard" || !store.visible(name) || name == "iWizardPic") continue;
    const QRect control = shown(store.rect(name));
    if (!control.isEmpty() && control.intersects(letters)) on << name;
  }
  return on;
}

TEST(StartPicture, NoControlOfThePageStandsOnItsLetters) {
  constexpr float menuWidth = 130;  // the unfolded side menu left of the page
  for (const QSize size : {QSize(1024, 600), QSize(1600, 900), QSize(3440, 1440)})
    for (const float zoom : {1.0f, 1.5f})
      for (const int riders : {0, 2}) {
        const QString cell = QString("%1x%2 zoom %3 riders %4")
                                 .arg(size.width()).arg(size.height()).arg(double(zoom)).arg(riders);
        SCOPED_TRACE(cell.toStdString());
        const float xwidth = float(size.width()) / zoom, xheight = float(size.height()) / zoom;
        TGeometryStore store;
        layOutPage(store, xwidth, xheight, menuWidth, riders, false);

        const TLogicalRect place = TContentWiring::freeHeader(
            store, [&store](const QString& name) { return store.contains(name); }, 16.0f / 9);
        TStartPageImage picture(nullptr, {});
        QImage ours(960, 540, QImage::Format_ARGB32);
        ours.fill(Qt::magenta);
        picture.show(TStartPage(ours, {}, true));
        picture.setGeometry(shown(place));
        const QRect letters = picture.lettering().translated(picture.pos());
        // The picture stays a picture: its letters a readable size.
        EXPECT_GE(letters.height(), 20) << "place " << place.width << "x" << place.height;
        for (const QString& name : store.names()) {
          if (store.parent(name) != "pWizard" || !store.visible(name) || name == "iWizardPic") continue;
          const QRect control = shown(store.rect(name));
          if (control.isEmpty()) continue;
          EXPECT_FALSE(control.intersects(letters))
              << name.toStdString() << " at (" << control.x() << ", " << control.y() << ", "
              << control.width() << "x" << control.height() << ") on the letters at (" << letters.x()
              << ", " << letters.y() << ", " << letters.width() << "x" << letters.height() << ")";
        }
      }
}

// A phone's narrow portrait window: the header band left of the code box is
// about as wide as it is high, or wider. Our phone picture takes the band's
// narrow side with its own narrow side (a picture, not a strip in the
// band's middle), readable, with no control of the page on its letters.
TEST(StartPicture, ThePhonePictureUsesTheHeaderBand) {
  const QImage phone = TContentWiring::phoneStartPicture();
  ASSERT_FALSE(phone.isNull());
  struct TCell {
    QSize size;
    float zoom;
  };
  for (const TCell& c : {TCell{{540, 960}, 1.0f}, TCell{{480, 854}, 1.0f}, TCell{{720, 1280}, 1.0f},
                         TCell{{720, 1280}, 1.5f}})
    for (const int riders : {0, 1}) {
      const QString cell = QString("%1x%2 zoom %3 riders %4")
                               .arg(c.size.width()).arg(c.size.height()).arg(double(c.zoom)).arg(riders);
      SCOPED_TRACE(cell.toStdString());
      const float xwidth = float(c.size.width()) / c.zoom, xheight = float(c.size.height()) / c.zoom;
      TGeometryStore store;
      layOutPage(store, xwidth, xheight, std::max(xwidth / 8, 100.0f), riders, true);
      TStartPageImage picture(nullptr, {});
      picture.show(TStartPage(phone, {}, true));
      const TLogicalRect place = TContentWiring::freeHeader(
          store, [&store](const QString& name) { return store.contains(name); }, picture.aspect());
      picture.setGeometry(shown(place));
      const QRect drawn = picture.drawnRect();
      const double narrowSide = std::min(double(place.width), double(place.height));
      EXPECT_GE(std::min(drawn.width(), drawn.height()), 0.9 * narrowSide)
          << "drawn " << drawn.width() << "x" << drawn.height() << " in " << place.width << "x"
          << place.height;
      const QRect letters = picture.lettering().translated(picture.pos());
      EXPECT_GE(letters.height(), 20);
      EXPECT_EQ(controlsOnLetters(store, letters).join(", ").toStdString(), "");
    }
}

// A downloaded picture keeps no promise where its words are: all of it
// counts as letters.
TEST(StartPicture, ADownloadedPictureIsLetteredAllOver) {
  TStartPageImage picture(nullptr, {});
  picture.setGeometry(0, 0, 400, 300);
  QImage page(960, 540, QImage::Format_ARGB32);
  page.fill(Qt::blue);
  picture.show(TStartPage(page, "https://example.org", false));
  EXPECT_EQ(picture.lettering(), QRect(0, 37, 400, 225));
  picture.show(TStartPage(page, {}, true));
  EXPECT_EQ(picture.lettering(), QRect(80, 104, 240, 91));
}

}  // namespace
