/*
 * Builds a ride whose stopped trainings can reach real files, then takes it apart in a fixed
 * order. addLinks creates the page, the store window, the store and the panels, each over the ones
 * before it, and hands the store to the ride as a plain pointer. The fixture keeps ownership of
 * them, so TearDown destroys the ride before the store.
 */
#pragma once
// The ride as the program wires it (ride_slots_rig.h) with rider 1 of the
// rider list and the training history's store chain and save panel, as
// main() has them: a stopped ride's trainings go through the save panel.

#include "ride_slots_rig.h"

#include "app/history/training_page.h"
#include "app/history/training_save_panel.h"
#include "app/history/training_store.h"
#include "app/history/training_store_window.h"
#include "app/library/save_open_panel.h"
#include "model/rider/rider_list.h"
#include "model/training/training_upload_list.h"

class RideWithStore : public RideOnSlots {
protected:
  void addLinks(TRideProgram::TLinks& links) override {
    // Rider 1 of the rider list.
    context.riderList = std::make_unique<TRiderList>();
    auto anna = std::make_unique<TRider>();
    anna->riderID = "{ANNA}";
    anna->name = "Anna Berg";
    anna->typeStr = "Road";
    auto details = std::make_unique<TRiderDetails>();
    details->ftp = 250;
    details->weight = 650;
    details->height = 1700;
    anna->riderDetailsList.push_back(std::move(details));
    context.riderList->add(std::move(anna));
    page = std::make_unique<TTrainingPage>(window->page("tiTrainings"));
    storeWindow = std::make_unique<TTrainingStoreWindow>(context.questions, *page, TTrainingStoreServices{});
    store = std::make_unique<TTrainingStore>(*storeWindow, uploads);
    // The store needs the window at construction, so the window learns of its store only
    // afterwards.
    storeWindow->bind(*store);
    store->registerAnswers(context.questions.router());
    store->findRider = [this](const QString& id) { return context.riderList->getRider(id); };
    // Worked out on each call, so a folder changed during a test takes effect.
    store->currentFolders = [this] {
      return storeFoldersOf(context.configList, context.folders, context.storage);
    };
    TSaveOpenHooks hooks;
    hooks.drives = [] { return QStringList{"/"}; };
    hooks.dataRoot = [this] { return context.folders.appPathRef; };
    hooks.trainingsFolder = [this] { return trainings(); };
    saveOpen = std::make_unique<TSaveOpenPanel>(hooks);
    savePanel = std::make_unique<TTrainingSavePanel>(*saveOpen, *store);
    storeWindow->attachPanel(*savePanel);
    links.store = store.get();
  }
  // The owner's parts go first (tearDownOwn), then the ride and the store.
  void TearDown() override {
    clock.setSleepHook({});
    connections->close();
    ride.reset();
    tearDownOwn();
    savePanel.reset();
    saveOpen.reset();
    store.reset();
    storeWindow.reset();
    page.reset();
    RideOnSlots::TearDown();
  }
  // Runs when the ride is already destroyed but the store and panels still exist; an override must
  // not call training().
  virtual void tearDownOwn() {}

  // appPathRef must end in a slash: "/tmp/x/" gives "/tmp/x/myTrainings/".
  QString trainings() const { return context.folders.appPathRef + "myTrainings/"; }
  // Bare names sorted by name, empty when the folder doesn't exist; "*.tmp" reveals leftover
  // temporary files.
  QStringList files(const QStringList& patterns = {"*.sptt", "*.tcx", "*.fit", "*.tmp"}) const {
    return QDir(trainings()).entryList(patterns, QDir::Files, QDir::Name);
  }
  TTraining& training() { return *ride->state().rider1().training; }

  // Declared before the store, so it is destroyed after it.
  TTrainingUploadList uploads;
  std::unique_ptr<TTrainingPage> page;
  std::unique_ptr<TTrainingStoreWindow> storeWindow;
  std::unique_ptr<TTrainingStore> store;
  std::unique_ptr<TSaveOpenPanel> saveOpen;
  std::unique_ptr<TTrainingSavePanel> savePanel;
};
