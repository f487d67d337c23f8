// The rider picks three platforms in the Rider tab's chooser, rides and
// stores the training: one upload question each, one sign-in each in the
// browser tab, and each fake platform receives the same FIT file. The
// stored training then carries all three upload marks.

#include "fake_platforms.h"
#include "platform_window_support.h"
#include "ride_window_rig.h"


#include <QCheckBox>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

// The window tests are one program, compiled in batches: this file's names
// stay its own.
namespace platform_choice_upload_window {

RIDE_WINDOW_SCREENS("platform_choice_upload");

namespace {

struct TChosenPlatform {
  const char* box;       // the chooser's tick box
  qint64 bit;
  const char* label;     // as the upload question names it
  const char* upload;    // the upload's path at the fake
};

const std::vector<TChosenPlatform>& chosen() {
  static const std::vector<TChosenPlatform> platforms{
      {"cbConnectionsStravaX1", 0x4, "TrainingPeaks", "/tp/v3/file"},
      {"cbConnectionsStravaX10", 0x2000, "Suunto", "/pf/suunto/v2/upload/"},
      {"cbConnectionsStravaX14", 0x20000, "Wahoo", "/pf/wahoo/v1/workout_file_uploads"}};
  return platforms;
}

void tickThreePlatforms(const TWindowView& view) {
  QComboBox* field = nullptr;
  QWidget* chooser = nullptr;
  ASSERT_NO_FATAL_FAILURE(openPlatformChooser(view, field, chooser));
  for (const TChosenPlatform& platform : chosen()) {
    auto* box = view.find<QCheckBox>(platform.box);
    ASSERT_NE(box, nullptr) << platform.box;
    ASSERT_TRUE(box->isVisible()) << platform.box;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    EXPECT_TRUE(box->isChecked()) << platform.box;
  }
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Workouts"));
  EXPECT_TRUE(waitUntil([chooser] { return !chooser->isVisible(); }));
  for (const TChosenPlatform& platform : chosen())
    EXPECT_TRUE(field->currentText().contains(platform.label)) << field->currentText().toStdString();
  EXPECT_TRUE(waitUntil([] { return storedPlatforms() == (0x4 | 0x2000 | 0x20000); }))
      << storedPlatforms();
}

QString requestPaths(TFakePlatforms& fake) {
  QStringList paths;
  for (const TFakeRequest& r : fake.requests()) paths << QString::fromUtf8(r.method) + " " + r.path;
  return paths.join("\n");
}

// Yes to the platform's question, then the fake's sign-in and "Allow" in
// the browser tab until its upload arrives.
void uploadAfterSignIn(TSpindoraF& window, TFakePlatforms& fake, const TChosenPlatform& platform) {
  const TQuestionView question{window};
  const QString asked = QString("Anna: Upload Training-Results to %1 ?").arg(platform.label);
  ASSERT_NO_FATAL_FAILURE(answer(question, asked, "btQuestionYes"));
  QWebEngineView* signIn = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (signIn = window.findChild<QWebEngineView*>("browser")) != nullptr; }))
      << platform.label;
  QPointer<QWebEngineView> live(signIn);
  ASSERT_TRUE(waitUntil([&] {
    if (live)
      live->page()->runJavaScript(
          "var b = document.getElementById('signin') || document.getElementById('authorize');"
          "if (b) { b.id = 'pressed'; b.click(); }");
    return !fake.requestsTo(platform.upload).isEmpty();
  }, 60000)) << platform.label << "\n" << requestPaths(fake).toStdString() << "\n"
               << QString::fromUtf8(fileBytes(mlog::filename())).right(6000).toStdString();
  EXPECT_TRUE(waitUntil([&] { return live.isNull(); })) << platform.label;
}

