#pragma once

#include "app/shell/page_ports.h"

#include <functional>

// The pages' ports the shell answers itself: the side menu's Help entry;
// the rider page's calls go to riderPage once the Rider tab is built.
class TShellPagePorts : public IPagePorts {
public:
  std::function<void()> help;
  IPagePorts* riderPage = nullptr;
  // The ride display's views (compressed view, rider panels, ride pages).
  IPagePorts* ridePage = nullptr;
  // The settings pages: the configuration save and their layouts.
  IPagePorts* settingsPage = nullptr;
  // The zones editor: leaving its tab stores the riders' edits.
  IPagePorts* zonesPage = nullptr;
  void saveZones() override {
    if (zonesPage) zonesPage->saveZones();
  }
  bool configSaveEnabled() const override { return settingsPage && settingsPage->configSaveEnabled(); }
  void saveConfig() override {
    if (settingsPage) settingsPage->saveConfig();
  }
  bool layoutPageIfNeeded(const QString& panel) override {
    if (panel == "tiConnections") return riderPage && riderPage->layoutPageIfNeeded(panel);
    return settingsPage && settingsPage->layoutPageIfNeeded(panel);
  }
  // The ride panel was shown or hidden: the pages around it are laid out
  // again, so none keeps the panel's old place.
  std::function<void()> relayoutAroundRidePanel;
  void ridePanelToggled(bool /*visible*/) override {
    if (relayoutAroundRidePanel) relayoutAroundRidePanel();
  }
  bool inCompressedView() const override { return ridePage && ridePage->inCompressedView(); }
  void compressedViewOn() override {
    if (ridePage) ridePage->compressedViewOn();
  }
  void compressedViewOff() override {
    if (ridePage) ridePage->compressedViewOff();
  }
  void configureRiderDisplay() override {
    if (ridePage) ridePage->configureRiderDisplay();
  }
  void showActionArea(const QString& page) override {
    if (ridePage) ridePage->showActionArea(page);
  }
  void openHelp() override {
    if (help) help();
  }
  // The start page's code box and the library's code filter.
  std::function<void()> downloadCodeReset;
  void resetDownloadCode() override {
    if (downloadCodeReset) downloadCodeReset();
  }
  // The browser tab: its view hidden, its cookies asked for to be saved.
  std::function<void()> hideBrowser;
  std::function<bool()> cookiesWanted;
  std::function<void()> requestCookies;
  void hideImageVideo() override {
    if (hideBrowser) hideBrowser();
  }
  bool browserCookiesWanted() const override { return cookiesWanted && cookiesWanted(); }
  void requestBrowserCookies() override {
    if (requestCookies) requestCookies();
  }
  // The views the browser and the group session make on their tabs.
  IPanelOverlay* browserView = nullptr;
  IPanelOverlay* videoChatView = nullptr;
  IPanelOverlay* browserOverlay() override { return browserView; }
  IPanelOverlay* videoChatOverlay() override { return videoChatView; }
  // The GPX tab's map: hidden whenever something covers the tab.
  std::function<void()> hideMap;
  std::function<void()> showMap;
  std::function<bool()> mapVisible;
  void hideGPXMap() override {
    if (hideMap) hideMap();
  }
  void showGPXMap() override {
    if (showMap) showMap();
  }
  bool gpxMapVisible() const override { return mapVisible && mapVisible(); }
  // The full pages' own layout on each opening (the downloads page).
  std::function<void(const QString& panel)> fullPageLayout;
  void layoutFullPage(const QString& panel) override {
    if (fullPageLayout) fullPageLayout(panel);
  }
  bool connectionsInfoVisible() const override {
    return riderPage && riderPage->connectionsInfoVisible();
  }
  // The marked riders go to the cloud (the cloud's profile rows fill it).
  std::function<void()> sendMarkedRiders;
  void checkSendRiderXML() override {
    if (sendMarkedRiders) sendMarkedRiders();
  }
  int riderCount() const override { return riderPage ? riderPage->riderCount() : 0; }
  void displayConnectionsMore(int rider) override {
    if (riderPage) riderPage->displayConnectionsMore(rider);
  }
  void inputFirstUserProfile() override {
    if (riderPage) riderPage->inputFirstUserProfile();
  }
  void commitRiderEdit(const QString& handler) override {
    if (riderPage) riderPage->commitRiderEdit(handler);
  }
  bool connectionsSaveEnabled() const override {
    return riderPage && riderPage->connectionsSaveEnabled();
  }
  void saveConnections() override {
    if (riderPage) riderPage->saveConnections();
  }
  void createFirstRider() override {
    if (riderPage) riderPage->createFirstRider();
  }
  void closeRiderPanels() override {
    if (riderPage) riderPage->closeRiderPanels();
  }
};
