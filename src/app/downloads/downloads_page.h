#pragma once
// The downloads page tiDownload: the top bar pDownload1 (help, website,
// codecs), the list panel pDownload2 (update check and its variant filter,
// the grid sgDownloads, the two progress bars), the cloud-key bar pDownload3
// (Cloud-Key, Admin-Key, list, upload and info buttons) and the platform
// bar pDownload4, whose owner fills it. One grid shows in turn the content
// catalogue ("DW"), a platform's planned workouts, the workouts of a cloud
// key ("DW") and the uploads of an Admin-Key ("INFO"); its tag says which.
// The window's layout places the page, its bars and their controls through
// the geometry store; the platform bar keeps a Qt layout for its owner.

#include "app/downloads/cloud_transfer.h"
#include "app/downloads/downloads_grid.h"
#include "online/cloud/cloud_workouts.h"
#include "online/cloud/content/download_list.h"
#include "ui/grid_model.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class TGridView;

enum class TDownloadsMode { content, platform, cloudDownload, cloudUpload };

struct TDownloadsPageHooks {
  std::function<void(const QString& text)> showInfo;
  std::function<void(const QString& text)> showError;
  std::function<void(const QString& text, int yes, int no)> showQuestion;
  // "activate all functionalities" is ticked.
  std::function<bool()> allFunctionalities;
  // A ride runs (pause enabled); a playlist entry is a web address.
  std::function<bool()> rideRunning;
  std::function<bool()> hasWebMediaPlaylist;
  // The engine: a run goes on; start fetching (false: one runs).
  std::function<bool()> downloadRunning;
  std::function<bool(TNecessaryFileList files, TDownloadExercise* entry)> downloadFiles;
  // A download may still use an entry the page handed it: its run goes on,
  // or the library's row of the entry waits for the run's end.
  std::function<bool()> entriesHeld;
  std::function<void(int all)> setAllMax;
  std::function<void(int count)> setAdditionalDownloaded;
  // A downloaded workout opened by the deferred worker (file, sport type).
  std::function<void(const QString& filename, const QString& sportType)> openDownloaded;
  // Jumps to the library's workout of a code; false when it has none.
  std::function<bool(const QString& code)> openLibraryCode;
  std::function<void()> requestLibraryReread;
  // The catalogue's read arguments (content list and cloud listing).
  std::function<TDownloadListRead()> readArgs;
  // The start page's content code the list is read for; empty: all.
  std::function<QString()> downloadCode;
  std::function<QString()> recordFile;      // "Spindora.dwlt"
  std::function<QString()> workoutFolder;   // the rider's workout folder
  // The variant filter's stored default and a user's change of it.
  std::function<int()> downloadFilter;
  std::function<void(int item)> storeDownloadFilter;
  // The loaded workout's upload (prepared from its files).
  std::function<TPreparedUpload(const QString& cloudKey, const QString& adminKey)> prepareUpload;
  std::function<void()> checkForUpdates;
  // A changed key (the main configuration stores it scrambled).
  std::function<void(const QString& cloudKey, const QString& adminKey, bool markChanged)> keysChanged;
  std::function<void()> unselectSideMenu;
  std::function<void()> showHelp;
  std::function<void()> mediaCodecs;
  // The riders are of different sports (the hint of an unknown group code).
  std::function<bool()> differentSports;
  // The grids' colours of the present style; the window's width.
  std::function<TDownloadsGrid::TLook()> look;
  std::function<int()> windowWidth;
  // A group code matched nothing: back to the start page.
  std::function<void()> backToStart;
  // The platform bar's owner (a platform's planned workouts).
  std::function<void(int row, int column)> platformClick;
};

class TDownloadsPage : public QObject {
public:
  explicit TDownloadsPage(QWidget* page);
  void setHooks(TDownloadsPageHooks h) { hooks = std::move(h); }
  void setCloud(TCloudWorkouts* workouts) { cloud = workouts; }

