/*
 * Builds the picture in separate steps that share no state: compose stacks the parts, addMap and
 * addTitle each return a taller copy. Sizes are matched by scaling to a common width, with 5
 * pixels between the bands. The upload is independent of the drawing: it takes a finished local
 * file, sends it through the network module and forms the link after success.
 */
#include "app/history/share_picture.h"

#include "foundation/mlog.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QUuid>


#include <cmath>

namespace {

// Scales in both directions despite the name: a 400 x 100 image asked for width 800 becomes 800 x
// 200. Null images and those already at the width come back unchanged, and the width test also
// keeps the division from meeting zero.
QImage shrunkToWidth(const QImage& image, int width) {
  if (image.isNull() || image.width() == width || image.width() <= 0) return image;
  const int height = int(std::lround(double(image.height()) * width / image.width()));
  return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A text as a picture: bold, 20 px, red-blue-alpha FF0000FF on nothing.
QImage sharedTextPhoto(const QString& text) {
  QFont font;
  font.setBold(true);
  font.setPixelSize(20);
  const QFontMetrics metrics(font);
  QImage photo(std::max(1, metrics.horizontalAdvance(text) + 4), 24, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels. Filling with 0 also gives the exact value
  // whitenTransparentPixels turns white.
  photo.fill(0);
  QPainter painter(&photo);
  painter.setFont(font);
  // fromRgba reads alpha, red, green, blue, so the text is opaque blue.
  painter.setPen(QColor::fromRgba(0xFF0000FF));
  painter.drawText(photo.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
  return photo;
}

}  // namespace

// The parts come by value because their images are rescaled in place through the references below.
QImage TSharePicture::compose(TSharePictureParts parts) {
  QImage& diagram = parts.diagram;
  QImage& chart = parts.chart;
  if (parts.bpmZones || parts.wattZones) {
    // One width stands for both zone pictures, the heart-rate one first, since they share a column
    // to the right of the chart.
    const int zonesWidth = parts.bpmZones ? parts.bpmZones->width() : parts.wattZones->width();
    // With a chart of 775 and zones of 220, c is 1000. A diagram 1200 wide shrinks to 1000; one
    // 600 wide stays, and the lower row shrinks to 465 and 132.
    const int c = chart.width() + zonesWidth + 5;
    if (c < diagram.width()) {
      diagram = shrunkToWidth(diagram, c);
    } else if (c > 0) {
      const auto fit = [&](QImage& image) {
        image = shrunkToWidth(image, int(std::lround(double(image.width()) / c * diagram.width())));
      };
      fit(chart);
      if (parts.bpmZones) fit(*parts.bpmZones);
      if (parts.wattZones) fit(*parts.wattZones);
    }
  } else if (diagram.width() > chart.width()) {
    diagram = shrunkToWidth(diagram, chart.width());
  } else {
    chart = shrunkToWidth(chart, diagram.width());
  }
  // The size is taken after the scaling above, so the diagram's final width sets the picture's
  // width.
  QImage picture(diagram.width(), diagram.height() + chart.height() + 5, QImage::Format_ARGB32);
  picture.fill(QColor::fromRgba(kBackground));
  QPainter painter(&picture);
  painter.drawImage(0, 0, diagram);
  painter.drawImage(0, diagram.height() + 5, chart);
  if (parts.bpmZones) painter.drawImage(chart.width(), diagram.height() + 5, *parts.bpmZones);
  // The power zones sit flush with the chart's bottom, the heart-rate zones with its top. With a
  // diagram 300 high, a chart of 400 and zones of 150, y is 555 and the zones end at the picture's
  // height of 705.
  if (parts.wattZones)
    painter.drawImage(chart.width(), diagram.height() + chart.height() - parts.wattZones->height() + 5,
                      *parts.wattZones);
  // The logo is stretched to 162 x 42 whatever its own size, 2 pixels from the top and right
  // edges.
  if (!parts.logo.isNull())
    painter.drawImage(QRect(diagram.width() - 164, 2, 162, 42), parts.logo);
  return picture;
}

QImage TSharePicture::addMap(const QImage& picture, const QImage& map) {
  if (map.isNull() || map.width() <= 0) return picture;
  const QImage band = shrunkToWidth(map, picture.width());
  QImage out(picture.width(), picture.height() + band.height() + 5, QImage::Format_ARGB32);
  out.fill(QColor::fromRgba(kBackground));
  QPainter painter(&out);
  painter.drawImage(0, 0, picture);
  // Placed from the bottom, which leaves the 5 extra pixels as a gap under the picture.
  painter.drawImage(0, out.height() - band.height(), band);
  return out;
}

QImage TSharePicture::whitenTransparentPixels(const QImage& picture) {
  // ARGB32 stores a pixel as one 32-bit QRgb, which the cast of the scan line relies on. The
  // comparison is with exactly 0, so the faint kBackground stays.
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if (line[x] == 0) line[x] = 0xFFFFFFFF;
  }
  return out;
}

QImage TSharePicture::addTitle(const QImage& picture, const QString& title, const QString& poweredBy) {
  mlog::info("Add title to ShareScreenshot");
  QImage left = whitenTransparentPixels(sharedTextPhoto(title));
  QImage right = whitenTransparentPixels(sharedTextPhoto(poweredBy));
  const int both = left.width() + right.width() + 10;
  // Both texts shrink by one factor when they do not fit side by side. For widths 500 and 290 the
  // need is 800; a picture of 600 gives 375 and 217. Cutting off the fraction keeps the sum within
  // the picture, and the minimum of 1 avoids an empty image.
  if (picture.width() < both) {
    const double factor = double(picture.width()) / both;
    left = shrunkToWidth(left, std::max(1, int(left.width() * factor)));
    right = shrunkToWidth(right, std::max(1, int(right.width() * factor)));
  }
  QImage out(picture.width(), picture.height() + left.height() + 3, QImage::Format_ARGB32);
  out.fill(0xFFFFFFFF);
  QPainter painter(&out);
  painter.drawImage(0, 0, picture);
  painter.drawImage(0, out.height() - left.height(), left);
  painter.drawImage(out.width() - right.width(), out.height() - right.height(), right);
  return out;
}

QString TSharePicture::pictureName(const QString& trainingFile) {
  QString name = trainingFile;
  // The match is case-sensitive, and a name without ".sptt" comes back unchanged.
  name.replace(".sptt", ".jpeg");
  return name;
}

TShareUploadResult TShareUpload::upload(const QString& localFile, const TShareUploadTarget& target,
                                        TNetModuleAccess& net) {
  TShareUploadResult result;
  result.remoteName = QUuid::createUuid().toString(QUuid::WithoutBraces) + ".jpeg";
  mlog::info("Upload shareScreenshot to FTP");
  // Tests that the file can be read before any transfer starts; the handle closes when the if
  // statement ends.
  if (QFile source(localFile); !source.open(QIODevice::ReadOnly)) {
    result.error = "cannot read " + localFile;
    return result;
  }
  QString base = target.address;
  if (!base.endsWith('/')) base += '/';
  const TFileUploadResult sent =
      uploadFileThroughModule({localFile, base + result.remoteName, target.user, target.password}, net);
  const long status = sent.status;
  // The prefix covers https as well. A completed HTTP transfer can still carry a refusal such as
  // 404, so its status is checked too, while for FTP sent.ok alone decides.
  const bool http = target.address.startsWith("http", Qt::CaseInsensitive);
  if (!sent.ok || (http && status >= 400)) {
    result.error = !sent.ok ? sent.error : QString("HTTP %1").arg(status);
    // The address may carry the user; the password is never in it.
    mlog::error("shareSocial not possible: " + result.error);
    return result;
  }
  result.ok = true;
  result.link = target.linkBase + (target.linkBase.endsWith('/') ? "" : "/") + "trainingResults/" +
                result.remoteName;
  return result;
}
