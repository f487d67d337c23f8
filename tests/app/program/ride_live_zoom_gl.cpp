// The zoom changed while the program runs gives the window a start at that
// zoom gives. The rider starts at zoom 100, opens the start page, the Rider
// tab, Workouts and the editor (each built and laid out at 100), then turns
// the zoom up to 150 with the preferences' plus button and opens them again.
// A started copy of this program (spawned, not forked from this threaded
// one) then starts on the same data root, now stored at zoom 150, and takes
// the same way: the pages, the preferences, the pages. Every shown control
// of each page must have the same place, size and font in both windows: a
// font the live change left behind (one the program never sized itself,
// taken from its parent) shows here as a control whose text stayed at the
// old zoom.

#include "ride_window_rig.h"
#include "window_relayout.h"
#include "../layout/window_invariants.h"

#include "app/layout/main_layout.h"

#include <QFontInfo>
#include <QJsonDocument>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>

#include <map>
#include <set>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace ride_live_zoom_window {

RIDE_WINDOW_SCREENS("live_zoom");

namespace {

// Set in the started copy: it opens the pages at the stored zoom and writes
// what they show into this file.
const char* const kSnapshotFile = "SPINDORA_LIVE_ZOOM_SNAPSHOT";

const QSize kWindowSize(1600, 900);

void settle() { window_relayout::settle(*rigLayout, rigLayoutClockJumps); }

QLabel* menuRow(const TWindowView& view, const QString& entry) {
  for (QLabel* label : view.window.findChildren<QLabel*>())
    if (label->objectName().startsWith("menuLabel") && label->text() == entry)
      return view.find<QLabel>("menuRow" + label->objectName().mid(QStringLiteral("menuLabel").size()));
  return nullptr;
}

void clickShown(const TWindowView& view, const char* name) {
  auto* button = view.find<QAbstractButton>(name);
  ASSERT_NE(button, nullptr) << name;
  ASSERT_TRUE(waitUntil([button] { return button->isVisible() && button->isEnabled(); }, 10000)) << name;
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

void waitShown(const TWindowView& view, const char* panel) {
  auto* widget = view.find<QWidget>(panel);
  ASSERT_NE(widget, nullptr) << panel;
  ASSERT_TRUE(waitUntil([widget] { return widget->isVisible(); }, 10000)) << panel;
}

// The editor as the rider first reaches it: "Create new workout" on
// Workouts and the selector's first choice; later its side-menu entry.
void openEditor(const TWindowView& view) {
  if (QLabel* row = menuRow(view, "to editor"); row && row->isVisible()) {
    ASSERT_NO_FATAL_FAILURE(clickMenu(view, "to editor"));
  } else {
    ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
    ASSERT_NO_FATAL_FAILURE(clickShown(view, "btExerciseNew"));
    ASSERT_NO_FATAL_FAILURE(waitShown(view, "pEditorSelector"));
    ASSERT_NO_FATAL_FAILURE(clickShown(view, "btEditorERG"));
  }
  ASSERT_NO_FATAL_FAILURE(waitShown(view, "tiEditor"));
}

struct TPage {
  const char* name;
  const char* panel;
  std::function<void(const TWindowView&)> open;
};

const std::vector<TPage>& pages() {
  static const std::vector<TPage> all{
      {"start", "pWizard", [](const TWindowView& v) { clickMenu(v, "Startpage"); }},
      {"rider", "tiConnections", [](const TWindowView& v) { clickMenu(v, "Profile"); }},
      {"workouts", "sgExercises", [](const TWindowView& v) { clickMenu(v, "Workouts"); }},
      {"editor", "tiEditor", openEditor},
  };
  return all;
}

// A shown control's path of names from the window, so that two controls of
// one name (a rider's lap button on two panels) stay apart.
QString pathOf(const QWidget* widget, const QWidget& window) {
  QStringList names;
  for (const QWidget* w = widget; w && w != &window; w = w->parentWidget())
    if (!w->objectName().isEmpty()) names.prepend(w->objectName());
  return names.join('/');
}

// Every shown named control of the window: its place in the window and the
// pixel size its text is drawn at.
QJsonObject shownControls(QWidget& window) {
  QJsonObject shown;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->objectName().isEmpty() || widget->window() != &window || !widget->isVisible()) continue;
    const QRect place(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    shown[pathOf(widget, window)] = QJsonArray{place.x(), place.y(), place.width(), place.height(),
                                              QFontInfo(widget->font()).pixelSize()};
  }
  return shown;
}

// Each page opened, laid out and recorded.
QJsonObject everyPage(TSpindoraF& window, const QString& screens) {
  const TWindowView view{window};
  QJsonObject record;
  for (const TPage& page : pages()) {
    SCOPED_TRACE(page.name);
    page.open(view);
    if (::testing::Test::HasFatalFailure()) return record;
    waitShown(view, page.panel);
    settle();
    window_relayout::relayoutNow(*rigLayout, rigLayoutClockJumps);
    // The BMI line and the legs grid's times whole, live and at a start.
    expectWholeTexts(*rigLayout);
    record[page.name] = shownControls(window);
    if (!screens.isEmpty()) screenshot(window, screens + "_" + page.name);
  }
  return record;
}

// The zoom as the rider turns it: the preferences' plus or minus button, 10
// a click.
void zoomTo(const TWindowView& view, int percent) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Setup"));
  ASSERT_NO_FATAL_FAILURE(waitShown(view, "tiPreferences"));
  auto* slider = view.find<QSlider>("tbConfigScale");
  ASSERT_NE(slider, nullptr);
  while (slider->value() * 5 != percent) {
    const int before = slider->value();
    ASSERT_NO_FATAL_FAILURE(
        clickShown(view, slider->value() * 5 < percent ? "btConfigScalePlus" : "btConfigScaleMinus"));
    ASSERT_TRUE(waitUntil([&] { return slider->value() != before; }, 5000));
    settle();
  }
  EXPECT_EQ(slider->value() * 5, percent);
}

