#pragma once
// The player's option handling: "name=value" lines sorted into format and
// codec options, and the codec options each stream gets. FFmpeg's command
// line tools do this with helpers that are not part of its libraries; these
// are the player's own, on FFmpeg's option tables.

#include "media/engine/ff_compat.h"

#include <QString>

class TFFOptionContext {
public:
  TFFOptionContext() = default;
  ~TFFOptionContext();
  TFFOptionContext(const TFFOptionContext&) = delete;
  TFFOptionContext& operator=(const TFFOptionContext&) = delete;

  // Stores one option where FFmpeg knows it: a codec option (also as
  // "name:stream specifier"), else a format or protocol option. 0, or
  // AVERROR_OPTION_NOT_FOUND when neither knows the name.
  int opt_default(const QByteArray& name, const QByteArray& value);

  AVDictionary* codecOptions() const { return codec_opts_; }
  AVDictionary* formatOptions() const { return format_opts_; }

  // The codec options that apply to one stream of ic decoded by codec
  // (nullptr: FFmpeg's decoder for the stream). The caller frees the result.
  static AVDictionary* filter_codec_opts(const AVDictionary* opts, AVCodecID codecId,
                                         AVFormatContext* ic, AVStream* st, const AVCodec* codec);
  // One dictionary per stream of ic for avformat_find_stream_info; free with
  // free_stream_info_opts.
  static AVDictionary** setup_find_stream_info_opts(AVFormatContext* ic, const AVDictionary* opts);
  static void free_stream_info_opts(AVDictionary** opts, unsigned count);

private:
  AVDictionary* codec_opts_ = nullptr;
  AVDictionary* format_opts_ = nullptr;
};
