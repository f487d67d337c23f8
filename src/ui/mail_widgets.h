#pragma once
// The widgets of the application's mail sender (foundation/email_utils.h):
// the send-logs button with its label, and the crash-report mail's message
// box.

#include "foundation/email_utils.h"

class QLabel;
class QWidget;

class TMailWidgets {
public:
  TMailWidgets() = delete;

  // The controls over a button and its label; either may be null, and a
  // widget that is gone by the time of a send is left alone.
  static TSendLogsControls sendLogsControls(QWidget* button, QLabel* label);
  // A question box with OK and Cancel (the answer is not used).
  static void showMessageDialog(const QString& text);
};
