#pragma once
// A workout written for other training software: a ZWO workout (XML) when
// its targets are relative to FTP, otherwise an ERG course (text in watts).
// Widget-free; the info panel's export button names and stores the file.

#include <QString>
#include <QStringList>

class TExercise;

class TExerciseExport {
public:
  // exerciseExportLines: the lines of the export file. An ERG file's first
  // line is "[COURSE HEADER]".
  static QStringList exerciseExportLines(const TExercise& exercise);
  static QStringList zwoLines(const TExercise& exercise);
  static QStringList ergLines(const TExercise& exercise);
  static bool isErg(const QStringList& lines);
  // The proposed export name: the workout file's name without its folder,
  // ".sptx" replaced by ".erg" or ".zwo".
  static QString exportName(const TExercise& exercise, bool erg);
};
