// Reading a route file into a sequence's route points, steps and map frame.

#include "foundation/file_utils.h"
#include "foundation/integer_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/xml_utils.h"
#include "model/workout/route_math.h"
#include "model/workout/sequence.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <string_view>

namespace {

constexpr int kDefaultStepDur = 15;
constexpr qint64 kPauseMs = 30000;
constexpr double kUnrealisticKmH = 50;
constexpr double kDensifyAbove = 24;  // metres between points before parts are inserted
constexpr double kPartLength = 20;
constexpr int kMaxParts = 10000;  // 200 km of inserted points at the most; longer jumps stay
// Below the deepest and above the highest land no road leads.
constexpr double kLowestEle = -1000;
constexpr double kHighestEle = 9000;

// Counted in double: a step beyond any road (a damaged height of 1e80 m)
// must not overflow the count.
double densifyParts(double dist) { return std::nearbyint(dist / kPartLength) + 1; }

// A jump the densifying leaves alone is a receiver glitch: the time it takes
// is no stop of the rider, so it is never cut as a pause (cut on the next
// read of a written track, it would move every later point). So is a timed
// step faster than its parts could be timed (less than a millisecond each,
// beyond 70,000 km/h): its parts would share instants, and the track
// written from them would lose them again on its next read.
bool isGlitchJump(TDateTime previousTime, const TGPXRawData& point) {
  const double parts = densifyParts(point.dist);
  if (parts > kMaxParts) return true;
  if (parts <= 1 || previousTime <= 0 || point.time <= 0) return false;
  return static_cast<double>(msBetween(previousTime, point.time)) < parts;
}

// One text of a point as the file gives it: plain ASCII where it lies in
// the parsed document, anything else decoded into the file's list of such
// texts. Lives no longer than the document and that list. A track of
// thousands of points makes no text of its own for any of them.
class TFileText {
public:
  TFileText() = default;
  static TFileText ascii(std::string_view text) {
    TFileText result;
    result.ascii_ = text;
    return result;
  }
  static TFileText decoded(const QString& text) {
    TFileText result;
    result.decoded_ = &text;
    return result;
  }

  bool isEmpty() const { return decoded_ ? decoded_->isEmpty() : ascii_.empty(); }
  void clear() { *this = TFileText(); }
  QString toString() const {
    return decoded_ ? *decoded_ : QString::fromLatin1(ascii_.data(), qsizetype(ascii_.size()));
  }
  TRouteText routeText() const { return decoded_ ? TRouteText(*decoded_) : TRouteText::ascii(ascii_); }
  // As routeNumberOf and routeNumber read the text.
  bool numberOf(double& value) const {
    return (!decoded_ && plainDecimal(ascii_, value)) || routeNumberOf(toString(), value);
  }
  double number() const {
    // A plain decimal has no blanks to trim: routeNumber reads it the same.
    if (double value = 0; !decoded_ && plainDecimal(ascii_, value) && std::isfinite(value)) return value;
    return routeNumber(toString());
  }
  // As parseIsoUtc reads the text.
  TDateTime time() const {
    if (TDateTime value = 0; !decoded_ && plainIsoUtc(ascii_, value)) return value;
    return parseIsoUtc(toString());
  }

private:
  std::string_view ascii_;
  const QString* decoded_ = nullptr;
};

// The texts of one route point as the file gives them.
struct TPointText {
  TFileText lat;
  TFileText lon;
  TFileText ele;
  TFileText time;
};

// What a file holds before the point rules run.
struct TFileContent {
  std::vector<TPointText> points;
  std::deque<QString> decoded;  // the texts of points that are not plain ASCII
  TGPXWaypointList placedWaypoints;    // placed by their coordinates
  TGPXWaypointList distanceWaypoints;  // placed at a route distance
  int minStepDur = -1;
  int maxStepDur = -1;
};

}  // namespace

// Everything one read produces; handed to the sequence only when the read
// got through, so a broken file leaves the old route in place.
struct TRouteRead {
  std::unique_ptr<TGPXRawList> raw = std::make_unique<TGPXRawList>();
  std::unique_ptr<TRLVContent> rlv;
  TGPXWaypointList placedWaypoints;
  TGPXWaypointList distanceWaypoints;
  int fileMinStepDur = -1;
  int fileMaxStepDur = -1;
  double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;
  bool timesInvented = false;  // by the scanner or the speed check
  bool timesRecalculated = false;  // all of them, by the speed check
  // Points that kept the file's time before the scanner invented the rest
  // (all of them when it invented none).
  std::size_t fileTimedPoints = 0;

  void widen(double lat, double lon) {
    minLat = std::min(minLat, lat);
    maxLat = std::max(maxLat, lat);
    minLon = std::min(minLon, lon);
    maxLon = std::max(maxLon, lon);
  }
};

