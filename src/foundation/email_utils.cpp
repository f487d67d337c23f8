/*
 * Sends mail for two independent senders, the application's and the crash reporter's, each with
 * its own state, worker thread and busy flag. A call made off the main thread queues itself there;
 * on it, the input is checked, a transport is made if none exists, and sendOnWorker runs the SMTP
 * conversation. The result is queued back to the main thread, where endOfSend or icsEndOfSend logs
 * it and frees the sender. A refused application send takes the shortcut through connectFailure,
 * but meets the same finishSend as one that ran. The state is not locked: apart from the atomic
 * busy flags it relies on staying on the main thread.
 */
#include "foundation/email_utils.h"

#include "foundation/config_list.h"
#include "foundation/file_utils.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>

namespace {

// Code of the log sending whose bundle is copied for a manual send first.
constexpr int kManualSendQuestion = 119;

// What one send of TEMailUtils must do when it ends.
struct TSendState {
  QString receiver;
  QStringList attachments;
  bool deleteAttachmentFile = false;
  QString okInfoText;
  QString errorInfoText;
  int questionOkNr = 0;
  int questionErrorNr = 0;
  bool updateButtons = false;
  TMyCallbackMethod callback;
};

// Class-level state; touched on the main thread only (busy also elsewhere).
struct TMailerState {
  // The hand-over queue must outlive the worker, which the destructor joins.
  TMailerState() { TMainThread::pendingCount(); }

