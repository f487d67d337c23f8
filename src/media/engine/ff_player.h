#pragma once
// The player on FFmpeg: TAVPlayer's implementation.
//
// Threads per open medium: the open thread (while it opens), the read thread
// (ff_player_read.cpp), the refresh thread and one decoding thread per open
// stream kind (ff_player_threads.cpp); the sound is pulled by SDL_mixer's
// audio thread (ff_player_audio.cpp). Streams and filter graphs are opened
// in ff_player_streams.cpp.
//
// Requests from the main thread (seek, pause, step, stream switches, filter
// changes, volume) are atomics that the worker threads read at their next
// loop. syncMutex_ serialises the refresh step with pausing and stepping and
// with the flush of the picture queue after a filter change; the mixer mutex
// of the audio output guards what the audio feed reads. Every hand-over to
// the main thread goes through TMainThread::synchronize, and every wait of
// the main thread for one of the threads serves them (TWorkerThread).

#include "foundation/main_thread.h"
#include "foundation/system_critical.h"
#include "media/engine/av_clock.h"
#include "media/engine/av_decoder.h"
#include "media/engine/av_log_router.h"
#include "media/engine/av_player.h"
#include "media/engine/ff_compat.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class QTimer;

// Makes the keep-awake request of each player (null: nobody is asked).
using TKeepAwakeFactory = std::function<std::unique_ptr<TKeepAwakeBackend>()>;

class TFFPlayer final : public TAVPlayer, private IAVLogger {
public:
  explicit TFFPlayer(QString name, const TKeepAwakeFactory& keepAwake = {});
  ~TFFPlayer() override;
  TFFPlayer(const TFFPlayer&) = delete;
  TFFPlayer& operator=(const TFFPlayer&) = delete;

  QString name() const override { return name_; }

  QString InputFormat() const override;
  void setInputFormat(const QString& value) override;
  int ThreadCount() const override { return threadCount_; }
  void setThreadCount(int value) override { threadCount_ = value; }
  QString VideoFilters() const override;
  void setVideoFilters(const QString& value) override;
  QString AudioFilters() const override;
  void setAudioFilters(const QString& value) override;
  bool FrameDrop() const override { return frameDrop_; }
  void setFrameDrop(bool value) override { frameDrop_ = value; }
  double Volume() const override { return volume_; }
  void setVolume(double value) override;
  TAVLogLevel LogLevel() const override { return logLevel_; }
  void setLogLevel(TAVLogLevel value) override { logLevel_ = value; }
  QStringList Options() const override;
  void setOptions(const QStringList& value) override;
  TAVBitmap CoverImage() const override;
  void setCoverImage(const TAVBitmap& value) override;
  TAVClock ClockType() const override { return clockType_; }
  void setClockType(TAVClock value) override { clockType_ = value; }
  bool DisableVideo() const override { return disableVideo_; }
  void setDisableVideo(bool value) override { disableVideo_ = value; }
  bool DisableAudio() const override { return disableAudio_; }
  void setDisableAudio(bool value) override { disableAudio_ = value; }
  bool DisableSubtitle() const override { return disableSubtitle_; }
  void setDisableSubtitle(bool value) override { disableSubtitle_ = value; }
  bool RGBMode() const override { return rgbMode_; }
  void setRGBMode(bool value) override { rgbMode_ = value; }
  bool HardwareAccelerated() const override { return hardwareAccelerated_; }
  void setHardwareAccelerated(bool value) override { hardwareAccelerated_ = value; }
  bool Loop() const override { return loop_; }
  void setLoop(bool value) override { loop_ = value; }
  int Timeout() const override { return timeout_; }
  void setTimeout(int value) override { timeout_ = value; }
  QString VideoDecoderName() const override;
  void setVideoDecoderName(const QString& value) override;
  bool ForceYv12() const override { return forceYv12_; }
  void setForceYv12(bool value) override { forceYv12_ = value; }
  int AudioDevice() const override { return FAudioDevice; }
  void setAudioDevice(int value) override { FAudioDevice = value; }
  TAVAudioChannel AudioChannel() const override { return FAudioChannel; }
  void setAudioChannel(TAVAudioChannel value) override;

