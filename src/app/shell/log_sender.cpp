/*
 * Collects log files, packs them into one archive and hands it to TEMailUtils.
 * btDownloadSendLogsClickInner() does the whole run; sendLogMail() enters it for the program's own
 * sends and sendFromAnswer() for answers to code 73, both passing a reason through sendLogsAddOn.
 * The run first writes its performance and rider lines to the log and only then chooses and packs
 * the files, so that those lines can travel with the mail. The help controls are switched off at
 * the start and are switched on again here only if no mail is under way at the end.
 */
#include "app/shell/log_sender.h"

#include "foundation/config_list.h"
#include "foundation/file_utils.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "ui/progress_handler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

namespace {

const QString kArchive = QStringLiteral("LogFiles.zip");

QStringList filesIn(const QString& folder, const QString& mask) {
  QStringList files;
  const QDir dir(folder);
  // entryList() returns bare names, so the folder is put back in front; a missing folder gives an
  // empty list.
  for (const QString& name : dir.entryList({mask}, QDir::Files, QDir::Name))
    files << dir.filePath(name);
  return files;
}

}  // namespace

bool automatedSendLogsAllowed(const TConfigList& config) {
  return config.getBooleanValue("AutomatedSendLogs", true);
}

TLogSender::TLogSender(TLogSenderSettings settings, TLogSenderPorts ports)
    : settings_(std::move(settings)), ports_(std::move(ports)) {}

void TLogSender::setHelpControls(TSendLogsControls controls) {
  // The copy has to be taken before the move below, which may leave the parameter empty;
  // helpWindowExists() relies on this copy.
  helpControls = controls;
  // The mail sender re-enables them and shows its outcome there.
  TEMailUtils::setHelpSendLogsControls(std::move(controls));
}

void TLogSender::setHelp(bool enabled, const QString& text) const {
  if (helpControls) helpControls(enabled, text);
}

QString TLogSender::getSenderInformation() const {
  QStringList emails = ports_.riderEmails ? ports_.riderEmails() : QStringList();
  // An empty QString equals a null one, so this drops unset addresses of either kind. Without it
  // two unset riders would count as a list of two, and the text would start with a blank instead
  // of "Unknown".
  emails.removeAll(QString());
  const QString host = ports_.hostName ? ports_.hostName() : QSysInfo::machineHostName();
  return (emails.isEmpty() ? QStringLiteral("Unknown") : emails.join(' ')) + " [Windows:" +
         host + "]";
}

QString TLogSender::archiveName() const { return settings_.appPathRef + kArchive; }

QString TLogSender::manualCopyName() const {
  return TFileUtils::getAppSharedDownloadsPath(settings_.appPathRef) + "/Spindora_" + kArchive;
}

QStringList TLogSender::chooseFiles(const TControlId& sender) const {
  const QString logs = settings_.appPathRef + "logs";
  // sendLogMail() and sendFromAnswer() both pass kHelpSendLogs and so get the full set. A sender
  // with another name gets the current log alone, or nothing when that file does not exist.
  if (sender != kHelpSendLogs) {
    const QString current = ports_.currentLogFile ? ports_.currentLogFile() : mlog::filename();
    return QFileInfo::exists(current) ? QStringList{current} : QStringList{};
  }
  QStringList files = filesIn(logs, "20*_Spindora.log") + filesIn(logs, "20*_SpindoraRemoteBase.log");
  if (helpWindowExists()) {
    files << filesIn(settings_.appPathOrg, "bugreport.txt")
          << filesIn(logs, "bugreportLog.txt");
  }
  return files;
}

bool TLogSender::zipFiles(const QString& archive, const QStringList& files) {
  // Removed first so that a failed create does not leave the logs of an earlier send under this
  // name.
  QFile::remove(archive);
  QuaZip zip(archive);
  if (!zip.open(QuaZip::mdCreate)) {
    mlog::error("Can´t create " + archive + ": " + QString::number(zip.getZipError()));
    return false;
  }
  bool result = true;
  // A file that cannot be added is logged and skipped while the others are still packed; the
  // result is then false although the archive holds the rest.
  for (const QString& name : files) {
    QFile in(name);
    QuaZipFile out(&zip);
    if (!in.open(QIODevice::ReadOnly) ||
        // The fastest deflate level: logs still shrink to a tenth, and the
        // main thread waits for it.
        !out.open(QIODevice::WriteOnly, QuaZipNewInfo(QFileInfo(name).fileName(), name),
                  nullptr, 0, Z_DEFLATED, Z_BEST_SPEED)) {
      mlog::error("Can´t add " + name + " to " + archive);
      result = false;
      continue;
    }
    // A log grows while it is packed: the bytes read so far go in.
    while (!in.atEnd()) out.write(in.read(1 << 20));
    out.close();
    if (out.getZipError() != 0) result = false;
  }
  // Closing writes the archive's directory, so its error code is read only afterwards; an archive
  // without that part could not be opened.
  zip.close();
  return result && zip.getZipError() == 0;
}

