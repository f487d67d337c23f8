// The OpenGL video view on a real X server: what it draws for RGB and YUV
// pictures, the textures it uploads, the aspect ratio, that it keeps
// showing its picture after hiding and after a move into another window,
// and that it shares its context with the program's shared one, which the
// first view makes (the program no longer has Qt make it at the start).
#include "media/views/av_gl_view.h"

#include "media/engine/av_picture.h"
#include "media/engine/ff_compat.h"
#include "ui/gl_share_context.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <QOpenGLContext>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Four vertical bars: red, green, blue, white.
QRgb glBarColour(int x, int width) {
  static const QRgb bars[] = {qRgb(230, 20, 20), qRgb(20, 200, 40), qRgb(30, 40, 220),
                              qRgb(235, 235, 235)};
  // Integer division picks the bar: at width 640, x 159 gives 0 and x 160 gives 1. The min keeps
  // an x at or beyond the width in the last bar.
  return bars[std::min(3, x * 4 / width)];
}

// A picture of colour bars in memory, as the player hands it over: BGRA,
// or YUV 4:2:0 planes (full range, the shader's coefficients).
struct TGLBarsFrame {
  // The AVFrame only points into planes and does not own the pixels, so this struct has to live
  // for as long as the picture is read.
  ff::TFramePtr frame{av_frame_alloc()};
  std::vector<uint8_t> planes[3];

  TGLBarsFrame(int width, int height, bool yuv, int lineSize = 0) {
    frame->width = width;
    frame->height = height;
    if (!yuv) {
      // A line size is in bytes: 4 per pixel for BGRA, 1 for luma. Zero means lines without
      // padding.
      const int line = lineSize > 0 ? lineSize : width * 4;
      planes[0].assign(size_t(line) * height, 0);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const QRgb c = glBarColour(x, width);
          uint8_t* p = &planes[0][size_t(y) * line + size_t(x) * 4];
          p[0] = uint8_t(qBlue(c)), p[1] = uint8_t(qGreen(c)), p[2] = uint8_t(qRed(c)), p[3] = 255;
        }
      frame->format = AV_PIX_FMT_BGRA;
      frame->data[0] = planes[0].data();
      frame->linesize[0] = line;
      return;
    }
    // Rounded up, so that an odd size still has a chroma sample for its last column and row: a
    // width of 5 needs 3.
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    const int lumaLine = lineSize > 0 ? lineSize : width;
    planes[0].assign(size_t(lumaLine) * height, 0);
    planes[1].assign(size_t(chromaWidth) * chromaHeight, 128);
    planes[2].assign(size_t(chromaWidth) * chromaHeight, 128);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const QRgb c = glBarColour(x, width);
        const double r = qRed(c), g = qGreen(c), b = qBlue(c);
        // For the red bar (230, 20, 20) the luma is 82.79, stored as 83. The chroma values below
        // come to 93 for blue and 233 for red, with 128 standing for no colour.
        const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
        planes[0][size_t(y) * lumaLine + x] = uint8_t(std::lround(luma));
        // Each 2x2 block takes its chroma from its top left pixel without averaging. Colours can
        // be off at the edge between two bars, but expectBars looks only at their middles.
        if (x % 2 == 0 && y % 2 == 0) {
          const size_t at = size_t(y / 2) * chromaWidth + size_t(x / 2);
          planes[1][at] = uint8_t(std::clamp(std::lround((b - luma) / 1.772 + 128), 0L, 255L));
          planes[2][at] = uint8_t(std::clamp(std::lround((r - luma) / 1.402 + 128), 0L, 255L));
        }
      }
    frame->format = AV_PIX_FMT_YUV420P;
    for (int i = 0; i < 3; ++i) frame->data[i] = planes[i].data();
    frame->linesize[0] = lumaLine;
    frame->linesize[1] = frame->linesize[2] = chromaWidth;
  }
};

// The tolerance applies to each channel and absorbs the rounding to 8 bits on the way to YUV and
// back.
bool glNear(QRgb a, QRgb b, int tolerance = 10) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Whether each bar's middle shows its colour in the picture's area of img.
void expectBars(const QImage& img, const QRect& area, const char* what) {
  ASSERT_FALSE(img.isNull()) << what;
  for (int bar = 0; bar < 4; ++bar) {
    // The middle of each bar: in an area 640 wide these are x 80, 240, 400 and 560, counted from
    // its left edge.
    const int x = area.x() + area.width() * (2 * bar + 1) / 8;
    const int y = area.y() + area.height() / 2;
    // Columns 1, 5, 9 and 13 of a 16 pixel picture fall into bars 0 to 3.
    const QRgb expected = glBarColour(bar * 4 + 1, 16);
    EXPECT_TRUE(glNear(img.pixel(x, y), expected))
        << what << " bar " << bar << " at " << x << "," << y << ": got " << std::hex
        << img.pixel(x, y) << " expected " << expected;
  }
}

class AVGLViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.resize(640, 360);
    auto* layout = new QVBoxLayout(&window);
    // Without margins the view fills the window, so view->rect() is the full 640x360.
    layout->setContentsMargins(0, 0, 0, 0);
    // The window is the parent and deletes the view, so the fixture keeps a plain pointer.
    view = new TAVGLView(&window);
    layout->addWidget(view);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // grabFramebuffer paints the view before reading it back, so a call also brings a picture passed
  // to showFrame into the textures.
  QImage shown() { return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }

  QWidget window;
  TAVGLView* view = nullptr;
};

TEST_F(AVGLViewTest, ColourBarsAsRgbAndAsYuvMatchTheSource) {
  struct TCase {
    bool yuv;
    int width, height;
    const char* what;
  } cases[] = {{false, 640, 360, "BGRA"}, {true, 640, 360, "YUV"}, {true, 320, 180, "YUV scaled up"}};
  for (const TCase& c : cases) {
    TGLBarsFrame bars(c.width, c.height, c.yuv);
    view->setFrameSize(roundVideoWidth(c.width), c.height);
    view->showFrame(avPicture(bars.frame.get()));
    EXPECT_EQ(view->yuvMode(), c.yuv) << c.what;
    expectBars(shown(), view->rect(), c.what);
  }
}

