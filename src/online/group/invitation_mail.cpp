/*
 * Turns what a rider typed into an HTML invitation and mails it to the receivers one after
 * another. The text half is static and keeps no state: it checks the input, escapes the rider's
 * lines, fills in placeholders and then adds links from the configured addresses. The sending half
 * is a small state machine whose step function runs again when each mail reports completion, so
 * one mail at a time is under way. Each step first books the outcome of the previous mail and then
 * hands over the next, or ends with a report. The mail sender is reached through function ports,
 * which have to be filled before a sending starts.
 */
#include "online/group/invitation_mail.h"

#include "foundation/email_utils.h"
#include "foundation/mlog.h"
#include "foundation/string_utils.h"
#include "foundation/translation.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// Works on a copy and returns it unchanged when the text is not found. The inserted part is not
// searched again, so it may itself contain the searched words.
QString replaceFirstOf(QString text, const QString& what, const QString& with) {
  const qsizetype at = text.indexOf(what);
  if (at >= 0) text.replace(at, what.size(), with);
  return text;
}

// The address is escaped here but the text goes in as it is, so callers escape a text that may
// hold special characters.
QString invitationLink(const QString& address, const QString& text) {
  return "<a href=\"" + TInvitationTexts::htmlEscape(address) + "\">" + text + "</a>";
}

QLocale invitationLocale(const QString& language) {
  return language.toUpper() == "DE" ? QLocale(QLocale::German, QLocale::Germany)
                                    : QLocale(QLocale::English, QLocale::UnitedKingdom);
}

}  // namespace

QStringList TInvitationTexts::splitReceivers(const QStringList& lines) {
  static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
  QStringList receivers;
  for (const QString& line : lines)
    for (const QString& part : line.split(separators, Qt::SkipEmptyParts)) receivers << part;
  return receivers;
}

QString TInvitationTexts::checkInput(const TInvitationInput& input, QStringList* receivers) {
  QString error;
  const QStringList split = splitReceivers(input.receiverLines);
  if (input.sender.trimmed().isEmpty())
    error = translation::get(3034, "You have to fill in your name/eMail-Address");
  else if (split.isEmpty())
    error = translation::get(3035, "You have to fill minimum one receiver eMail-Address(es)");
  else if (input.textLines.join("").trimmed().isEmpty())
    error = translation::get(3036, "You have to fill an info for your friend");
  // The loop runs through all receivers without stopping, so with several malformed addresses the
  // message names the last one, and it replaces a message set above.
  for (const QString& receiver : split)
    if (!TStringUtils::isValidEmailAddress(receiver))
      error = receiver + " " + translation::get(3037, "is not a valid eMail-address");
  // The limit is reported only if nothing else was found, so it does not hide a more specific
  // message.
  if (error.isEmpty() && split.size() > kMaxReceivers)
    error = QString("At most %1 receivers per invitation").arg(kMaxReceivers);
  // The list is handed out even when an error is returned; a null pointer skips it.
  if (receivers) *receivers = split;
  return error;
}

QString TInvitationTexts::htmlEscape(const QString& text) {
  QString out;
  // Going by code points rather than UTF-16 units keeps a surrogate pair together: U+1F600 becomes
  // the single reference "&#128512;", and "ü" becomes "&#252;".
  for (uint c : text.toUcs4()) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      default:
        if (c >= 128) out += "&#" + QString::number(c) + ";";
        else out += QChar(char16_t(c));
    }
  }
  return out;
}

QString TInvitationTexts::dateText(const QDate& date, const QString& language) {
  return invitationLocale(language).toString(date, "ddd, dd MMM yyyy");
}

