#pragma once
// Joining the group session of the loaded workout: reads every row of the
// workout's code, finds or writes one row per local rider, finds the host
// row, decides whether this installation hosts, and switches to group mode.
// A chain of steps, each continued by the session table's answers.

#include "online/group/group_session_info.h"
#include "online/group/session_table_answers.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

struct TGroupJoinRider {
  bool needed = false;  // the rider is active on the Rider tab
  QString name;         // the name the rider's row carries
  QString email;
};

struct TGroupJoinPorts {
  std::function<qint64()> nowMs;  // epoch ms
  std::function<QString()> computerName;
  std::function<std::array<TGroupJoinRider, 2>()> riders;
  std::function<QString()> workoutCode;
  std::function<bool()> hasDistanceTargets;
  // Measures the clock difference (once per run).
  std::function<void()> syncTime;
  // The join runs: hourglass on, Play off (true); it ended (false).
  std::function<void(bool busy)> setBusy;
  // The session's rows are found: the computer stays awake from here on
  // (the ride's idle mode; the next workout loaded releases it).
  std::function<void()> keepAwake;
  std::function<void(bool distance)> setTableHeaders;
  std::function<void()> askHostQuestion;  // question 47
  // Group mode: the table, the display choice and the session-time frame;
  // the first worker pass at the next display tick.
  std::function<void(const QString& videoChatUrl)> enterGroupMode;
  std::function<void()> pressPlay;
  std::function<void(bool enabled)> enablePlay;
  std::function<void(const QString& text)> showError;
  // Runs fn on the main thread after ms (the join's time limit).
  std::function<void(int ms, std::function<void()> fn)> after;
};

// The event race a join is for: its session code ("RACE-<run>") and this
// station's role in it (0 the organizer, n lane n). No code: no race.
struct TGroupJoinRace {
  QString code;
  int role = -1;
  bool sceneShown = false;  // the race scene is drawn: the clock difference is measured now
};

// What a race adds to the join; set by whoever owns the race, empty otherwise.
struct TGroupJoinRaceHooks {
  std::function<TGroupJoinRace()> race;
  // Group mode reached in the race, before Play: the organizer's Stop, a lane's scene.
  std::function<void(int role)> joined;
  // The race's join ended without group mode; the text says why.
  std::function<void(const QString& text)> failed;
};

class TGroupJoin {
public:
  static constexpr int kAnswerLimitMs = 15000;

  TGroupJoin(TGroupSessionInfo& gs, TMyCloudHelper& helper, TSessionTableAnswers& answers, TGroupJoinPorts ports);
  ~TGroupJoin();
  TGroupJoin(const TGroupJoin&) = delete;
  TGroupJoin& operator=(const TGroupJoin&) = delete;

  // While a join runs, Play only asks to be pressed at its end.
  bool doPlayClick = false;
  TGroupJoinRaceHooks raceHooks;

  void prepareGroupSessionX(bool checkDifferentComputerName);
  // Yes to the host question: the host row moves to this computer.
  void takeOverGroupSessionHost();

  void prepareGroupSessionX_Query();
  void prepareGroupSessionX_Step1(const std::vector<TCloudRow>& rows);
  void prepareGroupSessionX_Step2();
  void prepareGroupSessionX_Step3();
  void prepareGroupSessionX_Step4();

  QString videoChatUrl() const { return videoChatUrl_; }
  QString videoChatModeratorCode() const { return videoChatModeratorCode_; }

private:
  void afterStep2Updates();
  void ended(const QString& text);
  void inserted(int rider, const TCloudResult& result);
  void request(TCSSessionTable state, std::function<void(TCloudDataStore&)> send);
  void armLimit();
  void sendFirstEntry();
  void publishEntities();
  QString stamp() const;

  TGroupSessionInfo& gs;
  TMyCloudHelper& helper;
  TSessionTableAnswers& answers;
  TGroupJoinPorts ports;

  bool checkDifferentComputerName = false;
  std::array<TGroupJoinRider, 2> riders_;
  TGroupJoinRace race_;  // taken when the join starts
  std::array<bool, 2> found_{false, false};
  bool hostQuestion = false;
  std::vector<TCloudRow> rows_;
  std::array<std::shared_ptr<TGroupSessionEntity>, 2> riderEntities;
  std::shared_ptr<TGroupSessionEntity> hostEntity;
  QString videoChatUrl_, videoChatModeratorCode_;
  int generation = 0;  // a step's answer outdates the time limits before it
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
