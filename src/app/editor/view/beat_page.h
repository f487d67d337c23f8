#pragma once
// The Beat page (tiBeat): the file whose tempo is measured, the large tap
// area (a click or Space), Reset, and the full and half tempo with their
// Save buttons, disabled until a file is chosen. The page only forwards;
// TBeatController keeps the taps and the file.

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TBeatController;

class TBeatPage : public QWidget {
public:
  TBeatPage(QWidget* parent, TBeatController& controller);

  // setBeatMediaFile's view: the path shown, the edits and buttons enabled.
  void showFile(const QString& file);
  // btBeatResetClick: the page's part of tiBeatClick.
  std::function<void()> resetClicked;

private:
  QLineEdit* beatEdit(const char* name);
  void save(bool first);

  TBeatController& controller;
  QLabel* lBeatCurrentFile = nullptr;
  QPushButton* btBeat = nullptr;
  QLineEdit* eBeat1 = nullptr;
  QLineEdit* eBeat2 = nullptr;
  QPushButton* btBeatSave1 = nullptr;
  QPushButton* btBeatSave2 = nullptr;
};
