/*
 * Lets two paired managers link a profile on each side, run each other's actions, read each
 * other's resource lists and pass strings. The client half writes named commands over a connection
 * and reads the answers; DoOnIncomingData takes the same commands from a peer and hands them to
 * the serve methods. A link is made in both directions: Connect ends with REV_PROFIL, which makes
 * the peer run its own Connect back. itemsLock_ guards the local actions and resources, the items
 * fetched from peers and the pairs of connected peers, while ConnectionLock keeps one command and
 * its answer together on a connection.
 */
#include "online/group/tether/tethering_app_profile.h"

#include "foundation/mlog.h"
#include "online/group/tether/tethering_exceptions.h"
#include "online/group/tether/tethering_manager.h"
#include "online/group/tether/tethering_protocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QUuid>

#include <atomic>
#include <thread>

namespace {

constexpr int kAppProfileVersion = 1;
// Pause between two looks at a running action in serveRunAction, and so the rhythm of its
// RES_ALIVE answers.
constexpr int kAliveMs = 80;

// Action and resource names and the connected pairs are compared without regard to case; the keys
// of remoteItems_ are compared exactly.
bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

// ---- values ----------------------------------------------------------------------------

TResourceValue TResourceValue::ofString(const QString& text) {
  TResourceValue v;
  v.FDataType = TResourceType::String;
  v.FString = text;
  return v;
}

TResourceValue TResourceValue::ofBoolean(bool value) {
  TResourceValue v;
  v.FDataType = TResourceType::Boolean;
  // Booleans share FInt64 with the integer types, held as 0 or 1; FDataType alone tells them
  // apart.
  v.FInt64 = value ? 1 : 0;
  return v;
}

TResourceValue TResourceValue::ofInteger(qint32 value) {
  TResourceValue v;
  v.FDataType = TResourceType::Integer;
  v.FInt64 = value;
  return v;
}

TResourceValue TResourceValue::ofDouble(double value) {
  TResourceValue v;
  v.FDataType = TResourceType::Double;
  v.FDouble = value;
  return v;
}

// The type tag picks the field to read. Integer is cut to 32 bits and Single to float precision,
// so the peer gets what the declared type can hold, and a Boolean goes out as the number 1 or 0. A
// value whose type is none of these cases throws.
QJsonValue TResourceValue::ToJSONValue() const {
  switch (FDataType) {
    case TResourceType::Integer: return QJsonValue(qint64(qint32(FInt64)));
    case TResourceType::Boolean: return QJsonValue(qint64(FInt64 != 0 ? 1 : 0));
    case TResourceType::Single: return QJsonValue(double(float(FDouble)));
    case TResourceType::Double: return QJsonValue(FDouble);
    case TResourceType::Int64: return QJsonValue(FInt64);
    case TResourceType::String: return QJsonValue(AsString());
  }
  throw ETetheringException(QStringLiteral("No resource value"));
}

QByteArray TResourceValue::ToJSONText(TRemoteResourceType resType) const {
  // Member order as the companion reads it.
  const QByteArray value = QJsonDocument(QJsonArray{ToJSONValue()}).toJson(QJsonDocument::Compact);
  // Written by hand because QJsonObject sorts its keys and would put DataType first. QJsonDocument
  // takes only an array or object at the top, so the value was wrapped in an array and mid()
  // strips the brackets: the integer 5 becomes "[5]", size 3, and mid(1, 1) leaves "5". Strings
  // get their quotes and escapes the same way.
  return "{\"ResourceType\":" + QByteArray::number(int(resType)) + ",\"DataType\":" +
         QByteArray::number(int(FDataType)) + ",\"Value\":" + value.mid(1, value.size() - 2) + "}";
}

// The reverse of ToJSONValue: the caller names the type, as the JSON alone can't tell Integer from
// Int64 or Boolean. Only the field of that type is written, the other keeps its old content. A
// JSON value of the wrong kind gives Qt's default, 0 or an empty string, and no error.
void TResourceValue::UpdateValue(TResourceType type, const QJsonValue& value) {
  FDataType = type;
  switch (type) {
    case TResourceType::Integer: FInt64 = qint32(value.toInteger()); break;
    case TResourceType::Single: FDouble = double(float(value.toDouble())); break;
    case TResourceType::Double: FDouble = value.toDouble(); break;
    case TResourceType::Int64: FInt64 = value.toInteger(); break;
    case TResourceType::Boolean: FInt64 = value.toInteger() != 0 ? 1 : 0; break;
    case TResourceType::String: FString = value.toString(); break;
  }
}

// ---- the profile -----------------------------------------------------------------------

TTetheringAppProfile::TTetheringAppProfile(const QString& name) : TTetheringProfile(name) {
  setVersion(kAppProfileVersion);
}

// Disabling has to happen here, while this class's members and overrides still exist; once the
// base destructor runs, virtual calls no longer reach them.
TTetheringAppProfile::~TTetheringAppProfile() { SetEnabled(false); }

// Can be called any number of times and from several threads: call_once lets one caller register
// while the others wait for it.
void TTetheringAppProfile::RegisterType() {
  static std::once_flag once;
  std::call_once(once, [] {
    TTetheringProfiles::RegisterProfile(
        [](TTetheringManager* manager) -> std::unique_ptr<TTetheringProfile> {
          auto profile = std::make_unique<TTetheringAppProfile>();
          // Without a manager the profile is still made, but its Connect returns false until one
          // is set.
          if (manager) profile->SetManager(manager);
          return profile;
        },
        QString::fromLatin1(kType));
    for (const char* adapter : {"Network_V6", "Network_V4", "Network", "Bluetooth"})
      TTetheringProfiles::RegisterProfileProtocolAdapter(QString::fromLatin1(kType),
                                                         QStringLiteral("TCP"),
                                                         QString::fromLatin1(adapter));
  });
}

void TTetheringAppProfile::AddAction(TLocalAction action) {
  std::lock_guard guard(itemsLock_);
  actions_.push_back(std::move(action));
}

void TTetheringAppProfile::AddResource(TLocalResource resource) {
  std::lock_guard guard(itemsLock_);
  resources_.push_back(std::move(resource));
}

// The first match wins. The pointer goes into actions_ and is used after the lock is released, so
// the list must not change while a caller holds it.
const TLocalAction* TTetheringAppProfile::FindActionByName(const QString& name) const {
  std::lock_guard guard(itemsLock_);
  for (const TLocalAction& action : actions_)
    if (sameText(action.Name, name)) return &action;
  return nullptr;
}

QStringList TTetheringAppProfile::ActionNames() const {
  std::lock_guard guard(itemsLock_);
  QStringList names;
  for (const TLocalAction& action : actions_) names << action.Name;
  return names;
}

// Checks the lists and throws at the first bad entry. Action names must not be empty but may
// repeat, in which case lookups take the first. Resource names must also differ, since
// serveResources uses them as JSON keys.
void TTetheringAppProfile::DoEnable() {
  std::lock_guard guard(itemsLock_);
  for (const TLocalAction& action : actions_)
    if (action.Name.isEmpty()) throw ETetheringException(QStringLiteral("Action name is empty"));
  for (size_t i = 0; i < resources_.size(); ++i) {
    if (resources_[i].Name.isEmpty()) throw ETetheringException(QStringLiteral("Resource name is empty"));
    // Compares with the earlier entries only, so each pair is looked at once: with "Photo" and
    // then "photo", i = 1 meets j = 0 and throws, naming "photo".
    for (size_t j = 0; j < i; ++j)
      if (sameText(resources_[i].Name, resources_[j].Name))
        throw ETetheringException(QStringLiteral("Duplicate resource name: \"%1\"").arg(resources_[i].Name));
  }
}

TTetheringCommand TTetheringAppProfile::command(const QString& text, const QStringList& params) const {
  return TTetheringCommand(text, Version(), nullptr, params);
}

void TTetheringAppProfile::reply(TTetheringProtocol* protocol, const QString& text,
                                 const QStringList& params) {
  protocol->SendData(CommandToBytes(command(text, params)));
}

// ---- client side -----------------------------------------------------------------------

bool TTetheringAppProfile::Connect(const TTetheringProfileInfo& profile) {
  // No time-out or transport is named here; serveReverseConnect connects back through this form
  // too.
  return Connect(profile, -1, {}, {});
}

// Opens the transport, then asks for the link with CON_PROFIL. Only after RES_OKCON is the profile
// recorded and are its actions and resources fetched; any other answer closes the transport and
// gives false.
bool TTetheringAppProfile::Connect(const TTetheringProfileInfo& profile, int timeout,
                                   const QString& protocolType, const QString& adapterType) {
  TTetheringManager* manager = Manager();
  if (!manager) return false;
  TTetheringConnection* connection = GetConnectionTo(profile, protocolType, adapterType, false);
  if (!connection || !connection->FProtocol) return false;
  // A connection still open from before is closed first, so the handshake starts on a fresh one.
  if (connection->FProtocol->IsConnected()) connection->FProtocol->Disconnect();
  if (!connection->FProtocol->Connect(*connection, timeout)) return false;
  TTetheringCommand answer;
  {
    // Held for this one exchange only: fetchResources below takes the connection lock itself.
    std::lock_guard guard(ConnectionLock(connection));
    answer = ExchangeCommand(connection, command(QStringLiteral("CON_PROFIL"),
                                                 {manager->Identifier(), Identifier()}));
  }
  if (answer.FCommand != QLatin1String("RES_OKCON")) {
    connection->FProtocol->Disconnect();
    return false;
  }
  // Has to come before REV_PROFIL. The peer's Connect back ends with a REV_PROFIL of its own, and
  // the IsConnectedTo check in serveReverseConnect is what stops the two sides from connecting in
  // circles.
  AddConnectedProfile(profile);
  fetchActions(profile);
  fetchResources(profile, protocolType, adapterType);
  std::lock_guard guard(ConnectionLock(connection));
  // Nothing is read afterwards, because serveReverseConnect sends no answer.
  WriteCommand(connection, command(QStringLiteral("REV_PROFIL"), {manager->Identifier(), Identifier()}));
  return true;
}

// Each parameter holds one action as name, kind and hint joined by "*": "Play*1*Start" gives the
// name "Play", kind 1 and the hint "Start". An entry without a kind is skipped, a missing hint
// stays empty. The list is built before itemsLock_ is taken, so the lock isn't held during the
// exchange.
void TTetheringAppProfile::fetchActions(const TTetheringProfileInfo& profile) {
  const TTetheringCommand answer = SendCommandWithResponse(profile, command(QStringLiteral("GET_ACTION")));
  std::vector<TRemoteItem> actions;
  for (const QString& parameter : answer.FParameters) {
    const QStringList parts = SplitEscaped(parameter, QLatin1Char('*'));
    if (parts.size() < 2) continue;
    TRemoteItem item;
    item.isAction = true;
    item.Name = parts[0];
    item.Kind = TTetheringRemoteKind(parts[1].toInt());
    item.Hint = parts.size() > 2 ? parts[2] : QString();
    item.RemoteProfileId = profile.ProfileIdentifier;
    actions.push_back(item);
  }
  std::lock_guard guard(itemsLock_);
  for (auto& [id, items] : remoteItems_)
    if (id == profile.ProfileIdentifier) {
      // Only the actions are replaced; resources of the same profile stay, as fetchResources
      // renews them separately.
      std::erase_if(items, [](const TRemoteItem& i) { return i.isAction; });
      items.insert(items.end(), actions.begin(), actions.end());
      return;
    }
  remoteItems_.emplace_back(profile.ProfileIdentifier, std::move(actions));
}

// The answer is one JSON object with an entry per resource, its name as key and [hint, type] as
// value.
void TTetheringAppProfile::fetchResources(const TTetheringProfileInfo& profile,
                                          const QString& protocolType, const QString& adapterType) {
  TTetheringConnection* connection = GetConnectionTo(profile, protocolType, adapterType, true);
  TTetheringCommand answer;
  {
    std::lock_guard guard(ConnectionLock(connection));
    answer = ExchangeCommand(connection, command(QStringLiteral("GET_RESRCS")));
  }
  // serveResources sends RES_GETRES without a parameter when it has no resources; then, as with
  // any other answer, remoteItems_ is left as it is.
  if (answer.FCommand != QLatin1String("RES_GETRES") || answer.FParameters.isEmpty()) return;
  const QJsonObject object = QJsonDocument::fromJson(answer.FParameters[0].toUtf8()).object();
  std::vector<TRemoteItem> resources;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const QJsonArray pair = it.value().toArray();
    // Throws before remoteItems_ is touched, so a malformed entry doesn't leave half a list
    // behind.
    if (pair.size() != 2)
      throw ETetheringException(QStringLiteral("Can't find resource list for profile %1").arg(profile.ProfileIdentifier));
    TRemoteItem item;
    item.isAction = false;
    item.Name = it.key();
    item.Hint = pair[0].toString();
    item.ResType = TRemoteResourceType(pair[1].toInt());
    item.RemoteProfileId = profile.ProfileIdentifier;
    resources.push_back(item);
  }
  std::lock_guard guard(itemsLock_);
  for (auto& [id, items] : remoteItems_)
    if (id == profile.ProfileIdentifier) {
      std::erase_if(items, [](const TRemoteItem& i) { return !i.isAction; });
      items.insert(items.end(), resources.begin(), resources.end());
      return;
    }
  remoteItems_.emplace_back(profile.ProfileIdentifier, std::move(resources));
}