  // Not owned: the window must stay alive while it is registered, or be replaced by null, which
  // makes post do nothing.
  IInfoPoster* mainWindow = nullptr;
  TSendLogsControls mainControls;
  TSendLogsControls helpControls;
  QString helpSendLogsText;
  QString mainSendLogsText;
  QString sendingText;
  QString manualSendPath;
  TMailSettings settings;
  std::shared_ptr<TMailTransport> transport;
  bool mailSent = false;
  QString mailErrorMessage;
  // Atomic because busy() may be asked from other threads; it is set and cleared on the main
  // thread.
  std::atomic<bool> busy{false};
  // Belongs to the send on its way: filled just before busy is set, and emptied by endOfSend.
  TSendState running;
  // Declared last so that it is destroyed, and thereby joined, before the members above it go.
  TWorkerThread worker;
};

TMailerState& mailer() {
  static TMailerState state;
  return state;
}

// Shared by both senders; set once by main() (or a test) before any send.
TMailTransportFactory& transportFactory() {
  static TMailTransportFactory factory;
  return factory;
}

// The log lines of a finished SMTP conversation: each completed request, the
// failed one, and the QUIT that every send ends with.
void logRequests(const TMailResult& result) {
  for (TSmtpRequest request : result.completed) {
    // quit is skipped here because its line is written once below, whether or not the server got
    // that far.
    if (request != TSmtpRequest::quit)
      mlog::info(QStringLiteral("RequestDone Rq=%1 Error=0").arg(int(request)));
  }
  if (!result.sent) {
    const QString rq = QString::number(int(result.failedRequest));
    mlog::info(QStringLiteral("RequestDone Rq=%1 Error=%2").arg(rq).arg(uint(result.errorCode)));
    mlog::info("Can`t send mail: RequestDone Rq=" + rq + " Error=" + result.errorMessage);
  }
  mlog::info(QStringLiteral("RequestDone Rq=%1 Error=0").arg(int(TSmtpRequest::quit)));
}

// The first send of a class creates its client, as the log tells. False
// when no transport can be made.
bool ensureTransport(std::shared_ptr<TMailTransport>& transport, const QString& contextLine) {
  if (transport) return true;
  mlog::info("Init SSL-SMTP-Client");
  mlog::info(contextLine);
  // An empty factory and one that returns null end the same way. The failure is not remembered, so
  // the next send tries again.
  if (transportFactory()) transport = transportFactory()();
  if (!transport) {
    mlog::error("No SMTP transport available");
    return false;
  }
  mlog::info("Inited SSL-SMTP");
  return true;
}

const QString kNoTransport = QStringLiteral("SMTP transport not available");

// The SMTP conversation runs on worker; its outcome goes to end on the main
// thread.
void sendOnWorker(TWorkerThread& worker, std::shared_ptr<TMailTransport> transport,
                  const TMailServer& server, const TMailMessage& message,
                  void (*end)(const TMailResult&)) {
  mlog::info("start sendMail (ICS)");
  // Everything is captured by value, since the caller's objects may be gone when the worker runs.
  // The shared pointer also keeps the transport alive if setTransport or reset lets go of it
  // during the send.
  worker.start([transport = std::move(transport), server, message, end] {
    TMailResult result;
    try {
      result = transport->send(server, message);
    } catch (const std::exception& e) {
      // Every send must end, or the class would stay busy for good.
      result.errorCode = 1;
      result.errorMessage = QString::fromUtf8(e.what());
    }
    // The end functions touch main-thread state, so the worker hands over a copy of the result
    // instead of calling them itself.
    TMainThread::queue([result, end] { end(result); });
  });
}

// Input that goes into the mail's headers: no line breaks (header
// injection) and real addresses. Empty when the mail may go out.
QString checkMessage(const TMailMessage& message) {
  // The first reason found is the one reported. Callers must have filled in fromAddress before
  // this check.
  const QString headerError = message.headerError();
  if (!headerError.isEmpty()) return headerError;
  if (message.fromAddress.isEmpty()) return QStringLiteral("SMTP sender not configured");
  if (!TStringUtils::isValidEmailAddress(message.to))
    return QStringLiteral("Invalid receiver address: ") + message.to;
  if (!message.replyTo.isEmpty() && !TStringUtils::isValidEmailAddress(message.replyTo))
    return QStringLiteral("Invalid reply-to address: ") + message.replyTo;
  return {};
}

QStringList splitAttachments(const QString& attachment) {
  // An empty part names no file; attaching it would only fail the send.
  QStringList files;
  // "a.log||b.log" gives two files, and an empty string, which splits into one empty part, gives
  // none.
  for (const QString& part : attachment.split(QLatin1Char('|'))) {
    if (!part.isEmpty()) files.append(part);
  }
  return files;
}

void setControls(const TSendLogsControls& controls, bool enabled, const QString& text) {
  // A control set that was not registered is an empty function, and calling it would throw.
  if (controls) controls(enabled, text);
}

void controlsSending() {
  auto& s = mailer();
  TMainThread::synchronize([&s] {
    setControls(s.helpControls, false, s.sendingText);
    setControls(s.mainControls, false, s.sendingText);
  });
}

void controlsIdle() {
  auto& s = mailer();
  TMainThread::synchronize([&s] {
    setControls(s.helpControls, true, s.helpSendLogsText);
    setControls(s.mainControls, true, s.mainSendLogsText);
  });
}

void post(const QString& text, int questionNr) {
  IInfoPoster* window = mailer().mainWindow;
  if (!window) return;
  // Both answers of the question get the same follow-up code, so the choice between yes and no
  // makes no difference to what follows.
  if (questionNr <= 0) window->showInfo(text, 3);
  else window->showQuestion(text, questionNr, questionNr);
}

// The log bundle stays where the user can send it by hand.
void copyForManualSend(const QStringList& attachments) {
  const QString target = TFileUtils::adjustFilenameToOS(mailer().manualSendPath);
  // Just the first attachment is kept, and an empty path switches the copying off.
  if (attachments.isEmpty() || target.isEmpty()) return;
  const QString source = TFileUtils::adjustFilenameToOS(attachments.first());
  // QFile::copy does not overwrite, so the bundle left by an earlier failure has to go first.
  QFile::remove(target);
  QFile file(source);
  if (!file.copy(target))
    mlog::error("Can´t copy " + source + " to " + target + ": " + file.errorString());
}

// Steps that end every send, failed, refused or sent.
void finishSend(const TSendState& send, bool sent, const QString& errorMessage) {
  // The order matters: the manual copy reads the first attachment, so it must come before the
  // attachments are deleted below. With an empty errorInfoText neither the copy nor the post takes
  // place, even for code 119.
  if (!sent && !send.errorInfoText.isEmpty()) {
    if (send.questionErrorNr == kManualSendQuestion) copyForManualSend(send.attachments);
    post(send.errorInfoText + "||" + errorMessage, send.questionErrorNr);
  }
  if (sent && !send.okInfoText.isEmpty()) post(send.okInfoText, send.questionOkNr);
  if (send.updateButtons) controlsIdle();
  if (send.deleteAttachmentFile) {
    for (const QString& file : send.attachments) QFile::remove(TFileUtils::adjustFilenameToOS(file));
  }
  // Last, because the callback may start another send; by now the outcome is stored, the controls
  // are back and the files are dealt with.
  if (send.callback) send.callback();
}

void connectFailure(const TSendState& send, const QString& message) {
  auto& s = mailer();
  // Reports a send that never reached the worker. It leaves busy and running alone, so a send
  // under way is not disturbed, and the callback runs before startSend returns.
  mlog::error("Can´t send email: " + send.receiver + "/" + message);
  s.mailErrorMessage = message;
  s.mailSent = false;
  finishSend(send, false, message);
}

void endOfSend(const TMailResult& result) {
  auto& s = mailer();
  // Taken out of the shared state first: the callback in finishSend may call startSend, which
  // fills s.running again while this send is still being finished.
  const TSendState send = std::move(s.running);
  s.running = {};
  logRequests(result);
  mlog::info("Quit SMTP");
  s.mailSent = result.sent;
  // Written on failure alone, so the text of an earlier failure outlives a success; mailSent tells
  // whether it applies.
  if (!result.sent) s.mailErrorMessage = result.errorMessage;
  // Cleared before the callback runs, so it can start the next send.
  s.busy = false;
  finishSend(send, result.sent, result.errorMessage);
}

void startSend(TSendState send, TMailMessage message, const TMailSender& sender,
               const QString& contextLine) {
  auto& s = mailer();
  // Tested before anything else is changed, because the lines below reset the outcome and later
  // overwrite s.running.
  if (s.busy) {
    // The running send keeps its state and owns the controls.
    send.updateButtons = false;
    connectFailure(send, QStringLiteral("SMTP component not ready"));
    return;
  }
  s.mailSent = false;
  // Must precede checkMessage, which refuses a message without a sender address.
  message.fromAddress = sender.address;
  QString refusal = checkMessage(message);
  if (refusal.isEmpty() && s.settings.host.isEmpty())
    refusal = QStringLiteral("SMTP server not configured");
  if (!refusal.isEmpty()) {
    connectFailure(send, refusal);
    return;
  }
  // Comes after the input checks, so a refused mail does not create the client.
  if (!ensureTransport(s.transport, contextLine)) {
    connectFailure(send, kNoTransport);
    return;
  }
  if (send.updateButtons) controlsSending();
  // State and flag are set before the worker starts, since endOfSend reads the one and clears the
  // other. send is empty from here on.
  s.running = std::move(send);
  s.busy = true;
  // fromConfig already fills an empty account, but settings handed to setSettings directly may
  // still lack one.
  const TMailServer server{s.settings.host, s.settings.port,
                           sender.account.isEmpty() ? sender.address : sender.account,
                           sender.password, s.settings.caFile};
  sendOnWorker(s.worker, s.transport, server, message, endOfSend);
}

TMailMessage composeMessage(const QString& receiver, const QString& subject, const QString& body,
                            const QStringList& attachments, bool doNotReply,
                            const QString& replyTo) {
  TMailMessage message;
  // The doNotReply name is used only when no reply address was given. Even then replyTo is filled,
  // with the support address. The sender's address is left to startSend, which knows the mailbox.
  message.fromName = replyTo.isEmpty() && doNotReply ? QStringLiteral("doNotReply-Spindora")
                                                     : QStringLiteral("Spindora");
  message.replyTo = replyTo.isEmpty() ? mailer().settings.supportAddress : replyTo;
  message.to = receiver;
  message.subject = subject;
  message.htmlBody = body;
  message.attachments = attachments;
  return message;
}

}  // namespace

