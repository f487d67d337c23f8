#pragma once
// A file a catalogue entry still needs (missing here, or older than the
// catalogue's copy), and the download list for the media files a workout's
// playlists name but the disk lacks (the answer "Download this file(s)" to
// the ride's start check).

#include "foundation/date_time.h"
#include "foundation/format_settings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TNecessaryFile {
public:
  QString filename;          // where the file is or will be on this computer
  QString ftpFilename;       // the remote URL
  QString originalFilename;  // the name as the list writes it: escaped, with placeholders
  QString info;              // free texts the media selector fills and sorts by
  QString group;
  qint64 filesize = -1;      // unknown
  TDateTime lastUpdate = 0;  // unknown
  int duration = -1;         // seconds; unknown

  // The size text loses every "." (thousands separators); empty is unknown.
  // The date is read only when it has exactly the 16 characters of
  // "YYYY-MM-DD hh:mm"; anything else is unknown. Raises EConvertError for a
  // size that is no number.
  static std::unique_ptr<TNecessaryFile> create(const QString& filename, const QString& ftpFilename,
                                                const QString& originalFilename,
                                                const QString& filesize, const QString& lastUpdate,
                                                int duration, const TFormatSettings& formatSettings);
};

// Owns its files.
class TNecessaryFileList {
public:
  using TItems = std::vector<std::unique_ptr<TNecessaryFile>>;

  // Iterates the files themselves, not their owners.
  template <class TBase, class TValue>
  class TIterator {
  public:
    explicit TIterator(TBase it) : it_(it) {}
    TValue& operator*() const { return **it_; }
    TValue* operator->() const { return it_->get(); }
    TIterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const TIterator& other) const { return it_ == other.it_; }

  private:
    TBase it_;
  };
  using iterator = TIterator<TItems::iterator, TNecessaryFile>;
  using const_iterator = TIterator<TItems::const_iterator, const TNecessaryFile>;

  TNecessaryFileList() = default;
  TNecessaryFileList(TNecessaryFileList&&) = default;
  TNecessaryFileList& operator=(TNecessaryFileList&&) = default;

  int count() const { return int(items_.size()); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  TNecessaryFile& operator[](size_t index) { return *items_[index]; }
  const TNecessaryFile& operator[](size_t index) const { return *items_[index]; }
  iterator begin() { return iterator(items_.begin()); }
  iterator end() { return iterator(items_.end()); }
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }
  TNecessaryFile& add(std::unique_ptr<TNecessaryFile> file);
  void clear() { items_.clear(); }

  // Deletes every file with exactly this local name.
  void removeFile(const QString& filename);

  // Workouts first, then playlists, archives, pictures, the known-media list
  // and the rest (by the extension of originalFilename, lower-cased).
  static bool Comparer(const TNecessaryFile& a, const TNecessaryFile& b);
  // By group, then info, ordinal.
  static bool ComparerInfo(const TNecessaryFile& a, const TNecessaryFile& b);
  void sort(bool (*less)(const TNecessaryFile&, const TNecessaryFile&));

private:
  TItems items_;
};

// Where the ride's missing files are downloaded to and from.
struct TDownloadTarget {
  QString appPath;      // "{appPath}\"
  QString appPathRef;   // "{programData}\", "{programDataPath}\" on the program data folder
  QString externalDevice1, externalDevice2;
  // Where downloads go: 0 the program data folder, 1 and 2 the external ones.
  int downloadDeviceM = 0;
  // The content host's address, ending with "/".
  QString baseAddress;
};

// The entries for stored names in their order; a name without a known
// placeholder, with an absolute or ".." part, or resolving outside its
// folder is left out with an error line.
TNecessaryFileList necessaryFilesFor(const QStringList& storedNames, const TDownloadTarget& target,
                                     TDateTime lastUpdate);

// The remote address of a path below the content host: each segment
// percent-encoded (blank, "´" and "`" included), "/" between them.
QString encodedContentPath(const QString& relative);
// Whether a path below a placeholder stays below it: not empty, not absolute,
// no drive and no ".." part.
bool isSafeRelativeName(const QString& relative);

// text with the first occurrence of what replaced.
QString replacedFirst(QString text, const QString& what, const QString& with);

// The log line of a refused name.
void logRefusedName(const QString& stored);
