// The TCX document of a training (Training Center Database v2 with the
// activity extension): every run of samples with the same pause state is a
// TCX lap of its own; trackpoints come from the GPS points of a route lap or
// from the samples.

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/training/gpx_track_parts.h"
#include "model/training/tcx_export.h"
#include "model/training/training.h"
#include "model/training/training_file.h"
#include "model/training/training_tidy.h"
#include "model/training/training_time.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// The document's bytes as TFileUtils::writeFile2 writes lines: a byte order
// mark, then each line in UTF-8 ending in CR LF. The tags are ASCII and
// appended as they are; a text (a rider's name, a route point's texts) is
// encoded on its own, which gives the bytes of its line's encoding (the
// ASCII around it pairs with no surrogate half). An export of a long ride
// holds hundreds of thousands of lines: no text is made per line.
class TTcxBytes {
public:
  TTcxBytes() {
    bytes.reserve(64 * 1024);
    bytes += "\xEF\xBB\xBF";
  }

  QByteArray bytes;

  void line(QLatin1StringView ascii) {
    bytes += QByteArrayView(ascii.data(), ascii.size());
    bytes += "\r\n";
  }
  // "<name>" after indent spaces.
  void open(int indent, QLatin1StringView name) {
    bytes.append(indent, ' ');
    bytes += '<';
    bytes += QByteArrayView(name.data(), name.size());
    bytes += '>';
  }
  // "</name>" and the line's end.
  void close(QLatin1StringView name) {
    bytes += "</";
    bytes += QByteArrayView(name.data(), name.size());
    bytes += ">\r\n";
  }
  void text(QStringView value) {
    if (QtPrivate::isAscii(value)) {
      const qsizetype at = bytes.size();
      bytes.resize(at + value.size());
      char* out = bytes.data() + at;
      for (const QChar c : value) *out++ = char(c.unicode());
    } else {
      bytes += value.toUtf8();
    }
  }
  void number(qint64 value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    bytes += QByteArrayView(digits, end - digits);
  }
  // An instant as the document's UTC text.
  void zulu(qint64 utcMs, bool withMs = true) {
    char chars[24];
    if (const int length = TDateTimeUtils::isoUtcChars(utcMs, withMs, chars))
      bytes += QByteArrayView(chars, length);
    else
      text(TTrainingTime::zuluText(utcMs, withMs));
  }
  // A short number (TStringUtils::formatShortDouble).
  void shortNumber(double value, const TFormatSettings& fs) {
    char chars[TStringUtils::kShortDoubleRoom];
    if (const int length = TStringUtils::formatShortDoubleChars(value, fs, chars))
      bytes += QByteArrayView(chars, length);
    else
      text(TStringUtils::formatShortDouble(value, fs));
  }

  void element(int indent, QLatin1StringView name, QStringView value) {
    open(indent, name);
    text(value);
    close(name);
  }
  void numberElement(int indent, QLatin1StringView name, qint64 value) {
    open(indent, name);
    number(value);
    close(name);
  }
  void zuluElement(int indent, QLatin1StringView name, qint64 utcMs) {
    open(indent, name);
    zulu(utcMs);
    close(name);
  }
  void metresElement(int indent, QLatin1StringView name, double value, const TFormatSettings& fs) {
    open(indent, name);
    shortNumber(value, fs);
    close(name);
  }
};

// The state that runs through the whole document.
class TTcxWriter {
public:
  TTcxWriter(const TTraining& training, const TFormatSettings& fs, bool noPower, const QString& gpxEle)
      : t_(training), fs_(fs), noPower_(noPower), altitude_(gpxEle) {}

