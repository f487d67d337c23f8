/*
 * Builds the list of style sheet files from two folders, picks one by stored name or by index, and
 * passes its text to the application through a hook. The mode is then derived from the chosen
 * name, not from the sheet's content, and the colours from the mode. Start, re-apply and a new
 * choice all end in applyChosenStyle, which sets the mode, calls applyColours and reports the mode
 * last. Colours are recorded in maps before their hook runs, so later controls copy earlier ones
 * and the order of those calls matters. Hooks must be set before the first initStyle, because
 * nothing is replayed for a hook set later.
 */
#include "app/layout/styles.h"

#include "foundation/config_list.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "foundation/string_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <algorithm>
#include <array>

namespace {

// Used both when the setting is read and when it is stored, and the two must agree: a config
// without "UIStyle" means this name.
const QString kDefaultStyle = QStringLiteral("Dark");

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

// Qt reports a style sheet it cannot parse only as a warning.
QString parseWarning;
// A message handler is a plain function without a context argument, so the text has to travel
// through the file-level parseWarning. While it is installed, other messages are dropped, and of
// several matching ones the last stays.
void collectParseWarning(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (message.contains("Could not parse")) parseWarning = message;
}

// The folder name must end with a separator, since "styles" is appended directly: "data/" gives
// "data/styles". A folder that does not exist yields an empty list.
QStringList styleFilesIn(const QString& folder) {
  QStringList files;
  const QDir dir(folder + "styles");
  for (const QString& name : dir.entryList({"*.style"}, QDir::Files, QDir::Name))
    files << dir.filePath(name);
  return files;
}

// Check boxes that take the reference box's font colour.
constexpr std::array kCheckBoxes{
    "cbConfigPhoneMode", "cbConfigShowAllControls", "cbConfigLessButtonOnStartPage",
    "cbConfigShowVideos", "cbConfigShowEditor", "cbConfigDisplayMediaInfo",
    "cbConfigSlowHardware", "cbConfigTcxByMail", "cbConfigAutomatedSendLogs",
    "cbConfigVideoH265", "cbConfigSmallUpdates", "cbConfigActivateFullScreen",
    "cbConfigVideoFullscreenWithOverlay", "cbConfigTrainingDisplay",
    "cbConfigDeactivateNewAutoPause", "cbConfigShowCompressedView",
    "cbConfigUseFFMPEGAudioPlayer", "cbConfigDownloadInThread", "cbConfigAskForStop",
    "cbConfigStoreTokens", "cbConfigDisableEditorHeight", "cbConfigSplitToDown",
    "cbConfigShowTime", "cbConfigOSFullscreen", "cbConfigUseVulkan",
    "cbConfigVideoHardwareAccelerated", "cbConfigVideoBlockMode", "cbConfigAllowRemote",
    "cbConfigDisablePreBLESearch", "cbConfigDeactivateLogging",
    "cbWizardActiveAllFunctionalities", "cbSync", "cbPlayEdit", "cbConnectionsRider1",
    "cbConnectionsTrainer1", "cbConnectionsPower1", "cbConnectionsBPM1", "cbConnectionsRPM1",
    "cbConnectionsRPM1II", "cbConnectionsAutoLap1", "cbConnectionsRider2",
    "cbConnectionsTrainer2", "cbConnectionsPower2", "cbConnectionsBPM2", "cbConnectionsRPM2",
    "cbConnectionsRPM2II", "cbConnectionsAutoLap2", "cbConnectionsLogging",
    "cbConnectionsMoreLogs", "cbConnectionsRenewWatt", "cbConnectionsSecondPowerDevice",
    "cbConnectionsOverwriteDT", "cbConnectionsSetupTrainerLevelERG",
    "cbConnectionsSetupTrainerLevelSIM", "cbTrainingAutoSwitch", "cbRSBPM1", "cbRSBPM2",
    "cbRSPower1", "cbRSPower2", "cbRSRider1", "cbRSRider2", "cbRSRPM1", "cbRSRPM2",
    "cbRSTrainer1", "cbRSTrainer2", "cbDebugAutoScroll", "cbEditorSkipFirstLeg",
    "cbEditorSkipLastLeg"};

// Ride labels that take the colour of lResTimeLeg.
constexpr std::array kRideLabels{
    "lGoneTimeLeg", "lLegInfo", "lTimeLeg", "lWattLeg", "lNextLegInfo", "lNextTimeLeg",
    "lNextWattLeg", "lNextLegType", "lNextTimeType", "lNextWattType", "lNextInfo",
    "lRider1Type1", "lRider1Type2", "lRider1Type3", "lRider1Type4", "lRider1Value1",
    "lRider1Value2", "lRider1Value3", "lRider1Value4", "lRider1Value1Lap", "lRider1Value2Lap",
    "lRider1Value3Lap", "lRider1Value4Lap", "lRider1Info1", "lRider1Name", "lRider1Gear",
    "lRider2Type1", "lRider2Type2", "lRider2Type3", "lRider2Type4", "lRider2Value1",
    "lRider2Value2", "lRider2Value3", "lRider2Value4", "lRider2Value1Lap", "lRider2Value2Lap",
    "lRider2Value3Lap", "lRider2Value4Lap", "lRider2Info1", "lRider2Name", "lRider2Gear"};

// rProgress has to stay in this list, because applyColours later copies its fill to
// rGroupSessionTime.
constexpr std::array kPanelsLikeWizard{"pConnections", "pTrainingsInfo", "pTrainingResults",
                                       "pDebug",       "pWorkouts",      "rProgress",
                                       "rRider1",      "rRider2",        "pHelp",
                                       "pSaveOpen",    "rRemoteHelp"};

// These are control names handed to the setColour hook as text. A name that matches no control
// gives no error, so a renamed grid has to be renamed here too.
constexpr std::array kGrids{"sgExercises", "sgExercise",   "sgDownloads",    "sgProfiles",
                            "sgDevices",   "sgBrowserFavorits", "sgSaveOpen", "sgStorage",
                            "sgStorageFiles", "sgTrainingLaps", "sgPlayFiles", "sgPlayList",
                            "sgPlayList2", "sgGroupSession"};

}  // namespace

