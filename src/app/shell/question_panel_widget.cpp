/*
 * Shows one question at a time in a framed panel. showPanel fills the text, the input field and
 * the buttons from a TQuestionLayout, then places and raises the panel; connectTo sends the clicks
 * back to the controller. A grey hint can stand in the input field, and hintShown and hintText
 * track it so that inputText does not return it as an answer. Placement has two modes: the panel's
 * own Qt layout, centred in the parent, or, once setPlaceHandler was called, whatever the handler
 * does.
 */
#include "app/shell/question_panel_widget.h"

#include "ui/button_looks.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPanelWidth = 640;
constexpr int kPanelHeight = 280;

QString forDisplay(QString text) { return text.replace("\r\n", "\n"); }

QPushButton* makeButton(const QString& name, const QString& style, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setProperty("buttonStyle", style);
  return button;
}

// An unknown style name falls through to the Lila colours, so a misspelt name shows as lila
// instead of failing.
QString styleSheetFor(const QString& style) {
  if (style == "ButtonCStyle_Pink") return "background:#e6007e;color:white;";
  if (style == "ButtonCStyle_Yellow") return "background:#ffd500;color:black;";
  if (style == "ButtonCStyle_Grey") return "background:#9a9a9a;color:white;";
  if (style == "ButtonCStyle_OutlinePink")
    return "background:transparent;color:#e6007e;border:2px solid #e6007e;";
  return "background:#8c5fc4;color:white;";  // ButtonCStyle_Lila
}

// The panel in the window's mode: its fill and its text follow the style.
QString panelSheet(bool dark) {
  const QString fill = dark ? "#272727" : "white";
  const QString text = dark ? "#FFFFFF" : "#000000";
  // The selectors match by object name, so the names set in the constructor must stay pQuestion
  // and lQuestion or the colours no longer apply.
  return "#pQuestion{background:" + fill + ";border:2px solid #8c5fc4;}" +
         "#lQuestion{background:" + fill + ";color:" + text + ";border:none;}";
}

}  // namespace

void applyShellButtonStyle(QPushButton* button, const QString& style) {
  button->setProperty("buttonStyle", style);
  button->setProperty("roundBaseSheet", styleSheetFor(style));
  roundButtonApplyLookup(button);
}

TQuestionPanelWidget::TQuestionPanelWidget(QWidget* parent) : QFrame(parent) {
  setObjectName("pQuestion");
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  setStyleSheet(panelSheet(false));
  lQuestion = new QPlainTextEdit(this);
  lQuestion->setObjectName("lQuestion");
  lQuestion->setReadOnly(true);
  lQuestion->setFrameShape(QFrame::NoFrame);
  eQuestion = new QLineEdit(this);
  eQuestion->setObjectName("eQuestion");
  eQuestion->setText("E-Mail-Address");
  eQuestion->installEventFilter(this);
  btQuestionYes = makeButton("btQuestionYes", "ButtonCStyle_Pink", this);
  btQuestionOK = makeButton("btQuestionOK", "ButtonCStyle_Yellow", this);
  btQuestionNo = makeButton("btQuestionNo", "ButtonCStyle_Lila", this);
  btQuestionTip = makeButton("btQuestionTip", "ButtonCStyle_OutlinePink", this);
  btQuestionTip->setText("Tip");
  for (QPushButton* button : {btQuestionYes, btQuestionOK, btQuestionNo, btQuestionTip})
    applyShellButtonStyle(button, button->property("buttonStyle").toString());

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btQuestionTip);
  buttons->addStretch();
  buttons->addWidget(btQuestionYes);
  buttons->addWidget(btQuestionOK);
  buttons->addWidget(btQuestionNo);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lQuestion, 1);
  layout->addWidget(eQuestion);
  layout->addLayout(buttons);
  hide();
}

// The lambdas keep a reference to the panel, so it must outlive the clicks of this widget. Call
// this once: a second call would connect again and every click would be answered twice.
void TQuestionPanelWidget::connectTo(TQuestionPanel& panel) {
  connect(btQuestionYes, &QPushButton::clicked, this, [&panel] { panel.btQuestionYesClick(); });
  connect(btQuestionNo, &QPushButton::clicked, this, [&panel] { panel.btQuestionNoClick(); });
  connect(btQuestionOK, &QPushButton::clicked, this, [&panel] { panel.btQuestionOKClick(); });
  connect(btQuestionTip, &QPushButton::clicked, this, [&panel] { panel.btQuestionTipClick(); });
  // Every change of the input enables OK (eQuestionChangeTracking).
  connect(eQuestion, &QLineEdit::textEdited, this, [this] { btQuestionOK->setEnabled(true); });
  // Any text other than the hint is the rider's, however it got there.
  connect(eQuestion, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (hintShown && text != hintText) {
      hintShown = false;
      eQuestion->setStyleSheet({});
    }
  });
}