  TTcxBytes out;
  void writeLap(int i);

private:
  TDateTime at(qint64 ms) const { return TTrainingTime::utcDateTime(t_.startedUtc() + ms); }
  qint64 msOf(TDateTime utc) const { return TTrainingTime::utcMsOf(utc) - t_.startedUtc(); }
  // A GPS point's time (local) as ms since the start; nearMs tells which
  // reading of a doubled hour is meant. The export is one pass: each lap
  // looks at every point, and the zone is asked once per quarter hour.
  qint64 pointMs(const TTrainingGPXValue& p, qint64 nearMs) const {
    return instants_.utcMs(p.time, t_.startedUtc() + nearMs) - t_.startedUtc();
  }
  QString metres(double value) const { return TStringUtils::formatShortDouble(value, fs_); }
  // Times in the document are instants: date-times in UTC, the training's
  // start plus the milliseconds of its entries, so a change of summer time
  // during the ride moves nothing.
  void timeElement(TDateTime utc) {
    out.zuluElement(14, QLatin1StringView("Time"), TTrainingTime::utcMsOf(utc));
  }
  void metresElement(int indent, const char* name, double value) {
    out.metresElement(indent, QLatin1StringView(name), value, fs_);
  }
  void textElement(int indent, const char* name, const QString& value) {
    out.element(indent, QLatin1StringView(name), value);
  }
  void numberElement(int indent, const char* name, qint64 value) {
    out.numberElement(indent, QLatin1StringView(name), value);
  }
  void line(const char* ascii) { out.line(QLatin1StringView(ascii)); }
  bool lapHasGps(qint64 from, qint64 to) const;
  void openRun(const TLap& lap, const TTrainingValueList& list, int k, int lapIndex,
               bool firstRun, bool hasGps);
  void startTrackpoint(qint64 l, bool hasGps);
  const TTrainingGPXValue* firstPointFromStart() const;
  void gpsTrackpoints(const TTrainingValue& s, TDateTime from, TDateTime to);
  void sampleTrackpoint(const TTrainingValue& s, TDateTime windowEnd);
  void extensions(double speed, int watts);
  void openTrackpoint() {
    line("            <Trackpoint>");
    ++trackpoints_;
  }
  // A track needs a trackpoint: a run without any keeps no track element
  // (its line is the last one written then).
  void closeLap() {
    if (trackpoints_ == 0)
      out.bytes.truncate(trackLine_);
    else
      line("          </Track>");
    line("        </Lap>");
    lapOpen_ = false;
  }

  const TTraining& t_;
  const TFormatSettings& fs_;
  bool noPower_;
  QString altitude_;
  double runDistance_ = 0;
  qint64 prevEnd_ = 0;
  TDateTime refTime_ = 0;
  TDateTime lastGpsTime_ = 0;
  double prevSpeed_ = 0;
  qint64 carriedOffset_ = 0;
  bool carry_ = false;
  bool lapOpen_ = false;
  qsizetype trackLine_ = 0;
  int trackpoints_ = 0;
  mutable TLocalInstants instants_;
};

bool TTcxWriter::lapHasGps(qint64 from, qint64 to) const {
  const TTrainingGPXValueListList* parts = t_.gpxValueListList.get();
  if (noPower_ || !parts) return false;
  for (const auto& part : *parts)
    for (const auto& point : *part) {
      const qint64 ms = pointMs(*point, from);
      if (ms > from && ms < to) return true;
    }
  return false;
}

void TTcxWriter::extensions(double speed, int watts) {
  line("              <Extensions>");
  line("                <ns3:TPX>");
  textElement(18, "ns3:Speed", TTcxExport::speedText(speed * 1000));
  // A run's power fields hold its pace, which is no power.
  if (!t_.isRun) numberElement(18, "ns3:Watts", watts);
  line("                </ns3:TPX>");
  line("              </Extensions>");
}

void TTcxWriter::startTrackpoint(qint64 l, bool hasGps) {
  openTrackpoint();
  timeElement(at(l));
  if (const TTrainingGPXValue* point = hasGps ? firstPointFromStart() : nullptr) {
    altitude_ = point->eleStr.contains('.') ? metres(point->ele) : point->eleStr;
    line("              <Position>");
    textElement(16, "LatitudeDegrees", point->lat);
    textElement(16, "LongitudeDegrees", point->lon);
    line("              </Position>");
    textElement(14, "AltitudeMeters", altitude_);
    metresElement(14, "DistanceMeters", runDistance_);
  }
  line("            </Trackpoint>");
}