TEST_F(AVGLViewTest, YuvUploadsAFullLumaPlaneAndTwoHalfChromaPlanes) {
  TGLBarsFrame bars(1280, 720, true);
  view->setFrameSize(1280, 720);
  view->showFrame(avPicture(bars.frame.get()));
  // Called only for the painting, since the textures are asked for right after it.
  shown();
  view->makeCurrent();
  using TGetLevel = void (*)(GLenum, GLint, GLenum, GLint*);
  // QOpenGLFunctions covers the OpenGL ES 2 set, which lacks this call, so it is looked up by
  // name. That needs the view's context to be current.
  auto getLevel = reinterpret_cast<TGetLevel>(
      QOpenGLContext::currentContext()->getProcAddress("glGetTexLevelParameteriv"));
  ASSERT_NE(getLevel, nullptr);
  QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
  const QSize expected[] = {{1280, 720}, {640, 360}, {640, 360}};
  for (int plane = 0; plane < 3; ++plane) {
    ASSERT_NE(view->textureId(plane), 0u);
    gl->glBindTexture(GL_TEXTURE_2D, view->textureId(plane));
    GLint width = 0, height = 0;
    getLevel(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    getLevel(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(QSize(width, height), expected[plane]) << "plane " << plane;
  }
  view->doneCurrent();
}

TEST_F(AVGLViewTest, TheViewSharesItsContextWithTheSharedOne) {
  // Nobody set Qt::AA_ShareOpenGLContexts before the application was made
  // (the program does not either): the view has made the shared context.
  TGlShareContext::ensure();  // a second call changes nothing
  QOpenGLContext* shared = QOpenGLContext::globalShareContext();
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
  TGLBarsFrame bars(640, 360, false);
  view->setFrameSize(640, 360);
  view->showFrame(avPicture(bars.frame.get()));
  expectBars(shown(), view->rect(), "drawn");
  ASSERT_NE(view->context(), nullptr);
  EXPECT_TRUE(QOpenGLContext::areSharing(view->context(), shared));
  EXPECT_EQ(QOpenGLContext::globalShareContext(), shared) << "made once";
}

TEST(AVGLViewGeometryTest, AspectRatiosPlaceThePictureWithBars) {
  // The fixed ratios ignore the picture's own size: 4:3 in 1600x900 is 900 * 4 / 3 = 1200 wide,
  // which leaves 200 on each side. 16:9 in 800x800 is 450 high with 175 above. Auto takes the
  // picture's ratio and fills the control here, None gives a centred square of 900, and
  // Cinemascope makes 940 wide into 400 high, a ratio of 2.35.
  struct TCase {
    TAVGLAspect aspect;
    QSize picture;
    QSizeF control;
    QRectF expected;
  } cases[] = {
      {TAVGLAspect::av4_3, {1920, 1080}, {1600, 900}, {200, 0, 1200, 900}},
      {TAVGLAspect::av16_9, {640, 480}, {800, 800}, {0, 175, 800, 450}},
      {TAVGLAspect::avAuto, {1280, 720}, {1600, 900}, {0, 0, 1600, 900}},
      {TAVGLAspect::avNone, {1280, 720}, {1600, 900}, {350, 0, 900, 900}},
      {TAVGLAspect::avCinemascope, {1280, 720}, {940, 800}, {0, 200, 940, 400}},
  };
  for (const TCase& c : cases) {
    const QRectF got = TAVGLView::pictureRect(c.aspect, c.picture, c.control);
    EXPECT_NEAR(got.x(), c.expected.x(), 1e-6) << int(c.aspect);
    EXPECT_NEAR(got.y(), c.expected.y(), 1e-6) << int(c.aspect);
    EXPECT_NEAR(got.width(), c.expected.width(), 1e-6) << int(c.aspect);
    EXPECT_NEAR(got.height(), c.expected.height(), 1e-6) << int(c.aspect);
  }
}

TEST_F(AVGLViewTest, FourToThreeInAWideControlDrawsBarsLeftAndRight) {
  window.resize(1600, 900);
  // Lets the resize reach the layout, so that the view has its new size before the check.
  QTest::qWait(0);
  ASSERT_EQ(view->size(), QSize(1600, 900));
  view->setAspectRatio(TAVGLAspect::av4_3);
  TGLBarsFrame bars(640, 480, false);
  view->setFrameSize(640, 480);
  view->showFrame(avPicture(bars.frame.get()));
  const QImage img = shown();
  // The picture covers x 200 to 1400, so these points lie near the outer and inner edge of each
  // black bar.
  for (int x : {10, 195, 1405, 1590}) EXPECT_EQ(qGray(img.pixel(x, 450)), 0) << x;
  expectBars(img, QRect(200, 0, 1200, 900), "4:3");
}

TEST_F(AVGLViewTest, WithoutShowVideoOnlyTheClearingIsDrawn) {
  TGLBarsFrame bars(640, 360, false);
  view->setFrameSize(640, 360);
  view->setShowVideo(false);
  view->showFrame(avPicture(bars.frame.get()));
  const QImage img = shown();
  // A coarse grid of points is enough to notice a picture and far quicker than reading every
  // pixel.
  for (int x = 0; x < img.width(); x += 37)
    for (int y = 0; y < img.height(); y += 23) ASSERT_EQ(qGray(img.pixel(x, y)), 0) << x << "," << y;
  // No new picture is handed over: the one that arrived while showing was off must have been kept.
  view->setShowVideo(true);
  expectBars(shown(), view->rect(), "shown again");
}

TEST_F(AVGLViewTest, PicturesWiderThanAnnouncedAreCopiedInFull) {
  // 1926 is announced as 1920; the luma plane is copied at 1926 with a
  // padded line, and a line narrower than the picture copies what it has.
  struct TCase {
    // In the first case each line carries 58 bytes of padding. Reading it as 1926 wide would slip
    // by 58 pixels with every row, and the bars would no longer be in place at the middle row.
    int width, lineSize;
  } cases[] = {{1926, 1984}, {1926, 1926}, {1918, 1920}};
  for (const TCase& c : cases) {
    TGLBarsFrame bars(c.width, 540, true, c.lineSize);
    view->setFrameSize(roundVideoWidth(c.width), 540);
    view->showFrame(avPicture(bars.frame.get()));
    expectBars(shown(), view->rect(), "wide");
  }
}

TEST_F(AVGLViewTest, KeepsShowingAfterHidingAndAfterAMoveToAnotherWindow) {
  TGLBarsFrame bars(640, 360, true);
  view->setFrameSize(640, 360);
  view->showFrame(avPicture(bars.frame.get()));
  expectBars(shown(), view->rect(), "first");

  view->hide();
  QTest::qWait(0);
  view->show();
  // From here until the last step no frame is handed over, so each check proves that the view
  // still has the first picture.
  expectBars(shown(), view->rect(), "after hiding");

  // The second screen: another top-level window, and back.
  QWidget second;
  second.resize(640, 360);
  second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
  // setParent hides a widget, hence the show() after each move. This window has no layout, so the
  // geometry is set by hand.
  view->setParent(&second);
  view->setGeometry(0, 0, 640, 360);
  view->show();
  QTest::qWait(0);
  expectBars(shown(), view->rect(), "in the second window");
  // The view must leave the second window before the test ends, because that window would delete
  // it as its child. The move out also took it from the first window's layout, so it is added
  // again.
  view->setParent(&window);
  window.layout()->addWidget(view);
  view->show();
  QTest::qWait(0);
  expectBars(shown(), view->rect(), "back in the first window");
  // A new picture after the moves reaches the screen as well.
  TGLBarsFrame next(640, 360, false);
  view->showFrame(avPicture(next.frame.get()));
  expectBars(shown(), view->rect(), "new picture");
}

}  // namespace
