#pragma once
// Bitmaps from Base64 texts (workout pictures, stored images) and screenshots
// of widgets into image files or Base64 texts. Main thread only.

#include <QImage>
#include <QPixmap>
#include <QString>

#include <optional>

class QWidget;

class TBitmapUtils {
public:
  TBitmapUtils() = delete;

  // nullopt for an empty text or bytes no image codec reads. Line breaks and
  // blanks in the text are skipped; any other character outside standard
  // Base64 raises EConvertError.
  static std::optional<QImage> base64ToBitmap(const QString& base64);
  // The same as a pixmap, for grids, buttons and icons.
  static std::optional<QPixmap> base64ToFNCBitmap(const QString& base64);

  // Saves a screenshot of control to filename, the format following the
  // file's extension. When maxWidth is above 0 and below the screenshot's
  // width, a thumbnail maxWidth wide (height in proportion) is saved instead.
  // Raises EFileError when the file cannot be written.
  static void takeScreenshot(const QString& filename, QWidget* control, double maxWidth);
  // takeScreenshot, then the file's bytes as Base64 in one line; with
  // writeFile the text is also written to filename + ".txt". The image file
  // is deleted afterwards, the ".txt" stays.
  static QString takeScreenshotToBase64(const QString& filename, QWidget* control, bool writeFile,
                                        double maxWidth);
  // The file's bytes as Base64 in one line; then the file is deleted.
  // Raises EFileError when it cannot be read.
  static QString getBase64(const QString& filename);
};
