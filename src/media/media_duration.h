#pragma once
// Durations of media files without playing them: the whole-second playing
// time of MP3 and WAV files from their frames (TagLib), and a container
// probe through libavformat that reads headers only and decodes nothing.
// Both are the media engine's (TagLib, like FFmpeg, comes with the media
// module: without it a file counts as unmeasured and the probe fails with
// the module's reason). Both are safe on any thread.

#include <QString>

#include <optional>

class TMediaDuration {
public:
  TMediaDuration() = delete;
  // Whole seconds of an MP3 or WAV file; 0 when unknown.
  static int mpegSeconds(const QString& file);
  // Seconds the container states; 0 when it states none. Throws
  // std::runtime_error when the file cannot be opened.
  static double probeSeconds(const QString& file);
  // The ID3v2 "TBPM" frame of an MP3 file, nullopt when there is none.
  static std::optional<QString> bpmFrame(const QString& file);
};
