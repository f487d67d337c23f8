#pragma once
// What the manager, its adapters and the protocol registry use of a local
// profile. Profiles register with a manager (TTetheringManager::
// RegisterProfile), listen through one protocol per protocol/adapter pair
// they implement, and talk to remote profiles through connections.

#include "online/group/tether/tethering_comm.h"
#include "online/group/tether/tethering_texts.h"

#include <QList>
#include <QString>

class TTetheringProtocol;

class TTetheringProfile {
public:
  virtual ~TTetheringProfile() = default;

  virtual QString Identifier() const = 0;  // a GUID text
  virtual QString Text() const = 0;
  virtual QString Group() const = 0;
  virtual QString ProfileType() const = 0;  // e.g. "APPLICATION"
  virtual int Version() const = 0;
  // Only visible profiles are listed to remote managers.
  virtual bool Visible() const = 0;
  // The listening protocols, in order.
  virtual QList<TTetheringProtocol*> Protocols() const = 0;
  // The data and stream transforms its protocols take over.
  virtual TTetheringTransforms Transforms() const = 0;

  // An incoming notification for this profile.
  virtual void Notify(const QString& notification, const QString& data) = 0;
  virtual bool Connect(const TTetheringProfileInfo& profile) = 0;
  virtual void Disconnect(const TTetheringProfileInfo& profile) = 0;
  // Forgets everything it holds of a remote manager.
  virtual void RemoveManagerProfiles(const QString& managerIdentifier) = 0;
  virtual void StartCommunication() = 0;
  virtual void StopCommunication() = 0;
  virtual void CreateProtocols() = 0;
  virtual void ClearProtocols() = 0;
  // The manager is being freed: the profile lets go of it.
  virtual void ManagerRemoved() = 0;
  // A data frame that arrived through one of its protocols; what the
  // profile sends through that protocol meanwhile goes back to the sender.
  virtual void DoOnIncomingData(TTetheringProtocol* protocol, const QByteArray& data) = 0;
};
