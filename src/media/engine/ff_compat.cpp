#include "media/engine/ff_compat.h"

#include <cmath>

namespace ff {

QString errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) return QStringLiteral("error %1").arg(code);
  return QString::fromUtf8(text);
}

double displayRotation(const AVStream* stream, const AVFrame* frame) {
  const int32_t* matrix = nullptr;
  // The frame's side data may come from a decoder's own thread, handed over
  // inside FFmpeg; a copy made here is this thread's to read.
  TFramePtr props(av_frame_alloc());
  if (frame && props && av_frame_copy_props(props.get(), frame) >= 0) {
    if (const AVFrameSideData* side = av_frame_get_side_data(props.get(), AV_FRAME_DATA_DISPLAYMATRIX))
      matrix = reinterpret_cast<const int32_t*>(side->data);
  }
  if (!matrix && stream) {
#if LIBAVFORMAT_VERSION_MAJOR < 61
    matrix = reinterpret_cast<const int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
#else
    if (const AVPacketSideData* side = av_packet_side_data_get(
            stream->codecpar->coded_side_data, stream->codecpar->nb_coded_side_data,
            AV_PKT_DATA_DISPLAYMATRIX))
      matrix = reinterpret_cast<const int32_t*>(side->data);
#endif
  }
  double theta = 0;
  if (matrix) theta = -av_display_rotation_get(matrix);
  if (std::isnan(theta)) return 0;
  // Brings the angle into 0..360; the small bias turns 359.1 and more into
  // a little below 0, which counts as no rotation.
  theta -= 360 * std::floor(theta / 360 + 0.0025);
  return theta;
}

int setAudioSinkFormats(AVFilterContext* sink, const AVChannelLayout* layout, int rate) {
  static const AVSampleFormat formats[] = {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_NONE};
  int ret = av_opt_set_int_list(sink, "sample_fmts", formats, AV_SAMPLE_FMT_NONE,
                                AV_OPT_SEARCH_CHILDREN);
  if (ret < 0) return ret;
  // Without a forced output the sink takes any layout, also one without
  // named channels (a plain WAV file); 5.1 accepts only named layouts by
  // default.
  if (!layout) return av_opt_set_int(sink, "all_channel_counts", 1, AV_OPT_SEARCH_CHILDREN);
  char description[128] = {};
  if (av_channel_layout_describe(layout, description, sizeof description) < 0) return AVERROR(EINVAL);
  ret = av_opt_set_int(sink, "all_channel_counts", 0, AV_OPT_SEARCH_CHILDREN);
  if (ret < 0) return ret;
  ret = av_opt_set(sink, "ch_layouts", description, AV_OPT_SEARCH_CHILDREN);
  if (ret < 0) return ret;
  const int rates[] = {rate, -1};
  return av_opt_set_int_list(sink, "sample_rates", rates, -1, AV_OPT_SEARCH_CHILDREN);
}

int setVideoSinkFormat(AVFilterContext* sink, AVPixelFormat format) {
  const AVPixelFormat formats[] = {format, AV_PIX_FMT_NONE};
  return av_opt_set_int_list(sink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
}

}  // namespace ff
