#include "model/workout/rlv_content.h"

#include "foundation/convert_error.h"
#include "foundation/format_settings.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/workout/route_math.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

int wholeAttr(const QString& line, const QString& name) {
  return TStringUtils::strToInt(TStringUtils::getXMLAttr(line, name));
}

double decimalAttr(const QString& line, const QString& name) {
  return routeNumber(TStringUtils::getXMLAttr(line, name));
}

QString languageText(const QString& line, const QString& language) {
  return TStringUtils::fixXMLContent(TStringUtils::getXMLLangAttr(line, language));
}

// The last position's time, beyond every mapping: the film's end. Mapped
// times count from the video's frame 0 and the end from the ride's first
// frame, so a film that starts later may have mapped a point after that end;
// the route keeps going forward and ends there.
TDateTime endOfFilm(TDateTime startTime, double videoMs, const TGPXRawList& target) {
  const TDateTime end = addMs(startTime, std::nearbyint(videoMs));
  const TGPXRawData* last = target.last();
  return last && last->time > end ? last->time : end;
}

bool samePlace(const TRLVPosition& a, const TRLVPosition& b) {
  return a.distance == b.distance && a.lat == b.lat && a.lon == b.lon;
}

}  // namespace

std::unique_ptr<TRLVContent> TRLVContent::create(const QStringList& xml, const QString& language,
                                                 TGPXRawList& gpxRawDataList) {
  auto content = std::make_unique<TRLVContent>();
  if (xml.size() < 2 || xml[1] != QStringLiteral("<kwt>")) return content;
  mlog::info(QStringLiteral("Read RealVideo-XML"));
  const QString lang = language.toLower();
  for (qsizetype i = 2; i < xml.size(); ++i) content->parseLine(xml[i], lang);
  mlog::info(QStringLiteral("Readed RealVideo-XML"));
  for (const auto& position : content->positionList) {
    content->minLat = std::min(content->minLat, position->lat);
    content->maxLat = std::max(content->maxLat, position->lat);
    content->minLon = std::min(content->minLon, position->lon);
    content->maxLon = std::max(content->maxLon, position->lon);
  }
  if (!content->positionList.empty()) {
    content->checkTiming();
    content->appendPoints(gpxRawDataList);
  }
  return content;
}

void TRLVContent::parseLine(const QString& line, const QString& language) {
  if (line.contains(QLatin1String("<video-file-path>"))) {
    videoFilePath = TStringUtils::getXMLValue(line);
  } else if (line.contains(QLatin1String("<title "))) {
    title = languageText(line, language);
  } else if (line.contains(QLatin1String("<description1 "))) {
    description = languageText(line, language);
  } else if (line.contains(QLatin1String("<framerate>"))) {
    frameRate = routeNumber(TStringUtils::getXMLValue(line));
  } else if (line.contains(QLatin1String("<start-frame>"))) {
    startFrame = TStringUtils::strToInt(TStringUtils::getXMLValue(line));
  } else if (line.contains(QLatin1String("<end-frame>"))) {
    endFrame = TStringUtils::strToInt(TStringUtils::getXMLValue(line));
  } else if (line.contains(QLatin1String("<altitude "))) {
    auto altitude = std::make_unique<TRLVAltitude>();
    altitude->distance = wholeAttr(line, QStringLiteral("distance"));
    altitude->heightStr = TStringUtils::getXMLAttr(line, QStringLiteral("height"));
    altitude->height = routeNumber(altitude->heightStr);
    altitudeList.push_back(std::move(altitude));
  } else if (line.contains(QLatin1String("<mapping "))) {
    auto mapping = std::make_unique<TRLVMapping>();
    mapping->frame = wholeAttr(line, QStringLiteral("frame"));
    mapping->distance = wholeAttr(line, QStringLiteral("distance"));
    mappingList.push_back(std::move(mapping));
  } else if (line.contains(QLatin1String("<position "))) {
    auto position = std::make_unique<TRLVPosition>();
    position->distance = wholeAttr(line, QStringLiteral("distance"));
    position->latStr = TStringUtils::getXMLAttr(line, QStringLiteral("lat"));
    position->lonStr = TStringUtils::getXMLAttr(line, QStringLiteral("lon"));
    position->lat = decimalAttr(line, QStringLiteral("lat"));
    position->lon = decimalAttr(line, QStringLiteral("lon"));
    if (std::abs(position->lat) > 90 || std::abs(position->lon) > 180)
      throw EConvertError(QStringLiteral("Video route position off the globe at %1 m").arg(position->distance));
    positionList.push_back(std::move(position));
  }
}

