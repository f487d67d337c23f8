#pragma once
// Which workouts of a training plan a rider has done. Each rider follows at
// most one plan; its file is "RiderPlan_" + rider id + ".sprp" in the data
// root.

#include "foundation/date_time.h"
#include "foundation/format_settings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TRiderPlanDoneEntry {
public:
  QString exerciseCode;      // the key of the entry
  QString exerciseFilename;  // the key when the code is empty
  TDateTime doneAt = 0;
  qint32 planDuration = 0;   // seconds
  qint32 doneDuration = 0;   // seconds
};

using TRiderPlanDoneList = std::vector<std::unique_ptr<TRiderPlanDoneEntry>>;

class TRiderPlan {
public:
  QString riderID;
  QString plan;
  TDateTime activatedAt = 0;
  TDateTime lastUpdate = 0;  // last change of the done list
  TRiderPlanDoneList doneList;

  // Starts the plan now (the done list is left as it is).
  void createNewRiderPlan(const QString& riderId, const QString& plan);
  // Records a done workout, overwriting the entry of the same code (or, for
  // an empty code, of the same file).
  void addDoneExercise(const QString& exerciseCode, const QString& exerciseFilename,
                       int planDuration, int doneDuration, TDateTime doneAt);
  // Removes the last entry with this code.
  void removeDoneExercise(const QString& exerciseCode);
  // Failures are logged; the plan in memory stays as it is.
  void writeXML(const QString& filename, const TFormatSettings& myFormatSettings) const;
  void readXML(const QString& filename, const TFormatSettings& myFormatSettings);

  QStringList fileLines(const TFormatSettings& myFormatSettings) const;
};
