// The info panel's picture fetch, on a worker thread of its own: a program
// of its own, so ThreadSanitizer checks it.

#include "app/library/exercise_info.h"
#include "app/library/exercise_info_panel.h"
#include "event_waits.h"
#include "foundation/http_fetch.h"
#include "log_capture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The picture is fetched through the client the program hands over; a
// failed fetch is logged with its reason and shows nothing.
TEST(ExerciseInfoPanel, ThePictureComesThroughTheGivenClient) {
  LogCapture log;
  QWidget grid;
  TExerciseInfoPanel panel(&grid);
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  auto http = std::make_shared<TRecordingHttpFetch>();
  http->add("https://content.example/p.png", {200, png, {}});
  http->add("https://content.example/gone.png", {404, "gone", {}});
  struct TShared : IHttpFetch {
    explicit TShared(std::shared_ptr<TRecordingHttpFetch> to) : to(std::move(to)) {}
    using IHttpFetch::get;
    THttpFetchResult get(const QString& url, QIODevice& sink, const THttpFetchOptions& options) override {
      return to->get(url, sink, options);
    }
    std::shared_ptr<TRecordingHttpFetch> to;
  };
  panel.setHttp([http] { return std::make_unique<TShared>(http); });
  const auto waitFor = [](const std::function<bool()>& done) {
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 20000) sptest::serveEventsOrRest();
    return done();
  };
  TExerciseInfoView view;
  view.pictureUrl = "https://content.example/gone.png";
  panel.showInfo(view);
  ASSERT_TRUE(waitFor([&] { return log.text().contains("can´t load bitmap: https://content.example/gone.png"); }));
  EXPECT_TRUE(panel.shownPicture().isEmpty());
  view.pictureUrl = "https://content.example/p.png";
  panel.showInfo(view);
  ASSERT_TRUE(waitFor([&] { return panel.shownPicture() == "https://content.example/p.png"; }));
  EXPECT_EQ(http->callCount("https://content.example/p.png"), 1);
}

}  // namespace
