#pragma once
// The downloads page's platform bar (pDownload4) and the start page's
// platform buttons: the page built for a rider and his download platform
// (btWizardDownloadRider1TPClick), the platform picker, the download button
// with its date range, the platform's web calendar and the membership
// button. The routine itself is TPlannedDownloads'; while it runs for the
// page, the page waits under the hourglass. Main thread.

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class IUrlOpener;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;
class TPlannedDownloads;
class TPlatformEndpoints;
class TRider;

struct TPlannedDownloadsBarPorts {
  std::function<TRider*(int riderNr)> rider;
  IUrlOpener* urls = nullptr;
  const TPlatformEndpoints* endpoints = nullptr;
  // The downloads page shown in its platform mode.
  std::function<void()> openDownloads;
  // The rider's own plan: the workout library filtered to it.
  std::function<void(TRider& rider)> showOwnPlan;
  // The rider's choice of download platform changed (the connections are saved later).
  std::function<void()> markConnectionsChanged;
  std::function<QDateTime()> now;
  // A run of the page is under way (true) or over: the hourglass, and the
  // downloads grid out of reach meanwhile.
  std::function<void(bool busy)> busy;
  // The workouts panel (pWorkouts): the own plan's view shows the picker
  // at its top right, so that the rider can go back to a platform.
  QWidget* workouts = nullptr;
};

class TPlannedDownloadsBar : public QObject {
public:
  // bar: the page's pDownload4, which the bar fills. The bar is owned by
  // its maker alone (no Qt parent); while it lives it is the downloads'
  // date window (their firstDay and rangeItem ports).
  TPlannedDownloadsBar(QWidget* bar, TPlannedDownloads& downloads, TPlannedDownloadsBarPorts ports);
  ~TPlannedDownloadsBar() override;

  // The picker's items for the rider with the platform first: " " + name
  // and the platform bit; the own plan by its name (256).
  static QList<QPair<QString, int>> pickerItems(const TRider& rider, int platform);
  // Garmin Connect is the rider's only platform and he has no plan.
  static bool garminOnly(const TRider& rider);

  // A rider's platform button on the start page (riderNr 1 or 2).
  void btWizardDownloadRiderTPClick(int riderNr);
  // A choice in the picker (index above 0 switches the platform).
  void chooseTrainingPlatform(int index);
  void btDownloadsTPClick(int mode);
  void btDownloadsTPCalendarClick();
  // 1: the picker on the downloads page's bar; 2: on the workouts panel,
  // where it stays until that panel is left.
  void placeDownloadsPlatformPicker(int where);

  int currentTrainingPlatform = 0;
  QComboBox* picker() const { return cbDownloadsChoosePlatform; }
  QDateEdit* dateEdit() const { return eDownloadsTPDate; }
  QComboBox* rangeBox() const { return cbDownloadsTPRange; }
  QLabel* info() const { return lDownloadsTPInfo; }
  QPushButton* downloadButton() const { return btDownloadsTP; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void build(QWidget* bar);
  void placeOnWorkouts();
  void buildFor(TRider* rider, int platform, bool fromPicker);
  // The download button and the picker wait for the page's runs.
  void runsChanged(bool running);

  TPlannedDownloads& downloads;
  TPlannedDownloadsBarPorts p;
  QList<int> pickerValues;
  QPushButton *btDownloadsTP = nullptr, *btDownloadsTPCalendar = nullptr, *btDownloadsChangeTPMembership = nullptr;
  QLabel *lDownloadsTPDate = nullptr, *lDownloadsTPInfo = nullptr;
  QDateEdit* eDownloadsTPDate = nullptr;
  QComboBox *cbDownloadsTPRange = nullptr, *cbDownloadsChoosePlatform = nullptr;
  QWidget* barPanel = nullptr;
  QGridLayout* barGrid = nullptr;
  bool building = false;
};
