#pragma once
// The answers to the first start's questions: where the program keeps its
// data (15) and the smartphone mode (99). Both go on with the first-start
// checks (smartphone mode, then the first rider). Main thread.
//
// "Proceed" on 15 writes the start configuration with the data folder and
// the main configuration, so the next start no longer counts as the first
// one. When that cannot be written in the default data root, the data moves
// to the user's documents folder, and the start configuration and the
// remembered folder ("iniPath") go with it.

#include "app/shell/answer_ports.h"

#include <QString>

#include <functional>

class TShellContext;
class TStartupController;

struct TFirstStartAnswerPorts {
  TShellContext& context;
  TStartupController& startup;
  TAnswerOps& ops;
  // The default data root of the system's documents folder, which a failed
  // save leaves, and the user's own documents folder + "Spindora/".
  QString defaultDataRoot;
  QString userDataRoot;
  // The update check (cloud); empty: none. May raise.
  std::function<void()> checkForUpdates;
  // The data root changes to the folder: the essential files move there.
  std::function<void(const QString& oldRoot, const QString& newRoot)> changeProgramDataDirectory;
};

class TFirstStartAnswers {
public:
  explicit TFirstStartAnswers(TFirstStartAnswerPorts ports) : p(std::move(ports)) {}

  void registerAnswers(TAnswerRouter& router);

  // Yes to 15: the data stays in the profile path.
  void keepDataInProfilePath();

private:
  // Saves the configuration files marked in bits; false when one failed.
  bool save(int bits);
  void moveToUserDocuments();
  void continueChecks(bool skipPhoneCheck);

  TFirstStartAnswerPorts p;
};
