// The SDL view over SDL's software renderer: where the picture lands, when
// its texture is made again, the YUV conversion chosen from the picture's
// colour range and space, and bottom-up pictures shown upright.
#include "media/views/av_sdl_view.h"

#include "media/engine/av_picture.h"
#include "media/engine/ff_compat.h"
#include "media/engine/sdl_pixel_formats.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <SDL.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A YUV 4:2:0 picture whose top half is bright and bottom half dark
// (grey), stored top-down or bottom-up (negative line sizes).
struct TSdlHalvesFrame {
  // The frame only points into planes and holds no buffer references of its own, so this struct
  // has to outlive every use of the frame.
  ff::TFramePtr frame{av_frame_alloc()};
  std::vector<uint8_t> planes[3];

  TSdlHalvesFrame(int width, int height, bool bottomUp = false) {
    // Chroma sizes round up, so an odd width of 5 still gets 3 chroma samples for its last column.
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    planes[0].assign(size_t(width) * height, 0);
    // A chroma value of 128 is neutral, so the picture stays grey and only its luma tells the
    // halves apart.
    planes[1].assign(size_t(cw) * ch, 128);
    planes[2].assign(size_t(cw) * ch, 128);
    // 235 and 16 are white and black in limited-range luma. With a height of 1080, rows 0 to 539
    // are bright and 540 to 1079 dark.
    for (int y = 0; y < height; ++y)
      std::fill_n(planes[0].begin() + ptrdiff_t(y) * width, width, uint8_t(y < height / 2 ? 235 : 16));
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    const int lines[3] = {width, cw, cw};
    const int rows[3] = {height, ch, ch};
    for (int i = 0; i < 3; ++i) {
      if (!bottomUp) {
        frame->data[i] = planes[i].data();
        frame->linesize[i] = lines[i];
        continue;
      }
      // The same picture kept bottom-up in memory: its first line last.
      std::vector<uint8_t> flipped(planes[i].size());
      // Line r lands at rows - 1 - r, so of 240 lines the first goes to 239 and the last to 0.
      for (int r = 0; r < rows[i]; ++r)
        std::copy_n(planes[i].begin() + ptrdiff_t(r) * lines[i], lines[i],
                    flipped.begin() + ptrdiff_t(rows[i] - 1 - r) * lines[i]);
      // The buffer is replaced before its address is taken below; a pointer taken earlier would
      // refer to the storage that the move gives up.
      planes[i] = std::move(flipped);
      // The picture's first line is the last one in memory, and the negative line size walks back
      // from it. At 320x240 the luma pointer starts 239 * 320 = 76480 bytes in, and each next line
      // lies 320 bytes earlier.
      frame->data[i] = planes[i].data() + ptrdiff_t(rows[i] - 1) * lines[i];
      frame->linesize[i] = -lines[i];
    }
  }
};

TEST(AVSDLViewTest, PictureIsPlacedWithItsAspectInTheControl) {
  // A ratio of 0/1 means unknown and counts as square pixels: 1920x1080 at 800 wide is 450 high,
  // with (800 - 450) / 2 = 175 above. At 16:15, 720 columns show as 768, which over 576 lines is
  // 4:3, so 1000 wide gives 750 high. The upright picture is bound by the height instead and gets
  // its bars left and right.
  struct TCase {
    QSize picture;
    TAVRatio sar;
    QSize control;
    QRect expected;
  } cases[] = {
      {{1920, 1080}, {0, 1}, {800, 800}, {0, 175, 800, 450}},
      {{720, 576}, {16, 15}, {1000, 1000}, {0, 125, 1000, 750}},
      {{240, 320}, {1, 1}, {1000, 1000}, {125, 0, 750, 1000}},
      {{1280, 720}, {1, 1}, {1600, 900}, {0, 0, 1600, 900}},
  };
  for (const TCase& c : cases) {
    // The rectangle depends on the size and the sample aspect alone, so the picture needs no
    // pixels.
    TAVPicture picture;
    picture.width = c.picture.width();
    picture.height = c.picture.height();
    picture.sampleAspect = c.sar;
    EXPECT_EQ(TAVSDLView::CalcDisplayRect(picture, c.control), c.expected) << c.picture.width();
  }
}

