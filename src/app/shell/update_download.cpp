/*
 * Downloads the installer after a click or a Yes to question 21. The click works out source and
 * target on the main thread and starts a worker, whose download() carries one error string through
 * its steps and ends in finish(). The worker leaves the UI ports to TMainThread::queue, but calls
 * the two progress handlers itself. running_ links both sides: the click sets it, the worker
 * clears it as its last act.
 */
#include "app/shell/update_download.h"

#include "foundation/file_utils.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "ui/progress_handler.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>


namespace {

// The installer's progress on the step bar.
THttpFetchOptions installerOptions(TMyProgressHandler* progress) {
  THttpFetchOptions options;
  if (progress)
    options.progress = [progress](qint64 total, qint64 received) {
      // The product needs 64 bits: 60,000,000 of 240,000,000 bytes gives 6,000,000,000 /
      // 240,000,000 = 25. A total of 0 or less is skipped, so nothing is divided by zero.
      if (total > 0) progress->setMaxAndValue(100, int(received * 100 / total));
    };
  return options;
}

}  // namespace

TUpdateDownload::TUpdateDownload(TUpdatePorts ports) : ports(std::move(ports)) {}

// running_ is declared after worker and would be destroyed before it. Resetting here ends the
// thread while the members it uses still exist.
TUpdateDownload::~TUpdateDownload() { worker.reset(); }

QString TUpdateDownload::installerName(bool beta) {
  return beta ? QStringLiteral("SpindoraWin32_Beta.exe") : QStringLiteral("SpindoraWin32.exe");
}

bool TUpdateDownload::hashMatches(const QString& file, const QByteArray& published) {
  // From "AB12...  SpindoraWin32.exe" this keeps "ab12...": cut at the first space, then at a tab,
  // and lowered because toHex() gives lower case.
  const QByteArray expected = published.trimmed().split(' ').value(0).split('\t').value(0).toLower();
  QFile in(file);
  // SHA-256 has 32 bytes, so 64 hex digits. An empty or other text counts as no match, as does a
  // file that can't be opened.
  if (expected.size() != 64 || !in.open(QIODevice::ReadOnly)) return false;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&in)) return false;
  return hash.result().toHex() == expected;
}

void TUpdateDownload::waitForDownload() {
  if (!worker) return;
  worker->waitFor();
  TMainThread::checkSynchronize();
}

void TUpdateDownload::btDownloadUpdateToolClick() {
  if (ports.isAltKeyPressed && ports.isAltKeyPressed()) {
    if (ports.openReleaseNotes) ports.openReleaseNotes();
    return;
  }
  if (running_) return;
  if (ports.showDownloadPage) ports.showDownloadPage();
  if (allHandler) allHandler->setMaxAndValue(1, 0);
  if (stepHandler) stepHandler->setMaxAndValue(100, 0);
  if (ports.downloadButtonsEnabled) ports.downloadButtonsEnabled(false);
  const QString name = installerName(ports.isControlKeyPressed && ports.isControlKeyPressed());
  const QString folder =
      ports.downloadsFolder ? ports.downloadsFolder() : TFileUtils::getAppSharedDownloadsPath({});
  QString server = ports.downloadServer ? ports.downloadServer().trimmed() : QString();
  if (server.isEmpty()) server = kContentHost;
  if (!server.endsWith('/')) server += '/';
  worker.reset();  // the last one has finished (running_ is false): joined
  // Set before the thread starts: a worker that failed at once could otherwise clear it first, and
  // it would then stay true and block later clicks.
  running_ = true;
  // The worker runs its own event loop for the network replies.
  worker = std::make_unique<TWorkerThread>([this, source = server + "installer/" + name,
                                            target = QDir(folder).filePath(name)] {
    download(source, target);
  });
}

