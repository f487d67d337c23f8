#pragma once
// The widgets of the save/open panel pSaveOpen over the window's pages: the
// title, the drive choice, the folder the action will use, the file name,
// the folder and file grid and OK (pink) and Cancel (grey). They show
// TSaveOpenPanel's state and hand every event to it.

#include <QFrame>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TGridView;
class TSaveOpenPanel;

class TSaveOpenPanelWidget : public QFrame {
public:
  TSaveOpenPanelWidget(TSaveOpenPanel& panel, QWidget* parent);

  // Shows the panel's state (its hook "changed" calls this).
  void sync();
  // The window's layout places the panel and its controls; without it the
  // panel fills its parent with its own arrangement.
  void setPlacement(std::function<void()> place) { placement = std::move(place); }
  // The window's zoom: the columns' widths are logical, as the layout's are
  // (without it 1).
  void setZoom(std::function<double()> zoomOfWindow) { zoom = std::move(zoomOfWindow); }

  QLabel* lSaveOpenInfo = nullptr;
  QComboBox* cbSaveOpenDrives = nullptr;
  QLabel* lSaveOpenDir = nullptr;
  QLineEdit* eSaveOpenFilename = nullptr;
  TGridView* sgSaveOpen = nullptr;
  QPushButton* btSaveOpenOK = nullptr;
  QPushButton* btSaveOpenCancel = nullptr;

protected:
  void resizeEvent(QResizeEvent* event) override;
  // OK and Cancel take their hover colour while the mouse is over them.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void place();

  void sizeColumns();

  TSaveOpenPanel& panel;
  std::function<void()> placement;
  std::function<double()> zoom;
  bool placing = false;
  bool syncing = false;
};
