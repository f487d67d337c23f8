#pragma once
// The start page: its greeting and rider boxes (TStartGreetingPage) and its
// layout (TStartPageLayout), registered as the wizard page's routine. The
// greeting reads the riders of the Rider tab's panels and their pending
// ticks, draws the workouts of the day, asks for crash journals and hands a
// rider picture's choice to the profile processing; the preferences' phone
// mode, simple/full mode, remote and show-editor switches reach it here.

#include <QString>

#include <memory>

class TAppContext;
class TConnectionsPageWiring;
class TContentWiring;
class TCrashResume;
class TMainLayout;
class TPageController;
class TPreferencePage;
class TSpindoraF;
class TStartGreetingPage;
class TStartPageLayout;
class TWizardOpenLastButton;
class TWorkoutOfTheDay;
class TWorkoutOfTheDayPreviews;

struct TStartPageWiringParts {
  TAppContext& context;
  TSpindoraF& window;
  TMainLayout& layout;
  TPageController& pages;
  TConnectionsPageWiring& connections;
  TContentWiring& content;
  TCrashResume& crashResume;
  TWizardOpenLastButton& openLast;
  TWorkoutOfTheDay& workoutOfTheDay;
  TWorkoutOfTheDayPreviews& previews;
  TPreferencePage* preferences;  // may be null
};

class TStartPageWiring {
public:
  explicit TStartPageWiring(TStartPageWiringParts parts);
  ~TStartPageWiring();
  TStartPageWiring(const TStartPageWiring&) = delete;
  TStartPageWiring& operator=(const TStartPageWiring&) = delete;

  // Each time the start page is opened: the greeting, and the layout that
  // waited while the page was hidden.
  void pageShown();
  // The Rider tab's profiles exist from the window's first activation on:
  // a rider chosen through a picture rebuilds the page from then.
  void riderTabBuilt();
  TStartGreetingPage& greeting() { return *greeting_; }
  TStartPageLayout& layout() { return *layout_; }

private:
  void wireLayout();
  void wireGreeting();
  void wirePreferences();
  void watchWorkoutCharts();
  // The logical width a text needs on the control at the current zoom, the
  // control's own frame and padding included.
  float shownWidth(const QString& control, QString text) const;

  TStartPageWiringParts p;
  int typeFilter = 0;
  // A rebuild queued for later finds this object gone.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  std::unique_ptr<TStartPageLayout> layout_;
  std::unique_ptr<TStartGreetingPage> greeting_;
};