TMailSettings TMailSettings::fromConfig(const TConfigList& config) {
  const auto text = [&config](const char* key) {
    return config.getStringValue(QString::fromLatin1(key), QString(), false).trimmed();
  };
  const auto sender = [&](const char* address, const char* account, const char* password) {
    // The password is read without trimming, unlike the other texts, because blanks at its ends
    // may be part of it.
    TMailSender result{text(address), text(account),
                       config.getStringValue(QString::fromLatin1(password), QString(), false)};
    if (result.account.isEmpty()) result.account = result.address;
    return result;
  };
  TMailSettings settings;
  settings.host = text("MailServerHost");
  settings.port = config.getIntValue(QStringLiteral("MailServerPort"), 465);
  settings.caFile = text("MailServerCaFile");
  settings.supportAddress = text("MailSupportAddress");
  settings.logSender =
      sender("MailLogSenderAddress", "MailLogSenderAccount", "MailLogSenderPassword");
  settings.inviteSender =
      sender("MailInviteSenderAddress", "MailInviteSenderAccount", "MailInviteSenderPassword");
  return settings;
}

void TEMailUtils::sendEmail(const QString& receiver, const QString& subject, const QString& body,
                            const QString& attachment, bool doNotReply, bool deleteAttachmentFile,
                            const QString& okInfoText, const QString& errorInfoText,
                            int questionOkNr, int questionErrorNr, const QString& replyTo,
                            TMyCallbackMethod callbackMethod) {
  // The queued lambda copies the arguments, as the references would not outlive this call. The
  // caller gets control back before the send has begun, so mailSent says nothing about it yet; the
  // callback does.
  if (!TMainThread::isMainThread()) {
    TMainThread::queue([=] {
      sendEmail(receiver, subject, body, attachment, doNotReply, deleteAttachmentFile, okInfoText,
                errorInfoText, questionOkNr, questionErrorNr, replyTo, callbackMethod);
    });
    return;
  }
  const QStringList files = splitAttachments(attachment);
  TSendState send{receiver, files, deleteAttachmentFile, okInfoText, errorInfoText,
                  questionOkNr, questionErrorNr, true, std::move(callbackMethod)};
  // The message gets its own file list rather than the one in send, which is moved away in this
  // same call.
  startSend(std::move(send), composeMessage(receiver, subject, body, files, doNotReply, replyTo),
            mailer().settings.logSender, QStringLiteral("Init SSL-Context"));
}

