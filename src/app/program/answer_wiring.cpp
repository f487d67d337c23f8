/*
 * Connects the shell's questions to the code that answers them. The constructor builds five answer
 * objects one after another, fills their ports with lambdas over the shell context, the pages and
 * the start-up controller, and registers each one's rows with the question router. The lambdas
 * look up riders, settings and optional ports when an answer runs, so values set after
 * construction still count. They hold references, so the context, the pages and the start-up
 * controller have to outlive the wiring. Riders are found through one helper that counts from 1,
 * while some callers count from 0.
 */
#include "app/program/answer_wiring.h"

#include "app/shell/shell_context.h"
#include "app/shell/data_folders.h"
#include "app/shell/page_controller.h"
#include "app/shell/startup_controller.h"
#include "foundation/file_utils.h"
#include "foundation/string_utils.h"

namespace {

// Joins the codes with single spaces: {3, 7} becomes "3 7", and an empty list gives an empty text.
QString codesText(const std::vector<int>& codes) {
  QStringList texts;
  for (int code : codes) texts << QString::number(code);
  return texts.join(' ');
}

// Rider n (1 or 2) of the connections, else the rider list's n-th.
TRider* riderOf(const TShellContext& context, int n) {
  // n counts from 1; a 0 would pass the size test below and index far outside the list. The list
  // owns the returned rider.
  if (!context.riderList) return nullptr;
  if (context.connectionList) {
    // For n = 1 this reads "Rider1". An id the rider list no longer knows does not end the search:
    // it falls through to the position in the list.
    const QString id = context.connectionList->getStringValue("Rider" + QString::number(n), "", false);
    if (TRider* rider = id.isEmpty() ? nullptr : context.riderList->getRider(id)) return rider;
  }
  // With a single rider in the list, n = 2 fails 2 <= 1 and gives nullptr; with two riders it
  // takes index 1.
  return size_t(n) <= context.riderList->size() ? (*context.riderList)[size_t(n - 1)].get() : nullptr;
}

}  // namespace

