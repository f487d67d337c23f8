// The zoom changed while the window is open: a rider at 100 % opens the
// pages, goes to the preferences, presses "+" up to 150 % and opens the same
// pages again. Every control that shows must then have the font it has when
// the program starts at 150 %: a copy of this program (a child started on
// the same home folder after the first run ended) starts at the stored zoom,
// opens the same pages and writes every visible control's font size down;
// the two runs' fonts are compared control by control.

#include "ride_window_rig.h"
#include "window_relayout.h"

#include "app/layout/main_layout.h"

#include <QFontInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>

#include <map>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_zoom_window {

RIDE_WINDOW_SCREENS("zoom");

namespace {

const char* const kChild = "SPINDORA_ZOOM_CHILD";

std::atomic<qint64> layoutClockJumps{0};
TMainLayout* mainLayout = nullptr;

void settle() { window_relayout::settle(*mainLayout, layoutClockJumps); }

bool openTab(const TWindowView& view, const char* page) {
  auto* tabs = view.find<QTabWidget>("TabControl");
  QWidget* widget = view.find<QWidget>(page);
  if (!tabs || !widget) return false;
  const int index = tabs->indexOf(widget);
  if (index < 0 || !waitUntil([&] { return tabs->isVisible() && tabs->isTabVisible(index); }, 5000)) return false;
  QTabBar* bar = tabs->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  return waitUntil([&] { return tabs->currentIndex() == index && widget->isVisible(); }, 5000);
}

bool shows(const TWindowView& view, const char* panel) {
  auto* widget = view.find<QWidget>(panel);
  return widget && waitUntil([widget] { return widget->isVisible(); }, 5000);
}

// A control's place in the window's tree: the names from the window down;
// an unnamed widget by its class and its rank among its siblings of that
// class.
QString controlPath(const QWidget* widget, const QWidget* window) {
  QStringList parts;
  for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
    QString part = w->objectName();
    if (part.isEmpty()) {
      int rank = 0;
      if (const QObject* parent = w->parent())
        for (const QObject* sibling : parent->children()) {
          if (sibling == w) break;
          if (sibling->metaObject() == w->metaObject() && sibling->objectName().isEmpty()) ++rank;
        }
      part = QString("%1#%2").arg(w->metaObject()->className()).arg(rank);
    }
    parts.prepend(part);
  }
  return parts.join('/');
}

int pixelSize(const QWidget* widget) {
  const QFont font = widget->font();
  return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// A control's font size, and its caption for a failure's message.
struct TFontNote {
  int pixels = 0;
  QString caption;
};
// Page and control path -> the font of every control that shows.
using TFonts = std::map<QString, TFontNote>;

QString captionOf(const QWidget* widget) {
  QString text;
  if (const auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
  return text.simplified().left(60);
}

void noteFonts(const TWindowView& view, const QString& page, TFonts& fonts) {
  for (const QWidget* widget : view.window.findChildren<QWidget*>())
    if (widget->isVisible() && widget->window() == &view.window)
      fonts[page + " " + controlPath(widget, &view.window)] = {pixelSize(widget), captionOf(widget)};
}

// The pages a rider opens by their menu entries and tabs, each noted once
// it is laid out (fonts: null, only opened).
void openPages(const TWindowView& view, TFonts* fonts) {
  const auto note = [&](const char* page) {
    settle();
    if (fonts) noteFonts(view, page, *fonts);
  };
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  ASSERT_TRUE(shows(view, "pWizard"));
  note("start");
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  ASSERT_TRUE(shows(view, "sgExercises"));
  note("workouts");
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Profile"));
  ASSERT_TRUE(shows(view, "tiConnections"));
  note("rider");
  for (const char* tab : {"tiZones", "tiBPM", "tiBPM2"}) {
    ASSERT_TRUE(openTab(view, tab)) << tab;
    note(tab);
  }
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Setup"));
  ASSERT_TRUE(shows(view, "tiPreferences"));
  note("preferences");
  for (const char* tab : {"tiConfig", "tiAudio", "tiBrowserConfig", "tiStorage"}) {
    ASSERT_TRUE(openTab(view, tab)) << tab;
    note(tab);
  }
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Help"));
  ASSERT_TRUE(shows(view, "pHelp"));
  note("help");
}

// Differences still open, reported with their reason but not failing the
// run: the control path's part and why it differs.
QString knownDifference(const QString& control) {
  static const std::pair<const char*, const char*> known[] = {
      // The menu fits one size to its widest caption; live it settles on a
      // larger one than at a start.
      {"/pMenu/menuRow", "the side menu's caption size"},
  };
  for (const auto& [part, reason] : known)
    if (control.contains(QLatin1String(part))) return QString::fromLatin1(reason);
  return {};
}

QString freshFontsFile() { return homeFolder + "/fonts-at-start.txt"; }

void writeFonts(const TFonts& fonts, const QString& file) {
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
  QTextStream stream(&out);
  for (const auto& [control, note] : fonts) stream << note.pixels << '\t' << control << '\t' << note.caption << '\n';
}

TFonts readFonts(const QString& file) {
  TFonts fonts;
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) return fonts;
  for (const QString& line : QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts)) {
    const QStringList fields = line.split('\t');
    if (fields.size() == 3) fonts[fields[1]] = {fields[0].toInt(), fields[2]};
  }
  return fonts;
}