void TEMailUtils::sendHTMLEmailWithCallback(const QString& receiver, const QString& subject,
                                            const QString& body, const QString& attachment,
                                            bool doNotReply, bool deleteAttachmentFile,
                                            const QString& replyTo, const QString& okInfoText,
                                            const QString& errorInfoText, int questionOkNr,
                                            int questionErrorNr, TMyCallbackMethod callbackMethod,
                                            bool updateButtons) {
  // Same hand-over as in sendEmail: the arguments are copied, and the second call finds itself on
  // the main thread.
  if (!TMainThread::isMainThread()) {
    TMainThread::queue([=] {
      sendHTMLEmailWithCallback(receiver, subject, body, attachment, doNotReply,
                                deleteAttachmentFile, replyTo, okInfoText, errorInfoText,
                                questionOkNr, questionErrorNr, callbackMethod, updateButtons);
    });
    return;
  }
  const QStringList files = splitAttachments(attachment);
  TSendState send{receiver, files, deleteAttachmentFile, okInfoText, errorInfoText,
                  questionOkNr, questionErrorNr, updateButtons, std::move(callbackMethod)};
  // The body's "|" are its line breaks.
  const QString lines = TStringUtils::getTStringList(body, QStringLiteral("|")).join("\r\n");
  // Differs from sendEmail in the mailbox and the converted body; whether the controls change was
  // decided by updateButtons above.
  startSend(std::move(send), composeMessage(receiver, subject, lines, files, doNotReply, replyTo),
            mailer().settings.inviteSender, QStringLiteral("Init SSL-Content"));
}

