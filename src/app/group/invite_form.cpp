/*
 * Runs the form that invites friends to a group session. show fills it, and a click on the invite
 * button checks the input, composes the mail text and starts the upload of the session. The mails
 * go out only with processInvitationMails, which uses the receivers and the text kept from that
 * click. From an accepted click the form stays busy with its buttons off until finished or
 * displayGroupSessionError releases it. Visibility is kept both in the widgets and in the geometry
 * store, and the two must be changed together.
 */
#include "app/group/invite_form.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/workout/exercise.h"
#include "ui/logical_geometry.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace {

constexpr float kInviteMargin = 5;
constexpr float kInviteLine = 24;
constexpr float kInviteButtonHeight = 40;

// The object name is also the control's key in the geometry store, so it must match the names used
// in myResizeTab.
template <class W>
W* inviteControl(QWidget* parent, const char* name) {
  auto* widget = new W(parent);
  widget->setObjectName(name);
  return widget;
}

// The memo's lines as the rider typed them, empty ones too; a last line
// break opens no further line.
QStringList memoLines(const QString& text) {
  // Splitting an empty text would give one empty line, so it is answered first. A text of "a", an
  // empty line and "b" with a final line break gives three lines.
  if (text.isEmpty()) return {};
  QStringList lines = text.split('\n');
  if (text.endsWith('\n')) lines.removeLast();
  return lines;
}

}  // namespace

TFInvite::TFInvite(QWidget* parent, TGeometryStore& store, TInviteFormPorts ports)
    : store(store), ports(std::move(ports)) {
  // The controls are children of pInvite, and pInvite is a child of the parent, so Qt deletes them
  // and the destructor need not.
  pInvite = inviteControl<QWidget>(parent, "pInvite");
  pInvite->hide();
  pInvite->setAutoFillBackground(true);
  // The captions stand on the panel's light ground.
  pInvite->setStyleSheet("QLabel { color: black; }");
  // Hidden in the layout too, or the next layout pass would show it empty.
  store.setVisible("pInvite", false);
  lInviteSender = inviteControl<QLabel>(pInvite, "lInviteSender");
  eInviteSender = inviteControl<QLineEdit>(pInvite, "eInviteSender");
  lInviteReceiver = inviteControl<QLabel>(pInvite, "lInviteReceiver");
  mInviteReceiver = inviteControl<QPlainTextEdit>(pInvite, "mInviteReceiver");
  lInviteText = inviteControl<QLabel>(pInvite, "lInviteText");
  mInviteText = inviteControl<QPlainTextEdit>(pInvite, "mInviteText");
  lInviteGroupSessionDateTime = inviteControl<QLabel>(pInvite, "lInviteGroupSessionDateTime");
  eInviteGroupSessionDateTime = inviteControl<QDateTimeEdit>(pInvite, "eInviteGroupSessionDateTime");
  eInviteGroupSessionDateTime->setDisplayFormat("dd.MM.yyyy hh:mm");
  eInviteGroupSessionDateTime->setCalendarPopup(true);
  cbInviteWithVideoChat = inviteControl<QCheckBox>(pInvite, "cbInviteWithVideoChat");
  lInviteInfo = inviteControl<QLabel>(pInvite, "lInviteInfo");
  lInviteInfo->setWordWrap(true);
  btInvite = inviteControl<QPushButton>(pInvite, "btInvite");
  btInviteCancel = inviteControl<QPushButton>(pInvite, "btInviteCancel");
  QObject::connect(btInvite, &QPushButton::clicked, pInvite, [this] { btInviteClick(); });
  QObject::connect(btInviteCancel, &QPushButton::clicked, pInvite, [this] { btInviteCancelClick(); });
  TInvitationSenderPorts sender;
  // The parameter of the same name was moved from above, so the member has to be named through
  // this.
  if (this->ports.mailSender) this->ports.mailSender(sender);
  else TInvitationSending::useMailSender(sender);
  // The two callbacks are set after the port has filled in the sender, so the form gets progress
  // and result whatever the port put there.
  sender.progress = [this](const QString& text) { setStatus(text, false); };
  sender.finished = [this](const QString& report, bool allSent) { finished(report, allSent); };
  sending_ = std::make_unique<TInvitationSending>(std::move(sender));
  translate();
}

TFInvite::~TFInvite() = default;

void TFInvite::translate() {
  lInviteSender->setText(translation::get(1315, "Your name/eMail-address"));
  lInviteReceiver->setText(translation::get(1316, "The eMail-addresses of your friends"));
  lInviteText->setText(translation::get(1317, "more infos"));
  lInviteGroupSessionDateTime->setText(translation::get(1384, "Date/Time"));
  cbInviteWithVideoChat->setText("  Video Chat");
  btInvite->setText(translation::get(1318, "Invite friends"));
  btInviteCancel->setText(translation::get(1002, "Cancel"));
}

