#pragma once
// The manual ("Spindora.pdf" in the data root) and the release notes: the
// manual is fetched when the version file announces a newer help version,
// when it is missing, or on request, and opened with the desktop's viewer;
// the release notes of the installation are shown as a question.

#include <QString>

#include <atomic>
#include <functional>

class TDownloadEngine;
class TDownloadInfo;

struct THelpDocumentsPorts {
  TDownloadEngine* engine = nullptr;
  std::function<QString()> dataRoot;  // ends in a delimiter
  std::function<QString()> appPath;   // the installation
  // Where the manual of the language lies on the web host.
  std::function<QString()> manualAddress;
  // Main thread.
  std::function<int()> helpVersion;         // announced
  std::function<int()> currentHelpVersion;  // installed ("HelpVersion")
  // The manual arrived: "HelpVersion" takes the announced version, saved.
  std::function<void(int helpVersion)> helpFetched;
  std::function<void(const QString& file)> openDocument;
  std::function<void(const QString& text, int yes, int no)> showQuestion;
  std::function<void(bool enabled)> downloadButtonsEnabled;
  std::function<void()> showFullMemo;
};

class THelpDocuments {
public:
  // The chooser's items.
  enum TChoice { helpLocale = 0, releaseNotes = 1, helpWeb = 2, updateHelp = 3 };

  explicit THelpDocuments(THelpDocumentsPorts ports);

  // True when a download of the manual was started.
  bool updateDocs(bool force);
  // Opens the manual; with a sender a newer one is fetched first (and opened
  // once it is there).
  void btHelpLocaleClick(bool withSender);
  // The release notes as question 90.
  void btHelpLocaleDblClick();
  // The chooser's button: the chosen item's action (web help by the caller).
  void btHelpClick(int choice, const std::function<void()>& openWebHelp);

  // The request to open the manual that a finished download leaves; the
  // deferred-action worker takes it.
  bool takeShowHelp() { return showHelp.exchange(false); }
  QString manualFile() const;

private:
  void download(const QString& address, const QString& target, int announced, TDownloadInfo& info);

  THelpDocumentsPorts ports;
  std::atomic<bool> showHelp{false};
};
