/*
 * Derives the name of a file beside a training from the training's own name.
 */
#include "online/platforms/platform_run.h"

QString platformTrainingFile(const QString& filename, const QString& extension) {
  QString name = filename;
  // The last match counts: "a.sptt.sptt" with ".fit" becomes "a.sptt.fit".
  const qsizetype at = name.lastIndexOf(".sptt", -1, Qt::CaseInsensitive);
  if (at < 0) return {};
  return name.replace(at, 5, extension);
}
