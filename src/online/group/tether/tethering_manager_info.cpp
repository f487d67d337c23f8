/*
 * Keeps two parallel "|"-joined lists in step: a manager's adapter types and, at the same
 * positions, its connections. A single connection is first widened to a full list of placeholders,
 * then laid over the existing one, so entries of other adapters survive. Reading goes the other
 * way, from the type's position to the connection. The functions share no state, and the building
 * and merging ones trace their results.
 */
#include "online/group/tether/tethering_manager_info.h"

#include "online/group/tether/tethering_log.h"

namespace {

void traceHelper(const QString& operation, const QStringList& arguments, const QString& result) {
  TTetheringLog::Trace(TTetheringLogItem::Manager, "TTetheringManagerInfoHelper." + operation +
                                                       "(" + arguments.join(", ") + ") = " + result);
}

}  // namespace

QStringList SplitArrayString(const QString& text) {
  // Needed because splitting an empty text would yield one empty entry instead of none.
  if (text.isEmpty()) return {};
  return text.split(u'|', Qt::KeepEmptyParts);
}

QString CreateArrayString(const QString& connection, const QString& adapterList,
                          const QString& adapterType) {
  const QStringList adapters = SplitArrayString(adapterList);
  QStringList entries;
  for (qsizetype i = 0; i < adapters.size(); ++i) entries << kTetheringEmptyToken;
  const qsizetype at = adapters.indexOf(adapterType);
  // With adapters "A|B", type "B" and connection "c" the result is "EMPTYTOKEN|c"; an unlisted
  // type leaves placeholders only.
  if (at >= 0) entries[at] = connection;
  const QString result = entries.join(u'|');
  traceHelper("CreateArrayString", {connection, adapterList, adapterType}, result);
  return result;
}

QString MergeArrayString(const QString& oldList, const QString& newList) {
  QStringList merged = SplitArrayString(oldList);
  const QStringList incoming = SplitArrayString(newList);
  QString result;
  if (merged.size() != incoming.size()) {
    result = kTetheringEmptyToken;
  } else {
    // Merging "EMPTYTOKEN|c" into "a|b" gives "a|c": a placeholder never erases a known
    // connection.
    for (qsizetype i = 0; i < incoming.size(); ++i)
      if (incoming[i] != kTetheringEmptyToken) merged[i] = incoming[i];
    result = merged.join(u'|');
  }
  traceHelper("MergeArrayString", {oldList, newList}, result);
  return result;
}

void SetAdapterConnection(TTetheringManagerInfo& record, const QString& connection,
                          const QString& adapterType) {
  // The new list takes its length from ManagerAdapters, so that field must be filled in before
  // this call.
  record.ConnectionString = MergeArrayString(
      record.ConnectionString, CreateArrayString(connection, record.ManagerAdapters, adapterType));
}

TTetheringManagerInfo MergeManagerInfo(const TTetheringManagerInfo& oldRecord,
                                       const TTetheringManagerInfo& newRecord) {
  TTetheringManagerInfo merged = oldRecord;
  merged.ConnectionString = MergeArrayString(oldRecord.ConnectionString, newRecord.ConnectionString);
  traceHelper("MergeManagerInfo", {oldRecord.ManagerIdentifier, newRecord.ConnectionString},
              merged.ConnectionString);
  return merged;
}

QString GetAdapterConnection(const TTetheringManagerInfo& record, const QString& adapterType) {
  const qsizetype at = SplitArrayString(record.ManagerAdapters).indexOf(adapterType);
  const QStringList connections = SplitArrayString(record.ConnectionString);
  // The bounds check covers a connection list shorter than the adapter list. A placeholder is
  // returned as it stands, so callers can receive "EMPTYTOKEN".
  if (at < 0 || at >= connections.size()) return {};
  return connections[at];
}

int IndexOfManager(const TTetheringManagerInfoList& list, const QString& identifier) {
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].ManagerIdentifier == identifier) return static_cast<int>(i);
  return -1;
}
