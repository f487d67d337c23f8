// The platform chooser on a page (opened by the rider's platform field,
// applied on close) and the e-mail check before the tokens' cloud copy is
// read: one mail per address, the code and rider with question 111, the
// tokens read back from the token table once verified.

#include "platforms_test_support.h"

#include "app/platforms/platform_chooser.h"
#include "app/platforms/platform_token_verification.h"
#include "foundation/scramble.h"
#include "online/platforms/platform_token_cloud.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QMouseEvent>

namespace {

// Drives the platform chooser and the token verification through port structs filled with lambdas,
// so neither needs a real window, mail server or cloud. The riders live in a list that owns them,
// and the tests keep raw pointers to watch fields change. In the verification tests one call to
// verifyEmailForPlatformTokens either mails a code and queues a question or reads tokens back from
// the in-memory cloud, depending on the riders' verifiedEmail. Questions are queued first, so a
// test calls shown() before it looks at the panel's modal values.
class TokenTestRiders {
public:
  TRider* add(const QString& id, const QString& email, qint64 platforms) {
    auto owned = std::make_unique<TRider>();
    owned->riderID = id;
    owned->name = id;
    owned->email = email;
    owned->useTrainingDataPlatform = platforms;
    return list.add(std::move(owned));
  }
  TRiderList list;
};

// Runs one full round: a press on the field opens the chooser, two ticks change, and the close
// writes the rider's bits, the field's text and the save request.
TEST(PlatformChooserWidget, FieldClickOpensTheChooserAndItsCloseAppliesTheTicks) {
  TokenTestRiders riders;
  TRider* anna = riders.add("r1", "anna@example.org", 0x1 | 0x10000 | 0x20);
  // Set so that the test can see the id being cleared once Athletica is unticked.
  anna->athleticaAthletId = "57";
  QWidget page;
  page.resize(1000, 499);
  auto* field = new QComboBox(&page);
  field->setObjectName("cbConnectionsStrava1X");
  field->setEditable(true);
  field->setGeometry(10, 60, 265, 35);
  int saves = 0;
  TPlatformChooserPorts ports;
  ports.page = &page;
  ports.riders = [&riders] { return &riders.list; };
  // Panel 0 alone has a rider and a field; for other panels both ports answer null.
  ports.rider = [anna](int panel) { return panel == 0 ? anna : nullptr; };
  ports.platformField = [field](int panel) { return panel == 0 ? static_cast<QWidget*>(field) : nullptr; };
  ports.enableConnectionsSave = [&saves] { ++saves; };
  TPlatformChooser chooser(std::move(ports));

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers the press before it returns, so open() can be checked next without running
  // an event loop.
  QCoreApplication::sendEvent(field, &press);
  ASSERT_TRUE(chooser.open());
  EXPECT_FALSE(chooser.frame()->isHidden());
  EXPECT_FALSE(field->isEnabled());
  EXPECT_TRUE(chooser.compact());  // 0.9 * (499 - 100) = 359
  EXPECT_TRUE(chooser.box(0)->isChecked());
  EXPECT_TRUE(chooser.box(13)->isChecked());
  EXPECT_TRUE(chooser.box(3)->isHidden());  // Today's Plan
  chooser.box(13)->setChecked(false);
  chooser.box(14)->setChecked(true);
  chooser.iConnectionsStravaXExitClick();
  EXPECT_FALSE(chooser.open());
  EXPECT_TRUE(chooser.frame()->isHidden());
  EXPECT_TRUE(field->isEnabled());
  // The mask goes from 0x10021 to 0x20001: box 13 takes 0x10000 away, box 14 adds 0x20000, and
  // 0x20 does not survive the close although no visible box was touched for it.
  EXPECT_EQ(anna->useTrainingDataPlatform, 0x1 | 0x20000);
  EXPECT_TRUE(anna->athleticaAthletId.isEmpty());
  EXPECT_EQ(field->currentText(), "Strava, Wahoo");
  // Two changed ticks make one save request, because they are applied together on close.
  EXPECT_EQ(saves, 1);
  // Opened and closed unchanged: nothing to save.
  chooser.showPlatformChooser(0);
  chooser.iConnectionsStravaXExitClick();
  EXPECT_EQ(saves, 1);
}

// Holds the verification with its doubles. Tests change storeTokens and the riders after SetUp;
// the ports read both through this, so the change is seen on the next call.
class PlatformTokenVerificationTest : public ::testing::Test {
protected:
  void SetUp() override {
    questions.setView(&view);
    TPlatformTokenVerificationPorts ports;
    ports.questions = &questions;
    ports.riders = [this] { return &riders.list; };
    ports.cloud = &cloud;
    ports.storeTokens = [this] { return storeTokens; };
    ports.verifiedEmailAddress = [] { return QString(); };
    ports.sendMail = [this](const QString& to, const QString&, const QString& body,
                            std::function<void(bool, const QString&)> done) {
      mails << to + " " + body;
      // Reports success before sendMail returns, so the mail and its question exist as soon as
      // verifyEmailForPlatformTokens is back.
      done(true, {});
    };
    // A fixed number makes the code predictable: 7 is padded to the four digits 0007.
    ports.randomNumber = [] { return quint32(7); };
    verification = std::make_unique<TPlatformTokenVerification>(std::move(ports));
  }
  // Brings a queued question onto the view first; without that step the panel would still look
  // hidden and the result would be empty.
  QString shown() {
    questions.processShowPending();
    return view.visible ? view.text.trimmed() : QString();
  }

