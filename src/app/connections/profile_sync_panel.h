#pragma once
// TFProfileSync: the profile synchronisation panel shown above the Rider tab.
// It lists the cloud rows of the rider's address that are linked with the
// rider and those that can be linked, lets the rider allow or forbid the
// synchronisation and links or unlinks a profile with one click on a row's
// icon. Made on first use and kept; translate() resets it for each opening.
// It lies on the window's background rectangle ("rBackground") in place of
// the Rider tab; its place and its controls' places are kept in the
// window's geometry store, in logical pixels.

#include "app/connections/profile_sync_lists.h"
#include "ui/logical_geometry.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class TRider;

struct TProfileSyncPorts {
  // One update of linkedRiderId on the rows; the answer comes to linksWritten.
  std::function<void(const std::vector<qint64>& ids, const QString& linkedRiderId)> updateLinks;
  // The rider's profile goes to the cloud (a changed setting on close).
  std::function<void(TRider& rider)> uploadProfile;
  // The connections are saved (a link change was stored).
  std::function<void()> saveConnections;
  // Whether any rider keeps links; "SyncRiderInfo" switched and saved.
  std::function<bool()> anyRiderLinked;
  std::function<bool()> syncRiderInfo;
  std::function<void(bool on)> setSyncRiderInfo;
  std::function<void(const QString& text)> showError;
  // The panel is closed: the Rider tab shows again.
  std::function<void()> closed;
  // The window's layout carries the store onto the widgets.
  std::function<void()> commit;
  // A logical length in physical pixels (grid columns and rows).
  std::function<int(float logical)> extent;
  QString thisComputerName;
};

class TFProfileSync : public QFrame {
public:
  static constexpr float kLeft = 20;     // left offset of the controls
  static constexpr float kMaxGrid = 925;  // widest grid
  static constexpr float kCloseWidth = 150;

  TFProfileSync(QWidget* parent, TGeometryStore& store, TProfileSyncPorts ports);

  void translate(TRider* rider, bool hideBackground, const std::vector<TCloudRow>& rows);
  void fillGrids(bool firstFill);
  // The answer to updateLinks.
  void linksWritten(bool success, const QString& message);
  // The panel's size and place on a background of that logical size.
  void myResizeTab(float tabHeight, float tabWidth);
  // Shows and hides the panel in the store and on the screen.
  void showPanel(bool shown);

  // Clicks (also the tests' way in): a row of the candidates or the linked.
  void sgSyncCellClick(int row);
  void sgSyncedCellClick(int row);
  void btSyncAllowedClick();
  void btSyncNotAllowedClick();
  void btSyncCloseClick();

  bool changed() const { return changed_; }
  const std::vector<TProfileSyncRow>& syncedRows() const { return synced_; }
  const std::vector<TProfileSyncRow>& candidateRows() const { return candidates_; }
  bool gridsEnabled() const;
  bool smallSize() const { return smallSize_; }
  float rowHeight() const { return smallSize_ ? 35 : 40; }

private:
  void showAllowed(bool allowed);
  void fillGrid(QTableWidget* grid, const std::vector<TProfileSyncRow>& rows, const QString& icon);
  void applyChange(const TProfileLinkChange& change);
  void placeControls();
  void place(QWidget* widget, const TLogicalRect& rect);
  void showControl(QWidget* widget, bool shown);
  void sizeGrid(QTableWidget* grid, float width);

  TGeometryStore& store_;
  TProfileSyncPorts ports_;
  TRider* rider_ = nullptr;
  std::vector<TCloudRow> rows_;
  std::vector<TProfileSyncRow> synced_, candidates_;
  bool changed_ = false;
  bool hideBackground_ = false;
  bool smallSize_ = false;
  float initialHeight_ = 0;
  float initialPosY_ = 0;
  QLabel* lSyncUser = nullptr;
  QLabel* lSyncInfo = nullptr;
  QLabel* lSyncSyncedList = nullptr;
  QLabel* lSyncToSyncList = nullptr;
  QPushButton* btSyncAllowed = nullptr;
  QPushButton* btSyncNotAllowed = nullptr;
  QPushButton* btSyncClose = nullptr;
  QTableWidget* sgSynced = nullptr;
  QTableWidget* sgSync = nullptr;
};