const TTrainingGPXValue* TTcxWriter::firstPointFromStart() const {
  for (const auto& part : *t_.gpxValueListList)
    for (const auto& point : *part)
      if (pointMs(*point, 0) >= 0) return point.get();
  return nullptr;
}

void TTcxWriter::openRun(const TLap& lap, const TTrainingValueList& list, int k, int lapIndex,
                         bool firstRun, bool hasGps) {
  const TTrainingValue& s = *list[k];
  qint64 l;
  if (carry_) {
    l = carriedOffset_;
    carry_ = false;
  } else if (firstRun) {
    l = lapIndex > 0 && lastGpsTime_ > 0 ? msOf(lastGpsTime_) + 1 : lap.started;
  } else {
    l = s.milliseconds;
  }
  out.bytes += "        <Lap StartTime=\"";
  out.zulu(TTrainingTime::utcMsOf(at(l)));
  out.bytes += "\">\r\n";
  refTime_ = at(l);
  // The run ends at the first sample of the other state or at the lap's end.
  double distance = 0;
  int stop = int(list.size()) - 1;
  for (int j = k; j < int(list.size()); ++j) {
    const TTrainingValue& v = *list[j];
    if (v.isPause != s.isPause) {
      stop = j;
      break;
    }
    if (!v.isPause && !v.isTarget && v.distance > 0) distance += v.distance;
  }
  const qint64 duration = list[stop]->millisecondsEnd - l;
  textElement(10, "TotalTimeSeconds", TTrainingFile::real(duration / 1000.0));
  if (!s.isPause && distance > 0) {
    int calories = 0;
    // A damaged start date can make the run span centuries; the schema holds
    // calories in an unsigned short.
    if (lap.watt > 0 && lap.wattCount > 0 && duration > 0)
      calories = std::clamp(
          TLap::energyKcal(duration, double(lap.watt) / lap.wattCount, t_.isRun, t_.weight), 0,
          65535);
    metresElement(10, "DistanceMeters", distance);
    numberElement(10, "Calories", calories);
  } else {
    line("          <DistanceMeters>0</DistanceMeters>");
    line("          <Calories>0</Calories>");
  }
  line(s.isPause ? "          <Intensity>Resting</Intensity>"
                 : "          <Intensity>Active</Intensity>");
  line("          <TriggerMethod>Manual</TriggerMethod>");
  trackLine_ = out.bytes.size();
  trackpoints_ = 0;
  line("          <Track>");
  lapOpen_ = true;
  if (lapIndex == 0 && firstRun) startTrackpoint(l, hasGps);
}

void TTcxWriter::gpsTrackpoints(const TTrainingValue& s, TDateTime from, TDateTime to) {
  const qint64 fromMs = msOf(from), toMs = msOf(to);
  for (const auto& part : *t_.gpxValueListList) {
    if (part->size() < 2) continue;
    // Points are in time order: start at the first one inside the window.
    const auto first = std::lower_bound(
        part->begin() + 1, part->end(), fromMs,
        [this](const auto& point, qint64 value) { return pointMs(*point, value) < value; });
    for (auto it = first; it != part->end() && pointMs(**it, fromMs) <= toMs; ++it) {
      const TTrainingGPXValue& p = **it;
      const qint64 ms = pointMs(p, fromMs);
      if (lastGpsTime_ > 0 && ms == msOf(lastGpsTime_)) continue;
      const qint64 interval = ms - msOf(lastGpsTime_ > 0 ? lastGpsTime_ : refTime_);
      const double speed = interval < 1 ? 0 : p.distance / double(interval);
      lastGpsTime_ = at(ms);
      if (!s.isPause && s.distance > 0) runDistance_ += p.distance;
      altitude_ = p.eleStr.contains('.') ? metres(p.ele) : p.eleStr;
      openTrackpoint();
      timeElement(at(ms));
      line("              <Position>");
      textElement(16, "LatitudeDegrees", p.lat);
      textElement(16, "LongitudeDegrees", p.lon);
      line("              </Position>");
      textElement(14, "AltitudeMeters", altitude_);
      if (!s.isPause) metresElement(14, "DistanceMeters", runDistance_);
      if (s.bpm > 0 && p.heartrate > 0) {
        line("              <HeartRateBpm>");
        numberElement(16, "Value", p.heartrate);
        line("              </HeartRateBpm>");
      }
      if (!s.isPause && s.rpm > 0 && p.cadence >= 0)
        numberElement(14, "Cadence", std::min(p.cadence, 254));
      if (!s.isPause && s.watt > 0) extensions(speed, std::max(p.power, 0));
      line("            </Trackpoint>");
    }
  }
}

