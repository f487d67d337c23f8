/*
 * Holds the values of the two configuration pages and moves them between the configuration list
 * and the widgets, without knowing any widget. load() fills the fields, the handlers change them,
 * and storeKeys() writes them back when a save runs. A handler typically calls mark() to ask for a
 * save and notify() to have the fields shown again. Everything outside goes through the ports,
 * which are tested before each call, so an unset port simply skips its step.
 */
#include "app/settings/config_pages.h"

#include "foundation/config_list.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"

#include <QDir>
#include <QFile>

namespace {

// Key prefixes; a number counted from 1 is appended, as in InternetURLFavorit1.
const QString kFavourite = QStringLiteral("InternetURLFavorit");
const QString kHistory = QStringLiteral("InternetURLHistory");

QString withSeparator(const QString& folder) { return TFileUtils::adjustDir(folder); }

// Removes every key with the prefix followed by a number.
void deleteNumbered(TConfigList& config, const QString& prefix) {
  // Clears old entries before a list is written again; otherwise a shortened list would leave its
  // former tail behind for the next load().
  for (int n = 1; n <= 1000; ++n) config.deleteValue(prefix + QString::number(n));
}

}  // namespace

// Runs parallel to the table in downloadDetailMs(): item 3, "5s", belongs to 5000. A new item
// needs its time at the same position there, and the bound 8 raised.
const QStringList& TConfigPages::downloadDetailItems() {
  static const QStringList items = {"Don´t show download details", "1s", "3s", "5s", "10s",
                                    "20s", "30s", "60s"};
  return items;
}

// Milliseconds for a list position; -1 stands for showing no details. A position outside the table
// gives the default of 5000.
int TConfigPages::downloadDetailMs(int index) {
  static const int ms[] = {-1, 1000, 3000, 5000, 10000, 20000, 30000, 60000};
  return index >= 0 && index < 8 ? ms[index] : kShowDownloadDetailsDef;
}

TConfigPages::TConfigPages(TConfigPagePorts ports) : ports(std::move(ports)) {}

// Tells the listener to read the fields again; does nothing until changed is set.
void TConfigPages::notify() {
  if (changed) changed();
}

// Asks for a save only when sender is true, so values set by the program do not enable it. Bit 1
// is the one for which TConfigSave writes the main file.
void TConfigPages::mark(bool sender) {
  if (sender && ports.configSaveEnabled) ports.configSaveEnabled(1);
}

// ---- folders ------------------------------------------------------------------------------

// The first data folder, then the first installation folder, become their
// placeholders; the stored form keeps "\" as separator.
QString TConfigPages::storedFolder(const QString& folder) const {
  // Without the port both roots are empty and the folder keeps its full path.
  const TSettingsRoots roots = ports.roots ? ports.roots() : TSettingsRoots{};
  QString stored = folder;
  const auto replaceFirst = [&stored](const QString& root, const QString& placeholder) {
    // An empty root would be found at position 0 and put a placeholder in front of every folder.
    if (root.isEmpty()) return;
    const int at = stored.indexOf(root);
    if (at >= 0) stored.replace(at, root.size(), placeholder);
  };
  // The data folder goes first because it may lie inside the installation folder. With C:/App/ and
  // C:/App/data/, the folder C:/App/data/x/ becomes {programData}\x\; the other order would give
  // {appPath}\data\x\.
  replaceFirst(roots.appPathRef, "{programData}\\");
  replaceFirst(roots.appPath, "{appPath}\\");
  return stored.replace('/', '\\');
}

QString TConfigPages::shownFolder(const QString& stored) const {
  const TSettingsRoots roots = ports.roots ? ports.roots() : TSettingsRoots{};
  return TFileUtils::nativeFilename(stored, roots.appPath, roots.appPathRef);
}

