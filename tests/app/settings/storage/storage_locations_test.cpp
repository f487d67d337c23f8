// The location grid: normalising a chosen folder, setting and clearing the
// alternative paths with their marks, refusing nested paths, the drive
// search and the column widths.

#include "app/settings/storage/storage_locations.h"
#include "app/settings/storage/volume_provider.h"

#include "qt_print.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives the location grid through its click handlers and checks the settings, the cells and the
// folders that result. The fixture plays the application around it: the folder dialog returns
// answer, errors are collected, and marks and rereads record the callbacks. Clicks take the column
// first and then the row, with the header as row 0, while cell and pic take the row first. Tests
// that write paths into the settings by hand call tiStorageClick before they look at cells, since
// that rebuilds the grid.
class StorageLocations : public ::testing::Test {
protected:
  StorageLocations() {
    base = dir.path() + "/";
    for (const char* f : {"install", "data/Spindora", "mnt/f", "mnt/g"}) QDir().mkpath(base + f);
    TStorageLocationPorts p;
    p.configSaveEnabled = [this](int bit) { marks |= bit; };
    p.selectFolder = [this](const QString&, const QString&) { return answer; };
    p.showError = [this](const QString& text) { errors << text; };
    p.rereadLibrary = [this] { ++rereads; };
    p.setUpdateExerciseList = [this] { updateList = true; };
    // The tests change storage and volumes after this call and the object sees the changes, so
    // both must outlive it. Being declared above locations, they are destroyed after it.
    locations = std::make_unique<TStorageLocations>(storage, base + "install/",
                                                    base + "data/Spindora/", volumes, p);
    volumes.volumes = {{"/", "ext4", true, false, 10}, {base + "mnt/f", "vfat", true, false, 20},
                       {base + "mnt/g", "vfat", true, false, 30}};
    locations->tiStorageClick();
  }
  // The grid stores its first location as row 0, while the tests count the header as row 0 as the
  // clicks do, hence the minus one.
  QString pic(int row, int column) const { return locations->grid.picture(row - 1, column); }
  QString cell(int row, int column) const { return locations->grid.cell(row - 1, column); }

  QTemporaryDir dir;
  QString base;
  TStorageStartSettings storage;
  TFakeVolumeProvider volumes;
  std::unique_ptr<TStorageLocations> locations;
  QString answer;
  QStringList errors;
  int marks = 0;
  int rereads = 0;
  bool updateList = false;
};

TEST_F(StorageLocations, ChosenFolderIsNormalisedAndSet) {
  answer = base + "mnt/f";
  // Column 3 opens the folder dialog and row 2 is the first alternative path; column 2 is the one
  // that clears a path.
  locations->sgStorageCellClick(3, 2);
  // A chosen folder outside any Spindora folder gets one appended and created, so mnt/f becomes
  // mnt/f/Spindora/. A choice already below one, as mnt/g/Spindora/Media further down, gets just
  // its closing slash.
  EXPECT_EQ(storage.externalDevice1, base + "mnt/f/Spindora/");
  EXPECT_TRUE(QDir(base + "mnt/f/Spindora").exists());
  EXPECT_EQ(cell(2, 1), storage.externalDevice1);
  EXPECT_EQ(pic(2, 2), "Delete4");
  EXPECT_EQ(pic(2, 8), "Unchecked");
  EXPECT_EQ(cell(2, 5), "20 Bytes");
  EXPECT_EQ(marks, 1);

  QDir().mkpath(base + "mnt/g/Spindora/Media");
  answer = base + "mnt/g/Spindora/Media";
  locations->sgStorageCellClick(3, 3);
  EXPECT_EQ(storage.externalDevice2, base + "mnt/g/Spindora/Media/");
  // With both alternative paths taken there is nothing left to search for; clearing one enables
  // the search again.
  EXPECT_FALSE(locations->searchEnabled);
  // Links: every location names the other two.
  EXPECT_EQ(cell(1, 6), "Alt-Path 1");
  EXPECT_EQ(cell(1, 7), "Alt-Path 2");
  EXPECT_EQ(cell(3, 7), "Alt-Path 1");

  // A cancelled dialog changes nothing.
  answer.clear();
  locations->sgStorageCellClick(3, 3);
  EXPECT_EQ(storage.externalDevice2, base + "mnt/g/Spindora/Media/");
}

TEST_F(StorageLocations, ClearingAPathMovesItsMarksToTheStandardPath) {
  storage.externalDevice1 = base + "mnt/f/Spindora/";
  storage.externalDevice2 = base + "mnt/g/Spindora/";
  // The settings hold a device number and 0 is the standard path, so the ticked row is the number
  // plus one: 2 here ticks column 9 in row 3.
  storage.downloadDeviceM = 2;
  storage.downloadDeviceE = 1;
  locations->tiStorageClick();
  EXPECT_FALSE(locations->searchEnabled);
  EXPECT_EQ(pic(3, 9), "Checked");
  EXPECT_EQ(pic(1, 9), "Unchecked");
  // The fixture creates mnt/f but not the Spindora folder in it, so this configured path does not
  // exist.
  EXPECT_EQ(cell(2, 4), "not found");

  locations->sgStorageCellClick(2, 3);
  EXPECT_TRUE(storage.externalDevice2.isEmpty());
  EXPECT_TRUE(locations->searchEnabled);
  // The cleared path was device 2, so the mark that named it falls back to 0. The other mark names
  // device 1, which is still set, and stays.
  EXPECT_EQ(storage.downloadDeviceM, 0);
  EXPECT_EQ(storage.downloadDeviceE, 1);
  EXPECT_EQ(pic(1, 9), "Checked");
  EXPECT_TRUE(pic(3, 9).isEmpty());
  EXPECT_TRUE(cell(3, 4).isEmpty());
  EXPECT_TRUE(cell(1, 7).isEmpty());

  // Column 8 on a row without folder, and on row 0, change nothing.
  marks = 0;
  locations->sgStorageCellClick(8, 3);
  locations->sgStorageCellClick(8, 0);
  EXPECT_EQ(storage.downloadDeviceE, 1);
  EXPECT_EQ(marks, 0);
  locations->sgStorageCellClick(8, 1);
  EXPECT_EQ(storage.downloadDeviceE, 0);
  EXPECT_EQ(pic(1, 8), "Checked");
  EXPECT_EQ(pic(2, 8), "Unchecked");
  EXPECT_TRUE(updateList);
  EXPECT_EQ(marks, 1);
}

