/*
 * Copies, moves and deletes single files through system calls, so that a target name appears only
 * once its content is complete. Both copies and moves put the file in place through
 * renameNoReplace; a move falls back to copyInto and removeFile when the two paths lie on
 * different file systems. Moves and deletions are tested against the allowed roots, which must be
 * set first, while copyFile doesn't ask them. A result can be ok and skipped at once, so a caller
 * that needs to know whether the file was placed has to read both flags.
 */
#include "app/settings/storage/safe_file_ops.h"

#include "foundation/file_utils.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray safeOpsPath(const QString& path) { return QFile::encodeName(path); }

TFileOpResult safeOpsFailure(int error, const QString& what) {
  TFileOpResult r;
  r.error = error;
  r.message = what + ": " + QString::fromLocal8Bit(std::strerror(error));
  return r;
}

TFileOpResult safeOpsSkipped() {
  TFileOpResult r = TFileOpResult::success();
  r.skipped = true;
  return r;
}

// lstat: true when something (a link included) is at the path.
bool safeOpsExists(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0;
}

// Closes a descriptor once, whatever path leaves the scope.
struct TSafeOpsFd {
  // -1 means nothing to close; 0 is a valid descriptor.
  int fd = -1;
  ~TSafeOpsFd() {
    if (fd >= 0) ::close(fd);
  }
  // Closes early so that the caller sees the result of close. The field is reset because the
  // number may soon belong to another file, which the destructor would then close.
  int release() {
    const int r = ::close(fd);
    fd = -1;
    return r;
  }
};

}  // namespace

int TSafeFileOps::injected(TFileOpStep step, const QString& path) const {
  return fault_ ? fault_(step, path) : 0;
}

bool TSafeFileOps::isAllowed(const QString& path) const {
  return TFileUtils::isInsideFolders(path, roots_);
}

bool TSafeFileOps::makeFolders(const QString& folder) {
  return folder.isEmpty() || QDir().mkpath(folder);
}

TFileOpResult TSafeFileOps::renameNoReplace(const QString& from, const QString& to) const {
  // In a copy the name given to the fault is the temporary one, not the source the caller named.
  if (const int e = injected(TFileOpStep::rename, from)) return safeOpsFailure(e, "rename " + to);
  const QByteArray a = safeOpsPath(from);
  const QByteArray b = safeOpsPath(to);
  if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
    return TFileOpResult::success();
  // Saved at once, since later calls may overwrite errno.
  const int e = errno;
  if (e == EEXIST) return safeOpsSkipped();
  // File systems without the no-replace flag (FAT sticks): look, then rename.
  if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
    // Plain rename replaces an existing file without asking, hence the look beforehand.
    if (safeOpsExists(b)) return safeOpsSkipped();
    if (::rename(a.constData(), b.constData()) == 0) return TFileOpResult::success();
    return safeOpsFailure(errno, "rename " + to);
  }
  // EXDEV comes out here as well; moveFile waits for it to switch to copying.
  return safeOpsFailure(e, "rename " + to);
}

