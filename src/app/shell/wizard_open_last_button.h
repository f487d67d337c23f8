#pragma once
// The start page's last-workout button btWizardOpenLast: it paints the
// state its owner keeps (text, hint, style, visibility) and reports its
// clicks. Placed on pWizard through the geometry store.

#include "app/shell/crash_resume.h"

#include <functional>

class QPushButton;
class QWidget;
class TGeometryAdapter;
class TGeometryStore;

class TWizardOpenLastButton {
public:
  TWizardOpenLastButton(QWidget* wizardPage, TGeometryStore& store, TGeometryAdapter& adapter);

  void show(const TOpenLastButton& state);
  std::function<void()> onClick;

  QPushButton* button = nullptr;

private:
  TGeometryStore& store;
};
