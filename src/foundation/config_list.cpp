/*
 * Keeps settings as an ordered list of text entries, converts them to and from typed values, and
 * moves them between memory and an XML file. Reading parses the file, falls back to its ".bak"
 * copy when that fails, and appends the result to the list. Saving builds all lines first, then
 * refreshes the backup, then replaces the file. The two depend on each other: saving lets only a
 * file that parses overwrite the backup, and reading repairs a damaged file from that copy.
 */
#include "foundation/config_list.h"

#include "foundation/convert_error.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/xml_utils.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

// Copies source over target, readable by the user alone (a copy of the
// connections file holds platform logins); the target is replaced only by a
// complete copy.
bool copyOver(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  try {
    TFileUtils::writePrivateBytes(target, in.readAll());
  } catch (const std::exception&) {
    // Failure comes back as false, not as an exception, so each caller decides: saving raises an
    // error, the repair only logs.
    return false;
  }
  return true;
}

// A file that cannot be opened counts as blank, as does one holding only whitespace or a UTF-8
// byte order mark. Trimming comes first, so a mark followed by a line break is blank too.
bool isBlank(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return true;
  const QByteArray bytes = in.readAll().trimmed();
  return bytes.isEmpty() || bytes == QByteArray("\xEF\xBB\xBF");
}