// True means the peer took the string, not that its handler has dealt with it, since serveString
// answers first. Throws when the profile isn't connected.
bool TTetheringAppProfile::SendString(const TTetheringProfileInfo& profile, const QString& description,
                                      const QString& text) {
  if (!IsConnectedTo(profile))
    throw ETetheringException(QStringLiteral("Profile %1 is not connected").arg(profile.ProfileIdentifier));
  const TTetheringCommand answer = SendCommandWithResponse(
      profile, command(QStringLiteral("SND_STRING"), {description, text, Identifier()}));
  return answer.FCommand == QLatin1String("RES_STRGCNT");
}

// Waits until the peer reports the end of the action. The name must be among the actions fetched
// by Connect, otherwise this throws and sends nothing.
bool TTetheringAppProfile::RunRemoteAction(const TTetheringProfileInfo& profile, const QString& actionName) {
  bool known = false;
  {
    std::lock_guard guard(itemsLock_);
    for (const auto& [id, items] : remoteItems_)
      if (id == profile.ProfileIdentifier)
        for (const TRemoteItem& item : items) known = known || (item.isAction && sameText(item.Name, actionName));
  }
  if (!known)
    throw ETetheringException(
        QStringLiteral("The specified remote action (%1) was not found among the actions published by "
                       "the specified remote profile (%2).")
            .arg(actionName, profile.ProfileIdentifier));
  TTetheringConnection* connection = GetConnectionTo(profile);
  // Held until the final answer, because a run has many answers: RES_ALIVE repeats while the
  // action works, and another command in between would read one of them as its own. Other
  // exchanges on this connection wait that long.
  std::lock_guard guard(ConnectionLock(connection));
  WriteCommand(connection, command(QStringLiteral("RUN_ACTION"), {actionName}));
  TTetheringCommand answer = ReadCommand(connection);
  while (answer.FCommand == QLatin1String("RES_ALIVE")) answer = ReadCommand(connection);
  return answer.FCommand == QLatin1String("RES_RUNOKI");
}