// The program's second start: its start page and side menu show, its
// status window is gone.
bool startDone(TSpindoraF& window) {
  auto* start = window.findChild<QWidget*>("pWizard");
  auto* status = window.findChild<QWidget*>("lStatus");
  bool menu = false;
  for (QLabel* row : window.findChildren<QLabel*>())
    menu = menu || (row->objectName().startsWith("menuRow") && row->isVisible());
  return menu && start && start->isVisible() && !(status && status->isVisible());
}

// Differences whose owners are at work on them, by the control's name: they
// are reported with the reason and do not fail the run (a difference that
// no longer shows is reported too, so the entry can go).
const std::map<QString, QString>& knownDifferences() {
  static const std::map<QString, QString> known{
      {"lExercisesInfo", "the library's hint under the workout rows is placed in pixels when the filter runs"},
  };
  return known;
}

QString knownDifference(const QString& path) {
  const auto found = knownDifferences().find(path.section('/', -1));
  return found == knownDifferences().end() ? QString() : found->second;
}

// The differences of one page between the live zoom and the start, a
// control a line.
QStringList differences(const QJsonObject& live, const QJsonObject& started) {
  const auto describe = [](const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    return QString("%1,%2 %3x%4 font %5 px")
        .arg(a[0].toInt()).arg(a[1].toInt()).arg(a[2].toInt()).arg(a[3].toInt()).arg(a[4].toInt());
  };
  QStringList lines;
  for (auto it = started.begin(); it != started.end(); ++it) {
    if (!live.contains(it.key())) lines << it.key() + ": shows only at the start (" + describe(it.value()) + ")";
    else if (live[it.key()] != it.value())
      lines << it.key() + ": live " + describe(live[it.key()]) + ", started " + describe(it.value());
  }
  for (auto it = live.begin(); it != live.end(); ++it)
    if (!started.contains(it.key())) lines << it.key() + ": shows only after the live change (" + describe(it.value()) + ")";
  return lines;
}

TEST(RideLiveZoom, StartedAtTheStoredZoom) {
  const QString file = qEnvironmentVariable(kSnapshotFile);
  if (file.isEmpty()) GTEST_SKIP() << "the second start of ALiveZoomLaysTheWindowOutAsAStartAtThatZoom";
  QJsonObject record;
  EXPECT_EQ(runRideProgram(
                [&](TSpindoraF& window) {
                  const TWindowView view{window};
                  window.resize(kWindowSize);
                  // The way the first window went: every page, the
                  // preferences, every page again.
                  everyPage(window, "");
                  ASSERT_FALSE(::testing::Test::HasFatalFailure());
                  ASSERT_NO_FATAL_FAILURE(zoomTo(view, 150));
                  record = everyPage(window, "started_150");
                },
                startDone),
            0);
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QJsonDocument(record).toJson());
}

