#pragma once
// The answers to questions that other subsystems post, for the subsystems
// whose own controllers are not there yet (media, editor, the library's
// later parts, platforms, cloud, group riding, settings). Each row does the
// steps the shell can do itself and calls its subsystem's operation through
// TAnswerOps; an operation not there yet logs one line. The owner takes its
// rows over when it lands. Main thread.

#include "app/shell/answer_ports.h"
#include "app/shell/group_session.h"
#include "app/shell/mailed_code.h"
#include "app/shell/question_panel.h"
#include "app/shell/tool_timer.h"

#include <array>
#include <functional>

struct TSubsystemAnswerPorts {
  TAnswerOps& ops;
  TQuestionPanel& questions;
  TToolTimerState& timer;
  TGroupSession& group;
  IGroupSessionTable& sessionTable;
  std::function<qint64()> nowMs;  // epoch ms
  // A ride runs whose trainings are not resumed crashed ones: a downloaded
  // workout must not replace its workout.
  std::function<bool()> rideBlocksWorkoutChange;
  // The riders as the group session's host role sees them.
  std::function<std::array<TGroupRider, 2>()> groupRiders;
  std::function<QString()> programEmail;
  std::function<QString()> computerName;
  // The rider is the rider list's first (rider 1).
  std::function<bool(const TRider& rider)> isRider1;
  // The program's verified address ("verifiedEmailAddress") stored and saved.
  std::function<void(const QString& scrambled)> storeVerifiedAddress;
  // The program's "StoreTokens" setting.
  std::function<void(bool store)> storeTokens;
};

class TSubsystemAnswers {
public:
  explicit TSubsystemAnswers(TSubsystemAnswerPorts ports) : p(std::move(ports)) {}

  void registerAnswers(TAnswerRouter& router);

private:
  void registerMedia(TAnswerRouter& router);
  void registerEditor(TAnswerRouter& router);
  void registerLibrary(TAnswerRouter& router);
  void registerPlatforms(TAnswerRouter& router);
  void registerCloudAndGroup(TAnswerRouter& router);
  void registerSettings(TAnswerRouter& router);
  void registerMailedCodes(TAnswerRouter& router);
  // Yes to 111 and 134: the typed code against the question's mailed one.
  void checkRiderCode(int code, TAnswer& answer);
  void deleteCurrentWorkout();
  void showNextInfoFor10s();
  void playerTabRule(const TControlId& sender);
  // The rider a zones question carries, or null (logged).
  TRider* riderOf(TAnswer& answer, const char* label);
  bool isRider1(const TRider& rider) const;

  TSubsystemAnswerPorts p;
  TMailedCodeCheck codeCheck;
};