namespace {

// An element's name as the reader matches it: lower-cased, without a
// prefix up to the first colon. Element names are ASCII words: those are
// matched in place, without a text made of each.
QString localName(std::string_view utf8Name) {
  const QString name = QString::fromUtf8(utf8Name.data(), qsizetype(utf8Name.size())).toLower();
  const qsizetype colon = name.indexOf(QLatin1Char(':'));
  return colon < 0 ? name : name.mid(colon + 1);
}

// Whether the element named utf8Name has the local name wanted (lower case).
bool hasLocalName(std::string_view utf8Name, QLatin1StringView wanted) {
  if (!std::all_of(utf8Name.begin(), utf8Name.end(), [](char c) { return uchar(c) < 0x80; }))
    return localName(utf8Name) == wanted;
  const std::size_t colon = utf8Name.find(':');
  const std::string_view local = colon == std::string_view::npos ? utf8Name : utf8Name.substr(colon + 1);
  return local.size() == std::size_t(wanted.size()) &&
         std::equal(local.begin(), local.end(), wanted.begin(),
                    [](char c, char w) { return (c >= 'A' && c <= 'Z' ? char(c + 32) : c) == w; });
}

// The text of the first child element of that local name: files that bind
// the GPX namespace to a prefix write <g:ele>. The plain name is looked up
// first, the children are walked only when it is missing.
TXMLNodeView childNode(TXMLNodeView node, QLatin1StringView name) {
  if (const TXMLNodeView child = node.findNode(name)) return child;
  for (TXMLNodeView child = node.firstChild(); child; child = child.nextSibling())
    if (child.isElement() && hasLocalName(child.name(), name)) return child;
  return TXMLNodeView();
}

QString childText(TXMLNodeView node, QLatin1StringView name) {
  const TXMLNodeView child = childNode(node, name);
  return child ? child.trimmedText() : QString();
}

bool hasLowerCase(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// childText (upper-cased with upperCase) as a point keeps it: plain ASCII
// is taken where it lies.
TFileText childPointText(TXMLNodeView node, QLatin1StringView name, TFileContent& content,
                         bool upperCase = false) {
  const TXMLNodeView child = childNode(node, name);
  if (!child) return TFileText();
  if (std::string_view text; child.trimmedAsciiText(text) && !(upperCase && hasLowerCase(text)))
    return TFileText::ascii(text);
  const QString text = child.trimmedText();
  return TFileText::decoded(content.decoded.emplace_back(upperCase ? text.toUpper() : text));
}

// A coordinate's text without the blanks around it; false when the
// attribute is missing.
bool coordinateText(TXMLNodeView node, const char* name, TFileContent& content, TFileText& text) {
  if (std::string_view chars; node.asciiAttribute(name, chars)) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!chars.empty() && blank(chars.front())) chars.remove_prefix(1);
    while (!chars.empty() && blank(chars.back())) chars.remove_suffix(1);
    text = TFileText::ascii(chars);
    return true;
  }
  QString value;
  if (!node.attribute(name, value)) return false;
  text = TFileText::decoded(content.decoded.emplace_back(value.trimmed()));
  return true;
}

bool validPosition(double lat, double lon) {
  return std::abs(lat) <= 90 && std::abs(lon) <= 180;
}

qint32 waypointType(const QString& type) {
  static const QStringList kTypes = {QStringLiteral("AID"), QStringLiteral("WC"),
                                     QStringLiteral("TURN"), QStringLiteral("POINT"),
                                     QStringLiteral("AIDWC")};
  return static_cast<qint32>(kTypes.indexOf(type.toUpper()) + 1);
}

void readWaypoint(TXMLNodeView node, TFileContent& content) {
  auto waypoint = std::make_unique<TGPXWaypoint>();
  QString lat, lon;
  node.attribute("lat", lat);
  node.attribute("lon", lon);
  if (!lat.isEmpty()) waypoint->lat = routeNumber(lat);
  if (!lon.isEmpty()) waypoint->lon = routeNumber(lon);
  if (!validPosition(waypoint->lat, waypoint->lon)) {
    mlog::info(QStringLiteral("Waypoint outside the globe skipped: ") + lat + QStringLiteral(" ") + lon);
    return;
  }
  // A comment of digits is the route distance of the waypoint; devices also
  // write dates there ("05-AUG-10 16:58:37"), which place nothing.
  const QString cmt = childText(node, QLatin1StringView("cmt"));
  if (TStringUtils::isIntNumber(cmt)) waypoint->meters = TStringUtils::strToInt(cmt);
  waypoint->name = childText(node, QLatin1StringView("name")).toLower();
  waypoint->wpType = waypointType(childText(node, QLatin1StringView("type")));
  auto& list = waypoint->meters < 0 ? content.placedWaypoints : content.distanceWaypoints;
  list.push_back(std::move(waypoint));
}

// The texts are read into their place in the list: a point moved there
// would be four texts moved and four left behind.
void readPointText(TXMLNodeView node, TFileContent& content) {
  TPointText& text = content.points.emplace_back();
  if (!coordinateText(node, "lat", content, text.lat) || !coordinateText(node, "lon", content, text.lon)) {
    content.points.pop_back();
    return;
  }
  text.ele = childPointText(node, QLatin1StringView("ele"), content);
  text.time = childPointText(node, QLatin1StringView("time"), content, true);
}

int stepDurText(TXMLNodeView node) {
  const QString text = node.trimmedText();
  return TStringUtils::isIntNumber(text) && !text.startsWith(QLatin1Char('-'))
             ? TStringUtils::strToInt(text)
             : -1;
}

enum class TElementKind { Point, Waypoint, MinStepDur, MaxStepDur, Skipped, Other };

