#pragma once
// The riders' cloud rows as the program wires them: the platform logins kept
// per verified address, the profile rows with their synchronisation and the
// profile synchronisation panel above the Rider tab, and the leaderboard
// results. Made once the downloads page has bound csStellarDS's events.

#include "app/connections/profile_sync_panel.h"
#include "online/cloud/leaderboard_cloud.h"
#include "online/cloud/platform_token_cloud.h"
#include "online/cloud/rider_cloud.h"
#include "online/platforms/platform_token_cloud.h"

#include <functional>
#include <memory>

class TAppContext;
class TConnectionsPageWiring;
class TMainLayout;
class TShellPagePorts;
struct TAnswerOps;
class QWidget;

struct TCloudProfilesParts {
  TAppContext& context;
  QWidget& window;
  TMainLayout& layout;
  TConnectionsPageWiring& connections;
  TShellPagePorts& pagePorts;
  TAnswerOps& ops;
  TStellarDSHandlers* handlers;  // null without a cloud helper
  std::function<void()> saveConfiguration;
  std::function<bool(TTraining& training)> saveTraining;
};

class TCloudProfilesWiring {
public:
  explicit TCloudProfilesWiring(TCloudProfilesParts parts);
  ~TCloudProfilesWiring();

  // The first activation: the tokens of verified riders are read, the
  // profiles refreshed once a month or synchronised.
  void afterStart();
  // Verification, query, then the panel.
  void showProfileSync(TRider* rider, bool afterQuery);
  TLeaderboardCloud* leaderboard() { return leaderboard_.get(); }
  // The token rows as the platforms' e-mail check reads them; null without
  // a cloud helper.
  IPlatformTokenCloud* tokenTable() { return tokenTable_.get(); }
  TRiderCloud* riderCloud() { return riders_.get(); }

  // getKnownEmailAddress: the installation address when valid, else the
  // first valid rider address, else the (invalid) installation address.
  static QString knownEmailAddress(const QString& toolEmailAddress, const TRiderList* riders);

private:
  void wireConnections();
  void mailCode(TRider& rider);
  void makePanel();
  void markConnectionsChanged();
  void redrawRiders();
  QString toolEmailAddress() const;

  TCloudProfilesParts p;
  std::unique_ptr<TPlatformTokenCloud> tokens_;
  std::unique_ptr<IPlatformTokenCloud> tokenTable_;
  std::unique_ptr<TRiderCloud> riders_;
  std::unique_ptr<TLeaderboardCloud> leaderboard_;
  std::unique_ptr<TFProfileSync> panel_;
};
