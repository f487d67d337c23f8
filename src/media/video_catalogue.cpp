/*
 * Fetches the catalogue playlist from the content host, stores it on disk and copies its info
 * texts into playlist entries with the same file name. A lookup that finds no stored file starts a
 * download and returns false; the worker thread makes the request and queues the answer to the
 * main thread, where finished() judges it, replaces the file and calls the downloaded port. Until
 * finished() has run, downloading blocks a second start, while asked keeps lookups from trying
 * again after the first attempt.
 */
#include "media/video_catalogue.h"

#include "foundation/file_utils.h"
#include "foundation/http_fetch.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

TVideoCatalogue::TVideoCatalogue(TVideoCataloguePorts ports) : p(std::move(ports)) {}

// The order matters: the token goes first so that an answer already queued is ignored, then the
// stop flag is raised, and the thread is joined last. Joining before raising the flag would wait
// for the whole transfer.
TVideoCatalogue::~TVideoCatalogue() {
  alive.reset();
  closing->store(true);  // a download under way ends now instead of holding the close
  worker.reset();
}

QString TVideoCatalogue::address() const {
  QString base = p.baseAddress ? p.baseAddress() : QString();
  if (!base.isEmpty() && !base.endsWith(u'/')) base += u'/';
  return base + kPath;
}

// Looks at the first 512 bytes, skipping white space before and after a UTF-8 byte order mark and
// ignoring case. A mark, a newline and "<!DOCTYPE HTML>" therefore count as a web page.
bool TVideoCatalogue::isWebPage(const QByteArray& body) {
  QByteArray start = body.left(512).trimmed();
  if (start.startsWith("\xEF\xBB\xBF")) start = start.mid(3).trimmed();
  start = start.toLower();
  return start.startsWith("<!doctype html") || start.startsWith("<html");
}

// True means that a download was started, not that it succeeded. asked is not tested here, so a
// direct call fetches again after an earlier attempt; the limit of one lies in fetchOnce().
bool TVideoCatalogue::checkAllVideosSptp() {
  if (downloading) return false;
  const QString file = p.file();
  // Before the data root is known the catalogue has no place: it never
  // lands in the working folder, and the one fetch stays for later.
  if (QFileInfo(file).isRelative()) {
    mlog::info("Video-Info-File: no data folder yet");
    return false;
  }
  asked = true;
  const QString url = address();
  mlog::info("Download Video-Info-File: " + url);
  QDir().mkpath(QFileInfo(file).path());
  if (QFileInfo::exists(file)) mlog::info("Continue with Video-File");
  else mlog::info("Continue without Video-File");
  mlog::info("get Video-Info-File");
  THttpFetchOptions options;
  options.proxy = p.proxy ? p.proxy() : QString();
  // The lambda holds its own share of the flag, so the worker can poll it without going through
  // this object.
  options.stop = [closing = closing] { return closing->load(); };
  std::shared_ptr<IHttpFetch> http(p.http ? p.http() : nullptr);
  worker.reset();  // the download before has ended
  downloading = true;
  // The answer is queued rather than waited for: the thread ends on its
  // own, and whatever the answer's handling starts may join it.
  worker = std::make_unique<TWorkerThread>([this, http, url, options, token = std::weak_ptr<bool>(alive)] {
    QByteArray body;
    THttpFetchResult result;
    if (http) result = http->get(url, body, options);
    else result.error = "no HTTP client";
    // The token is tested when the queued call runs, not when it is queued: the object may go away
    // in between, and finished() would then work on a dead this.
    TMainThread::queue([this, result, body, token] {
      if (!token.expired()) finished(result, body);
    });
  });
  return true;
}

void TVideoCatalogue::finished(const THttpFetchResult& result, const QByteArray& body) {
  downloading = false;
  const QString url = address();
  QString problem;
  // The first test that fits names the problem. No status at all gives the client's error, 404
  // gives "HTTP 404", and a 200 whose transfer still failed gives the client's error again.
  if (!result.ok && result.status == 0) problem = result.error;
  else if (!IHttpFetch::isSuccess(result.status)) problem = "HTTP " + QString::number(result.status);
  else if (!result.ok) problem = result.error;
  else if (isWebPage(body)) problem = "a web page instead of the catalogue";
  if (problem.isEmpty()) {
    mlog::info("got Video-Info-File");
    // Written beside and renamed over the old catalogue.
    QSaveFile target(p.file());
    // A short write counts as a failure too. Without a successful commit() QSaveFile discards its
    // temporary file and the old catalogue stays as it was.
    if (!target.open(QIODevice::WriteOnly) || target.write(body) != body.size() || !target.commit())
      problem = target.errorString();
  }
  if (!problem.isEmpty()) {
    mlog::error("Can´t download file" + url + ": " + problem);
    return;
  }
  mlog::info("Downloaded Video-Info-File");
  if (p.downloaded) p.downloaded();
}

std::unique_ptr<TPlayList> TVideoCatalogue::readCatalogue() {
  const auto value = [](const std::function<QString()>& f) { return f ? f() : QString(); };
  TPlayList first;
  std::unique_ptr<TPlayList> rest =
      first.open(p.file(), value(p.appPath), value(p.dataRoot), value(p.externalDevice1),
                 value(p.externalDevice2), value(p.language));
  if (!first.readResult.isEmpty()) mlog::info("addVideoInfo: " + first.readResult);
  return rest;
}

bool TVideoCatalogue::fetchOnce() {
  if (asked) return false;
  return checkAllVideosSptp();
}

// True means that a catalogue file was there, even if it has no entry for this file; the entry is
// then left unchanged. The first match wins, and names are compared exactly, case included.
bool TVideoCatalogue::addVideoInfo(TPlayEntry& entry) {
  if (!QFileInfo::exists(p.file())) {
    fetchOnce();
    return false;
  }
  mlog::info("addVideoInfo: start");
  const std::unique_ptr<TPlayList> catalogue = readCatalogue();
  for (int i = 0; catalogue && i < catalogue->count(); ++i) {
    const TPlayEntry& known = *(*catalogue)[i];
    if (known.filename != entry.filename) continue;
    entry.info = known.info;
    entry.infoTrans = known.infoTrans.deepCopy();
    mlog::info("addVideoInfo: finished");
    return true;
  }
  mlog::info("addVideoInfo: finished²");
  return true;
}

bool TVideoCatalogue::addVideoInfoToAll(TPlayList& list) {
  if (!QFileInfo::exists(p.file())) {
    fetchOnce();
    return false;
  }
  if (list.count() == 0) return true;
  // Read once for the whole list; calling addVideoInfo() for each entry would parse the file every
  // time.
  const std::unique_ptr<TPlayList> catalogue = readCatalogue();
  for (int i = 0; catalogue && i < list.count(); ++i) {
    TPlayEntry& entry = *list[i];
    for (int k = 0; k < catalogue->count(); ++k)
      if ((*catalogue)[k]->filename == entry.filename) {
        entry.info = (*catalogue)[k]->info;
        break;
      }
  }
  return true;
}
