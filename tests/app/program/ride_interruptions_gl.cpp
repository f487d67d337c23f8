// Rides through the real program's window that something interrupts: the
// heart-rate belt's link drops in the middle of a workout and comes back.
// The rider sees the ride go on and the belt's slot lose and find its
// device again; the stored training has every second and the heart rate
// again after the return.

#include "ride_window_rig.h"

#include "platform/ble/ble_clock.h"

#include <QJsonArray>
#include <QTimer>

#include <algorithm>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_interruptions_window {

RIDE_WINDOW_SCREENS("ride_interruptions");

namespace {

const QString kBelt = QStringLiteral("C0FFEE000003");
// The simulated belt's steady heart rate.
constexpr int kBeltBpm = 120;

QString beltStatus(const TWindowView& view) { return view.text("lConnectionsBPM1Status"); }

// Every text the belt's status label shows, as it changes: the devices keep
// the real clock while the test moves the ride's, so a short state can come
// and go between two ridden seconds.
struct TStatusHistory {
  QStringList texts;
  QTimer poll;
  explicit TStatusHistory(const TWindowView& view) {
    QObject::connect(&poll, &QTimer::timeout, [this, &view] {
      const QString now = beltStatus(view);
      if (texts.isEmpty() || texts.last() != now) texts << now;
    });
    poll.start(5);
  }
  bool showed(const QString& start) const {
    return std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.startsWith(start); });
  }
};

// The belt's slot has its device again: found anew ("connected") or its
// link revived by Reconnect Some ("reconnected").
bool beltBack(const TWindowView& view) {
  const QString status = beltStatus(view);
  return status.startsWith("connected") || status.startsWith("reconnected");
}

// Rides on second by second until done() or seconds have passed; false
// when done() never came.
bool rideUntil(const TWindowView& view, const std::function<bool()>& done, int seconds) {
  for (int i = 0; i < seconds && !done(); ++i) {
    rideFor(view, 1);
    if (::testing::Test::HasFatalFailure()) return false;
  }
  return done();
}

// The seconds of the records' timestamps, in order.
std::vector<qint64> recordSeconds(const TFitCheckResult& fit) {
  std::vector<qint64> seconds;
  for (const QJsonValue& record : fit.list("recordMesgs"))
    seconds.push_back(qint64(record.toObject()["timestamp"].toDouble()));
  return seconds;
}

void beltDropsAndComesBack(TSpindoraF& window) {
  const TWindowView view{window};
  ASSERT_NO_FATAL_FAILURE(rideAMinute(view));
  ASSERT_TRUE(beltStatus(view).startsWith("connected")) << beltStatus(view).toStdString();

  // The belt's link drops now and it is out of reach for three seconds.
  const QStringList refused =
      devices->applyScenario("drop " + kBelt + " at 0 back 3", rideClock.nowMs());
  ASSERT_TRUE(refused.isEmpty()) << refused.join('\n').toStdString();
  const int droppedAt = goneSeconds(view);
  TStatusHistory history(view);
  // The ride goes on (each second shows) while the slot tells the loss:
  // "disconnected", or at once "reconnected" when Reconnect Some revived
  // the link before the label's next update.
  ASSERT_TRUE(rideUntil(
      view, [&] { return history.showed("disconnected") || history.showed("reconnected"); }, 60))
      << history.texts.join(" | ").toStdString();
  screenshot(window, "belt_lost");
  // During the ride the reconnect starts by itself.
  ASSERT_TRUE(rideUntil(view, [&] { return beltBack(view); }, 600))
      << history.texts.join(" | ").toStdString();
  EXPECT_GT(goneSeconds(view), droppedAt);
  screenshot(window, "belt_back");
  ASSERT_NO_FATAL_FAILURE(rideFor(view, 30));

  const int ridden = goneSeconds(view);
  TFitCheckResult fit;
  ASSERT_NO_FATAL_FAILURE(stopAndStore(view, ridden * 1000.0, &fit));
  // The records go on through the loss without a gap, and the belt's
  // heart rate is in them before the drop and again after the return.
  // (The records follow the devices' clock, the real one, while the timer
  // time follows the ride's clock the test moves.)
  const std::vector<qint64> seconds = recordSeconds(fit);
  ASSERT_GE(seconds.size(), size_t(8));
  for (size_t i = 1; i < seconds.size(); ++i) EXPECT_LE(seconds[i] - seconds[i - 1], 2) << "record " << i;
  const QJsonArray records = fit.list("recordMesgs");
  EXPECT_EQ(records[2].toObject()["heartRate"].toInt(), kBeltBpm);
  // The last record may still span part of the loss (the test's ride runs
  // faster than the devices' clock): the belt's rate is in it, not alone.
  const int lastBpm = records.last().toObject()["heartRate"].toInt();
  EXPECT_GT(lastBpm, 0);
  EXPECT_LE(lastBpm, kBeltBpm);
}

// The devices keep QtBluetooth's rules, as a real adapter's do.
TEST(RideInterruptions, TheHeartRateBeltDropsAndComesBackDuringARide) {
  strictDevices = true;
  EXPECT_EQ(runRideProgram(beltDropsAndComesBack), 0);
}

}  // namespace

}  // namespace ride_interruptions_window
