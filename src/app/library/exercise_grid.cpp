/*
 * Fills the workout grid's model from the library and refreshes parts of it in place afterwards.
 * The fill sorts the list first, so that row, list index and the grid code it writes are the same
 * number. The rows may be sorted later, which is why the picture refresh finds its entry through
 * the grid code, while a change of look goes by the colour and picture a row already carries. The
 * count is written over the plain name header, so it has to be set again after a refill.
 */
#include "app/library/exercise_grid.h"

#include "app/library/exercise_library.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "ui/grid_model.h"

namespace {

// Describes the entry, not the variant on show: an entry with audio and video gives "/C:4"
// whichever variant the row displays. Both are tested together first because each single test
// would match as well.
QString contentToken(const TDisplayExercise& entry) {
  if (entry.hasAudioEntry() && entry.hasVideoEntry()) return QStringLiteral("/C:4");
  if (entry.hasVideoEntry()) return QStringLiteral("/C:3");
  if (entry.hasAudioEntry()) return QStringLiteral("/C:2");
  return QStringLiteral("/C:1");
}

QString mediaPicture(const TDisplayExerciseBase& variant) {
  if (variant.containsAudio && variant.containsVideo) return QStringLiteral("ContentAudioVideo");
  if (variant.containsVideo) return QStringLiteral("ContentVideo");
  if (variant.containsAudio) return QStringLiteral("ContentAudio");
  return QStringLiteral("ContentExerciseOnly");
}

QString choosePicture(bool local) {
  return local ? QStringLiteral("Choose") : QStringLiteral("Download");
}

// A TExercise adds its suffix and then its planned date in brackets; another kind of variant fails
// the cast and keeps the bare name.
QString nameOf(const TDisplayExerciseBase& variant) {
  QString name = variant.name;
  if (const auto* local = dynamic_cast<const TExercise*>(&variant)) {
    name += local->nameSuffix;
    if (!local->plannedDate.isEmpty()) name += QStringLiteral(" (") + local->plannedDate + u')';
  }
  return name;
}

void writeHeader(TGridModel& grid) {
  // The position in this table is the column, so its order must follow TExerciseColumn up to
  // kColDiagram (7). kColChoose gets no header.
  const std::pair<int, const char*> headers[] = {
      {1019, "Name"}, {1020, "Group"}, {1290, "A/V"}, {1022, "Level"},
      {1023, "Type"}, {1024, "Duration"}, {1423, "TSS"}, {1026, "Diagram"}};
  for (int column = 0; column < 8; ++column)
    grid.setHeader(column, translation::get(headers[column].first,
                                            QLatin1String(headers[column].second)));
  grid.setHeader(kColContent, QStringLiteral("A/V"));
  grid.setHeader(kColCode, QStringLiteral("Code"));
  grid.setHeader(kColGridCode, QStringLiteral("FilenameExt"));
}

}  // namespace

