// The standard video view: the bitmap it keeps and how it paints it.
#include "media/views/av_view.h"

#include "media/engine/av_picture.h"
#include "media/engine/ff_player.h"
#include "player_fixture.h"

#include <QImage>

namespace {

using namespace std::chrono_literals;

// The area goes in and comes back as expected, while aspect is the ratio the call returns.
struct TRectCase {
  TAVRatio sar;
  QSize picture;
  QRect area;
  QRect expected;
  double aspect;
};

TEST(AVViewGeometryTest, CalcDisplayRectKeepsTheAspectWithEvenSizesCentred) {
  // Sizes are cut down to even numbers: 101x100 at 300 wide would be 297 high, becomes 296 and
  // starts at (300 - 296) / 2 = 2. In the last case a height of 100 allows 133 columns, cut to
  // 132, and the (400 - 132) / 2 = 134 beside it is added to the area's own left edge of 10.
  const TRectCase cases[] = {
      {{16, 15}, {720, 576}, {0, 0, 1000, 1000}, {0, 125, 1000, 750}, 4.0 / 3.0},
      {{0, 1}, {320, 240}, {0, 0, 1000, 1000}, {0, 125, 1000, 750}, 4.0 / 3.0},
      {{1, 1}, {240, 320}, {0, 0, 1000, 1000}, {125, 0, 750, 1000}, 0.75},
      {{1, 1}, {101, 100}, {0, 0, 300, 300}, {0, 2, 300, 296}, 1.01},
      {{1, 1}, {320, 240}, {10, 20, 400, 100}, {10 + 134, 20, 132, 100}, 4.0 / 3.0},
  };
  for (const TRectCase& c : cases) {
    // The call overwrites the rectangle it is given, so each case works on a copy.
    QRect area = c.area;
    EXPECT_NEAR(TAVView::CalcDisplayRect(c.sar, c.picture, area), c.aspect, 1e-9);
    EXPECT_EQ(area, c.expected) << c.picture.width() << "x" << c.picture.height();
  }
  // With no width there is nothing to fit, and the call answers a ratio of 1.0 instead of the
  // picture's 4:3.
  QRect empty(5, 5, 0, 300);
  EXPECT_EQ(TAVView::CalcDisplayRect({1, 1}, {320, 240}, empty), 1.0);
  EXPECT_EQ(empty, QRect(5, 5, 0, 300)) << "an area without surface stays";
}

// A BGRA frame of the given size whose lines are linesize bytes apart.
struct TFrameOf {
  // The frame borrows the bytes in data, so it is usable only while this struct lives.
  ff::TFramePtr frame{av_frame_alloc()};
  std::vector<uint8_t> data;
  TFrameOf(int width, int height, int linesize, uint8_t alpha) : data(size_t(linesize) * height) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < linesize / 4; ++x) {
        uint8_t* p = &data[size_t(y) * linesize + x * 4];
        // Blue holds the column modulo 256 and green the line, so a pixel tells where it was
        // copied from.
        p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 200, p[3] = alpha;
      }
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = width;
    frame->height = height;
    frame->data[0] = data.data();
    frame->linesize[0] = linesize;
  }
};

TEST(AVViewFrameTest, CopiesWholeOrLineByLineAndCropsToTheBitmap) {
  TAVView view;
  struct TCase {
    // In the first and last case a source line is as long as a bitmap line, 7680 and 64 bytes,
    // though the picture is narrower. In the middle one, lines of 32 pixels are cropped to 16.
    int width, linesize, bitmapWidth;
  } cases[] = {{1918, 1920 * 4, 1920}, {20, 32 * 4, 16}, {8, 16 * 4, 16}};
  for (const TCase& c : cases) {
    TFrameOf source(c.width, 4, c.linesize, 255);
    view.setFrameSize(c.bitmapWidth, 4);
    view.showFrame(avPicture(source.frame.get()));
    const QImage& bitmap = view.bitmap();
    ASSERT_EQ(bitmap.width(), c.bitmapWidth);
    for (int y = 0; y < 4; ++y) {
      const int copied = std::min(c.bitmapWidth, c.linesize / 4);
      // Steps of 7 reach column 1918 in the first case and 14 in the last, both past the picture's
      // width and so in the copied padding.
      for (int x = 0; x < copied; x += 7) {
        const QRgb pixel = bitmap.pixel(x, y);
        // The mask matches the byte's wrap: column 700 holds 188.
        EXPECT_EQ(qBlue(pixel), x & 0xFF) << c.width;
        EXPECT_EQ(qGreen(pixel), y) << c.width;
        EXPECT_EQ(qRed(pixel), 200) << c.width;
      }
    }
  }
  // The line sizes match at 64 bytes, so copying the source whole would write 2560 bytes into a
  // bitmap of 256.
  TFrameOf taller(16, 40, 64, 255);
  view.setFrameSize(16, 4);
  view.showFrame(avPicture(taller.frame.get()));  // never beyond the bitmap's lines
  EXPECT_EQ(view.bitmap().height(), 4);
}

