#pragma once
// The media player component: one instance plays one file or network
// address at a time through FFmpeg, decodes on its own threads, sends its
// sound to the shared SDL2_mixer output and hands its pictures to the video
// views registered with it.
//
// This is the player's whole public face; the FFmpeg implementation behind
// it (TFFPlayer) is made by createAVPlayer (media_engine.h), so the engine
// can later be a module the program loads on first use without the callers
// changing.
//
// Threads: the operations run on the main thread (a blocking open and the
// close may also run on a worker). The events OnStart, OnConnectionError,
// OnPlaybackFinished and OnVideoDisplay and every view call run on the main
// thread; OnSubtitle on the refresh thread, OnLog on whichever thread FFmpeg
// logs from, OnAudioBuffer on the mixer's audio thread. Set the events
// before opening. Destroy a player on the main thread.
//
// Units: positions and durations in seconds, StartTime and EndTime in
// microseconds (kNoTime = unset).
//
// Nothing here is of FFmpeg or SDL: pictures reach the views as TAVPicture
// (video_view.h), so the program compiles without their headers.

#include "media/engine/video_view.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

enum class TAVLogLevel { llPanic, llFatal, llError, llWarning, llInfo, llVerbose, llDebug };
enum class TAVClock { clAudio, clVideo, clExternal };
enum class TAVAudioChannel { Stero, Left, Right };
enum class TAVSeekMode { smKeyFrame, smAnyFrame };
enum class TAVSeekPositionMode { spDefault, spForwardRequest, spBackwardRequest };

// The FFmpeg level of a log level: 0, 8, 16, 24, 32, 40, 48.
inline int avLevelOf(TAVLogLevel level) { return int(level) * 8; }

struct TAVStreamProperties {
  QStringList Metas;  // "key=value", filled when FFmpeg has a decoder for the stream
  QString CodecName;
};

class TAVPlayer {
public:
  static constexpr int64_t kNoTime = INT64_MIN;  // FFmpeg's no-timestamp value

  using TNotifyEvent = std::function<void(TAVPlayer& sender)>;
  using TAVLogEvent = std::function<void(TAVPlayer& sender, TAVLogLevel level, const QString& log)>;
  using TAVErrorEvent = std::function<void(TAVPlayer& sender, const QString& error)>;
  using TAVOnAudioBufferEvent = std::function<void(TAVPlayer& sender, const uint8_t* data, int size)>;
  using TVideoDisplayEvent = std::function<void(TAVPlayer& sender, const TAVPicture& picture)>;
  using TOnSubtitleEvent = std::function<void(TAVPlayer& sender, const QString& text, const QString& ass)>;

  virtual ~TAVPlayer() = default;

  TNotifyEvent OnPlaybackFinished;
  TNotifyEvent OnStart;
  // Without a handler the lines go to the program's log with the player's name.
  TAVLogEvent OnLog;
  TAVErrorEvent OnConnectionError;
  TAVOnAudioBufferEvent OnAudioBuffer;
  TVideoDisplayEvent OnVideoDisplay;
  TOnSubtitleEvent OnSubtitle;

  // The name log lines carry.
  virtual QString name() const = 0;

  // Published properties (defaults in brackets).
  virtual QString InputFormat() const = 0;  // [empty: probe]
  virtual void setInputFormat(const QString& value) = 0;
  virtual int ThreadCount() const = 0;  // [1]
  virtual void setThreadCount(int value) = 0;
  virtual QString VideoFilters() const = 0;  // [empty]; a change applies from the next frame
  virtual void setVideoFilters(const QString& value) = 0;
  virtual QString AudioFilters() const = 0;
  virtual void setAudioFilters(const QString& value) = 0;
  virtual bool FrameDrop() const = 0;  // [true]
  virtual void setFrameDrop(bool value) = 0;
  virtual double Volume() const = 0;  // [1.0], kept within 0..1
  virtual void setVolume(double value) = 0;
  virtual TAVLogLevel LogLevel() const = 0;  // [llWarning]
  virtual void setLogLevel(TAVLogLevel value) = 0;
  virtual QStringList Options() const = 0;  // "name=value" lines for FFmpeg
  virtual void setOptions(const QStringList& value) = 0;
  virtual TAVBitmap CoverImage() const = 0;  // shown for sound-only media
  virtual void setCoverImage(const TAVBitmap& value) = 0;
  virtual TAVClock ClockType() const = 0;  // [clAudio]
  virtual void setClockType(TAVClock value) = 0;
  virtual bool DisableVideo() const = 0;
  virtual void setDisableVideo(bool value) = 0;
  virtual bool DisableAudio() const = 0;
  virtual void setDisableAudio(bool value) = 0;
  virtual bool DisableSubtitle() const = 0;
  virtual void setDisableSubtitle(bool value) = 0;
  virtual bool RGBMode() const = 0;  // [true]: BGRA pictures, else YUV 4:2:0
  virtual void setRGBMode(bool value) = 0;
  virtual bool HardwareAccelerated() const = 0;  // applies from the next opening
  virtual void setHardwareAccelerated(bool value) = 0;
  virtual bool Loop() const = 0;
  virtual void setLoop(bool value) = 0;
  virtual int Timeout() const = 0;  // [30] seconds an open or read may block
  virtual void setTimeout(int value) = 0;
  virtual QString VideoDecoderName() const = 0;
  virtual void setVideoDecoderName(const QString& value) = 0;
  virtual bool ForceYv12() const = 0;  // stored only
  virtual void setForceYv12(bool value) = 0;
  virtual int AudioDevice() const = 0;  // [-1: the system's default]
  virtual void setAudioDevice(int value) = 0;
  virtual TAVAudioChannel AudioChannel() const = 0;
  virtual void setAudioChannel(TAVAudioChannel value) = 0;

