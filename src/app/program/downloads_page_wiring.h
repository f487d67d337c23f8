#pragma once
// The downloads page in the window: the page tiDownload beside the side
// menu, its list from the catalogue and the download engine, the cloud
// workouts on csStellarDS, the start page's cloud button, the library's
// media buttons and the answers 22 and 49.

#include "app/downloads/downloads_page.h"
#include "app/program/downloads_duty_port.h"
#include "online/cloud/cloud_workouts.h"

#include <array>
#include <functional>
#include <memory>

class QWidget;
class TAppContext;
class TDownloadWiring;
class TDownloadsLayoutWiring;
class TExerciseLibrary;
class TExerciseLoader;
class TExercisePanel;
class TExercisesPage;
class TGeometryAdapter;
class TGeometryStore;
class TPageController;
class TMainLayout;
class TShellPagePorts;
struct TAnswerOps;

struct TDownloadsPageLinks {
  TAppContext& context;
  TPageController& pages;
  TGeometryStore& store;
  TGeometryAdapter& adapter;
  QWidget* root;  // the window's root layout
  TDownloadWiring& downloads;
  TExerciseLibrary& library;
  TExerciseLoader& loader;
  TExercisesPage& exercisesPage;
  TAnswerOps& ops;
  TShellPagePorts& pagePorts;
  // The window's layout: the page's routine runs in its resize chain.
  TMainLayout& layout;
  std::function<bool()> rideRunning;
  // An entry of either playlist is a web address (hasWebMediaPlaylist).
  std::function<bool()> hasWebMediaPlaylist;
  // The page's place: left edge (the folded menu), the window's width and
  // height.
  std::function<std::array<float, 3>()> place;
  std::function<void()> commit;
  std::function<void(const QString& url)> openUrl;
  // The grids' colours of the present style.
  std::function<TDownloadsGrid::TLook()> look;
  // A click into a platform's grid: row, column and the row's index cell.
  std::function<void(int row, int column, const QString& indexCell)> platformClick;
  // The display worker, whose download-list row runs through this page.
  TExercisePanel& panel;
};


class TDownloadsPageWiring {
public:
  explicit TDownloadsPageWiring(TDownloadsPageLinks links);
  ~TDownloadsPageWiring();

  TDownloadsPage& page() { return *downloadsPage; }
  TDownloadsLayoutWiring& placing() { return *placement; }
  // tiDownloadClick from elsewhere (content mode, or the cloud's modes).
  void open(TDownloadsMode mode);
  // The start page's group-workout code listed from the cloud.
  void openGroupCode(const QString& code);
  // A content code ("metro", "music", "video"): the page in content mode
  // and the code's update check, after which the worker filters the list.
  void openForCode();
  // Empty ports: no code (the box goes before the page).
  void setCodePorts(TDownloadCodePorts ports) { dutyPort->setCodePorts(std::move(ports)); }

  // csStellarDS's events by state; null without a cloud helper.
  TStellarDSHandlers* stellarHandlers() { return handlers.get(); }
  TCloudWorkouts* cloudWorkouts() { return workouts.get(); }
  // What an upload of the loaded workout reads its files and entry from.
  TUploadSources uploadSources() const;

private:
  void wireHooks();
  void wireCloud();
  void layoutPage();
  void returnBars();

  TDownloadsPageLinks l;
  QWidget* tiDownload = nullptr;
  std::unique_ptr<TDownloadsPage> downloadsPage;
  std::unique_ptr<TDownloadsLayoutWiring> placement;
  std::unique_ptr<TStellarDSHandlers> handlers;
  std::unique_ptr<TCloudWorkouts> workouts;
  // The display worker's downloads port (row 56, and row 57's event check).
  std::unique_ptr<TDownloadsDutyPort> dutyPort;
  int allMax = 1;
};
