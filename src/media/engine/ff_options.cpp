/*
 * Sorts options into a codec and a format dictionary by asking FFmpeg's option tables which side
 * knows the name, and later narrows the codec ones down to what one stream's decoder takes. A name
 * known to both sides lands in both dictionaries, which the context owns. The narrowed
 * dictionaries are fresh ones that belong to the caller.
 */
#include "media/engine/ff_options.h"

namespace {

// The option's name without a ":stream specifier".
QByteArray strippedName(const QByteArray& name) {
  const int colon = name.indexOf(':');
  return colon < 0 ? name : name.left(colon);
}

}  // namespace

TFFOptionContext::~TFFOptionContext() {
  av_dict_free(&codec_opts_);
  av_dict_free(&format_opts_);
}

int TFFOptionContext::opt_default(const QByteArray& name, const QByteArray& value) {
  const QByteArray stripped = strippedName(name);
  const AVClass* codecClass = avcodec_get_class();
  const AVClass* formatClass = avformat_get_class();
  const int search = AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ;
  bool found = false;
  // "flags" style options may come with a leading sign ("+copy_opaque").
  const QByteArray bare = stripped.startsWith('-') || stripped.startsWith('+') ? stripped.mid(1) : stripped;
  // The name is looked up without its specifier but stored with it, because filter_codec_opts
  // needs it to pick the streams: "threads:v" is found as "threads" and kept as "threads:v".
  if (av_opt_find(&codecClass, bare.constData(), nullptr, 0, search)) {
    av_dict_set(&codec_opts_, name.constData(), value.constData(), 0);
    found = true;
  }
  if (av_opt_find(&formatClass, name.constData(), nullptr, 0, search)) {
    av_dict_set(&format_opts_, name.constData(), value.constData(), 0);
    found = true;
  }
  return found ? 0 : AVERROR_OPTION_NOT_FOUND;
}

AVDictionary* TFFOptionContext::filter_codec_opts(const AVDictionary* opts, AVCodecID codecId,
                                                  AVFormatContext* ic, AVStream* st,
                                                  const AVCodec* codec) {
  AVDictionary* result = nullptr;
  if (!codec) codec = avcodec_find_decoder(codecId);
  int flags = AV_OPT_FLAG_DECODING_PARAM;
  // The letter that may stand before an option name to tie it to one media type: on a video stream
  // "vthreads" is stored as "threads".
  char prefix = 0;
  switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      prefix = 'v';
      flags |= AV_OPT_FLAG_VIDEO_PARAM;
      break;
    case AVMEDIA_TYPE_AUDIO:
      prefix = 'a';
      flags |= AV_OPT_FLAG_AUDIO_PARAM;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      prefix = 's';
      flags |= AV_OPT_FLAG_SUBTITLE_PARAM;
      break;
    default:
      break;
  }
  const AVClass* codecClass = avcodec_get_class();
  const AVDictionaryEntry* entry = nullptr;
  // The empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the last entry back
  // moves on to the next.
  while ((entry = av_dict_get(opts, "", entry, AV_DICT_IGNORE_SUFFIX))) {
    QByteArray key(entry->key);
    const int colon = key.indexOf(':');
    if (colon >= 0) {
      // Only for the streams the specifier names.
      const int match = avformat_match_stream_specifier(ic, st, entry->key + colon + 1);
      // A negative result, from a malformed specifier, counts as no match.
      if (match <= 0) continue;
      key = key.left(colon);
    }
    const AVClass* privClass = codec ? codec->priv_class : nullptr;
    // Without a decoder there is no table to rule an option out, so it passes. Otherwise the
    // general codec table or the decoder's private one must list it for decoding this media type.
    if (av_opt_find(&codecClass, key.constData(), nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ) ||
        !codec ||
        (privClass && av_opt_find(&privClass, key.constData(), nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ)))
      av_dict_set(&result, key.constData(), entry->value, 0);
    else if (key.size() > 1 && key.at(0) == prefix &&
             av_opt_find(&codecClass, key.constData() + 1, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ))
      av_dict_set(&result, key.constData() + 1, entry->value, 0);
  }
  return result;
}

AVDictionary** TFFOptionContext::setup_find_stream_info_opts(AVFormatContext* ic,
                                                             const AVDictionary* opts) {
  // No streams and no memory both give nullptr, which avformat_find_stream_info takes as no
  // options and free_stream_info_opts accepts.
  if (!ic->nb_streams) return nullptr;
  auto** result = static_cast<AVDictionary**>(av_calloc(ic->nb_streams, sizeof(AVDictionary*)));
  if (!result) return nullptr;
  for (unsigned i = 0; i < ic->nb_streams; ++i)
    result[i] = filter_codec_opts(opts, ic->streams[i]->codecpar->codec_id, ic, ic->streams[i], nullptr);
  return result;
}

void TFFOptionContext::free_stream_info_opts(AVDictionary** opts, unsigned count) {
  if (!opts) return;
  for (unsigned i = 0; i < count; ++i) av_dict_free(&opts[i]);
  av_freep(&opts);
}