void TConfigPages::load(const TConfigList& c, const QString& downloadServerItem0,
                        const QStringList& alternativeServers) {
  const TSettingsRoots roots = ports.roots ? ports.roots() : TSettingsRoots{};
  const QString exercise = c.getStringValue("ExerciseFile", QString(), false);
  exerciseFile = exercise.isEmpty() ? QString()
                                    : TFileUtils::nativeFilename(exercise, roots.appPath,
                                                                 roots.appPathRef);
  // The fallback applies when the key is missing or empty. The defaults are joined straight to
  // appPathRef, so that root must end in a separator.
  const auto folder = [&](const char* key, const QString& fallback) {
    const QString stored = c.getStringValue(key, QString(), false);
    return stored.isEmpty() ? fallback : withSeparator(shownFolder(stored));
  };
  myExerciseDirectory = folder("MyExerciseDirectory", roots.appPathRef + "myExercises/");
  myTrainingsDirectory = folder("MyTrainingsDirectory", roots.appPathRef + "myTrainings/");
  myMediaDirectory = folder("MyMediaDirectory", QString());
  httpProxy = c.getStringValue("HttpProxy", QString(), false);
  // The proxy takes effect already while loading. Only the applied value is trimmed; the field
  // keeps the text as stored.
  if (ports.applyHttpProxy) ports.applyHttpProxy(httpProxy.trimmed());
  downloadServers = QStringList{downloadServerItem0} + alternativeServers;
  const QString server = c.getStringValue("DownloadURLY", QString(), false);
  // An unknown server gives -1 from indexOf and is raised to 0, the item for which storeKeys()
  // writes no key.
  downloadServer = std::max(0, int(downloadServers.indexOf(server)));
  showDownloadDetails = c.getIntValue("ShowDownloadDetails", kShowDownloadDetailsDef);
  downloadDetails = downloadDetailItems();
  // Stays -1 when the stored time is not in the table, for example 7000. showDownloadDetails still
  // holds 7000 then, and storeKeys() writes it back unchanged.
  downloadDetail = -1;
  for (int i = 0; i < downloadDetails.size(); ++i) {
    // Marks the default in the list, so item 3 reads "5s*". downloadDetails is a copy; the shared
    // static list stays without the star.
    if (downloadDetailMs(i) == kShowDownloadDetailsDef) downloadDetails[i] += "*";
    if (downloadDetailMs(i) == showDownloadDetails) downloadDetail = i;
  }
  browser = c.getIntValue("Browser", 0);
  favourites.clear();
  // Ends at the first missing number, which is why storeKeys() leaves no gaps among the
  // favourites.
  for (int n = 1;; ++n) {
    const QString url = c.getStringValue(kFavourite + QString::number(n), QString(), false);
    if (url.isEmpty()) break;
    favourites << url;
  }
  browserHistory.clear();
  // Gaps are skipped here, since storeKeys() can leave some: entries 1 and 3 load as a list of
  // two.
  for (int n = 1; n <= 4; ++n) {
    const QString url = c.getStringValue(kHistory + QString::number(n), QString(), false);
    if (!url.isEmpty()) browserHistory << url;
  }
  gMapsKey = c.getStringValue("GMapsKey", QString(), false);
  // False means no save is asked for while loading.
  eConfigGMapsKeyExit(false);
  notify();
}

void TConfigPages::storeKeys(TConfigList& c) const {
  const TSettingsRoots roots = ports.roots ? ports.roots() : TSettingsRoots{};
  c.storeStringValue("ExerciseFile",
                     TStringUtils::getSaveFilename(exerciseFile, roots.appPath, roots.appPathRef,
                                                   roots.externalDevice1, roots.externalDevice2));
  c.storeStringValue("MyExerciseDirectory", storedFolder(myExerciseDirectory));
  c.storeStringValue("MyMediaDirectory", storedFolder(myMediaDirectory));
  c.storeStringValue("MyTrainingsDirectory", storedFolder(myTrainingsDirectory));
  // Values equal to the default are deleted rather than stored, here and below, so load() falls
  // back to its own default for them.
  if (downloadServer > 0) c.storeStringValue("DownloadURLY", downloadServers.value(downloadServer));
  else c.deleteValue("DownloadURLY");
  if (showDownloadDetails != kShowDownloadDetailsDef)
    c.storeIntValue("ShowDownloadDetails", showDownloadDetails);
  else c.deleteValue("ShowDownloadDetails");
  c.storeStringValue("HttpProxy", httpProxy);
  if (browser != 0) c.storeIntValue("Browser", browser);
  else c.deleteValue("Browser");
  // Favourites numbered without gaps (the start-up stops at the first
  // missing number); history entries keep their place in the list.
  deleteNumbered(c, kFavourite);
  deleteNumbered(c, kHistory);
  // Collects the URLs already written, each between bars, so that whole entries are compared:
  // after "ab" the text is "|ab|", in which "|a|" is not found.
  QString written = "|";
  int number = 0;
  for (const QString& url : favourites) {
    // Skipped entries do not use up a number: a, empty, a, b are stored as 1 = a and 2 = b.
    if (url.isEmpty() || written.contains("|" + url + "|")) continue;
    written += url + "|";
    c.storeStringValue(kFavourite + QString::number(++number),
                       TStringUtils::replaceSpecialCharactersForXML(url));
  }
  if (!gMapsKey.trimmed().isEmpty())
    c.storeStringValue("GMapsKey", TStringUtils::replaceSpecialCharactersForXML(gMapsKey.trimmed()));
  else c.deleteValue("GMapsKey");
  for (int i = 0; i < browserHistory.size(); ++i) {
    const QString& url = browserHistory[i];
    // A visited URL that is also a favourite is left out, as is a repeated one. With b among the
    // favourites, the history a, b, c is stored as 1 = a and 3 = c.
    if (written.contains("|" + url + "|")) continue;
    written += url + "|";
    c.storeStringValue(kHistory + QString::number(i + 1),
                       TStringUtils::replaceSpecialCharactersForXML(url));
  }
}

