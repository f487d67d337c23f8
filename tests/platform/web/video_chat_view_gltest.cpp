// The video chat's view grants camera and microphone to the room's site and
// to nothing else.

#include "platform/web/video_chat_view.h"

#include <QWebEnginePage>

#include <gtest/gtest.h>

namespace {

// Runs mayCapture over a table of allowed address, asking origin and feature, and compares each
// answer with the expected grant. The rows want a match by scheme and host rather than by whole
// address: the room with the path /r/qab12 is granted, the same host over http is refused. An
// empty allowed address grants nothing. SCOPED_TRACE names the failing row, since one EXPECT_EQ
// serves them all.
TEST(VideoChatView, CaptureOnlyForTheRoomsOrigin) {
  const QUrl room("https://meet.spindora.test");
  struct TCase {
    const char* what;
    QUrl allowed, origin;
    QWebEnginePage::Feature feature;
    bool granted;
  };
  const std::vector<TCase> cases{
      {"camera and microphone of the room", room, QUrl("https://meet.spindora.test/"),
       QWebEnginePage::MediaAudioVideoCapture, true},
      {"microphone of the room", room, QUrl("https://meet.spindora.test/r/qab12"), QWebEnginePage::MediaAudioCapture,
       true},
      {"another site", room, QUrl("https://ads.example.org/"), QWebEnginePage::MediaVideoCapture, false},
      {"the room over plain http", room, QUrl("http://meet.spindora.test/"), QWebEnginePage::MediaVideoCapture, false},
      {"the room's location", room, QUrl("https://meet.spindora.test/"), QWebEnginePage::Geolocation, false},
      {"before any link", QUrl(), QUrl("https://meet.spindora.test/"), QWebEnginePage::MediaAudioCapture, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TVideoChatView::mayCapture(c.allowed, c.origin, c.feature), c.granted);
  }
}

}  // namespace
