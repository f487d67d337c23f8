#pragma once
// The workouts page placed by the window's layout: the grid, the category,
// tool and filter rows and the search box of TExercisesPage bound to the
// geometry store, its routine registered with the resize chain and run
// whenever the page is resized or shown.

#include <functional>
#include <memory>

class TExerciseInfoLayout;
class TExercisesPage;
class TMainLayout;
class TWorkoutsPageLayout;
struct TExerciseInfoView;

class TWorkoutsPageWiring {
public:
  // moveExercisePanel: the ride panel onto the window's root (the page
  // lies below it when it shows).
  TWorkoutsPageWiring(TMainLayout& layout, TExercisesPage& page,
                      std::function<void()> moveExercisePanel);
  ~TWorkoutsPageWiring();
  TWorkoutsPageWiring(const TWorkoutsPageWiring&) = delete;
  TWorkoutsPageWiring& operator=(const TWorkoutsPageWiring&) = delete;
  TWorkoutsPageLayout& layout() { return *layout_; }
  TExerciseInfoLayout& infoLayout() { return *info_; }
  // Phone mode shortens the info panel's group button.
  void setPhoneMode(std::function<bool()> phone) { phoneMode = std::move(phone); }

  // myResizeExercises twice (the second pass settles the widths that read
  // the first one's places), then the widgets. While a download runs its
  // bars come onto the page.
  void placeWorkoutsPage();
  // A workout's download started from the page: its bars show there.
  void showDownloadBars();
  void setDownloadRunning(std::function<bool()> running) { downloadRunning = std::move(running); }

private:
  void mirrorOwnersVisibility();
  void moveDownloadBars();
  void bindInfoPanel();
  // The info panel's height pass for the workout it shows: its height in
  // workout rows.
  int arrangeInfoPanel(const TExerciseInfoView& view);

  TMainLayout& main;
  TExercisesPage& page;
  std::unique_ptr<TWorkoutsPageLayout> layout_;
  std::unique_ptr<TExerciseInfoLayout> info_;
  std::function<bool()> phoneMode;
  std::function<bool()> downloadRunning;
  bool placing = false;
};
