#pragma once
// Small services of the main window that many parts of the program call:
// keeping the computer awake during a ride, the busy cursor, the system's
// file and folder dialogs, tests for held modifier keys, the program version
// and letting pending window events through during long work. Main thread
// only.

#include <QString>
#include <QStringList>

#include "app/shell/shell_state.h"

class QWidget;
class TSystemCritical;

// The system's file and folder dialogs, so that callers' rules test without
// a dialog on screen. Each returns what the user chose, empty when cancelled.
class TFileDialogs {
public:
  virtual ~TFileDialogs() = default;
  virtual QString saveFile(QWidget* owner, const QString& title, const QString& folder,
                           const QString& filter, const QString& defaultName) = 0;
  virtual QStringList openFiles(QWidget* owner, const QString& title, const QString& folder,
                                const QString& filter, bool multiple) = 0;
  virtual QString selectDirectory(QWidget* owner, const QString& caption,
                                  const QString& folder) = 0;
};

// Qt's dialogs.
class TQtFileDialogs : public TFileDialogs {
public:
  QString saveFile(QWidget* owner, const QString& title, const QString& folder,
                   const QString& filter, const QString& defaultName) override;
  QStringList openFiles(QWidget* owner, const QString& title, const QString& folder,
                        const QString& filter, bool multiple) override;
  QString selectDirectory(QWidget* owner, const QString& caption, const QString& folder) override;
};

// A dialog filter in the stored form "description|masks|description|masks"
// (masks separated by ";") as Qt writes it: "description (masks);;...".
QString toQtFileFilter(const QString& filter);

class TShellServices {
public:
  // shell: the flags of idle mode and busy cursor; start: the program
  // version. window: owner of the dialogs and bearer of the busy cursor (may
  // be null: then only the flag changes).
  TShellServices(TShellFlags& shell, const TShellStart& start, TSystemCritical& keepAwake,
                 TFileDialogs& dialogs, QWidget* window);

  // Keeps system and display awake (on) or releases them (off).
  void changeIdleMode(bool on);
  // The busy cursor; not counted: one hide undoes any number of shows.
  void showHourglass();
  void hideHourglass();

  QString showSaveFileDialog(const QString& title, const QString& folder, const QString& filter,
                             const QString& defaultName);
  // With multiple, several chosen files come back joined by "|" in the
  // dialog's order.
  QString showOpenFileDialog(const QString& title, const QString& folder, const QString& filter,
                             bool multiple);
  // The chosen folder; when cancelled the start folder if keepStart, else
  // empty.
  QString showSelectDirectoryDialog(const QString& caption, const QString& folder,
                                    bool keepStart);

  // Held modifier keys now, whatever event is being handled.
  static bool isControlKeyPressed();
  static bool isAltKeyPressed();

  QString getProgramVersion() const;

  // Lets the application handle its pending events once. Handlers of other
  // events can run inside the caller's work. An exception meanwhile is
  // logged ("ignore processMessages-Error: ") and swallowed.
  static void processMessages();

private:
  TShellFlags& shell;
  const TShellStart& start;
  TSystemCritical& keepAwake;
  TFileDialogs& dialogs;
  QWidget* window;
};
