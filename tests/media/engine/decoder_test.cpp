// The decoder's send/receive loop on a real H.264 stream.
#include "media/engine/av_decoder.h"

#include "test_media.h"

#include <gtest/gtest.h>

namespace {

// Feeds the video packets of a real file to a TDecoder through a packet queue that the tests fill
// themselves. SetUp opens the file and a codec context for its video stream, then builds the queue
// and the decoder on top and starts it. Each test queues what it needs with feed, putMarker or
// putEmpty before it calls decode_frame, since no read thread adds more. A result of 1 means a
// frame, 0 a stretch that gave none, and -1 an aborted queue.
struct DecoderTest : ::testing::Test {
  AVFormatContext* input = nullptr;
  int stream = -1;
  ff::TPacketPtr eof{av_packet_alloc()};
  std::unique_ptr<TAVPacketQueue> queue;
  std::unique_ptr<TDecoder> decoder;
  int ends = 0;
  static inline uint8_t marker[1];

  void SetUp() override {
    // The end marker is known by this address alone: putMarker sends the same pointer, and the
    // packet's size stays 0.
    eof->data = marker;
    ASSERT_EQ(avformat_open_input(&input, testmedia::av().toUtf8().constData(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
    const AVCodec* codec = nullptr;
    stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    ASSERT_GE(stream, 0);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, input->streams[stream]->codecpar);
    // avcodec_parameters_to_context does not set the packet time base, so it is set here before
    // the codec opens.
    ctx->pkt_timebase = input->streams[stream]->time_base;
    ASSERT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
    queue = std::make_unique<TAVPacketQueue>(eof.get());
    decoder = std::make_unique<TDecoder>([this] { ++ends; }, nullptr, queue.get(), ctx);
    // An unstarted queue refuses packets, so feed can succeed only after this call.
    decoder->start();
  }
  void TearDown() override {
    // The decoder holds a raw pointer to the queue, so it goes first.
    decoder.reset();
    queue.reset();
    avformat_close_input(&input);
  }

  // Puts the next count video packets of the file into the queue.
  void feed(int count) {
    // Packets of other streams are skipped without counting, and the end of the file stops the
    // loop early, with fewer than count queued.
    ff::TPacketPtr packet(av_packet_alloc());
    while (count > 0 && av_read_frame(input, packet.get()) >= 0) {
      if (packet->stream_index == stream) {
        ASSERT_EQ(queue->Put(packet.get()), 0);
        --count;
      }
      av_packet_unref(packet.get());
    }
  }
  void putMarker() {
    ff::TPacketPtr packet(av_packet_alloc());
    packet->data = marker;
    ASSERT_EQ(queue->Put(packet.get()), 0);
  }
  void putEmpty() {
    ff::TPacketPtr packet(av_packet_alloc());
    ASSERT_EQ(queue->put_nullpacket(packet.get(), stream), 0);
  }
};

TEST_F(DecoderTest, DecodesFramesOfTheQueuedPackets) {
  feed(10);
  putEmpty();
  ff::TFramePtr frame(av_frame_alloc());
  int frames = 0;
  while (decoder->decode_frame(frame.get(), nullptr) == 1) {
    EXPECT_EQ(frame->width, 320);
    ++frames;
    av_frame_unref(frame.get());
  }
  EXPECT_EQ(frames, 10) << "the empty packet drains what the codec still holds";
  EXPECT_EQ(decoder->finished, decoder->pkt_serial);
}

TEST_F(DecoderTest, APacketOfANewSerialFlushesTheCodecFirst) {
  feed(10);
  ff::TFramePtr frame(av_frame_alloc());
  // Takes one frame of ten, so that material of the old serial is left over when the flush comes.
  ASSERT_EQ(decoder->decode_frame(frame.get(), nullptr), 1);
  av_frame_unref(frame.get());
  const int firstSerial = decoder->pkt_serial;
  const int flushesBefore = decoder->codecFlushes;
  // A seek: the queued packets go, the file starts again.
  queue->Flush();
  ASSERT_GE(av_seek_frame(input, stream, 0, AVSEEK_FLAG_BACKWARD), 0);
  feed(5);
  putEmpty();
  int frames = 0;
  while (decoder->decode_frame(frame.get(), nullptr) == 1) {
    ++frames;
    av_frame_unref(frame.get());
  }
  EXPECT_EQ(decoder->pkt_serial, firstSerial + 1);
  EXPECT_EQ(decoder->codecFlushes, flushesBefore + 1);
  EXPECT_EQ(frames, 5) << "frames the codec held from before the flush never come out";
}

TEST_F(DecoderTest, TheEndMarkerGivesNoFrameAndEndsThePlaybackOnce) {
  feed(2);
  putMarker();
  putEmpty();
  ff::TFramePtr frame(av_frame_alloc());
  int frames = 0, zeros = 0;
  // Four calls are expected: two frames, one 0 for the marker and one 0 for the drained codec. The
  // limit ends the loop if the zeros never come.
  for (int i = 0; i < 10; ++i) {
    const int got = decoder->decode_frame(frame.get(), nullptr);
    if (got == 1) {
      ++frames;
      av_frame_unref(frame.get());
    } else if (got == 0) {
      ++zeros;
      if (zeros == 2) break;  // the marker, then the drained codec
    }
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(frames, 2) << "the marker itself never reaches the codec";
}

TEST_F(DecoderTest, AnAbortedQueueEndsDecoding) {
  queue->Abort();
  ff::TFramePtr frame(av_frame_alloc());
  EXPECT_EQ(decoder->decode_frame(frame.get(), nullptr), -1);
}

}  // namespace
