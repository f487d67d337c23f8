#pragma once
// Tap tempo of the Beat page: the rider taps along with a song; the mean of
// the newest 20 intervals gives the tempo and its half. A pause of more than
// 3 s ends the series (that tap only ends it). Runs on a monotonic clock in
// milliseconds so that a changed wall clock cannot fake an interval.
// Widget-free, main thread only.

#include <QString>
#include <QtGlobal>

#include <deque>
#include <functional>

class TBeatTap {
public:
  static constexpr int kMaxIntervals = 20;
  static constexpr qint64 kMaxIntervalMs = 3000;

  using TClock = std::function<qint64()>;  // milliseconds, monotonic
  explicit TBeatTap(TClock clock) : clock(std::move(clock)) {}

  enum class TTap { started, measured, reset };
  // One tap; after `measured`, beat() and halfBeat() hold the new tempo.
  TTap tap();
  // Clears the series: caption "Beat: ?", no taps.
  void reset();

  int beat() const { return beat_; }
  int halfBeat() const { return halfBeat_; }
  // "Beat: ?" or "Beat: " B "/" H.
  QString caption() const;

private:
  TClock clock;
  std::deque<qint64> intervals;
  qint64 lastBeat = -1;
  int beat_ = 0;
  int halfBeat_ = 0;
};
