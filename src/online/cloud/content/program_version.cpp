/*
 * Picks the newer of two version files, extracts its tagged values and keeps them as the announced
 * versions. read drives this: it compares the third lines of both files, passes the chosen lines
 * to extractVersionInfo and calls store only if a program version was found. Whatever happens, it
 * answers with the display text built from the current fields. The comparison of dotted versions
 * also serves hasNewerVersion, which sets the announced version against the running one.
 */
#include "online/cloud/content/program_version.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Both the default for absent texts and the mark by which read recognises a file without a program
// version.
const QString kUnknown = QStringLiteral("Unknown");

// Removes the first opening and the first closing tag, each only if present, so a line without
// tags just comes back trimmed.
QString withoutTags(QString line, const QString& tag) {
  const QString open = '<' + tag + '>', close = "</" + tag + '>';
  int pos = line.indexOf(open);
  if (pos >= 0) line.remove(pos, open.size());
  pos = line.indexOf(close);
  if (pos >= 0) line.remove(pos, close.size());
  return line.trimmed();
}

// -1: a is older, 1: a is newer, 0: no decision by this part.
int comparePart(const QString& a, const QString& b, bool compareBuildCharacter) {
  const bool numbers = TStringUtils::hasIntNumber(a) && TStringUtils::hasIntNumber(b);
  if (!numbers) {
    if (!compareBuildCharacter) return 0;
    return a < b ? -1 : 0;
  }
  // Compared as numbers, since as text "10" would sort before "9".
  const int na = TStringUtils::getIntNumber(a), nb = TStringUtils::getIntNumber(b);
  if (na < nb) return -1;
  if (na > nb) return 1;
  // Reached with equal numbers: "5a" against "5b" gives -1 with the flag, and 0 without it.
  if (compareBuildCharacter && a < b) return -1;
  return 0;
}

}  // namespace

bool TProgramVersion::isNewer(const QString& older, const QString& newer,
                              bool compareBuildCharacter) {
  const QStringList a = older.split('.'), b = newer.split('.');
  const qsizetype parts = std::max(a.size(), b.size());
  for (qsizetype i = 0; i < parts; ++i) {
    // A missing part is 0, so 2.9 is older than 2.9.1.
    const QString pa = i < a.size() ? a[i] : QStringLiteral("0");
    const QString pb = i < b.size() ? b[i] : QStringLiteral("0");
    const int decision = comparePart(pa, pb, compareBuildCharacter);
    // The first part that differs decides. For older 2.9 and newer 2.10 the first parts tie, then
    // 9 against 10 gives -1 and the answer is true; swapped, it is false.
    if (decision != 0) return decision < 0;
  }
  // No part decided, so equal versions don't count as newer.
  return false;
}

bool TProgramVersion::hasNewerOrEqualVersionX(const QString& filename1Version,
                                              const QString& filename2Version,
                                              bool compareBuildCharacter) {
  const QString a = withoutTags(filename1Version, "programVersion");
  const QString b = withoutTags(filename2Version, "programVersion");
  // Needed because isNewer is false for equal versions.
  if (a == b) return true;
  return isNewer(a, b, compareBuildCharacter);
}

bool TProgramVersion::hasNewerVersion(bool compareBuildCharacter) const {
  return isNewer(currentVersion, programVersion, compareBuildCharacter);
}

