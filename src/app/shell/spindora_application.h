#pragma once
// The program's application object. Every event goes through notify(): an
// exception that leaves an event handler (a button, a timer job, a hand-over
// from another thread) is caught there and handed to the exception handler
// (AppException), instead of ending the program in the middle of a ride.

#include <QApplication>

#include <functional>

class TSpindoraApplication : public QApplication {
public:
  TSpindoraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  // sender: the receiving object's class name. Without a handler the
  // exception is only logged.
  using THandler = std::function<void(const QString& sender, const QString& message)>;
  void setExceptionHandler(THandler handler) { exceptionHandler = std::move(handler); }

  bool notify(QObject* receiver, QEvent* event) override;

  // Runs deliver (one event's delivery to receiver); an exception it throws
  // goes to handler and the event counts as not handled.
  static bool deliverGuarded(QObject* receiver, const std::function<bool()>& deliver,
                             const THandler& handler);

private:
  THandler exceptionHandler;
};