// Times come from frame / frame rate and from interpolating between mapping
// entries; a description that would divide by zero there is refused, and so
// is one whose times lie beyond any filmed ride: a point's time is its
// frame's, so mapping frames within a day of video keep every time within
// that day.
void TRLVContent::checkTiming() const {
  constexpr double kLongestVideoSeconds = 24 * 3600;
  if (!(frameRate > 0))
    throw EConvertError(QStringLiteral("Video route without a frame rate above 0"));
  if (endFrame <= startFrame)
    throw EConvertError(QStringLiteral("Video route whose end frame is not after its start frame"));
  const double lastFrame = frameRate * kLongestVideoSeconds;
  if ((static_cast<double>(endFrame) - startFrame) > lastFrame)
    throw EConvertError(QStringLiteral("Video route longer than a day"));
  for (std::size_t i = 0; i < mappingList.size(); ++i) {
    const TRLVMapping& mapping = *mappingList[i];
    if (mapping.distance < 0 || mapping.frame < 0 || mapping.frame > lastFrame)
      throw EConvertError(QStringLiteral("Video route mapping out of range: frame %1 at %2 m")
                              .arg(mapping.frame)
                              .arg(mapping.distance));
    if (i > 0 && mapping.distance <= mappingList[i - 1]->distance)
      throw EConvertError(QStringLiteral("Video route mapping distances do not increase at %1 m")
                              .arg(mapping.distance));
    // A film runs forward: a later stretch of road at an earlier frame would
    // put its points before those already ridden.
    if (i > 0 && mapping.frame < mappingList[i - 1]->frame)
      throw EConvertError(QStringLiteral("Video route mapping frames go back at %1 m").arg(mapping.distance));
    if (mapping.frame > endFrame)
      mlog::info(QStringLiteral("Video route mapping beyond the end frame at %1 m: frame %2 held at %3")
                     .arg(mapping.distance)
                     .arg(mapping.frame)
                     .arg(endFrame));
  }
}

void TRLVContent::appendPoints(TGPXRawList& target) const {
  const TDateTime startTime = TDateTimeUtils::now();
  const double frameCount = static_cast<double>(endFrame) - startFrame;
  const double videoMs = frameCount / frameRate * 1000.0;
  QHash<qint32, const TRLVAltitude*> altitudeAt;
  for (auto it = altitudeList.rbegin(); it != altitudeList.rend(); ++it)
    altitudeAt.insert((*it)->distance, it->get());  // the first of equal distances wins
  const auto firstMapping = mappingList.size() > 1 ? mappingList.begin() + 1 : mappingList.end();
  const TRLVPosition* lastKept = nullptr;

  for (std::size_t n = 0; n < positionList.size(); ++n) {
    const TRLVPosition& position = *positionList[n];
    // The film runs forward: a position back along the road (lines repeated
    // after a damaged end) would get a time before points already kept, and
    // the kept position once more would be a second point of the same place
    // and frame.
    if (lastKept && (position.distance < lastKept->distance || samePlace(position, *lastKept))) continue;
    const TRLVAltitude* altitude = altitudeAt.value(position.distance, nullptr);
    TDateTime time = -1;
    if (target.empty()) {
      time = startTime;
    } else {
      const auto reaching = std::lower_bound(
          firstMapping, mappingList.end(), position.distance,
          [](const std::unique_ptr<TRLVMapping>& m, qint32 distance) { return m->distance < distance; });
      if (reaching != mappingList.end()) {
        const TRLVMapping& hi = **reaching;
        const TRLVMapping& lo = **(reaching - 1);
        // In double: the differences of two stored whole numbers may not fit
        // one. A position before the first mapping would lie before the film,
        // one mapped beyond the end frame after it, and after the last
        // position, which gets the film's end.
        const double frame = std::clamp((double(position.distance) - lo.distance) /
                                                (double(hi.distance) - lo.distance) *
                                                (double(hi.frame) - lo.frame) +
                                            lo.frame,
                                        0.0, double(endFrame));
        time = addMs(startTime, std::nearbyint(videoMs * frame / frameCount));
      } else if (n == positionList.size() - 1) {
        time = endOfFilm(startTime, videoMs, target);
      }
    }
    if (!altitude || time < 0) continue;  // a point needs both
    auto point = std::make_unique<TGPXRawData>();
    point->lon = position.lon;
    point->lat = position.lat;
    point->lonStr = position.lonStr;
    point->latStr = position.latStr;
    point->height = altitude->height;
    point->heightStr = altitude->heightStr;
    point->time = time;
    if (const TGPXRawData* last = target.last()) {
      point->horzDist = TIntegerUtils::Distance(last->lat, point->lat, last->lon, point->lon);
      point->dist = std::hypot(point->horzDist, point->height - last->height);
    }
    target.minHeight = std::min(target.minHeight, point->height);
    target.maxHeight = std::max(target.maxHeight, point->height);
    target.push_back(std::move(point));
    lastKept = &position;
  }
}
