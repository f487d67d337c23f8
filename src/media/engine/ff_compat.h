#pragma once
// The FFmpeg headers the engine uses, and the few places where the library
// of this system (5.1) differs from the newer ones the player was first
// written for. Everything version-dependent stays in this file and in
// ff_options.cpp, so a newer FFmpeg needs changes only here.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/fifo.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
}

#include <QString>

#include <cstdint>
#include <memory>

namespace ff {

// FFmpeg's text for an error code ("No such file or directory").
QString errorText(int code);

// The byte position of the packet a decoded frame came from. Newer FFmpeg
// carries it through the packet's opaque reference ("+copy_opaque"); 5.1
// still fills the frame's own field.
inline int64_t framePacketPosition(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_MAJOR < 59
  return frame->pkt_pos;
#else
  return frame->opaque_ref ? *reinterpret_cast<const int64_t*>(frame->opaque_ref->data) : -1;
#endif
}

// The rotation a stream's pictures must be turned by, in degrees 0..360, as
// the frame's display matrix or else the stream's coded one says.
double displayRotation(const AVStream* stream, const AVFrame* frame);

// Sets the audio sink's accepted formats: signed 16-bit, and with a forced
// output also the layout and the rate. Returns FFmpeg's result (< 0 failed).
int setAudioSinkFormats(AVFilterContext* sink, const AVChannelLayout* layout, int rate);

// Sets the video sink's only accepted pixel format.
int setVideoSinkFormat(AVFilterContext* sink, AVPixelFormat format);

struct TFrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct TPacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using TFramePtr = std::unique_ptr<AVFrame, TFrameDeleter>;
using TPacketPtr = std::unique_ptr<AVPacket, TPacketDeleter>;

}  // namespace ff
