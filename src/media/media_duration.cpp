/*
 * Passes the three file queries straight to mediaEngine() without caching or catching, so the
 * engine's exceptions reach the caller.
 */
#include "media/media_duration.h"

#include "media/engine/media_engine.h"

int TMediaDuration::mpegSeconds(const QString& file) { return mediaEngine().mpegSeconds(file); }

double TMediaDuration::probeSeconds(const QString& file) { return mediaEngine().probeSeconds(file); }

std::optional<QString> TMediaDuration::bpmFrame(const QString& file) {
  return mediaEngine().bpmFrame(file);
}