TElementKind kindOf(std::string_view name) {
  if (hasLocalName(name, QLatin1StringView("trkpt")) || hasLocalName(name, QLatin1StringView("rtept")))
    return TElementKind::Point;
  if (hasLocalName(name, QLatin1StringView("wpt"))) return TElementKind::Waypoint;
  if (hasLocalName(name, QLatin1StringView("gpxminstepdur"))) return TElementKind::MinStepDur;
  if (hasLocalName(name, QLatin1StringView("gpxmaxstepdur"))) return TElementKind::MaxStepDur;
  // A local name the parser let begin with "#" is read as no element.
  if (name.find('#') != std::string_view::npos && localName(name).startsWith(QLatin1Char('#')))
    return TElementKind::Skipped;
  return TElementKind::Other;
}

// A level's children may all be points: room for them is made before they
// are read, so that the point texts of a long track are not moved to a
// larger list again and again (growing at least twofold).
void makeRoom(TXMLNodeView parent, std::vector<TPointText>& points) {
  std::size_t room = points.size();
  for (TXMLNodeView child = parent.firstChild(); child; child = child.nextSibling()) ++room;
  if (room > points.capacity()) points.reserve(std::max(room, 2 * points.capacity()));
}

// Collects points, waypoints and step durations in document order, however
// the file is laid out in lines. The walk keeps its own stack (the next
// node of each level): a file nested thousands of levels deep must not
// exhaust the thread's.
void collect(TXMLNodeView root, TFileContent& content) {
  std::vector<TXMLNodeView> stack{root.firstChild()};
  makeRoom(root, content.points);
  while (!stack.empty()) {
    TXMLNodeView& level = stack.back();
    if (!level) {
      stack.pop_back();
      continue;
    }
    const TXMLNodeView child = level;
    level = level.nextSibling();
    if (!child.isElement()) continue;
    switch (kindOf(child.name())) {
      case TElementKind::Point: readPointText(child, content); break;
      case TElementKind::Waypoint: readWaypoint(child, content); break;
      case TElementKind::MinStepDur: content.minStepDur = stepDurText(child); break;
      case TElementKind::MaxStepDur: content.maxStepDur = stepDurText(child); break;
      case TElementKind::Skipped: break;
      case TElementKind::Other:
        makeRoom(child, content.points);
        stack.push_back(child.firstChild());
        break;
    }
  }
}

// Time of one step from the speed model: the rider's usual power for the
// grade, turned into a speed.
double stepMsFromSpeed(TMySpeedCalculator& speed, double height, double prevHeight, double horzDist,
                       double dist) {
  const double grade = gradientOf(height - prevHeight, horzDist);
  // A route without elevation has no altitude for the air density.
  speed.setGradeHeight(grade, height > -9999 ? height : 0);
  double kmh = 0;
  if (grade < -2) kmh = speed.getSpeedForWattRPM(speed.defaultWattDescent, 90);
  else if (grade > 2) kmh = speed.getSpeedForWattRPM(speed.defaultWattAscent, 70);
  else kmh = speed.getSpeedForWattRPM(speed.defaultWattFlat, 80);
  if (!(kmh > 1)) kmh = 1;  // a model without speed must not stop the clock
  return std::nearbyint(dist / (kmh / 3.6) * 1000.0);
}

// A point's height as the track written from the route gives it: an
// inserted part's height is written to the millimetre. Whatever the speed
// model times is timed from these heights, as on the written track's next
// read: a grade rounded from the unwritten height can fall on the other
// side of a tenth of a percent and change the step's time.
double heightAsWritten(const TGPXRawData& point) {
  if (point.height <= -9999 || point.heightStr.isEmpty()) return point.height;
  return point.heightStr.number();
}

// The model's time of a step of horzDist metres between two heights as
// written.
double modelStepMs(TMySpeedCalculator& speed, double previousHeight, double height, double horzDist) {
  const double dist = std::hypot(horzDist, height - previousHeight);
  return stepMsFromSpeed(speed, height, previousHeight, horzDist, dist);
}

// The heights as written along a walk over the points: each point's text is
// read once, where a step needs it, and serves as the start of the next
// step too.
class TWrittenHeights {
public:
  // The height as written of point, the end of the step from previous;
  // start() is previous's, kept from the last step when previous ended it.
  double step(const TGPXRawData& previous, const TGPXRawData& point) {
    start_ = end_ && last_ == &previous ? *end_ : heightAsWritten(previous);
    end_ = heightAsWritten(point);
    last_ = &point;
    return *end_;
  }
  double start() const { return start_; }

private:
  const TGPXRawData* last_ = nullptr;
  std::optional<double> end_;
  double start_ = 0;
};

// The per-point rules: duplicates, backward times, invented times and
// densifying.
class TPointScanner {
public:
  TPointScanner(TRouteRead& read, TMySpeedCalculator* speed, const QString& sportType)
      : read_(read), raw_(*read.raw), speed_(speed),
        firstEleOnly_(sportType.compare(QLatin1String("Kayak"), Qt::CaseInsensitive) == 0 ||
                      sportType.compare(QLatin1String("Rower"), Qt::CaseInsensitive) == 0) {}