bool TEMailUtils::mailSent() { return mailer().mailSent; }
QString TEMailUtils::mailErrorMessage() { return mailer().mailErrorMessage; }
bool TEMailUtils::busy() { return mailer().busy; }

void TEMailUtils::setMainWindow(IInfoPoster* mainWindow) { mailer().mainWindow = mainWindow; }

void TEMailUtils::setMainSendLogsControls(TSendLogsControls controls) {
  mailer().mainControls = std::move(controls);
}

void TEMailUtils::setHelpSendLogsControls(TSendLogsControls controls) {
  mailer().helpControls = std::move(controls);
}

void TEMailUtils::setTexts(const QString& helpSendLogsText, const QString& mainSendLogsText,
                           const QString& sendingText) {
  // Just stores the texts; labels already on screen change with the next controlsSending or
  // controlsIdle.
  mailer().helpSendLogsText = helpSendLogsText;
  mailer().mainSendLogsText = mainSendLogsText;
  mailer().sendingText = sendingText;
}

void TEMailUtils::setManualSendPath(const QString& path) { mailer().manualSendPath = path; }
void TEMailUtils::setSettings(const TMailSettings& settings) { mailer().settings = settings; }

void TEMailUtils::setTransport(std::shared_ptr<TMailTransport> transport) {
  // A transport set here keeps the factory from being asked; null makes the next send ask it
  // again.
  mailer().transport = std::move(transport);
}

void TEMailUtils::setTransportFactory(TMailTransportFactory factory) {
  // Held apart from both senders' states, which is why reset leaves it in place. A transport that
  // already exists is not replaced.
  transportFactory() = std::move(factory);
}

void TEMailUtils::reset() {
  auto& s = mailer();
  // A send under way is brought to its end first, while its window, controls and texts are still
  // registered. reset does not clear busy or running itself; endOfSend does that.
  s.worker.waitFor();
  TMainThread::checkSynchronize();
  s.mainWindow = nullptr;
  s.mainControls = s.helpControls = nullptr;
  s.helpSendLogsText = s.mainSendLogsText = s.sendingText = s.manualSendPath = QString();
  s.settings = {};
  s.transport.reset();
  s.mailSent = false;
  s.mailErrorMessage.clear();
}

// --- the crash reporter's sender -------------------------------------------

namespace {

struct TIcsState {
  TIcsState() { TMainThread::pendingCount(); }  // see TMailerState

