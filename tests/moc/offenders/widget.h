/*
 * Declares a widget class in a header, where moc finds its Q_OBJECT macro.
 */
#include <QWidget>

class TWidget : public QWidget {
  Q_OBJECT
};
