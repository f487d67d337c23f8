#pragma once
// What the profile synchronisation panel lists and writes, apart from its
// widgets: the profiles linked with a rider, the profiles that can still be
// linked, and the link lists written when one is linked or unlinked.

#include "online/cloud/cloud_types.h"

#include <QString>
#include <QStringList>

#include <vector>

class TRider;

struct TProfileSyncRow {
  qint64 id = 0;  // the cloud row
  QString name, device, type, lastUpdate, riderId;
};

// The rows of the cloud to write and the rider's new link list.
struct TProfileLinkChange {
  QString syncRider;
  std::vector<qint64> ids;
};

class TProfileSyncLists {
public:
  // The profiles linked with rider (never its own row); their computers
  // are added to computers.
  static std::vector<TProfileSyncRow> synced(const TRider& rider, const std::vector<TCloudRow>& rows,
                                             QStringList* computers = nullptr);
  // The profiles that can be linked: not linked yet, synchronisation not
  // forbidden, written by a computer that is neither this one nor one with
  // a linked profile, under the rider's address and of its sport.
  static std::vector<TProfileSyncRow> candidates(const TRider& rider, const std::vector<TCloudRow>& rows,
                                                 const QString& thisComputer);
  // Linking adds the rider's own id and the clicked one, sorted; every row
  // in the new list gets it.
  static TProfileLinkChange link(const TRider& rider, const std::vector<TCloudRow>& rows, const QString& riderId);
  // Unlinking drops the clicked id (the list is empty when only the own id
  // is left); every row of the old list gets the new one.
  static TProfileLinkChange unlink(const TRider& rider, const std::vector<TCloudRow>& rows, const QString& riderId);
};
