#pragma once
// checkExerciseDisplay: in full screen each call takes one more part of the
// ride screen away (the ride buttons, the value and leg labels, the chart,
// the riders' panels, the progress area, the zoom box, the exercise panel,
// the menu, the video overlay lines), and once all are gone the next call
// brings them back. Outside full screen it is the exercise panel's hide
// button. No control calls it by itself; the window hands it out.
//
// Main thread only.

#include <QStringList>

#include <functional>

class TGeometryStore;

struct TExerciseDisplayCheckPorts {
  std::function<bool()> fullScreen;
  std::function<void()> btHideExerciseClick;
  // The current sequence follows a route (the target rings stay hidden).
  std::function<bool()> routeSequence;
  // The video overlay's lines, first line first; none without an overlay.
  std::function<QStringList()> videoOverlayLines;
  // The store's changes reach the widgets.
  std::function<void()> commit;
};

class TExerciseDisplayCheck {
public:
  TExerciseDisplayCheck(TGeometryStore& store, TExerciseDisplayCheckPorts ports)
      : store(store), ports(std::move(ports)) {}

  void checkExerciseDisplay();

  static const QStringList& rideButtons();
  static const QStringList& valueLabels();

private:
  // Hides the first group still shown; false when all were hidden.
  bool hideNextGroup();
  void showAll();
  void setVisible(const QStringList& names, bool visible);
  QStringList overlayLines() const;

  TGeometryStore& store;
  TExerciseDisplayCheckPorts ports;
};
