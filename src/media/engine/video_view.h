#pragma once
// What a player hands its pictures to: a video view. The player does not
// draw; every due picture goes to each view registered with it, always on
// the main thread.

#include <QByteArray>

#include <cstdint>

class TAVPlayer;

struct TAVRatio {
  int num = 0;
  int den = 1;
};

// A decoded picture as the views read it: the decoder's frame in plain
// fields, so that the views and the program need none of the decoder's
// headers. It points into the player's frame and is valid only as long.
struct TAVPicture {
  enum class TLayout { Bgra, Yuv420, Other };
  TLayout layout = TLayout::Other;
  int width = 0;
  int height = 0;
  // The planes and their bytes per line (negative: the lines run bottom-up,
  // data then points at the top line).
  const uint8_t* data[4] = {};
  int linesize[4] = {};
  TAVRatio sampleAspect;  // 0/1: not stated
  // The decoder's own codes of the pixel format, colour range and colour
  // space: read only by the engine's own drawing (IAVFrameRenderer).
  int format = -1;
  int colorRange = 0;
  int colorSpace = 2;
  // The decoder itself delivers BGRA, whose alpha bytes the views do not
  // show: copies set them opaque.
  bool forceOpaque = false;

  bool empty() const { return width <= 0 || height <= 0 || !data[0]; }
};

class IAVView {
public:
  virtual ~IAVView() = default;
  // Show this picture: 32-bit BGRA when the player's RGB mode is on, planar
  // YUV 4:2:0 otherwise. The frame belongs to the player and is valid only
  // during the call: copy or upload it before returning.
  virtual void showFrame(const TAVPicture& picture) = 0;
  // The pictures that follow have this size; the width of video is rounded
  // to a multiple of 16 (roundVideoWidth). 0 x 0: no picture size is known
  // (no cover image, or the media closed).
  virtual void setFrameSize(int width, int height) = 0;
  // Fill the picture area with a colour (ARGB).
  virtual void clearView(uint32_t argb) = 0;
  // The player this view is registered with is being destroyed; it forgets
  // the view right after.
  virtual void playerDestroyed(TAVPlayer* player) { (void)player; }
};

// The width given to views and picture slots: width + 8 rounded down to a
// multiple of 16 (the nearest multiple, halves up); 0 becomes 16.
inline int roundVideoWidth(int width) {
  const int rounded = (width + 8) & ~15;
  return rounded == 0 ? 16 : rounded;
}

// A 32-bit BGRA picture in memory (the cover image, DrawVideo's surface).
struct TAVBitmap {
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes per line
  QByteArray pixels;

  bool isEmpty() const { return width <= 0 || height <= 0; }
  void resize(int newWidth, int newHeight);
};

// Copies a BGRA picture into memory of dstWidth x dstHeight pixels with
// dstPitch bytes per line, as the standard view does: one move when the
// picture's line size equals the pitch and the sizes agree, else line by
// line (at most dstWidth pixels and dstHeight lines). The picture's
// forceOpaque sets every alpha byte of the copied area to 255.
void copyBgraFrame(const TAVPicture& picture, uint8_t* dst, int dstPitch, int dstWidth, int dstHeight);

// Draws pictures with a renderer of the engine's own (the SDL view's
// drawing) into memory the caller paints: each picture scaled into a black
// area of the given size at the rectangle the caller chose. Main thread.
class IAVFrameRenderer {
public:
  struct TPicture {
    const uint8_t* pixels = nullptr;  // 32-bit xRGB lines
    int width = 0;
    int height = 0;
    int pitch = 0;
  };

  virtual ~IAVFrameRenderer() = default;
  // Draws the picture into an area of width x height at the rectangle (x, y, w, h),
  // flipped when its lines run bottom-up. The picture stays valid until the
  // next call or the renderer's end. False (and a log line) when the
  // renderer or the picture's texture cannot be made; picture then keeps the
  // area (black) when there is one.
  virtual bool render(const TAVPicture& frame, int width, int height, int x, int y, int w, int h,
                      TPicture& picture) = 0;
  // How often a texture was made (one per change of picture format or size).
  virtual int textureCreations() const = 0;
};
