#pragma once
// The invitation mails of a group session, without the form: the input
// checks, the receivers, the HTML body, and the sending one mail after the
// other through the application's mail sender with its report at the end.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// What the rider typed on the invitation form.
struct TInvitationInput {
  QString sender;
  QStringList receiverLines;
  QStringList textLines;
};

// Where the body's links lead (configuration); the German pages are used
// for "DE" where there are some. A link without an address is left out.
struct TInvitationLinks {
  QString programName = QStringLiteral("Spindora");
  QString webAddress;  // the program's site
  QString webAddressDE;
  QString demoVideoAddress;  // shown beside the site's address in the text
  // A picture of where the code is typed.
  QString codePictureAddress, codePictureAddressDE;
  // The program's pages in the stores, in the order of kStoreNames.
  std::array<QString, 5> storeAddresses, storeAddressesDE;
  QString tutorialAddress, tutorialAddressDE;  // the group-session tutorial
  QString audioSetupAddress, audioSetupAddressDE;
  // The maker's advertising page: the body closes with a pointer to the site
  // unless it names this address (the site's when empty) already.
  QString advertisingAddress;
};

class TInvitationTexts {
public:
  // More receivers than this in one invitation are refused before anything
  // is uploaded or sent.
  static constexpr int kMaxReceivers = 20;
  static constexpr std::array<const char*, 5> kStoreNames{
      "Microsoft-Store (Windows)", "Apple App-Store (iOS/iPad)", "Apple App-Store (MacOS)",
      "Google Play-Store (Android)", "Amazon App-Store (Amazon Fire-Tablets)"};

  // Splits every line at ";", "," and blanks; empty parts are dropped.
  static QStringList splitReceivers(const QStringList& lines);
  // The checks of the Invite button: the error text, empty when the input
  // holds. receivers gets the split receiver list.
  static QString checkInput(const TInvitationInput& input, QStringList* receivers);
  // "<", ">", quotes and "&" as entities, characters from 128 on as
  // numeric references.
  static QString htmlEscape(const QString& text);
  // "ddd, DD mmm YYYY" with German names for "DE", English ones otherwise.
  static QString dateText(const QDate& date, const QString& language);
  // The mail body: the text lines escaped and joined by "<br>", the first
  // "[DATE]" and "[TIME]" filled in when the date is shown, then the links.
  static QString body(const QStringList& textLines, const QString& language, const QDateTime& when,
                      bool dateShown, bool videoChat, const TInvitationLinks& links);
  // What the session workout's comment starts with: "Group-Session with"
  // the sender "at" the date "at" the time (the date as in the mail).
  static QString commentPrefix(const QString& sender, const QDateTime& when, const QString& language);
  // prefix + ": " + comment, just the prefix for an empty comment. A session
  // workout invited again loses its old prefix (up to the first ": ") first.
  static QString stampedComment(const QString& comment, const QString& prefix, bool sessionWorkout);
  // The form's template text with the code and the workout's name filled in.
  static QString templateText(bool videoChat, const QString& code, const QString& workoutName,
                              const TInvitationLinks& links);
};

// One mail of a sending; done is to be run when it has finished.
struct TInvitationMail {
  QString receiver, subject, body, replyTo;
};

// The mail sender as the sending sees it.
struct TInvitationSenderPorts {
  std::function<void(const TInvitationMail& mail, std::function<void()> done)> send;
  std::function<bool()> lastSent;
  std::function<QString()> lastError;
  // "Please wait ... - n of m" (main thread).
  std::function<void(const QString& text)> progress;
  // The report: the text and whether every mail went out.
  std::function<void(const QString& text, bool allSent)> finished;
};

// processInvitationMails / processNextMailReceiver / processResult.
class TInvitationSending {
public:
  explicit TInvitationSending(TInvitationSenderPorts ports);

  // Starts a sending to receivers (plus the sender's copy when the date is
  // shown); false when one runs already.
  bool processInvitationMails(const QStringList& receivers, const QString& sender, const QString& body,
                              bool dateShown);
  bool running() const { return running_; }

  // send, lastSent and lastError through the application's mail sender
  // (its invitation mailbox).
  static void useMailSender(TInvitationSenderPorts& ports);
  // The report text of a finished sending.
  static QString resultText(int sent, int failed, const QStringList& unsuccessful, const QString& lastError);

private:
  void processNextMailReceiver();
  void processResult();

  TInvitationSenderPorts ports;
  QStringList mailReceiver, unsuccessfulReceiver;
  QString sender, infoText;
  int sendSuccessful = 0, sendError = 0, index = 0;
  bool running_ = false;
};
