#include "foundation/config_list.h"

#include "foundation/convert_error.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/xml_utils.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>

namespace {

// Copies source over target, with the source's permissions; the target is
// replaced only by a complete copy.
bool copyOver(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = in.readAll();
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    return false;
  QFile::setPermissions(target, in.permissions());
  return true;
}

// Sets a bad file aside as ".crash" and puts the readable backup in its place,
// so the next start finds a readable file. A bad file that cannot be set aside
// stays as it is: it may be all that is left to find out what went wrong. A
// missing file (deleted while its backup exists) has nothing to set aside.
void repairFromBackup(const QString& filename, const QString& backup) {
  const QString crash = filename + QStringLiteral(".crash");
  if (QFileInfo::exists(filename) && !copyOver(filename, crash)) {
    mlog::error(QStringLiteral("Can´t keep ") + filename + QStringLiteral(" as ") + crash +
                QStringLiteral(", left as it is"));
    return;
  }
  if (!copyOver(backup, filename))
    mlog::error(QStringLiteral("Can´t restore ") + filename + QStringLiteral(" from ") + backup);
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

TConfigEntry* TConfigList::getEntry(const QString& key, bool createNotExisting) {
  if (const TConfigEntry* entry = find(key)) return const_cast<TConfigEntry*>(entry);
  if (!createNotExisting) return nullptr;
  push_back(std::make_unique<TConfigEntry>(key, QString()));
  return back().get();
}

void TConfigList::storeIntValue(const QString& key, int value) {
  getEntry(key, true)->value = QString::number(value);
}

void TConfigList::storeFloatValue(const QString& key, double value) {
  const QString decimal = QLocale().decimalPoint();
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
  } catch (const std::exception&) {
    const QString backup = filename + QStringLiteral(".bak");
    if (!QFileInfo::exists(backup)) throw;
    xml.LoadFromFile(backup);  // an unreadable backup goes to the caller
    repairFromBackup(filename, backup);
  }
  appendEntriesOf(xml);
}

bool TConfigList::fileOrBackupExists(const QString& filename) {
  return QFileInfo(filename).isFile() || QFileInfo(filename + QStringLiteral(".bak")).isFile();
}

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
  const QStringList lines = toLines(deviceList, riderList, myFormatSettings);
  if (QFileInfo::exists(filename) && !copyOver(filename, filename + QStringLiteral(".bak")))
    throw EFileError(QStringLiteral("Cannot copy \"%1\" to its backup").arg(filename));
  TFileUtils::writeFile2(filename, lines);
  // The connections file holds platform logins: readable by the user only
  // (its backups and crash copies inherit this).
  QFile::setPermissions(filename, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
