#pragma once
// The zones editor's widgets on the Zones tab: both riders' columns built
// once on the page, bound to the geometry store, and drawn from TfZones
// after each of its changes. Key releases, leaving a bound and the images'
// clicks go to TfZones. Main thread only.

#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TfZones;
class TGeometryAdapter;
class TGeometryStore;

class TZonesPage : public QObject {
public:
  // commit carries the store onto the widgets.
  TZonesPage(QWidget* host, TfZones& form, TGeometryStore& store, TGeometryAdapter& adapter,
             std::function<void()> commit);

  // Texts, visibility and enabled states from the form.
  void render();
  // The scroll area's panel as large as the placed columns (after a commit).
  void fitScrollPanel();
  // The logical breadth of the scroll area's bar at that zoom.
  float scrollBarExtent(double zoom) const;
  // The logical width a zone-name edit needs at that zoom to show a name
  // whole (its font keeps its size at every zoom).
  std::function<float(const QString& name)> nameWidth(double zoom) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  template <typename T>
  T* make(QWidget* parent, const QString& name);
  void build(QWidget* host);
  void buildList(int rider, const QString& list, QWidget* column);
  void setText(const QString& name, const QString& text);
  // The edit's text into its row of the form.
  void takeText(QObject* edit);

  TfZones& form;
  TGeometryStore& store;
  TGeometryAdapter& adapter;
  std::function<void()> commit;
  std::map<QString, QWidget*> widgets;
  // Edit -> (rider, heart-rate list, row 0-based, which text).
  struct TEditRole {
    int rider;
    bool heartRate;
    int row;
    int part;  // 0 name, 1 watt / bpm bound, 2 pace bound
  };
  std::map<QObject*, TEditRole> roles;
  bool rendering = false;
  QWidget* scrollPanel = nullptr;
};
