#pragma once
// The shared result picture of a stored training: the workout diagram over
// the training chart with its zone pictures, the logo in the top right
// corner and, for a training with a GPS track, a band with the route map;
// then a title strip ("powered by" and the product's address) below. The
// picture is written as JPEG only when the rider agrees; the upload sends
// it by FTP (or HTTPS) to the results site under a random name, and the
// link to it opens in the desktop's browser. Main thread, except the
// upload itself, which the caller runs on a worker.

#include "platform/modules/net_module.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

struct TSharePictureParts {
  QImage diagram;                 // the ride page's workout diagram
  QImage chart;                   // the training chart
  std::optional<QImage> bpmZones;   // the heart-rate zone picture, when shown
  std::optional<QImage> wattZones;  // the power zone picture, when shown
  QImage logo;
};

class TSharePicture {
public:
  static constexpr quint32 kBackground = 0x0F272727;

  // The picture without the map band (the band is added by addMap).
  static QImage compose(TSharePictureParts parts);
  // The picture with room for the map below, the map scaled to its width.
  static QImage addMap(const QImage& picture, const QImage& map);
  // Fully transparent black pixels become opaque white; the rest stay.
  static QImage whitenTransparentPixels(const QImage& picture);
  // The title strip below the picture: the title at the bottom left, the
  // "powered by" line at the bottom right.
  static QImage addTitle(const QImage& picture, const QString& title, const QString& poweredBy);
  // The training file's picture name: ".sptt" -> ".jpeg".
  static QString pictureName(const QString& trainingFile);
};

struct TShareUploadTarget {
  QString address;   // "ftp://host:port/folder/" or "https://host/folder/"
  QString user;
  QString password;
  QString linkBase;  // the results site's address the link starts with
};

struct TShareUploadResult {
  bool ok = false;
  QString error;
  QString remoteName;  // "<guid>.jpeg"
  QString link;        // linkBase + "trainingResults/" + remoteName
};

class TShareUpload {
public:
  // Sends the file under a new random name. Blocking: run on a worker.
  // The password never reaches a log line. The transfer is the network
  // module's (net; the program's by default).
  static TShareUploadResult upload(const QString& localFile, const TShareUploadTarget& target,
                                   TNetModuleAccess& net = TNetModuleAccess::program());
};
