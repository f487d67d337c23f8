#pragma once
// Sending the program's logs to the support mailbox: the chosen logs are
// packed into "LogFiles.zip" in the data root and handed to the mail sender,
// with a subject that says why, who and which version. A failed mail sent by
// the user leaves "Spindora_LogFiles.zip" in the user's downloads folder.
//
// Sends run on the main thread; sendLogMail may be called from any thread.
// Sends the program starts on its own (after a failure) need the rider's
// consent "AutomatedSendLogs"; the user's own send does not.

#include "app/shell/answer_router.h"
#include "foundation/email_utils.h"

#include <QString>
#include <QStringList>

#include <functional>

class TConfigList;
class TMyProgressHandler;

// The rider's consent to log mails the program sends on its own
// ("AutomatedSendLogs", on unless the rider turned it off). Every automatic
// send asks here, so all of them follow one default.
bool automatedSendLogsAllowed(const TConfigList& config);

struct TLogSenderSettings {
  QString appPathRef;      // data root, trailing delimiter
  QString appPathOrg;      // installation folder as installed, trailing delimiter
  QString supportAddress;  // the support mailbox
  QString version;         // version text with its build letter
};

// What a send needs of the rest of the program; empty ones are skipped or
// take the default named.
struct TLogSenderPorts {
  // Rider 1's and rider 2's e-mail addresses (empty when not set).
  std::function<QStringList()> riderEmails;
  std::function<QString()> activeRiderEmail;
  // Empty: QSysInfo::machineHostName.
  std::function<QString()> hostName;
  // The rider allows automatic log mails. Empty: allowed.
  std::function<bool()> automatedSendLogs;
  // The window is closing: no automatic send any more. Any thread.
  std::function<bool()> closing;
  // Makes TLS available before the mail is sent.
  std::function<void()> initSSL;
  // Logs the player and performance state; the extra send-logs lines of the
  // performance information (taken, so the list is empty afterwards).
  std::function<void()> logPerformanceInfo;
  std::function<QStringList()> takeSendLogsInfo;
  // Empty: the current thread sleeps.
  std::function<void(int ms)> sleep;
  std::function<void()> processMessages;
  // The download page's overall and step labels.
  std::function<void(const QString&)> downloadAllLabel;
  std::function<void(const QString&)> downloadStepLabel;
  // Empty: mlog's current file.
  std::function<QString()> currentLogFile;
  // Folders, mailbox and version as they are at the send (the start fills
  // them after the sender is made). Empty: the settings given.
  std::function<TLogSenderSettings()> currentSettings;
};

class TLogSender {
public:
  // The help window's send-logs button as sender: the full set of logs.
  static inline const TControlId kHelpSendLogs = QStringLiteral("btHelpSendLogs");

  TLogSender(TLogSenderSettings settings, TLogSenderPorts ports);
  // The debug page's state report, written before the logs are packed.
  void setLogPerformanceInfo(std::function<void()> report) { ports_.logPerformanceInfo = std::move(report); }

  TLogSenderSettings& settings() { return settings_; }
  // The overall progress of the download page (may stay null).
  void setProgressHandler(TMyProgressHandler* handler) { progress = handler; }
  // The help window's send-logs button and label; set once the help window
  // exists.
  void setHelpControls(TSendLogsControls controls);
  bool helpWindowExists() const { return static_cast<bool>(helpControls); }

  // Who sends: the riders' e-mail addresses (or "Unknown") and the computer.
  QString getSenderInformation() const;
  // "LogFiles.zip" in the data root.
  QString archiveName() const;
  // Where a failed mail leaves the archive for the user.
  QString manualCopyName() const;
  // The logs a send packs: the full set for the help window's button,
  // otherwise the current log.
  QStringList chooseFiles(const TControlId& sender) const;

  void btDownloadSendLogsClick(const TControlId& sender) {
    btDownloadSendLogsClickInner(sender, true);
  }
  // doShowInfo: the user asked and sees the outcome; without it the send
  // is the program's own and shows nothing.
  void btDownloadSendLogsClickInner(const TControlId& sender, bool doShowInfo);
  // Any thread: the program's own send with the reason logAddOn.
  void sendLogMail(const QString& logAddOn);

  // Yes and OK of code 73 (send the logs with the reason typed; OK also
  // opens the contact form).
  void registerAnswers(TAnswerRouter& router, std::function<void()> openContactForm);

  // Appended to the subject by the next send, cleared after it. Main thread.
  QString sendLogsAddOn;

  // Packs the files (deflated, by their names) into a new archive; false
  // with a log line when a file or the archive fails.
  static bool zipFiles(const QString& archive, const QStringList& files);

private:
  void sendFromAnswer(const TAnswer& answer);
  void setHelp(bool enabled, const QString& text) const;

  TLogSenderSettings settings_;
  TLogSenderPorts ports_;
  TMyProgressHandler* progress = nullptr;
  TSendLogsControls helpControls;
};