  double Duration() const override { return duration_; }
  double Position() const override;
  void setPosition(double seconds) override;
  bool Paused() const override { return FPaused; }
  bool Playing() const override { return playing_; }
  int VideoWidth() const override;
  int VideoHeight() const override;
  TAVRatio VideoFrameRate() const override;
  int VideoStreamCount() const override;
  int AudioStreamCount() const override;
  int SubtitleStreamCount() const override;
  int VideoStreamIndex() const override { return videoIndex_; }
  void setVideoStreamIndex(int value) override;
  int AudioStreamIndex() const override { return audioIndex_; }
  void setAudioStreamIndex(int value) override;
  int SubtitleStreamIndex() const override { return subtitleIndex_; }
  void setSubtitleStreamIndex(int value) override;
  std::vector<TAVStreamProperties> VideoStreamProperties() const override;
  std::vector<TAVStreamProperties> AudioStreamProperties() const override;
  std::vector<TAVStreamProperties> SubtitleStreamProperties() const override;
  QStringList Metadatas() const override;
  int64_t StartTime() const override { return startTime_; }
  void setStartTime(int64_t value) override { startTime_ = value; }
  int64_t EndTime() const override { return endTime_; }
  void setEndTime(int64_t value) override { endTime_ = value; }
  TAVSeekMode SeekMode() const override { return seekMode_; }
  void setSeekMode(TAVSeekMode value) override { seekMode_ = value; }
  TAVSeekPositionMode SeekPositionMode() const override { return seekPositionMode_; }
  void setSeekPositionMode(TAVSeekPositionMode value) override { seekPositionMode_ = value; }
  bool Infinite() const override { return infinite_; }
  bool FilterChanged() const override { return FVideoFiltersChanged || FAudioFiltersChanged; }
  double FPS() const override { return FFps; }
  bool IsStreamed() const override;
  int ProgramCount() const override;
  QStringList AudioDevices() const override { return FAudioDevices; }
  TAVRatio SAR() const override;
  const AVCodecContext* VideoCodecCtx() const;
  const AVCodecContext* AudioCodecCtx() const;
  int DecoderPixelFormat() const override { return decoderPixelFormat_; }
  int64_t AudioCallbackTime() const override { return FAudioCallbackTime; }
  int AudioWriteBufSize() const override { return audio_write_buf_size; }
  QString LastErrorMessage() const override;

  void OpenMovie(const QString& movie, bool paused, bool block) override;
  void CloseMovie(bool forceWait) override;
  void Play() override;
  void Pause() override;
  void StepForward() override;
  void SetProgramIndex(int value) override;
  QString GetProgramName(int index) const override;
  void* GetProtocol() const override;
  QString GetShoutcastMeta() const override;
  QString GetShoutcastMetaHeader() const override;
  void RegisterView(IAVView* view) override;
  void UnRegisterView(IAVView* view) override;
  void DrawVideo(TAVBitmap& surface, const TAVPicture& picture) const override;
  void FreeAVPlayer() override;

  // What the tests and the check program read besides the public face.
  TAVClock masterSyncType() const;
  int displayedFrames() const { return FFrameNumber; }  // main thread
  int droppedFrames() const { return droppedFrames_; }
  // Passes of the refresh thread so far, and whether the picture queue is
  // full (its decoder waits for room): with a test's own clock standing
  // still, both together say the threads are done with that moment.
  int refreshPasses() const { return refreshPasses_; }
  bool pictureQueueFull() const;
  int audioMixerChannel() const { return mix_movie_channel; }
  int viewCount() const;
  // The keep-awake timer's step (every 30 s on the main thread): holds the
  // request while media is open, releases it otherwise.
  void keepAwakeTick();
  bool keepAwakeHeld() const { return keepAwake_.isCritical(); }
  // The state timer's step: reports the end of the media once.
  void stateTick();

private:
  friend class TFFPlayerThreads;

  struct TAudioParams {
    int freq = 0;
    AVChannelLayout ch_layout{};
    AVSampleFormat fmt = AV_SAMPLE_FMT_NONE;
    int frame_size = 0;
    int bytes_per_sec = 0;
  };
  struct TStreamList {
    std::vector<int> streams;  // FFmpeg stream numbers in file order
    std::vector<TAVStreamProperties> properties;
  };

