#pragma once
// TFInvite: the invitation form of a group session. The rider gives his
// name or address, his friends' addresses, a text and the start; Invite
// checks them, uploads the workout under the session code, and once the
// session row is stored sends one mail per friend (and a copy to himself),
// then reports who could not be reached.

#include "online/group/invitation_mail.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TExercise;
class TGeometryStore;
struct TLogicalRect;

// What the group-session code fills in before the form shows.
struct TInviteSetup {
  QString qCode;
  QString sender;
  QString text;  // lines split at "|"
  QDateTime start;
  bool videoChatShown = false;
  bool videoChatChecked = false;
  bool backToEditor = false;  // else back to the workouts page
};

struct TInviteFormPorts {
  std::function<void(bool busy)> setBusy;  // hourglass
  std::function<void(const QString& text)> showError;
  std::function<void(const QString& text)> showInfo;
  std::function<QString()> language;  // the configuration page's language
  // Puts the session's prefix before the loaded workout's comments
  // (stampWorkoutComment), just before the upload.
  std::function<void(const QString& prefix)> stampComment;
  // Gives the loaded workout the sender as its author when it has none
  // (takeEmptyAuthor), just before the upload.
  std::function<void(const QString& sender)> takeAuthor;
  // Uploads the workout under the code (the session is created when it is
  // stored); the error text when it could not start.
  std::function<QString(const QString& code, const QString& sender, const QDateTime& start)> upload;
  // The page the form was opened from shows again.
  std::function<void(bool editor)> backToPage;
  std::function<void()> commit;  // the layout store onto the widgets
  TInvitationLinks links;
  // The mail sender (tests give their own).
  std::function<void(TInvitationSenderPorts& ports)> mailSender;
};

class TFInvite {
public:
  TFInvite(QWidget* parent, TGeometryStore& store, TInviteFormPorts ports);
  ~TFInvite();
  TFInvite(const TFInvite&) = delete;
  TFInvite& operator=(const TFInvite&) = delete;

  void translate();
  // Places pInvite and its controls in the layout store.
  void myResizeTab(float y, float x, float height, float width);
  void show(const TInviteSetup& setup);
  void hide();
  bool visible() const;

  void btInviteClick();
  void btInviteCancelClick();
  // The form's place beside the side menu: the workouts panel's when it
  // shows, else the editor's page under the tab bar (tabHeader high).
  static TLogicalRect formPlace(const TGeometryStore& store, float tabHeader);
  // The comment and every translated comment start with the prefix.
  static void stampWorkoutComment(TExercise& workout, const QString& prefix);
  // A workout without an author (blank counts as none) gets the sender, so
  // the invited riders see who made the session's workout; true when set.
  static bool takeEmptyAuthor(TExercise& workout, const QString& sender);
  // The start the form proposes: the next day at 18:00.
  static QDateTime proposedStart(const QDateTime& now);
  // The session row is stored: the mails go out.
  void processInvitationMails();
  void displayGroupSessionError(const QString& message);

  const QString& qCode() const { return qCode_; }
  const QString& messageStr() const { return messageStr_; }
  void setMessageStr(const QString& text) { messageStr_ = text; }
  bool videoChatShown() const;
  bool videoChatChecked() const;
  QString senderText() const;
  QDateTime chosenStart() const;

  // The controls, for the wiring and the tests.
  QWidget* panel() const { return pInvite; }
  QLineEdit* sender() const { return eInviteSender; }
  QPlainTextEdit* receivers() const { return mInviteReceiver; }
  QPlainTextEdit* text() const { return mInviteText; }
  QDateTimeEdit* dateTime() const { return eInviteGroupSessionDateTime; }
  QCheckBox* videoChat() const { return cbInviteWithVideoChat; }
  QLabel* info() const { return lInviteInfo; }
  QPushButton* inviteButton() const { return btInvite; }

private:
  void setStatus(const QString& text, bool error);
  void enableButtons(bool on);
  void finished(const QString& report, bool allSent);

  TGeometryStore& store;
  TInviteFormPorts ports;
  QString qCode_, messageStr_, infoText_;
  QStringList receivers_;
  bool backToEditor_ = false;
  std::unique_ptr<TInvitationSending> sending_;
  QWidget* pInvite = nullptr;
  QLabel *lInviteSender = nullptr, *lInviteReceiver = nullptr, *lInviteText = nullptr,
         *lInviteGroupSessionDateTime = nullptr, *lInviteInfo = nullptr;
  QLineEdit* eInviteSender = nullptr;
  QPlainTextEdit *mInviteReceiver = nullptr, *mInviteText = nullptr;
  QDateTimeEdit* eInviteGroupSessionDateTime = nullptr;
  QCheckBox* cbInviteWithVideoChat = nullptr;
  QPushButton *btInvite = nullptr, *btInviteCancel = nullptr;
};
