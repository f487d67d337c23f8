#pragma once
// The question panel pQuestion over the main window: the text, up to three
// answer buttons, the input field and the tip button. It only draws what the
// controller lays out and forwards the buttons to it.

#include "app/shell/question_panel.h"

#include <QFrame>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The colours of a rounded button of the shell's pages by its style name
// ("ButtonCStyle_Pink", "ButtonCStyle_OutlinePink", …), applied with the
// rounded look.
void applyShellButtonStyle(QPushButton* button, const QString& style);

class TQuestionPanelWidget : public QFrame, public IQuestionView {
  Q_OBJECT
public:
  explicit TQuestionPanelWidget(QWidget* parent);

  // The buttons and the input field answer through this controller.
  void connectTo(TQuestionPanel& panel);

  void showPanel(const QString& text, const TQuestionLayout& layout) override;
  void hidePanel() override;
  bool panelVisible() const override;
  int panelBottom() const override;
  QString inputText() const override;
  void setButtonsEnabled(bool enabled) override;
  void hideInput() override;

  // Centres the panel in its parent (after the parent's size changed);
  // without a place handler only.
  void placeInParent();
  // The panel's fill and text in the window's dark or light mode.
  void setDarkMode(bool dark);
  // The form layout places the panel and its controls from now on (for the
  // layout's answer buttons height); the panel's own arrangement goes.
  void setPlaceHandler(std::function<void(const TQuestionLayout& layout)> handler);

  QPlainTextEdit* lQuestion = nullptr;
  QPushButton* btQuestionYes = nullptr;
  QPushButton* btQuestionOK = nullptr;
  QPushButton* btQuestionNo = nullptr;
  QPushButton* btQuestionTip = nullptr;
  QLineEdit* eQuestion = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void applyInput(const TQuestionLayout& layout);
  void applyButtons(const TQuestionLayout& layout);
  void eQuestionEnter();

  std::function<void(const TQuestionLayout& layout)> placeHandler;
  bool hintShown = false;
  QString hintText;
};
