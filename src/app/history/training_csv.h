#pragma once
// The laps grid as a comma-separated file for spreadsheet programs: a
// header block (rider, workout, distance, energy, normalised power, best
// powers), then the totals and one row per lap with formulas for percent of
// FTP, percent of maximum heart rate and watts per kilogram. With both
// riders' trainings the other rider's block stands beside it (column I
// empty) and column S compares their power.
//
// Row numbers in formulas count the line after "sep=," as row 1: spreadsheet
// programs read that first line as the separator, not as a row.
//
// Texts the rider typed (names) are quoted with their quotes doubled, and
// one starting with "=", "+", "-" or "@" gets a leading "'", so a
// spreadsheet never runs it as a formula.

#include <QDate>
#include <QString>
#include <QStringList>

class ITrainingDeviceList;
class TRider;
class TTraining;

// The columns of one block.
struct TCsvBlock {
  QString np, power, weight, ftp, heartRate, maxBpm;  // column letters; cells with row 1
  static TCsvBlock first() { return {"B", "C", "D1", "F1", "F", "H1"}; }
  static TCsvBlock second() { return {"K", "L", "M1", "O1", "O", "Q1"}; }
};

class TTrainingCsv {
public:
  TTrainingCsv() = delete;

  // A training's block: rows 1 to 13 and one row per lap. rider: the
  // training's rider (null: unknown, its id is written and no weight).
  static QStringList trainingCSVLines(TTraining& training, const TRider* rider,
                                      const ITrainingDeviceList* devices, const TCsvBlock& block);
  // The whole file: "sep=," then the first block, with the other rider's
  // block beside it when given (the shorter one filled with empty rows).
  static QStringList fileLines(const QStringList& first, const QStringList* second);
  // A text cell: quoted, quotes doubled, formula starts defused.
  static QString textCell(const QString& text);
  // The name proposed for the export: the training file's name with
  // ".csv"; a rider's training not stored yet: its workout file's name with
  // "_" and the date; without workout file "TrainingRider<n>_" and the date.
  static QString proposedName(const QString& trainingFile, bool stored,
                              const QString& workoutFile, int riderIndex, const QDate& today);
};
