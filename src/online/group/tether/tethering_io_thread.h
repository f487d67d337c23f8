#pragma once
// One thread with a Qt event loop on which a transport's sockets live. Qt
// sockets may only be used on their own thread, so the transports hand every
// socket call to it and wait; the thread itself never blocks, so such a wait
// is short. Incoming bytes are collected there and read by other threads
// through TTetheringSocketStream.
//
// The thread is a joined std::thread that Qt adopts, not a QThread: a
// QThread is detached, so its wait() returns before the thread has released
// its Qt thread data, and a program that ends right after (the probe tool
// does) leaves that data behind. Joining waits for the thread to be gone.

#include <QString>

#include <functional>
#include <thread>

class QEventLoop;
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
  bool onThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  // Runs fn on the thread and waits until it has run; at once when called on
  // the thread. False (fn dropped) when the thread did not take it up within
  // 10 s, which only a stopped thread does.
  bool run(const std::function<void()>& fn);

private:
  QString name_;
  QObject* context_ = nullptr;
  QEventLoop* loop_ = nullptr;  // on the thread's stack until the thread ends
  std::thread thread_;
};