  // Separate from the transport in TMailerState, so a running application mail does not hold up a
  // crash report, or the reverse.
  std::shared_ptr<TMailTransport> transport;
  TICSEMailUtils::TMessageDialog dialog;
  QString caFile;
  std::atomic<bool> busy{false};
  // The folder of the running send's copies; removed with them at its end.
  std::unique_ptr<QTemporaryDir> copies;
  TWorkerThread worker;
};

TIcsState& ics() {
  static TIcsState state;
  return state;
}

void showDialog(const QString& text) {
  if (ics().dialog) ics().dialog(text);
}

// Copies into a folder of this send's own in the temporary folder, which
// only the user can reach, under their own names (the mail shows them): a
// fixed name in the shared temporary folder may be another user's file or a
// link he planted there. Without that folder the files go as they are.
QStringList copyToTemp(const QStringList& attachments, std::unique_ptr<QTemporaryDir>& folder) {
  folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath("spindora-mail-XXXXXX"));
  if (!folder->isValid()) {
    mlog::error("Can´t make a folder for the mail's attachments: " + folder->errorString());
    // Dropped at once, so icsEndOfSend has no folder to remove and the original files are left
    // alone.
    folder.reset();
    QStringList files;
    for (const QString& file : attachments) files.append(TFileUtils::adjustFilenameToOS(file));
    return files;
  }
  QStringList copies;
  for (const QString& file : attachments) {
    const QString source = TFileUtils::adjustFilenameToOS(file);
    const QString copy = folder->filePath(QFileInfo(source).fileName());
    QFile::remove(copy);  // a second file of the same name replaces the first
    if (!QFile::copy(source, copy)) mlog::error("Can´t copy " + source + " to " + copy);
    copies.append(copy);
  }
  return copies;
}

void icsEndOfSend(const TMailResult& result) {
  auto& s = ics();
  logRequests(result);
  mlog::info("Quit SMTP");
  // The transport has finished with the copies by now. Destroying the QTemporaryDir deletes the
  // folder with its contents.
  s.copies.reset();
  s.busy = false;
  // The dialog comes after busy is cleared, so the sender is already free while the user reads it.
  // A success shows nothing.
  if (!result.sent) {
    showDialog("Can`t send mail: RequestDone Rq=" + QString::number(int(result.failedRequest)) +
               " Error=" + result.errorMessage);
  }
}

}  // namespace

void TICSEMailUtils::sendEmail(const QString& host, quint16 port, const QString& username,
                               const QString& password, const QString& receiver,
                               const QString& subject, const QString& body,
                               const QString& replyTo, const QStringList& attachments) {
  if (!TMainThread::isMainThread()) {
    TMainThread::queue([=] {
      sendEmail(host, port, username, password, receiver, subject, body, replyTo, attachments);
    });
    return;
  }
  auto& s = ics();
  TMailMessage message;
  message.fromName = QStringLiteral("Spindora");
  // The mailbox writes to itself; username serves for the login alone. An empty receiver is
  // therefore reported as a sender that is not configured.
  message.fromAddress = receiver;
  message.replyTo = replyTo;
  message.to = receiver;
  message.subject = subject;
  message.htmlBody = body;
  // The checks form a chain in which the first refusal stands and later ones are skipped, so the
  // transport is made only for a mail that passed the rest.
  QString refusal = s.busy ? QStringLiteral("SMTP component not ready") : checkMessage(message);
  if (refusal.isEmpty() && host.isEmpty()) refusal = QStringLiteral("SMTP server not configured");
  if (refusal.isEmpty() && !ensureTransport(s.transport, QStringLiteral("Init SSL-Context")))
    refusal = kNoTransport;
  if (!refusal.isEmpty()) {
    const QString line = "Can´t send email: " + receiver + "/" + refusal;
    mlog::error(line);
    showDialog(line);
    return;
  }
  // Must not be reached while a send runs: assigning s.copies destroys the previous folder, and
  // with it the files that send is still reading. The busy test above ensures this.
  message.attachments = copyToTemp(attachments, s.copies);
  s.busy = true;
  sendOnWorker(s.worker, s.transport, {host, port, username, password, s.caFile}, message,
               icsEndOfSend);
}

bool TICSEMailUtils::busy() { return ics().busy; }
void TICSEMailUtils::setMessageDialog(TMessageDialog dialog) { ics().dialog = std::move(dialog); }

void TICSEMailUtils::setTransport(std::shared_ptr<TMailTransport> transport) {
  ics().transport = std::move(transport);
}

// Read when a send starts, so a change does not affect one already running.
void TICSEMailUtils::setCaFile(const QString& caFile) { ics().caFile = caFile; }
