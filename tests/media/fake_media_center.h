/*
 * Simulates a video player and an image player by arithmetic on a clock that the test owns. Each
 * keeps a position and the clock reading of its last start, and the current time is worked out on
 * demand from the two while its playing flag is set. Stopping folds the elapsed time into the
 * position. Many of the calls also append a line to calls, so that a test can check their order,
 * and the shared view is reduced to a number and a visible flag.
 */
#pragma once
// A media center for the playback and panel tests: its players move with
// the test's clock, and it records what it is asked.

#include "media/media_center_port.h"

#include <QStringList>

#include <vector>

// A media center whose players move with the test's clock.
class TFakeMediaCenter : public IMediaCenter {
public:
  explicit TFakeMediaCenter(const qint64& now) : now(now) {}
  // A reference, not a copy: the test advances its own variable and both players move. That
  // variable must outlive this object.
  const qint64& now;
  QStringList calls;
  QString videoFile, imageFile;
  bool videoPlaying = false, imagePlaying = false;
  int64_t videoPos = 0, imagePos = 0;  // 100 ns at the last start or stop
  qint64 videoSince = 0, imageSince = 0;
  // While set, the image time stays at imagePos although imagePlaying remains true, like a player
  // that has stalled.
  bool imageFrozen = false;
  double volume = 1;
  // Keeps each value in the order it was set, while volume holds just the last one.
  std::vector<double> volumes;
  int view = 0;  // 0 none, 1 player 1, 2 player 2
  bool viewVisible = false;

  // The clock counts milliseconds and positions count 100 ns, hence the factor 10'000. Started at
  // clock 5'000 from position 0, a clock of 6'500 gives 15'000'000, which is 1.5 s.
  int64_t videoNow() const { return videoPos + (videoPlaying ? (now - videoSince) * 10'000 : 0); }
  int64_t imageNow() const {
    return imagePos + (imagePlaying && !imageFrozen ? (now - imageSince) * 10'000 : 0);
  }

  int videoPlayerState() const override { return 1; }
  int imagePlayerState() const override { return 1; }
  int checkForPlayerVideo() override { return 1; }
  int checkForPlayerImage() override { return 1; }
  bool useFFMPEGAudio() const override { return false; }
  void setVideoFileWithStart(const QString& file, int64_t start) override {
    videoFile = file;
    videoPos = start;
    // The start is written in seconds, so 25'000'000 is recorded as 2.5.
    calls << "setVideoFileWithStart " + file + " " + QString::number(start / 10'000'000.0);
  }
  void clearVideoFile() override { videoFile.clear(); }
  QString getVideoFile() const override { return videoFile; }
  void playVideo() override {
    videoSince = now;
    videoPlaying = true;
    calls << "playVideo";
  }
  void stopVideoPlaying() override {
    // Must come before the flag is cleared; afterwards videoNow would return the old videoPos and
    // the time played would be lost.
    videoPos = videoNow();
    videoPlaying = false;
    calls << "stopVideoPlaying";
  }
  bool isVideoPlaying() const override { return videoPlaying; }
  void setVideoCurrentTime(int64_t time) override {
    videoPos = time;
    // Starts the count afresh, or the time played before the seek would be added to the new
    // position.
    videoSince = now;
    calls << "setVideoCurrentTime " + QString::number(time / 10'000'000.0);
  }
  int64_t getVideoCurrentTime() const override { return videoNow(); }
  int64_t getVideoCurrentTimeX() const override { return videoNow(); }
  int64_t getVideoDuration() const override { return 0; }
  void setVideoVolume(double value) override {
    volume = value;
    volumes.push_back(value);
  }
  double getVolume() const override { return volume; }
  QString getVideoStateStrX() const override { return videoPlaying ? "PLAY" : "PAUSED"; }
  void setImageFile(const QString& file) override {
    imageFile = file;
    calls << "setImageFile " + file;
  }
  void clearImageFile() override { imageFile.clear(); }
  QString getImageFile() const override { return imageFile; }
  bool imageFileSet() const override { return !imageFile.isEmpty(); }
  void playImage() override {
    imageSince = now;
    imagePlaying = true;
    calls << "playImage";
  }
  void stopImagePlaying() override {
    imagePos = imageNow();
    imagePlaying = false;
    calls << "stopImagePlaying";
  }
  bool isImagePlaying() const override { return imagePlaying; }
  void setImageCurrentTime(int64_t time) override {
    imagePos = time;
    calls << "setImageCurrentTime";
  }
  // Moves the position like setImageCurrentTime but leaves no line in calls.
  void setImageCurrentTimeBefore(int64_t time) override { imagePos = time; }
  int64_t getImageCurrentTime() const override { return imageNow(); }
  int64_t getImageCurrentTimeX() const override { return imageNow(); }
  double getImageCurrentPos() const override { return imageNow() / 1e7; }
  int64_t getImageDuration() const override { return 0; }
  void muteImage() override {}
  void changeSpeedForImage(double) override {}
  void resetSpeedForImage() override {}
  double getImageSpeed() const override { return 1; }
  void setMediaControlMediaVideo() override { view = 1; }
  void setMediaControlMediaImage() override { view = 2; }
  void resetMediaControlMedia() override { view = 0; }
  bool isMediaControlMediaVideo() const override { return view == 1; }
  bool isMediaControlMediaImage() const override { return view == 2; }
  void showMediaControl() override { viewVisible = true; }
  void showMediaControlX() override { viewVisible = true; }
  void hideMediaControl() override { viewVisible = false; }
  void invisibleMediaControl() override { viewVisible = false; }
  void resize(double, double, double) override {}
  void logSizeAndPos() const override {}
  bool onSecondScreen = false;
  bool videoOnSecondScreen() const override { return onSecondScreen; }
  void setVideoOnSecondScreen(bool on) override { onSecondScreen = on; }
};