std::unique_ptr<TConfigList> TProgramVersion::extractVersionInfo(const QStringList& list,
                                                                 const QString& language) {
  // Each pair is the tag in the file and the key in the result. Only the help tag depends on the
  // language: with "en", helpVersion_en is read and stored as helpVersion, so store needs no
  // language.
  const std::pair<QString, QString> tags[] = {
      {"programVersion", "programVersion"},         {"programDate", "programDate"},
      {"betaProgramVersion", "betaProgramVersion"}, {"betaProgramDate", "betaProgramDate"},
      {"helpVersion_" + language, "helpVersion"},   {"downloadVersion", "downloadVersion"},
      {"startPageVersion", "startPageVersion"}};
  // Defaults for tags that don't occur, so every key is present in the result.
  QMap<QString, QString> values{{"programVersion", kUnknown},    {"programDate", kUnknown},
                                {"betaProgramVersion", kUnknown}, {"betaProgramDate", kUnknown},
                                {"helpVersion", "0"},             {"downloadVersion", "0"},
                                {"startPageVersion", "0"}};
  for (const QString& line : list) {
    for (const auto& [tag, key] : tags) {
      // The bracket in front is part of the search, which keeps a longer tag that merely ends the
      // same from matching. A line yields one value at most, and a later line with the same tag
      // replaces the earlier value.
      if (!line.contains('<' + tag + '>')) continue;
      values[key] = withoutTags(line, tag);
      break;
    }
  }
  auto config = std::make_unique<TConfigList>();
  for (const auto& [tag, key] : tags) config->storeStringValue(key, values[key]);
  return config;
}

void TProgramVersion::store(const TConfigList& v) {
  programVersion = v.getStringValue("programVersion", kUnknown, true);
  programDate = v.getStringValue("programDate", kUnknown, true);
  betaProgramVersion = v.getStringValue("betaProgramVersion", kUnknown, true);
  betaProgramDate = v.getStringValue("betaProgramDate", kUnknown, true);
  for (const auto& [key, field] : {std::pair{"helpVersion", &helpVersion},
                                   std::pair{"downloadVersion", &downloadVersion},
                                   std::pair{"startPageVersion", &startPageVersion}}) {
    bool ok = false;
    const int value = v.getStringValue(key, "0", true).toInt(&ok);
    // A number is parsed before its field is touched, so an unreadable one leaves the previous
    // value in place and ends the loop.
    if (!ok) {
      mlog::error(QString("Version file: ") + key + " is no number");
      return;
    }
    *field = value;
  }
}

QString TProgramVersion::read(const QString& filename1, const QString& filename2,
                              const QString& language) {
  const bool has1 = QFileInfo(filename1).isFile(), has2 = QFileInfo(filename2).isFile();
  QStringList lines;
  if (has1 && has2) {
    const QStringList downloaded = TFileUtils::readFileUTF8Safe(filename1);
    const QStringList installed = TFileUtils::readFileUTF8Safe(filename2);
    // The third line is used below, so both files need at least three; if either is shorter,
    // neither is taken and the fields stay as they are.
    if (downloaded.size() < 3 || installed.size() < 3) return getVersionString();
    // The installed line goes first and the downloaded one second, so true means the downloaded
    // file is equal or newer. Installed 2.9 and downloaded 2.9.1 select the downloaded lines, and
    // a tie does too.
    if (hasNewerOrEqualVersionX(installed[2], downloaded[2], true)) {
      mlog::info("Read program version from " + filename1 + " as newer/equal");
      lines = downloaded;
    } else {
      mlog::info("Read program version from " + filename2 + " as newer");
      lines = installed;
    }
  } else if (has1 || has2) {
    const QString file = has1 ? filename1 : filename2;
    mlog::info("Read program version from " + file);
    lines = TFileUtils::readFileUTF8Safe(file);
  } else {
    return getVersionString();
  }
  const std::unique_ptr<TConfigList> values = extractVersionInfo(lines, language);
  // Stops before store, which would otherwise overwrite earlier values with the defaults.
  if (values->getStringValue("programVersion", kUnknown, true) == kUnknown)
    return getVersionString();
  store(*values);
  return getVersionString();
}

QString TProgramVersion::getVersionString() const {
  // Empty until a version file has been stored or the field was set from outside.
  if (programVersion.isEmpty()) return QStringLiteral("...");
  // Without loaded translations, and with the display of ids off, the short English text below is
  // used, which leaves out the beta version.
  if (translation::lineCount() > 0 || translation::showIds())
    return "  " + translation::get(1115, "Newest program version:") + " v" + programVersion +
           " (" + programDate + ") \n" + QString(37, ' ') + "Beta: v" + betaProgramVersion +
           " (" + betaProgramDate + ")";
  return "Newest program version: v" + programVersion + "\n(" + programDate + ")";
}