// Gives a copy, so the caller can walk it without the lock; a profile never fetched gives an empty
// list.
std::vector<TRemoteItem> TTetheringAppProfile::RemoteItems(const TTetheringProfileInfo& profile) const {
  std::lock_guard guard(itemsLock_);
  for (const auto& [id, items] : remoteItems_)
    if (id == profile.ProfileIdentifier) return items;
  return {};
}

std::vector<std::pair<QString, QString>> TTetheringAppProfile::ConnectedManagerProfileIds() const {
  std::lock_guard guard(itemsLock_);
  return connectedManagerProfileIds_;
}

// A pair is the peer's profile identifier first, its manager identifier second. All equal pairs
// go, as serveConnect adds one for each CON_PROFIL without looking for an earlier one.
void TTetheringAppProfile::removeConnectedPairs(const TTetheringProfileInfo& profile) {
  std::lock_guard guard(itemsLock_);
  std::erase_if(connectedManagerProfileIds_, [&](const std::pair<QString, QString>& pair) {
    return sameText(pair.first, profile.ProfileIdentifier) && sameText(pair.second, profile.ManagerIdentifier);
  });
}

// The peer is told first, while the connection can still carry DIS_PROFIL; no answer is awaited.
// The pairs and the base class's state are cleared even when the profile wasn't connected.
void TTetheringAppProfile::Disconnect(const TTetheringProfileInfo& profile) {
  if (IsConnectedTo(profile)) {
    if (TTetheringConnection* connection = FindConnection(profile)) {
      std::lock_guard guard(ConnectionLock(connection));
      if (connection->FProtocol && connection->FProtocol->IsConnected() && Manager())
        WriteCommand(connection,
                     command(QStringLiteral("DIS_PROFIL"), {Manager()->Identifier(), Identifier()}));
    }
  }
  removeConnectedPairs(profile);
  TTetheringProfile::Disconnect(profile);
}