// The position in the returned list is what the chosen index means. Names are sorted within each
// folder but not across the two: files found only in the second folder follow the whole first
// group.
std::vector<TStyleFile> TStyles::listStyleFiles(const QString& appPath,
                                                const QString& appPathRef) {
  QStringList files = styleFilesIn(appPath);
  // cleanPath evens out trailing and doubled separators, so "app/" and "app" count as one folder
  // and it is not scanned twice.
  if (QDir::cleanPath(appPathRef) != QDir::cleanPath(appPath)) files << styleFilesIn(appPathRef);
  std::vector<TStyleFile> result;
  for (const QString& file : files) {
    const QString fileName = QFileInfo(file).fileName();
    const bool seen = std::any_of(result.begin(), result.end(), [&](const TStyleFile& entry) {
      return QFileInfo(entry.file).fileName() == fileName;
    });
    if (seen) continue;  // the first, the installation's, stays
    QString name = fileName;
    // The search ignores case because QDir's name filters do so by default and can list
    // "Dark.STYLE" too. For "Dark.style" the index is 4, and removing 6 characters leaves "Dark".
    name.remove(name.indexOf(".style", 0, Qt::CaseInsensitive), 6);
    result.push_back({name, file});
  }
  return result;
}

// Tries the sheet on a throwaway label, so a broken one never reaches the application. The message
// handler is process-wide and parseWarning is shared, so calls must not overlap.
bool TStyles::parses(const QString& sheet, QString& error) {
  parseWarning.clear();
  const QtMessageHandler previous = qInstallMessageHandler(collectParseWarning);
  {
    // The inner block destroys the label before the earlier handler returns, so warnings from its
    // whole lifetime are caught.
    QLabel probe;
    probe.setStyleSheet(sheet);
    // Qt reads a widget's sheet when the widget is polished, which normally waits until it is
    // shown. This label never is, so polishing is forced.
    probe.ensurePolished();
  }
  qInstallMessageHandler(previous);
  error = parseWarning;
  return error.isEmpty();
}

void TStyles::initStyle(const QString& appPath, const QString& appPathRef,
                        const TConfigList& config) {
  list = listStyleFiles(appPath, appPathRef);
  QString stored = config.getStringValue("UIStyle", kDefaultStyle, false);
  // An unknown stored name falls back to the first entry, an empty list to -1. With the list Blue,
  // Dark, a stored "Dark" gives 1 and a stored "Gone" gives 0.
  chosen = list.empty() ? -1 : 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == stored) {
      chosen = static_cast<int>(i);
      break;
    }
  }
  applyChosenStyle(true);
}

void TStyles::initStyle() { applyChosenStyle(false); }

// The index is taken as it comes; getUsedStyle and applyChosenStyle treat one outside the list as
// no style. The folders are not read again, so it must refer to the list built at the start.
void TStyles::cbConfigStylesChange(int index) {
  chosen = index;
  if (hooks.markConfigChanged) hooks.markConfigChanged();
  initStyle();
}