  // Public properties.
  virtual double Duration() const = 0;
  virtual double Position() const = 0;
  virtual void setPosition(double seconds) = 0;
  virtual bool Paused() const = 0;
  virtual bool Playing() const = 0;
  virtual int VideoWidth() const = 0;
  virtual int VideoHeight() const = 0;
  virtual TAVRatio VideoFrameRate() const = 0;
  virtual int VideoStreamCount() const = 0;
  virtual int AudioStreamCount() const = 0;
  virtual int SubtitleStreamCount() const = 0;
  virtual int VideoStreamIndex() const = 0;
  virtual void setVideoStreamIndex(int value) = 0;
  virtual int AudioStreamIndex() const = 0;
  virtual void setAudioStreamIndex(int value) = 0;
  virtual int SubtitleStreamIndex() const = 0;
  virtual void setSubtitleStreamIndex(int value) = 0;
  virtual std::vector<TAVStreamProperties> VideoStreamProperties() const = 0;
  virtual std::vector<TAVStreamProperties> AudioStreamProperties() const = 0;
  virtual std::vector<TAVStreamProperties> SubtitleStreamProperties() const = 0;
  virtual QStringList Metadatas() const = 0;
  virtual int64_t StartTime() const = 0;
  virtual void setStartTime(int64_t microseconds) = 0;
  virtual int64_t EndTime() const = 0;
  virtual void setEndTime(int64_t microseconds) = 0;
  virtual TAVSeekMode SeekMode() const = 0;
  virtual void setSeekMode(TAVSeekMode value) = 0;
  virtual TAVSeekPositionMode SeekPositionMode() const = 0;
  virtual void setSeekPositionMode(TAVSeekPositionMode value) = 0;
  virtual bool Infinite() const = 0;
  virtual bool FilterChanged() const = 0;
  virtual double FPS() const = 0;
  virtual bool IsStreamed() const = 0;
  virtual int ProgramCount() const = 0;
  virtual QStringList AudioDevices() const = 0;
  virtual TAVRatio SAR() const = 0;
  // The pixel format the video decoder delivers (an AVPixelFormat; -1 before
  // the first picture); the views read it on the main thread.
  virtual int DecoderPixelFormat() const = 0;
  virtual int64_t AudioCallbackTime() const = 0;
  virtual int AudioWriteBufSize() const = 0;
  // The last FFmpeg error line or open failure.
  virtual QString LastErrorMessage() const = 0;

  // Operations.
  // Opens media; with block on the calling thread (failures raise EAVError
  // "Failed to open the file:..."), else on the open thread (failures reach
  // OnConnectionError). A paused open shows the first picture and pauses.
  virtual void OpenMovie(const QString& movie, bool paused, bool block) = 0;
  virtual void CloseMovie(bool forceWait) = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void StepForward() = 0;
  virtual void SetProgramIndex(int value) = 0;
  virtual QString GetProgramName(int index) const = 0;
  virtual void* GetProtocol() const = 0;
  virtual QString GetShoutcastMeta() const = 0;
  virtual QString GetShoutcastMetaHeader() const = 0;
  virtual void RegisterView(IAVView* view) = 0;
  virtual void UnRegisterView(IAVView* view) = 0;
  // Copies a BGRA picture into surface, sized to the picture; raises
  // "TAVView only support RGB Mode" outside RGB mode.
  virtual void DrawVideo(TAVBitmap& surface, const TAVPicture& picture) const = 0;
  // Closes the shared sound device at once (the output device changes).
  virtual void FreeAVPlayer() = 0;
};
