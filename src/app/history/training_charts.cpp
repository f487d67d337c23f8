/*
 * Draws the chart and the zone pictures of one training from a deep copy and returns them with
 * their legends; a separate picture carries the hint for an empty display. The memory of the spare
 * pictures travels through prepare into the result, and blank draws into it again when it is free
 * and large enough. Whether zones are shown is settled first, since that sets the chart's width
 * and whether the grid height has to be shared out between zone pictures by their row counts.
 */
#include "app/history/training_charts.h"

#include "app/history/ftp_test_result.h"
#include "app/history/zone_picture.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/training/training.h"

#include <QPainter>

namespace {

// Qt calls this when the last QImage using the pixels is gone. Deleting the pointer gives up that
// picture's share, which lowers the count tested in blank.
void releaseMemory(void* hold) { delete static_cast<std::shared_ptr<QImage>*>(hold); }

// A cleared picture of the size, drawn in memory that outlives the picture
// for the next one. The last picture (spare) goes first: where nobody else
// holds it, its memory is free again and is taken when large enough (a
// window made smaller); otherwise new memory is, as large as the picture.
QImage blank(int width, int height, QImage&& spare, std::shared_ptr<QImage>& memory) {
  constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
  const QSize size(std::max(1, width), std::max(1, height));
  // Has to come before the count is tested: the last picture holds a share of its own, so the
  // count would stay at two and its memory would not be taken again.
  spare = QImage();
  // Four bytes per pixel, packed to this picture's own width. A 600 by 400 picture needs 2400 *
  // 400 = 960000 bytes and so fits into memory made for 900 by 400.
  const qsizetype line = qsizetype(size.width()) * 4;
  // A count of one means that only the caller's pointer is left. A copy of the picture held
  // elsewhere keeps the count higher, and new memory is then taken instead of painting over what
  // is still shown.
  if (!memory || memory.use_count() > 1 || memory->sizeInBytes() < line * size.height())
    memory = std::make_shared<QImage>(size, kFormat);
  // The picture keeps the memory alive while it is shown or held.
  QImage image(memory->bits(), size.width(), size.height(), line, kFormat, releaseMemory,
               new std::shared_ptr<QImage>(memory));
  // Memory taken again still holds the old picture, and new memory holds undefined pixels.
  image.fill(Qt::transparent);
  return image;
}

}  // namespace

TTrainingPictures TTrainingCharts::prepare(const TTraining& training, const TChartOptions& options,
                                           const TTrainingPicturesSize& size,
                                           TTrainingPictures spare) {
  TTrainingPictures pictures;
  // All three memories move over before any early return, so those of zone pictures not drawn this
  // time stay available to a later call.
  pictures.chartMemory = std::move(spare.chartMemory);
  pictures.bpmMemory = std::move(spare.bpmMemory);
  pictures.wattMemory = std::move(spare.wattMemory);
  const std::unique_ptr<TTraining> copy = training.deepCopy();
  pictures.available = TTrainingChart::available(*copy, options.compressed);
  TFtpTestResult ftp;
  // Only the power legend uses the estimate; after an exception ftp keeps its default value.
  try {
    ftp = TFtpTestEstimate::of(*copy);
  } catch (const std::exception& e) {
    // The pictures are drawn without the estimate; the store chain reports it.
    mlog::error("displayTrainingLevelRect(4): " + QString::fromUtf8(e.what()));
  }
  const bool withZones = copy->targetBPMLevelCounterList || copy->targetWattLevelCounterList;
  const bool zonesShown = !options.compressed && !size.hideZones && withZones;
  if (options.compressed) {
    pictures.chart = blank(size.compressedWidth, size.compressedHeight, std::move(spare.chart),
                           pictures.chartMemory);
  } else if (zonesShown) {
    // Works on the copy, which is why the training itself can be const here.
    copy->fillActualSeconds();
    pictures.chart = blank(size.chartWidth, size.gridHeight, std::move(spare.chart), pictures.chartMemory);
  } else {
    pictures.chart =
        blank(size.chartWidthAlone, size.gridHeight, std::move(spare.chart), pictures.chartMemory);
  }
  TTrainingChart::draw(pictures.chart, *copy, options);
  if (!zonesShown) return pictures;

  const TLevelCounterList* bpm = copy->targetBPMLevelCounterList.get();
  const TLevelCounterList* watt = copy->targetWattLevelCounterList.get();
  const int rowsB = bpm ? TZonePicture::rowsShown(*bpm) : 0;
  const int rowsW = watt ? TZonePicture::rowsShown(*watt) : 0;
  // Also keeps the division below from a zero divisor.
  if (rowsB + rowsW <= 0) return pictures;
  const int gap = bpm && watt ? 3 : 0;
  // Both pictures get the same row height. With a grid of 400, 5 heart-rate and 7 power rows, it
  // is 397 / 12 = 33.08, giving heights of 165 and 231. The power picture is placed from the
  // bottom at 400 - 231 = 169, so pixels lost in rounding down widen the gap.
  const double perRow = double(size.gridHeight - gap) / (rowsB + rowsW);
  const bool run = copy->sportType == QLatin1String("Run");
  if (bpm && rowsB > 0) {
    pictures.bpmZones = blank(300, int(perRow * rowsB), std::move(spare.bpmZones), pictures.bpmMemory);
    TZonePicture::draw(pictures.bpmZones, *bpm, TZoneKind::heartRate, options.look,
                       size.legFontSize, size.nextFontSize);
    pictures.bpmInfo = TZonePicture::fitLegend(
        TZonePicture::legend(*bpm, rowsB, TZoneKind::heartRate, copy->maxBPM, -1),
        size.infoLabelWidth, size.infoFontSize);
  }
  if (watt && rowsW > 0) {
    const TZoneKind kind = run ? TZoneKind::pace : TZoneKind::power;
    pictures.wattZones = blank(300, int(perRow * rowsW), std::move(spare.wattZones), pictures.wattMemory);
    pictures.wattTop = size.gridHeight - pictures.wattZones.height();
    TZonePicture::draw(pictures.wattZones, *watt, kind, options.look, size.legFontSize,
                       size.nextFontSize);
    pictures.wattInfo = TZonePicture::fitLegend(
        TZonePicture::legend(*watt, rowsW, kind, copy->ftp, ftp.estimate), size.infoLabelWidth,
        size.infoFontSize);
  }
  return pictures;
}

QImage TTrainingCharts::emptyState(int width, int height) {
  // A QImage with a zero side is null and cannot be painted on, hence at least one pixel each way.
  QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0xFF272727u));
  QPainter painter(&image);
  QFont font = painter.font();
  font.setPixelSize(20);
  painter.setFont(font);
  painter.setPen(Qt::white);
  const QString text = translation::get(
      2255,
      "This dialog is to display your training results: Currently there is nor a processed "
      "training neither a workout to start opened and so this display is empty, please open a "
      "processed training on startpage with \"Open Training\" or open a workout to start (green "
      "buttons).");
  painter.drawText(QRectF(5, 0, std::max(0, width - 10), height),
                   Qt::AlignCenter | Qt::TextWordWrap, text);
  return image;
}
