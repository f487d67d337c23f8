#pragma once
// The answers to the program's own questions: the first rider (16) and the
// existing cloud profile (135, with its mailed code checked by 136), the copy or move of
// the data folder (39), and the informations 90, 109 and 118. Main thread.
//
// The e-mail code of 135 is four digits drawn from the system's secure
// generator; the code the user must type stays with this controller until
// the next one is mailed (the mail sender posts the code question 136
// without it).

#include "app/shell/answer_ports.h"
#include "app/shell/mailed_code.h"
#include "app/shell/question_panel.h"

#include <QString>

#include <functional>

class TConfigList;
struct TCloudStartSettings;

struct TProgramAnswerPorts {
  TConfigList& config;
  TCloudStartSettings& cloud;
  TAnswerOps& ops;
  // Marks the main configuration changed and saves it.
  std::function<void()> saveConfiguration;
  // The window caption " Spindora v" + the version.
  std::function<void()> resetFormCaption;
  // The Rider tab to enter the first rider profile.
  std::function<void()> inputFirstUserProfile;
  // The start page (tiWizardClick).
  std::function<void()> showStartPage;
  std::function<void(const QString& text, int yes, int no)> showQuestion;
  // The support mailbox (reply-to of the code mail).
  std::function<QString()> supportAddress;
  // A number from 0 to 9999 (the system's secure generator when empty).
  std::function<quint32()> randomNumber;
};

class TProgramAnswers {
public:
  explicit TProgramAnswers(TProgramAnswerPorts ports);

  void registerAnswers(TAnswerRouter& router);

  // The code mailed by the last OK to 135; empty when none is due.
  QString mailedCode() const { return mailedCode_; }

  // The mail that sends the code (OK 135).
  void mailVerificationCode(TAnswer& answer);

private:
  // Yes to 136: the typed code against the mailed one.
  void checkMailedCode(TAnswer& answer);
  void configureLater();
  void askRestart();
  QString nextCode() const;

  TProgramAnswerPorts p;
  QString mailedCode_;
  TMailedCodeCheck codeCheck;
};