TAnswerWiring::TAnswerWiring(TAnswerWiringParts parts) : parts(std::move(parts)) {
  // The parameter has the member's name and has been moved from, so the member must be reached
  // through this->.
  TShellContext& c = this->parts.context;
  TPageController& pages = this->parts.pages;
  TStartupController& startup = this->parts.startup;

  ops_.window.playerTabRule = [&pages](const TControlId&) {
    if (pages.getActivePanel() == "tiPlayer") pages.clickPage("player");
  };
  ops_.settings.activateRider = [this](int rider) { activateRider(rider); };

  // The empty braces stand for the callbacks assigned by name below; all of them must be set
  // before the struct is moved into the answers.
  TProgramAnswerPorts programPorts{c.configList, c.cloud, ops_, {}, {}, {}, {}, {}, {}, {}};
  programPorts.saveConfiguration = [&c, &startup] {
    // The configuration is marked as changed before the click, so the mark is there when the save
    // runs.
    c.shell.configSaveBits |= 1;
    startup.btConfigSaveClick();
  };
  programPorts.resetFormCaption = [&c] {
    // Ports of the context are tested at each call, so an unfilled one makes the answer do nothing
    // instead of throwing std::bad_function_call.
    if (c.ports.setFormCaption) c.ports.setFormCaption(" Spindora v" + c.start.currentVersion());
  };
  programPorts.inputFirstUserProfile = [&c, &pages] {
    pages.showTabControl("connections", "connections", true);
    // The Rider tab offers a new rider when there is none yet.
    if (!c.riderList || c.riderList->empty()) pages.pagePorts().createFirstRider();
  };
  programPorts.showStartPage = [&c] {
    if (c.ports.showStartPage) c.ports.showStartPage();
  };
  programPorts.showQuestion = [&c](const QString& text, int yes, int no) {
    c.questions.showQuestion(text, yes, no);
  };
  programPorts.supportAddress = [&c] { return c.mailSettings.supportAddress; };
  program_ = std::make_unique<TProgramAnswers>(std::move(programPorts));
  program_->registerAnswers(c.questions.router());

  TSubsystemAnswerPorts subsystemPorts{ops_,   c.questions, c.toolTimer, group_, table_,
                                       this->parts.nowMs, {}, {}, {}, {}, {}, {}, {}};
  // Reads the public member at each call, so it can be assigned after construction. While it is
  // empty, no ride blocks the change.
  subsystemPorts.rideBlocksWorkoutChange = [this] {
    return rideBlocksWorkoutChange && rideBlocksWorkoutChange();
  };
  subsystemPorts.groupRiders = [this] { return groupRiders(); };
  subsystemPorts.programEmail = [&c] {
    return c.configList.getStringValue("EmailAddress", "", false).trimmed();
  };
  subsystemPorts.computerName = [] { return TStringUtils::getComputerName(); };
  // Compares addresses, not contents: a copy of the first rider does not count as rider 1, and
  // without a first rider the result is false.
  subsystemPorts.isRider1 = [&c](const TRider& rider) { return riderOf(c, 1) == &rider; };
  subsystemPorts.storeVerifiedAddress = [&c, &startup](const QString& scrambled) {
    c.configList.storeStringValue("verifiedEmailAddress", scrambled);
    c.shell.configSaveBits |= 1;
    startup.btConfigSaveClick();
  };
  subsystemPorts.storeTokens = [&c](bool store) { c.configList.storeBooleanValue("StoreTokens", store); };
  subsystems_ = std::make_unique<TSubsystemAnswers>(std::move(subsystemPorts));
  subsystems_->registerAnswers(c.questions.router());

  TFirstStartAnswerPorts firstStartPorts{c, startup, ops_, startup.defaultDataRoot(),
                                         TFileUtils::getDefaultAppPathRef(), {}, {}};
  firstStartPorts.checkForUpdates = [&c] {
    if (c.ports.checkForUpdates) c.ports.checkForUpdates();
  };
  firstStartPorts.changeProgramDataDirectory = [&c](const QString& oldRoot, const QString& newRoot) {
    // Built for this one move, so the alternative download paths are those configured at that
    // moment.
    TDataFolders folders({c.folders.appPath, oldRoot,
                          c.configList.getStringValue("AltDownloadPath1", "", false),
                          c.configList.getStringValue("AltDownloadPath2", "", false)},
                         {&mlog::moveLogfile, {}, {}});
    folders.miniMoveNewAppPathRef(oldRoot, newRoot);
  };
  firstStart_ = std::make_unique<TFirstStartAnswers>(std::move(firstStartPorts));
  firstStart_->registerAnswers(c.questions.router());

  files_ = std::make_unique<TFileAnswers>(TFileAnswerPorts{
      ops_, fileOps_,
      [&c] {
        // The data root comes first and is there in every case; external devices follow only when
        // set, which gives one to three roots.
        QStringList roots{c.folders.appPathRef};
        for (const QString& external : {c.storage.externalDevice1, c.storage.externalDevice2})
          if (!external.isEmpty()) roots << external;
        return roots;
      },
      [&c](const QString& text, int yes, int no, std::any object) {
        c.questions.showQuestion(text, yes, no, std::move(object));
      }});
  files_->registerAnswers(c.questions.router());
  // These answers count riders from 0, riderOf() from 1: rider 0 is looked up as "Rider1".
  plans_ = std::make_unique<TPlanAnswers>(TPlanAnswerPorts{
      ops_, planOps_, c.questions, [&c](int rider) { return riderOf(c, rider + 1); },
      [&c] { return c.folders.appPathRef; },
      [&c](const QString& text) { c.questions.showInfo(text, TInfoType::error); }});
  plans_->registerAnswers(c.questions.router());
}

TAnswerWiring::~TAnswerWiring() = default;

std::array<TGroupRider, 2> TAnswerWiring::groupRiders() const {
  std::array<TGroupRider, 2> riders;
  for (int n = 1; n <= 2; ++n) {
    TGroupRider& r = riders[size_t(n - 1)];
    r.active = parts.context.enableCheckBoxList.getCurrentState("cbConnectionsRider" + QString::number(n));
    // Without a rider the address and name stay as constructed, while the box's state is still
    // reported.
    if (const TRider* rider = riderOf(parts.context, n)) {
      r.email = rider->email;
      r.name = rider->name;
    }
  }
  return riders;
}

void TAnswerWiring::activateRider(int rider) {
  TShellContext& c = parts.context;
  // rider counts from 0, the names from 1: rider 0 ticks "cbConnectionsRider1", the box
  // groupRiders() reads, and sets "RiderOne".
  const QString n = QString::number(rider + 1);
  c.enableCheckBoxList.addNewElement("cbConnectionsRider" + n);
  // Kept with the connections, which the Rider tab's save writes.
  if (c.connectionList) c.connectionList->storeBooleanValue(rider == 0 ? "RiderOne" : "RiderTwo", true);
  mlog::info("Rider " + n + " activated");
}

void TAnswerWiring::logAnswerRows(const TAnswerRouter& router) {
  const TAnswerRouter::TCodes codes = router.codes();
  mlog::info("Answer rows Yes: " + codesText(codes.yes));
  mlog::info("Answer rows No: " + codesText(codes.no));
  mlog::info("Answer rows No by Yes code: " + codesText(codes.noByYes));
  mlog::info("Answer rows OK: " + codesText(codes.ok));
}