  // IAVLogger
  int avLogLevel() const override { return avLevelOf(logLevel_); }
  void avLog(int level, const QString& line) override;
  void logError(const QString& message);
  // An option of the input's protocol (through its I/O context), empty
  // when there is none.
  QString protocolOption(const char* name) const;

  // Opening and closing (ff_player.cpp, ff_player_streams.cpp).
  void openStep(int generation);
  void OpenStreams();
  bool OpenVideoStream();
  bool OpenAudioStream();
  bool OpenSubtitleStream();
  void CloseVideoStream();
  void CloseAudioStream();
  void CloseSubtitleStream();
  void releaseMedia();  // what an open built, after the threads ended
  void ConfigureVideoFilters(AVFrame* frame);
  // A decoded frame's time as the video filters will show it (NaN while
  // no frame went through the graph), and the note of one that did.
  double shownTime(double decodedPts) const;
  void noteFilteredFrame(double decodedPts, double shownPts);
  void ConfigureAudioFilters(bool forceOutputFormat);
  void ConfigureFilterGraph(AVFilterGraph* graph, const QString& filters, AVFilterContext* source,
                            AVFilterContext* sink);
  AVFilterContext* InsertFilter(AVFilterGraph* graph, const char* name, const char* args,
                                AVFilterContext* last);
  AVCodecContext* makeCodecContext(AVStream* stream, const AVCodec* codec);
  // Opens ctx with the codec options of the stream ("threads" auto unless
  // given). On failure ctx is freed and the result false; an option the
  // codec did not take raises "Option %s not found!" when asked to.
  bool openCodec(AVCodecContext*& ctx, AVStream* stream, const AVCodec* codec, bool raiseOnUnusedOption);
  void addStreamProperties(TStreamList& list, AVStream* stream);
  void fillMetadatas();
  // Removes the stream at index from its list (its component could not be
  // opened); index becomes -1.
  void dropStream(TStreamList& list, std::atomic<int>& index);
  static int InterruptCallback(void* player);
  static AVPixelFormat GetHardwareFormat(AVCodecContext* ctx, const AVPixelFormat* formats);
  void announceFrameSize(int width, int height, bool clear);
  void forEachView(const std::function<void(IAVView*)>& call);

  // Threads (ff_player_threads.cpp).
  void videoThread();
  void audioThread();
  void subtitleThread();
  void refreshThread();
  void startDecoderThreads();
  int GetVideoFrame(AVFrame* frame);
  int QueuePicture(AVFrame* src, double pts, double duration, int64_t pos, int serial);
  // The picture to hand to the views now (the refresh thread owns it), or
  // nullptr; with pts its time.
  AVFrame* RefreshVideo(double& pts);
  void Display(AVFrame* picture, double pts);
  void DisplayCover();
  void DisplayCurrentFrame(const AVFrame* picture);
  // Runs work on the main thread for one of this player's threads; a close
  // from inside it leaves that thread to finish by itself.
  void handOver(int from, const std::function<void()>& work);
  double FrameDuration(const TVideoFrame* vp, const TVideoFrame* next) const;
  double TargetDelay(double delay) const;
  // Sets the video clock; the external clock follows it when it is far
  // off or, with takeUp, at once (the pictures' time line changed).
  void UpdateVideoClock(double pts, int serial, bool takeUp = false);
  void AdjustExternalClockSpeed();
  double GetMasterClock() const;
  void togglePauseLocked();  // syncMutex_ held
  void stepLocked();         // syncMutex_ held
  void DoPlaybackFinished();
  void wakeReader();

  // Reading (ff_player_read.cpp).
  void readThread();
  void performSeek();
  void PutEofMarker(int& lastPktType);
  void switchStreams();
  void switchStream(std::atomic<bool>& changed, std::atomic<int>& index, TStreamList& list,
                    void (TFFPlayer::*close)(), bool (TFFPlayer::*open)());
  bool readAllowed() const;

  // Sound (ff_player_audio.cpp).
  int OpenAudioOutput(AVChannelLayout* layout);
  void OpenAudioDevice();
  void CloseAudioDevice();
  void ApplyAudioChannel();
  void applyPanningLocked();  // deviceMutex held
  void FillAudioBuffer(uint8_t* stream, int len);  // mixer mutex held
  int DecodeAudioFrame();
  int SynchronizeAudio(int nbSamples);
  void resetAudioBuffer();  // mixer mutex held
  static void MixerEffectCallback(int channel, void* stream, int len, void* player);
  static void MusicHookCallback(void* player, uint8_t* stream, int len);

