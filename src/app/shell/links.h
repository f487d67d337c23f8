#pragma once
// The outside web pages the shell opens (start page, help window, answers),
// the newsletter and rating questions, and the desktop starter the contact
// link writes with Ctrl held. Every address is a translation text, so a
// language file can point a link to its own language; only http and https
// addresses open, anything else (a local program, a script, the store link)
// is refused and logged. Main thread, except requestURLinDefaultBrowser.

#include "app/shell/answer_router.h"
#include "app/shell/url_opener.h"

#include <QDate>
#include <QString>

#include <functional>

class TConfigList;

// One link: its translation number (0: a fixed address) and default.
struct TLinkText {
  int number = 0;
  const char* address = "";
};

struct TLinkTexts {
  static constexpr TLinkText manual{1543, "https://www.spindora.example.org/manual/Spindora_EN.pdf"};
  static constexpr TLinkText termsOfBusiness{1544, "https://www.spindora.example.org/terms"};
  static constexpr TLinkText website{1521, "https://www.spindora.example.org/"};
  static constexpr TLinkText contact{1522, "https://www.spindora.example.org/contact"};
  static constexpr TLinkText facebook{1460, "https://www.facebook.com/spindora.example"};
  static constexpr TLinkText youTube{1461, "https://www.youtube.com/@spindora.example"};
  static constexpr TLinkText videoHelp{1267, "https://www.youtube.com/@spindora.example/playlists"};
  static constexpr TLinkText strava{0, "https://www.strava.com/clubs/spindora-example"};
  static constexpr TLinkText releaseNotes{1684, "https://www.spindora.example.org/releasenotes"};
  static constexpr TLinkText newsletter{1549, "https://www.spindora.example.org/newsletter"};
  static constexpr TLinkText rating{0, "https://www.spindora.example.org/rate"};
  static constexpr TLinkText store{0, "appstore://pdp/?productid=spindora"};
};

struct TLinkPorts {
  IUrlOpener* opener = nullptr;
  std::function<bool()> isControlKeyPressed;
  std::function<bool()> isAltKeyPressed;
  std::function<void(const QString& text, int yes, int no)> showQuestion;
  std::function<void(const QString& text)> showInformation;
  // The main configuration changed and is to be saved now.
  std::function<void()> saveConfig;
  // Empty: today's date.
  std::function<QDate()> today;
  // The desktop starter's folder (empty: the user's downloads folder), the
  // running program and its installation folder (trailing delimiter).
  QString downloadsFolder;
  QString programFile;
  QString appPath;
};

class TLinks {
public:
  TLinks(TConfigList& config, TLinkPorts ports);

  // Opens an http or https address in the desktop browser; false (and a log
  // line) for anything else. Any thread; never waits.
  bool requestURLinDefaultBrowser(const QString& url) const;
  // The link's address: its translation text, else the default.
  static QString address(const TLinkText& link);
  bool open(const TLinkText& link) const { return requestURLinDefaultBrowser(address(link)); }

  void btHelpWebClick() const { open(TLinkTexts::manual); }
  void btDownloadsTermsOfBusinessClick() const { open(TLinkTexts::termsOfBusiness); }
  void btWebsiteClick() const { open(TLinkTexts::website); }
  void btWizardWebsiteClick() const { open(TLinkTexts::website); }
  void btWizardContactClick() const { open(TLinkTexts::contact); }
  void btWizardFacebookClick() const { open(TLinkTexts::facebook); }
  void btWizardYouTubeClick() const { open(TLinkTexts::youTube); }
  void btWizardVideoHelpClick() const { open(TLinkTexts::videoHelp); }
  void btWizardVideosClick() const { open(TLinkTexts::videoHelp); }
  void btWizardStravaClick() const { open(TLinkTexts::strava); }
  void openStore() const { open(TLinkTexts::store); }
  // The contact form; with Ctrl held the desktop starter instead.
  void btContactClick() const;
  // Writes "spindora.desktop" into the downloads folder (never run); its
  // name, or empty when it could not be written.
  QString writeDesktopEntry() const;
  void btNewsletterClick() const;

  // At the first activation: posts question 57 when it is due; true then.
  bool checkRatingQuestion();

  // Rows of codes 57 (rating) and 64 (newsletter).
  void registerAnswers(TAnswerRouter& router);

private:
  void storeRatingAnswer(int answer);
  QDate today() const;

  TConfigList& config;
  TLinkPorts ports;
};
