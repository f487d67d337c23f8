/*
 * Handles the answers about the first rider profile, e-mail verification, program data, question
 * size and restart. registerAnswers binds the codes, and the verification runs as a loop between
 * two methods: mailVerificationCode makes a code, keeps it in mailedCode_ and has it mailed, and
 * the sender posts question 136, whose Yes leads to checkMailedCode. That method asks again, has a
 * new code mailed, or stores the address as verified. The verified address in the configuration
 * links both ends, since a later request that finds it matching skips the mail.
 */
#include "app/shell/program_answers.h"

#include "app/shell/mailed_code.h"
#include "app/shell/start_settings.h"
#include "foundation/config_list.h"
#include "foundation/email_utils.h"
#include "foundation/scramble.h"
#include "foundation/translation.h"

#include <QRandomGenerator>

namespace {

// Used for registering the handlers, for asking again after a wrong code and for the mail sender's
// question; all must agree, or the typed code would not reach checkMailedCode.
constexpr int kCodeQuestion = 136;
constexpr quint32 kCodeRange = 10000;  // four digits

}  // namespace

TProgramAnswers::TProgramAnswers(TProgramAnswerPorts ports) : p(std::move(ports)) {}

void TProgramAnswers::registerAnswers(TAnswerRouter& router) {
  for (int code : {16, 135}) {
    router.setYes(code, [this](TAnswer&) {
      runAnswerOp("inputFirstUserProfile", p.inputFirstUserProfile);
    });
  }
  // "Later" to the first rider, the existing profile and its mailed code.
  for (int code : {16, 135, kCodeQuestion}) router.setNo(code, [this](TAnswer&) { configureLater(); });
  router.setOK(135, [this](TAnswer& answer) { mailVerificationCode(answer); });
  router.setYes(kCodeQuestion, [this](TAnswer& answer) { checkMailedCode(answer); });

  // The three buttons of 39 differ only in the data step: Yes passes true, OK passes false and No
  // leaves it out. Each of them ends with the restart question.
  router.setYes(39, [this](TAnswer&) {
    runAnswerOp("copyOrMoveProgramData", p.ops.settings.copyOrMoveProgramData, true);
    askRestart();
  });
  router.setNo(39, [this](TAnswer&) { askRestart(); });
  router.setOK(39, [this](TAnswer&) {
    runAnswerOp("copyOrMoveProgramData", p.ops.settings.copyOrMoveProgramData, false);
    askRestart();
  });

  const auto normalSize = [this](TAnswer&) {
    runAnswerOp("normalQuestionSize", p.ops.window.normalQuestionSize);
  };
  router.setYes(90, normalSize);
  router.setOK(90, normalSize);
  router.setOK(109, [this](TAnswer&) { runAnswerOp("hideBackground", p.ops.window.hideBackground); });
  router.setOK(118, [this](TAnswer&) {
    // closeWindow returns whether the window agreed to close, so it is called directly to read
    // that result. runAnswerOp gets it only when it is not set.
    if (!p.ops.window.closeWindow) {
      runAnswerOp("closeWindow", p.ops.window.closeWindow);
      return;
    }
    if (!p.ops.window.closeWindow()) mlog::info("Close for the restart refused");
  });
}

void TProgramAnswers::configureLater() {
  if (p.resetFormCaption) p.resetFormCaption();
  runAnswerOp("hideBackground", p.ops.window.hideBackground);
  // Counts how often the rider put the set-up off. The new count goes into the configuration
  // before saveConfiguration, which would otherwise save the old one.
  ++p.cloud.skipConfigureRiderQuestion;
  p.config.storeIntValue("skipConfigureRiderQuestion", p.cloud.skipConfigureRiderQuestion);
  if (p.saveConfiguration) p.saveConfiguration();
  runAnswerOp("tiWizardClick", p.showStartPage);
}

