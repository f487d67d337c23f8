/*
 * Turns a decoded FFmpeg frame into the picture the views read, sorting its pixel format into a
 * layout they can tell apart and copying size, plane pointers and colour description without
 * touching a pixel.
 */
#include "media/engine/av_picture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

TAVPicture::TLayout layoutOf(int format) {
  switch (format) {
    case AV_PIX_FMT_BGRA: return TAVPicture::TLayout::Bgra;
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P: return TAVPicture::TLayout::Yuv420;
    default: return TAVPicture::TLayout::Other;
  }
}

}  // namespace

TAVPicture avPicture(const AVFrame* frame, bool decoderBgra) {
  TAVPicture picture;
  if (!frame) return picture;
  picture.layout = layoutOf(frame->format);
  picture.width = frame->width;
  picture.height = frame->height;
  // Only addresses are copied, so the picture can be read just as long as frame keeps its buffers.
  for (int i = 0; i < 4; ++i) {
    picture.data[i] = frame->data[i];
    picture.linesize[i] = frame->linesize[i];
  }
  picture.sampleAspect = {frame->sample_aspect_ratio.num, frame->sample_aspect_ratio.den};
  picture.format = frame->format;
  picture.colorRange = frame->color_range;
  picture.colorSpace = frame->colorspace;
  picture.forceOpaque = decoderBgra;
  return picture;
}
