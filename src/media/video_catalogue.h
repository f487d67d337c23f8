#pragma once
// The video catalogue "AllVideos.sptp" of the content host: the info texts
// (and their translations) of the free videos, copied into playlist entries
// of the same file. A missing catalogue is fetched once however often it is
// asked for; only a good answer (2xx, no web page) replaces the stored file,
// atomically. The download runs on a worker thread through the HTTP client
// the ports make (the program's goes through the network module); its end
// is reported on the main thread.

#include "media/play_list.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class IHttpFetch;
class TWorkerThread;
struct THttpFetchResult;

struct TVideoCataloguePorts {
  // The content host's base address ending in "/" (the chosen download
  // server or the default host).
  std::function<QString()> baseAddress;
  // Where the catalogue is kept: data root + downloads/exercises/freeVideo/AllVideos.sptp.
  std::function<QString()> file;
  // What the playlist reader needs to resolve the catalogue's file names.
  std::function<QString()> appPath, dataRoot, externalDevice1, externalDevice2, language;
  // A new catalogue was stored (the lists may be annotated now).
  std::function<void()> downloaded;
  // The client of one download, and the proxy it goes through ("host:port";
  // empty: none).
  std::function<std::unique_ptr<IHttpFetch>()> http;
  std::function<QString()> proxy;
};

class TVideoCatalogue {
public:
  static inline const QString kPath = QStringLiteral("downloads/exercises/freeVideo/AllVideos.sptp");

  explicit TVideoCatalogue(TVideoCataloguePorts ports);
  // Waits for a running download; its answer is dropped.
  ~TVideoCatalogue();

  // Starts the download unless one runs; false when one ran already.
  bool checkAllVideosSptp();
  bool running() const { return downloading; }
  QString address() const;

  // The entry's info text and translations from the catalogue; a missing
  // catalogue is fetched instead (false then), once in a run: a host that
  // failed is not asked again for every entry.
  bool addVideoInfo(TPlayEntry& entry);
  // Every entry's info text (no translations).
  bool addVideoInfoToAll(TPlayList& list);

  // Whether an answer's body is a web page instead of a playlist.
  static bool isWebPage(const QByteArray& body);

private:
  std::unique_ptr<TPlayList> readCatalogue();
  bool fetchOnce();
  void finished(const THttpFetchResult& result, const QByteArray& body);

  TVideoCataloguePorts p;
  std::unique_ptr<TWorkerThread> worker;
  bool downloading = false;
  // Cleared first at the end: an answer handed over later is dropped.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // Set when the catalogue goes away: its download stops.
  std::shared_ptr<std::atomic<bool>> closing = std::make_shared<std::atomic<bool>>(false);
  bool asked = false;
};