namespace {

// The German page when there is one for "DE", else the English one.
QString pageFor(bool german, const QString& english, const QString& germanPage) {
  return german && !germanPage.isEmpty() ? germanPage : english;
}

// The site's address in the text gets the demonstration video beside it.
QString withDemoVideo(QString info, const QString& site, const QString& video, const QString& text) {
  if (site.isEmpty() || video.isEmpty()) return info;
  // The text being searched is already escaped, so the address has to be escaped too or one with
  // "&" would not be found.
  const QString shown = TInvitationTexts::htmlEscape(site);
  // The address itself, not the start of a longer one (the English site
  // may begin the German one).
  const auto partOfAddress = [&info](qsizetype at) {
    if (at >= info.size()) return false;
    const QChar c = info[at];
    // A dot belongs to the address only if a letter or digit follows: in "example.org.uk" the
    // address goes on after "example.org", while in "example.org. Bye" the dot ends the sentence.
    if (c == '.') return at + 1 < info.size() && info[at + 1].isLetterOrNumber();
    return c.isLetterOrNumber() || QStringLiteral("/_~%-?#=").contains(c);
  };
  // Occurrences that are just the start of a longer address are passed over; the first complete
  // one gets the link, and the loop ends there.
  for (qsizetype at = info.indexOf(shown); at >= 0; at = info.indexOf(shown, at + 1)) {
    if (partOfAddress(at + shown.size())) continue;
    info.insert(at + shown.size(), " (" + invitationLink(video, text) + ")");
    break;
  }
  return info;
}

// The download line and the program's store pages; the program's site
// when no store page is configured.
QString storeLinks(bool german, const TInvitationLinks& links) {
  QString list;
  const std::array<QString, 5>& pages = german ? links.storeAddressesDE : links.storeAddresses;
  for (size_t i = 0; i < pages.size(); ++i) {
    // The same index picks the German page, its English fallback and the store name, so the three
    // arrays must keep the same order. Stores without a page are left out.
    const QString page = pageFor(german, links.storeAddresses[i], pages[i]);
    if (!page.isEmpty()) list += invitationLink(page, TInvitationTexts::kStoreNames[i]) + "<br>";
  }
  const QString site = pageFor(german, links.webAddress, links.webAddressDE);
  if (list.isEmpty() && !site.isEmpty())
    list = invitationLink(site, TInvitationTexts::htmlEscape(links.programName)) + "<br>";
  if (list.isEmpty()) return {};
  return "<br><br>" + translation::get(1320, "You can download your Spindora-version here") + ":<br>" + list;
}

QString sessionLinks(bool german, bool videoChat, const TInvitationLinks& links) {
  QString info;
  const QString tutorial = pageFor(german, links.tutorialAddress, links.tutorialAddressDE);
  if (!tutorial.isEmpty())
    info += "<br>" + invitationLink(tutorial, german ? "Tutorial Gruppen-Einheiten" : "Tutorial Group-Sessions") +
            "<br>";
  const QString audio = pageFor(german, links.audioSetupAddress, links.audioSetupAddressDE);
  // The audio setup is offered just for sessions without the video chat.
  if (!videoChat && !audio.isEmpty())
    info += invitationLink(audio, german ? "Video-Konferenz-Audio-Konfiguration (wenn die Spindora-Musik "
                                           "stummgeschaltet ist)"
                                         : "Video-Conference-Audio-Setup (if Spindora-Music is muted)") +
            "<br>";
  return info;
}

// The closing pointer to the program's site with its video.
QString advertising(const QString& info, const TInvitationLinks& links) {
  const QString media = links.advertisingAddress.isEmpty() ? links.webAddress : links.advertisingAddress;
  // The body built so far is searched in its escaped form. It already holds the store block, so a
  // site link put there as the fallback also counts as naming the address and suppresses this
  // closing line.
  if (media.isEmpty() || info.contains(TInvitationTexts::htmlEscape(media))) return {};
  QString text = "More about " + TInvitationTexts::htmlEscape(links.programName) + ": " +
                 invitationLink(links.webAddress.isEmpty() ? media : links.webAddress,
                                TInvitationTexts::htmlEscape(links.webAddress.isEmpty() ? media : links.webAddress));
  if (!links.demoVideoAddress.isEmpty()) text += " (" + invitationLink(links.demoVideoAddress, "watch the video") + ")";
  return "<br>" + translation::get(1547, text);
}

}  // namespace

