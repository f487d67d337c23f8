#pragma once
// The remote link at program start: the installation's manager password,
// and the stored choice applied to the tethering manager. The link is
// allowed while "Allow Remote Control" ("AllowRemote", default on; in phone
// mode "RemoteOn" decides) is ticked, and on while "RemoteOn" (default off)
// is stored on as well; then the manager starts listening.

#include <QString>

#include <functional>

#include <memory>

class TConfigList;
class TTetheringAppProfile;
class TTetheringManager;

struct TRemoteLinkFacts {
  QString version;  // the program's version text with its build
  bool storeEdition = false;
  bool phoneMode = false;
};

class TRemoteLinkStart {
public:
  TRemoteLinkStart() = delete;

  // The manager password of this installation: "RemotePassword" (stored
  // scrambled). Made at the first start, 10 characters of the token
  // alphabet from the system's secure generator; changed is then set (the
  // main configuration must be saved).
  static QString installationPassword(TConfigList& config, bool& changed);
  // The stored password as it stands (empty when none or unreadable);
  // nothing is made or stored.
  static QString storedPassword(const TConfigList& config);

  // The lines that open the remote log when the link starts.
  static void logStarted(const TRemoteLinkFacts& facts);

  // The start-up step: the password set on the manager, its adapters made
  // while the link is allowed, the remote log switched to the choice, and
  // the manager enabled when the link is on. With appProfile, the
  // program's application profile is made on the manager while the link is
  // allowed; prepareProfile sets its events before the manager's threads
  // can raise them. A manager that cannot listen
  // turns the link off ("RemoteOn" stored off, changed set) and posts
  // information 3068 through postInformation. Whether the link is on.
  static bool applyStoredState(TConfigList& config, TTetheringManager& manager,
                               const TRemoteLinkFacts& facts, bool& changed,
                               const std::function<void(const QString& text)>& postInformation,
                               std::unique_ptr<TTetheringAppProfile>* appProfile = nullptr,
                               const std::function<void(TTetheringAppProfile&)>& prepareProfile = {});
};