TEST_F(StorageLocations, NestedEqualOrOverlappingPathsAreRefused) {
  storage.externalDevice1 = base + "mnt/f/Spindora/";
  locations->tiStorageClick();
  // Nesting is refused in both directions: data/Spindora/sub/Spindora/ lies in the data folder,
  // while data/ and mnt/ contain a location already in use. The install folder is covered too.
  const QString refused[] = {base + "data/Spindora/", base + "data/Spindora/sub/Spindora/",
                             base + "data/", base + "install/Spindora/",
                             base + "mnt/f/Spindora/", base + "mnt/f/Spindora/x/spindora/",
                             base + "mnt/"};
  for (const QString& folder : refused) {
    SCOPED_TRACE(folder.toStdString());
    errors.clear();
    // The row is the grid's, so 3 stands for externalDevice2.
    locations->setExternalStoragePath(true, 3, folder);
    EXPECT_TRUE(storage.externalDevice2.isEmpty());
    EXPECT_EQ(errors.size(), 1);
  }
  locations->setExternalStoragePath(true, 3, base + "mnt/g/Spindora/");
  EXPECT_EQ(storage.externalDevice2, base + "mnt/g/Spindora/");
}

TEST_F(StorageLocations, DriveSearch) {
  // Nothing there: error 2202, no change.
  locations->btStorageSearchClick();
  // The volumes are listed at this point, but neither mnt/f nor mnt/g has a Spindora folder yet,
  // and a drive alone is no hit.
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("I can´t find another USB-Stick"));
  EXPECT_EQ(locations->lStorage, "Won't found any new paths");

  QDir().mkpath(base + "mnt/f/Spindora");
  QDir().mkpath(base + "mnt/g/Spindora");
  locations->btStorageSearchClick();
  // Device 2 skips the folder device 1 took.
  EXPECT_EQ(storage.externalDevice1, base + "mnt/f/Spindora/");
  EXPECT_EQ(storage.externalDevice2, base + "mnt/g/Spindora/");
  EXPECT_EQ(locations->lStorage, "Found 2 new paths");
  // Two paths were found in one search, yet the library is read again just once.
  EXPECT_EQ(rereads, 1);

  // A candidate inside the data folder is never taken.
  locations->sgStorageCellClick(2, 3);
  volumes.volumes = {{base + "data", "ext4", true, false, 1}};
  // Device 2 was cleared first so that it is free to be filled. The one volume left, base/data,
  // does have a Spindora folder, but that is the data folder itself, so the search must return
  // false.
  EXPECT_FALSE(locations->searchExternalStorage(2));
}

TEST_F(StorageLocations, ColumnSevenHiddenWithoutPathTwo) {
  const QVector<int> fitted(10, 50);
  QVector<int> w = locations->columnWidths(fitted, 2000);
  EXPECT_EQ(w[7], 0);
  EXPECT_EQ(w[2], 0);
  storage.externalDevice2 = base + "mnt/g/Spindora/";
  w = locations->columnWidths(fitted, 700);
  EXPECT_EQ(w[7], 125);
  EXPECT_EQ(w[2], 45);
  // Column 1 takes its fitted width plus 5 where there is room, here 50 + 5 = 55, so anything
  // below 55 means it has shrunk.
  EXPECT_LT(w[1], 55);  // too narrow: column 1 gives way
}

// Too narrow: column 1 gives way only down to the floor it is given (or its
// own fit when that is smaller); where everything fits the floor changes nothing.
TEST_F(StorageLocations, DirectoryGivesWayOnlyDownToItsFloor) {
  QVector<int> fitted(10, 50);
  fitted[1] = 300;
  storage.externalDevice2 = base + "mnt/g/Spindora/";
  const QVector<int> wide = locations->columnWidths(fitted, 2000);
  EXPECT_EQ(locations->columnWidths(fitted, 2000, 1.0, 120), wide);
  // At 700 the fitted 300 has no room, so the column shrinks and stops at the floor of 120.
  EXPECT_EQ(locations->columnWidths(fitted, 700, 1.0, 120)[1], 120);
  fitted[1] = 60;
  // The column needs 60 + 5 = 65, which is below the floor. The floor limits shrinking and must
  // not widen a column, so 65 stays.
  EXPECT_EQ(locations->columnWidths(fitted, 700, 1.0, 120)[1], 65);
  // The fixed widths grow with the zoom.
  const QVector<int> zoomed = locations->columnWidths(fitted, 700, 1.5, 120);
  // 68 and 188 are 45 and 125 times 1.5, which gives 67.5 and 187.5, rounded up.
  EXPECT_EQ(zoomed[3], 68);
  EXPECT_EQ(zoomed[6], 188);
}

}  // namespace