// The arguments come as y, x, height, width, while TLogicalRect takes x, y, width, height. Mixing
// them up would still compile.
void TFInvite::myResizeTab(float y, float x, float height, float width) {
  store.setRect("pInvite", {x, y, width, height});
  const float left = 2 * kInviteMargin;
  // A panel 400 wide gives a left edge of 10 and a width of 385, so the fields end at 395.
  const float full = width - left - kInviteMargin;  // to 5 pixels from the right edge
  // The control is tied to pInvite in the store, so its place counts from the panel's corner and
  // not the window's.
  const auto place = [this](const QString& name, TLogicalRect rect) {
    store.setParent(name, "pInvite");
    store.setRect(name, rect);
  };
  place("lInviteInfo", {left, kInviteMargin, width - 2 * left, 2 * kInviteLine});
  place("lInviteSender", {left, 55, full, kInviteLine});
  place("eInviteSender", {left, 80, full, 28});
  place("lInviteReceiver", {left, 115, full, kInviteLine});
  place("mInviteReceiver", {left, 140, full, 70});
  place("lInviteGroupSessionDateTime", {left, 218, full, kInviteLine});
  place("eInviteGroupSessionDateTime", {left, 243, 200, 30});
  place("cbInviteWithVideoChat", {left + 210, 243, 160, 30});
  place("lInviteText", {left, 280, full, kInviteLine});
  const float memoTop = 305;
  // The memo takes the height left over by the fixed rows above and the buttons below. For a
  // height of 600 it gets 600 - 305 - 50 = 245, the buttons start at 555 and end at 595, 5 above
  // the edge. The memo does not go below 40.
  const float memoHeight = std::max(40.0f, height - memoTop - (10 + kInviteButtonHeight));
  place("mInviteText", {left, memoTop, full, memoHeight});
  const float buttons = memoTop + memoHeight + kInviteMargin;
  place("btInvite", {left, buttons, 180, kInviteButtonHeight});
  place("btInviteCancel", {width - kInviteMargin - 120, buttons, 120, kInviteButtonHeight});
  if (ports.commit) ports.commit();
}

TLogicalRect TFInvite::formPlace(const TGeometryStore& store, float tabHeader) {
  // While the workout panel shows, the form covers exactly its place. Otherwise it takes the tab
  // control's area below the tab headers, with a height of at least 0.
  if (store.visible("pWorkouts")) return store.rect("pWorkouts");
  const TLogicalRect tabs = store.rect("TabControl");
  return {tabs.x, tabs.y + tabHeader, tabs.width, std::max(0.0f, tabs.height - tabHeader)};
}

void TFInvite::stampWorkoutComment(TExercise& workout, const QString& prefix) {
  // A session workout invited to again carries an older session's prefix.
  const bool sessionWorkout = workout.code.startsWith('q');
  // The flag tells stampedComment that an earlier prefix may have to be dealt with. The
  // translations below get the same prefix, so the invitation shows in those languages too.
  workout.comment = TInvitationTexts::stampedComment(workout.comment, prefix, sessionWorkout);
  for (int i = 0; i < workout.commentTrans.count(); ++i) {
    TTranslationEntry& entry = workout.commentTrans[i];
    entry.translation = TInvitationTexts::stampedComment(entry.translation, prefix, sessionWorkout);
  }
}

// Fills in the author only where there is none, so an existing one is not replaced. The result
// tells the caller whether the workout was changed.
bool TFInvite::takeEmptyAuthor(TExercise& workout, const QString& sender) {
  if (!workout.author.trimmed().isEmpty() || sender.trimmed().isEmpty()) return false;
  workout.author = sender.trimmed();
  return true;
}

// The time of day of now plays no part: both early morning and late evening give 18:00 on the next
// day.
QDateTime TFInvite::proposedStart(const QDateTime& now) { return QDateTime(now.date().addDays(1), QTime(18, 0)); }

void TFInvite::show(const TInviteSetup& setup) {
  // Kept for later: the code goes to the upload on the invite click, and the flag goes to
  // backToPage when the form closes.
  qCode_ = setup.qCode;
  backToEditor_ = setup.backToEditor;
  lInviteInfo->setStyleSheet("color: black; font-weight: normal;");
  lInviteInfo->setText(translation::get(1385, "You can invite for a group exercise-session:"));
  // The layout applies what the store says: both learn what shows.
  const auto shown = [this](QWidget* widget, bool on) {
    store.setVisible(widget->objectName(), on);
    widget->setVisible(on);
  };
  shown(cbInviteWithVideoChat, setup.videoChatShown);
  // A box that is not offered is also unchecked, so no tick from an earlier use remains.
  cbInviteWithVideoChat->setChecked(setup.videoChatShown && setup.videoChatChecked);
  shown(lInviteGroupSessionDateTime, true);
  shown(eInviteGroupSessionDateTime, true);
  eInviteGroupSessionDateTime->setDateTime(setup.start);
  eInviteSender->setText(setup.sender);
  // An address of the sender is the first receiver.
  mInviteReceiver->setPlainText(setup.sender.contains('@') ? setup.sender : QString());
  // The setup text marks its line breaks with "|".
  mInviteText->setPlainText(setup.text.split('|').join('\n'));
  enableButtons(true);
  store.setVisible("pInvite", true);
  pInvite->show();
  pInvite->raise();
  if (ports.commit) ports.commit();
}