void TTcxWriter::sampleTrackpoint(const TTrainingValue& s, TDateTime windowEnd) {
  lastGpsTime_ = 0;
  double speed = 0;
  bool leaveOut = false;
  if (!s.isPause && s.distance > 0) {
    const qint64 interval = TTrainingTime::toMs(windowEnd) - TTrainingTime::toMs(refTime_);
    speed = interval == 0 ? 0 : s.distance / double(interval);
    // A bike's speed that jumps within half a second is a glitch of the
    // source; a zero speed cannot be compared and is kept.
    if (t_.isBike && refTime_ > 0 && prevSpeed_ > 0 && interval < 500 && speed > 0) {
      const double ratio = prevSpeed_ / speed;
      leaveOut = ratio < 0.5 || ratio > 1.5;
    }
  }
  if (!leaveOut) {
    openTrackpoint();
    timeElement(windowEnd);
    if (s.isPause) {
      prevSpeed_ = 0;
    } else {
      if (s.distance > 0) runDistance_ += s.distance;
      textElement(14, "AltitudeMeters", altitude_);
      metresElement(14, "DistanceMeters", runDistance_);
      prevSpeed_ = speed;
    }
    if (s.bpm > 0) {
      line("              <HeartRateBpm>");
      numberElement(16, "Value", s.bpm);
      line("              </HeartRateBpm>");
    }
    if (!s.isPause && s.rpm > 0) numberElement(14, "Cadence", std::min(s.rpm, 254));
    if (!s.isPause && s.watt > 0) extensions(speed, s.watt);
    line("            </Trackpoint>");
  }
  refTime_ = windowEnd;
}

void TTcxWriter::writeLap(int i) {
  const TLap& lap = *t_.lapList[i];
  const qint64 from = lap.started, to = lap.started + lap.durationBrutto;
  const bool hasGps = lapHasGps(from, to);
  if (hasGps && mlog::infoTaken())
    mlog::info(QStringLiteral("Store tcx for LapList %1 with GpxData %2 %3")
                   .arg(i)
                   .arg(TStringUtils::myDatetimeToStr(TTrainingTime::localDateTime(t_.startedUtc() + from), TAppFormats::myFormatSettings()),
                        TStringUtils::myDatetimeToStr(TTrainingTime::localDateTime(t_.startedUtc() + to), TAppFormats::myFormatSettings())));
  if (!lap.trainingValueList) return;
  const TTrainingValueList& list = *lap.trainingValueList;
  std::optional<bool> runPause;
  bool firstRun = true;
  lapOpen_ = false;
  const int last = int(list.size()) - 1;
  for (int k = 0; k <= last; ++k) {
    const TTrainingValue& s = *list[k];
    if (s.isTarget) continue;
    if (!runPause || *runPause != s.isPause) {
      if (k == last) {
        carriedOffset_ = s.milliseconds;
        carry_ = true;
        break;
      }
      if (lapOpen_) closeLap();
      runPause = s.isPause;
      openRun(lap, list, k, i, firstRun, hasGps);
    }
    const TDateTime windowStart = at(prevEnd_);
    prevEnd_ = s.millisecondsEnd;
    if (k == last && i + 1 < int(t_.lapList.size()))
      prevEnd_ = TTrainingTidy::lastSampleEnd(s.millisecondsEnd,
                                              t_.lapList[i + 1]->trainingValueList.get());
    const TDateTime windowEnd = at(prevEnd_);
    if (hasGps)
      gpsTrackpoints(s, windowStart, windowEnd);
    else
      sampleTrackpoint(s, windowEnd);
    firstRun = false;
  }
  if (lapOpen_) closeLap();
}

}  // namespace

