/*
 * Gates the read of platform tokens from the cloud on checked e-mail addresses. With storeTokens
 * on, verifyEmailForPlatformTokens first spreads known verifications over the riders, then hands
 * the first one still open to mailCode and stops there. mailCode keeps the new code, sends it and
 * puts up question 111 once the mail's result is in. With storeTokens off or unset, the read
 * follows at once.
 */
#include "app/platforms/platform_token_verification.h"

#include "app/shell/question_panel.h"
#include "foundation/mlog.h"
#include "foundation/scramble.h"
#include "foundation/translation.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "online/platforms/platform_token_cloud.h"

#include <QRandomGenerator>

TPlatformTokenVerification::TPlatformTokenVerification(TPlatformTokenVerificationPorts ports)
    : p(std::move(ports)) {}

bool TPlatformTokenVerification::takesPart(const TRider& rider) {
  // The whole mask is compared, not one bit: 0x8 alone is refused, while 0x9 takes part.
  return !rider.email.isEmpty() && rider.useTrainingDataPlatform != 0 &&
         rider.useTrainingDataPlatform != 0x8;
}

void TPlatformTokenVerification::verifyEmailForPlatformTokens() {
  TRiderList* riders = p.riders ? p.riders() : nullptr;
  if (!riders) return;
  if (p.hourglass) p.hourglass(true);
  if (p.storeTokens && p.storeTokens()) {
    const QString program = p.verifiedEmailAddress ? p.verifiedEmailAddress() : QString();
    for (const auto& rider : *riders) {
      if (!takesPart(*rider)) continue;
      // The program's address is kept scrambled; it is unscrambled for the comparison, but the
      // rider stores the scrambled form.
      if (!program.isEmpty() && unscrambleFromHex(program, kVerifiedEmailKey) == rider->email)
        rider->verifiedEmail = program;
      if (!IPlatformTokenCloud::verified(*rider)) continue;
      // Riders of one address are one person: one check serves them all.
      for (const auto& other : *riders)
        if (other->email == rider->email) other->verifiedEmail = rider->verifiedEmail;
    }
    // Runs after the first loop has finished, so a rider whose address is verified through a later
    // entry gets no needless mail.
    for (const auto& rider : *riders) {
      if (!takesPart(*rider) || IPlatformTokenCloud::verified(*rider)) continue;
      // mailCode takes the hourglass down itself, so this early return leaves none showing.
      mailCode(rider.get());
      return;
    }
  }
  mlog::info("Read Platform Tokens from Cloud");
  if (p.cloud) p.cloud->readPlatformTokens(*riders);
  mlog::info("Start to Read Platform Tokens from Cloud");
  if (p.hourglass) p.hourglass(false);
}

void TPlatformTokenVerification::mailCode(TRider* rider) {
  // Both sources give 0 to 1000 inclusive; the padding below turns 7 into "0007".
  const quint32 number = p.randomNumber ? p.randomNumber() % 1001
                                        : QRandomGenerator::system()->bounded(1001u);
  code = QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
  mlog::info("ModalResultObject (14)");
  const QString address = rider->email;
  const QString body = translation::get(2288, "Please input the code") + " " + code + " " +
                       translation::get(2583, "in Spindora-App to confirm that this is your "
                                              "email-address:") +
                       " " + address;
  // The code is captured by value, so a later mail that replaces the member does not change what
  // this question compares with.
  auto done = [this, rider, address, mailed = code](bool sent, const QString& error) {
    const QString text =
        sent ? translation::get(2584, "Please verify your email-address to use the "
                                      "platform-tokens from the cloud. So we send you a "
                                      "verification-code per eMail to input there") +
                   " (" + address + "):"
             : translation::get(2585, "Can't send the verification-email to store the platform "
                                      "token in the cloud:") +
                   " " + address + "||" + error;
    // The rider and the code go with the question; its rows check the typed code.
    if (p.questions) p.questions->showQuestion(text, 111, 111, rider, mailed);
  };
  if (p.sendMail) p.sendMail(address, translation::get(2582, "Spindora-Email-Verification"), body, done);
  else done(false, "no mail sender");
  if (p.hourglass) p.hourglass(false);
}
