#pragma once
// The start page's code box (eWizardCode) and what a five-character code
// does: a map or video-chat switch, the race-event buttons, a group
// workout's cloud key, the music, video and metronome packages, or the
// workout of that code in the library. The box shows a light-grey "#####"
// while empty; the fifth typed character asks the deferred worker to
// process the code (runPending), so the key's own handling has finished
// before the library or the downloads page change under it.
//
// Main thread only.

#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;

struct TStartCodePorts {
  // eConfigGMapsKey set to "osm" or "googlemaps", applied and the main
  // configuration saved; true when the map view already exists (the new
  // provider then shows from the next start).
  std::function<bool(const QString& provider)> setMapProvider;
  // "AllowedForVideoChat" stored and the main configuration saved.
  std::function<void(bool allowed)> allowVideoChat;
  // The race-event buttons shown and the event dialog opened.
  std::function<void()> openEvent;
  std::function<void(const QString& text)> inform;
  // The library read again when it is out of date.
  std::function<void()> rereadLibraryIfStale;
  // Every library filter replaced by the code's; the rows it leaves.
  std::function<int(const QString& code)> filterLibrary;
  // The library's code filter removed (only when there is one).
  std::function<void()> clearLibraryCodeFilter;
  // The last shown library row opened as by a double click (a catalogue
  // entry downloads there).
  std::function<void(const QString& code)> openShownWorkout;
  // The downloads page in cloud download mode listing the key's workouts.
  std::function<void(const QString& cloudKey)> listCloudKey;
  // The downloads page in content mode and the update check started.
  std::function<void(const QString& code)> openContentDownloads;
};

class TStartCodes : public QObject {
public:
  static constexpr int kCodeLength = 5;
  static QString placeholder() { return QStringLiteral("#####"); }

  TStartCodes(QLineEdit* box, TStartCodePorts ports);

  // processCode: runs one code; an empty code is the box's text.
  // forceDownloads: the downloads of the code, not the library's match.
  void processCode(bool forceDownloads, const QString& code);
  // The library's code filter off, no code shown, the box's placeholder back.
  void resetDownloadCode();
  // The deferred worker's row: a code waiting is processed once.
  void runPending();
  bool pending() const { return doProcessCode; }
  const QString& showDownloadCode() const { return showDownloadCode_; }
  bool placeholderShown() const { return placeholderShown_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void showPlaceholder();
  void startTyping();
  bool keyPress(QKeyEvent* key);
  void keyRelease();
  void workoutCode(bool forceDownloads, const QString& code);

  QLineEdit* box;
  TStartCodePorts ports;
  bool placeholderShown_ = false;
  QString doProcessCodeStr;
  bool doProcessCode = false;
  // The text at the last key release: another release on the same five
  // characters (a key the box refused, Shift) asks for nothing again.
  QString releasedText;
  QString showDownloadCode_;
};