QString TTcxExport::sportName(const QString& sportType) {
  const QString upper = sportType.toUpper();
  if (upper == "SWIM" || upper == "ROWER" || upper == "KAYAK") return "Other";
  if (upper == "RUN") return "Running";
  return "Biking";
}

QString TTcxExport::speedText(double metresPerSecond) {
  const double rounded = QString::number(metresPerSecond, 'g', 5).toDouble();
  return QString::number(rounded, 'f', 3);
}

QByteArray tcxBytesOf(const TTraining& training, const TFormatSettings& fs, bool noPower,
                      const QString& gpxEle, int majorVersion, int minorVersion) {
  TTrainingGuard guard(training.mutex());
  TTcxWriter writer(training, fs, noPower, gpxEle);
  TTcxBytes& out = writer.out;
  const auto line = [&out](const char* ascii) { out.line(QLatin1StringView(ascii)); };
  const auto element = [&out](int indent, const char* name, const QString& value) {
    out.element(indent, QLatin1StringView(name), value);
  };
  line(R"(<?xml version="1.0" encoding="UTF-8" standalone="no" ?>)");
  line("<TrainingCenterDatabase ");
  line(R"(     xmlns="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2")");
  line(R"(     xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")");
  line(R"(     xmlns:ns3="http://www.garmin.com/xmlschemas/ActivityExtension/v2")");
  line(R"(     xsi:schemaLocation="http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2 )"
       R"(http://www.garmin.com/xmlschemas/TrainingCenterDatabasev2.xsd">)");
  line("  <Activities>");
  out.bytes += "    <Activity Sport=\"";
  out.text(TTcxExport::sportName(training.sportType));
  out.bytes += "\">\r\n";
  out.open(6, QLatin1StringView("Id"));
  out.zulu(training.startedUtc(), false);
  out.close(QLatin1StringView("Id"));
  for (int i = 0; i < int(training.lapList.size()); ++i) writer.writeLap(i);
  const QString major = QString::number(majorVersion), minor = QString::number(minorVersion);
  // A device source needs its unit and product ids, an application source
  // its build, language and part number, or readers that check the schema
  // refuse the file.
  line("      <Creator xsi:type=\"Device_t\">");
  line("        <Name>Spindora-Zuduzi-Cycling-App with barometer</Name>");
  line("        <UnitId>0</UnitId>");
  line("        <ProductID>0</ProductID>");
  line("        <Version>");
  element(10, "VersionMajor", major);
  element(10, "VersionMinor", minor);
  line("          <BuildMajor>0</BuildMajor>");
  line("          <BuildMinor>0</BuildMinor>");
  line("        </Version>");
  line("      </Creator>");
  line("    </Activity>");
  line("  </Activities>");
  line("  <Author xsi:type=\"Application_t\">");
  element(4, "Name",
          training.riderName.isEmpty()
              ? QStringLiteral("Unknown rider")
              : TStringUtils::replaceSpecialCharactersForXML(training.riderName));
  line("    <Build>");
  line("      <Version>");
  element(8, "VersionMajor", major);
  element(8, "VersionMinor", minor);
  line("      </Version>");
  line("    </Build>");
  line("    <LangID>EN</LangID>");
  line("    <PartNumber>000-00000-00</PartNumber>");
  line("  </Author>");
  line("</TrainingCenterDatabase>");
  return std::move(out.bytes);
}

void TTraining::writeTcxFile(const QString& filename, const TFormatSettings& fs, bool noPower,
                             const QString& gpxEle, int majorVersion, int minorVersion) {
  TTrainingGuard guard(mutex_);
  TTrainingTidy::tidyForExport(*this);
  TFileUtils::writeBytes(filename,
                         tcxBytesOf(*this, fs, noPower, gpxEle, majorVersion, minorVersion));
}