TEST(AVSDLViewTest, DrawsInTheRectangleWithBlackBars) {
  TAVSDLView view;
  view.resize(800, 800);
  TSdlHalvesFrame picture(1920, 1080);
  view.showFrame(avPicture(picture.frame.get()));
  const QImage& shown = view.rendered();
  ASSERT_EQ(shown.size(), QSize(800, 800));
  // The picture covers rows 175 to 624, so these four rows lie in the bars, two above and two
  // below it.
  for (int y : {10, 170, 630, 790}) EXPECT_EQ(qGray(shown.pixel(400, y)), 0) << y;
  // The halves meet at row 400. Rows 200 and 600 are well inside each, and the loose limits leave
  // room for rounding in the YUV conversion and the scaling.
  EXPECT_GT(qGray(shown.pixel(400, 200)), 200) << "the bright top half";
  EXPECT_LT(qGray(shown.pixel(400, 600)), 40) << "the dark bottom half";
}

TEST(AVSDLViewTest, BottomUpPicturesAreShownUpright) {
  TAVSDLView view;
  view.resize(320, 240);
  // The picture fills the view exactly, so there are no bars. If the negative line sizes were not
  // honoured, the second pass would find the dark half at row 30.
  for (bool bottomUp : {false, true}) {
    TSdlHalvesFrame picture(320, 240, bottomUp);
    view.showFrame(avPicture(picture.frame.get()));
    const QImage& shown = view.rendered();
    EXPECT_GT(qGray(shown.pixel(160, 30)), 200) << bottomUp;
    EXPECT_LT(qGray(shown.pixel(160, 210)), 40) << bottomUp;
  }
}

TEST(AVSDLViewTest, TextureIsMadeAgainOnlyWhenThePictureSizeChanges) {
  TAVSDLView view;
  view.resize(400, 300);
  // Both sizes are 16:9 and the view keeps its own size, so the place on screen is the same for
  // both and only the picture size can account for a new texture.
  TSdlHalvesFrame small(1280, 720), large(1920, 1080);
  view.showFrame(avPicture(small.frame.get()));
  view.showFrame(avPicture(small.frame.get()));
  EXPECT_EQ(view.textureCreations(), 1);
  view.showFrame(avPicture(large.frame.get()));
  EXPECT_EQ(view.textureCreations(), 2) << "a new file of another size";
  view.showFrame(avPicture(large.frame.get()));
  EXPECT_EQ(view.textureCreations(), 2) << "the same size keeps the texture";
}

