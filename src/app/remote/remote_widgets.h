#pragma once
// The remote link's controls: on the start page the button btWizardRemote,
// the help image btWizardRemoteHelp and the address label lWizardIPInfo
// (placed through the geometry store), and the help panel rRemoteHelp over
// the window: the address, the access code and the installation password
// with their renew buttons, the send and receive states, the remote log as
// it grows and the logs button. The widgets paint what the controller
// keeps; remoteTimer refreshes the open panel once a second.

#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;
class TGeometryAdapter;
class TGeometryStore;

struct TRemoteStartLook {
  bool allowed = false;  // "Allow Remote Control" ticked: the button shows
  bool on = false;       // the link is on: help image and address show
  QString bitmap;        // "RemoteOn" or "RemoteOff"
  QString hint;
  QString ip;
};

struct TRemoteHelpLook {
  QString ipInfo;
  QString time;
  QString accessCode;
  QString password;
  QString sendIcon, sendText;
  QString receiveIcon, receiveText;
  QStringList newLogLines;
};

class TRemoteWidgets {
public:
  TRemoteWidgets(QWidget* wizardPage, QWidget* overlayParent, TGeometryStore& store,
                 TGeometryAdapter& adapter, std::function<void()> commit);
  ~TRemoteWidgets();
  TRemoteWidgets(const TRemoteWidgets&) = delete;
  TRemoteWidgets& operator=(const TRemoteWidgets&) = delete;

  void showStart(const TRemoteStartLook& look);
  // btWizardRemoteHelpClick: laid out at 70 % of the window, centred.
  void openHelp();
  // btRemoteBackClick.
  void closeHelp();
  bool helpOpen() const;
  void showHelp(const TRemoteHelpLook& look);
  void setLogsBusy(bool busy, const QString& caption);

  std::function<void()> onRemoteClick;
  std::function<void()> onHelpOpened;
  std::function<void()> onRefresh;  // remoteTimerTimer
  std::function<void()> onSendLogs;
  std::function<void()> onRenewCode;
  std::function<void()> onRenewPassword;

  QPushButton* btWizardRemote = nullptr;
  QPushButton* btWizardRemoteHelp = nullptr;
  QLabel* lWizardIPInfo = nullptr;
  QWidget* rRemoteHelp = nullptr;
  QLabel* lRemoteIPInfo = nullptr;
  QLabel* lRemoteTime = nullptr;
  QLabel* lRemoteCode = nullptr;
  QLabel* lRemoteSendTitle = nullptr;
  QLabel* iRemoteSended = nullptr;
  QLabel* lRemoteSended = nullptr;
  QLabel* lRemoteReceiveTitle = nullptr;
  QLabel* iRemoteReceived = nullptr;
  QLabel* lRemoteReceived = nullptr;
  QPlainTextEdit* mRemote = nullptr;
  QPushButton* btRemoteBack = nullptr;
  QPushButton* btRemoteLogs = nullptr;
  QPushButton* btRemoteNewCode = nullptr;
  QPushButton* btRemoteNewPassword = nullptr;
  QTimer* remoteTimer = nullptr;

private:
  void placeHelp();

  QWidget* overlayParent;
  TGeometryStore& store;
  std::function<void()> commit;
};