// An empty result means that no style file is in use; applyChosenStyle takes the mode from this
// same name.
QString TStyles::getUsedStyle() const {
  if (chosen < 0 || chosen >= static_cast<int>(list.size())) return {};
  if (chosen == 0 && list[0].file.isEmpty()) return {};
  return list[static_cast<size_t>(chosen)].name;
}

// atStart matters only when no file is chosen: at the start the application's look is left alone,
// while later the sheet set before has to be cleared with an empty one.
void TStyles::applyChosenStyle(bool atStart) {
  const bool fileChosen = chosen >= 0 && chosen < static_cast<int>(list.size()) &&
                          !list[static_cast<size_t>(chosen)].file.isEmpty();
  if (fileChosen) {
    const QString file = list[static_cast<size_t>(chosen)].file;
    QFile styleFile(file);
    if (!styleFile.exists()) {
      // A missing or unreadable file is only logged. The sheet in force stays, and the code below
      // still sets the mode and its colours from the chosen name.
      mlog::info("Can´t find style: " + file);
    } else if (!styleFile.open(QIODevice::ReadOnly)) {
      mlog::error("Can`t init style: " + styleFile.errorString());
    } else {
      const QString sheet = QString::fromUtf8(styleFile.readAll());
      QString error;
      if (!parses(sheet, error)) {
        // The previous style stays; the colours still follow the name.
        mlog::error("Can`t init style: " + file + ": " + error);
      } else {
        // The sheet goes first, so that the forced resize check runs under the new look.
        if (hooks.setStyleSheet) hooks.setStyleSheet(sheet);
        if (hooks.relayout) hooks.relayout();
        mlog::info("Inited style");
      }
    }
  } else if (atStart) {
    mlog::info("Init style: use default");
  } else {
    mlog::info("Init style: Default");
    if (hooks.setStyleSheet) hooks.setStyleSheet({});
    mlog::info("Inited style");
  }
  // This order is needed: applyColours reads darkMode and the grid colour from styleColours, and
  // modeChanged comes last so that its receiver finds the new colours in place.
  darkMode = TStringUtils::isDarkmodeOn(getUsedStyle());
  styleColours = TStyleColours::forMode(darkMode);
  applyColours();
  if (hooks.modeChanged) hooks.modeChanged(darkMode);
}

// The colour is recorded even when the hook is empty, so copies and fillColours work without it.
// Passing a reference into the same map is fine, as std::map keeps references valid when it
// inserts.
void TStyles::setFill(const QString& control, const QColor& colour) {
  fills[control] = colour;
  if (hooks.setColour) hooks.setColour(control, true, colour);
}

void TStyles::setFont(const QString& control, const QColor& colour) {
  fonts[control] = colour;
  if (hooks.setColour) hooks.setColour(control, false, colour);
}

