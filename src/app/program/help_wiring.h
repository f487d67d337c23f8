#pragma once
// The program's set-up of the data-folder upkeep, log sending, links,
// rating, update and the help page: what main() makes once and plugs into
// the start's ports, the answer router and the side menu's Help entry.

#include "app/shell/help_form.h"
#include "app/shell/links.h"
#include "app/shell/log_sender.h"
#include "app/shell/shell_page_ports.h"
#include "app/shell/start_social_images.h"
#include "app/shell/update_download.h"
#include "app/shell/url_opener.h"
#include "platform/modules/net_module.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class TShellContext;
class TGeometryAdapter;
class TGeometryStore;
class TPageController;
class TShellServices;
class TStartupController;

struct THelpWiringParts {
  TShellContext& context;
  QWidget* window;  // the main window: the page's parent, the busy cursor
  TGeometryStore& store;
  TGeometryAdapter& adapter;
  std::function<void()> commitLayout;
  TPageController& pages;
  TShellServices& services;
  TStartupController& startup;
};

class THelpWiring {
public:
  // The ports the window's creation and the initialisation routine run
  // (seeding the data root, the file-name migrations); before FormCreate.
  static void wireStartPorts(TShellContext& context);

  explicit THelpWiring(THelpWiringParts parts);
  ~THelpWiring();

  // The side menu's Help entry: the help page over the start page's place.
  void btWizardHelpClick();
  // The window closes: no more automatic log mails; a download is waited for.
  void beginClosing();
  // The start page's social images along its bottom edge (the start page's
  // layout routine runs it).
  void placeStartImages();

  TLogSender& logSender() { return *logs; }
  TLinks& links() { return *links_; }
  // For other pages and answers that open a web page: it goes through the
  // links' check, so only http and https addresses reach the browser.
  std::function<void(const QString& url)> webPageOpener() {
    return [this](const QString& url) { links_->requestURLinDefaultBrowser(url); };
  }
  TFHelp* helpForm() { return help.get(); }
  // The manual button (the content downloads open or fetch it).
  std::function<void()> openManual;
  // The version line: the workout list and the start pages are fetched again.
  std::function<void()> checkDownloadList;
  TStartSocialImages* startImages() { return socialImages.get(); }
  TShellPagePorts& shellPagePorts() { return pagePorts; }

private:
  void createHelp();
  TLogSenderSettings logSettings() const;

  THelpWiringParts parts;
  TDesktopUrlOpener opener;
  TModuleHttpFetch http;
  TShellPagePorts pagePorts;
  std::atomic<bool> closing{false};
  std::unique_ptr<TLinks> links_;
  std::unique_ptr<TLogSender> logs;
  std::unique_ptr<TUpdateDownload> update;
  std::unique_ptr<TFHelp> help;
  std::unique_ptr<TStartSocialImages> socialImages;
};
