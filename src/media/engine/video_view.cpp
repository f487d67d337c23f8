/*
 * Allocates 32-bit picture memory and copies BGRA pictures into it or into a view's buffer.
 */
#include "media/engine/video_view.h"

#include <algorithm>
#include <cstring>

// Old pixels are dropped and the new ones zeroed; negative sizes become 0. 100 x 50 gives pitch
// 400 and 20000 bytes.
void TAVBitmap::resize(int newWidth, int newHeight) {
  width = std::max(0, newWidth);
  height = std::max(0, newHeight);
  pitch = width * 4;
  pixels = QByteArray(qsizetype(pitch) * height, '\0');
}

void copyBgraFrame(const TAVPicture& picture, uint8_t* dst, int dstPitch, int dstWidth, int dstHeight) {
  // Bottom-up pictures, whose line size is negative, are left uncopied.
  if (!picture.data[0] || picture.linesize[0] <= 0 || !dst || dstWidth <= 0 || dstHeight <= 0) return;
  const int height = std::min(picture.height, dstHeight);
  int copiedWidth;
  // For example, width 1918 rounds to 1920, so both pitches are 7680.
  if (picture.linesize[0] == dstPitch && dstWidth == roundVideoWidth(picture.width) &&
      dstHeight == picture.height) {
    // The usual case: the player sizes its pictures to the rounded width,
    // so FFmpeg's line padding lines up with the view's pitch.
    std::memcpy(dst, picture.data[0], size_t(dstWidth) * height * 4);
    copiedWidth = dstWidth;
  } else {
    // Bounded by the line size, not the picture's width, so padding pixels may be copied too.
    copiedWidth = std::min(picture.linesize[0] / 4, dstWidth);
    for (int y = 0; y < height; ++y)
      std::memcpy(dst + size_t(y) * dstPitch, picture.data[0] + size_t(y) * picture.linesize[0],
                  size_t(copiedWidth) * 4);
  }
  if (!picture.forceOpaque) return;
  for (int y = 0; y < height; ++y) {
    uint8_t* line = dst + size_t(y) * dstPitch;
    // Alpha is the fourth byte of a BGRA pixel.
    for (int x = 0; x < copiedWidth; ++x) line[x * 4 + 3] = 255;
  }
}
