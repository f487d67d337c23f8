/*
 * Gives the platform tests a complete controller whose surroundings are members of one rig. Ports
 * point at these members or capture the rig, so what the controller does shows up as counters, the
 * button text, the flag and the view's last question. A test starts an upload, calls settle() to
 * let worker and main thread finish, and then reads those members. Since the ports keep addresses,
 * the rig has to stay where it was built.
 */
#pragma once
// A rider with a stored training (".sptt" and ".fit"), the question panel
// with a view that keeps what it shows, and the platforms controller on the
// fake platforms; the tests serve the main thread's hand-overs until the
// platform worker is done.

#include "event_waits.h"
#include "fake_platforms.h"
#include "qt_print.h"

#include "app/platforms/platforms_controller.h"
#include "app/shell/question_panel.h"
#include "app/shell/url_opener.h"
#include "foundation/main_thread.h"
#include "model/rider/rider.h"
#include "model/rider/rider_list.h"
#include "model/training/training.h"
#include "model/training/training_upload_list.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Remembers the last panel shown. Hiding it keeps the text, so a reader must check visible before
// using it.
class TPlatformsTestView : public IQuestionView {
public:
  QString text;
  TQuestionLayout layout;
  bool visible = false;
  QString input;
  void showPanel(const QString& t, const TQuestionLayout& l) override {
    text = t;
    layout = l;
    // Starts the input with the offered text, as if the rider left it unchanged.
    input = l.inputText;
    visible = true;
  }
  void hidePanel() override { visible = false; }
  bool panelVisible() const override { return visible; }
  int panelBottom() const override { return 0; }
  QString inputText() const override { return input; }
  void setButtonsEnabled(bool) override {}
  void hideInput() override {}
};

class TPlatformsRig {
public:
  // The browser may be null and is not owned; it must outlive the rig. The controller is made
  // last, when all ports are filled, because they are moved into it.
  explicit TPlatformsRig(ISignInBrowser* browser, QStringList downloadFolders = {}) {
    questions.setView(&view);
    auto owned = std::make_unique<TRider>();
    owned->riderID = "r1";
    owned->name = "Anna";
    owned->useTrainingDataPlatform = 0x1;
    rider = riders.add(std::move(owned));
    training = makeTraining("ride");
    TPlatformsPorts ports;
    ports.questions = &questions;
    ports.riders = [this] { return &riders; };
    ports.uploads = &uploads;
    ports.startUploadTraining = &startUploadTraining;
    ports.urls = &urls;
    ports.browser = browser;
    ports.endpoints = fake.endpoints();
    ports.downloadFolders = std::move(downloadFolders);
    ports.saveTraining = [this](TTraining&) {
      ++trainingSaves;
      return true;
    };
    ports.saveConnections = [this] { ++connectionSaves; };
    ports.setUploadButton = [this](bool enabled, const QString& picture, const QString& tag) {
      button = QString("%1 %2 %3").arg(enabled).arg(picture, tag);
    };
    ports.showTrainings = [this] { ++trainingsShown; };
    // Returns at once, so pauses the controller asks for cost the tests no time.
    ports.wait = [](int) {};
    controller = std::make_unique<TPlatformsController>(std::move(ports));
  }

  // Writes just the ".fit"; the ".sptt" is a path without a file. The content repeats the name
  // ("FIT:ride" for "ride"), which lets a test tell whose file was sent.
  std::shared_ptr<TTraining> makeTraining(const QString& name) {
    auto t = std::make_shared<TTraining>(dir.filePath(name + ".sptt"));
    t->riderID = "r1";
    t->exercise = "Hill repeats";
    QFile fit(dir.filePath(name + ".fit"));
    EXPECT_TRUE(fit.open(QIODevice::WriteOnly));
    fit.write("FIT:" + name.toUtf8());
    return t;
  }

  // Serves the main thread until the worker and its hand-overs are done.
  bool settle(int ms = 120000) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
      sptest::serveEventsOrRest();
      TMainThread::checkSynchronize();
      // Both conditions are needed: an idle worker may have left a hand-over in the queue, and an
      // empty queue says nothing about a worker still busy.
      if (controller->idle() && TMainThread::pendingCount() == 0) {
        // Shows a question the work has queued, so that modalFollowUpYes can be read right after
        // settle().
        questions.processShowPending();
        return true;
      }
    }
    return false;
  }
  // The requests to exactly that path.
  int requestsAt(const QString& path) const {
    int n = 0;
    // The comparison counts as 0 or 1, so n grows by one for each exact match.
    for (const TFakeRequest& r : fake.requests()) n += r.path == path;
    return n;
  }
  // The question or information shown now, after the ones waiting.
  QString shown() {
    questions.processShowPending();
    return view.visible ? view.text.trimmed() : QString();
  }

  QTemporaryDir dir;
  TFakePlatforms fake;
  TPlatformsTestView view;
  TQuestionPanel questions;
  TRiderList riders;
  TRider* rider = nullptr;
  TTrainingUploadList uploads;
  std::atomic<bool> startUploadTraining{false};
  TRecordingUrlOpener urls;
  std::shared_ptr<TTraining> training;
  int trainingSaves = 0, connectionSaves = 0, trainingsShown = 0;
  QString button;
  // Last member, so it is destroyed first, before the questions, uploads and flag it has pointers
  // to.
  std::unique_ptr<TPlatformsController> controller;
};
