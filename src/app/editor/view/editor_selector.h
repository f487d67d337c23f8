#pragma once
// The editor selector (TFEditorSelector): the panel pEditorSelector over
// the window's dark background rBackground that asks how a new workout is
// edited. It is made on first use and shown again with the texts and
// choices of the sport of that moment. A choice hands TNewWorkoutChoice to
// the owner; "Open Workout to adjust it" and "Cancel" close it and leave
// the loaded workout as it is. Main thread only.

#include "app/editor/new_workout.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QWidget;
class TGeometryAdapter;
class TGeometryStore;

struct TEditorSelectorHooks {
  std::function<void(const TNewWorkoutChoice& choice)> choose;
  std::function<void()> toChange;
  std::function<void()> cancel;
  // The layout applied after places or visibility changed.
  std::function<void()> commitLayout;
};

class TFEditorSelector : public QObject {
  Q_OBJECT
public:
  // background: rBackground, the panel's parent.
  TFEditorSelector(QWidget* background, TGeometryStore& store, TGeometryAdapter& adapter,
                   TEditorSelectorHooks hooks);

  bool isBike = true;
  bool ratioExercise = true;
  QString sportType;

  void prepare(const QString& sport);
  void translate();
  void myResizeTab(float tabWidth, float tabHeight);
  void show();
  void hide();
  bool visible() const;

  void rbERG_RatioClick();
  void rbERG_WattClick();
  void choiceClick(TNewWorkout::TChoice which);
  void btEditorSelectorToChangeClick();
  void btEditorSelectorCancelClick();

  QWidget* control(const QString& name) const;

private:
  template <class T> T* add(QWidget* parent, const QString& parentName, const QString& name);
  void setVisible(const QString& name, bool visible);
  void setRect(const QString& name, const TSelectorRect& rect);
  // The logical width a button's caption needs at the zoom last applied.
  float captionWidth(const QString& name) const;

  TGeometryStore& store;
  TGeometryAdapter& adapter;
  TEditorSelectorHooks hooks;
  std::map<QString, QPointer<QWidget>> controls;
};
