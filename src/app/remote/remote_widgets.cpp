/*
 * Builds the remote controls on the start page and the help panel over the window, and paints the
 * look structures it is given. User actions leave through the public std::function members, which
 * may be assigned after construction because they are looked up at the moment of the click. The
 * start page controls are placed by name through the geometry store, while the help panel is laid
 * out by hand each time it opens. While the panel is open a timer calls onRefresh, whose owner is
 * expected to answer with showHelp.
 */
#include "app/remote/remote_widgets.h"

#include "foundation/translation.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {

// The state icons as coloured marks.
QString remoteIconStyle(const QString& icon) {
  // A name other than the two tested, including RemoteUnknown, gives grey.
  const char* colour = icon == QLatin1String("RemoteOK")   ? "#2e9d3a"
                       : icon == QLatin1String("RemoteKO") ? "#c0392b"
                                                           : "#8a8a8a";
  return QStringLiteral("background:%1; border-radius:8px;").arg(QLatin1String(colour));
}

}  // namespace

// The widgets are owned by their Qt parents, and the raw pointers here just refer to them. The
// click handlers capture this without a context object, so this object must live as long as the
// widgets can still send signals.
TRemoteWidgets::TRemoteWidgets(QWidget* wizardPage, QWidget* overlay, TGeometryStore& store,
                               TGeometryAdapter& adapter, std::function<void()> commit)
    : overlayParent(overlay), store(store), commit(std::move(commit)) {
  btWizardRemote = new QPushButton(wizardPage);
  btWizardRemote->setObjectName("btWizardRemote");
  QObject::connect(btWizardRemote, &QPushButton::clicked, [this] {
    if (onRemoteClick) onRemoteClick();
  });
  btWizardRemoteHelp = new QPushButton(QStringLiteral("?"), wizardPage);
  btWizardRemoteHelp->setObjectName("btWizardRemoteHelp");
  btWizardRemoteHelp->setFlat(true);
  QObject::connect(btWizardRemoteHelp, &QPushButton::clicked, [this] { openHelp(); });
  lWizardIPInfo = new QLabel(wizardPage);
  lWizardIPInfo->setObjectName("lWizardIPInfo");
  const struct {
    const char* name;
    QWidget* widget;
    TLogicalRect rect;
  } placed[] = {{"btWizardRemote", btWizardRemote, {40, 280, 150, 40}},
                {"btWizardRemoteHelp", btWizardRemoteHelp, {196, 284, 32, 32}},
                {"lWizardIPInfo", lWizardIPInfo, {236, 288, 220, 24}}};
  // The name is the key that joins widget, parent page and rectangle; showStart uses the same
  // names later. All three start hidden until showStart decides.
  for (const auto& p : placed) {
    adapter.bind(p.name, p.widget);
    store.setParent(p.name, "pWizard");
    store.setRect(p.name, p.rect);
    store.setVisible(p.name, false);
  }

  rRemoteHelp = new QWidget(overlay);
  rRemoteHelp->setObjectName("rRemoteHelp");
  rRemoteHelp->setAutoFillBackground(true);
  rRemoteHelp->hide();
  const auto label = [this](const char* name, const QString& text = {}) {
    auto* l = new QLabel(text, rRemoteHelp);
    l->setObjectName(name);
    return l;
  };
  lRemoteIPInfo = label("lRemoteIPInfo");
  lRemoteTime = label("lRemoteTime");
  lRemoteTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lRemoteCode = label("lRemoteCode");
  // Lets the user mark the code with the mouse and copy it.
  lRemoteCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lRemoteSendTitle = label("lRemoteSendTitle", translation::get(1818, "State send:"));
  iRemoteSended = label("iRemoteSended");
  lRemoteSended = label("lRemoteSended");
  lRemoteReceiveTitle = label("lRemoteReceiveTitle", translation::get(1819, "Status received:"));
  iRemoteReceived = label("iRemoteReceived");
  lRemoteReceived = label("lRemoteReceived");
  mRemote = new QPlainTextEdit(rRemoteHelp);
  mRemote->setObjectName("mRemote");
  mRemote->setReadOnly(true);
  // Takes the address of the handler member and not a copy: the members are still empty at this
  // point, and a copy would stay empty. The addresses remain valid because the class cannot be
  // copied or assigned.
  const auto button = [this](const char* name, const QString& text, std::function<void()>* handler) {
    auto* b = new QPushButton(text, rRemoteHelp);
    b->setObjectName(name);
    QObject::connect(b, &QPushButton::clicked, [handler] {
      if (*handler) (*handler)();
    });
    return b;
  };
  btRemoteBack = new QPushButton(QStringLiteral("Back"), rRemoteHelp);
  btRemoteBack->setObjectName("btRemoteBack");
  QObject::connect(btRemoteBack, &QPushButton::clicked, [this] { closeHelp(); });
  btRemoteLogs = button("btRemoteLogs", translation::get(2711, "Send logfiles"), &onSendLogs);
  btRemoteNewCode = button("btRemoteNewCode", QStringLiteral("New access code"), &onRenewCode);
  btRemoteNewPassword =
      button("btRemoteNewPassword", QStringLiteral("New password"), &onRenewPassword);
  // Created stopped. openHelp starts it and closeHelp stops it, so a closed panel causes no
  // refreshes.
  remoteTimer = new QTimer(rRemoteHelp);
  remoteTimer->setObjectName("remoteTimer");
  remoteTimer->setInterval(1000);
  QObject::connect(remoteTimer, &QTimer::timeout, [this] {
    if (onRefresh) onRefresh();
  });
}

