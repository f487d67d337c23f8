#include "media/media_duration.h"

#include "media/engine/media_engine.h"

#include <QFile>

#include <stdexcept>

#include <taglib/fileref.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>


int TMediaDuration::mpegSeconds(const QString& file) {
  const QByteArray path = QFile::encodeName(file);
  TagLib::FileRef ref(path.constData(), true, TagLib::AudioProperties::Accurate);
  if (ref.isNull() || !ref.audioProperties()) return 0;
  return ref.audioProperties()->lengthInSeconds();
}

double TMediaDuration::probeSeconds(const QString& file) { return mediaEngine().probeSeconds(file); }

std::optional<QString> TMediaDuration::bpmFrame(const QString& file) {
  const QByteArray path = QFile::encodeName(file);
  TagLib::MPEG::File mpeg(path.constData(), false);
  if (!mpeg.isValid()) throw std::runtime_error("not an MPEG file");
  TagLib::ID3v2::Tag* tag = mpeg.ID3v2Tag(false);
  if (!tag) return std::nullopt;
  const TagLib::ID3v2::FrameList& frames = tag->frameListMap()["TBPM"];
  if (frames.isEmpty()) return std::nullopt;
  return QString::fromStdString(frames.front()->toString().to8Bit(true));
}
