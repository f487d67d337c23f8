#pragma once
// The key/value configuration store and its XML file format.
//
// Three files use it: the start configuration "Spindora.cfg", the main
// configuration "Spindora.sptc" and the connections file "Spindora.spcc",
// which after its key/value section also carries the device list and the
// rider list (written through TConfigSectionWriter by their owners). The
// store knows no key: every read names its key and the default that applies
// when the key is absent.
//
// Look-ups scan from the first entry and the first matching key wins
// (case-sensitive); duplicate keys stay in the list and are written back.
// A list is used by one thread at a time.

#include "foundation/date_time.h"
#include "foundation/format_settings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class TXMLUtils;

// A configuration file that could not be read at start, for the user to be
// told once: which file, whether its previous copy (".bak") was used in its
// place, and where the damaged file is kept.
struct TConfigRestore {
  QString file;
  bool fromBackup = false;    // else the defaults apply
  bool backupExists = false;  // (unreadable when not fromBackup)
  QString damagedCopy;      // empty when there was nothing to keep (a missing or empty file)
  QString reason;           // the reader's error, for the log

  // The text for the user.
  QString message() const;
};

class TConfigEntry {
public:
  TConfigEntry(QString key, QString value) : key(std::move(key)), value(std::move(value)) {}
  QString key;
  // Numbers and booleans in their plain text forms; texts escaped for XML
  // (exactly as they stand between the quotes of the file).
  QString value;
};

// Appends a further section of a configuration file (the device list, the
// rider list) to the lines being written.
class TConfigSectionWriter {
public:
  virtual ~TConfigSectionWriter() = default;
  virtual void save(QStringList& myFile, const TFormatSettings& myFormatSettings) const = 0;
};

class TConfigList : public std::vector<std::unique_ptr<TConfigEntry>> {
public:
  // The first entry with exactly this key; when there is none, a new empty
  // entry appended at the end if createNotExisting, else nullptr. The entry
  // stays owned by the list.
  TConfigEntry* getEntry(const QString& key, bool createNotExisting);

  void storeIntValue(const QString& key, int value);
  // General form (up to 15 significant digits) with the decimal separator of
  // the user's locale.
  void storeFloatValue(const QString& key, double value);
  void storeBooleanValue(const QString& key, bool value);
  // Decodes character references first, then escapes for XML, so an already
  // escaped text is never escaped twice.
  void storeStringValue(const QString& key, const QString& value);
  void deleteValue(const QString& key);

  // The typed getters give their default only for an absent key; a present
  // value that does not convert raises EConvertError.
  int getIntValue(const QString& key, int defaultValue) const;
  qint64 getInt64Value(const QString& key, qint64 defaultValue) const;
  // Reads "," or "." as the decimal separator, so a file written under
  // another locale still reads.
  double getFloatValue(const QString& key, double defaultValue) const;
  // "1" or "true" in any case is true; every other value false.
  bool getBooleanValue(const QString& key, bool defaultValue) const;
  // 0 for an empty value.
  TDateTime getDateValue(const QString& key, TDateTime defaultValue,
                         const TFormatSettings& myFormatSettings) const;
  TDateTime getDatetimeValue(const QString& key, TDateTime defaultValue,
                             const TFormatSettings& myFormatSettings) const;
  // The value with its character references decoded; the default also for a
  // blank value unless allowEmptyString (then the blank comes back as is).
  QString getStringValue(const QString& key, const QString& defaultValue,
                         bool allowEmptyString) const;
  // The number after the prefix in the key of the first entry whose key
  // begins with prefix; the default when that rest is no integer or no key
  // has the prefix.
  int getIntValueX(const QString& prefix, int defaultValue) const;

  // Appends one entry per "|"-separated piece "key=value".
  void readFromString(const QString& value);
  // Appends the entries of a configuration file. An unreadable file with a
  // readable filename + ".bak" is kept as filename + ".crash" and replaced by
  // the backup, whose entries are read. Raises (EXMLError) for an unreadable
  // file without backup or with an unreadable backup, adding nothing; the
  // damaged file (else its backup) is then kept as ".crash" all the same, as
  // the next save replaces both. An empty damaged file never replaces an
  // older ".crash". Either way the log says so and the list records a
  // TConfigRestore.
  void read(const QString& filename);
  // The restores read recorded since the last call, oldest first (clear()
  // keeps them): the start shows them once.
  std::vector<TConfigRestore> takeRestores() { return std::exchange(restores_, {}); }
  // True when read has something to read: the file or its ".bak" (from which
  // read restores a file that was deleted).
  static bool fileOrBackupExists(const QString& filename);
  // Writes the list (and the given sections) as a configuration file,
  // readable by the user alone from its creation on (the connections file
  // holds platform logins). The old file is first copied to filename +
  // ".bak" when it can be read: an unreadable one never replaces the last
  // readable copy. The new one replaces it only when written completely.
  // Raises EFileError; creates no folder.
  void saveAs(const QString& filename, const TConfigSectionWriter* deviceList,
              const TConfigSectionWriter* riderList,
              const TFormatSettings& myFormatSettings) const;

  // The file's lines as saveAs writes them.
  QStringList toLines(const TConfigSectionWriter* deviceList,
                      const TConfigSectionWriter* riderList,
                      const TFormatSettings& myFormatSettings) const;

private:
  const TConfigEntry* find(const QString& key) const;
  void appendEntriesOf(const TXMLUtils& xml);
  void record(const TConfigRestore& restore);

  std::vector<TConfigRestore> restores_;
};
