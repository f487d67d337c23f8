#pragma once
// The storage clean-up's record of the files that workouts and playlists
// reference: per file the folders among the four places (program folder,
// data folder, external devices 1 and 2) that hold a copy, and how often it
// is referenced (negative: the file is missing and referenced that often).

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TFileUsage {
public:
  QString originalFilename;  // stored form with placeholders, native delimiters
  QString appPath;           // folder of the copy in the program folder; empty: none
  QString appPathRef;        // ... in the data folder
  QString externalDevice1;   // ... on external device 1
  QString externalDevice2;   // ... on external device 2
  QString foundIn;           // for a missing file: the workout or playlist naming it
  int useageCounter = 0;

  // The folders whose copies are surplus when the preferred place is
  // downloadDeviceM (0 program or data folder, 1 device 1, 2 device 2).
  QStringList getDuplicateDirs(int downloadDeviceM) const;
};

class TFileUsageList {
public:
  int count() const { return int(items_.size()); }
  TFileUsage& operator[](int index) const { return *items_[size_t(index)]; }

  // One reference to an existing file; the folders are the four places.
  void countEntry(const QString& originalFilename, const QString& appPath,
                  const QString& appPathRef, const QString& externalDevice1,
                  const QString& externalDevice2);
  // One reference to a missing file.
  void addNotExistingFile(const QString& originalFilename, const QString& foundIn);
  // Whether a file found on disk is a referenced one.
  bool isFileUsed(const QString& filename) const;
  // Keeps the clean-up candidates: missing files and files with copies in
  // two or more places.
  void removeNonDuplicates();
  // Ordinal by originalFilename.
  static bool Comparer(const TFileUsage& a, const TFileUsage& b);
  void sort();

private:
  TFileUsage* find(const QString& originalFilename) const;

  std::vector<std::unique_ptr<TFileUsage>> items_;
};