  void scan(std::vector<TPointText>& points) {
    dropPointsOffTheGlobe(points);
    dropImplausibleElevations(points);
    ignoreSharedTime(points);
    fillLeadingElevation(points);
    for (const TPointText& text : points) add(text);
  }

private:
  // A position off the globe is as good as none: such a point goes before
  // the rules over all points run, as it is gone from the track written
  // from the route. (Left to the later rules, a first point off the globe
  // holding the file's first elevation kept the next point from taking it,
  // which that point then took on the written track's read.) A text that
  // is no number is left for the point's own reading to refuse.
  static void dropPointsOffTheGlobe(std::vector<TPointText>& points) {
    std::erase_if(points, [](const TPointText& p) {
      double lat = 0, lon = 0;
      if (!p.lat.numberOf(lat) || !p.lon.numberOf(lon) || !std::isfinite(lat) || !std::isfinite(lon) ||
          validPosition(lat, lon))
        return false;
      mlog::info(QStringLiteral("Point outside the globe skipped: ") + p.lat.toString() + QStringLiteral(" ") +
                 p.lon.toString());
      return true;
    });
  }

  // An elevation no road reaches is a receiver glitch: the point counts as
  // one without elevation. Kept, it would be a climb of kilometres that is
  // densified into thousands of points, and again on every save and read.
  static void dropImplausibleElevations(std::vector<TPointText>& points) {
    for (TPointText& p : points) {
      double ele = 0;
      const bool ok = p.ele.numberOf(ele);
      // Text that is no number is left for the number reader to refuse.
      if (!ok || !std::isfinite(ele) || (ele >= kLowestEle && ele <= kHighestEle)) continue;
      mlog::info(QStringLiteral("Implausible elevation ignored: ") + p.ele.toString());
      p.ele.clear();
    }
  }

  // Points before the first elevation of the file take that elevation: the
  // unset height would make the first step a climb of kilometres. A file
  // without any elevation keeps the unset height.
  static void fillLeadingElevation(std::vector<TPointText>& points) {
    const auto first = std::find_if(points.begin(), points.end(),
                                     [](const TPointText& p) { return !p.ele.isEmpty(); });
    if (first == points.end()) return;
    for (auto it = points.begin(); it != first; ++it) it->ele = first->ele;
  }

  // A file whose points all carry one time has no time line at all; the
  // duplicate-time rule would otherwise leave a single point.
  void ignoreSharedTime(std::vector<TPointText>& points) const {
    if (points.size() < 2 || points.front().time.isEmpty()) return;
    const TDateTime first = points.front().time.time();
    for (const TPointText& p : points)
      if (p.time.isEmpty() || p.time.time() != first) return;
    mlog::info(QStringLiteral("All points share the time ") + points.front().time.toString() +
               QStringLiteral(": times ignored"));
    for (TPointText& p : points) p.time.clear();
  }

  TFileText eleText(const TPointText& text) {
    if (!firstEleOnly_) return text.ele;
    if (firstEle_.isEmpty()) firstEle_ = text.ele;  // rowers and kayaks ride flat water
    return firstEle_;
  }

  void add(const TPointText& text) {
    auto point = std::make_unique<TGPXRawData>();
    point->lat = text.lat.number();
    point->lon = text.lon.number();
    // A position off the globe is as good as none.
    if (!validPosition(point->lat, point->lon)) {
      mlog::info(QStringLiteral("Point outside the globe skipped: ") + text.lat.toString() + QStringLiteral(" ") +
                 text.lon.toString());
      return;
    }
    read_.widen(point->lat, point->lon);
    point->latStr = text.lat.routeText();
    point->lonStr = text.lon.routeText();
    TGPXRawData* last = raw_.last();
    const TFileText ele = eleText(text);
    if (!ele.isEmpty()) {
      point->height = ele.number();
      point->heightStr = ele.routeText();
    } else {
      point->height = last ? last->height : -9999;
      point->heightStr = TRouteText::fixedNumber(point->height);
    }
    raw_.minHeight = std::min(raw_.minHeight, point->height);
    raw_.maxHeight = std::max(raw_.maxHeight, point->height);
    if (!text.time.isEmpty() && !read_.timesInvented && !readTime(*point, text.time)) return;
    // Measured from the last kept point: a step measured from a dropped one
    // would not be the step between the route's own points, and the track
    // written from the route would be densified again on its next read.
    if (last) point->horzDist = TIntegerUtils::Distance(last->lat, point->lat, last->lon, point->lon);
    if (!last) {
      if (point->time <= 0 && speed_) point->time = TDateTimeUtils::now();
      raw_.push_back(std::move(point));
      return;
    }
    if (point->lat == last->lat && point->lon == last->lon) return;
    point->dist = std::hypot(point->horzDist, point->height - last->height);
    const bool timedByModel = point->time <= 0 && speed_;
    if (timedByModel) inventTime(*point, *last);
    // A second point at the same instant is dropped before it is densified,
    // so no inserted point shares that instant either.
    if (point->time > 0 && last->time > 0 && point->time == last->time) return;
    if (point->dist > kDensifyAbove) densify(*point, timedByModel);
    raw_.push_back(std::move(point));
  }