// Nothing is deleted here, since the Qt parents delete the widgets and the timer.
TRemoteWidgets::~TRemoteWidgets() = default;

// The caption follows the bitmap name, the visibility follows allowed and on. With allowed set and
// on unset the button shows alone, without help and address. commit runs once, after the three
// visibility changes.
void TRemoteWidgets::showStart(const TRemoteStartLook& look) {
  btWizardRemote->setText(look.bitmap == QLatin1String("RemoteOn") ? QStringLiteral("Remote: on")
                                                                    : QStringLiteral("Remote: off"));
  btWizardRemote->setProperty("bitmapName", look.bitmap);
  btWizardRemote->setToolTip(look.hint);
  lWizardIPInfo->setText(look.ip);
  store.setVisible("btWizardRemote", look.allowed);
  store.setVisible("btWizardRemoteHelp", look.allowed && look.on);
  store.setVisible("lWizardIPInfo", look.allowed && look.on);
  if (commit) commit();
}

// Runs from openHelp, so a panel that is open keeps its layout when the window is resized. In an
// overlay of 1000 x 600 the panel becomes 700 x 420 at 150, 90. Multiplying by 7 before dividing
// by 10 matters, as 7 / 10 alone is 0 in integers.
void TRemoteWidgets::placeHelp() {
  const int w = overlayParent->width() * 7 / 10;
  const int h = overlayParent->height() * 7 / 10;
  rRemoteHelp->setGeometry((overlayParent->width() - w) / 2, (overlayParent->height() - h) / 2, w, h);
  btRemoteBack->setGeometry(w - 10 - 100, h - 40, 100, 30);
  btRemoteLogs->setGeometry(10, h - 40, 160, 30);
  lRemoteTime->setGeometry(w - 10 - 180, 5, 180, 20);
  lRemoteIPInfo->setGeometry(20, 5, w - 20 - 180 - 25, 20);
  // The width ends the label exactly where the first renew button begins: at w = 700 it runs from
  // 20 to 395, and the button starts at 700 - 5 - 300 = 395.
  lRemoteCode->setGeometry(20, 28, w - 25 - 2 * 150, 24);
  btRemoteNewCode->setGeometry(w - 5 - 2 * 150, 26, 145, 28);
  btRemoteNewPassword->setGeometry(w - 5 - 150, 26, 145, 28);
  lRemoteSendTitle->setGeometry(20, 60, w - 25, 24);
  iRemoteSended->setGeometry(20, 110, 16, 16);
  lRemoteSended->setGeometry(46, 104, w - 51, 28);
  lRemoteReceiveTitle->setGeometry(20, 170, w - 25, 24);
  iRemoteReceived->setGeometry(20, 220, 16, 16);
  lRemoteReceived->setGeometry(46, 214, w - 51, 28);
  // Below the receive line: its top 214, its height 28 and a gap of 20 give 262.
  const int memoTop = 214 + 28 + 20;
  // The log takes the space down to 20 above the bottom buttons: 420 - 60 - 262 = 98 for a panel
  // 420 high. In a low window it keeps a height of at least 40.
  mRemote->setGeometry(10, memoTop, w - 20, std::max(40, h - 40 - 20 - memoTop));
}

// onHelpOpened runs before the panel is shown, so its owner can fill in the content first; the
// timer's first call comes a second later.
void TRemoteWidgets::openHelp() {
  placeHelp();
  if (onHelpOpened) onHelpOpened();
  remoteTimer->start();
  rRemoteHelp->show();
  rRemoteHelp->raise();
}

void TRemoteWidgets::closeHelp() {
  remoteTimer->stop();
  rRemoteHelp->hide();
}

// isVisible is also false while a parent of the panel is hidden, even if closeHelp was not called.
bool TRemoteWidgets::helpOpen() const { return rRemoteHelp->isVisible(); }

// The texts and icons are replaced on each call, but the log lines are appended. newLogLines must
// therefore hold just the lines added since the last call, or they appear twice.
void TRemoteWidgets::showHelp(const TRemoteHelpLook& look) {
  lRemoteIPInfo->setText(look.ipInfo);
  lRemoteTime->setText(look.time);
  lRemoteCode->setText("Access code: " + look.accessCode + "    Password: " + look.password);
  iRemoteSended->setStyleSheet(remoteIconStyle(look.sendIcon));
  iRemoteSended->setProperty("bitmapName", look.sendIcon);
  lRemoteSended->setText(look.sendText);
  iRemoteReceived->setStyleSheet(remoteIconStyle(look.receiveIcon));
  iRemoteReceived->setProperty("bitmapName", look.receiveIcon);
  lRemoteReceived->setText(look.receiveText);
  for (const QString& line : look.newLogLines) mRemote->appendPlainText(line);
  // Scrolls to the end when lines have arrived; a refresh without new lines leaves the user's
  // scroll position alone.
  if (!look.newLogLines.isEmpty())
    mRemote->verticalScrollBar()->setValue(mRemote->verticalScrollBar()->maximum());
}

// No caption is remembered here, so the caller also passes the normal text when the work is done.
void TRemoteWidgets::setLogsBusy(bool busy, const QString& caption) {
  btRemoteLogs->setEnabled(!busy);
  btRemoteLogs->setText(caption);
}
