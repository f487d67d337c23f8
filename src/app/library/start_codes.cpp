#include "app/library/start_codes.h"

#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

namespace {

const QColor kPlaceholderColour(0xD3, 0xD3, 0xD3);

bool isContentCode(const QString& code) {
  return code == QLatin1String("metro") || code == QLatin1String("music") || code == QLatin1String("video");
}

}  // namespace

TStartCodes::TStartCodes(QLineEdit* box, TStartCodePorts ports) : box(box), ports(std::move(ports)) {
  box->setMaxLength(kCodeLength);
  box->installEventFilter(this);
  showPlaceholder();
}

void TStartCodes::showPlaceholder() {
  placeholderShown_ = true;
  releasedText.clear();
  QPalette palette = box->palette();
  palette.setColor(QPalette::Text, kPlaceholderColour);
  box->setPalette(palette);
  // The style's text colour for edits would win over the palette and draw
  // the placeholder like typed text; the box's own sheet wins over the
  // style's.
  box->setStyleSheet(QStringLiteral("color: %1;").arg(kPlaceholderColour.name()));
  box->setText(placeholder());
}

// The placeholder goes and the rider's text takes the style's colour again
// (black without a style).
void TStartCodes::startTyping() {
  if (!placeholderShown_) return;
  placeholderShown_ = false;
  box->clear();
  box->setStyleSheet({});
  QPalette palette = box->palette();
  palette.setColor(QPalette::Text, Qt::black);
  box->setPalette(palette);
}

bool TStartCodes::eventFilter(QObject* watched, QEvent* event) {
  if (watched != box) return false;
  switch (event->type()) {
    case QEvent::FocusIn:
      startTyping();
      return false;
    case QEvent::KeyPress:
      return keyPress(static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
      keyRelease();
      return false;
    default:
      return false;
  }
}

// Return does nothing; capitals are typed as small letters.
bool TStartCodes::keyPress(QKeyEvent* key) {
  startTyping();
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return true;
  const QString text = key->text();
  if (text.size() == 1 && text[0] >= QLatin1Char('A') && text[0] <= QLatin1Char('Z')) {
    box->insert(text.toLower());
    return true;
  }
  return false;
}

// The fifth character asks for the code; codes beginning with "y" are not
// read.
void TStartCodes::keyRelease() {
  const QString text = box->text();
  if (placeholderShown_ || text == releasedText) return;
  releasedText = text;
  if (text.size() != kCodeLength || text.startsWith(QLatin1Char('y'), Qt::CaseInsensitive)) return;
  doProcessCodeStr = text.toLower();
  doProcessCode = true;
}

void TStartCodes::runPending() {
  if (!doProcessCode) return;
  doProcessCode = false;
  processCode(false, doProcessCodeStr);
}

void TStartCodes::resetDownloadCode() {
  if (ports.clearLibraryCodeFilter) ports.clearLibraryCodeFilter();
  showDownloadCode_.clear();
  showPlaceholder();
}

void TStartCodes::processCode(bool forceDownloads, const QString& given) {
  const QString code = given.isEmpty() ? box->text().toLower() : given;
  if (code == placeholder() || code.isEmpty()) return;
  mlog::info("processCode: " + code);
  if (code == QLatin1String("tqv37") || code == QLatin1String("k55m8")) {
    const bool osm = code == QLatin1String("tqv37");
    const bool mapExists = ports.setMapProvider && ports.setMapProvider(osm ? "osm" : "googlemaps");
    resetDownloadCode();
    const QString text =
        mapExists ? (osm ? translation::get(2217, "I use OpenStreet-Maps for Map-Display starting from next app start")
                         : translation::get(2216, "I use Google-Maps for Map-Display starting from next app start"))
                  : (osm ? translation::get(2215, "I use OpenStreet-Maps for Map-Display from now on")
                         : translation::get(2214, "I use Google-Maps for Map-Display from now on"));
    if (ports.inform) ports.inform(text);
    return;
  }
  if (code == QLatin1String("event")) {
    if (ports.openEvent) ports.openEvent();
    return;
  }
  if (code == QLatin1String("bbwqz") || code == QLatin1String("ffpql")) {
    const bool allowed = code == QLatin1String("bbwqz");
    if (ports.allowVideoChat) ports.allowVideoChat(allowed);
    resetDownloadCode();
    if (ports.inform)
      ports.inform(allowed ? translation::get(2352, "Video-Chat-Functionality activated")
                           : translation::get(2353, "Video-Chat-Functionality deactivated"));
    return;
  }
  if (code.startsWith(QLatin1Char('x')) || code.startsWith(QLatin1Char('y'))) return;
  workoutCode(forceDownloads, code);
}

// The library's workout of the code, else the code's downloads: a "q" code
// is a group workout's cloud key, "metro", "music" and "video" the content
// packages; any other code leaves the library filtered to nothing.
void TStartCodes::workoutCode(bool forceDownloads, const QString& code) {
  const bool forced = forceDownloads || isContentCode(code);
  int shown = 0;
  if (!forced) {
    if (ports.rereadLibraryIfStale) ports.rereadLibraryIfStale();
    if (ports.filterLibrary) shown = ports.filterLibrary(code);
  }
  if (!forced && shown > 0) {
    showDownloadCode_ = code;
    if (ports.openShownWorkout) ports.openShownWorkout(code);
    return;
  }
  if (code.startsWith(QLatin1Char('q'))) {
    if (ports.listCloudKey) ports.listCloudKey(code);
  } else if (isContentCode(code)) {
    showDownloadCode_ = code;
    if (ports.openContentDownloads) ports.openContentDownloads(code);
  }
}