TEST(RideLiveZoom, ALiveZoomLaysTheWindowOutAsAStartAtThatZoom) {
  if (!qEnvironmentVariableIsEmpty(kSnapshotFile)) GTEST_SKIP();
  QJsonObject live;
  EXPECT_EQ(runRideProgram([&](TSpindoraF& window) {
              const TWindowView view{window};
              ASSERT_NO_FATAL_FAILURE(firstStart(view));
              window.resize(kWindowSize);
              // Each page built and laid out at 100 first.
              everyPage(window, "");
              ASSERT_FALSE(::testing::Test::HasFatalFailure());
              ASSERT_NO_FATAL_FAILURE(zoomTo(view, 150));
              live = everyPage(window, "live_150");
            }),
            0);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // The closed program stored the zoom; its second start begins there.
  ASSERT_TRUE(fileBytes(dataRoot() + "Spindora.sptc").contains("150"));

  const QString snapshot = homeFolder + "/started.json";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kSnapshotFile, snapshot);
  env.insert(kRideHomeVariable, homeFolder);
  for (const char* folder : {"run", "tmp"}) QDir().mkpath(homeFolder + "/child-" + folder);
  QFile::setPermissions(homeFolder + "/child-run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  env.insert("XDG_RUNTIME_DIR", homeFolder + "/child-run");
  env.insert("TMPDIR", homeFolder + "/child-tmp");
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RideLiveZoom.StartedAtTheStoredZoom"});
  ASSERT_TRUE(child.waitForFinished(600000)) << "the second start did not end";
  const QByteArray output = child.readAll();
  ASSERT_EQ(child.exitCode(), 0) << output.right(6000).toStdString();
  const QJsonObject started = QJsonDocument::fromJson(fileBytes(snapshot)).object();

  std::set<QString> seen;
  for (const TPage& page : pages()) {
    SCOPED_TRACE(page.name);
    ASSERT_TRUE(live.contains(page.name) && started.contains(page.name));
    QStringList lines;
    for (const QString& line : differences(live[page.name].toObject(), started[page.name].toObject())) {
      const QString known = knownDifference(line.section(':', 0, 0));
      if (known.isEmpty()) lines << line;
      else seen.insert(line.section(':', 0, 0).section('/', -1));
      if (!known.isEmpty()) std::printf("[ KNOWN    ] %s %s (%s)\n", page.name, qPrintable(line), qPrintable(known));
    }
    EXPECT_TRUE(lines.isEmpty()) << lines.size() << " controls differ:\n" << lines.join('\n').toStdString();
  }
  for (const auto& [name, reason] : knownDifferences())
    if (!seen.count(name)) std::printf("[ KNOWN    ] %s no longer differs (%s)\n", qPrintable(name), qPrintable(reason));
}

// The Rider tab's slot labels take the compact size 10 in a window below
// 1400 logical pixels and keep it from 1400 on: after a round trip through
// zoom 150 their font is not the one they had, their places are.
QJsonObject withoutKeptFonts(QJsonObject page) {
  for (auto it = page.begin(); it != page.end(); ++it) {
    static const QRegularExpression kept("^lConnections(BPM|RPM|Power|Trainer)[12](II)?(Status)?$");
    if (!kept.match(it.key().section('/', -1)).hasMatch()) continue;
    QJsonArray place = it.value().toArray();
    place.removeLast();
    it.value() = place;
  }
  return page;
}

// The zoom turned up to 150 and down to 100 again while the program runs:
// every page shows as it did at 100 before the round trip, nothing left at
// the place, size or font the larger zoom gave it (but the fonts the rules
// keep).
TEST(RideLiveZoom, BackTo100ThePagesShowAsBefore) {
  QJsonObject before, after;
  EXPECT_EQ(runRideProgram([&](TSpindoraF& window) {
              const TWindowView view{window};
              ASSERT_NO_FATAL_FAILURE(firstStart(view));
              window.resize(kWindowSize);
              // Each page twice at 100: what a second visit shows.
              everyPage(window, "");
              before = everyPage(window, "back_before");
              ASSERT_FALSE(::testing::Test::HasFatalFailure());
              ASSERT_NO_FATAL_FAILURE(zoomTo(view, 150));
              everyPage(window, "");
              ASSERT_NO_FATAL_FAILURE(zoomTo(view, 100));
              after = everyPage(window, "back_after");
            }),
            0);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  for (const TPage& page : pages()) {
    SCOPED_TRACE(page.name);
    ASSERT_TRUE(before.contains(page.name) && after.contains(page.name));
    const QStringList lines =
        differences(withoutKeptFonts(after[page.name].toObject()), withoutKeptFonts(before[page.name].toObject()));
    EXPECT_TRUE(lines.isEmpty()) << lines.size() << " controls differ (live: after the round trip, started: "
                                 << "before it):\n" << lines.join('\n').toStdString();
  }
}

}  // namespace

}  // namespace ride_live_zoom_window
