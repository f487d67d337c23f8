#pragma once
// Trainings built sample by sample for the export tests, and the messages of
// a built FIT file by type.

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "model/training/fit_export.h"
#include "model/training/gpx_track_parts.h"
#include "training_test_support.h"

#include <vector>

// A lap of the given times (ms from the start) appended to the training;
// the first one replaces the empty lap a new training starts with.
inline TLap& appendLap(TTraining& t, qint64 started, qint64 brutto, qint64 netto = -1) {
  if (started == 0) {
    t.lapList.clear();
    t.currentLap = nullptr;
  }
  t.lapList.push_back(std::make_unique<TLap>(0, started));
  TLap& lap = *t.lapList.back();
  lap.durationBrutto = brutto;
  lap.durationNetto = netto < 0 ? brutto : netto;
  return lap;
}

// Sums of a sample into its lap and the training, as the recording keeps them.
inline void countSample(TTraining& t, TLap& lap, const TTrainingValue& v) {
  const auto add = [](qint64& sum, qint64& count, qint32 value) {
    if (value > 0) {
      sum += value;
      ++count;
    }
  };
  add(lap.watt, lap.wattCount, v.watt);
  add(lap.bpm, lap.bpmCount, v.bpm);
  add(lap.rpm, lap.rpmCount, v.rpm);
  add(t.watt, t.wattCount, v.watt);
  add(t.bpm, t.bpmCount, v.bpm);
  add(t.rpm, t.rpmCount, v.rpm);
  if (v.distance > 0) {
    lap.distance += v.distance;
    t.distance += v.distance;
  }
}

// A sample appended and counted.
inline TTrainingValue& ride(TTraining& t, TLap& lap, int ms, int msEnd, int watt, double dist,
                            int rpm = -1, int bpm = -1, bool pause = false) {
  TTrainingValue* v = addSample(lap, ms, msEnd, watt, bpm, rpm, dist, pause);
  if (!pause) countSample(t, lap, *v);
  return *v;
}

// Closes the ride: end and durations from the laps (none: an empty ride).
inline void finish(TTraining& t) {
  if (!t.lapList.empty() && t.lapList.front()->trainingValueList->empty() &&
      t.lapList.front()->durationBrutto == 0)
    t.lapList.clear();
  qint64 brutto = 0, netto = 0;
  for (const auto& lap : t.lapList) {
    brutto += lap->durationBrutto;
    netto += lap->durationNetto;
  }
  t.durationBrutto = brutto;
  t.durationNetto = netto;
  t.ended = at(brutto);
}

template <class T>
std::vector<const T*> messagesOf(const TFITFile& file) {
  std::vector<const T*> out;
  for (const auto& m : file.fitMessages)
    if (const T* typed = dynamic_cast<const T*>(m.get())) out.push_back(typed);
  return out;
}

inline quint32 fitAt(qint64 ms) { return TFITTool::ConvertDatetime(at(ms)); }

// A route part along the equator going east with one point per second from
// fromMs; each point 8 m on and the height rising by step metres.
inline TTrainingGPXValueList& addRoutePart(TTraining& t, qint64 fromMs, int points,
                                           double heightStep = 0.5) {
  if (!t.gpxValueListList)
    t.gpxValueListList = std::make_shared<TTrainingGPXValueListList>("route");
  t.gpxValueListList->push_back(std::make_unique<TTrainingGPXValueList>());
  TTrainingGPXValueList& part = *t.gpxValueListList->back();
  for (int i = 0; i < points; ++i) {
    auto p = std::make_unique<TTrainingGPXValue>();
    p->lat = "47.5";
    p->lon = QString::number(8.0 + i * 0.0001, 'f', 6);
    p->ele = 400 + i * heightStep;
    p->eleStr = TStringUtils::formatShortDouble(p->ele, TAppFormats::myFormatSettings());
    p->distance = i == 0 ? 0 : 8;
    p->power = 210;
    p->cadence = 85;
    p->heartrate = 130;
    p->time = at(fromMs + i * 1000);
    part.push_back(std::move(p));
  }
  return part;
}

// The program's number and date formats, as the exports use them.
inline const TFormatSettings& formatSettings() { return TAppFormats::myFormatSettings(); }

// The general log's memo lines while it lives (named apart from the other
// folders' log captures: a test program may hold several folders).
class TMemoLogCapture {
public:
  TMemoLogCapture() {
    mlog::memoActive = true;
    mlog::takeMemoLines();
  }
  ~TMemoLogCapture() { mlog::memoActive = false; }
  // Some line so far holds text.
  bool has(const QString& text) {
    lines_ << mlog::takeMemoLines();
    for (const QString& line : lines_)
      if (line.contains(text)) return true;
    return false;
  }

private:
  QStringList lines_;
};