  const QString name_;

  // Settings.
  mutable std::mutex settingsMutex_;
  QString inputFormat_, videoFilters_, audioFilters_, videoDecoderName_;
  QStringList options_;
  QString FLastErrorMessage;
  std::atomic<int> threadCount_{1};
  std::atomic<bool> frameDrop_{true};
  std::atomic<double> volume_{1.0};
  std::atomic<TAVLogLevel> logLevel_{TAVLogLevel::llWarning};
  std::atomic<TAVClock> clockType_{TAVClock::clAudio};
  std::atomic<bool> disableVideo_{false}, disableAudio_{false}, disableSubtitle_{false};
  std::atomic<bool> rgbMode_{true}, hardwareAccelerated_{false}, loop_{false}, forceYv12_{false};
  std::atomic<int> timeout_{30};
  std::atomic<int> FAudioDevice{-1};
  std::atomic<TAVAudioChannel> FAudioChannel{TAVAudioChannel::Stero};
  std::atomic<int64_t> startTime_{kNoTime}, endTime_{kNoTime};
  std::atomic<TAVSeekMode> seekMode_{TAVSeekMode::smKeyFrame};
  std::atomic<TAVSeekPositionMode> seekPositionMode_{TAVSeekPositionMode::spDefault};
  QStringList FAudioDevices;

  // Views and the cover image, under FMutex.
  mutable std::mutex FMutex;
  std::vector<IAVView*> FViewList;
  TAVBitmap coverImage_;

  // State of the medium.
  QString FMovie;
  bool FInitPaused = false;
  bool FBlockOpen = true;
  std::atomic<bool> FClosed{true};
  std::atomic<bool> FAbortRequest{false};
  std::atomic<bool> playing_{false};
  std::atomic<bool> FPaused{false};
  std::atomic<int> FReadPauseReturn{0};
  // A step's parts still to show: the sound's and the picture's.
  static constexpr int kStepAudio = 1;
  static constexpr int kStepVideo = 2;
  std::atomic<int> FStep{0};
  std::atomic<bool> FPlaybackFinished{false};
  std::atomic<bool> FSeekReq{false};
  std::atomic<int64_t> FSeekPos{0}, FSeekRel{0};
  std::atomic<double> FSavedPosition{0};
  std::atomic<bool> FVideoStreamChanged{false}, FAudioStreamChanged{false}, FSubtitleStreamChanged{false};
  std::atomic<bool> FVideoFiltersChanged{false}, FAudioFiltersChanged{false};
  std::atomic<bool> FTimeouted{false};
  std::atomic<int64_t> FReadTime{0};
  bool FIsRealTime = false;
  std::atomic<double> duration_{0};
  std::atomic<bool> infinite_{false};
  std::atomic<int> videoIndex_{-1}, audioIndex_{-1}, subtitleIndex_{-1};
  std::atomic<int> videoWidth_{0}, videoHeight_{0};
  std::atomic<int> frameRateNum_{0}, frameRateDen_{1};
  std::atomic<int> sarNum_{0}, sarDen_{1};
  std::atomic<int> decoderPixelFormat_{-1};
  std::atomic<int> droppedFrames_{0};
  std::atomic<int> refreshPasses_{0};

  // FFmpeg objects of the open medium.
  AVFormatContext* FIc = nullptr;
  const AVInputFormat* FFormat = nullptr;
  AVDictionary* format_opts = nullptr;
  AVDictionary* codec_opts = nullptr;
  const AVCodec* FVideoDecoder = nullptr;
  std::atomic<int> FHWFormat{-1};
  AVBufferRef* hw_device_ctx = nullptr;
  ff::TFramePtr sw_frame;
  AVStream* FVideoStream = nullptr;
  AVStream* FAudioStream = nullptr;
  AVStream* FSubtitleStream = nullptr;
  std::atomic<bool> hasVideoStream_{false}, hasAudioStream_{false}, hasSubtitleStream_{false};
  AVFilterGraph* video_graph = nullptr;
  AVFilterContext* filt_src = nullptr;
  AVFilterContext* filt_out = nullptr;
  AVFilterGraph* agraph = nullptr;
  AVFilterContext* in_audio_filter = nullptr;
  AVFilterContext* out_audio_filter = nullptr;
  TAudioParams audio_filter_src;
  std::atomic<bool> queue_attachments_req{false};
  double max_frame_duration = 10.0;
  mutable std::mutex streamsMutex_;  // the stream lists and metadata
  TStreamList FVideoIdxList, FAudioIdxList, FSubtitleIdxList;
  QStringList metadatas_;

