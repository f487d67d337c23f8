#pragma once
// Creating a group session: a free session code (no cloud workout is kept
// under it), the invitation form, and, once the workout is stored under the
// code, the host row of the session table (optionally with a video-chat
// room). Race runs create their session through the same row steps with
// their "RACE-" code: existing participant rows are reset and old host rows
// deleted before the one new host row goes in.

#include "online/group/group_join.h"
#include "online/group/video_chat_room.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>

#include <functional>
#include <memory>

class TStellarDSHandlers;

struct TGroupCreationPorts {
  std::function<QDateTime()> now;  // local time
  std::function<QString()> computerName;
  std::function<std::array<TGroupJoinRider, 2>()> riders;
  std::function<void(bool busy)> setBusy;  // hourglass
  // The code is free: fill and show the invitation form.
  std::function<void(const QString& code)> showGroupSessionInvitation;
  // Question panel (the free-code check's failures).
  std::function<void(const QString& text)> showError;
  // The invitation form's (or the race dialog's) error display.
  std::function<void(const QString& text)> displayGroupSessionError;
  // The session row is stored: the form sends its mails; a race's run goes on.
  std::function<void()> processInvitationMails;
  std::function<void()> raceSessionCreated;
  // The form's video-chat check box: shown, ticked; "LastVideoChat" kept.
  std::function<bool()> videoChatShown;
  std::function<bool()> videoChatChecked;
  std::function<bool()> lastVideoChat;
  std::function<void(bool on)> storeLastVideoChat;
  // Books the room; null: no service, the link is meetingUrl + code.
  std::function<void(const TVideoChatRoomRequest& request, TVideoChatRoomBooker::TDone done)> createVideoChatRoom;
  std::function<QString()> meetingUrl;
  // The downloads page's progress while creating.
  std::function<void(int value, const QString& text)> stepBar;
  std::function<void(int value, const QString& text)> allBar;
  std::function<void(bool enabled)> enableDownloadButtons;
};

// What createGroupSessionX needs of the session.
struct TGroupCreationRequest {
  QString code;
  bool withVideoChat = false;
  bool displayProgress = false;
  QString invitor;
  QDateTime start;  // local
  QString workoutName;
  int durationSeconds = 0;
};

class TGroupSessionCreation {
public:
  TGroupSessionCreation(TMyCloudHelper& helper, TStellarDSHandlers& stellar, TSessionTableAnswers& answers,
                        TGroupCreationPorts ports);
  ~TGroupSessionCreation();
  TGroupSessionCreation(const TGroupSessionCreation&) = delete;
  TGroupSessionCreation& operator=(const TGroupSessionCreation&) = delete;

  // "q" and four of [0-9a-z].
  static QString drawCode(QRandomGenerator& generator);
  // The generator codes are drawn from (tests seed their own).
  void setGenerator(QRandomGenerator* generator) { generator_ = generator; }

  // Draws codes until none is taken in the cloud workouts, then shows the form.
  void btExercisesCreateGroupSessionClick();
  const QString& qcode() const { return qcode_; }

  void createGroupSessionX(const TGroupCreationRequest& request);
  void createGroupSessionX_Step1();
  void createGroupSessionX_Step2();

private:
  void checkUniqueQcode();
  void resetRaceRows(const std::vector<TCloudRow>& rows);
  void deleteRaceHosts();
  void insertHostRow(const QString& videoChat, const QString& moderatorCode);
  void inserted(const TCloudResult& result);
  void failed(const QString& text);
  void progress(int value, const QString& text);
  bool isRace() const { return request_.code.startsWith("RACE-"); }
  void send(TCSSessionTable state, std::function<void(TCloudDataStore&)> request);

  TMyCloudHelper& helper;
  TStellarDSHandlers& stellar;
  TSessionTableAnswers& answers;
  TGroupCreationPorts ports;
  QRandomGenerator* generator_ = QRandomGenerator::system();
  QString qcode_;
  TGroupCreationRequest request_;
  qint64 sessionRqBeginTime = 0;
  std::vector<qint64> raceHostIds_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
