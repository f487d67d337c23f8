/*
 * Implements the player interface on plain public fields, with no decoder, thread or clock behind
 * them. A test writes the fields to pose a state, runs the code under test, then compares the
 * fields and the list of calls. Opening, closing, playing, pausing, seeking and setting video
 * filters add to that list; other setters at most store their value. Nothing changes by itself:
 * position doesn't advance, and a movie goes on "playing" until CloseMovie() or the test says
 * otherwise.
 */
#pragma once
// A player that plays nothing: it keeps what it is told and records its
// operations, so the media center's rules run without FFmpeg or sound.

#include "media/engine/av_player.h"

#include <QStringList>

// No lock guards the fields, so the code under test and the test itself should use one object from
// the same thread.
class TFakeAVPlayer : public TAVPlayer {
public:
  explicit TFakeAVPlayer(QString name) : name_(std::move(name)) {}
  QString name_;
  // One entry per operation, oldest first: its name, then a space and the argument if one is
  // recorded, as in "OpenMovie a.mp4". Nothing here empties the list, so a test that wants only
  // later calls clears it first.
  QStringList calls;
  // opened keeps the last movie's name even after CloseMovie(); use playing to tell whether one is
  // open.
  QString opened, videoFilters;
  QStringList options;
  // duration has no setter in this class, so a test assigns it directly, as it does videoWidth and
  // videoHeight.
  double duration = 0, position = 0, volume = 1;
  bool paused = false, playing = false, disableAudio = false, hw = false;
  int audioDevice = -1, threads = 1, videoWidth = 0, videoHeight = 0;
  // Stays kNoTime until setStartTime() is called, so a test can tell "never set" from a start at
  // 0.
  int64_t startTime = kNoTime;

