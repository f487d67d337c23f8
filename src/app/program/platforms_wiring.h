#pragma once
// The training platforms in the program: the controller with its
// configuration, the sign-in view on the browser tab, the desktop's browser
// for the platform pages, the planned-workout downloads, and the answers
// and duties that reach them.

#include "app/platforms/planned_downloads.h"
#include "app/platforms/platform_chooser.h"
#include "app/platforms/platform_token_verification.h"
#include "app/platforms/platforms_controller.h"
#include "online/platforms/platform_token_cloud.h"
#include "app/shell/url_opener.h"

#include <QPointer>

#include <atomic>
#include <memory>

class TAnswerWiring;
class TAppContext;
class TConnectionsPage;
class TPageController;
class ISignInView;
class TSpindoraF;
class TTrainingSelection;
class TTrainingStore;
class TTrainingUploadList;

// The sign-in view inside the browser tab's page.
class TSignInBrowser : public ISignInBrowser {
public:
  // showTab: the browser tab takes the tab control (true) and gives it back
  // when the view closes (false).
  TSignInBrowser(QWidget* page, std::function<void(bool shown)> showTab,
                 std::function<void(const QString& address)> loaded);
  ~TSignInBrowser() override;
  void open(const QUrl& url) override;
  void close() override;
  // The rider left the browser tab while a sign-in was shown there (another
  // tab or page; not a minimized window). The sign-in is over for him, so
  // whatever waits on it must let go.
  void setLeft(std::function<void()> handler) { left = std::move(handler); }

private:
  void pageHidden();

  QWidget* page;
  std::function<void(bool)> showTab;
  std::function<void(const QString&)> loaded;
  std::function<void()> left;
  QPointer<QWidget> view;  // the sign-in view, or the notice in its place
  ISignInView* signIn = nullptr;  // view's interface; lives as long as view
  QPointer<QObject> pageWatch;
};

struct TPlatformsWiringParts {
  TAppContext& context;
  TPageController& pages;
  TSpindoraF& window;
  TTrainingUploadList& uploads;
  TTrainingStore& store;
  std::atomic<bool>& startUploadTraining;
  TTrainingSelection*& selection;  // null until the trainings page exists
  std::function<void()> saveConnections;  // the rider file with the tokens
};

class TPlatformsWiring {
public:
  explicit TPlatformsWiring(TPlatformsWiringParts parts);
  ~TPlatformsWiring();

  TPlatformsController& controller() { return *controller_; }
  // The platforms' planned workouts (also the start page's workout-of-the-day fetch).
  TPlannedDownloads& planned() { return *planned_; }
  std::shared_ptr<TPlannedDownloads> plannedShared() { return planned_; }
  IUrlOpener& urlOpener() { return urls; }
  // The upload answers (36, 37, 41, 116) reach the controller; 111's rows
  // reach the e-mail check of the tokens' cloud copy.
  void wireAnswers(TAnswerWiring& answers);
  // The Rider tab is built: its platform fields open the chooser.
  void attachChooser(TConnectionsPage& page);
  // Leaving the Rider tab: an open chooser applies its ticks and closes.
  void closeChooser();
  TPlatformTokenVerification& tokenVerification() { return *verification_; }
  // The cloud's token table: kept in memory until the cloud's own table is
  // given (no cloud helper: it stays in memory).
  TMemoryTokenCloud& tokenCloud() { return tokenCloud_; }
  void useTokenCloud(IPlatformTokenCloud& cloud) { tokenTable_.target = &cloud; }

private:
  TPlatformsWiringParts parts;
  TDesktopUrlOpener urls;
  std::unique_ptr<TSignInBrowser> browser;
  std::unique_ptr<TPlatformsController> controller_;
  std::shared_ptr<TPlannedDownloads> planned_;
  TMemoryTokenCloud tokenCloud_;
  // What the e-mail check reads from: the memory table or the cloud's.
  struct TTokenTable : IPlatformTokenCloud {
    IPlatformTokenCloud* target = nullptr;
    void writePlatformTokens(TRiderList& riders) override { target->writePlatformTokens(riders); }
    void readPlatformTokens(TRiderList& riders) override { target->readPlatformTokens(riders); }
  } tokenTable_;
  std::unique_ptr<TPlatformTokenVerification> verification_;
  std::unique_ptr<TPlatformChooser> chooser_;
};
