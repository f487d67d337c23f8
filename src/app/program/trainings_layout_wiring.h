#pragma once
// The training page's routine in the running window: registered with the
// resize chain and run when the tab opens. The page places its own widgets;
// the routine takes the ride panel onto the tab and folds the Watt/BPM
// pictures, then the laps, when the page is too narrow for them.

#include <memory>

class TMainLayout;
class TPageController;
class TTrainingPage;
class TTrainingsPageLayout;

class TTrainingsLayoutWiring {
public:
  TTrainingsLayoutWiring(TMainLayout& layout, TPageController& pages, TTrainingPage& page);
  ~TTrainingsLayoutWiring();
  TTrainingsLayoutWiring(const TTrainingsLayoutWiring&) = delete;
  TTrainingsLayoutWiring& operator=(const TTrainingsLayoutWiring&) = delete;

  void myResizeTrainings();

private:
  // The page's fold state and laps width as the routine reads them.
  void mirrorPage();

  TMainLayout& main;
  TPageController& pages;
  TTrainingPage& page;
  std::unique_ptr<TTrainingsPageLayout> layout_;
};