QByteArray receivedFit(TFakePlatforms& fake, const TChosenPlatform& platform) {
  const QList<TFakeRequest> sent = fake.requestsTo(platform.upload);
  if (sent.size() != 1) return {};
  const TFakeRequest& up = sent[0];
  if (platform.bit == 0x4) {
    const QJsonObject body = QJsonDocument::fromJson(up.body).object();
    return QByteArray::fromBase64(body["Data"].toString().toLatin1());
  }
  if (platform.bit == 0x2000) {
    const QList<TFakeRequest> blobs = fake.requestsTo("/pf/suunto/blob/");
    return blobs.size() == 1 ? blobs[0].body : QByteArray();
  }
  const TFakeField* file = up.field("workout_file_upload[file]");
  if (!file || !file->value.startsWith("data:application/vnd.fit;base64,")) return {};
  return QByteArray::fromBase64(file->value.mid(32));
}

TEST(PlatformChoiceUploadWindow, ThreeChosenPlatformsEachSignInOnceAndGetTheSameFit) {
  TFakePlatforms fake;
  ASSERT_NE(fake.port(), 0);
  QTemporaryDir configDir;
  ASSERT_NO_FATAL_FAILURE(usePlatformConfig(fake.endpoints().toJson(), configDir));
  const int code = runRideProgram([&](TSpindoraF& window) {
    const TWindowView view{window};
    ASSERT_NO_FATAL_FAILURE(firstStart(view));
    ASSERT_NO_FATAL_FAILURE(searchDevices(view));
    ASSERT_NO_FATAL_FAILURE(tickThreePlatforms(view));
    ASSERT_NO_FATAL_FAILURE(chooseWorkout(view));
    ASSERT_NO_FATAL_FAILURE(playAndPedal(view));
    ASSERT_NO_FATAL_FAILURE(rideFor(view, 30));
    const TQuestionView question{window};
    ASSERT_NO_FATAL_FAILURE(view.click("btStop"));
    ASSERT_TRUE(waitUntil([&] { return question.shown(); }));
    ASSERT_NO_FATAL_FAILURE(answer(question, question.text().left(20), "btQuestionYes"));
    QString stored;
    ASSERT_NO_FATAL_FAILURE(saveProposed(view, "Anna", stored));
    for (const TChosenPlatform& platform : chosen())
      ASSERT_NO_FATAL_FAILURE(uploadAfterSignIn(window, fake, platform));
    screenshot(window, "three_uploaded");
    const QByteArray fit = fileBytes(stored + ".fit");
    ASSERT_FALSE(fit.isEmpty());
    for (const TChosenPlatform& platform : chosen()) {
      EXPECT_EQ(fake.requestsTo(platform.upload).size(), 1) << platform.label;
      EXPECT_EQ(receivedFit(fake, platform), fit) << platform.label;
    }
    // The stored training keeps the three marks, so no question comes again.
    const qint64 all = 0x4 | 0x2000 | 0x20000;
    ASSERT_TRUE(waitUntil([&] {
      const QRegularExpressionMatch m = QRegularExpression("uploadedToPlatform\\D*(\\d+)")
                                            .match(QString::fromUtf8(fileBytes(stored + ".sptt")));
      return m.hasMatch() && (m.captured(1).toLongLong() & all) == all;
    })) << fileBytes(stored + ".sptt").left(2000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return standsOn(view, "sgTrainingLaps", "tiTrainings"); }));
    // The sign-ins gave the tab control back: the trainings page under its
    // own tab header among the ride's tabs, not behind the browser's alone.
    auto* tabs = view.find<QTabWidget>("TabControl");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentWidget(), view.find<QWidget>("tiTrainings"));
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(view.find<QWidget>("tiTrainings"))));
    auto* upload = view.find<QAbstractButton>("btTrainingsUpload");
    ASSERT_NE(upload, nullptr);
    EXPECT_TRUE(waitUntil([upload] { return upload->property("picture").toString() != "Upload"; }))
        << upload->property("picture").toString().toStdString();
  });
  EXPECT_EQ(code, 0);
}

}  // namespace

}  // namespace platform_choice_upload_window