// Leaves a 20 px margin per side until the maximum size is reached. A 500 x 300 parent gives 460 x
// 260 at (20, 20); a 1000 x 800 parent gives 640 x 280 at (180, 260).
void TQuestionPanelWidget::placeInParent() {
  QWidget* host = parentWidget();
  if (!host) return;
  const int width = std::min(kPanelWidth, std::max(200, host->width() - 40));
  const int height = std::min(kPanelHeight, std::max(150, host->height() - 40));
  setGeometry((host->width() - width) / 2, (host->height() - height) / 2, width, height);
}

void TQuestionPanelWidget::setPlaceHandler(
    std::function<void(const TQuestionLayout& layout)> handler) {
  placeHandler = std::move(handler);
  // Deleting a QLayout does not delete its widgets; they remain children of the panel. On a second
  // call layout() is null and the delete does nothing.
  delete layout();  // the controls stay, placed by the handler
}

// Clears the hint state of the previous question first, so that its grey colour and its flag do
// not carry over to real text.
void TQuestionPanelWidget::applyInput(const TQuestionLayout& layout) {
  hintShown = false;
  eQuestion->setStyleSheet({});
  eQuestion->setInputMethodHints(layout.numberKeyboard ? Qt::ImhDigitsOnly : Qt::ImhNone);
  switch (layout.input) {
    // The old text stays in the hidden field; inputText returns an empty string for it because the
    // field is hidden.
    case TQuestionInput::none: eQuestion->hide(); return;
    case TQuestionInput::text: eQuestion->setText(forDisplay(layout.inputText)); break;
    case TQuestionInput::hint:
      hintText = layout.inputText;
      eQuestion->setText(hintText);
      eQuestion->setStyleSheet("color:#D3D3D3;");
      hintShown = true;
      break;
    case TQuestionInput::posterText: eQuestion->setText(layout.inputText); break;
  }
  eQuestion->show();
}

void TQuestionPanelWidget::applyButtons(const TQuestionLayout& layout) {
  btQuestionYes->setText(forDisplay(layout.yesCaption));
  btQuestionOK->setText(forDisplay(layout.okCaption));
  btQuestionNo->setText(forDisplay(layout.noCaption));
  // A style other than these two leaves the No button with the look of the question before.
  if (layout.noStyle == TNoButtonStyle::lila) applyShellButtonStyle(btQuestionNo, "ButtonCStyle_Lila");
  if (layout.noStyle == TNoButtonStyle::grey) applyShellButtonStyle(btQuestionNo, "ButtonCStyle_Grey");
  if (!placeHandler) {
    for (QPushButton* button : {btQuestionYes, btQuestionOK, btQuestionNo}) {
      button->setFixedHeight(layout.buttonHeight);
      button->setMinimumWidth(110);
    }
  }
  btQuestionYes->setVisible(layout.yesVisible);
  btQuestionOK->setVisible(layout.okVisible);
  btQuestionNo->setVisible(layout.noVisible);
  btQuestionTip->setVisible(layout.tipVisible);
  // An empty caption keeps the one shown last, at first "Tip".
  if (!layout.tipCaption.isEmpty()) btQuestionTip->setText(layout.tipCaption);
}

void TQuestionPanelWidget::showPanel(const QString& text, const TQuestionLayout& layout) {
  lQuestion->setPlainText(forDisplay(text));
  applyInput(layout);
  applyButtons(layout);
  // Buttons disabled during the previous question would otherwise stay disabled for this one.
  setButtonsEnabled(true);
  if (placeHandler) {
    placeHandler(layout);
  } else {
    placeInParent();
  }
  show();
  raise();
}

void TQuestionPanelWidget::setDarkMode(bool dark) { setStyleSheet(panelSheet(dark)); }

void TQuestionPanelWidget::hidePanel() { hide(); }
bool TQuestionPanelWidget::panelVisible() const { return isVisible(); }
int TQuestionPanelWidget::panelBottom() const { return y() + height(); }

QString TQuestionPanelWidget::inputText() const {
  // isHidden asks about the field's own hide(), not about its parents, so the typed text can still
  // be read after hidePanel. isVisible would be false by then.
  return eQuestion->isHidden() || hintShown ? QString() : eQuestion->text();
}

// The tip button is left out and keeps its state.
void TQuestionPanelWidget::setButtonsEnabled(bool enabled) {
  for (QPushButton* button : {btQuestionYes, btQuestionOK, btQuestionNo})
    button->setEnabled(enabled);
}

void TQuestionPanelWidget::hideInput() { eQuestion->hide(); }

void TQuestionPanelWidget::eQuestionEnter() {
  if (!hintShown) return;
  // Cleared before the text changes, so the textChanged handler finds no hint left to remove.
  // clear() does not emit textEdited either, so entering the field does not enable OK.
  hintShown = false;
  eQuestion->clear();
  eQuestion->setStyleSheet({});
}

bool TQuestionPanelWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == eQuestion && event->type() == QEvent::FocusIn) eQuestionEnter();
  // The event is only observed: the base class returns false, and the field still gets its focus.
  return QFrame::eventFilter(watched, event);
}