void TStyles::applyColours() {
  const bool d = darkMode;
  // The dark value comes first, the light one second: mode(0xFF272727, 0xFFE0E0E0) gives the dark
  // grey in dark mode.
  auto mode = [d](QRgb dark, QRgb light) { return argb(d ? dark : light); };
  // The colours of the mode.
  setFont("cbConfigMicroEnabled", mode(0xFFFFFFFF, 0xFF000000));
  setFont("lConnectionsFTP1", mode(0xFF969696, 0xFF0000FF));
  setFont("lEditorSeqLeg", mode(0xFFDF2D8E, 0xFF0000FF));
  setFill("pWizard", mode(0xFF272727, 0xFFE0E0E0));
  setFont("lConnectionsStatus", mode(0xFFFFFFFF, 0xFF000000));
  setFont("lExercisesInfo", mode(0xFFFFFFFF, 0xFF000000));
  setFont("lWizardExercises", mode(0xFFFFFFFF, 0xFF000000));
  setFont("sgExercisesGroup", mode(0xFFFFFFFF, 0xFFEA4FA3));
  setFont("sgExercisesZWO", mode(0xFFFFFFFF, 0xFFEA4FA3));
  if (d) setFill("pVideo", argb(0xFF272727));
  setFill("sgExercisesPanel", argb(0xFF313131));
  // Read after pWizard has been set and before the page panels below take it. Reading a name not
  // yet set would insert an invalid colour and pass it on.
  pageBackground = fills["pWizard"];

  // Colours that follow the ones just set.
  setFont("cbDownloadsChoosePlatform", fonts["lConnectionsStatus"]);
  for (const char* panel : kPanelsLikeWizard) setFill(panel, fills["pWizard"]);
  for (const char* panel : {"rBackground", "pExercise", "rExercise", "pMenu", "pQuick"})
    setFill(panel, pageBackground);
  for (const char* grid : kGrids) setFill(grid, styleColours.gridBackgroundColor);
  setFont("lWizardHelloActiveRider", argb(0xFFFFFFFF));
  for (const char* label : {"lWizardOther1", "lWizardOther2", "lWizardOther3", "lWizardIPInfo",
                            "lWizardCode", "lTrainingsBPMInfo", "lTrainingsWattInfo",
                            "eConnectionsTrainer1"})
    setFont(label, fonts["lWizardExercises"]);
  // eConnectionsTrainer1 got its colour in the loop just above, so this loop cannot move before
  // that one.
  for (const char* edit : {"eConnectionsPower1", "eConnectionsBPM1", "eConnectionsRPM1II",
                           "eConnectionsRPM1", "eConnectionsTrainer2", "eConnectionsPower2",
                           "eConnectionsBPM2", "eConnectionsRPM2II", "eConnectionsRPM2",
                           "cbTrainingsDisplayInfoY"})
    setFont(edit, fonts["eConnectionsTrainer1"]);
  for (const char* combo : {"cbConnectionsStrava1X", "cbConnectionsStrava2X"})
    setFont(combo, fonts["cbConfigMicroEnabled"]);
  for (const char* setup : {"rRider1Setup", "rRider2Setup"}) setFill(setup, argb(0xFF404040));
  for (const char* ftp : {"pRider1FTP", "pRider2FTP"}) setFill(ftp, argb(0xFF8520D3));
  for (const char* balance : {"pRider1Balance", "pRider2Balance"})
    setFill(balance, argb(0xFF171717));
  setFill("rGroupSessionTime", fills["rProgress"]);
  for (const char* label : {"lConnectionsMaxBPM1", "lConnectionsFTP2", "lConnectionsMaxBPM2"})
    setFont(label, fonts["lConnectionsFTP1"]);
  for (const char* button : {"btExerciseNew", "btExerciseReadGPX", "btExerciseImport"})
    setFont(button, fonts["sgExercisesGroup"]);
  for (const char* box : kCheckBoxes) setFont(box, fonts["cbConfigMicroEnabled"]);
  // Both ends count: the names run from cbConnectionsStravaX0 to cbConnectionsStravaX18, and those
  // of the next loop from 0 to 7.
  for (int i = 0; i <= 18; ++i)
    setFont("cbConnectionsStravaX" + QString::number(i), fonts["cbConfigMicroEnabled"]);
  for (int i = 0; i <= 7; ++i)
    setFont("cbTrainingsDisplayInfo" + QString::number(i), fonts["cbConfigMicroEnabled"]);
  // A chain of copies: lResTimeLeg takes the reference box's colour, then the ride labels take it
  // from lResTimeLeg.
  setFont("lResTimeLeg", fonts["cbConfigMicroEnabled"]);
  for (const char* label : kRideLabels) setFont(label, fonts["lResTimeLeg"]);
  // The performance window's first rider and its best-value edits.
  setFont("lBPMRider1", mode(0xFF00FFFF, 0xFF0000FF));
  for (const char* edit : {"eBPM5s1", "eBPM1m1", "eBPM5m1", "eBPM20m1"})
    setFont(edit, fonts["lBPMRider1"]);
  if (hooks.setDeviceColours)
    hooks.setDeviceColours(d ? 0xFFADD8E6 : 0xFF008000, d ? 0xFF90EE90 : 0xFF006400, 0xFFA95DE4);
  // Without a textsReady hook the line is not set here; applyWizardInfo can still be called
  // directly, as it makes no such check.
  if (hooks.textsReady && hooks.textsReady()) applyWizardInfo();
}

QString TStyles::wizardInfoText() const {
  // One line: the bold "Info:", the sentence and the underlined link, words
  // and link in the mode's two colours.
  const QString words = darkMode ? "#FFFFFF" : "#000000";
  const QString link = darkMode ? "#B3B3B3" : "#0000FF";
  const QString html =
      "<font color=\"" + words + "\"><b>Info:</b> This is the start dialog (startpage) of "
      "Spindora - here you reach the most important functionalities (</font><u><font color=\"" +
      link + "\">more info...</font></u><font color=\"" + words + "\">)</font>";
  // The colours are part of the text itself, so each mode has its own text number, and a change of
  // mode means setting the text again.
  return darkMode ? translation::get(2269, html) : translation::get(2268, html);
}

void TStyles::applyWizardInfo() {
  if (hooks.setText) hooks.setText("lWizardInfo", wizardInfoText());
}

void TStyles::storeSettings(TConfigList& config) const {
  const QString used = getUsedStyle();
  // The default is stored as a missing key, which initStyle reads back as the same name. Deleting
  // it also removes an earlier choice.
  if (used == kDefaultStyle) {
    config.deleteValue("UIStyle");
  } else {
    config.storeStringValue("UIStyle", used);
  }
}
