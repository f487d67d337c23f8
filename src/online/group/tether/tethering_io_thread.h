#pragma once
// One thread with a Qt event loop on which a transport's sockets live. Qt
// sockets may only be used on their own thread, so the transports hand every
// socket call to it and wait; the thread itself never blocks, so such a wait
// is short. Incoming bytes are collected there and read by other threads
// through TTetheringSocketStream.

#include <QString>
#include <QThread>

#include <functional>

class QObject;

class TTetheringIoThread {
public:
  explicit TTetheringIoThread(const QString& name);
  // Deletes the objects parented to context() on the thread, then ends it.
  ~TTetheringIoThread();
  TTetheringIoThread(const TTetheringIoThread&) = delete;
  TTetheringIoThread& operator=(const TTetheringIoThread&) = delete;

  // Parent for the thread's Qt objects (they are deleted with it).
  QObject* context() const { return context_; }
  bool onThread() const { return QThread::currentThread() == &thread_; }
  // Runs fn on the thread and waits until it has run; at once when called on
  // the thread. False (fn dropped) when the thread did not take it up within
  // 10 s, which only a stopped thread does.
  bool run(const std::function<void()>& fn);

private:
  QThread thread_;
  QObject* context_ = nullptr;
};