bool readable(const QString& file) {
  try {
    TXMLUtils xml;
    xml.LoadFromFile(file);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Keeps a damaged file as filename + ".crash" and returns that name; empty
// when there is nothing to keep (the file is missing or empty: an older
// ".crash" is worth more then) or the copy fails.
QString keepDamaged(const QString& damaged, const QString& filename) {
  const QString crash = filename + QStringLiteral(".crash");
  if (!QFileInfo::exists(damaged) || isBlank(damaged)) return {};
  if (copyOver(damaged, crash)) return crash;
  mlog::error(QStringLiteral("Can´t keep ") + damaged + QStringLiteral(" as ") + crash);
  return {};
}

// Sets a bad file aside as ".crash" and puts the readable backup in its place,
// so the next start finds a readable file. A bad file that cannot be set aside
// stays as it is: it may be all that is left to find out what went wrong. A
// missing or empty file has nothing to set aside. Returns where the bad file
// is kept.
QString repairFromBackup(const QString& filename, const QString& backup) {
  const QString crash = keepDamaged(filename, filename);
  // An empty name means either nothing worth keeping or a failed copy. Content that is still there
  // points to the failed copy, so the function returns before the backup overwrites it and reports
  // the file's own name as the place of the damaged copy.
  if (crash.isEmpty() && QFileInfo::exists(filename) && !isBlank(filename)) {
    mlog::error(filename + QStringLiteral(" left as it is"));
    return filename;
  }
  if (!copyOver(backup, filename))
    mlog::error(QStringLiteral("Can´t restore ") + filename + QStringLiteral(" from ") + backup);
  return crash;
}

TFormatSettings pointFormat() {
  TFormatSettings settings;
  settings.decimalSeparator = '.';
  return settings;
}

}  // namespace

const TConfigEntry* TConfigList::find(const QString& key) const {
  const auto found = std::find_if(begin(), end(), [&](const auto& e) { return e->key == key; });
  return found == end() ? nullptr : found->get();
}

// The entries sit behind unique_ptr, so a returned pointer stays valid while the list grows and
// ends with its entry. The const_cast only lifts the const that find adds.
TConfigEntry* TConfigList::getEntry(const QString& key, bool createNotExisting) {
  if (const TConfigEntry* entry = find(key)) return const_cast<TConfigEntry*>(entry);
  if (!createNotExisting) return nullptr;
  push_back(std::make_unique<TConfigEntry>(key, QString()));
  return back().get();
}

// Like the other store methods, this changes the first entry with the key in its place or appends
// a new one. With duplicate keys that is also the entry the look-ups return.
void TConfigList::storeIntValue(const QString& key, int value) {
  getEntry(key, true)->value = QString::number(value);
}

void TConfigList::storeFloatValue(const QString& key, double value) {
  const QString decimal = QLocale().decimalPoint();
  // QString::number writes a "." whatever the locale, so the separator is swapped afterwards:
  // 1234.5 becomes "1234,5" where the locale uses a comma.
  getEntry(key, true)->value =
      QString::number(value, 'g', 15).replace('.', decimal.isEmpty() ? QString('.') : decimal);
}

void TConfigList::storeBooleanValue(const QString& key, bool value) {
  getEntry(key, true)->value = TStringUtils::BoolToStr(value);
}

void TConfigList::storeStringValue(const QString& key, const QString& value) {
  getEntry(key, true)->value = TStringUtils::replaceSpecialCharactersForXML(
      TStringUtils::replaceSpecialCharactersFromXML(value));
}

// Removes only the first match: a later duplicate then becomes the one look-ups find. A pointer
// that getEntry gave for the removed entry dangles afterwards.
void TConfigList::deleteValue(const QString& key) {
  const auto found = std::find_if(begin(), end(), [&](const auto& e) { return e->key == key; });
  if (found != end()) erase(found);
}

int TConfigList::getIntValue(const QString& key, int defaultValue) const {
  const TConfigEntry* entry = find(key);
  return entry ? TStringUtils::strToInt(entry->value) : defaultValue;
}

qint64 TConfigList::getInt64Value(const QString& key, qint64 defaultValue) const {
  const TConfigEntry* entry = find(key);
  return entry ? TStringUtils::strToInt64(entry->value) : defaultValue;
}

// The replacement works on a copy, so the entry keeps its text. "1,5" and "1.5" both arrive as
// "1.5", which fits the fixed "." of pointFormat.
double TConfigList::getFloatValue(const QString& key, double defaultValue) const {
  const TConfigEntry* entry = find(key);
  if (!entry) return defaultValue;
  // Floats carry no thousands separator, so a "," can only be a decimal one.
  return TStringUtils::strToFloat(QString(entry->value).replace(',', '.'), pointFormat());
}

bool TConfigList::getBooleanValue(const QString& key, bool defaultValue) const {
  const TConfigEntry* entry = find(key);
  if (!entry) return defaultValue;
  return entry->value == QStringLiteral("1") ||
         entry->value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

TDateTime TConfigList::getDateValue(const QString& key, TDateTime defaultValue,
                                    const TFormatSettings& myFormatSettings) const {
  return getDatetimeValue(key, defaultValue, myFormatSettings);
}

TDateTime TConfigList::getDatetimeValue(const QString& key, TDateTime defaultValue,
                                        const TFormatSettings& myFormatSettings) const {
  const TConfigEntry* entry = find(key);
  if (!entry) return defaultValue;
  if (entry->value.isEmpty()) return 0;
  return TStringUtils::myStrToDatetime(entry->value, myFormatSettings);
}

QString TConfigList::getStringValue(const QString& key, const QString& defaultValue,
                                    bool allowEmptyString) const {
  const TConfigEntry* entry = find(key);
  if (!entry) return defaultValue;
  if (entry->value.trimmed().isEmpty()) return allowEmptyString ? entry->value : defaultValue;
  return TStringUtils::replaceSpecialCharactersFromXML(entry->value);
}

// With the prefix "Slot", the key "Slot12" gives 12. If "SlotA" stands before "Slot12", the
// default is returned and the later key is not tried.
int TConfigList::getIntValueX(const QString& prefix, int defaultValue) const {
  const auto found = std::find_if(begin(), end(), [&](const auto& e) {
    return e->key.startsWith(prefix, Qt::CaseSensitive);
  });
  if (found == end()) return defaultValue;
  const QString rest = (*found)->key.mid(prefix.size());
  return TStringUtils::isIntNumber(rest) ? TStringUtils::strToInt(rest) : defaultValue;
}

void TConfigList::readFromString(const QString& value) {
  if (value.isEmpty()) return;
  const QStringList pieces = value.split('|');
  for (const QString& piece : pieces) {
    const QString key = piece.left(piece.indexOf('=') < 0 ? piece.size() : piece.indexOf('='));
    QString found;
    // The value is looked up by key over all pieces, ignoring case, and the first match wins:
    // "a=1|A=2" appends the entries a and A, both with the value 1. A piece without "=" gets an
    // empty value unless another piece supplies one. Only the first "=" splits, so "a=b=c" gives
    // "b=c".
    for (const QString& other : pieces) {
      const qsizetype equals = other.indexOf('=');
      if (equals >= 0 && other.left(equals).compare(key, Qt::CaseInsensitive) == 0) {
        found = other.mid(equals + 1);
        break;
      }
    }
    push_back(std::make_unique<TConfigEntry>(key, found));
  }
}

void TConfigList::read(const QString& filename) {
  TXMLUtils xml;
  try {
    xml.LoadFromFile(filename);
  } catch (const std::exception& error) {
    const QString backup = filename + QStringLiteral(".bak");
    TConfigRestore restore{filename, false, QFileInfo::exists(backup), {}, QString::fromUtf8(error.what())};
    try {
      // A bare throw here raises the main file's parse error again. The inner handler catches it,
      // so a missing and an unreadable backup share one path.
      if (!QFileInfo::exists(backup)) throw;
      xml.LoadFromFile(backup);  // an unreadable backup goes to the caller
    } catch (const std::exception&) {
      // The next save replaces the file and then the backup: what is left of
      // the settings is kept aside first.
      restore.damagedCopy = keepDamaged(filename, filename);
      // When nothing of the main file could be kept, the unreadable backup is tried, also under
      // the main file's ".crash" name.
      if (restore.damagedCopy.isEmpty()) restore.damagedCopy = keepDamaged(backup, filename);
      record(restore);
      // Passes on the error the inner handler holds: the main file's when there is no backup, else
      // the backup's. The recorded reason is the main file's error in both cases.
      throw;
    }
    restore.fromBackup = true;
    // The backup is already parsed into xml, so its entries are used even if the repair on disk
    // fails.
    restore.damagedCopy = repairFromBackup(filename, backup);
    record(restore);
  }
  appendEntriesOf(xml);
}

void TConfigList::record(const TConfigRestore& restore) {
  mlog::error(QStringLiteral("Configuration ") + restore.file + QStringLiteral(" unreadable (") +
              restore.reason + QStringLiteral("): ") +
              (restore.fromBackup ? QStringLiteral("restored from its backup")
                                  : QStringLiteral("no readable backup, defaults used")) +
              (restore.damagedCopy.isEmpty() ? QStringLiteral(", nothing to keep")
                                             : QStringLiteral(", damaged file kept as ") + restore.damagedCopy));
  restores_.push_back(restore);
}

// fromBackup is tested first because backupExists is true as well after a restore.
QString TConfigRestore::message() const {
  QString text = QStringLiteral("The settings file ") + file + QStringLiteral(" could not be read. ");
  if (fromBackup)
    text += QStringLiteral("Its previous copy (") + file +
            QStringLiteral(".bak) was used instead: changes saved after it are lost.");
  else if (backupExists)
    text += QStringLiteral("Its previous copy could not be read either: the default settings are used.");
  else
    text += QStringLiteral("There is no previous copy: the default settings are used.");
  if (!damagedCopy.isEmpty()) text += QStringLiteral("|The damaged file is kept as ") + damagedCopy + u'.';
  return text;
}

bool TConfigList::fileOrBackupExists(const QString& filename) {
  return QFileInfo(filename).isFile() || QFileInfo(filename + QStringLiteral(".bak")).isFile();
}

// Appends without clearing: after a second read, the earlier file's entries still win the look-ups
// for shared keys. A missing attribute becomes an empty text, and a document without a root adds
// nothing.
void TConfigList::appendEntriesOf(const TXMLUtils& xml) {
  const TMyXMLNode* root = xml.DocumentElement();
  if (!root) return;
  const auto sections = root->findNodes(QStringLiteral("SpindoraConfig"));
  for (const auto& section : *sections) {
    const auto entries = section->findNodes(QStringLiteral("ConfigEntry"));
    for (const auto& node : *entries) {
      // Held escaped again, so a value read and saved stays well-formed.
      push_back(std::make_unique<TConfigEntry>(
          node->findStringAttr(QStringLiteral("key"), QString()),
          TStringUtils::replaceSpecialCharactersForXML(
              node->findStringAttr(QStringLiteral("value"), QString()))));
    }
  }
}

// The format settings go only to the section writers, since the entries are text already. Either
// writer may be null; its section is then left out.
QStringList TConfigList::toLines(const TConfigSectionWriter* deviceList,
                                 const TConfigSectionWriter* riderList,
                                 const TFormatSettings& myFormatSettings) const {
  QStringList lines{QStringLiteral("<?xml version=\"1.0\" ?>"), QStringLiteral("<Spindora>"),
                    QStringLiteral("  <SpindoraConfig>")};
  for (const auto& entry : *this)
    // Keys are held plain (the reader resolves their references), so they
    // are escaped here; values are held escaped already.
    lines << QStringLiteral("    <ConfigEntry key=\"") +
                 TStringUtils::replaceSpecialCharactersForXML(entry->key) +
                 QStringLiteral("\" value=\"") +
                 entry->value + QStringLiteral("\"/>");
  lines << QStringLiteral("  </SpindoraConfig>");
  if (deviceList) deviceList->save(lines, myFormatSettings);
  if (riderList) riderList->save(lines, myFormatSettings);
  lines << QStringLiteral("</Spindora>");
  return lines;
}

void TConfigList::saveAs(const QString& filename, const TConfigSectionWriter* deviceList,
                         const TConfigSectionWriter* riderList,
                         const TFormatSettings& myFormatSettings) const {
  mlog::info(QStringLiteral("Save Config: ") + filename);
  // Built before any file is touched, so an exception from a section writer leaves the file and
  // its backup as they were.
  const QStringList lines = toLines(deviceList, riderList, myFormatSettings);
  if (QFileInfo::exists(filename)) {
    if (!readable(filename))
      mlog::error(QStringLiteral("Config ") + filename + QStringLiteral(" unreadable, not copied over its backup"));
    else if (!copyOver(filename, filename + QStringLiteral(".bak")))
      throw EFileError(QStringLiteral("Cannot copy \"%1\" to its backup").arg(filename));
  }
  // A failed backup copy raises before this point, with the old file still in place.
  TFileUtils::writePrivateFile2(filename, lines);
}