void TTetheringAppProfile::DoDisconnect(const TTetheringProfileInfo& profile) {
  removeConnectedPairs(profile);
  TTetheringProfile::DoDisconnect(profile);
}

void TTetheringAppProfile::RemoveManagerProfiles(const QString& managerIdentifier) {
  // Works on a copy, because Disconnect and removeConnectedPairs change the list and take
  // itemsLock_ themselves. The newest pairs go first; a pair whose profile can't be found is
  // passed over.
  const auto pairs = ConnectedManagerProfileIds();
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
    if (!sameText(it->second, managerIdentifier)) continue;
    TTetheringProfileInfo profile;
    if (!FindRemoteProfile(it->first, profile)) continue;
    if (IsConnectedTo(profile)) Disconnect(profile);
    else removeConnectedPairs(profile);
  }
}

// Notifications have no effect on this profile. The log gets the length of the data, not its
// content.
void TTetheringAppProfile::Notify(const QString& notification, const QString& data) {
  mlog::remoteInfo("Profile notification " + notification + " ignored (" + QString::number(data.size()) +
                   " characters)");
}

// ---- server side -----------------------------------------------------------------------

void TTetheringAppProfile::DoOnIncomingData(TTetheringProtocol* protocol, const QByteArray& data) {
  const TTetheringCommand request = CommandFromBytes(data, Version());
  const QString& name = request.FCommand;
  const QStringList& params = request.FParameters;
  if (name == QLatin1String("CON_PROFIL")) serveConnect(protocol, params);
  else if (name == QLatin1String("REV_PROFIL")) serveReverseConnect(params);
  else if (name == QLatin1String("RUN_ACTION")) serveRunAction(protocol, params);
  else if (name == QLatin1String("GET_ACTION")) {
    // Collected under the lock but sent after it is released, so a slow peer doesn't hold up users
    // of the lists. The fields stand in the order fetchActions splits them.
    QStringList actions;
    {
      std::lock_guard guard(itemsLock_);
      for (const TLocalAction& a : actions_)
        actions << JoinEscaped(QLatin1Char('*'), {a.Name, QString::number(int(a.Kind)), a.Hint});
    }
    reply(protocol, QStringLiteral("RES_GETACT"), actions);
  } else if (name == QLatin1String("GET_RESRCS")) serveResources(protocol);
  else if (name == QLatin1String("GET_RESVAL")) serveResourceValue(protocol, params);
  else if (name == QLatin1String("SND_STRING")) serveString(protocol, params);
  else if (name == QLatin1String("GET_ACTASY")) serveActionState(protocol, params);
  else if (name == QLatin1String("DIS_PROFIL")) serveDisconnect(params);
  else reply(protocol, QStringLiteral("RES_BADCOM"));
}

