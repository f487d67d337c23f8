#pragma once
// The platform chooser of the connections page (rConnectionsStravaX): one
// tick box per platform in three columns (results only, both, workouts
// only), opened below a rider's platform field (showPlatformChooser) and
// applied when it closes (iConnectionsStravaXExitClick): the rider's set,
// the tokens of platforms newly ticked or unticked, the list text. Nothing
// is saved here; the connections page's save writes it.

#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;
class TRider;
class TRiderList;

struct TPlatformChooserPorts {
  QWidget* page = nullptr;                        // pConnections' page
  std::function<TRiderList*()> riders;
  std::function<TRider*(int panel)> rider;        // rider1, rider2
  std::function<QWidget*(int panel)> platformField;  // cbConnectionsStrava1X / 2X
  std::function<QWidget*(int panel)> riderPanel;     // pConnections1 / 2 when visible, else null
  std::function<void()> enableConnectionsSave;
};

class TPlatformChooser : public QObject {
public:
  explicit TPlatformChooser(TPlatformChooserPorts ports);
  ~TPlatformChooser() override;

  void showPlatformChooser(int panel);
  void iConnectionsStravaXExitClick();
  bool open() const { return panel_ >= 0; }
  bool compact() const { return compact_; }
  QFrame* frame() const { return frame_; }
  QCheckBox* box(int index) const { return boxes_[size_t(index)]; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void build();
  void enableAround(bool enabled);

  TPlatformChooserPorts p;
  QFrame* frame_ = nullptr;
  std::array<QCheckBox*, 19> boxes_{};
  std::array<QLabel*, 3> headings_{};
  QLabel* footNote_ = nullptr;
  QPushButton* exit_ = nullptr;
  int panel_ = -1;  // connectionsStravaXRider's panel while open
  bool compact_ = false;
};