// ---- configuration page -------------------------------------------------------------------

void TConfigPages::eConfigExerciseFileExit() {
  if (ports.applyHttpProxy) ports.applyHttpProxy(httpProxy.trimmed());
  mark(true);
}

void TConfigPages::eConfigMyExerciseDirectoryExit() {
  // The typed text is already in the field, so a filled edit needs no notify(). A blank one is
  // replaced by the default folder, which then has to be shown.
  if (!myExerciseDirectory.trimmed().isEmpty()) return mark(true);
  mlog::info("Empty setting not allow for myExercise-Directory, so reset to default");
  const TSettingsRoots roots = ports.roots ? ports.roots() : TSettingsRoots{};
  myExerciseDirectory = withSeparator(roots.appPathRef) + "myExercises" + QDir::separator();
  notify();
}

void TConfigPages::eConfigMyTrainingsDirectoryExit() {
  if (!myTrainingsDirectory.trimmed().isEmpty()) return mark(true);
  mlog::info("Empty setting not allow myTraining-Directory, so reset to default");
  const TSettingsRoots roots = ports.roots ? ports.roots() : TSettingsRoots{};
  myTrainingsDirectory = withSeparator(roots.appPathRef) + "myTrainings" + QDir::separator();
  notify();
}

// Where the folder dialog opens: the current setting, or the data folder when the edit is blank.
QString TConfigPages::startFolder(const QString& edit) const {
  if (!edit.trimmed().isEmpty()) return edit;
  return ports.roots ? ports.roots().appPathRef : QString();
}

void TConfigPages::btConfigExerciseFileClick() {
  const QString start = ports.roots ? ports.roots().appPathRef : QString();
  const QString file =
      ports.openFile ? ports.openFile(translation::get(4006, "Choose Exercise-File"), start,
                                      "SPTX-Files (*.sptx)|*.sptx")
                     : QString();
  // Cancelled: the old file stays and no save is asked for.
  if (file.isEmpty()) return;
  exerciseFile = file;
  mark(true);
  notify();
}

void TConfigPages::btConfigExerciseFileCurClick() {
  if (const std::optional<TLoadedWorkout> workout =
          ports.loadedWorkout ? ports.loadedWorkout() : std::nullopt) {
    exerciseFile = workout->file;
    if (ports.storeExerciseName) ports.storeExerciseName(workout->name);
  }
  mark(true);
  notify();
}

namespace {

// The chosen folder, or the start folder when the dialog was cancelled.
QString chooseFolder(const TConfigPagePorts& ports, int textId, const char* english,
                     const QString& start) {
  // A missing dialog port counts as cancelled.
  const QString chosen =
      ports.selectFolder ? ports.selectFolder(translation::get(textId, english), start) : QString();
  return chosen.isEmpty() ? start : TFileUtils::adjustDir(chosen);
}

}  // namespace

void TConfigPages::btConfigMyExerciseDirectoryClick() {
  myExerciseDirectory = chooseFolder(ports, 4009, "Choose a folder to store your own workouts",
                                     startFolder(myExerciseDirectory));
  mark(true);
  notify();
}