class AVViewTest : public PlayerTest {
protected:
  // This is the view under test; the inherited view beside it records the pictures shown.
  std::unique_ptr<TAVView> widget = std::make_unique<TAVView>();
  void SetUp() override {
    PlayerTest::SetUp();
    widget->resize(1000, 1000);
  }
  void TearDown() override {
    // The widget goes first, while the base fixture's player has not been torn down yet.
    widget.reset();
    PlayerTest::TearDown();
  }
  void playUntilPictures(const QString& file, size_t count = 3) {
    // Both views are attached before the file opens, so neither misses the first picture.
    widget->setPlayer(player.get());
    player->RegisterView(&view);
    openAndWait(file);
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(waitForPictures(count));
  }
};

TEST_F(AVViewTest, TheBitmapTakesTheRoundedWidth) {
  struct TCase {
    QString (*file)();
    int width;
  } cases[] = {{testmedia::odd1918, 1920}, {testmedia::tiny8, 16}};
  for (const TCase& c : cases) {
    // Pictures and starts of the previous file must not count for this one.
    view.shown.clear();
    started = 0;
    playUntilPictures(c.file(), 1);
    // The width is read before the movie closes, since closing drops the bitmap.
    EXPECT_EQ(widget->bitmap().width(), c.width);
    player->CloseMovie(false);
  }
}

TEST_F(AVViewTest, FitDrawsThePictureWithItsSampleAspectRatioCentred) {
  const QColor background = QColor::fromRgb(255, 0, 255);
  widget->setBackgroundColor(background);
  player->setFrameDrop(false);
  playUntilPictures(testmedia::sar1615());
  // Cross-multiplying compares the ratio without division and accepts unreduced forms such as
  // 32:30.
  EXPECT_EQ(player->SAR().num * 15, player->SAR().den * 16);
  const QImage shot = widget->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(1000, 1000));
  // A 4:3 picture 1000 wide is 750 high and spans rows 125 to 874. The checked rows lie about five
  // pixels either side of its edges, and the outer columns show that it reaches both sides.
  for (int x : {10, 500, 990}) {
    EXPECT_EQ(shot.pixelColor(x, 120), background) << x;
    EXPECT_NE(shot.pixelColor(x, 130), background) << x;
    EXPECT_NE(shot.pixelColor(x, 870), background) << x;
    EXPECT_EQ(shot.pixelColor(x, 880), background) << x;
  }
}

TEST_F(AVViewTest, NothingIsPaintedOnceTheMediaClosed) {
  // A view that never had a player gives the reference for an empty one, at the same size so that
  // the images can be compared.
  TAVView fresh;
  fresh.resize(1000, 1000);
  const QImage empty = fresh.grab().toImage();
  playUntilPictures(testmedia::av());
  // Without this check the last comparison would also pass for a view that never painted.
  EXPECT_NE(widget->grab().toImage(), empty);
  player->CloseMovie(false);
  EXPECT_TRUE(widget->bitmap().isNull());
  EXPECT_EQ(widget->grab().toImage(), empty) << "not the last picture";
}

TEST_F(AVViewTest, RegistersOnceAndForgetsAPlayerThatGoes) {
  widget->setPlayer(player.get());
  // Binding the same player again must not add a second registration.
  widget->setPlayer(player.get());
  EXPECT_EQ(player->viewCount(), 1);
  auto other = makePlayer("other");
  widget->setPlayer(other.get());
  EXPECT_EQ(player->viewCount(), 0);
  EXPECT_EQ(other->viewCount(), 1);
  // The player is destroyed while still bound, and the widget has to drop its pointer by itself.
  other.reset();
  EXPECT_EQ(widget->Player(), nullptr);
  widget.reset();  // no call into the player that went
}

TEST_F(AVViewTest, OutsideRgbModeNothingIsDrawnAndTheFaultIsLoggedOnce) {
  player->setRGBMode(false);
  playUntilPictures(testmedia::av(), 5);
  // Five pictures arrive but the message appears once.
  EXPECT_EQ(logged().filter("TAVView only support RGB Mode").size(), 1);
  const QImage& bitmap = widget->bitmap();
  ASSERT_FALSE(bitmap.isNull());
  // qRgb gives full alpha, so the cleared bitmap has to be opaque black and not transparent.
  EXPECT_EQ(bitmap.pixel(100, 100), qRgb(0, 0, 0)) << "only the black clear";
}

TEST_F(AVViewTest, PicturesOfABgraDecoderBecomeOpaque) {
  playUntilPictures(testmedia::bgraHalfAlpha(), 1);
  // The case counts only if the decoder itself delivers BGRA with its alpha.
  ASSERT_EQ(player->DecoderPixelFormat(), int(AV_PIX_FMT_BGRA));
  const QImage& bitmap = widget->bitmap();
  ASSERT_FALSE(bitmap.isNull());
  // Byte 3 is the alpha of the first pixel.
  EXPECT_EQ(bitmap.constBits()[3], 255) << "the source's alpha of 128 is not kept";
  EXPECT_EQ(view.shown.size() >= 1, true);
}

}  // namespace
