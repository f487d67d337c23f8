/*
 * Turns each outside link into an address, lets only web addresses through to the opener port, and
 * handles the newsletter and rating questions. A click runs from address() through
 * requestURLinDefaultBrowser() to the port. The rating question keeps its state in three
 * configuration keys: checkRatingQuestion() reads them and posts code 57, and the handlers set by
 * registerAnswers() write them again through storeRatingAnswer(). The handlers hold this object's
 * address, so it must outlive the router's use of them.
 */
#include "app/shell/links.h"

#include "foundation/config_list.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <QDir>
#include <QSaveFile>

namespace {

// Writes and parses the stored rating date. With another pattern, dates already stored no longer
// parse, and checkRatingQuestion() starts the count again.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// A value of a desktop entry's Exec key in double quotes.
QString quotedExec(QString path) {
  // The backslash has to be first: the later rounds add backslashes that it would otherwise
  // double. A path a$b becomes a\$b here and a\\$b in the returned text.
  for (const char* special : {"\\", "\"", "`", "$"}) path.replace(special, QString("\\") + special);
  // The entry's own string escaping doubles the backslashes once more.
  return "\"" + path.replace("\\", "\\\\") + "\"";
}

}  // namespace

TLinks::TLinks(TConfigList& config, TLinkPorts ports) : config(config), ports(std::move(ports)) {}

QString TLinks::address(const TLinkText& link) {
  const QString fallback = QString::fromUtf8(link.address);
  return link.number > 0 ? translation::get(link.number, fallback) : fallback;
}

bool TLinks::requestURLinDefaultBrowser(const QString& url) const {
  // Strict mode rejects malformed text that Qt's default mode would repair; trimming first keeps
  // spaces around a translated address from failing it.
  const QUrl parsed(url.trimmed(), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  // A language file could name a local program or script: only web pages.
  if (!parsed.isValid() || (scheme != "http" && scheme != "https") || parsed.host().isEmpty()) {
    mlog::error("Open-URL refused: " + url);
    return false;
  }
  if (mlog::infoLevel > 0) mlog::info("Open-URL: " + url);
  if (ports.opener) ports.opener->openUrl(parsed);
  // True says that the address passed the check, not that a page opened: the opener reports
  // nothing back here, and a missing opener gives true too.
  return true;
}

void TLinks::btContactClick() const {
  if (ports.isControlKeyPressed && ports.isControlKeyPressed()) {
    const QString entry = writeDesktopEntry();
    if (!entry.isEmpty() && ports.showInformation) ports.showInformation(entry);
    return;
  }
  open(TLinkTexts::contact);
}

QString TLinks::writeDesktopEntry() const {
  const QString folder = ports.downloadsFolder.isEmpty()
                             ? TFileUtils::getAppSharedDownloadsPath({})
                             : ports.downloadsFolder;
  const QString name = QDir(folder).filePath("spindora.desktop");
  const QStringList lines = {
      "[Desktop Entry]",
      "Type=Application",
      "Name=Spindora",
      "Comment=Spindora - Zuduzi Cycling App",
      "Exec=" + quotedExec(ports.programFile),
      "Path=" + ports.appPath,
      "Icon=" + ports.appPath + "images/Spindora.png",
      "Terminal=false",
      "Categories=Education;Sports;",
  };
  QDir().mkpath(folder);
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed or
  // short write leaves an earlier entry as it was.
  QSaveFile file(name);
  const QByteArray bytes = (lines.join('\n') + '\n').toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    mlog::error("Can´t write " + name + ": " + file.errorString());
    return {};
  }
  mlog::info("Desktop entry written: " + name);
  return name;
}

void TLinks::btNewsletterClick() const {
  if (ports.showQuestion)
    ports.showQuestion(translation::get(3078, "How we should inform you about the Spindora-News?"),
                       64, 64);
}

QDate TLinks::today() const { return ports.today ? ports.today() : QDate::currentDate(); }

bool TLinks::checkRatingQuestion() {
  const int answer = config.getIntValue("LastRatingQuestionAnswer", 0);
  if (answer == 1 || answer == 3) return false;
  // One number serves as days and as events, and both must be reached. Never answered (0) needs 30
  // and 30, so 40 days with 12 events is not yet due; after No (2) it is 3 and 3.
  const int threshold = answer == 0 ? 30 : 3;
  QDate asked = QDate::fromString(config.getStringValue("LastRatingQuestionDate", "", false),
                                  kDateFormat);
  if (!asked.isValid()) {
    // The days count from the first start that knows no date.
    asked = today();
    config.storeStringValue("LastRatingQuestionDate", asked.toString(kDateFormat));
  }
  const int events = config.getIntValue("LastRatingQuestionEvents", 0);
  if (asked.daysTo(today()) < threshold || events < threshold) return false;
  if (ports.showQuestion)
    ports.showQuestion(translation::get(3065, "If you enjoy using this app, would you mind taking "
                                              "a moment to rate it."),
                       57, 57);
  return true;
}

// Date and event count restart with the answer, so after No the next wait runs from today.
void TLinks::storeRatingAnswer(int answer) {
  config.storeIntValue("LastRatingQuestionAnswer", answer);
  config.storeIntValue("LastRatingQuestionEvents", 0);
  config.storeStringValue("LastRatingQuestionDate", today().toString(kDateFormat));
  if (ports.saveConfig) ports.saveConfig();
}

void TLinks::registerAnswers(TAnswerRouter& router) {
  router.setYes(57, [this](TAnswer&) {
    storeRatingAnswer(1);
    // The rating page stands in for the platform's rating prompt.
    open(TLinkTexts::rating);
  });
  router.setNo(57, [this](TAnswer&) { storeRatingAnswer(2); });
  router.setOK(57, [this](TAnswer&) { storeRatingAnswer(3); });
  router.setYes(64, [this](TAnswer&) { open(TLinkTexts::facebook); });
  router.setNo(64, [this](TAnswer&) { open(TLinkTexts::newsletter); });
}
