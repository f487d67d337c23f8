#pragma once
// The download list for the media files a workout's playlists name but the
// disk lacks (the answer "Download this file(s)" to the start check's
// question). The stored names come from downloaded workouts and playlists:
// each is resolved against the folder its placeholder stands for and kept
// only when it stays inside that folder; the remote address is the content
// host plus the same relative path, each segment percent-encoded.

#include <QString>
#include <QStringList>

#include <vector>

// One file to download.
struct TNecessaryFile {
  QString filename;          // where it is written
  QString ftpFilename;       // where it is fetched
  QString originalFilename;  // the stored name it stands for
  QString lastUpdate;        // when the entry was made
  qint64 filesize = -1;      // unknown
  double duration = -1;      // unknown
};
using TNecessaryFileList = std::vector<TNecessaryFile>;

struct TDownloadTarget {
  QString appPath;      // "{appPath}\"
  QString appPathRef;   // "{programData}\", "{programDataPath}\" on the program data folder
  QString externalDevice1, externalDevice2;
  // Where downloads go: 0 the program data folder, 1 and 2 the external ones.
  int downloadDeviceM = 0;
  // The content host's address, ending with "/".
  QString baseAddress;
};

// The entries for stored names in their order; a name without a known
// placeholder, with an absolute or ".." part, or resolving outside its
// folder is left out with an error line.
TNecessaryFileList necessaryFilesFor(const QStringList& storedNames, const TDownloadTarget& target,
                                     const QString& lastUpdate);
