/*
 * Decides whether the manual has to be fetched, has the engine fetch it as a background job, and
 * opens the manual or shows the release notes. A click either opens the file at once or starts a
 * job; that job reports through the shared download info and, on success, leaves the flag
 * showHelp, which takeShowHelp hands out once.
 */
#include "online/cloud/content/help_documents.h"

#include "foundation/date_time.h"
#include "foundation/file_utils.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "online/cloud/content/download_engine.h"

#include <QDateTime>
#include <QFileInfo>

THelpDocuments::THelpDocuments(THelpDocumentsPorts p) : ports(std::move(p)) {}

QString THelpDocuments::manualFile() const {
  return TFileUtils::adjustDir(ports.dataRoot ? ports.dataRoot() : QString()) + "Spindora.pdf";
}

bool THelpDocuments::updateDocs(bool force) {
  const QString target = manualFile();
  const int announced = ports.helpVersion ? ports.helpVersion() : 0;
  const int current = ports.currentHelpVersion ? ports.currentHelpVersion() : 0;
  const bool exists = QFileInfo(target).isFile();
  // With 5 announced and 4 installed the manual is fetched; with 5 and 5 only if it is missing or
  // force is set.
  const bool need = current < announced || force || !exists;
  mlog::info(QString("updateDocs: ") + (need ? "true" : "false") + " " + QString::number(announced) +
             " " + QString::number(current) + " " + (exists ? "true" : "false") + " " + target);
  if (!need || !ports.engine) return false;
  const QString address = ports.manualAddress ? ports.manualAddress() : QString();
  // Disabled before the start, because the job itself asks for the buttons again at its end;
  // disabling them afterwards could undo that request.
  if (ports.downloadButtonsEnabled) ports.downloadButtonsEnabled(false);
  // The job gets copies of address, target and announced, since these locals may be gone while it
  // runs; this object has to outlive the job.
  const bool started = ports.engine->startBackground(
      [this, address, target, announced](TDownloadInfo& info) {
        download(address, target, announced, info);
      });
  if (!started && ports.downloadButtonsEnabled) ports.downloadButtonsEnabled(true);
  return started;
}

void THelpDocuments::download(const QString& address, const QString& target, int announced,
                              TDownloadInfo& info) {
  const qint64 beginMs = QDateTime::currentMSecsSinceEpoch();
  mlog::info("Download docs to " + target);
  info.update([&](auto& v) {
    v.downloadAllText = "run step 1-1";
    v.downloadStepText = "Update Help-File " + address;
  });
  // An empty result means success; otherwise it is the error text shown to the user.
  const QString error = ports.engine->fetchWithRetry(address, target, info);
  if (error.isEmpty()) {
    const qint64 endMs = QDateTime::currentMSecsSinceEpoch();
    const QString done =
        translation::get(2098, "Help file downloaded in") + " " +
        TStringUtils::getDiffInSecs(
            TDateTimeUtils::fromQDateTime(QDateTime::fromMSecsSinceEpoch(beginMs)),
            TDateTimeUtils::fromQDateTime(QDateTime::fromMSecsSinceEpoch(endMs)));
    mlog::info("Download succesful, set programVersion.currentHelpVersion to " +
               QString::number(announced));
    TMainThread::synchronize([&] {
      if (ports.helpFetched) ports.helpFetched(announced);
    });
    // Set only after helpFetched has run, so whoever takes the request finds the new version
    // already recorded. A failed download sets neither, and the next version check asks for the
    // manual again.
    showHelp = true;
    info.update([&](auto& v) {
      v.downloadAllValue = 1;
      v.downloadAllText = done;
      v.downloadStepValue = 100;
    });
  } else {
    mlog::error("Can´t download file (1): " + error);
    info.update([&](auto& v) {
      v.errorText = translation::get(2018, "Can´t download file:") + " " + error;
    });
  }
  ports.engine->requestEnableDownloadButtons();
  info.update([](auto& v) { v.freeDownloadInfo = true; });
}

void THelpDocuments::btHelpLocaleClick(bool withSender) {
  // If a download starts, opening is left to showHelp; in every other case the click goes on to
  // the file on disk.
  if (withSender && updateDocs(false)) return;
  const QString file = manualFile();
  mlog::info("Windows-help: " + file);
  if (ports.openDocument) ports.openDocument(file);
}

void THelpDocuments::btHelpLocaleDblClick() {
  if (ports.showFullMemo) ports.showFullMemo();
  const QString notes = TFileUtils::adjustDir(ports.appPath ? ports.appPath() : QString()) +
                        "docs/Spindora.txt";
  QStringList lines;
  try {
    lines = TFileUtils::readFileUTF8(notes);
  } catch (const std::exception& e) {
    // An unreadable file leaves the list empty, and the question still appears, without text.
    mlog::error("Can´t read " + notes + ": " + e.what());
  }
  if (ports.showQuestion) ports.showQuestion(lines.join("|"), 90, 90);
}

void THelpDocuments::btHelpClick(int choice, const std::function<void()>& openWebHelp) {
  switch (choice) {
    case releaseNotes:
      btHelpLocaleDblClick();
      break;
    case helpWeb:
      if (openWebHelp) openWebHelp();
      break;
    case updateHelp:
      updateDocs(true);
      break;
    // Takes helpLocale and also any value outside the chooser's items.
    default:
      btHelpLocaleClick(true);
  }
}
