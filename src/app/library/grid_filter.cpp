/*
 * Decides whether grid cells satisfy the filter's text conditions and edits the filter list
 * itself. A condition is cut into terms and these into factors; each factor is tried first as a
 * comparison and, if it has no operator, as a text pattern. For a whole row, the results of the
 * single items are gathered into OR groups that must all hold. The functions keep no state between
 * calls, so callers own both grid and filter.
 */
#include "app/library/grid_filter.h"

#include "foundation/string_utils.h"
#include "ui/grid_model.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

// Splits at sep where it stands outside double quotes.
QStringList splitOutsideQuotes(const QString& text, QChar sep) {
  QStringList parts;
  QString part;
  bool inQuotes = false;
  for (const QChar c : text) {
    // The quotes stay in the part, since matchesPattern needs them to recognise exact text.
    if (c == u'"') inQuotes = !inQuotes;
    if (c == sep && !inQuotes) {
      parts << part;
      part.clear();
    } else {
      part += c;
    }
  }
  // Added even when empty, so an empty condition yields one empty factor, which matches only an
  // empty cell.
  parts << part;
  return parts;
}

// A duration text ("0:40:00", "1:05", "45") as seconds, or nothing.
std::optional<double> durationOf(const QString& text) {
  static const QRegularExpression shape(QStringLiteral("^\\d+(:\\d{1,2}){0,2}$"));
  const QString trimmed = text.trimmed();
  if (!shape.match(trimmed).hasMatch()) return std::nullopt;
  return TStringUtils::getDurationSeconds(trimmed);
}

std::optional<double> numberOf(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

// A factor with a comparison prefix; nothing when it has none.
std::optional<bool> compared(const QString& cell, const QString& factor) {
  // The two-character operators come first; otherwise "<=5" would be read as "<" with the value
  // "=5".
  static const char* const kOperators[] = {"<=", ">=", "<", ">", "="};
  for (const char* op : kOperators) {
    const QLatin1String prefix(op);
    if (!factor.startsWith(prefix)) continue;
    const QString value = factor.mid(prefix.size()).trimmed();
    if (value.isEmpty()) {
      if (prefix == QLatin1String("=")) return cell.trimmed().isEmpty();
      return false;
    }
    // The value's form decides how both sides are read. With "<=45" a cell "0:40:00" is read as a
    // number, which fails, so it does not match.
    const bool asDuration = value.contains(u':');
    const auto a = asDuration ? durationOf(cell) : numberOf(cell);
    const auto b = asDuration ? durationOf(value) : numberOf(value);
    if (!a || !b) return false;
    if (prefix == QLatin1String("<=")) return *a <= *b;
    if (prefix == QLatin1String(">=")) return *a >= *b;
    if (prefix == QLatin1String("<")) return *a < *b;
    if (prefix == QLatin1String(">")) return *a > *b;
    return *a == *b;
  }
  // No result differs from false: it sends the caller on to the text pattern.
  return std::nullopt;
}

bool matchesPattern(const QString& cell, const QString& pattern, Qt::CaseSensitivity cs) {
  // Tested before "*", so a star inside quotes is an ordinary character.
  if (pattern.size() >= 2 && pattern.startsWith(u'"') && pattern.endsWith(u'"'))
    return cell.compare(pattern.mid(1, pattern.size() - 2), cs) == 0;
  if (!pattern.contains(u'*')) return cell.compare(pattern, cs) == 0;
  QStringList pieces = pattern.split(u'*');
  // Escaping keeps other special characters literal. "a.b*" becomes "a\.b.*" and, being anchored,
  // must cover the whole cell.
  for (QString& piece : pieces) piece = QRegularExpression::escape(piece);
  QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
  if (cs == Qt::CaseInsensitive) options |= QRegularExpression::CaseInsensitiveOption;
  return QRegularExpression(QRegularExpression::anchoredPattern(pieces.join(QStringLiteral(".*"))),
                            options)
      .match(cell)
      .hasMatch();
}

bool matchesFactor(const QString& cell, QString factor, Qt::CaseSensitivity cs) {
  factor = factor.trimmed();
  const bool negated = factor.startsWith(u'!');
  if (negated) factor = factor.mid(1).trimmed();
  const std::optional<bool> comparison = compared(cell, factor);
  const bool match = comparison ? *comparison : matchesPattern(cell, factor, cs);
  // Negation also turns a failed comparison round: "!>5" matches the cell "abc", because ">5" does
  // not.
  return match != negated;
}

}  // namespace

bool TGridFilterMatcher::matches(const QString& cell, const QString& condition, bool caseSensitive) {
  const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (const QString& term : splitOutsideQuotes(condition, u'|')) {
    const QStringList factors = splitOutsideQuotes(term, u'&');
    if (std::all_of(factors.begin(), factors.end(),
                    [&](const QString& factor) { return matchesFactor(cell, factor, cs); }))
      return true;
  }
  return false;
}

// Example: for items A, B joined with OR, and C, group becomes A or B; at C it is folded into
// result and restarts with C. The last group is folded in only at the return.
bool TGridFilterMatcher::passes(const TGridModel& grid, int row, const TGridFilter& filter) {
  bool result = true;
  bool group = false;
  for (size_t i = 0; i < filter.size(); ++i) {
    const TGridFilterItem& item = filter[i];
    const bool match = matches(grid.cell(row, item.column), item.condition, item.caseSensitive);
    if (i > 0 && item.orWithPrevious) {
      group = group || match;
    } else {
      if (i > 0) result = result && group;
      group = match;
    }
  }
  return filter.empty() || (result && group);
}

int TGridFilterMatcher::passingRows(const TGridModel& grid, const TGridFilter& filter) {
  int count = 0;
  for (int row = 0; row < grid.rowCount(); ++row)
    if (passes(grid, row, filter)) ++count;
  return count;
}

bool TGridFilterMatcher::hasColumn(const TGridFilter& filter, int column) {
  return itemOn(filter, column) != nullptr;
}

// Returns the first item on the column, or null. The pointer leads into the filter's own vector,
// so changing the filter can invalidate it.
const TGridFilterItem* TGridFilterMatcher::itemOn(const TGridFilter& filter, int column) {
  for (const TGridFilterItem& item : filter)
    if (item.column == column) return &item;
  return nullptr;
}

void TGridFilterMatcher::removeColumn(TGridFilter& filter, int column) {
  TGridFilter kept;
  bool previousRemoved = false;
  for (const TGridFilterItem& item : filter) {
    if (item.column == column) {
      previousRemoved = true;
      continue;
    }
    TGridFilterItem copy = item;
    // The first item kept cannot have a predecessor to join. After a removed item the OR survives
    // only between items of the same column: with columns 1, 2, 1 all joined, removing 2 leaves
    // the two on column 1 joined.
    if (kept.empty() || (previousRemoved && copy.orWithPrevious && kept.back().column != copy.column))
      copy.orWithPrevious = false;
    kept.push_back(copy);
    previousRemoved = false;
  }
  filter = std::move(kept);
}
