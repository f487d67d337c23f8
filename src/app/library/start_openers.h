#pragma once
// The start page's openers that reopen what the rider rode last: "Last
// Exercise" continues the last ride along a route, opens the last workout,
// or asks which of the two (question 104); during a ride it only returns to
// the ride. The tutorial opens the tutorial workout of the rider's
// language and starts it.
//
// Main thread only.

#include <QString>

#include <functional>

struct TLoadFlags;

struct TStartOpenersHooks {
  // A key of the main configuration.
  std::function<QString(const QString& key, const QString& defaultValue)> config;
  // A stored workout name resolved to an existing file; empty when none.
  std::function<QString(const QString& stored)> resolve;
  // A ride runs (its stop button is enabled).
  std::function<bool()> rideRuns;
  // Back to the running ride (the side menu's Action item).
  std::function<void()> showActionView;
  std::function<void(const QString& text, int yes, int no)> showQuestion;
  std::function<void(const QString& text)> showError;
  // Where a continued ride resumes: sequence, route point, smoothing (-1: from the start).
  std::function<void(int sequence, int point, int smoothing)> setResume;
  // Loads the workout file as the current one; true when it became current.
  std::function<bool(const QString& file, const TLoadFlags& flags)> load;
  // The ride's tab set.
  std::function<void()> showRide;
  std::function<void(bool busy)> busy;
  // The tutorial: the installation folder, the configured language, the
  // player tab and the ride's start.
  std::function<QString()> appPath;
  std::function<QString()> language;
  std::function<void()> openPlayerTab;
  std::function<void()> startRide;
};

class TStartOpeners {
public:
  static constexpr int kLastWorkoutQuestion = 104;

  explicit TStartOpeners(TStartOpenersHooks hooks) : hooks(std::move(hooks)) {}

  // "Last Exercise" when no crashed ride waits to be continued.
  void btWizardOpenLastClick();
  // Continue the last route ride (true) or open the last workout (false).
  void openLastWorkout(bool continueLast);
  void btWizardTutorialClick();
  // The tutorial workout of a language ("DE", else English).
  static QString tutorialFile(const QString& appPath, const QString& language);

private:
  QString config(const QString& key, const QString& defaultValue = QString()) const;

  TStartOpenersHooks hooks;
};