TEST(AVSDLViewTest, YuvConversionFollowsTheColourRangeAndSpace) {
  // Full range decides first: the JPEG mode wins even with BT.709 set. Otherwise the space
  // chooses, also when the range is unspecified, and an unspecified space leaves the choice to
  // SDL. BGRA needs no YUV conversion, so its range and space have no effect.
  struct TCase {
    AVPixelFormat format;
    AVColorRange range;
    AVColorSpace space;
    SDL_YUV_CONVERSION_MODE mode;
  } cases[] = {
      {AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, AVCOL_SPC_BT709, SDL_YUV_CONVERSION_JPEG},
      {AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, AVCOL_SPC_BT709, SDL_YUV_CONVERSION_BT709},
      {AV_PIX_FMT_YUYV422, AVCOL_RANGE_UNSPECIFIED, AVCOL_SPC_BT470BG, SDL_YUV_CONVERSION_BT601},
      {AV_PIX_FMT_UYVY422, AVCOL_RANGE_MPEG, AVCOL_SPC_SMPTE170M, SDL_YUV_CONVERSION_BT601},
      {AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, AVCOL_SPC_UNSPECIFIED, SDL_YUV_CONVERSION_AUTOMATIC},
      {AV_PIX_FMT_BGRA, AVCOL_RANGE_JPEG, AVCOL_SPC_BT709, SDL_YUV_CONVERSION_AUTOMATIC},
  };
  for (const TCase& c : cases) {
    // Only the format and the colour fields are read here, so the frame carries no size or planes.
    ff::TFramePtr frame{av_frame_alloc()};
    frame->format = c.format;
    frame->color_range = c.range;
    frame->colorspace = c.space;
    EXPECT_EQ(sdl_formats::yuvConversionMode(avPicture(frame.get())), int(c.mode)) << c.format;
  }
  // Showing a full-range picture sets SDL's mode for it.
  TAVSDLView view;
  view.resize(64, 64);
  TSdlHalvesFrame picture(64, 64);
  picture.frame->color_range = AVCOL_RANGE_JPEG;
  view.showFrame(avPicture(picture.frame.get()));
  EXPECT_EQ(SDL_GetYUVConversionMode(), SDL_YUV_CONVERSION_JPEG);
  // The size stays the same while the colours change, so the mode has to be set for each picture
  // and not just along with a new texture. SDL keeps it as one global setting, which is why it can
  // be read back without the view's renderer.
  picture.frame->color_range = AVCOL_RANGE_MPEG;
  picture.frame->colorspace = AVCOL_SPC_BT709;
  view.showFrame(avPicture(picture.frame.get()));
  EXPECT_EQ(SDL_GetYUVConversionMode(), SDL_YUV_CONVERSION_BT709);
}

TEST(AVSDLViewTest, PixelFormatsFromTheTableAndTheRestAsArgb) {
  // FFmpeg names these formats by byte order in memory, SDL by the packed 32-bit value from its
  // high byte down, so on a little-endian machine BGRA is ARGB8888. BGR0 has no alpha and must not
  // blend. NV12 has no entry and comes back as unknown.
  struct TCase {
    AVPixelFormat av;
    uint32_t sdl;
    bool blend;
  } cases[] = {
      {AV_PIX_FMT_BGRA, SDL_PIXELFORMAT_ARGB8888, true},
      {AV_PIX_FMT_RGBA, SDL_PIXELFORMAT_ABGR8888, true},
      {AV_PIX_FMT_BGR0, SDL_PIXELFORMAT_RGB888, false},
      {AV_PIX_FMT_YUV420P, SDL_PIXELFORMAT_IYUV, false},
      {AV_PIX_FMT_NV12, SDL_PIXELFORMAT_UNKNOWN, false},
  };
  for (const TCase& c : cases) {
    // Starting from the opposite value makes the check fail if the function leaves its output
    // argument untouched.
    bool blend = !c.blend;
    EXPECT_EQ(sdl_formats::pixelFormat(c.av, blend), c.sdl) << c.av;
    EXPECT_EQ(blend, c.blend) << c.av;
  }
  // A BGRA picture is drawn opaque where its alpha is full.
  TAVSDLView view;
  view.resize(32, 32);
  std::vector<uint8_t> pixels(32 * 32 * 4);
  // The bytes run blue, green, red, alpha, so this is opaque red.
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 0, pixels[i + 1] = 0, pixels[i + 2] = 255, pixels[i + 3] = 255;
  ff::TFramePtr frame{av_frame_alloc()};
  frame->format = AV_PIX_FMT_BGRA;
  frame->width = frame->height = 32;
  frame->data[0] = pixels.data();
  frame->linesize[0] = 32 * 4;
  view.showFrame(avPicture(frame.get()));
  // The mask drops the alpha. With red and blue swapped the pixel would read 0x0000FF.
  EXPECT_EQ(view.rendered().pixel(16, 16) & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
