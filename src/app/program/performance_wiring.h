#pragma once
// The performance window in the running program: the pages "Watt/BPM" (best
// values, ranges, profile, diagnostic) and "BPM (min/max)" (the heart-rate
// table), built on the first opening; a 20-min value reaches the Rider tab's
// FTP edit, and each new leg of a ride bolds its heart-rate rows.
// Main thread only.

#include "app/settings/performance/bpm_form.h"

#include <functional>
#include <memory>

class TAppContext;
class TBPMPage;
class TConnectionsPageWiring;
class TLeg;
class TMainLayout;
class TPageController;
class TSpindoraF;

struct TPerformanceWiringParts {
  TAppContext& context;
  TSpindoraF& window;
  TMainLayout& layout;
  TPageController& pages;
  TConnectionsPageWiring& connectionsPage;
  // The current leg of the loaded workout, null without one.
  std::function<const TLeg*()> currentLeg;
};

class TPerformanceWiring {
public:
  explicit TPerformanceWiring(TPerformanceWiringParts parts);
  ~TPerformanceWiring();

  // The page handlers of "bpm" (forceBPM false) and "bpm2" (true).
  void openPage(bool forceBPM);
  // The ride display showed a new leg.
  void legShown(const TLeg* leg);
  TFBPM& form() { return *bpm; }
  // Whether an active rider has an FTP and a maximum heart rate today; with
  // retitle, the two tabs get their translated captions.
  bool setBPMTabTitles(bool retitle);

private:
  bool riderActive(int rider) const;
  TPerformanceWiringParts parts;
  std::unique_ptr<TFBPM> bpm;
  TBPMPage* page = nullptr;
};
