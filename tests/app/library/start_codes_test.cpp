// The start page's code box typed into key by key, and every kind of code
// on recording ports: which code is processed (and how often), the map and
// video-chat switches, the event, the library's match, group-workout keys,
// the content packages and codes that match nothing. The box's colours as
// drawn under the shipped styles.

#include "app/library/start_codes.h"
#include "log_capture.h"
#include "test_paths.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class StartCodesTest : public ::testing::Test {
protected:
  StartCodesTest() : codes(&box, ports()) {}

  TStartCodePorts ports() {
    TStartCodePorts p;
    p.setMapProvider = [this](const QString& provider) {
      calls << "map " + provider;
      return mapExists;
    };
    p.allowVideoChat = [this](bool allowed) { calls << QString("video chat %1").arg(allowed); };
    p.openEvent = [this] { calls << "event"; };
    p.inform = [this](const QString& text) { calls << "inform " + text; };
    p.rereadLibraryIfStale = [this] { calls << "reread"; };
    p.filterLibrary = [this](const QString& code) {
      calls << "filter " + code;
      return int(library.count(code));
    };
    p.clearLibraryCodeFilter = [this] { calls << "clear filter"; };
    p.openShownWorkout = [this](const QString& code) { calls << "open " + code; };
    p.listCloudKey = [this](const QString& key) { calls << "cloud " + key; };
    p.openContentDownloads = [this](const QString& code) { calls << "downloads " + code; };
    return p;
  }

  // Key by key, as a keyboard sends it: press, then release.
  void type(const QString& text) {
    for (const QChar ch : text) key(Qt::Key_unknown, QString(ch));
  }
  void key(int code, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(&box, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(&box, &release);
  }
  // The deferred worker's runs.
  void workerRuns(int runs = 2) {
    for (int i = 0; i < runs; ++i) codes.runPending();
  }
  QStringList processed() const { return log.messages().filter("processCode: "); }

  LogCapture log;
  QLineEdit box;
  QStringList calls;
  QStringList library{"abcde", "video", "tempo"};
  bool mapExists = false;
  TStartCodes codes;
};

TEST_F(StartCodesTest, TheBoxShowsTheGreyPlaceholderUntilTypedInto) {
  EXPECT_EQ(box.text(), "#####");
  EXPECT_TRUE(codes.placeholderShown());
  EXPECT_EQ(box.palette().color(QPalette::Text), QColor(0xD3, 0xD3, 0xD3));
  type("a");
  EXPECT_EQ(box.text(), "a");
  EXPECT_EQ(box.palette().color(QPalette::Text), QColor(Qt::black));
  // The placeholder itself is no code.
  codes.resetDownloadCode();
  codes.processCode(false, QString());
  EXPECT_TRUE(processed().isEmpty());
}

TEST_F(StartCodesTest, CapitalsAreProcessedOnceInSmallLettersAtTheWorkersNextRun) {
  type("ABCD");
  workerRuns();
  EXPECT_TRUE(processed().isEmpty()) << "a fourth character";
  type("E");
  EXPECT_EQ(box.text(), "abcde");
  EXPECT_TRUE(calls.isEmpty()) << "processed by the worker, not by the key";
  workerRuns();
  EXPECT_EQ(processed(), QStringList{"processCode: abcde"});
  EXPECT_EQ(calls, (QStringList{"reread", "filter abcde", "open abcde"}));
  EXPECT_EQ(codes.showDownloadCode(), "abcde");
  // A sixth character and Return change nothing.
  type("f");
  key(Qt::Key_Return, "\r");
  workerRuns();
  EXPECT_EQ(box.text(), "abcde");
  EXPECT_EQ(processed().size(), 1);
}

TEST_F(StartCodesTest, CodesBeginningWithYAreNotRead) {
  for (const char* text : {"Yabcd", "ytest"}) {
    codes.resetDownloadCode();
    type(text);
    EXPECT_FALSE(codes.pending()) << text;
  }
  // Processed directly, "x" and "y" codes do nothing either.
  codes.processCode(false, "xyzab");
  EXPECT_EQ(calls, (QStringList{"clear filter", "clear filter"}));
}

struct TCodeCase {
  const char* code;
  bool mapExists;
  QStringList calls;
};