  // A time at or before 1899-12-30 cannot be told from "no time" (it is
  // not positive): such a point is read as untimed, as the writer would
  // write it. A time a little before the last point's pulls that point back
  // to it (and the point, at the same instant, is dropped); a time at or
  // before the point ahead of the last one would make the route's time run
  // backwards there, so that point alone is dropped. False when dropped.
  bool readTime(TGPXRawData& point, const TFileText& text) {
    const TDateTime time = text.time();
    if (time <= 0) {
      mlog::info(QStringLiteral("Time before 1899-12-30 ignored: ") + text.toString());
      return true;
    }
    point.time = time;
    TGPXRawData* last = raw_.last();
    if (!last || point.time >= last->time) return true;
    const TGPXRawData* beforeLast = raw_.size() >= 2 ? raw_[raw_.size() - 2].get() : nullptr;
    if (beforeLast && beforeLast->time > 0 && point.time <= beforeLast->time) {
      mlog::info(QStringLiteral("Point going back in time skipped: ") + text.toString());
      return false;
    }
    last->time = point.time;
    return true;
  }

  void inventTime(TGPXRawData& point, const TGPXRawData& last) {
    if (!read_.timesInvented) {
      read_.timesInvented = true;
      read_.fileTimedPoints = raw_.size();
      mlog::info(QStringLiteral("start to recalc time ") + QString::number(raw_.count()));
    }
    point.time = addMs(last.time, stepMsFromSpeed(*speed_, point.height, last.height,
                                                  point.horzDist, point.dist));
  }

  // Inserts equal parts of about 20 m before point, so that the trainer's
  // slope follows the road closely. A step the model timed (timedByModel)
  // has its parts timed by the model one by one, as the speed check times
  // the points of the track written from them: a route the model rides
  // above 50 km/h is timed again on that track's next read, and must get the
  // same times there.
  void densify(TGPXRawData& point, bool timedByModel) {
    const TGPXRawData start = *raw_.last();
    if (isGlitchJump(start.time, point)) {
      // A jump of hundreds of kilometres is a receiver glitch, not road. It
      // stays one step: parts longer than the densifying step would be split
      // again on every read of the track written from this route.
      mlog::info(QStringLiteral("Jump of ") + QString::number(roundEven(point.dist)) +
                 QStringLiteral(" m left as it is"));
      return;
    }
    const int parts = static_cast<int>(densifyParts(point.dist));
    // Each part's time is its exact share of the gap, rounded once: adding
    // a rounded share part by part could carry the last part past the point.
    const double gapMs = static_cast<double>(msBetween(start.time, point.time));
    const double partDist = point.dist / parts;
    const double dh = (point.height - start.height) / parts;
    const double dlon = (point.lon - start.lon) / parts;
    const double dlat = (point.lat - start.lat) / parts;
    const TGPXRawData* previous = raw_.last();
    TWrittenHeights heights;
    for (int i = 1; i < parts; ++i) {
      auto part = std::make_unique<TGPXRawData>();
      part->time = addMs(start.time, std::nearbyint(gapMs * i / parts));
      part->lon = previous->lon + dlon;
      part->lat = previous->lat + dlat;
      part->height = previous->height + dh;
      // Texts made only where one is asked for (the written track takes
      // the height's, a training's track the coordinates').
      part->lonStr = TRouteText::latLonNumber(part->lon);
      part->latStr = TRouteText::latLonNumber(part->lat);
      part->heightStr = TRouteText::shortNumber(part->height);
      part->dist = partDist;
      part->horzDist = TIntegerUtils::Distance(previous->lat, part->lat, previous->lon, part->lon);
      if (timedByModel) part->time = afterModelStep(heights, *previous, *part);
      raw_.push_back(std::move(part));
      previous = raw_.last();
    }
    point.dist -= (parts - 1) * partDist;
    point.horzDist = TIntegerUtils::Distance(previous->lat, point.lat, previous->lon, point.lon);
    if (timedByModel) point.time = afterModelStep(heights, *previous, point);
  }

  // The time after the step from previous to point, as the model times it
  // from the written track: with the heights as their texts give them (an
  // inserted part's height is written to the millimetre).
  TDateTime afterModelStep(TWrittenHeights& heights, const TGPXRawData& previous,
                           const TGPXRawData& point) const {
    const double height = heights.step(previous, point);
    return addMs(previous.time, modelStepMs(*speed_, heights.start(), height, point.horzDist));
  }

  TRouteRead& read_;
  TGPXRawList& raw_;
  TMySpeedCalculator* speed_;
  const bool firstEleOnly_;
  TFileText firstEle_;
};

// The road a route covers: a receiver glitch's jump there and back is none
// (counted, thousands of kilometres would make any timed route too fast to
// be real and give it the model's times, hours for the jump).
double roadDistance(const TGPXRawList& raw) {
  double sum = 0;
  for (std::size_t i = 1; i < raw.size(); ++i)
    if (!isGlitchJump(raw[i - 1]->time, *raw[i])) sum += raw[i]->dist;
  return sum;
}

// A glitch is not ridden: it keeps the time it took, so that it is still
// one on the next read of the track written from the route. The rest is
// timed from the heights as written, as that read times it.
void recalcTimes(TGPXRawList& raw, TMySpeedCalculator& speed) {
  TDateTime previousAsRead = raw.front()->time;
  TWrittenHeights heights;
  for (std::size_t i = 1; i < raw.size(); ++i) {
    TGPXRawData& p = *raw[i];
    const TGPXRawData& prev = *raw[i - 1];
    const qint64 glitchMs = isGlitchJump(previousAsRead, p) ? msBetween(previousAsRead, p.time) : -1;
    previousAsRead = p.time;
    if (glitchMs > 0) {
      p.time = addMs(prev.time, static_cast<double>(glitchMs));
      continue;
    }
    const double height = heights.step(prev, p);
    p.time = addMs(prev.time, modelStepMs(speed, heights.start(), height, p.horzDist));
  }
}

