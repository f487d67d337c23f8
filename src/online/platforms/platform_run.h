#pragma once
// What a platform routine needs of the window, as functions the program
// fills in. The routines call them from the platform worker; the program
// hands each to the main thread (TMainThread::queue or synchronize), so the
// routines never touch a widget. Every member may be left empty.

#include <QString>
#include <QUrl>

#include <functional>

class TTraining;

struct TPlatformRunPorts {
  // Question 41 (OK only): the upload failed; its OK frees the queue.
  std::function<void(const QString& text)> failure;
  // An information of type error.
  std::function<void(const QString& text)> showError;
  // An information of type information.
  std::function<void(const QString& text)> showInfo;
  // The connections page's progress and status text.
  std::function<void(int percent, const QString& text)> progress;
  // The trainings page's date label shows text; restore() gives back the old one.
  std::function<void(const QString& text)> showDateInfo;
  std::function<void()> restoreDateInfo;
  // The rider file with the tokens is written (and its cloud copy).
  std::function<void()> saveConnections;
  // The training is written again in place; false when that failed.
  std::function<bool(TTraining& training)> saveTraining;
  // Every platform of the rider has the training: the upload button shows
  // the platform's mark.
  std::function<void(const QString& tag, const QString& bitmap)> markUploadButton;
  std::function<void()> enableUploadButton;
  // Step S1: the authorization page opens in the browser tab; the platform
  // waits for its redirect with this state.
  std::function<void(const QUrl& authorize, const QString& state, const QString& hint)> signIn;
  // The trainings page makes the share picture of the shown training.
  std::function<void()> makeSharePicture;
  // Waits between the polls of the photo step (the tests pass no wait).
  std::function<void(int ms)> wait;
};

// A file beside a training: its name with ".sptt" (any letter case)
// replaced by extension (".fit", "_garmin.fit", ".tcx", ".jpeg"); empty
// when the name has no ".sptt".
QString platformTrainingFile(const QString& filename, const QString& extension);

// How an upload routine ended, for the upload flag: it stays set while a
// sign-in waits, a failure question is open or a hand-over asks its question.
enum class TUploadOutcome { done, stopped, signInStarted, failed, asked };