  // Queues, decoders, clocks.
  ff::TPacketPtr FEofPkt;
  std::unique_ptr<TAVPacketQueue> FVideoQ, FAudioQ, FSubtitleQ;
  std::unique_ptr<TFrameQueue> pictq, sampq, subpq;
  std::unique_ptr<TDecoder> viddec, auddec, subdec;
  TClock audclk, vidclk, extclk;
  std::mutex continueMutex_;
  std::condition_variable continue_read_thread;

  // Timing of the refresh thread, under syncMutex_.
  std::mutex syncMutex_;
  double frame_timer = 0;
  double frame_last_filter_delay = 0;  // video thread only
  // How the video filters move a decoded frame's time to the time it is
  // shown at (a speed filter stretches it): the last frame through the
  // graph, before and after it, and the stretch between the last two. Video
  // thread only; unknown after each graph build.
  double graphInPts_ = NAN, graphOutPts_ = NAN, graphStretch_ = NAN;
  // The video filter graphs built after a change of the filters (video
  // thread), and the one whose pictures' times the clocks read (set by the
  // refresh thread): a new filter may show the pictures on a time line of
  // its own.
  int videoGraph_ = 0;
  std::atomic<int> clockGraph_{0};
  std::atomic<int> FFrameNumber{0};    // display calls
  std::atomic<int64_t> FFPSTime{0};
  std::atomic<double> FFps{0};
  bool displayErrorLogged_ = false;

  // Sound, read by the feed under the mixer mutex.
  uint8_t chunk_buffer[1024] = {};
  void* chunk_movie = nullptr;  // Mix_Chunk
  std::atomic<int> mix_movie_channel{-1};
  int deviceGeneration_ = 0;
  TAudioParams audio_tgt;
  TAudioParams audio_src;
  SwrContext* FSwrCtx = nullptr;
  uint8_t* FAudioBuf1 = nullptr;
  unsigned audio_buf1_size = 0;
  const uint8_t* FAudioBuf = nullptr;
  uint8_t FSilenceBuf[1024] = {};
  int FAudioBufSize = 0;
  int audio_buf_index = 0;
  std::atomic<int> audio_write_buf_size{0};
  int FAudioHWBufSize = 0;
  std::atomic<int64_t> FAudioCallbackTime{0};
  double audio_clock = NAN;
  int audio_clock_serial = -1;
  double audio_diff_cum = 0;
  double audio_diff_avg_coef = 0;
  double audio_diff_threshold = 0;
  int audio_diff_avg_count = 0;

  // Threads. A close from inside a hand-over of the open or the refresh
  // thread cannot wait for that thread (it waits for the hand-over): the
  // thread is retired, leaves by itself (its open's generation is over) and
  // is joined later.
  enum { kNoHandOver = 0, kOpenHandOver = 1, kRefreshHandOver = 2 };
  std::unique_ptr<TWorkerThread> FOpenThread = std::make_unique<TWorkerThread>();
  std::unique_ptr<TWorkerThread> FReadThread = std::make_unique<TWorkerThread>();
  std::unique_ptr<TWorkerThread> FRefreshThread = std::make_unique<TWorkerThread>();
  std::vector<std::unique_ptr<TWorkerThread>> retired_;
  std::atomic<int> runningHandOver_{kNoHandOver};  // set on the main thread
  std::atomic<int> generation_{0};
  std::atomic<bool> opening_{false};
  void joinRetired();

  // Timers and the hand-overs that may outlive the player.
  TSystemCritical keepAwake_;
  QTimer* keepAwakeTimer_ = nullptr;
  std::shared_ptr<TFFPlayer*> alive_;
};
