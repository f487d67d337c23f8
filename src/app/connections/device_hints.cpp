/*
 * Keeps blanks and duplicates out when a hint is added, so that both outputs can list the hints as
 * they stand.
 */
#include "app/connections/device_hints.h"

#include "foundation/translation.h"

void TDeviceHints::add(const QString& hint) {
  if (!hint.isEmpty() && !hints_.contains(hint)) hints_ << hint;
}

void TDeviceHints::appendEntries(QStringList& list) const {
  if (hints_.isEmpty()) return;
  list << QString();
  for (const QString& hint : hints_) list << translation::get(7505, "Hint") + ": " + hint;
}

QString TDeviceHints::appendedTo(const QString& text) const {
  if (hints_.isEmpty()) return text;
  return text + "\n\n" + hints_.join("\n");
}

QString TDeviceHints::shimanoHint(const QString& entry) {
  // The blank after the name counts, the case does not: "Shimano Di2" gets the hint, "SHIMANO"
  // alone does not.
  if (!entry.startsWith("SHIMANO ", Qt::CaseInsensitive)) return {};
  return translation::get(7506, "please shift once to use the shimano-functionality");
}
