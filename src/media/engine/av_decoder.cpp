/*
 * Turns queued packets into frames or subtitles for one codec. decode_frame first drains what the
 * codec has ready, then fetches a packet of the queue's current serial, sends it and starts over.
 * A serial change, as after a flush of the queue, drops stale packets and resets the codec. On
 * shutdown the queue is aborted first, then abort waits for the thread.
 */
#include "media/engine/av_decoder.h"

#include <stdexcept>

TDecoder::TDecoder(std::function<void()> onEndOfMedia, std::function<void()> wakeReader,
                   TAVPacketQueue* queue, AVCodecContext* avctx)
    : avctx(avctx),
      queue(queue),
      pkt(av_packet_alloc()),
      onEndOfMedia_(std::move(onEndOfMedia)),
      wakeReader_(std::move(wakeReader)) {}

TDecoder::~TDecoder() {
  // The thread must have ended before the packet and the codec context it works on are freed.
  thread_.waitFor();
  av_packet_free(&pkt);
  avcodec_free_context(&avctx);
}

void TDecoder::start() { queue->Start(); }

void TDecoder::start_thread(std::function<void()> body) {
  threadStarted_ = true;
  thread_.start(std::move(body));
}

void TDecoder::abort(TFrameQueue& fq) {
  fq.signal();
  thread_.waitFor();
  // Flushed after the thread has ended, so it takes nothing more from the queue.
  queue->Flush();
}

int TDecoder::decode_frame(AVFrame* frame, AVSubtitle* sub) {
  // Subtitles pass the receive switch untouched, so ret must be EAGAIN here for the inner loop to
  // end.
  int ret = AVERROR(EAGAIN);
  for (;;) {
    if (queue->Serial() == pkt_serial) {
      do {
        if (queue->AbortRequest()) return -1;
        switch (avctx->codec_type) {
          case AVMEDIA_TYPE_VIDEO:
            ret = avcodec_receive_frame(avctx, frame);
            if (ret >= 0) frame->pts = frame->best_effort_timestamp;
            break;
          case AVMEDIA_TYPE_AUDIO:
            ret = avcodec_receive_frame(avctx, frame);
            if (ret >= 0) {
              // Audio times are counted in samples: a pts of 90000 in 1/90000 units becomes 48000
              // at 48 kHz. With 1024 samples next_pts is 49024, which a following frame without a
              // pts receives.
              const AVRational tb{1, frame->sample_rate};
              if (frame->pts != AV_NOPTS_VALUE)
                frame->pts = av_rescale_q(frame->pts, avctx->pkt_timebase, tb);
              else if (next_pts != AV_NOPTS_VALUE)
                frame->pts = av_rescale_q(next_pts, next_pts_tb, tb);
              if (frame->pts != AV_NOPTS_VALUE) {
                next_pts = frame->pts + frame->nb_samples;
                next_pts_tb = tb;
              }
            }
            break;
          default:
            break;
        }
        if (ret == AVERROR_EOF) {
          finished = pkt_serial;
          // A drained codec accepts no more packets until it is flushed.
          avcodec_flush_buffers(avctx);
          return 0;
        }
        if (ret >= 0) return 1;
      } while (ret != AVERROR(EAGAIN));
    }

    do {
      if (queue->NbPackets() == 0 && wakeReader_) wakeReader_();
      if (packet_pending) {
        packet_pending = false;
      } else {
        const int old_serial = pkt_serial;
        if (queue->Get(pkt, true, &pkt_serial) < 0) return -1;
        // The first packet after a seek has a new serial; frames and predicted times from before
        // it must not leak into what follows.
        if (old_serial != pkt_serial) {
          avcodec_flush_buffers(avctx);
          ++codecFlushes;
          finished = 0;
          next_pts = start_pts;
          next_pts_tb = start_pts_tb;
        }
      }
      // The queue may have been flushed since the packet was taken or kept pending; such a packet
      // is dropped and another one fetched.
      if (queue->Serial() == pkt_serial) break;
      av_packet_unref(pkt);
    } while (true);

    if (queue->isEofMarker(pkt) && (avctx->codec_type == AVMEDIA_TYPE_VIDEO ||
                                    avctx->codec_type == AVMEDIA_TYPE_AUDIO)) {
      // The marker is never sent to the codec.
      pkt->data = nullptr;
      av_packet_unref(pkt);
      if (onEndOfMedia_) onEndOfMedia_();
      return 0;
    }

    if (avctx->codec_type == AVMEDIA_TYPE_SUBTITLE) {
      int got_frame = 0;
      ret = avcodec_decode_subtitle2(avctx, sub, &got_frame, pkt);
      if (ret < 0) {
        // A packet that fails to decode is skipped. Any other negative value would keep the
        // receive loop spinning.
        ret = AVERROR(EAGAIN);
      } else {
        // An empty packet drains the codec, so it is sent again until no subtitle comes out.
        if (got_frame && !pkt->data) packet_pending = true;
        ret = got_frame ? 0 : (pkt->data ? AVERROR(EAGAIN) : AVERROR_EOF);
      }
      av_packet_unref(pkt);
      if (ret == 0) return 1;
      if (ret == AVERROR_EOF) {
        finished = pkt_serial;
        avcodec_flush_buffers(avctx);
        return 0;
      }
    } else {
      if (avcodec_send_packet(avctx, pkt) == AVERROR(EAGAIN)) {
        // The codec is full: its frames are taken first, then the same
        // packet is sent again.
        packet_pending = true;
      } else {
        av_packet_unref(pkt);
      }
    }
  }
}
