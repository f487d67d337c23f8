#pragma once
// File copies, moves and deletions that never lose data: a copy is written
// under a temporary name in the target folder, synced and then renamed into
// place without replacing anything; a move is a rename that replaces
// nothing, or (across file systems) such a copy followed by deleting the
// source. A failure at any step removes the temporary file and leaves the
// source whole. Symbolic links are never followed: a link is neither read
// nor written through. Deletions and moves only touch paths inside the
// allowed roots. Every step can be made to fail for tests.

#include <QString>
#include <QStringList>

#include <functional>

enum class TFileOpStep { open, write, sync, rename, remove };

struct TFileOpResult {
  bool ok = false;
  bool skipped = false;  // the target exists already: nothing was done
  int error = 0;         // errno of the failing step
  QString message;       // the failure, for the user and the log

  static TFileOpResult success() { return {true, false, 0, {}}; }
};

class TSafeFileOps {
public:
  // errno to inject for the step on path (for a rename the name it renames
  // from); 0 lets the step run.
  using TFault = std::function<int(TFileOpStep step, const QString& path)>;

  void setFault(TFault fault) { fault_ = std::move(fault); }
  // Folders whose files may be moved or deleted; a path outside all of them
  // (after resolving "..", links and the like) is refused. Empty entries are
  // skipped; no roots at all refuses every move and deletion.
  void setAllowedRoots(const QStringList& roots) { roots_ = roots; }
  bool isAllowed(const QString& path) const;

  // Copies source to target; an existing target is kept (skipped).
  TFileOpResult copyFile(const QString& source, const QString& target) const;
  // Moves source to target; an existing target is kept and so is the source.
  TFileOpResult moveFile(const QString& source, const QString& target) const;
  TFileOpResult removeFile(const QString& path) const;
  // Every missing level of the folder; false when one cannot be made.
  static bool makeFolders(const QString& folder);

private:
  int injected(TFileOpStep step, const QString& path) const;
  TFileOpResult copyInto(const QString& source, const QString& target) const;
  TFileOpResult renameNoReplace(const QString& from, const QString& to) const;

  TFault fault_;
  QStringList roots_;
};