// Only asks; the window is not closed here. Nothing happens when no question can be shown.
void TProgramAnswers::askRestart() {
  if (p.showQuestion)
    p.showQuestion(translation::get(2341, "Spindora will be closed now, please start to reread the "
                                          "configuration again."),
                   89, 0);
}

void TProgramAnswers::checkMailedCode(TAnswer& answer) {
  // A wrong code asks under the same question code, so the next Yes comes back here against the
  // same mailedCode_. Only a match leaves the switch and reaches the steps below.
  switch (codeCheck.check(mailedCode_, answer.input)) {
  case TMailedCodeCheck::TResult::wrong:
    if (p.showQuestion)
      p.showQuestion(translation::get(2290, "Wrong code, please check your email again:"),
                     kCodeQuestion, kCodeQuestion);
    return;
  case TMailedCodeCheck::TResult::spent:
    // Too many wrong tries: this code is void and a new one is mailed.
    mlog::info("Mailed code void after " + QString::number(TMailedCodeCheck::kMaxTries) +
               " wrong tries");
    mailVerificationCode(answer);
    return;
  case TMailedCodeCheck::TResult::match:
    break;
  }
  mailedCode_.clear();
  const QString address = p.config.getStringValue("EmailAddress", "", false).trimmed();
  // Stored with the same key that mailVerificationCode uses to unscramble it; a different key on
  // one side would make every later comparison fail and mail a code again.
  p.config.storeStringValue("verifiedEmailAddress", scrambleToHex(address, kVerifiedEmailKey));
  runAnswerOp("markConnectionsChanged", p.ops.settings.markConnectionsChanged);
  if (p.saveConfiguration) p.saveConfiguration();
  runAnswerOp("showProfileSync", p.ops.cloud.showProfileSync, nullptr);
}

// Gives a number from 0 to 9999 padded to four digits, so 42 becomes "0042". A supplied generator
// is cut to that range by the remainder: 123456 gives "3456". Codes are compared as text, so the
// leading zeros count.
QString TProgramAnswers::nextCode() const {
  const quint32 number = p.randomNumber ? p.randomNumber() % kCodeRange
                                        : QRandomGenerator::system()->bounded(kCodeRange);
  return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

void TProgramAnswers::mailVerificationCode(TAnswer& answer) {
  const QString address = p.config.getStringValue("EmailAddress", "", false).trimmed();
  const QString verified =
      unscrambleFromHex(p.config.getStringValue("verifiedEmailAddress", "", false), kVerifiedEmailKey);
  // The test for an empty address matters because a missing verified entry can be empty too, and
  // the two would then count as a match. Case is ignored, and an address changed since its
  // verification no longer matches and gets a code.
  if (!address.isEmpty() && verified.compare(address, Qt::CaseInsensitive) == 0) {
    runAnswerOp("showProfileSync", p.ops.cloud.showProfileSync, nullptr);
    runAnswerOp("playerTabRule", p.ops.window.playerTabRule, answer.sender);
    return;
  }
  // A new code replaces the one before, so only the latest mail can be answered.
  mailedCode_ = nextCode();
  answer.string = mailedCode_;
  mlog::info("ModalResultObject (136)");
  const QString body = translation::get(2288, "Please input the code") + " " + mailedCode_ + " " +
                       translation::get(2583, "in Spindora-App to confirm that this is your "
                                              "email-address:") +
                       " " + address;
  const QString asked =
      translation::get(2771, "Please verify your email-address to synchronize the user-profile "
                             "from the cloud. So we send you a verificaton-code per eMail to input "
                             "there") +
      " (" + address + "):";
  const QString failed = translation::get(2772, "Can't send the verification-email to synchronize "
                                                "the user-profile token in the cloud:") +
                         " " + address;
  // The mail sender posts question 136 with the outcome; an address it
  // cannot use fails there like any other send.
  TEMailUtils::sendEmail(address, translation::get(2582, "Spindora-Email-Verification"), body, "",
                         false, false, asked, failed, kCodeQuestion, kCodeQuestion,
                         p.supportAddress ? p.supportAddress() : QString());
}