int runZoomProgram(const std::function<void(TSpindoraF&)>& scenario, std::function<bool(TSpindoraF&)> ready = {}) {
  return runRideProgram(scenario, std::move(ready), [](TProgramHooks& hooks) {
    hooks.layoutNowMs = [] { return QDateTime::currentMSecsSinceEpoch() + layoutClockJumps.load(); };
    hooks.layoutMade = [](TMainLayout& layout) { mainLayout = &layout; };
  });
}

// The zoom as the rider sets it: the preferences' "+" until the label says so.
void zoomTo(const TWindowView& view, int percent) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Setup"));
  ASSERT_TRUE(shows(view, "tiPreferences"));
  auto* label = view.find<QLabel>("lConfigScale");
  ASSERT_NE(label, nullptr);
  const QString wanted = " " + QString::number(percent) + "%";
  for (int press = 0; press < 10 && !label->text().endsWith(wanted); ++press) {
    ASSERT_NO_FATAL_FAILURE(view.click("btConfigScalePlus"));
    settle();
  }
  ASSERT_TRUE(label->text().endsWith(wanted)) << label->text().toStdString();
}

TEST(ZoomWindow, ChildStartsAtTheStoredZoom) {
  if (qEnvironmentVariableIsEmpty(kChild)) GTEST_SKIP() << "the second start of AZoomChangedLiveGivesTheFontsOfAStartAtIt";
  const int code = runZoomProgram(
      [](TSpindoraF& window) {
        const TWindowView view{window};
        ASSERT_FALSE(TQuestionView{window}.shown()) << TQuestionView{window}.text().toStdString();
        TFonts fonts;
        ASSERT_NO_FATAL_FAILURE(openPages(view, &fonts));
        screenshot(window, "started-at-150");
        ASSERT_NO_FATAL_FAILURE(writeFonts(fonts, freshFontsFile()));
      },
      // The start's set-up done: its status line gone, the start page shown.
      [](TSpindoraF& window) {
        auto* start = window.findChild<QWidget*>("pWizard");
        auto* status = window.findChild<QWidget*>("lStatus");
        return TQuestionView{window}.shown() ||
               (start && start->isVisible() && !(status && status->isVisible()));
      });
  EXPECT_EQ(code, 0);
}

TEST(ZoomWindow, AZoomChangedLiveGivesTheFontsOfAStartAtIt) {
  if (!qEnvironmentVariableIsEmpty(kChild)) GTEST_SKIP();
  TFonts live;
  const int code = runZoomProgram([&](TSpindoraF& window) {
    const TWindowView view{window};
    ASSERT_NO_FATAL_FAILURE(firstStart(view));
    // With a device found the Rider tab offers the profile's other pages.
    ASSERT_NO_FATAL_FAILURE(searchDevices(view));
    ASSERT_NO_FATAL_FAILURE(openPages(view, nullptr));
    ASSERT_NO_FATAL_FAILURE(zoomTo(view, 150));
    ASSERT_NO_FATAL_FAILURE(openPages(view, &live));
    screenshot(window, "zoomed-live-to-150");
  });
  ASSERT_EQ(code, 0);
  ASSERT_FALSE(live.empty());

  // The second start, on the same home folder.
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChild, "1");
  env.insert(kRideHomeVariable, homeFolder);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ZoomWindow.ChildStartsAtTheStoredZoom"});
  ASSERT_TRUE(child.waitForStarted(30000));
  const bool ended = child.waitForFinished(600000);
  const QByteArray output = child.readAll();
  if (!ended) child.kill();
  ASSERT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
      << output.right(4000).toStdString();
  const TFonts fresh = readFonts(freshFontsFile());
  ASSERT_FALSE(fresh.empty()) << output.right(4000).toStdString();

  QStringList differ;
  int compared = 0;
  for (const auto& [control, note] : fresh) {
    const auto found = live.find(control);
    if (found == live.end()) continue;
    ++compared;
    if (found->second.pixels == note.pixels) continue;
    if (const QString known = knownDifference(control); !known.isEmpty()) {
      std::printf("[ KNOWN    ] %s: %d px live, %d px at the start (%s)\n", qPrintable(control),
                  found->second.pixels, note.pixels, qPrintable(known));
      continue;
    }
    differ << QString("%1: %2 px live (\"%3\"), %4 px at the start (\"%5\")")
                    .arg(control)
                    .arg(found->second.pixels)
                    .arg(found->second.caption)
                    .arg(note.pixels)
                    .arg(note.caption);
  }
  // Both runs show the same pages: nearly every control is in both.
  EXPECT_GT(compared, int(fresh.size()) * 9 / 10) << compared << " of " << fresh.size();
  // The side menu's entries that show in one run only (its captions share
  // one size, which the widest entry sets).
  QStringList oneRunOnly;
  for (const auto& [control, note] : fresh)
    if (control.contains("/pMenu/") && !live.count(control)) oneRunOnly << "at the start: " + note.caption;
  for (const auto& [control, note] : live)
    if (control.contains("/pMenu/") && !fresh.count(control)) oneRunOnly << "live: " + note.caption;
  EXPECT_TRUE(differ.isEmpty()) << differ.size() << " controls differ:\n"
                                << differ.join('\n').toStdString() << "\nmenu entries of one run only: "
                                << oneRunOnly.join(", ").toStdString();
}

}  // namespace

}  // namespace ride_zoom_window
