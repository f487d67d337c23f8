#pragma once
// The program's set-up of the answer rows the shell owns: the program's own
// questions (TProgramAnswers) and the rows of subsystems still to come
// (TSubsystemAnswers) with the operations the shell can already give them;
// main() fills the operations of the library, layout and ride, which the
// shell does not see. Also the group session's state and the session table
// the ride's answers share, and the log line that lists every code with a
// row once all owners have registered.

#include "app/shell/answer_ports.h"
#include "app/shell/file_answers.h"
#include "app/shell/first_start_answers.h"
#include "app/shell/plan_answers.h"
#include "app/shell/group_session.h"
#include "app/shell/program_answers.h"
#include "app/shell/subsystem_answers.h"

#include <memory>

class TShellContext;
class TPageController;
class TStartupController;

struct TAnswerWiringParts {
  TShellContext& context;
  TPageController& pages;
  TStartupController& startup;
  std::function<qint64()> nowMs;  // epoch ms
};

class TAnswerWiring {
public:
  explicit TAnswerWiring(TAnswerWiringParts parts);
  ~TAnswerWiring();
  TAnswerWiring(const TAnswerWiring&) = delete;
  TAnswerWiring& operator=(const TAnswerWiring&) = delete;

  TAnswerOps& ops() { return ops_; }
  // The steps of the file, upload and plan answers main() provides.
  TFileAnswerOps& fileOps() { return fileOps_; }
  TPlanAnswerOps& planOps() { return planOps_; }
  TGroupSession& groupSession() { return group_; }
  IGroupSessionTable& sessionTable() { return table_; }
  // The group session's table (not owned); nullptr goes back to the stand-in.
  void setSessionTable(IGroupSessionTable* table) { table_.target = table; }
  TProgramAnswers& programAnswers() { return *program_; }
  // The ride's side of the shell's rows: a ride runs whose trainings are
  // not resumed crashed ones.
  std::function<bool()> rideBlocksWorkoutChange;

  // The start page's rider box ticked and the rider taking part.
  void activateRider(int rider);
  // Logs the codes of every answer row, "Answer rows Yes: …".
  static void logAnswerRows(const TAnswerRouter& router);

  // The riders as the group session sees them (Rider tab boxes, profiles).
  std::array<TGroupRider, 2> groupRiders() const;

private:

  TAnswerWiringParts parts;
  TAnswerOps ops_;
  TGroupSession group_;
  TGroupSessionTableSlot table_;
  std::unique_ptr<TProgramAnswers> program_;
  std::unique_ptr<TSubsystemAnswers> subsystems_;
  std::unique_ptr<TFirstStartAnswers> firstStart_;
  TFileAnswerOps fileOps_;
  TPlanAnswerOps planOps_;
  std::unique_ptr<TFileAnswers> files_;
  std::unique_ptr<TPlanAnswers> plans_;
};