void TTetheringAppProfile::serveConnect(TTetheringProtocol* protocol, const QStringList& params) {
  if (params.size() < 2) return reply(protocol, QStringLiteral("RES_BADCOM"));
  TTetheringProfileInfo profile;
  // The order matters: the manager must be paired before its profile is looked up, and
  // DoBeforeConnectProfile, which can refuse, is asked last with the profile filled in.
  if (!IsPairedManager(params[0]) || !FindRemoteProfile(params[1], profile) ||
      !DoBeforeConnectProfile(profile))
    return reply(protocol, QStringLiteral("RES_ERCON"));
  {
    std::lock_guard guard(itemsLock_);
    // Parameters arrive as manager, then profile, but the pair is stored the other way round, as
    // removeConnectedPairs expects. It is stored before RES_OKCON goes out, so the peer is already
    // listed when it reads the answer.
    connectedManagerProfileIds_.emplace_back(params[1], params[0]);
  }
  reply(protocol, QStringLiteral("RES_OKCON"));
}

void TTetheringAppProfile::serveReverseConnect(const QStringList& params) {
  TTetheringProfileInfo profile;
  if (params.size() < 2 || !IsPairedManager(params[0]) || !FindRemoteProfile(params[1], profile)) return;
  // Ends the mutual connecting: the side that connected first already has the profile and does
  // nothing more.
  if (IsConnectedTo(profile)) return;
  if (Connect(profile)) DoAfterConnectProfile(profile);
}