// Planned routes often carry made-up times; a ride above 50 km/h on average
// (or a route without any time span) gets its times from the speed model.
// A route the model timed from its first step has no times of its own to
// check. One the file timed up to some point is checked with the model's
// times for the rest, as the track written from it (a time at every point)
// is checked on its next read: both reads must give the same times.
void checkUnrealisticSpeed(TRouteRead& read, TMySpeedCalculator* speed) {
  TGPXRawList& raw = *read.raw;
  if (read.timesRecalculated || !speed || raw.size() < 2) return;
  if (read.timesInvented && read.fileTimedPoints < 2) return;
  const qint64 spanMs = msBetween(raw.front()->time, raw.back()->time);
  const double distance = roadDistance(raw);
  if (spanMs <= 0) {
    if (!(distance > 0)) return;
    mlog::info(QStringLiteral("Recalc because the route has no time span"));
  } else {
    const double kmh = (distance / 1000.0) / (static_cast<double>(spanMs) / 3600000.0);
    if (!(kmh > kUnrealisticKmH)) return;
    mlog::info(QStringLiteral("Recalc because of unrealistic speed: ") + QString::number(kmh) +
               QStringLiteral(" km/h"));
  }
  recalcTimes(raw, *speed);
  read.timesInvented = true;
  read.timesRecalculated = true;
}

bool hasPause(const TGPXRawList& raw) {
  for (std::size_t i = 1; i < raw.size(); ++i)
    if (msBetween(raw[i - 1]->time, raw[i]->time) > kPauseMs && !isGlitchJump(raw[i - 1]->time, *raw[i])) return true;
  return false;
}

// Each stop of more than 30 s becomes one second; later points move earlier.
// Every point moves once, from its time as read, by all it moves: points of
// one instant (a video route's frames held at the end) stay at one instant,
// where moving the first in two steps could leave it a rounding after the
// next.
void cutPauses(TGPXRawList& raw) {
  double shiftMs = 0;
  for (std::size_t i = 1; i < raw.size(); ++i) {
    TGPXRawData& p = *raw[i];
    const TDateTime asRead = p.time;
    p.time = addMs(asRead, -shiftMs);
    const qint64 gap = msBetween(raw[i - 1]->time, p.time);
    if (gap <= kPauseMs || isGlitchJump(raw[i - 1]->time, p)) continue;
    mlog::info(QStringLiteral("Reduce because of pause ") + logTimeText(raw[i - 1]->time) +
               QStringLiteral(" ") + QString::number(gap));
    shiftMs += static_cast<double>(gap - 1000);
    p.time = addMs(asRead, -shiftMs);
  }
}

int routeSeconds(const TGPXRawList& raw) {
  if (raw.size() < 2) return 0;
  double ms = 0;
  for (std::size_t i = 1; i < raw.size(); ++i) ms += static_cast<double>(msBetween(raw[i - 1]->time, raw[i]->time));
  return roundEven(ms / 1000.0);
}

int circleSpacing(double distance) {
  static const std::pair<double, int> kSpacing[] = {{300000, 40000}, {200000, 30000},
                                                    {100000, 20000}, {50000, 10000},
                                                    {25000, 5000},   {20000, 4000},
                                                    {10000, 2000}};
  for (const auto& [above, spacing] : kSpacing)
    if (distance > above) return spacing;
  return 1000;
}

// The part of the route a ride covers: from the offset for the sequence's
// duration, or all of it.
class TRideRange {
public:
  TRideRange(const TSequence& sequence, int duration)
      : all_(sequence.gpxDisplayAllPoints), from_(sequence.gpxOffset),
        to_(static_cast<double>(sequence.gpxOffset) + duration) {}
  bool contains(double elapsedSec) const {
    return all_ || (elapsedSec >= from_ && elapsedSec <= to_);
  }

private:
  bool all_;
  double from_;
  double to_;
};

struct TFrameInput {
  const TGPXRawList& raw;
  const TGPXList& steps;
  TRideRange range;
  TGPXWaypointList placed;
  TGPXWaypointList byDistance;
  double minLat, maxLat, minLon, maxLon;
};

double rangeDistance(const TFrameInput& in, const TSequence& sequence) {
  if (sequence.gpxDisplayAllPoints) return in.steps.dist;
  double sum = 0;
  double elapsed = 0;
  for (std::size_t i = 0; i < in.raw.size(); ++i) {
    if (i > 0) elapsed += static_cast<double>(msBetween(in.raw[i - 1]->time, in.raw[i]->time)) / 1000.0;
    if (in.range.contains(elapsed)) sum += in.raw[i]->dist;
  }
  return sum;
}