void TFInvite::hide() {
  store.setVisible("pInvite", false);
  pInvite->hide();
  if (ports.commit) ports.commit();
}

bool TFInvite::visible() const { return pInvite->isVisible(); }
// isHidden asks for the box's own state. isVisible would also be false whenever the panel around
// it is hidden.
bool TFInvite::videoChatShown() const { return !cbInviteWithVideoChat->isHidden(); }
bool TFInvite::videoChatChecked() const { return videoChatShown() && cbInviteWithVideoChat->isChecked(); }
QString TFInvite::senderText() const { return eInviteSender->text().trimmed(); }
QDateTime TFInvite::chosenStart() const { return eInviteGroupSessionDateTime->dateTime(); }

void TFInvite::setStatus(const QString& text, bool error) {
  lInviteInfo->setStyleSheet(error ? "color: #A95DE4; font-weight: bold;" : "color: black; font-weight: normal;");
  lInviteInfo->setText(text);
}

void TFInvite::enableButtons(bool on) {
  btInvite->setEnabled(on);
  btInviteCancel->setEnabled(on);
}

// Starts an invitation but sends no mail yet. The buttons go off before anything else happens, so
// a second click cannot start another upload.
void TFInvite::btInviteClick() {
  if (sending_->running()) return;
  enableButtons(false);
  if (ports.setBusy) ports.setBusy(true);
  setStatus(translation::get(1403, "Please wait until the mail(s) was sended..."), false);
  // The raw lines go in, and checkInput leaves the separated receivers in receivers_, where
  // processInvitationMails finds them later.
  TInvitationInput input{senderText(), mInviteReceiver->toPlainText().split('\n'),
                         mInviteText->toPlainText().split('\n')};
  const QString error = TInvitationTexts::checkInput(input, &receivers_);
  // Ends a refused click: it shows the reason and takes back the hourglass and the button lock. An
  // early return past this point has to go through it, or the form would stay locked.
  const auto refuse = [this](const QString& text) {
    if (ports.showError) ports.showError(text);
    setStatus(text, true);
    if (ports.setBusy) ports.setBusy(false);
    enableButtons(true);
  };
  if (!error.isEmpty()) return refuse(error);
  // The split receivers stand one a line, as they are sent.
  mInviteReceiver->setPlainText(receivers_.join('\n'));
  const QString language = ports.language ? ports.language() : QStringLiteral("EN");
  const bool dateShown = !eInviteGroupSessionDateTime->isHidden();
  // The text is fixed now, so later edits in the memo do not change what is mailed.
  infoText_ = TInvitationTexts::body(memoLines(mInviteText->toPlainText()), language, chosenStart(), dateShown,
                                     videoChatChecked(), ports.links);
  // The author and the comment are handled before the upload, so a workout read during it already
  // carries them. Both are left out when the form shows no date.
  if (dateShown && ports.takeAuthor) ports.takeAuthor(senderText());
  if (dateShown && ports.stampComment)
    ports.stampComment(TInvitationTexts::commentPrefix(senderText(), chosenStart(), language));
  messageStr_.clear();
  // An empty string means no failure, so a missing upload port has to give a text to count as one.
  // Without a failure the form stays busy on purpose, as the mails are still to come.
  const QString failed = ports.upload ? ports.upload(qCode_, senderText(), chosenStart()) : QStringLiteral("no upload");
  if (!failed.isEmpty()) return refuse(failed);
}

void TFInvite::btInviteCancelClick() {
  hide();
  if (ports.backToPage) ports.backToPage(backToEditor_);
}

void TFInvite::processInvitationMails() {
  const bool dateShown = !eInviteGroupSessionDateTime->isHidden();
  // Returns false while a sending is under way. That is only logged, because the running one still
  // reports through finished.
  if (!sending_->processInvitationMails(receivers_, senderText(), infoText_, dateShown))
    mlog::error("processInvitationMails: a sending runs already");
}

void TFInvite::finished(const QString& report, bool allSent) {
  // Releases the form in both outcomes. After a failure it stays open with the entries in place,
  // so the rider can correct them and try again.
  if (ports.setBusy) ports.setBusy(false);
  enableButtons(true);
  if (allSent) {
    hide();
    if (ports.backToPage) ports.backToPage(backToEditor_);
    // The report comes after the form has closed and the page has changed.
    if (ports.showInfo) ports.showInfo(report);
    return;
  }
  // "|" stands for a line break in the report. The status line gets real line breaks, while the
  // ports get the text as it came.
  setStatus(report.split('|').join('\n'), true);
  if (ports.showError) ports.showError(report);
}

// The way out when the session could not be created: no sending will call finished then, so the
// hourglass and the buttons are released here. An empty message leaves just the heading, without a
// colon.
void TFInvite::displayGroupSessionError(const QString& message) {
  const QString heading = translation::get(2074, "Error during create Group-Session");
  mlog::error("Error during create Group-Session (Entry)");
  setStatus(message.isEmpty() ? heading : heading + ": " + message, true);
  if (ports.setBusy) ports.setBusy(false);
  enableButtons(true);
}
