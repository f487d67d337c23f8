#pragma once
// The help page (TFHelp): a panel over the start page's place with the
// manual, the links to the contact form, the help videos, the website and the
// newsletter, the send-logs, store and update controls with their labels,
// and the download list's version. Its controls are named controls of the
// geometry store; myResizeTab places them and the adapter carries them onto
// the widgets. Main thread only.

#include <QColor>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;
class TGeometryAdapter;
class TGeometryStore;

struct THelpActions {
  std::function<void()> manual;      // btHelpLocaleClick: the manual
  std::function<void()> contact;     // btContactClick
  std::function<void()> videos;      // btWizardVideoHelpClick
  std::function<void()> website;     // btWizardWebsiteClick
  std::function<void()> newsletter;  // btNewsletterClick
  std::function<void()> update;      // btDownloadUpdateToolClick
  std::function<void()> store;       // openStore
  std::function<void()> sendLogs;    // asks question 3090 (code 73)
  // lHelpDownloadVersionClick: the workout list and the start pages fetched again.
  std::function<void()> downloadVersion;
};

// What the update texts show.
struct THelpVersionState {
  bool versionKnown = false;   // the program's version is not "Unknown"
  bool newerVersion = false;   // a newer version is offered
  QString newerVersionText;    // its version text
  bool windowsStore = false;
  bool downloadRunning = false;
  int downloadListVersion = 0;
  int announcedDownloadVersion = 0;  // 0: none named
};

class TFHelp {
public:
  // The panel "pHelp" goes onto parent; its controls are bound in adapter.
  TFHelp(QWidget* parent, TGeometryStore& store, TGeometryAdapter& adapter,
         THelpActions actions);

  // The texts of the current language.
  void translate();
  // Lays the page out over the given place with the start page's font size.
  void myResizeTab(float tabWidth, float tabHeight, float posX, float posY, float fontSize,
                   const QColor& fontColor);
  // The update, store and download-list texts.
  void showVersionState(const THelpVersionState& state);

  QPushButton* btHelpSendLogs = nullptr;
  QLabel* lHelpSendLogs = nullptr;
  QPushButton* btHelpStore = nullptr;
  QLabel* lHelpStore = nullptr;
  QPushButton* btHelpUpdate = nullptr;
  QLabel* lHelpUpdate = nullptr;
  QLabel* lHelpDownloadVersion = nullptr;
  QWidget* pHelp = nullptr;

private:
  QPushButton* addLink(const QString& name, const std::function<void()>& action);
  QLabel* addLabel(const QString& name);

  TGeometryStore& store;
  TGeometryAdapter& adapter;
  THelpActions actions;
};