  TPlatformsTestView view;
  TQuestionPanel questions;
  TokenTestRiders riders;
  TMemoryTokenCloud cloud;
  bool storeTokens = true;
  QStringList mails;
  // Declared last and so destroyed first, while the questions, riders and cloud its ports point to
  // still exist.
  std::unique_ptr<TPlatformTokenVerification> verification;
};

TEST_F(PlatformTokenVerificationTest, OneMailPerAddressThenTheTokensComeBack) {
  TRider* anna = riders.add("r1", "anna@example.org", 0x4);
  TRider* annaRun = riders.add("r2", "anna@example.org", 0x20000);
  // The next three riders must not cause a mail: one has just 0x8, one has no platform bit, one
  // has no address. With the two who share an address that leaves one mail for five riders.
  riders.add("garmin-only", "g@example.org", 0x8);
  riders.add("no-platform", "n@example.org", 0);
  riders.add("no-address", "", 0x4);
  verification->verifyEmailForPlatformTokens();
  ASSERT_EQ(mails.size(), 1);
  EXPECT_TRUE(mails[0].startsWith("anna@example.org Please input the code 0007 "));
  EXPECT_TRUE(shown().startsWith("Please verify your email-address to use the platform-tokens"));
  EXPECT_EQ(questions.modalFollowUpYes(), 111);
  EXPECT_EQ(questions.modalResultString(), "0007");
  // The pointer form of any_cast gives null on another type instead of throwing, so a wrong
  // attachment fails the assertion below.
  const TRider* const* attached = std::any_cast<TRider*>(&questions.modalResultObject());
  ASSERT_NE(attached, nullptr);
  // Of the two riders with this address, the first in the list is attached to the question.
  EXPECT_EQ(*attached, anna);

  // The right code (what answer 111 does): the address counts as verified,
  // the sibling shares it, and the tokens are read from the table.
  TokenTestRiders stored;
  // A separate list fills the cloud, so anna's own token fields stay empty until the read and the
  // values below can't come from anywhere else.
  TRider* copy = stored.add("r1", "anna@example.org", 0x4);
  copy->verifiedEmail = scrambleToHex("anna@example.org", kVerifiedEmailKey);
  copy->tpPlatformRefreshToken = "tp-refresh";
  copy->tpPlatformBearer = "tp-bearer";
  cloud.writePlatformTokens(stored.list);
  anna->verifiedEmail = scrambleToHex(anna->email, kVerifiedEmailKey);
  verification->verifyEmailForPlatformTokens();
  // Still one mail after the second call, as a verified address is not asked again.
  EXPECT_EQ(mails.size(), 1);
  EXPECT_EQ(annaRun->verifiedEmail, anna->verifiedEmail);
  EXPECT_EQ(anna->tpPlatformRefreshToken, "tp-refresh");
  // The stored list held r1 alone, so r2 gets the bearer through the shared address and not
  // through its own id.
  EXPECT_EQ(annaRun->tpPlatformBearer, "tp-bearer");
}

TEST_F(PlatformTokenVerificationTest, WithoutStoreTokensNoMailButVerifiedRidersAreRead) {
  storeTokens = false;
  TRider* anna = riders.add("r1", "anna@example.org", 0x4);
  TRider* bob = riders.add("r2", "bob@example.org", 0x4);
  anna->verifiedEmail = scrambleToHex(anna->email, kVerifiedEmailKey);
  anna->xertPlatFormRefreshToken = "xr";
  cloud.writePlatformTokens(riders.list);
  // Emptied after the write, so "xr" can come back from the cloud alone. Bob's token is set after
  // the write for the opposite check: his own value must stay.
  anna->xertPlatFormRefreshToken.clear();
  bob->xertPlatFormRefreshToken = "bob-own";
  verification->verifyEmailForPlatformTokens();
  EXPECT_TRUE(mails.isEmpty());
  EXPECT_EQ(anna->xertPlatFormRefreshToken, "xr");
  EXPECT_EQ(bob->xertPlatFormRefreshToken, "bob-own");
  // Two riders were passed to the write but one row exists: bob, who is not verified, left none.
  EXPECT_EQ(cloud.rows(), 1);
}

TEST_F(PlatformTokenVerificationTest, AFailedMailStillAsks111WithTheError) {
  // Builds its own ports without a cloud or a random number, since the run has to manage with the
  // remaining ones. The fixture's verification stays idle beside it.
  TPlatformTokenVerificationPorts ports;
  ports.questions = &questions;
  ports.riders = [this] { return &riders.list; };
  ports.storeTokens = [] { return true; };
  ports.sendMail = [](const QString&, const QString&, const QString&,
                      std::function<void(bool, const QString&)> done) { done(false, "connect failed"); };
  TPlatformTokenVerification failing(std::move(ports));
  riders.add("r1", "anna@example.org", 0x4);
  failing.verifyEmailForPlatformTokens();
  const QString text = shown();
  EXPECT_TRUE(text.startsWith("Can't send the verification-email")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("connect failed")) << text.toStdString();
  EXPECT_EQ(questions.modalFollowUpYes(), 111);
  // A code from the system's generator: four digits, at most 1000.
  ASSERT_EQ(failing.mailedCode().size(), 4);
  EXPECT_LE(failing.mailedCode().toInt(), 1000);
}

}  // namespace
