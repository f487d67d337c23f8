/*
 * Runs an event's delivery inside a try block and turns what escapes into a sender name and a
 * message. deliverGuarded() passes both to handle(), which calls the handler or, without one, logs
 * them.
 */
#include "app/shell/spindora_application.h"

#include "foundation/mlog.h"

#include <exception>

namespace {

void handle(QObject* receiver, const QString& message,
            const TSpindoraApplication::THandler& handler) {
  const QString sender =
      receiver ? QString::fromUtf8(receiver->metaObject()->className()) : QString();
  if (!handler) {
    mlog::error("App-Exception from " + sender + ": " + message);
    return;
  }
  // This runs inside a catch block of deliverGuarded(), so a throw from the handler would leave
  // notify() if it were not stopped here.
  try {
    handler(sender, message);
  } catch (...) {
    mlog::error("App-Exception handler failed: " + message);
  }
}

}  // namespace

bool TSpindoraApplication::deliverGuarded(QObject* receiver, const std::function<bool()>& deliver,
                                          const THandler& handler) {
  try {
    return deliver();
  } catch (const std::exception& e) {
    handle(receiver, QString::fromUtf8(e.what()), handler);
  } catch (...) {
    handle(receiver, QStringLiteral("unknown exception"), handler);
  }
  return false;
}

bool TSpindoraApplication::notify(QObject* receiver, QEvent* event) {
  return deliverGuarded(
      receiver, [&] { return QApplication::notify(receiver, event); }, exceptionHandler);
}
