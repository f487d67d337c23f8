#pragma once
// Resuming a ride after a crash. While a ride runs, each rider's training
// keeps a journal ("<rider id>.sptt.tmp") in the trainings folder; a ride
// that ended without being stored leaves it behind. When the start page
// shows, checkForCrashFiles turns its last-workout button into "Continue
// last workout"; its click (openCrashFiles) loads the workout again and has
// the ride rebuild the trainings, paused and marked crashed: Play continues
// them when the crash is at most 60 minutes old, Stop stores them.
//
// A failed resume is logged and reported (error 2368); the journals, the
// workout, its routes and the last logs are packed into a zip beside the
// journal, which is mailed to support only with "AutomatedSendLogs". No
// journal is ever deleted here. Main thread only.

#include "app/shell/startup_ports.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// One rider's journal as found in the trainings folder.
struct TResumeJournal {
  QString filename;
  QStringList lines;
  // Line 1 (the workout file in stored form; empty for a free training).
  QString workoutLine() const { return lines.value(1).trimmed(); }
};

using TResumeJournals = std::array<std::optional<TResumeJournal>, 2>;

// The ride's part: it rebuilds its trainings and its position from the
// journals. Implemented by the ride engine.
class ICrashResumeRide {
public:
  virtual ~ICrashResumeRide() = default;
  // A rider's training is started and not stopped.
  virtual bool trainingRunning() const = 0;
  // Rebuilds the ride on the loaded workout (free training: freeTraining)
  // from the journals; raises on a journal it cannot use. Returns whether
  // the ride can be continued with Play.
  virtual bool rebuild(const TResumeJournals& journals, bool freeTraining) = 0;
  // After a failed rebuild: the half-built trainings go (their journals stay).
  virtual void discard() = 0;
  // The route files of the loaded workout, for the failure report.
  virtual QStringList routeFiles() const = 0;
};

// The start page's last-workout button as its owner paints it.
struct TOpenLastButton {
  QString text;
  QString hint;
  QString tag;    // "CRASH" while it offers to continue a journal
  QString style;  // the button look's style name
  bool visible = true;
};

struct TCrashResumePorts {
  ICrashResumeRide* ride = nullptr;
  // The trainings folder (trailing delimiter not needed).
  std::function<QString()> trainingsFolder;
  // Rider 1's and rider 2's identifiers ("{…}") and sport types; empty: none.
  std::function<QString(int rider)> riderId;
  std::function<QString(int rider)> riderSport;
  // The rider's box on the start page is ticked.
  std::function<bool(int rider)> riderTicked;
  // The start page's rider box: the rider's activation toggled off.
  std::function<void(int rider)> switchRiderOff;
  // A stored name with its placeholders made a path ("" when no such file).
  std::function<QString(const QString& stored)> resolveFile;
  // Loads the workout file (empty: the free training) for the sport type;
  // false when no workout could be loaded.
  std::function<bool(const QString& file, const QString& sport)> loadWorkout;
  std::function<void(const QString& text, TInfoType type)> showInfo;
  // The ride screen with its trainings tab, the menu unselected.
  std::function<void()> showRide;
  // The button changed: the start page repaints and re-arranges its buttons.
  std::function<void()> buttonChanged;
  std::function<void(bool busy)> busy;
  // The failure report: the data folder's log folder, the consent and the mail.
  std::function<QString()> logsFolder;
  std::function<bool()> automatedSendLogs;
  std::function<void(const QString& subject, const QString& body, const QString& attachment)>
      mailSupport;
};

class TCrashResume {
public:
  static constexpr int kRecentMinutes = 60;

  explicit TCrashResume(TCrashResumePorts ports);

  // Each time the start page shows: offers a journal of a ticked rider.
  void checkForCrashFiles();
  // The start page's open action on the button: with "CRASH", the resume.
  void btWizardOpenLastClick();
  void openCrashFiles();
  // Back to the ordinary last-workout button (after a resume, when a ride starts).
  void resetWizardOpenLast();

  const TOpenLastButton& button() const { return button_; }
  void setButtonChanged(std::function<void()> changed) { p.buttonChanged = std::move(changed); }
  bool offersResume() const { return button_.tag == kCrashTag; }
  // The last-workout click when the button offers no resume.
  std::function<void()> openLastWorkout;

  // The journals in the trainings folder and below, in listing order.
  static QStringList listJournals(const QString& folder);
  // The rider identifier a journal belongs to: "{" + its name up to the first "." + "}".
  static QString riderIdOf(const QString& journal);

private:
  static inline const QString kCrashTag = QStringLiteral("CRASH");

  // The rider (0, 1) the journal belongs to while his box is ticked, or -1.
  int tickedRiderOf(const QString& journal) const;
  QString renamedWithoutBraces(const QString& journal) const;
  // Picks and reads the journals; drops empty ones and a second workout.
  TResumeJournals pickJournals(const QStringList& files);
  // Loads the workout the journals name; false (reported) when it is gone.
  bool loadWorkout(TResumeJournals& journals, bool& freeTraining);
  void resume(TResumeJournals& journals);
  void reportFailure(const QString& message, const TResumeJournals& journals,
                     const QString& lastJournal);
  QString packFailure(const TResumeJournals& journals, const QString& lastJournal);
  void info(const QString& text, TInfoType type) const;

  TCrashResumePorts p;
  TOpenLastButton button_;
  // The workout file the journals named, resolved (for the failure report).
  QString workoutFile_;
};
