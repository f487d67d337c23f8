// The transports' socket thread: work handed over runs there, objects
// parented to its context go with it, and its owner's end is the thread's end.
#include "online/group/tether/tethering_io_thread.h"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Set by the destructor of a thread-local object on the socket thread, which
// runs only as the thread itself ends.
std::atomic<bool> threadLocalsGone{false};

struct TSlowThreadLocal {
  ~TSlowThreadLocal() {
    // A thread's exit that takes a moment: an owner that returned before the
    // thread was gone would find the flag still unset.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    threadLocalsGone = true;
  }
  void touch() {}
};

}  // namespace

TEST(TetheringIoThreadTest, WorkRunsOnTheThreadAndItsObjectsAreDeletedThere) {
  auto io = std::make_unique<TTetheringIoThread>(QStringLiteral("io test"));
  EXPECT_FALSE(io->onThread());
  std::thread::id ranOn;
  bool onThread = false;
  QString name;
  ASSERT_TRUE(io->run([&] {
    ranOn = std::this_thread::get_id();
    onThread = io->onThread();
    name = QThread::currentThread()->objectName();
  }));
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(onThread);
  EXPECT_EQ(name, QStringLiteral("io test"));

  std::thread::id deletedOn;
  QObject* child = nullptr;
  ASSERT_TRUE(io->run([&] { child = new QObject(io->context()); }));
  QObject::connect(child, &QObject::destroyed, child, [&] { deletedOn = std::this_thread::get_id(); },
                   Qt::DirectConnection);
  io.reset();
  EXPECT_EQ(deletedOn, ranOn);
}

TEST(TetheringIoThreadTest, TheThreadIsWhollyGoneWhenItsOwnerIsDestroyed) {
  // A program that ends right after its transport must not leave the
  // thread's last clean-up running (its data would be reported as leaked).
  threadLocalsGone = false;
  {
    TTetheringIoThread io(QStringLiteral("io end"));
    ASSERT_TRUE(io.run([] {
      thread_local TSlowThreadLocal slow;
      slow.touch();
    }));
  }
  EXPECT_TRUE(threadLocalsGone);
}