// Runs the action on a thread of its own while this one keeps the peer informed. With an action of
// 200 ms, RES_ALIVE goes out at about 80 and 160 ms, and RES_RUNOKI at about 240. Even a very
// short action may take one full pause to be answered.
void TTetheringAppProfile::serveRunAction(TTetheringProtocol* protocol, const QStringList& params) {
  if (params.size() != 1) return reply(protocol, QStringLiteral("RES_BADCOM"));
  std::function<void()> execute;
  bool found = false;
  {
    std::lock_guard guard(itemsLock_);
    for (const TLocalAction& a : actions_)
      if (a.IsPublic && sameText(a.Name, params[0])) {
        found = true;
        // Copied so that the action runs without itemsLock_ and may itself use methods that take
        // it. An empty Execute counts as a run that did nothing.
        execute = a.Execute;
        break;
      }
  }
  if (!found) return reply(protocol, QStringLiteral("RES_RUNERR"));
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread runner([this, execute, finished] {
    const auto run = [&execute] {
      try {
        if (execute) execute();
      } catch (const std::exception& e) {
        // The companion is told it ran all the same.
        mlog::remoteInfo(QStringLiteral("Remote action raised: ") + QString::fromUtf8(e.what()));
      }
    };
    // RunOnMainThread has to return only when run is done: run refers to execute on this thread,
    // and finished is set right after the call.
    if (RunOnMainThread) RunOnMainThread(run);
    else run();
    finished->store(true);
  });
  while (!finished->load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kAliveMs));
    // Looked at again after the pause, so that an action that ended meanwhile gets no further
    // RES_ALIVE.
    if (!finished->load()) reply(protocol, QStringLiteral("RES_ALIVE"));
  }
  runner.join();
  reply(protocol, QStringLiteral("RES_RUNOKI"));
}

void TTetheringAppProfile::serveResources(TTetheringProtocol* protocol) {
  QJsonObject object;
  bool any = false;
  {
    std::lock_guard guard(itemsLock_);
    // Counts non-public resources too. With no resources the answer has no parameter; with only
    // non-public ones it is an empty object, which makes the peer clear the resources it had
    // listed.
    any = !resources_.empty();
    for (const TLocalResource& r : resources_)
      if (r.IsPublic) object.insert(r.Name, QJsonArray{r.Hint, int(r.ResType)});
  }
  if (!any) return reply(protocol, QStringLiteral("RES_GETRES"));
  reply(protocol, QStringLiteral("RES_GETRES"),
        {QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))});
}

// Answers only for resources of type Data. If several match, the last one counts; no match or no
// name leaves json empty and gives RES_BADCOM.
void TTetheringAppProfile::serveResourceValue(TTetheringProtocol* protocol, const QStringList& params) {
  QByteArray json;
  {
    std::lock_guard guard(itemsLock_);
    for (const TLocalResource& r : resources_)
      if (!params.isEmpty() && sameText(r.Name, params[0]) && r.ResType == TRemoteResourceType::Data)
        json = r.Value.ToJSONText(r.ResType);
  }
  if (json.isEmpty()) return reply(protocol, QStringLiteral("RES_BADCOM"));
  reply(protocol, QStringLiteral("RES_GETVAL"), {QString::fromUtf8(json)});
}

void TTetheringAppProfile::serveString(TTetheringProtocol* protocol, const QStringList& params) {
  if (params.size() != 2 && params.size() != 3) return reply(protocol, QStringLiteral("RES_ERRSTCN"));
  // Sent before the handler runs, so the sender doesn't wait for whatever OnResourceReceived does.
  reply(protocol, QStringLiteral("RES_STRGCNT"));
  TRemoteResource resource;
  // Strings arrive without a name, so each gets a fresh UUID and two equal ones can still be told
  // apart. The description becomes the hint; the third parameter, the sender's profile identifier,
  // isn't used.
  resource.Name = QUuid::createUuid().toString(QUuid::WithBraces);
  resource.Hint = params[0];
  resource.Value = TResourceValue::ofString(params[1]);
  if (OnResourceReceived) OnResourceReceived(this, resource);
}

void TTetheringAppProfile::serveActionState(TTetheringProtocol* protocol, const QStringList& params) {
  // No asynchronous action runs here: a handle is never running; an action
  // name is idle when known.
  QString state = QStringLiteral("2");
  if (params.size() == 1) {
    bool number = false;
    // Only the success flag matters: "42" parses, counts as a handle and gives "2", while "Play"
    // gives "1" if such an action exists and "2" if not.
    params[0].toLongLong(&number);
    if (!number && FindActionByName(params[0])) state = QStringLiteral("1");
  }
  reply(protocol, QStringLiteral("RES_ACTASY"), {state});
}

void TTetheringAppProfile::serveDisconnect(const QStringList& params) {
  TTetheringProfileInfo profile;
  if (params.size() < 2 || !IsPairedManager(params[0]) || !FindRemoteProfile(params[1], profile)) return;
  DoDisconnect(profile);
  // Calls the base version on purpose: this class's Disconnect could send DIS_PROFIL back to the
  // peer that is just leaving.
  TTetheringProfile::Disconnect(profile);
}
