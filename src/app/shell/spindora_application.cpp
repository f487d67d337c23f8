#include "app/shell/spindora_application.h"

#include "foundation/mlog.h"

#include <exception>

bool TSpindoraApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    handle(receiver, QString::fromUtf8(e.what()));
  } catch (...) {
    handle(receiver, QStringLiteral("unknown exception"));
  }
  return false;
}

void TSpindoraApplication::handle(QObject* receiver, const QString& message) {
  const QString sender = receiver ? QString::fromUtf8(receiver->metaObject()->className()) : QString();
  if (!exceptionHandler) {
    mlog::error("App-Exception from " + sender + ": " + message);
    return;
  }
  try {
    exceptionHandler(sender, message);
  } catch (...) {
    mlog::error("App-Exception handler failed: " + message);
  }
}