void TLogSender::btDownloadSendLogsClickInner(const TControlId& sender, bool doShowInfo) {
  // What the program sends on its own needs the rider's consent.
  if (!doShowInfo && ports_.automatedSendLogs && !ports_.automatedSendLogs()) {
    mlog::info("AutomatedSendLogs off: logs not sent" + sendLogsAddOn);
    // Dropped here as well, or the reason of this refused send would appear in the subject of the
    // next one.
    sendLogsAddOn.clear();
    return;
  }
  // Comes before the first use of settings_: the archive path, the log folders, the recipient and
  // the version below are all taken from it.
  if (ports_.currentSettings) settings_ = ports_.currentSettings();
  if (ports_.initSSL) ports_.initSSL();
  setHelp(false, {});
  const QString label =
      helpWindowExists() && sender == kHelpSendLogs ? QStringLiteral("Button")
                                                    : QStringLiteral("Exception");
  if (ports_.logPerformanceInfo) ports_.logPerformanceInfo();
  const QStringList extra = ports_.takeSendLogsInfo ? ports_.takeSendLogsInfo() : QStringList();
  if (!extra.isEmpty()) {
    mlog::info("");
    mlog::info("performanceInfo.addSendLogsInfo:");
    mlog::info("================================");
    for (const QString& line : extra) mlog::info(line);
    mlog::info("");
  }
  const QString senderInformation = getSenderInformation();
  mlog::info("Mail/Rider " + senderInformation);
  if (ports_.sleep) ports_.sleep(200);
  else QThread::msleep(200);

  const QStringList files = chooseFiles(sender);
  if (progress) {
    progress->setMaxAndValue(0, 0);
    progress->setMaxAndValue(2, 0);
  }
  if (ports_.downloadAllLabel) ports_.downloadAllLabel({});
  zipFiles(archiveName(), files);
  const QString zipped = translation::get(2053, "Logs zipped");
  if (progress) progress->setValue(1);
  if (ports_.downloadStepLabel) ports_.downloadStepLabel(zipped);
  setHelp(false, zipped);
  for (int i = 0; i < 2; ++i)
    if (ports_.processMessages) ports_.processMessages();

  // Both texts stay empty for the program's own sends, and no path for a manual copy is set for
  // them.
  QString okText, errorText;
  if (doShowInfo) {
    okText = translation::get(1813, "Logfiles sent to Spindora-Support-Team");
    errorText = translation::get(2204, "The logfiles could not be mailed (perhaps a firewall "
                                       "blocks the mail). Please send the file in your "
                                       "downloads folder by hand to") +
                " " + settings_.supportAddress + "\n" + manualCopyName();
    // Folder and path are prepared before sendEmail(), since the error text already names this
    // file as the one to send by hand.
    QDir().mkpath(QFileInfo(manualCopyName()).path());
    TEMailUtils::setManualSendPath(manualCopyName());
  }
  const QString replyTo = ports_.activeRiderEmail ? ports_.activeRiderEmail() : QString();
  // With label "Button", add-on "-no sound", no rider address, host pc1 and version 1.0a the
  // subject reads "Button-no sound-Log-Files from Unknown [Windows:pc1] 1.0a".
  TEMailUtils::sendEmail(settings_.supportAddress,
                         label + sendLogsAddOn + "-Log-Files from " + senderInformation + " " +
                             settings_.version,
                         "Log-Files", archiveName(), false, true, okText, errorText, 0, 119,
                         replyTo);
  sendLogsAddOn.clear();
  // A mail on its way re-enables the controls when it is done.
  if (!TEMailUtils::busy()) setHelp(true, zipped);
}

void TLogSender::sendLogMail(const QString& logAddOn) {
  // Checked on the caller's thread, before anything is handed to the main thread.
  if (ports_.closing && ports_.closing()) {
    mlog::info("Logs not sent while closing" + logAddOn);
    return;
  }
  TMainThread::synchronize([this, logAddOn] {
    // Set inside the synchronized call because sendLogsAddOn belongs to the main thread; the
    // lambda carries its own copy of the reason.
    sendLogsAddOn = logAddOn;
    btDownloadSendLogsClickInner(kHelpSendLogs, false);
  });
}

void TLogSender::sendFromAnswer(const TAnswer& answer) {
  const QString hint = translation::get(1657, "Reason to send the logfile?");
  const QString reason = answer.input.trimmed();
  // The input may still hold the hint in the current language, which counts as no reason. The logs
  // are sent either way; a real reason also goes into the log before packing.
  if (!reason.isEmpty() && reason != hint) {
    mlog::info(reason);
    sendLogsAddOn = "-" + reason;
  }
  btDownloadSendLogsClickInner(kHelpSendLogs, true);
}

void TLogSender::registerAnswers(TAnswerRouter& router, std::function<void()> openContactForm) {
  router.setYes(73, [this](TAnswer& answer) { sendFromAnswer(answer); });
  // The handler keeps its own copy of openContactForm, as it runs long after this method has
  // returned. The form opens once the send call is back, whatever became of the mail.
  router.setOK(73, [this, openContactForm](TAnswer& answer) {
    sendFromAnswer(answer);
    if (openContactForm) openContactForm();
  });
}