QString TInvitationTexts::body(const QStringList& textLines, const QString& language, const QDateTime& when,
                               bool dateShown, bool videoChat, const TInvitationLinks& links) {
  const bool german = language.toUpper() == "DE";
  QString info;
  // Escaping comes first because the later steps insert markup, which would otherwise be turned
  // into visible text. The placeholders and test names contain no escaped characters, so they can
  // still be found afterwards.
  for (const QString& line : textLines) info += htmlEscape(line) + "<br>";
  info = withDemoVideo(info, links.webAddressDE, links.demoVideoAddress, "Demo-Video");
  info = withDemoVideo(info, links.webAddress, links.demoVideoAddress, "watch the video");
  if (dateShown) {
    // The date is escaped as well, since German month names can contain an umlaut.
    info = replaceFirstOf(info, "[DATE]", htmlEscape(dateText(when.date(), language)));
    info = replaceFirstOf(info, "[TIME]", when.time().toString("hh:mm"));
  }
  for (const QString& test : {QStringLiteral("Do-It-Your-Self-Performance-Test (FTP-Test)"),
                              QStringLiteral("Do-It-Your-Self-Leistungstest (FTP-Test)")})
    info = replaceFirstOf(info, test, "<i>" + test + "</i>");
  const QString picture = pageFor(german, links.codePictureAddress, links.codePictureAddressDE);
  // The search is case-sensitive and depends on the language: "Code" for German, "code" otherwise.
  // It runs before the link blocks are appended, so their wording is not touched.
  if (!picture.isEmpty()) info = replaceFirstOf(info, german ? "Code" : "code", invitationLink(picture, "Code"));
  info += storeLinks(german, links);
  if (dateShown) info += sessionLinks(german, videoChat, links);
  // Has to come last, because it looks through the finished body to decide whether a pointer is
  // still needed.
  info += advertising(info, links);
  return info;
}

QString TInvitationTexts::commentPrefix(const QString& sender, const QDateTime& when, const QString& language) {
  return translation::get(1386, "Group-Session with") + " " + sender + " " + translation::get(1387, "at") + " " +
         dateText(when.date(), language) + " " + translation::get(1388, "at") + " " + when.time().toString("hh:mm");
}

QString TInvitationTexts::stampedComment(const QString& comment, const QString& prefix, bool sessionWorkout) {
  QString rest = comment;
  // The blank after the colon matters: the time in a prefix, such as "18:30", has a colon too but
  // does not end it. With prefix "P", the comment "Old 18:30: Hills" becomes "P: Hills".
  const qsizetype end = rest.indexOf(": ");
  if (sessionWorkout && end >= 0) rest = rest.mid(end + 2);
  return rest.isEmpty() ? prefix : prefix + ": " + rest;
}

QString TInvitationTexts::templateText(bool videoChat, const QString& code, const QString& workoutName,
                                       const TInvitationLinks& links) {
  const QString site = links.webAddress.isEmpty() ? links.programName : links.webAddress;
  const QString head = "Hi,||let´s ride together the " + links.programName +
                       "-Cycling-workout [NAME]. The exercise-code is [CODE], you can input this code on "
                       "startpage|and we start on [DATE] at [TIME]. ";
  const QString tail = "|You find more info for this app on " + site + ".||Best regards";
  QString text =
      videoChat ? translation::get(3111, head + "There is a video-chat in the embedded browser also." + tail)
                : translation::get(3051, head + "We can skype to have a conversation also." + tail);
  // The stored default names another product; the program's own name holds.
  text.replace("Zuduzi", links.programName);
  // Filled in after the translation lookup, so a translated template gets its values too. The
  // workout's name goes in last, so a name containing "[CODE]" stays as it is. "[DATE]" and
  // "[TIME]" remain for the mail body to fill.
  text.replace("[CODE]", "'" + code + "'");
  text.replace("[NAME]", "'" + workoutName + "'");
  return text;
}

TInvitationSending::TInvitationSending(TInvitationSenderPorts ports) : ports(std::move(ports)) {}

