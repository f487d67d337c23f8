// The help page's update, store and download-list texts for each state of
// the program's version, the store edition and a running download.

#include "app/shell/help_form.h"
#include "ui/geometry_adapter.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <ostream>

namespace {

const QColor kOffered(0xA9, 0x5D, 0xE4);

// One program state and what the help page must show for it. The texts are UTF-8 and are converted
// before they are compared.
struct VersionCase {
  const char* name;
  THelpVersionState state;
  const char* updateText;
  const char* storeText;
  bool offered;        // the update label in the offer's colour
  int updateButton;    // the update button: 1 enabled, 0 disabled, -1 left as it was
  bool updateShown;
};

// GoogleTest finds this function by the argument's type and prints the case name in failure
// messages instead of the raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class HelpFormVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(HelpFormVersion, TextsColourAndUpdateButton) {
  const VersionCase& c = GetParam();
  QWidget window;
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  // The page is given the window, the store and the adapter, so these are declared first and are
  // destroyed after it.
  TFHelp help(&window, store, adapter, {});
  // Read before the first state is shown, since an offer changes this colour.
  const QColor plain = help.lHelpUpdate->palette().color(QPalette::WindowText);
  // Each case runs with the button disabled and enabled beforehand. Only so can "left as it was"
  // be told apart from a button that is set to one fixed value.
  for (const bool before : {false, true}) {
    help.btHelpUpdate->setEnabled(before);
    help.showVersionState(c.state);
    EXPECT_EQ(help.lHelpUpdate->text(), QString::fromUtf8(c.updateText));
    EXPECT_EQ(help.lHelpStore->text(), QString::fromUtf8(c.storeText));
    EXPECT_EQ(help.lHelpUpdate->palette().color(QPalette::WindowText), c.offered ? kOffered : plain);
    EXPECT_EQ(help.btHelpUpdate->isEnabled(), c.updateButton < 0 ? before : c.updateButton == 1)
        << before;
    // Visibility is read from the geometry store and not from the widget, because the window is
    // never shown in this test.
    EXPECT_EQ(store.visible("btHelpUpdate"), c.updateShown);
    EXPECT_EQ(store.visible("lHelpUpdate"), c.updateShown);
  }
}

THelpVersionState state(bool known, bool newer, bool storeEdition, bool running) {
  THelpVersionState s;
  s.versionKnown = known;
  s.newerVersion = newer;
  // Filled in even when no newer version is reported, so the "No update available" cases also
  // prove that the number does not slip into the text.
  s.newerVersionText = "2.5.1";
  s.windowsStore = storeEdition;
  s.downloadRunning = running;
  return s;
}

// The case name becomes part of the test name, so it must be unique and may hold only letters and
// digits. The two loading cases differ on purpose: with an offer the button is left alone (-1),
// without one it is disabled (0).
INSTANTIATE_TEST_SUITE_P(
    States, HelpFormVersion,
    testing::Values(
        VersionCase{"Offered", state(true, true, false, false), "Update available: \n2.5.1",
                    "Open AppStore.", true, 1, true},
        // A download already runs: the offer stands, the button is the download's.
        VersionCase{"OfferedWhileLoading", state(true, true, false, true),
                    "Update available: \n2.5.1", "Open AppStore.", true, -1, true},
        VersionCase{"OfferedInTheStore", state(true, true, true, false),
                    "Update available: \n2.5.1", "Open AppStore: Update available\n2.5.1", true,
                    -1, false},
        // An unknown own version offers nothing, whatever the list says.
        VersionCase{"UnknownVersion", state(false, true, false, false), "No update available",
                    "Open AppStore.", false, -1, true},
        VersionCase{"NothingNewerWhileLoading", state(true, false, false, true),
                    "No update available", "Open AppStore.", false, 0, true},
        VersionCase{"NothingNewer", state(true, false, false, false), "No update available",
                    "Open AppStore.", false, -1, true}),
    [](const testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST(HelpForm, TheDownloadListVersionWithThousandsPoints) {
  QWidget window;
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  TFHelp help(&window, store, adapter, {});
  struct Row {
    int current;
    int announced;
    const char* text;
  };
  // The announced version is added after a slash only if it is set and differs from the current
  // one: 12345 with 1234567 gives "12.345/1.234.567", while 12345 with 0 or with 12345 gives
  // "12.345" alone.
  for (const Row& row : {Row{12345, 0, "Workout-Listen-Version: 12.345"},
                         Row{12345, 12345, "Workout-Listen-Version: 12.345"},
                         Row{12345, 1234567, "Workout-Listen-Version: 12.345/1.234.567"},
                         Row{0, 0, "Workout-Listen-Version: 0"}}) {
    // A fresh state for each row, so nothing but the two version numbers changes.
    THelpVersionState s;
    s.downloadListVersion = row.current;
    s.announcedDownloadVersion = row.announced;
    help.showVersionState(s);
    EXPECT_EQ(help.lHelpDownloadVersion->text(), row.text) << row.announced;
  }
}

}  // namespace
