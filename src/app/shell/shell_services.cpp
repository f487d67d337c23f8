/*
 * Carries out the shell's small services on top of Qt. Dialog requests go through the TFileDialogs
 * interface with the window as owner, and its Qt version converts the stored filter form just
 * before a dialog opens. Idle mode and the busy cursor each record their state in the shared
 * TShellFlags as well as applying it, so the flag stays correct even without a window.
 */
#include "app/shell/shell_services.h"

#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/system_critical.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QWidget>

// ---- Dialogs ------------------------------------------------------------------------

QString toQtFileFilter(const QString& filter) {
  const QStringList parts = filter.split('|');
  // Without a "|" there is no description and mask pair, so the text goes to Qt unchanged; this
  // covers an empty filter too.
  if (parts.size() < 2) return filter;
  QStringList result;
  // Takes the parts in pairs: "Rides|*.erg;*.mrc|All|*.*" becomes "Rides (*.erg *.mrc);;All
  // (*.*)". A last description without masks is dropped, so three parts give one entry.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString masks = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ');
    // Most stored names already end with their masks ("ERG-Files (*.erg)").
    const QString named = "(" + masks + ")";
    result << (parts[i].trimmed().endsWith(named) ? parts[i] : parts[i] + " " + named);
  }
  return result.join(";;");
}

QString TQtFileDialogs::saveFile(QWidget* owner, const QString& title, const QString& folder,
                                 const QString& filter, const QString& defaultName) {
  // A path that includes a file name makes Qt open the folder with that name already filled in.
  const QString start = defaultName.isEmpty() ? folder : QDir(folder).filePath(defaultName);
  return QFileDialog::getSaveFileName(owner, title, start, toQtFileFilter(filter));
}

QStringList TQtFileDialogs::openFiles(QWidget* owner, const QString& title, const QString& folder,
                                      const QString& filter, bool multiple) {
  if (multiple) return QFileDialog::getOpenFileNames(owner, title, folder, toQtFileFilter(filter));
  const QString file = QFileDialog::getOpenFileName(owner, title, folder, toQtFileFilter(filter));
  // A cancelled dialog gives an empty string, which must become an empty list and not a list
  // holding one empty name.
  return file.isEmpty() ? QStringList() : QStringList{file};
}

QString TQtFileDialogs::selectDirectory(QWidget* owner, const QString& caption,
                                        const QString& folder) {
  return QFileDialog::getExistingDirectory(owner, caption, folder);
}

// ---- Services ---------------------------------------------------------------------------

TShellServices::TShellServices(TShellFlags& shell, const TShellStart& start,
                               TSystemCritical& keepAwake, TFileDialogs& dialogs, QWidget* window)
    : shell(shell), start(start), keepAwake(keepAwake), dialogs(dialogs), window(window) {}

void TShellServices::changeIdleMode(bool on) {
  mlog::info("Change IdleMode: " + TStringUtils::BoolToStr(on));
  shell.isIdleDeactivated = on;
  keepAwake.SetIsCritical(on);
}

void TShellServices::showHourglass() {
  shell.doShowHourGlass = true;
  if (window) window->setCursor(Qt::WaitCursor);
}

void TShellServices::hideHourglass() {
  shell.doShowHourGlass = false;
  if (window) window->unsetCursor();
}

QString TShellServices::showSaveFileDialog(const QString& title, const QString& folder,
                                           const QString& filter, const QString& defaultName) {
  return dialogs.saveFile(window, title, folder, filter, defaultName);
}

QString TShellServices::showOpenFileDialog(const QString& title, const QString& folder,
                                           const QString& filter, bool multiple) {
  // One chosen file comes back without a separator, and a cancelled dialog as an empty string.
  return dialogs.openFiles(window, title, folder, filter, multiple).join('|');
}

QString TShellServices::showSelectDirectoryDialog(const QString& caption, const QString& folder,
                                                  bool keepStart) {
  const QString chosen = dialogs.selectDirectory(window, caption, folder);
  if (!chosen.isEmpty()) return chosen;
  return keepStart ? folder : QString();
}

bool TShellServices::isControlKeyPressed() {
  // Asks the keyboard for its present state; keyboardModifiers() would give the state as of the
  // last event Qt received.
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool TShellServices::isAltKeyPressed() {
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

QString TShellServices::getProgramVersion() const { return start.currentVersion(); }

void TShellServices::processMessages() {
  // Without an application object there are no events to handle, so the call does nothing.
  if (!QCoreApplication::instance()) return;
  try {
    QCoreApplication::processEvents();
  } catch (const std::exception& e) {
    mlog::error(QString("ignore processMessages-Error: ") + e.what());
  }
}