bool TInvitationSending::processInvitationMails(const QStringList& receivers, const QString& from,
                                                const QString& body, bool dateShown) {
  // A second call during a sending leaves the running one's receivers and counters untouched.
  if (running_) return false;
  running_ = true;
  mailReceiver.clear();
  for (const QString& r : receivers)
    if (!r.trimmed().isEmpty()) mailReceiver << r;
  // The inviter gets a copy of what his friends receive, when he gave an
  // address to send it to.
  if (dateShown && !mailReceiver.contains(from) && TStringUtils::isValidEmailAddress(from)) mailReceiver << from;
  sender = from;
  infoText = body;
  unsuccessfulReceiver.clear();
  sendSuccessful = sendError = index = 0;
  // The first step runs inside this call. With no receiver left it goes straight to the report, so
  // finished is called before this returns, with a count of 0 and allSent true.
  processNextMailReceiver();
  return true;
}

void TInvitationSending::processNextMailReceiver() {
  // index counts the mails handed over so far, so above 0 the sender's last result belongs to
  // receiver index - 1. Two receivers take three calls: send the first, book it and send the
  // second, book that and report.
  if (index > 0) {
    // Without a lastSent port a mail counts as failed.
    if (ports.lastSent && ports.lastSent()) {
      ++sendSuccessful;
    } else {
      ++sendError;
      unsuccessfulReceiver << mailReceiver[index - 1].trimmed() + ": " + (ports.lastError ? ports.lastError() : "");
    }
  }
  if (index >= mailReceiver.size()) return processResult();
  const int count = int(mailReceiver.size());
  mlog::info("processNextMailReceiver: " + QString::number(index + 1) + "-" + QString::number(count));
  if (ports.progress)
    ports.progress(translation::get(1403, "Please wait until the mail(s) was sended...") + " - " +
                   QString::number(index + 1) + " " + translation::get(1058, "of") + " " + QString::number(count));
  TInvitationMail mail;
  mail.receiver = mailReceiver[index].trimmed();
  // Advanced before the hand-over, because done may run while send is still executing and the
  // nested step must already see the next position.
  ++index;
  mail.subject = translation::get(2158, "Invitation from a friend") + ": " + sender;
  mail.body = infoText;
  // A reply goes to the inviter only when he gave an address.
  if (TStringUtils::isValidEmailAddress(sender.trimmed())) mail.replyTo = sender.trimmed();
  // done refers to this object, so the object has to outlive the mail under way. Unlike the other
  // ports, send is called without a check and must be set.
  ports.send(mail, [this] { processNextMailReceiver(); });
}

QString TInvitationSending::resultText(int sent, int failed, const QStringList& unsuccessful,
                                       const QString& lastError) {
  // The sent count uses German digit grouping whatever the language, so 1234 shows as "1.234".
  const QString sentText = QLocale(QLocale::German).toString(sent) + " " +
                           translation::get(2323, "mail(s) send successfully.");
  if (failed == 0) return sentText;
  // The sender's last error is shown just when no mail went out; in a mixed result each entry of
  // the list carries its own reason.
  if (sent == 0) return translation::get(2326, "Mail(s) can´t be sent") + ": " + lastError;
  return sentText + "|" + QString::number(failed) + " " + translation::get(2324, "mail(s) can´t be sent.") + "|" +
         translation::get(2325, "The following receiver won´t be reached:") + "|" + unsuccessful.join("|");
}

void TInvitationSending::processResult() {
  mlog::info("TFInvite.processResult");
  // Cleared before finished is called, so that callback can start the next sending at once. The
  // text is built before the lists are emptied because it needs the failed receivers.
  running_ = false;
  const QString text = resultText(sendSuccessful, sendError, unsuccessfulReceiver,
                                  ports.lastError ? ports.lastError() : QString());
  mailReceiver.clear();
  unsuccessfulReceiver.clear();
  if (ports.finished) ports.finished(text, sendError == 0);
}

// Sets three ports and leaves progress and finished to the caller. The two status queries take no
// mail as argument, so their answer has to be read before the next mail is handed over, as the
// step function does.
void TInvitationSending::useMailSender(TInvitationSenderPorts& ports) {
  ports.send = [](const TInvitationMail& mail, std::function<void()> done) {
    TEMailUtils::sendHTMLEmailWithCallback(mail.receiver, mail.subject, mail.body, QString(), false, false,
                                           mail.replyTo, QString(), QString(), 0, 0, std::move(done), true);
  };
  ports.lastSent = [] { return TEMailUtils::mailSent(); };
  ports.lastError = [] { return TEMailUtils::mailErrorMessage(); };
}
