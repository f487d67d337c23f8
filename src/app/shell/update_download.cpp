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

#include <curl/curl.h>

#include <mutex>

namespace {

constexpr long kConnectTimeoutS = 180;
constexpr long kTransferTimeoutS = 18000;

struct TSink {
  QIODevice* file = nullptr;
  QByteArray* bytes = nullptr;
  TMyProgressHandler* progress = nullptr;
  bool writeFailed = false;
};

size_t writeChunk(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<TSink*>(user);
  const qint64 length = qint64(size * count);
  if (sink->bytes) {
    sink->bytes->append(data, length);
    return size * count;
  }
  if (sink->file->write(data, length) != length) {
    sink->writeFailed = true;
    return 0;
  }
  return size * count;
}

int reportProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto* sink = static_cast<TSink*>(user);
  if (sink->progress && total > 0) sink->progress->setMaxAndValue(100, int(received * 100 / total));
  return 0;
}

// Fetches an http or https address into the sink; the error text, empty on
// success (a status of 400 and above is an error). Blocks the calling worker.
QString fetch(const QString& url, TSink sink) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return QStringLiteral("HTTP client not available");
  const QByteArray address = url.toUtf8();
  char message[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, address.constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutS);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeChunk);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, reportProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (sink.writeFailed) return "Can´t write: " + sink.file->errorString();
  if (result == CURLE_OK) return {};
  return QString::fromUtf8(*message ? message : curl_easy_strerror(result));
}

}  // namespace

TUpdateDownload::TUpdateDownload(TUpdatePorts ports) : ports(std::move(ports)) {}

TUpdateDownload::~TUpdateDownload() { worker.reset(); }

QString TUpdateDownload::installerName(bool beta) {
  return beta ? QStringLiteral("SpindoraWin32_Beta.exe") : QStringLiteral("SpindoraWin32.exe");
}

bool TUpdateDownload::hashMatches(const QString& file, const QByteArray& published) {
  const QByteArray expected = published.trimmed().split(' ').value(0).split('\t').value(0).toLower();
  QFile in(file);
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
  running_ = true;
  // The worker runs its own event loop for the network replies.
  worker = std::make_unique<TWorkerThread>([this, source = server + "installer/" + name,
                                            target = QDir(folder).filePath(name)] {
    download(source, target);
  });
}

void TUpdateDownload::download(const QString& source, const QString& target) {
  const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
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
    if (error.isEmpty()) error = fetch(source, {&file, nullptr, stepHandler});
    file.close();
    QByteArray published;
    if (error.isEmpty()) error = fetch(source + ".sha256", {nullptr, &published, nullptr});
    if (error.isEmpty() && !hashMatches(part, published))
      error = "SHA-256 of " + QFileInfo(target).fileName() + " does not match";
  }
  if (error.isEmpty()) {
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
    if (ports.showQuestion && ports.updateQuestion) ports.showQuestion(ports.updateQuestion(), 21, 21);
  });
}