void TConfigPages::btConfigMyTrainingsDirectoryClick() {
  myTrainingsDirectory = chooseFolder(ports, 4010, "Choose a folder to store trainings",
                                      startFolder(myTrainingsDirectory));
  mark(true);
  notify();
}

void TConfigPages::btConfigMyMediaDirectoryClick() {
  myMediaDirectory = chooseFolder(ports, 4011, "Choose a folder to read your media files",
                                  startFolder(myMediaDirectory));
  mark(true);
  notify();
  // Comes after the new folder is in the field, so the files are read with the setting in place.
  if (ports.readPlayFiles) ports.readPlayFiles();
}

void TConfigPages::btConfigClearPlayFileCacheClick() {
  // Shown as disabled while the port runs and enabled again afterwards; each state needs its own
  // notify() to reach the page.
  clearPlayFileCacheEnabled = false;
  notify();
  if (ports.clearKnownMediaFiles) ports.clearKnownMediaFiles();
  clearPlayFileCacheEnabled = true;
  notify();
}

void TConfigPages::cbConfigDownloadURLChange(int index, bool sender) {
  if (index < 0 || index >= downloadServers.size()) return;
  downloadServer = index;
  // The choice itself is taken over in either case. Saving and reloading the library wait for a
  // rider's change after the form's first activation, so filling the box at start-up triggers
  // neither.
  if (sender && ports.finishedFormActivated && ports.finishedFormActivated()) {
    mark(true);
    if (ports.requestLibraryReload) ports.requestLibraryReload();
  }
  notify();
}

void TConfigPages::holdDownloadServer(bool h265) {
  downloadServerEnabled = h265;
  // Ticking H.265 again only enables the choice; the server selected before is not brought back.
  if (!h265) downloadServer = 0;
  notify();
}

void TConfigPages::cbConfigShowDownloadDetailsChange(int index, bool sender) {
  if (index < 0 || index >= downloadDetails.size()) return;
  downloadDetail = index;
  // Both fields change together: the position for the box and the milliseconds that storeKeys()
  // writes.
  showDownloadDetails = downloadDetailMs(index);
  mark(sender && ports.finishedFormActivated && ports.finishedFormActivated());
  notify();
}

// ---- browser configuration page --------------------------------------------------------

void TConfigPages::cbConfigBrowserChange(int index, bool sender) {
  browser = index;
  mark(sender && ports.finishedFormActivated && ports.finishedFormActivated());
  notify();
}

void TConfigPages::sgBrowserFavoritsCellClick(int col, int row) {
  // Row 0 is the header; a row beyond the list is no favourite.
  if (col != kGridDeleteColumn || row < 1 || row > favourites.size()) return;
  // Grid row 1 is list entry 0. The URL choice is filled after the removal so that it no longer
  // offers this entry.
  favourites.removeAt(row - 1);
  if (ports.fillBrowserUrlCombo) ports.fillBrowserUrlCombo();
  mark(true);
  notify();
}

void TConfigPages::btConfigBrowserBackClick() {
  if (ports.showBrowser) ports.showBrowser();
}

void TConfigPages::btConfigBrowserClearCookiesClick() {
  if (ports.deleteBrowserCookies) ports.deleteBrowserCookies();
  const QString root = ports.roots ? ports.roots().appPathRef : QString();
  // With no data folder the names below would be looked up in the working directory, so nothing is
  // deleted.
  if (root.isEmpty()) return;
  for (const char* name : {"Spindora.vck", "Spindora.bck"}) {
    const QString file = root + name;
    QFile cookies(file);
    // A file that cannot be removed is only logged, and the loop goes on with the other one.
    if (cookies.exists() && !cookies.remove())
      mlog::info("Ignore Delete-File-Exception: " + file + ": " + cookies.errorString());
  }
}

void TConfigPages::btConfigBrowserClearHistoryClick() {
  // Must come before the save below, because storeKeys() writes the history from this list.
  browserHistory.clear();
  if (ports.fillBrowserUrlCombo) ports.fillBrowserUrlCombo();
  notify();
  // The file and its backup hold no history afterwards.
  if (ports.saveWithoutBackup) ports.saveWithoutBackup();
}

void TConfigPages::eConfigGMapsKeyExit(bool sender) { mark(sender); }
