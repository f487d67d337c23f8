#pragma once
// The riders' e-mail check before their platform tokens go to or come from
// the cloud (verifyEmailForPlatformTokens): riders that share a verified
// address are verified together, the first unverified rider gets a mailed
// four-digit code and question 111 (its answers are the shell's rows), and
// once every rider taking part is verified the tokens are read from the
// cloud. storeTokensOff is the Cancel of 111.

#include <QString>

#include <functional>

class IPlatformTokenCloud;
class TQuestionPanel;
class TRider;
class TRiderList;

struct TPlatformTokenVerificationPorts {
  TQuestionPanel* questions = nullptr;
  std::function<TRiderList*()> riders;
  IPlatformTokenCloud* cloud = nullptr;
  std::function<bool()> storeTokens;               // the "StoreTokens" setting
  std::function<QString()> verifiedEmailAddress;   // the program's, scrambled
  // Sends the code mail; done(sent, error) on the main thread.
  std::function<void(const QString& receiver, const QString& subject, const QString& body,
                     std::function<void(bool sent, const QString& error)> done)>
      sendMail;
  std::function<void(bool shown)> hourglass;
  std::function<quint32()> randomNumber;  // tests; else the system's generator
};

class TPlatformTokenVerification {
public:
  explicit TPlatformTokenVerification(TPlatformTokenVerificationPorts ports);

  void verifyEmailForPlatformTokens();
  // The code the last mail carried (empty when none waits).
  const QString& mailedCode() const { return code; }

  // A rider whose tokens may go to the cloud: an address and a platform
  // that uses tokens (Garmin Connect alone uses none).
  static bool takesPart(const TRider& rider);

private:
  void mailCode(TRider* rider);

  TPlatformTokenVerificationPorts p;
  QString code;
};
