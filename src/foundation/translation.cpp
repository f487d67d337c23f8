/*
 * Looks up texts by number in an immutable table held by an atomic shared pointer. init builds and
 * publishes a table, get reads it, and getX and getUnit go through get, so the show-ids switch and
 * the fallback to the default text apply to them too.
 */
#include "foundation/translation.h"

#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"

#include <QHash>
#include <QStringList>

#include <atomic>
#include <memory>

namespace {

// The lines as read plus an index of the first text per name part.
struct TTable {
  QStringList lines;
  QHash<QString, QString> firstText;
};

std::atomic<std::shared_ptr<const TTable>> currentTable{std::make_shared<const TTable>()};
std::atomic<bool> showIdsMode{false};

std::shared_ptr<const TTable> buildTable(QStringList lines) {
  auto table = std::make_shared<TTable>();
  for (const QString& line : lines) {
    // Only the first "=" separates, so "12=a=b" gives the name "12" and the text "a=b". Lines
    // without one are left out of the index but still count in lineCount.
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) continue;
    const QString name = line.left(equals);
    // An empty first text also holds its place: after "12=", a later "12=x" is ignored and get
    // returns the default.
    if (!table->firstText.contains(name)) table->firstText.insert(name, line.mid(equals + 1));
  }
  table->lines = std::move(lines);
  return table;
}

struct TUnitPair {
  int metricId;
  const char* metricText;
  int imperialId;
  const char* imperialText;
};

constexpr TUnitPair kUnitPairs[] = {
    {1155, "Height (cm)", 1708, "Height (in)"}, {1259, "km/h", 1703, "mph"},
    {1260, "km", 1704, "mi"},                   {1270, "Speed km/h", 1705, "Speed mph"},
    {1706, "m", 1707, "ft"},                    {1762, "min/km", 1763, "min/mi"},
};

}  // namespace

QString translation::fileNameFor(const QString& appPath, const QString& languageCode) {
  return TFileUtils::adjustDir(TFileUtils::adjustDir(appPath) + QStringLiteral("docs")) +
         QStringLiteral("Spindora.lang.") + languageCode;
}

void translation::init(const QString& filename) {
  if (filename.contains(QStringLiteral("lang.XX"))) {
    // The switch goes first, so look-ups from here on no longer read a table.
    showIdsMode = true;
    currentTable.store(std::make_shared<const TTable>());
  } else {
    std::shared_ptr<const TTable> table = buildTable(TFileUtils::readFileUTF8(filename));
    currentTable.store(std::move(table));
    // Cleared only after the new table is in place, so look-ups leaving show-ids mode do not meet
    // the empty table.
    showIdsMode = false;
  }
  mlog::info(QStringLiteral("Read translations ") + filename + QStringLiteral(" ") +
             TStringUtils::IntToStrFormated(lineCount()));
}

QString translation::get(int id, const QString& defaultText) {
  if (showIdsMode) return QString::number(id);
  const std::shared_ptr<const TTable> table = currentTable.load();
  // Names are compared as text, so a line "012=x" is not found for 12.
  const QString text = table->firstText.value(QString::number(id));
  return text.isEmpty() ? defaultText : text;
}

QString translation::getX(int id, const QString& defaultText) {
  return get(id, defaultText).replace('|', TStringUtils::getLineFeed());
}

QString translation::getUnit(int id, bool metricSystem) {
  for (const TUnitPair& pair : kUnitPairs) {
    // Only the metric number is a key: 1259 gives the text of 1259 or 1703, while asking for 1703
    // itself gives "UNK".
    if (pair.metricId != id) continue;
    return metricSystem ? get(pair.metricId, QString::fromUtf8(pair.metricText))
                        : get(pair.imperialId, QString::fromUtf8(pair.imperialText));
  }
  return QStringLiteral("UNK");
}

int translation::lineCount() { return int(currentTable.load()->lines.size()); }

bool translation::showIds() { return showIdsMode; }
