/*
 * Defines a QObject class inside a source file, so its moc output is included at the end.
 */
#include <QObject>

class TPanel : public QObject {
    Q_OBJECT
};

#include "panel.moc"