TEST_F(StartCodesTest, EachKindOfCodeDoesItsOwnThing) {
  const TCodeCase cases[] = {
      {"tqv37", false, {"map osm", "clear filter", "inform I use OpenStreet-Maps for Map-Display from now on"}},
      {"tqv37", true,
       {"map osm", "clear filter", "inform I use OpenStreet-Maps for Map-Display starting from next app start"}},
      {"k55m8", false, {"map googlemaps", "clear filter", "inform I use Google-Maps for Map-Display from now on"}},
      {"k55m8", true,
       {"map googlemaps", "clear filter", "inform I use Google-Maps for Map-Display starting from next app start"}},
      {"bbwqz", false, {"video chat 1", "clear filter", "inform Video-Chat-Functionality activated"}},
      {"ffpql", false, {"video chat 0", "clear filter", "inform Video-Chat-Functionality deactivated"}},
      {"event", false, {"event"}},
      // A library workout of the code "video" does not keep it from the packages.
      {"video", false, {"downloads video"}},
      {"music", false, {"downloads music"}},
      {"metro", false, {"downloads metro"}},
      {"q1234", false, {"reread", "filter q1234", "cloud q1234"}},
      {"zzzzz", false, {"reread", "filter zzzzz"}},
  };
  for (const TCodeCase& c : cases) {
    calls.clear();
    mapExists = c.mapExists;
    codes.resetDownloadCode();
    calls.clear();
    type(c.code);
    workerRuns();
    EXPECT_EQ(calls, c.calls) << c.code;
  }
}

TEST_F(StartCodesTest, SwitchCodesPutThePlaceholderBack) {
  for (const char* code : {"tqv37", "bbwqz"}) {
    type(code);
    workerRuns();
    EXPECT_EQ(box.text(), "#####") << code;
    EXPECT_EQ(box.palette().color(QPalette::Text), QColor(0xD3, 0xD3, 0xD3));
    EXPECT_TRUE(codes.showDownloadCode().isEmpty());
  }
  // An unknown code stays in the box with the library filtered to it.
  type("zzzzz");
  workerRuns();
  EXPECT_EQ(box.text(), "zzzzz");
}

TEST_F(StartCodesTest, ForcedDownloadsSkipTheLibrary) {
  // The library's button for the downloads of the shown code.
  codes.processCode(true, "abcde");
  EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
  codes.processCode(true, "q9876");
  EXPECT_EQ(calls, QStringList{"cloud q9876"});
  calls.clear();
  codes.processCode(true, "video");
  EXPECT_EQ(calls, QStringList{"downloads video"});
  EXPECT_EQ(codes.showDownloadCode(), "video");
}

// Pixels of the box's drawing within a small distance of a colour.
int pixelsNear(const QImage& image, const QColor& colour) {
  int hits = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 &&
          std::abs(c.blue() - colour.blue()) < 24)
        ++hits;
    }
  return hits;
}

// The styles give every edit its text colour; the placeholder must still be
// drawn light grey, and what the rider types in the style's colour.
TEST(StartCodeBoxLook, ThePlaceholderIsGreyAndTypedTextTakesTheStylesColour) {
  struct Case {
    const char* style;
    QColor typed;
  };
  const QColor grey(0xD3, 0xD3, 0xD3);
  for (const Case& c : {Case{"Dark", Qt::white}, Case{"Light", Qt::black}}) {
    QFile file(sourceDir() + "/styles/" + c.style + ".style");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.style;
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    QLineEdit box;
    QFont font = box.font();
    font.setPixelSize(32);
    box.setFont(font);
    box.resize(160, 48);
    // Alone in its window the box would take the focus, which clears the
    // placeholder as the rider's click does.
    box.setFocusPolicy(Qt::NoFocus);
    TStartCodes codes(&box, {});
    box.show();
    QApplication::processEvents();
    auto drawn = [&box] { return box.grab().toImage().convertToFormat(QImage::Format_RGB32); };

    const QImage placeholder = drawn();
    EXPECT_GT(pixelsNear(placeholder, grey), 30) << c.style;
    EXPECT_EQ(pixelsNear(placeholder, c.typed), 0) << c.style;

    QKeyEvent press(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, "m");
    for (int i = 0; i < 4; ++i) QApplication::sendEvent(&box, &press);
    ASSERT_EQ(box.text(), "mmmm");
    EXPECT_GT(pixelsNear(drawn(), c.typed), 30) << c.style;

    // Back to the placeholder after a code: grey again.
    codes.resetDownloadCode();
    const QImage again = drawn();
    EXPECT_GT(pixelsNear(again, grey), 30) << c.style;
    EXPECT_EQ(pixelsNear(again, c.typed), 0) << c.style;
  }
  qApp->setStyleSheet({});
}

}  // namespace
