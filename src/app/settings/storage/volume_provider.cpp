/*
 * Turns the system's mounted volumes into the drives the storage page can offer, and tells how
 * much space is free under a path. Both answers start from mountedVolumes(), so the volumes are
 * asked for anew on each call, and mount points are compared only after each has a closing slash.
 */
#include "app/settings/storage/volume_provider.h"

#include <QStorageInfo>

namespace {

QString volumeRootOf(const QString& root) { return root.endsWith('/') ? root : root + '/'; }

}  // namespace

bool IVolumeProvider::isPseudoFileSystem(const QString& type) {
  static const QStringList pseudo{
      "proc",     "sysfs",    "devtmpfs", "devpts",     "tmpfs",     "cgroup",  "cgroup2",
      "autofs",   "debugfs",  "tracefs",  "securityfs", "pstore",    "bpf",     "mqueue",
      "hugetlbfs", "fusectl", "configfs", "binfmt_misc", "efivarfs", "ramfs",   "nsfs",
      "overlay",  "squashfs", "rpc_pipefs", "nfsd",     "selinuxfs", "fuse.portal"};
  // The type is lowered first, so the table must hold lower-case names.
  return pseudo.contains(type.toLower());
}

QStringList IVolumeProvider::driveRoots() const {
  QStringList roots;
  for (const TVolume& v : mountedVolumes()) {
    if (!v.ready || v.readOnly || isPseudoFileSystem(v.fileSystemType)) continue;
    const QString root = volumeRootOf(v.root);
    // A mount point listed twice is offered once.
    if (roots.contains(root)) continue;
    if (root == "/")
      roots.prepend(root);
    else
      roots.append(root);
  }
  return roots;
}

qint64 IVolumeProvider::freeBytes(const QString& path) const {
  qint64 free = -1;
  int best = -1;
  for (const TVolume& v : mountedVolumes()) {
    const QString root = volumeRootOf(v.root);
    // The slashes keep folder names whole: /media/usb2 does not match the root /media/usb/, while
    // /media/usb itself does. The longest root wins over "/".
    if ((path + '/').startsWith(root) && root.size() > best) {
      best = int(root.size());
      free = v.bytesFree;
    }
  }
  return free;
}

QVector<TVolume> TVolumeProvider::mountedVolumes() const {
  QVector<TVolume> result;
  for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
    TVolume v;
    v.root = info.rootPath();
    v.fileSystemType = QString::fromLatin1(info.fileSystemType());
    v.ready = info.isValid() && info.isReady();
    v.readOnly = info.isReadOnly();
    v.bytesFree = info.bytesAvailable();
    result.append(v);
  }
  return result;
}
