#pragma once
// The controls above the workout grid that set its filters: the duration,
// media and type button rows, the duration choice, the search field and
// the clear-filter button. The marks of the rows come from TFilterMarks
// (a marked button's caption is black, the others white); what a control
// asks for goes to the page through the hooks.

#include "app/library/exercise_filters.h"

#include <QObject>

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

struct TFilterBarHooks {
  std::function<void(TDurationButton button)> duration;
  std::function<void(TMediaButton button)> media;
  std::function<void(const TTypeChoiceItem& item)> type;
  std::function<void(const QString& text)> search;
  std::function<void()> clear;
};

class TExerciseFilterBar : public QObject {
public:
  TExerciseFilterBar(QWidget* page, TFilterBarHooks hooks);

  // The marks as the buttons' caption colours.
  void showMarks(const TFilterMarks& marks);
  // The duration choice back at the mark, without its handler.
  void syncDurationChoice(int duration);
  // The clear-filter button's state and picture.
  void setClearEnabled(bool enabled);
  // The search field emptied without a search.
  void clearSearch();
  QString searchText() const;
  // Lays the rows out from y on within width; returns the height used.
  int place(int x, int y, int width);

  QLineEdit* searchField() const { return eExerciseSearch; }
  QPushButton* clearButton() const { return btExercisesClearFilter; }
  QComboBox* durationChoice() const { return cbExercisesDurations; }
  QPushButton* button(const QString& name) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPushButton* addButton(QWidget* page, const QString& name, const QString& caption);
  static void mark(QPushButton* button, bool marked);

  TFilterBarHooks hooks;
  std::vector<QPushButton*> durationButtons;
  std::vector<QPushButton*> mediaButtons;
  std::vector<QPushButton*> typeButtons;
  std::vector<TTypeChoiceItem> typeItems;
  QComboBox* cbExercisesDurations = nullptr;
  QLineEdit* eExerciseSearch = nullptr;
  QPushButton* btExercisesClearFilter = nullptr;
};