bool TExerciseGrid::showSgExercises(TGridModel& grid, TExerciseLibrary& library,
                                    const TExerciseGridOptions& options) {
  TDisplayExerciseList& list = library.list();
  mlog::info("build grid for " + QString::number(list.count()) + " new exercises");
  grid.reset(list.count(), kExerciseColumns);
  writeHeader(grid);
  // Must come before the fill: the index is stored as grid code, and sorting the list later would
  // make the stored codes point at other entries.
  list.sort();
  const auto type = library.currContentType;
  const bool displayTSS = TStringUtils::isBike(options.activeRiderType) && options.activeRiderFTP >= 1;
  if (displayTSS) {
    mlog::info("Start NP/TSS-check");
    // Entry 0 is the free training, which the comparer sorts first.
    for (int i = 1; i < list.count(); ++i) {
      // Done before the fill, which reads np, durationNP and tss from the same variants.
      if (TDisplayExerciseBase* v = list[i]->getCurrentExerciseType(type, kForShow)) {
        v->calcNP(options.activeRiderFTP);
        v->calcTSS(options.activeRiderFTP);
      }
    }
    mlog::info("Finished NP/TSS-check");
  }
  for (int i = 0; i < list.count(); ++i) {
    const TDisplayExercise& entry = *list[i];
    const TDisplayExerciseBase* v = entry.getCurrentExerciseType(type, kForShow);
    // The row stays empty and without a grid code, so the picture refresh passes over it too.
    if (!v) continue;
    const bool local = TDisplayExercise::isLocal(v);
    grid.setCell(i, kColName, nameOf(*v));
    grid.setCell(i, kColGroup, v->group);
    grid.setPicture(i, kColMedia, mediaPicture(*v) + options.bitmapSuffix);
    grid.setCell(i, kColLevel, v->getExerciseLevelStrTrans());
    grid.setCell(i, kColType,
                 v->getExerciseTypeStrTrans() + (v->bpmErg ? QStringLiteral(" (♥)") : QString()));
    const int duration = v->np >= 1 ? v->durationNP : v->getDuration();
    grid.setCell(i, kColDuration, TStringUtils::getDurationStr(duration, false, false, false));
    if (v->tss > 0) grid.setCell(i, kColTSS, QString::number(v->tss));
    if (!entry.image.isEmpty()) grid.setPicture(i, kColDiagram, QStringLiteral("base64:") + entry.image);
    grid.setPicture(i, kColChoose, choosePicture(local));
    // For an entry with audio but no video this gives "/C:2P:X/" if the shown variant is local,
    // else "/C:2D:X/".
    grid.setCell(i, kColContent, contentToken(entry) + (local ? QStringLiteral("P:X/") : QStringLiteral("D:X/")));
    grid.setCell(i, kColCode, entry.code);
    grid.setCell(i, kColGridCode, QString::number(i));
    // The designer's rows count from 1 below the header: row 1 is odd.
    grid.setRowColour(i, i % 2 == 0 ? options.standardColour : options.alternateColour);
  }
  grid.setTextColour(options.fontColour);
  return displayTSS;
}

void TExerciseGrid::updateExerciseCount(TGridModel& grid) {
  // rowCount includes the hidden rows: 50 rows with 12 hidden are reported as 38 and 12.
  const int hidden = grid.hiddenCount();
  grid.setHeader(kColName, TExerciseLibrary::countHeader(grid.rowCount() - hidden, hidden));
}

void TExerciseGrid::updateExerciseChooseBitmaps(TGridModel& grid, const TExerciseLibrary& library) {
  const TDisplayExerciseList& list = library.list();
  // The rider may have sorted the rows: each names its entry by grid code.
  for (int row = 0; row < grid.rowCount(); ++row) {
    bool number = false;
    const int i = grid.cell(row, kColGridCode).toInt(&number);
    // An empty cell leaves number false; the range check covers a code beyond the end of the
    // current list.
    if (!number || i < 0 || i >= list.count()) continue;
    const TDisplayExerciseBase* v = list[i]->getCurrentExerciseType(library.currContentType, kForShow);
    if (v) grid.setPicture(row, kColChoose, choosePicture(TDisplayExercise::isLocal(v)));
  }
}

void TExerciseGrid::applyLook(TGridModel& grid, const TExerciseGridOptions& shown,
                              const TExerciseGridOptions& now) {
  for (int row = 0; row < grid.rowCount(); ++row) {
    // A sort moves the rows with their colours: each keeps its own kind.
    const QColor colour = grid.data(grid.index(row, kColName), Qt::BackgroundRole).value<QColor>();
    // A colour that differs from shown.alternateColour counts as standard, so shown must be the
    // options the grid was last filled or restyled with.
    grid.setRowColour(row, colour == shown.alternateColour ? now.alternateColour : now.standardColour);
    QString picture = grid.picture(row, kColMedia);
    if (picture.isEmpty()) continue;
    // If the old suffix stayed on, "ContentVideo_Dark" would become "ContentVideo_Dark_Dark", and
    // a change to the empty suffix would leave the dark picture in place.
    if (!shown.bitmapSuffix.isEmpty() && picture.endsWith(shown.bitmapSuffix))
      picture.chop(shown.bitmapSuffix.size());
    grid.setPicture(row, kColMedia, picture + now.bitmapSuffix);
  }
  grid.setTextColour(now.fontColour);
}