void TUpdateDownload::download(const QString& source, const QString& target) {
  const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
  // The queued call holds its own copy of the ports, so it doesn't depend on this object still
  // existing when it runs.
  TMainThread::queue([p = ports] {
    if (p.helpUpdateEnabled) p.helpUpdateEnabled(false);
    if (p.busyCursor) p.busyCursor(true);
  });
  const QString folder = QFileInfo(target).path();
  mlog::info("Download installer to " + folder);
  QDir().mkpath(folder);
  if (allHandler) allHandler->setValueAndInfo(0, "run step 1 of 1");
  if (stepHandler) stepHandler->setInfo(source);
  mlog::info("Get Installer from " + source);
  // The download lands beside its name and gets it only once it is proven.
  const QString part = target + ".part";
  QString error;
  {
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly)) error = file.errorString();
    // Unlike the function ports, http is used without a null test: it must be set before a
    // download starts.
    IHttpFetch& http = *ports.http;
    if (error.isEmpty()) error = http.get(source, file, installerOptions(stepHandler)).error;
    // Closed before the hash is taken: hashMatches opens the file by name and would miss bytes
    // still in the write buffer.
    file.close();
    QByteArray published;
    if (error.isEmpty()) error = http.get(source + ".sha256", published, {}).error;
    if (error.isEmpty() && !hashMatches(part, published))
      error = "SHA-256 of " + QFileInfo(target).fileName() + " does not match";
  }
  if (error.isEmpty()) {
    // QFile::rename doesn't overwrite, so an earlier installer of the same name has to go first.
    QFile::remove(target);
    if (!QFile::rename(part, target)) error = "Can´t rename " + part;
  }
  if (!error.isEmpty()) QFile::remove(part);
  finish(target, error, startMs);
}

void TUpdateDownload::finish(const QString& target, const QString& error, qint64 startMs) {
  if (allHandler) allHandler->setToMaxValue();
  const double seconds = (QDateTime::currentMSecsSinceEpoch() - startMs) / 1000.0;
  if (!error.isEmpty()) mlog::error("Can´t download file (2): " + error);
  else mlog::info("Installer loaded: " + target);
  TMainThread::queue([p = ports, target, error, seconds] {
    if (p.busyCursor) p.busyCursor(false);
    if (p.helpUpdateEnabled) p.helpUpdateEnabled(true);
    if (!error.isEmpty()) {
      if (p.showError) p.showError(translation::get(2018, "Can´t download file:") + " " + error);
    } else if (p.showInformation) {
      p.showInformation(translation::get(2057, "Installer/Updates loaded in") + " " +
                        QString::number(seconds, 'f', 1) + " s|" + target);
    }
    if (p.downloadButtonsEnabled) p.downloadButtonsEnabled(true);
  });
  mlog::info("Finished download installer");
  // Cleared last: a click that sees false goes on to reset the worker.
  running_ = false;
}

void TUpdateDownload::registerAnswers(TAnswerRouter& router) {
  router.setYes(21, [this](TAnswer&) {
    if (ports.showStartPage) ports.showStartPage();
    if (ports.windowsStore && ports.windowsStore()) {
      if (ports.openStore) ports.openStore();
      mlog::info("start close for installation");
      try {
        if (ports.closeWindow) ports.closeWindow();
      } catch (const std::exception& e) {
        mlog::error(QString("Can´t close automatically: ") + e.what());
        if (ports.showError)
          ports.showError(translation::get(2331, "Please close Spindora for the update."));
      }
      return;
    }
    btDownloadUpdateToolClick();
  });
  router.setNo(21, [this](TAnswer&) {
    if (ports.continueStart) ports.continueStart();
  });
  router.setOK(21, [this](TAnswer&) {
    if (ports.openReleaseNotes) ports.openReleaseNotes();
    // Both answers carry code 21, so the repeated question comes back to the handlers set here.
    if (ports.showQuestion && ports.updateQuestion) ports.showQuestion(ports.updateQuestion(), 21, 21);
  });
}
