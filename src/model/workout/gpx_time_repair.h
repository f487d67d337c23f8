#pragma once
// Closes the stops in a recorded GPX track's time line, so that a track
// recorded with pauses plays back without standing still. The result is a
// new file beside the old one; the original is never overwritten.

#include <QString>

class TGPXTimeRepair {
public:
  TGPXTimeRepair() = delete;

  // Reads filename (".gpx", or the first entry of a ".zip"), turns every gap
  // of 31 s or more between separate <time> lines of the track into one
  // second, and writes the result. Returns the name written. Raises
  // EFileError or EConvertError; nothing is written then.
  static QString addElevationsToGPXFile(const QString& filename);

  // The name the repaired track is written to: "track.gpx" gives
  // "track_01.gpx", "track_07.gpx" gives "track_08.gpx", "track.gpx.zip"
  // gives "track.gpx" unless that file exists; numbers taken by existing
  // files are passed over.
  static QString outputName(const QString& filename);
};
