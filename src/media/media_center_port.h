#pragma once
// What the playlist playback and the video panel use of the media center:
// player 1 plays playlist 1 (music and videos with sound, music files
// possibly through the platform player), player 2 the route or picture
// video of playlist 2 without sound; both share one video view. Times in
// 100-ns units, except the raw positions in seconds. File names may end in
// the marker ".###", which the center strips before opening. Main thread.

#include <QString>

#include <cmath>
#include <cstdint>

// Rounds halves to the even neighbour, as every rounding of media times does.
inline int64_t roundMediaTime(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

class IMediaCenter {
public:
  virtual ~IMediaCenter() = default;
  // Player states: 0 not created, 1 ready, 2 being created or failed.
  virtual int videoPlayerState() const = 0;
  virtual int imagePlayerState() const = 0;
  virtual int checkForPlayerVideo() = 0;
  virtual int checkForPlayerImage() = 0;
  virtual bool useFFMPEGAudio() const = 0;

  virtual void setVideoFileWithStart(const QString& file, int64_t start) = 0;
  virtual void clearVideoFile() = 0;
  virtual QString getVideoFile() const = 0;
  virtual void playVideo() = 0;
  virtual void stopVideoPlaying() = 0;
  virtual bool isVideoPlaying() const = 0;
  virtual void setVideoCurrentTime(int64_t time) = 0;
  virtual int64_t getVideoCurrentTime() const = 0;
  virtual int64_t getVideoCurrentTimeX() const = 0;
  virtual int64_t getVideoDuration() const = 0;
  virtual void setVideoVolume(double volume) = 0;
  virtual double getVolume() const = 0;
  virtual QString getVideoStateStrX() const = 0;

  virtual void setImageFile(const QString& file) = 0;
  virtual void clearImageFile() = 0;
  virtual QString getImageFile() const = 0;
  virtual bool imageFileSet() const = 0;
  virtual void playImage() = 0;
  virtual void stopImagePlaying() = 0;
  virtual bool isImagePlaying() const = 0;
  virtual void setImageCurrentTime(int64_t time) = 0;
  virtual void setImageCurrentTimeBefore(int64_t time) = 0;
  virtual int64_t getImageCurrentTime() const = 0;
  virtual int64_t getImageCurrentTimeX() const = 0;
  virtual double getImageCurrentPos() const = 0;
  virtual int64_t getImageDuration() const = 0;
  virtual void muteImage() = 0;
  virtual void changeSpeedForImage(double ratio) = 0;
  virtual void resetSpeedForImage() = 0;
  virtual double getImageSpeed() const = 0;

  virtual void setMediaControlMediaVideo() = 0;
  virtual void setMediaControlMediaImage() = 0;
  virtual void resetMediaControlMedia() = 0;
  virtual bool isMediaControlMediaVideo() const = 0;
  virtual bool isMediaControlMediaImage() const = 0;
  virtual void showMediaControl() = 0;
  virtual void showMediaControlX() = 0;
  virtual void hideMediaControl() = 0;
  virtual void invisibleMediaControl() = 0;
  virtual void resize(double width, double height, double scale) = 0;
  virtual void logSizeAndPos() const = 0;
  virtual bool videoOnSecondScreen() const = 0;
  virtual void setVideoOnSecondScreen(bool on) = 0;
};
