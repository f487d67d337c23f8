#pragma once
// The application's own mail sender: log bundles and error reports to the
// support mailbox, verification codes, result mails, and (with a callback)
// the invitations to a group session.
//
// A send checks its input, disables the send-logs controls, and hands the
// SMTP conversation to a worker thread; the outcome comes back to the main
// thread, which writes the request log lines, posts the caller's success or
// error text through the main window, re-enables the controls, deletes the
// attachments when asked and runs the callback. One send at a time: a send
// while one runs is refused at once (reported like a failed connect).
//
// Server, mailboxes and passwords come from the configuration (TMailSettings),
// never from the code; passwords never reach the log. The widgets (send-logs
// controls, message box) and the SMTP transport are handed in: the sender
// itself needs neither a window nor a network library.

#include "foundation/mail_transport.h"

#include <QString>

#include <functional>
#include <memory>

class TConfigList;

// What the mail sender needs of the main window: the non-blocking posting of
// an information (type 1 error, 2 information, 3 confirmation) or a question
// with its follow-up codes, shown later by the deferred-action worker.
class IInfoPoster {
public:
  virtual ~IInfoPoster() = default;
  virtual void showInfo(const QString& info, int infoType) = 0;
  virtual void showQuestion(const QString& question, int modalFollowUpYes,
                            int modalFollowUpNo) = 0;
};

// One sender mailbox: the address in From and the login.
struct TMailSender {
  QString address;
  QString account;
  QString password;
};

// The deployment's mail settings (start configuration keys in fromConfig).
struct TMailSettings {
  QString host;
  int port = 465;
  QString supportAddress;
  TMailSender logSender;
  TMailSender inviteSender;
  QString caFile;  // extra certificate authority to trust; empty: the system's

  // Keys "MailServerHost", "MailServerPort", "MailServerCaFile",
  // "MailSupportAddress", "MailLogSenderAddress", "MailLogSenderAccount",
  // "MailLogSenderPassword", "MailInviteSenderAddress",
  // "MailInviteSenderAccount", "MailInviteSenderPassword". An account left
  // empty is the sender's address.
  static TMailSettings fromConfig(const TConfigList& config);
};

// A method run at the end of a send (the invitation window's next receiver).
using TMyCallbackMethod = std::function<void()>;

// A send-logs button with its label (ui/mail_widgets.h makes one of the
// widgets): enabled or not, the label showing text. Run on the main thread.
using TSendLogsControls = std::function<void(bool enabled, const QString& text)>;

// Makes the SMTP transport of a sender on its first send.
using TMailTransportFactory = std::function<std::shared_ptr<TMailTransport>()>;

class TEMailUtils {
public:
  TEMailUtils() = delete;

  // Sends an HTML mail with the log sender mailbox. attachment holds file
  // names separated by "|". okInfoText/errorInfoText (empty: post nothing)
  // are posted as information of type 3 when their code is 0 or less, else
  // as a question with that code for both answers; error code 119 first
  // copies the first attachment to manualSendPath. The failure text is
  // errorInfoText + "||" + the server's or client's message. callbackMethod
  // runs at the end of the send, sent or not (a refused one too).
  static void sendEmail(const QString& receiver, const QString& subject, const QString& body,
                        const QString& attachment, bool doNotReply, bool deleteAttachmentFile,
                        const QString& okInfoText, const QString& errorInfoText,
                        int questionOkNr, int questionErrorNr, const QString& replyTo,
                        TMyCallbackMethod callbackMethod = {});

  // The same with the invitation sender mailbox, the body's "|" as line
  // breaks, callbackMethod run at the end (it reads mailSent and
  // mailErrorMessage), and the send-logs controls touched only when
  // updateButtons.
  static void sendHTMLEmailWithCallback(const QString& receiver, const QString& subject,
                                        const QString& body, const QString& attachment,
                                        bool doNotReply, bool deleteAttachmentFile,
                                        const QString& replyTo, const QString& okInfoText,
                                        const QString& errorInfoText, int questionOkNr,
                                        int questionErrorNr, TMyCallbackMethod callbackMethod,
                                        bool updateButtons);

  // Outcome of the last send (kept until the next send starts).
  static bool mailSent();
  static QString mailErrorMessage();
  // A send is on its way.
  static bool busy();

  // Registered by the main window at its first activation.
  static void setMainWindow(IInfoPoster* mainWindow);
  static void setMainSendLogsControls(TSendLogsControls controls);
  // Empty until the help window exists.
  static void setHelpSendLogsControls(TSendLogsControls controls);
  static void setTexts(const QString& helpSendLogsText, const QString& mainSendLogsText,
                       const QString& sendingText);
  // Where a failed log sending (code 119) leaves its bundle for the user.
  static void setManualSendPath(const QString& path);

  static void setSettings(const TMailSettings& settings);
  // The SMTP transport (made by the transport factory on the first send
  // unless a test gives its double).
  static void setTransport(std::shared_ptr<TMailTransport> transport);
  // How both senders make their transport (main() installs libcurl's). Kept
  // by reset. Without one, a send fails at connect with "SMTP transport not
  // available".
  static void setTransportFactory(TMailTransportFactory factory);
  // Forgets registrations, settings, transport and outcome (tests).
  static void reset();
};

// The crash reporter's mail: one send with the server and account the
// reporter's configuration gives. The attached files are copied first (the
// reporter may replace its files meanwhile), under their own names, into a
// folder of the send's own in the temporary folder that only the user can
// reach, and the folder deleted at the end. A failure is shown in a message box (the one
// main() installs; without one it is only logged).
class TICSEMailUtils {
public:
  TICSEMailUtils() = delete;

  static void sendEmail(const QString& host, quint16 port, const QString& username,
                        const QString& password, const QString& receiver,
                        const QString& subject, const QString& body, const QString& replyTo,
                        const QStringList& attachments);
  static bool busy();

  // The message box (confirmation, OK and Cancel; the answer is not used):
  // TMailWidgets::showMessageDialog in the program, a recorder in tests.
  using TMessageDialog = std::function<void(const QString& text)>;
  static void setMessageDialog(TMessageDialog dialog);
  static void setTransport(std::shared_ptr<TMailTransport> transport);
  // Extra certificate authority to trust (tests); empty: the system's.
  static void setCaFile(const QString& caFile);
};
