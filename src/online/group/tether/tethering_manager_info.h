#pragma once
// A remote manager as this node knows it, and the rules by which its
// connection strings are kept: one "|"-joined entry per adapter type it was
// seen on, "EMPTYTOKEN" where not known yet.

#include "online/group/tether/tethering_texts.h"

#include <QList>
#include <QString>

class TTetheringAdapter;

struct TTetheringManagerInfo {
  QString ManagerIdentifier;  // a GUID text; the key of every list
  QString ManagerName;        // its component name
  QString ManagerText;
  QString ConnectionString;   // one entry per entry of ManagerAdapters
  QString ManagerAdapters;    // "|"-joined adapter types, e.g. "Network"
  int Version = 0;
  TTetheringAdapter* Adapter = nullptr;  // the local adapter it is reached through; not owned
  bool operator==(const TTetheringManagerInfo&) const = default;
};
using TTetheringManagerInfoList = QList<TTetheringManagerInfo>;

// The list's texts split at "|": every separator counts; an empty text has
// no entry.
QStringList SplitArrayString(const QString& text);
// One "EMPTYTOKEN" per adapter of adapterList, connection at the place of
// adapterType (first exact match; none when it is not listed), joined by "|".
QString CreateArrayString(const QString& connection, const QString& adapterList,
                          const QString& adapterType);
// The entries of newList that are not "EMPTYTOKEN" put over those of oldList
// at the same place; "EMPTYTOKEN" when the two differ in length.
QString MergeArrayString(const QString& oldList, const QString& newList);
// record's ConnectionString with connection put in for adapterType.
void SetAdapterConnection(TTetheringManagerInfo& record, const QString& connection,
                          const QString& adapterType);
// oldRecord with its ConnectionString merged with newRecord's; every other
// field of oldRecord (adapter reference included) stays.
TTetheringManagerInfo MergeManagerInfo(const TTetheringManagerInfo& oldRecord,
                                       const TTetheringManagerInfo& newRecord);
// The connection of record for adapterType; empty when the type is not among
// its adapters or the two lists do not match.
QString GetAdapterConnection(const TTetheringManagerInfo& record, const QString& adapterType);
// First index whose identifier equals (case-sensitive), or -1.
int IndexOfManager(const TTetheringManagerInfoList& list, const QString& identifier);
