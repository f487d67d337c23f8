#pragma once
// The ride screen's controls that change a running ride, wired to their
// handlers by control id: the riders' "+10 W"/"-10 W" buttons and the
// images beside their values (and the rectangles around them), the quick
// row with its rider choice, the four jump buttons of the play bar, rider
// 2's Lap, each rider's own pause (his "||"/">>" button and the image on his
// gauge), and each rider's set-up image with the overlay of his three switches (unit,
// scope, ERG/SIM) that this class makes. The controls are painted from the
// ride's state: captions, enabled states, pictures, the pressed look.
// Main thread only.

#include "app/ride/ride_changes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>

class QPushButton;
class QWidget;
class TGeometryStore;
class TRideProgram;

class TRideChangeControls : public QObject {
public:
  using TLookup = std::function<QWidget*(const TControlId& id)>;
  struct TLinks {
    // The ride leg's offer of the ERG/SIM switch (the leg is ridden on
    // power); nullopt or empty: offered.
    std::function<std::optional<bool>()> ergSimOffered;
    // The geometry store that places the images' rectangles, and a new
    // layout after their visibility changed (both may be empty).
    TGeometryStore* store = nullptr;
    std::function<void()> relayout;
  };
  // The controls follow the ride after each of its ticks (until destroyed).
  TRideChangeControls(TRideProgram& ride, TLookup lookup, TLinks links);
  ~TRideChangeControls() override;

  // Paints the controls from the state (after every change and tick).
  void refresh();
  // The overlay's switch buttons of a rider (for the tests and the keys).
  QPushButton* switchButton(int rider, const QString& which) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct TClick {
    QPointer<QWidget> actor;  // the control whose enabled state allows it
    std::function<void()> run;
  };
  void connectControls();
  // A control (button, or image and its rectangle) runs action on a click.
  void onClick(const TControlId& id, const TControlId& rectangle, std::function<void()> action);
  void makeSetupOverlay(int rider);
  void paintRider(int rider);
  void paintRiderPause(int rider);
  void paintWard();
  void paintQuick();
  void paintPressed(const TControlId& id, QWidget* widget);
  // The control of an id, searched for once while it lives.
  QWidget* control(const TControlId& id);
  void setHint(QWidget* widget, const QString& hint);
  void setPicture(QWidget* widget, const QString& picture);

  TRideProgram& ride;
  TRideState& state;
  TRideChanges& changes;
  TLookup lookup;
  TLinks links;
  std::map<QObject*, TClick> clicks;
  std::map<TControlId, QPointer<QWidget>> found;
  struct TOverlay {
    QPointer<QWidget> panel;
    QPushButton* unit = nullptr;
    QPushButton* scope = nullptr;
    QPushButton* ergSim = nullptr;
    QPushButton* exit = nullptr;
  };
  std::array<TOverlay, 2> overlays;
  // The images' visibility last given to the store.
  std::map<QString, bool> shownInStore;
  std::map<QWidget*, QPalette> palettes;
};
