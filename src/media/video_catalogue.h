#pragma once
// The video catalogue "AllVideos.sptp" of the content host: the info texts
// (and their translations) of the free videos, copied into playlist entries
// of the same file. A missing catalogue is fetched once however often it is
// asked for; only a good answer (2xx, no web page) replaces the stored file,
// atomically. The download runs asynchronously on the main thread's event
// loop; its end is reported there.

#include "media/play_list.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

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
};

class TVideoCatalogue : public QObject {
public:
  static inline const QString kPath = QStringLiteral("downloads/exercises/freeVideo/AllVideos.sptp");

  explicit TVideoCatalogue(TVideoCataloguePorts ports);
  ~TVideoCatalogue() override;

  // Starts the download unless one runs; false when one ran already.
  bool checkAllVideosSptp();
  bool running() const { return reply != nullptr; }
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
  void finished();

  TVideoCataloguePorts p;
  QNetworkAccessManager* manager = nullptr;
  QNetworkReply* reply = nullptr;
  bool asked = false;
};
