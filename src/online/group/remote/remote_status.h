#pragma once
// The status line the program sends the companion remote application
// ("V3|..."): composed on the main thread from the state of the window's
// fields (never from widgets), sent at most once a second and only when it
// differs from the line sent before; a new connection sends the next line
// whatever it holds.

#include <QString>

#include <array>

// What one rider's part of the line is made of.
struct TRemoteRiderStatus {
  bool shown = false;  // the rider's panel or rectangle on the ride page
  QString name;
  QString lapValue;   // the first lap-value label
  QString typeText;   // the first type label
  QString info;       // the first info label
  bool virtShift = false;
  int virtGear = 0;   // the trainer's virtual gear (shown from 1 to 21)
  bool hasProfile = false;
  bool forceSIM = false;
  bool wattAdjust = true;     // steps in watts (else in per cent)
  QString quickMinusCaption;  // without a profile: "%" in it means per cent
};

struct TRemoteQuestionStatus {
  bool yesVisible = false, okVisible = false, noVisible = false;
  QString yesCaption, okCaption, noCaption;
  QString yesStyle, okStyle, noStyle;
};

struct TRemoteStatusState {
  QString language;  // the display text of the chosen language
  bool questionVisible = false;
  TRemoteQuestionStatus question;
  // Step backward, backward, Play, Pause, forward, step forward, Stop.
  std::array<bool, 7> buttons{};
  std::array<TRemoteRiderStatus, 2> riders;
  bool routeDrives = false;  // a route drives the ride (useOfGPXData >= 0)
  bool playerVisible = false, playerActive = false;
  bool gpxVisible = false, gpxActive = false;
  bool trainingVisible = false, trainingActive = false;
  double volume = 1.0;
  int playlistEntries = 0;
  bool browserVisible = false, browserActive = false;
  QString browserAddress;
  bool videoChatVisible = false, videoChatActive = false;
};

// The line for that state: 11 fields joined by "|" while the question panel
// shows, else 28 fields each followed by "|".
QString composeRemoteStatus(const TRemoteStatusState& state);
// One rider's label: name without "|", the lap value with its type, the
// info and the virtual gear.
QString remoteRiderLabel(const TRemoteRiderStatus& rider, int riderNr, bool routeDrives);

// When a line is due and whether it goes out.
class TRemoteStatusGate {
public:
  static constexpr qint64 kIntervalMs = 1000;

  // A peer that wants status lines is connected.
  bool sendRemoteInfo = false;
  // A new connection: the next line goes out even when unchanged.
  void connected() {
    sendRemoteInfo = true;
    lastRemoteStr.clear();
  }
  // The periodic check: true (and the time noted) when a peer wants lines
  // and more than a second has passed since the last one was composed.
  bool due(qint64 nowMs);
  // True when line differs from the last one sent (it becomes the last).
  bool changed(const QString& line);

  qint64 lastRemoteInfo = 0;
  QString lastRemoteStr;
};
