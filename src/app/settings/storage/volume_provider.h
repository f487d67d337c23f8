#pragma once
// The drives the storage page can use: mounted volumes that are ready,
// writable and hold real files (no kernel or memory file systems). A
// drive's root is the volume's mount point; the system root "/" comes
// first. TFakeVolumeProvider stands in for tests and keeps the same rules.

#include <QString>
#include <QStringList>
#include <QVector>

struct TVolume {
  QString root;            // mount point, ending in "/"
  QString fileSystemType;  // "ext4", "vfat", "proc" ...
  bool ready = true;
  bool readOnly = false;
  qint64 bytesFree = -1;
};

class IVolumeProvider {
public:
  virtual ~IVolumeProvider() = default;
  virtual QVector<TVolume> mountedVolumes() const = 0;

  // The usable drives' roots in the order the system lists them, "/" first.
  QStringList driveRoots() const;
  // Free bytes of the volume holding path (the longest matching root); -1
  // when none holds it.
  qint64 freeBytes(const QString& path) const;
  static bool isPseudoFileSystem(const QString& type);
};

class TVolumeProvider : public IVolumeProvider {
public:
  QVector<TVolume> mountedVolumes() const override;
};

class TFakeVolumeProvider : public IVolumeProvider {
public:
  QVector<TVolume> volumes;
  QVector<TVolume> mountedVolumes() const override { return volumes; }
};
