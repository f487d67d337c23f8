#include "app/shell/first_start_answers.h"

#include "app/shell/shell_context.h"
#include "app/shell/startup_controller.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"

#include <QDir>

#include <exception>

namespace {

constexpr int kMainConfigurationChoice = 1;
constexpr int kStartConfigurationChoice = 2;
constexpr int kRestartNotice = 118;

bool sameFolder(const QString& a, const QString& b) {
  return QDir::cleanPath(a) == QDir::cleanPath(b);
}

}  // namespace

void TFirstStartAnswers::registerAnswers(TAnswerRouter& router) {
  router.setYes(15, [this](TAnswer&) { keepDataInProfilePath(); });
  router.setNo(15, [this](TAnswer&) {
    TShellContext& c = p.context;
    save(kStartConfigurationChoice);
    runAnswerOp("btConfigProgramDataDirectoryClick", p.ops.settings.btConfigProgramDataDirectoryClick);
    // A folder that already holds data needs a restart, whose notice is up.
    if (c.questions.modalFollowUpYes() == kRestartNotice) return;
    continueChecks(false);
  });
  router.setYes(99, [this](TAnswer&) {
    TShellContext& c = p.context;
    c.view.showAllControls = false;
    c.view.phoneModeNew = true;
    c.configList.storeBooleanValue("ShowAllControls", false);
    c.configList.storeBooleanValue("ShowCompressedView", true);
    c.configList.storeBooleanValue("PhoneModeNew", true);
    save(kMainConfigurationChoice);
    runAnswerOp("cbConfigShowEditorClick", p.ops.settings.cbConfigShowEditorClick);
    continueChecks(true);
  });
  router.setNo(99, [this](TAnswer&) {
    TShellContext& c = p.context;
    c.view.phoneMode = false;
    c.configList.storeBooleanValue("PhoneMode", false);
    save(kMainConfigurationChoice);
    continueChecks(true);
  });
}

bool TFirstStartAnswers::save(int bits) {
  TShellContext& c = p.context;
  c.shell.configSaveBits |= bits;
  p.startup.btConfigSaveClick();
  // A file that could not be written keeps its bit.
  return (c.shell.configSaveBits & bits) == 0;
}

void TFirstStartAnswers::keepDataInProfilePath() {
  TShellContext& c = p.context;
  // The start configuration names the data root, so the next start finds
  // it and is no first start; the main configuration is written with it
  // for the same reason.
  c.configList.storeStringValue("ProgramDataDirectory", c.folders.appPathRef);
  bool failed = !save(kStartConfigurationChoice | kMainConfigurationChoice);
  if (!failed && p.checkForUpdates) {
    try {
      p.checkForUpdates();
    } catch (const std::exception& e) {
      mlog::error(QString("Can´t check for updates: ") + e.what());
      failed = true;
    }
  }
  if (failed) {
    // Only the system's documents folder is given up for the user's own.
    if (!sameFolder(c.folders.appPathRef, p.defaultDataRoot) ||
        sameFolder(p.defaultDataRoot, p.userDataRoot)) {
      mlog::error("Can´t keep the program data in " + c.folders.appPathRef);
      return;
    }
    moveToUserDocuments();
  }
  continueChecks(false);
}

void TFirstStartAnswers::moveToUserDocuments() {
  TShellContext& c = p.context;
  const QString oldRoot = c.folders.appPathRef;
  const QString newRoot = TFileUtils::adjustDir(p.userDataRoot);
  mlog::info("Keep the program data in " + newRoot);
  if (!TFileUtils::createPrivateDir(newRoot)) {
    mlog::error("Can´t create " + newRoot);
    return;
  }
  c.folders.appPathRef = newRoot;
  c.folders.programDataDirectory = newRoot;
  mlog::info("changeProgramDataDirectory from " + oldRoot + " to " + newRoot + ".");
  if (p.changeProgramDataDirectory) p.changeProgramDataDirectory(oldRoot, newRoot);
  // The start configuration moves along, and the next start is told where.
  c.folders.appPathRefInit = newRoot;
  p.startup.writeIniPathToRegistry(newRoot);
  c.configList.storeStringValue("ProgramDataDirectory", newRoot);
  if (!save(kStartConfigurationChoice | kMainConfigurationChoice))
    mlog::error("Can´t save the configuration in " + newRoot);
}

void TFirstStartAnswers::continueChecks(bool skipPhoneCheck) {
  if (!p.startup.checkFirstStart(skipPhoneCheck))
    runAnswerOp("hideBackground", p.ops.window.hideBackground);
}