void setFrameBox(TGPXBounds& frame, const TFrameInput& in) {
  const double latSpan = in.maxLat - in.minLat;
  const double lonSpan = in.maxLon - in.minLon;
  frame.neBound = {in.maxLat + 0.05 * latSpan, in.maxLon + 0.05 * lonSpan};
  frame.swBound = {in.minLat - 0.05 * latSpan, in.minLon - 0.05 * lonSpan};
  frame.latMiddle = (in.minLat + in.maxLat) / 2;
  frame.lonMiddle = (in.minLon + in.maxLon) / 2;
  frame.heightDist = TIntegerUtils::Distance(frame.swBound.latitude, frame.neBound.latitude,
                                             frame.neBound.longitude, frame.neBound.longitude);
  frame.widthDist = TIntegerUtils::Distance(frame.neBound.latitude, frame.neBound.latitude,
                                            frame.swBound.longitude, frame.neBound.longitude);
}

std::unique_ptr<TGPXBounds> buildMapFrame(TFrameInput in, const TSequence& sequence) {
  mlog::info(QStringLiteral("begin to fill osMap"));
  const double ridden = rangeDistance(in, sequence);
  const int spacing = circleSpacing(ridden);
  auto frame = std::make_unique<TGPXBounds>();
  frame->gpxWaypointList = std::move(in.placed);
  setFrameBox(*frame, in);
  double minLineDist = 0;
  if (ridden > 100000) {
    minLineDist = 6;
    mlog::info(QStringLiteral("minDist for Display: 6"));
  }
  double cumulative = 0, lineDist = 0, elapsed = 0, nextCircle = 0;
  std::size_t nextWaypoint = 0;
  for (std::size_t i = 0; i < in.raw.size(); ++i) {
    const TGPXRawData& p = *in.raw[i];
    if (i > 0) elapsed += static_cast<double>(msBetween(in.raw[i - 1]->time, p.time)) / 1000.0;
    cumulative += p.dist;
    lineDist += p.dist;
    const bool inRange = in.range.contains(elapsed);
    if (cumulative >= nextCircle) {
      if (inRange)
        frame->gpxCircleList.push_back(std::make_unique<TGPXCircle>(
            TGPXCircle{p.lat, p.lon, QString::number(roundEven(nextCircle / 1000.0))}));
      nextCircle += spacing;
    }
    while (nextWaypoint < in.byDistance.size() && cumulative >= in.byDistance[nextWaypoint]->meters) {
      auto& waypoint = in.byDistance[nextWaypoint++];
      if (!inRange) continue;
      waypoint->lat = p.lat;
      waypoint->lon = p.lon;
      frame->gpxWaypointList.push_back(std::move(waypoint));
    }
    if (inRange && (lineDist >= minLineDist || i == in.raw.size() - 1)) {
      frame->gpxLineList.push_back(std::make_unique<TGPXLine>(TGPXLine{p.lat, p.lon}));
      lineDist = 0;
    }
  }
  mlog::info(QStringLiteral("finished to fill osMap"));
  return frame;
}

// More than one waypoint per 10 km crowds the map: the untyped ones go.
void thinWaypoints(TGPXWaypointList& placed, double routeDist) {
  if (placed.empty() || !(routeDist / static_cast<double>(placed.size()) < 10000)) return;
  std::erase_if(placed, [](const auto& w) { return w->wpType == 0; });
}

// A route in the program's route downloads, also once ".." in the name is
// resolved.
bool isDownloadedRoute(const QString& file) {
  static const QString kDownloads = QStringLiteral("/downloads/media/freeMedia/gpx/");
  const QString native = QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'));
  const qsizetype at = native.indexOf(kDownloads);
  return at >= 0 && TFileUtils::isInsideFolders(native, {native.left(at + kDownloads.size())});
}

// A downloaded route whose archive is broken is deleted, so that the next
// download replaces it.
void dropBrokenDownload(const QString& file) {
  if (!isDownloadedRoute(file)) return;
  mlog::info(QStringLiteral("Delete the file for force new download"));
  QFile broken(TFileUtils::adjustFilenameToOS(file));
  if (!broken.remove())
    mlog::info(QStringLiteral("Can´t delete file ") + file + QStringLiteral(": ") + broken.errorString());
}

