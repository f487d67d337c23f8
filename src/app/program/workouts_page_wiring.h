#pragma once
// The workouts page placed by the window's layout: the grid, the category,
// tool and filter rows and the search box of TExercisesPage bound to the
// geometry store, its routine registered with the resize chain and run
// whenever the page is resized or shown.

#include <functional>
#include <memory>

class TExercisesPage;
class TMainLayout;
class TWorkoutsPageLayout;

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

  // myResizeExercises twice (the second pass settles the widths that read
  // the first one's places), then the widgets.
  void placeWorkoutsPage();

private:
  void mirrorOwnersVisibility();

  TMainLayout& main;
  TExercisesPage& page;
  std::unique_ptr<TWorkoutsPageLayout> layout_;
  bool placing = false;
};
