#pragma once
// The save/open panel placed by the window's layout: its widgets bound to
// the geometry store, its routine in the general re-layout and each time the
// panel shows (the exercise panel may have come or gone since). Opening, the
// window leaves the split view and the exercise panel stands on the window
// itself above the panel (a tab's page it stood on hides with the pages),
// shown or hidden by the panel's OK code; closing puts it back where it stood.

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class TMainLayout;
class TSaveOpenLayout;
class TSaveOpenPanelWidget;

class TSaveOpenWiring {
public:
  // pExerciseParent: the pages' record of where the exercise panel stands.
  TSaveOpenWiring(TMainLayout& layout, TSaveOpenPanelWidget& widget, QString& pExerciseParent);
  ~TSaveOpenWiring();
  TSaveOpenWiring(const TSaveOpenWiring&) = delete;
  TSaveOpenWiring& operator=(const TSaveOpenWiring&) = delete;
  TSaveOpenLayout& layout() { return *layout_; }
  // The panel opens for an OK code (before anything else of its opening).
  void opening(int okCode);
  // The panel closed (before its follow-up runs).
  void closed();

private:
  TMainLayout& main;
  QPointer<TSaveOpenPanelWidget> widget;
  std::unique_ptr<TSaveOpenLayout> layout_;
  QString& exerciseParent;
  // Where the exercise panel stood before the panel opened (an opening while
  // the panel is open keeps the first one's).
  struct TRidePanelPlace {
    QString parent;
    float x = 0, y = 0;
    bool visible = false;
    QString exerciseParent;
  };
  std::optional<TRidePanelPlace> before;
};