  // tiDownloadClick: the page in a mode.
  void tiDownloadClick(TDownloadsMode mode);
  // The catalogue read afresh and shown (displayDownloadList).
  void displayDownloadList();
  void fillDownloadsGrid();
  // A start-page content code: every filter replaced by one on the code
  // column; the rows left.
  int filterByCode(const QString& code);
  // The code's rows alone, each followed by a row telling what its content
  // type brings; the grid's tag becomes "CODE" (no drop-downs, no sorting).
  void explainContentTypes();
  // A platform's planned workouts under its tag ("TP", ...): the last
  // column holds the record's index; "Info" and "Download" cells show their
  // pictures.
  void showPlatformGrid(const QString& tag, const QStringList& header, const QList<QStringList>& rows);
  // sgDownloadsApplyStyleLookup.
  void layoutColumns();
  void enabledDownloadButtons(bool enabled);
  // startWorkoutDownload: false when nothing started.
  bool startWorkoutDownload(TDownloadExercise* entry);
  void sgDownloadsCellClick(int row, int column);
  QStringList filterDropDownData(int column) const;
  void sgDownloadsFilterSelect(int column, const QString& value);
  // The update check's caption for a variant filter item (-1: the default).
  void btDownloadsUpdateFilterChange(int item, bool byUser);
  void showAll(int value, const QString& text);
  void showStep(int value, const QString& text);

  // Cloud.
  void btDownloadsDownloadFromCloudClick(bool info);
  void btDownloadUploadToCloudClick();
  // An invitation's workout (prepareSessionUpload) goes up; an empty author
  // becomes author. The error text, empty when the upload started.
  QString uploadForInvitation(TPreparedUpload prepared, const QString& author);
  void btWizardDownloadCloudClick();
  // A group workout's code from the start page: the page in cloud download
  // mode lists the workouts stored under it.
  void listGroupCode(const QString& code);
  void showCloudExercises();
  void showNoCloudExercises();
  // Answer 49: the first listed workout's download.
  void downloadFirstListedWorkout();
  void removeGridRow(int row);
  // The stored keys at start; the edits show them masked.
  void setKeys(const QString& cloud, const QString& admin);
  // eDownloadsCloudKeyExit for either edit.
  void keyEditExit(bool adminEdit);
  const QString& currentCloudKey() const { return cloudKey; }
  const QString& currentAdminKey() const { return adminKey; }

  TGridModel& model() { return grid; }
  TDownloadList& downloadList() { return list; }
  const QString& tag() const { return gridTag; }
  TDownloadsMode mode() const { return pageMode; }
  bool buttonsEnabled() const { return enabledState; }
  QLineEdit* cloudKeyEdit() const { return eDownloadsCloudKey; }
  QLineEdit* adminKeyEdit() const { return eDownloadsAdminKey; }
  QLabel* allLabel() const { return lDownloadAll; }
  QLabel* stepLabel() const { return lDownloadStep; }
  TGridView* view() const { return sgDownloads; }
  QWidget* platformBar() const { return pDownload4; }
  int allValue() const;
  int stepValue() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void build();
  void applyFilters();
  void showEntryInfo(const TDownloadExercise& entry);
  TDownloadExercise* entryOfRow(int row) const;
  // The list emptied for a new reading or listing.
  void renewList();

  QWidget* page;
  TGridModel grid;
  TDownloadList list;
  // Entries of earlier readings that a download may still use.
  std::vector<std::unique_ptr<TDownloadExercise>> retired;
  TCloudWorkouts* cloud = nullptr;
  TDownloadsPageHooks hooks;
  TDownloadsMode pageMode = TDownloadsMode::content;
  QString gridTag;
  bool enabledState = true;
  bool dropDownsOn = true;
  std::map<int, QString> filters;
  QString cloudKey, adminKey;

  QWidget *pDownload1 = nullptr, *pDownload2 = nullptr, *pDownload3 = nullptr, *pDownload4 = nullptr;
  QPushButton *btHelp = nullptr, *btWebsite = nullptr, *btDownloadMediaCodecs = nullptr;
  QPushButton* btDownloadCheckForUpdates = nullptr;
  QComboBox* btDownloadsUpdateFilter = nullptr;
  TGridView* sgDownloads = nullptr;
  QProgressBar *pbDownloadAll = nullptr, *pbDownloadStep = nullptr;
  QLabel *lDownloadAll = nullptr, *lDownloadStep = nullptr, *lDownloadsCloudInfo = nullptr;
  QLabel *lDownloadsCloudKey = nullptr, *lDownloadsAdminKey = nullptr;
  QLineEdit *eDownloadsCloudKey = nullptr, *eDownloadsAdminKey = nullptr;
  QPushButton *btDownloadsDownloadFromCloud = nullptr, *btDownloadUploadToCloud = nullptr,
              *btDownloadsInfo = nullptr;
};
