/*
 * Decides whether a requested path may be served and which file it names. The root is made
 * canonical once, and resolve compares the canonical path of the requested file with it.
 * Credentials are checked before the path, so a caller without them gets the same 401 whether or
 * not the file exists. An answer stays at 404 until a step sets another status.
 */
#include "online/service/content_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

TContentFiles::TContentFiles(const QString& root) {
  const QFileInfo info(root);
  // A missing folder or a plain file leaves root_ empty, and enabled() then reports false.
  if (info.isDir()) root_ = info.canonicalFilePath();
}

void TContentFiles::setCredentials(const QByteArray& user, const QByteArray& password) {
  user_ = user;
  password_ = password;
}

bool TContentFiles::readCredentials(const QString& file, QString* error) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) {
    *error = "can´t read " + file + ": " + in.errorString();
    return false;
  }
  const QByteArray line = in.readLine().trimmed();
  const int colon = line.indexOf(':');
  // Rejects a missing colon (-1) and an empty user (0), since an empty user would switch
  // authentication off. The first colon splits, so "ann:a:b" gives the password "a:b".
  if (colon <= 0) {
    *error = file + " holds no user:password line";
    return false;
  }
  setCredentials(line.left(colon), line.mid(colon + 1));
  return true;
}

bool TContentFiles::authorized(const QByteArray& authorization) const {
  if (user_.isEmpty()) return true;
  const QByteArray header = authorization.trimmed();
  if (!header.startsWith("Basic ")) return false;
  const QByteArray given = QByteArray::fromBase64(header.mid(6).trimmed());
  const QByteArray expected = user_ + ':' + password_;
  // The same time for every wrong guess of the same length.
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (qsizetype i = 0; i < given.size(); ++i) difference |= uchar(given[i] ^ expected[i]);
  return difference == 0;
}

TContentAnswer TContentFiles::resolve(const QString& relativePath, const QByteArray& authorization) const {
  TContentAnswer result;
  if (!enabled()) return result;
  if (!authorized(authorization)) {
    result.status = 401;
    result.challenge = "Basic realm=\"Spindora content\"";
    return result;
  }
  if (relativePath.isEmpty() || relativePath.contains(QChar(0)) || relativePath.contains('\\'))
    return result;
  for (const QString& part : relativePath.split('/'))
    if (part == ".." || part == ".") return result;
  const QFileInfo info(QDir(root_).filePath(relativePath));
  // A link inside the folder must not lead out of it.
  const QString canonical = info.canonicalFilePath();
  // The canonical path is empty for a missing file. The added slash keeps out siblings: with the
  // root "/srv/c", "/srv/cache/x" does not start with "/srv/c/".
  if (canonical.isEmpty() || !canonical.startsWith(root_ + '/') || !QFileInfo(canonical).isFile())
    return result;
  result.status = 200;
  result.file = canonical;
  result.mimeType = QMimeDatabase().mimeTypeForFile(canonical, QMimeDatabase::MatchExtension).name().toLatin1();
  return result;
}