// The GPX text of file: the first entry of a ".zip", else the file itself.
// nullopt when an archive cannot be opened.
std::optional<QByteArray> gpxBytes(const QString& file) {
  if (file.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
    const auto lines = TFileUtils::readFileUTF8FromZip(file);
    if (!lines) return std::nullopt;
    return QByteArray("\xEF\xBB\xBF") + lines->join(QLatin1Char('\n')).toUtf8();
  }
  QFile in(TFileUtils::adjustFilenameToOS(file));
  if (!in.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Can´t open file: ") + file + QStringLiteral(": ") + in.errorString());
  return in.readAll();
}

void readGpxContent(const QByteArray& bytes, const QString& file, TRouteRead& read,
                    TMySpeedCalculator* speed, const QString& sportType) {
  // Looked at in place: a track of megabytes is not copied to be trimmed.
  const QByteArrayView trimmed = QByteArrayView(bytes).trimmed();
  if (trimmed.isEmpty() || trimmed == QByteArrayView("\xEF\xBB\xBF")) return;
  TXMLUtils xml;
  xml.LoadFromBytes(bytes, file);
  TFileContent content;
  collect(TXMLNodeView(*xml.DocumentElement()), content);
  read.fileMinStepDur = content.minStepDur;
  read.fileMaxStepDur = content.maxStepDur;
  read.placedWaypoints = std::move(content.placedWaypoints);
  read.distanceWaypoints = std::move(content.distanceWaypoints);
  TPointScanner(read, speed, sportType).scan(content.points);
}

// Returns false when an archive cannot be opened.
bool loadRoute(const QString& file, TRouteRead& read, TMySpeedCalculator* speed,
               const QString& sportType, const QString& language) {
  const QString lower = file.toLower();
  const bool video = lower.endsWith(QLatin1String(".xml")) || lower.endsWith(QLatin1String(".xml.zip"));
  if (video) {
    const auto lines = TFileUtils::readFileUTF8FromZip(file);
    if (!lines) return false;
    if (lines->isEmpty()) return true;
    read.rlv = TRLVContent::create(*lines, language.isEmpty() ? QStringLiteral("de") : language, *read.raw);
    read.minLat = read.rlv->minLat;
    read.maxLat = read.rlv->maxLat;
    read.minLon = read.rlv->minLon;
    read.maxLon = read.rlv->maxLon;
    return true;
  }
  const auto bytes = gpxBytes(file);
  if (!bytes) return false;
  readGpxContent(*bytes, file, read, speed, sportType);
  return true;
}

int stepDuration(const TSequence& sequence, const TRouteRead& read, int smoothFactor) {
  int step = kDefaultStepDur;
  if (smoothFactor >= 1) step = smoothFactor;
  else if (sequence.minGpxStepDur > 0) step = sequence.minGpxStepDur;
  else if (read.fileMinStepDur >= 0) step = read.fileMinStepDur;
  if (read.fileMaxStepDur > 0 && step >= read.fileMaxStepDur) step = read.fileMaxStepDur;
  return std::max(1, step);  // a step of 0 s would never close
}

}  // namespace

bool TSequence::readGPX(bool osMap, TMySpeedCalculator* speedCalc, const QString& sportType,
                        bool ignoreDuration, int smoothFactor, const QString& language) {
  const QString file = gpxFilename;
  if (file.isEmpty() || !QFileInfo::exists(TFileUtils::adjustFilenameToOS(file))) {
    mlog::info(QStringLiteral("Can´t find ") + file);
    return false;
  }
  mlog::info(QStringLiteral("Read GPX-File: Start"));
  mlog::info(QStringLiteral("Read GPX-File: Middle"));
  TRouteRead read;
  if (!loadRoute(file, read, speedCalc, sportType, language)) {
    dropBrokenDownload(file);
    return false;
  }
  mlog::info(QStringLiteral("Read GPX-File: End"));
  takeRoute(read, osMap, speedCalc, ignoreDuration, smoothFactor);
  return true;
}

void TSequence::readGPXBytes(const QByteArray& bytes, bool osMap, TMySpeedCalculator* speedCalc,
                             const QString& sportType, bool ignoreDuration, int smoothFactor) {
  TRouteRead read;
  readGpxContent(bytes, gpxFilename, read, speedCalc, sportType);
  takeRoute(read, osMap, speedCalc, ignoreDuration, smoothFactor);
}

void TSequence::takeRoute(TRouteRead& read, bool osMap, TMySpeedCalculator* speedCalc, bool ignoreDuration,
                          int smoothFactor) {
  TGPXRawList& raw = *read.raw;
  checkUnrealisticSpeed(read, speedCalc);

  int duration = getDuration();
  if (duration == 0 || ignoreDuration || hasPause(raw)) {
    if (!read.timesInvented) {
      cutPauses(raw);
      // Without its stops a route may turn out too fast to be real; checked
      // only before the cut, the track written from it would get the speed
      // model's times on its next read.
      checkUnrealisticSpeed(read, speedCalc);
    }
    duration = routeSeconds(raw);
  }
  const int step = stepDuration(*this, read, smoothFactor);
  if (read.fileMaxStepDur >= 0) maxGpxStepDur = read.fileMaxStepDur;

  auto steps = std::make_unique<TGPXList>();
  std::unique_ptr<TGPXBounds> frame;
  if (!raw.empty()) {
    const int span = raw.size() > 1 ? roundEven(msBetween(raw.front()->time, raw.back()->time) / 1000.0) : 0;
    mlog::info(QStringLiteral("GPX-GroupSec ") + QString::number(step) + QStringLiteral(" for ") +
               TStringUtils::getInHourMinSecs(span));
    // With ignoreDuration the route's own time is the sequence's: no filling.
    steps = raw.getGPXList(step, ignoreDuration ? 0 : getDurationWithoutLoop());
    mlog::info(QStringLiteral("Duration-Result: ") +
               TStringUtils::getInHourMinSecs(roundEven(steps->duration)));
    thinWaypoints(read.placedWaypoints, steps->dist);
    if (osMap)
      frame = buildMapFrame(TFrameInput{raw, *steps, TRideRange(*this, duration),
                                        std::move(read.placedWaypoints),
                                        std::move(read.distanceWaypoints), read.minLat, read.maxLat,
                                        read.minLon, read.maxLon},
                            *this);
  } else {
    mlog::info(QStringLiteral("No trkpt found"));
  }
  gpxRawList = std::move(read.raw);
  gpxList = std::move(steps);
  gpxBounds = std::move(frame);
  if (read.rlv) rlvContent = std::move(read.rlv);
  minLat = read.minLat;
  maxLat = read.maxLat;
  minLon = read.minLon;
  maxLon = read.maxLon;
}
