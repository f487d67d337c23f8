#pragma once
// The application profile (profile type "APPLICATION"): two connected
// application profiles publish actions and resources to each other and send
// one-shot strings. Both sides are this class (the companion application
// uses the same one): the client operations ask over the profile's
// connection to the remote profile; DoOnIncomingData answers on the link
// that brought the request.
//
// The commands: CON_PROFIL (connect; the connecting side then sends
// REV_PROFIL so that the other connects back), GET_ACTION, GET_RESRCS,
// GET_RESVAL, RUN_ACTION (answered RES_ALIVE every 80 ms while the action
// runs on the main thread, then RES_RUNOKI, also when it raised),
// SND_STRING, GET_ACTASY and DIS_PROFIL. Anything else is RES_BADCOM.

#include "online/group/tether/tethering_profile.h"

#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

enum class TTetheringRemoteKind { Shared = 0, Mirror = 1 };
enum class TRemoteResourceType { Data = 0, Stream = 1 };
enum class TResourceType { Integer = 0, Single = 1, Double = 2, Int64 = 3, Boolean = 4, String = 5 };

// A resource's value: a simple value or a string.
struct TResourceValue {
  TResourceType FDataType = TResourceType::Integer;
  QString FString;
  qint64 FInt64 = 0;  // Integer, Int64 and Boolean (0/1)
  double FDouble = 0;  // Single and Double

  static TResourceValue ofString(const QString& text);
  static TResourceValue ofBoolean(bool value);
  static TResourceValue ofInteger(qint32 value);
  static TResourceValue ofDouble(double value);
  QString AsString() const { return FString; }
  // The JSON value: Boolean as 1 or 0. Raises "No resource value" for a
  // type outside the six.
  QJsonValue ToJSONValue() const;
  // {"ResourceType": n, "DataType": n, "Value": v}
  QByteArray ToJSONText(TRemoteResourceType resType) const;
  // Taken as the data type says (a Boolean from its integer).
  void UpdateValue(TResourceType type, const QJsonValue& value);
};

struct TLocalAction {
  QString Name;
  QString Hint;
  TTetheringRemoteKind Kind = TTetheringRemoteKind::Shared;
  bool IsPublic = true;
  // What runs when a remote profile runs it (empty: nothing).
  std::function<void()> Execute;
};

struct TLocalResource {
  QString Name;
  QString Hint;
  bool IsPublic = true;
  TRemoteResourceType ResType = TRemoteResourceType::Data;
  TResourceValue Value;
};

// An item a connected profile publishes.
struct TRemoteItem {
  bool isAction = true;
  QString Name;
  QString Hint;
  TTetheringRemoteKind Kind = TTetheringRemoteKind::Shared;
  TRemoteResourceType ResType = TRemoteResourceType::Data;
  QString RemoteProfileId;
};

// A one-shot string received: a temporary resource (name a new GUID, the
// description as hint), alive while the event runs.
struct TRemoteResource {
  QString Name;
  QString Hint;
  bool IsTemp = true;
  TResourceValue Value;
};

class TTetheringAppProfile : public TTetheringProfile {
public:
  static constexpr const char* kType = "APPLICATION";
  explicit TTetheringAppProfile(const QString& name = QStringLiteral("TetheringAppProfile"));
  ~TTetheringAppProfile() override;

  // Registers the type with its four protocol/adapter pairs (once).
  static void RegisterType();

  QString ProfileType() const override { return QString::fromLatin1(kType); }

  // The published items; set before the profile is enabled.
  void AddAction(TLocalAction action);
  void AddResource(TLocalResource resource);
  // Case-insensitive; null when none.
  const TLocalAction* FindActionByName(const QString& name) const;
  QStringList ActionNames() const;

  // ---- client side -----------------------------------------------------------
  bool Connect(const TTetheringProfileInfo& profile) override;
  bool Connect(const TTetheringProfileInfo& profile, int timeout, const QString& protocolType,
               const QString& adapterType);
  void Disconnect(const TTetheringProfileInfo& profile) override;
  // Raises "Profile %s is not connected"; true when the reply is RES_STRGCNT.
  bool SendString(const TTetheringProfileInfo& profile, const QString& description,
                  const QString& text);
  // The remote profile's action by name; true when it answered RES_RUNOKI.
  bool RunRemoteAction(const TTetheringProfileInfo& profile, const QString& actionName);
  // Items the remote profile publishes (empty before the connect).
  std::vector<TRemoteItem> RemoteItems(const TTetheringProfileInfo& profile) const;
  // Profiles that connected to this one (profile id, manager id), in order.
  std::vector<std::pair<QString, QString>> ConnectedManagerProfileIds() const;

  // ---- what the manager calls ------------------------------------------------
  void Notify(const QString& notification, const QString& data) override;
  void RemoveManagerProfiles(const QString& managerIdentifier) override;
  void DoOnIncomingData(TTetheringProtocol* protocol, const QByteArray& data) override;

  // A one-shot string arrived (on the receiving thread; the caller hands it
  // on). The resource lives while the handler runs.
  std::function<void(TTetheringAppProfile* sender, const TRemoteResource& resource)> OnResourceReceived;
  // How an action's execution reaches the main thread; empty: it runs on
  // the asking link's thread. Returns when it has run.
  std::function<void(const std::function<void()>& run)> RunOnMainThread;

protected:
  void DoDisconnect(const TTetheringProfileInfo& profile) override;
  void DoEnable() override;

private:
  TTetheringCommand command(const QString& text, const QStringList& params = {}) const;
  void reply(TTetheringProtocol* protocol, const QString& text, const QStringList& params = {});
  void serveConnect(TTetheringProtocol* protocol, const QStringList& params);
  void serveReverseConnect(const QStringList& params);
  void serveRunAction(TTetheringProtocol* protocol, const QStringList& params);
  void serveResources(TTetheringProtocol* protocol);
  void serveResourceValue(TTetheringProtocol* protocol, const QStringList& params);
  void serveString(TTetheringProtocol* protocol, const QStringList& params);
  void serveActionState(TTetheringProtocol* protocol, const QStringList& params);
  void serveDisconnect(const QStringList& params);
  void fetchActions(const TTetheringProfileInfo& profile);
  void fetchResources(const TTetheringProfileInfo& profile, const QString& protocolType,
                      const QString& adapterType);
  void removeConnectedPairs(const TTetheringProfileInfo& profile);

  mutable std::mutex itemsLock_;
  std::vector<TLocalAction> actions_;
  std::vector<TLocalResource> resources_;
  // Per remote profile identifier, the items it publishes.
  std::vector<std::pair<QString, std::vector<TRemoteItem>>> remoteItems_;
  std::vector<std::pair<QString, QString>> connectedManagerProfileIds_;
};