  QString name() const override { return name_; }
  QString InputFormat() const override { return {}; }
  // Drops the value, and InputFormat() stays empty. The other setters with empty bodies work
  // alike, so code that reads such a setting back sees the fixed default.
  void setInputFormat(const QString&) override {  }
  int ThreadCount() const override { return threads; }
  void setThreadCount(int value) override { threads = value; }
  QString VideoFilters() const override { return videoFilters; }
  // Records a call even when the value is unchanged. An empty filter gives "setVideoFilters " with
  // the space at the end, which a comparison has to include.
  void setVideoFilters(const QString& value) override { videoFilters = value; calls << "setVideoFilters " + value; }
  QString AudioFilters() const override { return {}; }
  void setAudioFilters(const QString&) override {  }
  bool FrameDrop() const override { return false; }
  void setFrameDrop(bool) override {  }
  double Volume() const override { return volume; }
  // Stored without clamping and not recorded; a test checks the volume field.
  void setVolume(double value) override { volume = value; }
  TAVLogLevel LogLevel() const override { return {}; }
  void setLogLevel(TAVLogLevel) override {  }
  QStringList Options() const override { return options; }
  void setOptions(const QStringList& value) override { options = value; }
  TAVBitmap CoverImage() const override { return {}; }
  void setCoverImage(const TAVBitmap&) override {  }
  TAVClock ClockType() const override { return {}; }
  void setClockType(TAVClock) override {  }
  bool DisableVideo() const override { return false; }
  void setDisableVideo(bool) override {  }
  bool DisableAudio() const override { return disableAudio; }
  void setDisableAudio(bool value) override { disableAudio = value; }
  bool DisableSubtitle() const override { return false; }
  void setDisableSubtitle(bool) override {  }
  bool RGBMode() const override { return false; }
  void setRGBMode(bool) override {  }
  bool HardwareAccelerated() const override { return hw; }
  void setHardwareAccelerated(bool value) override { hw = value; }
  bool Loop() const override { return false; }
  void setLoop(bool) override {  }
  int Timeout() const override { return 0; }
  void setTimeout(int) override {  }
  QString VideoDecoderName() const override { return {}; }
  void setVideoDecoderName(const QString&) override {  }
  bool ForceYv12() const override { return false; }
  void setForceYv12(bool) override {  }
  int AudioDevice() const override { return audioDevice; }
  void setAudioDevice(int value) override { audioDevice = value; }
  TAVAudioChannel AudioChannel() const override { return {}; }
  void setAudioChannel(TAVAudioChannel) override {  }
  double Duration() const override { return duration; }
  double Position() const override { return position; }
  // Takes effect at once and without limits, so a negative position or one past duration is kept.
  // The text has six significant digits: 1234.5678 is recorded as "setPosition 1234.57", while
  // position keeps the full value.
  void setPosition(double seconds) override { position = seconds; calls << QString("setPosition %1").arg(seconds); }
  // Independent of Playing(): a movie opened paused reports true for both.
  bool Paused() const override { return paused; }
  bool Playing() const override { return playing; }
  int VideoWidth() const override { return videoWidth; }
  int VideoHeight() const override { return videoHeight; }
  TAVRatio VideoFrameRate() const override { return {}; }
  // Stays 0 even when a test sets videoWidth and videoHeight, so the stream counts can't stand for
  // an open movie here.
  int VideoStreamCount() const override { return 0; }
  int AudioStreamCount() const override { return 0; }
  int SubtitleStreamCount() const override { return 0; }
  int VideoStreamIndex() const override { return 0; }
  void setVideoStreamIndex(int) override {  }
  int AudioStreamIndex() const override { return 0; }
  void setAudioStreamIndex(int) override {  }
  int SubtitleStreamIndex() const override { return 0; }
  void setSubtitleStreamIndex(int) override {  }
  std::vector<TAVStreamProperties> VideoStreamProperties() const override { return {}; }
  std::vector<TAVStreamProperties> AudioStreamProperties() const override { return {}; }
  std::vector<TAVStreamProperties> SubtitleStreamProperties() const override { return {}; }
  QStringList Metadatas() const override { return {}; }
  int64_t StartTime() const override { return startTime; }
  void setStartTime(int64_t microseconds) override { startTime = microseconds; }
  int64_t EndTime() const override { return 0; }
  void setEndTime(int64_t) override {  }
  TAVSeekMode SeekMode() const override { return {}; }
  void setSeekMode(TAVSeekMode) override {  }
  TAVSeekPositionMode SeekPositionMode() const override { return {}; }
  void setSeekPositionMode(TAVSeekPositionMode) override {  }
  bool Infinite() const override { return false; }
  bool FilterChanged() const override { return false; }
  double FPS() const override { return 0; }
  bool IsStreamed() const override { return false; }
  int ProgramCount() const override { return 0; }
  QStringList AudioDevices() const override { return {}; }
  TAVRatio SAR() const override { return {}; }
  int DecoderPixelFormat() const override { return 0; }
  int64_t AudioCallbackTime() const override { return 0; }
  int AudioWriteBufSize() const override { return 0; }
  QString LastErrorMessage() const override { return {}; }
  // Succeeds for any name and returns at once whatever block says. The parameter hides the field,
  // hence this->paused. The paused flag isn't part of the recorded text, and position keeps its
  // old value, so a test that needs 0 sets it.
  void OpenMovie(const QString& movie, bool paused, bool block) override { opened = movie; playing = true; this->paused = paused; calls << "OpenMovie " + movie; (void)block; }
  // Recorded even when nothing is open; paused, position and opened are left as they were.
  void CloseMovie(bool forceWait) override { playing = false; calls << "CloseMovie"; (void)forceWait; }
  // Only lifts the pause. Without an OpenMovie() before it, Playing() stays false.
  void Play() override { paused = false; calls << "Play"; }
  // Sets the pause and doesn't toggle it: two calls leave it paused and record two entries.
  void Pause() override { paused = true; calls << "Pause"; }
  // Leaves no trace in calls or position, so a test can't see a step through this class.
  void StepForward() override {  }
  void SetProgramIndex(int) override {  }
  QString GetProgramName(int) const override { return {}; }
  void* GetProtocol() const override { return nullptr; }
  QString GetShoutcastMeta() const override { return {}; }
  QString GetShoutcastMetaHeader() const override { return {}; }
  // The view isn't kept, so it never receives a picture from this player and may be destroyed
  // without unregistering.
  void RegisterView(IAVView*) override {  }
  void UnRegisterView(IAVView*) override {  }
  void DrawVideo(TAVBitmap&, const TAVPicture&) const override {  }
  // Doesn't delete the object, so a test can still read calls afterwards; its lifetime stays with
  // whoever created it.
  void FreeAVPlayer() override {  }
};
