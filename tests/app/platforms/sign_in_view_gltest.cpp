// The real sign-in view under Xvfb: the fake's Strava authorization page
// loads with its keys in order, the test signs in and presses "Allow", the
// code is taken from the redirect and the upload follows; a second sign-in
// starts at the login form again, since the view keeps no cookies.

#include "platforms_test_support.h"

#include "platform/web/sign_in_view.h"

#include <QPointer>
#include <QUrlQuery>
#include <QWebEnginePage>

namespace {

// The browser tab as the program makes it, with a page script that plays the
// rider: sign in on the login form, press "Allow" on the next page.
class ScriptedSignInBrowser : public ISignInBrowser {
public:
  std::function<void(const QString&)> loaded;
  QStringList pages;  // what each load showed: "login", "allow" or the address
  QList<QPointer<TSignInView>> views;

  void open(const QUrl& url) override {
    auto* view = new TSignInView();
    views << view;
    view->resize(800, 600);
    view->show();
    view->setPageLoaded([this, view](const QString& address) {
      view->page()->runJavaScript(
          "document.getElementById('signin') ? 'login' : "
          "(document.getElementById('authorize') ? 'allow' : 'other')",
          [this, view, address](const QVariant& kind) {
            const QString page = kind.toString();
            pages << (page == "other" ? address : page);
            if (page == "login")
              view->page()->runJavaScript("document.getElementById('email').value='a@b.c';"
                                          "document.getElementById('signin').click();");
            else if (page == "allow")
              view->page()->runJavaScript("document.getElementById('authorize').click();");
          });
      if (loaded) loaded(address);
    });
    view->load(url);
  }
  void close() override {
    if (!views.isEmpty()) views.last()->deleteLater();
  }
};

TEST(SignInView, AllowInTheBrowserUploadsAndNoCookieOutlivesTheView) {
  ScriptedSignInBrowser browser;
  TPlatformsRig rig(&browser);
  browser.loaded = [&rig](const QString& address) {
    rig.controller->browserDidFinishLoad(address);
  };
  rig.startUploadTraining = true;
  rig.controller->upload(rig.training, 0x1);
  auto uploaded = [&rig] { return rig.requestsAt("/api/v3/uploads"); };
  QDeadlineTimer deadline(60000);
  while (uploaded() < 1 && !deadline.hasExpired()) rig.settle(200);
  ASSERT_EQ(uploaded(), 1) << browser.pages.join(" | ").toStdString();
  ASSERT_TRUE(rig.settle());
  const QList<TFakeRequest> authorize = rig.fake.requestsTo("/oauth/authorize");
  ASSERT_EQ(authorize.size(), 1);
  EXPECT_TRUE(authorize[0].contractError.isEmpty()) << authorize[0].contractError.toStdString();
  EXPECT_EQ(browser.pages.mid(0, 2), QStringList({"login", "allow"}));
  EXPECT_EQ(rig.training->uploadedToPlatform, 0x1);
  EXPECT_FALSE(rig.startUploadTraining);
  EXPECT_FALSE(rig.controller->waitForStravaLogin());

  // The next rider's sign-in: the login form again.
  auto second = rig.makeTraining("second");
  rig.rider->stravaPlatformRefreshToken.clear();
  rig.rider->stravaPlatformBearer.clear();
  browser.pages.clear();
  rig.startUploadTraining = true;
  rig.controller->upload(second, 0x1);
  deadline.setRemainingTime(60000);
  while (uploaded() < 2 && !deadline.hasExpired()) rig.settle(200);
  ASSERT_EQ(uploaded(), 2) << browser.pages.join(" | ").toStdString();
  EXPECT_EQ(browser.pages.value(0), "login");
  ASSERT_TRUE(rig.settle());
  for (const QPointer<TSignInView>& view : browser.views) delete view.data();
}

}  // namespace
