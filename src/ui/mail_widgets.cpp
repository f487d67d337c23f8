/*
 * Supplies a callable that updates a button and a label, and a modal question box.
 */
#include "ui/mail_widgets.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

TSendLogsControls TMailWidgets::sendLogsControls(QWidget* button, QLabel* label) {
  // The QPointers turn null when Qt deletes the widgets, so the callable may outlive both of them.
  return [button = QPointer<QWidget>(button), label = QPointer<QLabel>(label)](
             bool enabled, const QString& text) {
    if (button) button->setEnabled(enabled);
    if (label) {
      label->setEnabled(enabled);
      label->setText(text);
    }
  };
}

void TMailWidgets::showMessageDialog(const QString& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Spindora"), text,
                  QMessageBox::Ok | QMessageBox::Cancel);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
}