TFileOpResult TSafeFileOps::copyInto(const QString& source, const QString& target) const {
  const QByteArray src = safeOpsPath(source);
  if (const int e = injected(TFileOpStep::open, source)) return safeOpsFailure(e, "open " + source);
  TSafeOpsFd in;
  // O_NOFOLLOW makes the open fail when the last part of the path is a link.
  in.fd = ::open(src.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in.fd < 0) return safeOpsFailure(errno, "open " + source);
  struct stat st {};
  // Asks the open descriptor, not the path, so the answer belongs to the very file that is read.
  if (::fstat(in.fd, &st) != 0) return safeOpsFailure(errno, "stat " + source);
  if (!S_ISREG(st.st_mode)) return safeOpsFailure(EINVAL, "not a regular file " + source);

  const QFileInfo info(target);
  // The temporary file lies in the target's own folder because a rename can't cross file systems.
  const QByteArray temp = safeOpsPath(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
  QByteArray name = temp;
  TSafeOpsFd out;
  // mkostemp replaces the X characters inside name, which from then on holds the real temporary
  // name.
  out.fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (out.fd < 0) return safeOpsFailure(errno, "create " + target);
  const QString tempName = QFile::decodeName(name);
  // Every failure after the temporary file exists has to leave through this, or the file would
  // stay behind.
  const auto fail = [&name](TFileOpResult r) {
    ::unlink(name.constData());
    return r;
  };

  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(safeOpsFailure(errno, "read " + source));
    }
    if (got == 0) break;
    if (const int e = injected(TFileOpStep::write, target)) return fail(safeOpsFailure(e, "write " + target));
    // write may take less than it was given: of 65536 bytes read it may accept 40000, and the next
    // round then writes the remaining 25536 from offset 40000.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out.fd, buffer + done, size_t(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return fail(safeOpsFailure(errno, "write " + target));
      }
      done += put;
    }
  }
  ::fchmod(out.fd, st.st_mode & 07777);
  if (const int e = injected(TFileOpStep::sync, target)) return fail(safeOpsFailure(e, "sync " + target));
  // The content has to be on the disk before the rename, or a power cut could leave the final name
  // on an incomplete file.
  if (::fsync(out.fd) != 0) return fail(safeOpsFailure(errno, "sync " + target));
  // close can still report a write error, so it is checked before the file gets its name.
  if (out.release() != 0) return fail(safeOpsFailure(errno, "close " + target));
  TFileOpResult placed = renameNoReplace(tempName, target);
  // After a successful rename the temporary name is gone; after a failed or skipped one it still
  // has to be deleted.
  if (!placed.ok || placed.skipped) ::unlink(name.constData());
  if (placed.ok && !placed.skipped) {
    // The new name itself is made durable with its folder.
    TSafeOpsFd dir;
    dir.fd = ::open(safeOpsPath(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd >= 0) ::fsync(dir.fd);
  }
  return placed;
}

TFileOpResult TSafeFileOps::copyFile(const QString& source, const QString& target) const {
  // Spares copying a whole file for nothing. A target that appears later is still caught by the
  // rename.
  if (safeOpsExists(safeOpsPath(target))) return safeOpsSkipped();
  return copyInto(source, target);
}

TFileOpResult TSafeFileOps::moveFile(const QString& source, const QString& target) const {
  if (!isAllowed(source)) return safeOpsFailure(EPERM, "outside the storage locations " + source);
  if (!isAllowed(target)) return safeOpsFailure(EPERM, "outside the storage locations " + target);
  const QByteArray src = safeOpsPath(source);
  struct stat st {};
  if (::lstat(src.constData(), &st) != 0) return safeOpsFailure(errno, "stat " + source);
  // A rename would carry links and folders along too, so they are refused here.
  if (!S_ISREG(st.st_mode)) return safeOpsFailure(EINVAL, "not a regular file " + source);
  if (safeOpsExists(safeOpsPath(target))) return safeOpsSkipped();
  TFileOpResult renamed = renameNoReplace(source, target);
  // Only EXDEV, two different file systems, goes on to the copy; any other failure ends the move
  // with the source in place.
  if (renamed.ok || renamed.error != EXDEV) return renamed;
  // Another file system: the copy is complete and durable before the source goes.
  TFileOpResult copied = copyInto(source, target);
  // When the copy was skipped the target holds somebody else's content, so the source must stay.
  if (!copied.ok || copied.skipped) return copied;
  // If the deletion fails, the move reports that failure and the file exists in both places.
  return removeFile(source);
}

TFileOpResult TSafeFileOps::removeFile(const QString& path) const {
  if (!isAllowed(path)) return safeOpsFailure(EPERM, "outside the storage locations " + path);
  if (const int e = injected(TFileOpStep::remove, path)) return safeOpsFailure(e, "delete " + path);
  // unlink removes a link itself, never what it points to.
  if (::unlink(safeOpsPath(path).constData()) != 0) return safeOpsFailure(errno, "delete " + path);
  return TFileOpResult::success();
}
