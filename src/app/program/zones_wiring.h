#pragma once
// The zones editor in the running program: the Zones tab's handler (the
// editor's widgets are built on the first opening), the store when the tab
// is left, the display after the answers of 126 and 127, and the riders'
// marks for the next profile upload. Main thread only.

#include "app/settings/zones/zones_form.h"
#include "app/shell/page_ports.h"

#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class TAppContext;
class TConnectionsPageWiring;
class THelpWiring;
class TMainLayout;
class TPageController;
class TRider;
class TSpindoraF;
class TAnswerWiring;
class TZonesPage;

struct TZonesWiringParts {
  TAppContext& context;
  TSpindoraF& window;
  TMainLayout& layout;
  TPageController& pages;
  TAnswerWiring& answers;
  THelpWiring& help;
  TConnectionsPageWiring& connectionsPage;
};

// The window's rider 1 or 2 (null: none).
TRider* zonesRiderOf(TAppContext& context, int rider);

class TZonesWiring : public IPagePorts {
public:
  explicit TZonesWiring(TZonesWiringParts parts);
  ~TZonesWiring() override;

  void tiZonesClick();
  // IPagePorts: leaving the Zones tab stores the pending edits.
  void saveZones() override;
  TfZones& form() { return *zones; }

private:
  QSizeF pageSize() const;
  bool pageShown() const;
  // The shown page arranged for its present size (the window's re-layout).
  void layoutPage();

  TZonesWiringParts parts;
  std::unique_ptr<TfZones> zones;
  TZonesPage* page = nullptr;
};
