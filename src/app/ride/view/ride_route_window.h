#pragma once
// The main window's part in a route workout, as the ride program has it:
// messages and questions go to the question panel, the busy indicator
// shows, the devices are connected first, the built workout goes to the
// exercise library (which hands it to the ride) and the route facts to the
// next-info box, and a picture found beside the route file to the video
// panel and the editor's start image field. The library's loading already
// does what the window's editor, ride screens and speed models would do
// with a new workout; the map, the playlists and the ride tabs have no part
// in the program yet, so those steps do nothing here. Main thread only.

#include "app/library/route_workout_adapter.h"
#include "app/ride/ride_ports.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TRideRouteWindow : public IRouteWorkoutWindow {
public:
  struct TPorts {
    TRidePosts& posts;
    // The library's current workout; a built route workout handed to the
    // library (which may refuse it, e.g. while a ride runs).
    std::function<TExercise*()> current;
    std::function<void(std::unique_ptr<TExercise> exercise)> adopt;
    // Ticked slots whose devices are not ready; the search before the ride
    // started for them. Empty: no device connections.
    std::function<bool()> devicesToConnect;
    std::function<void()> startPreSearch;
    // The busy indicator shown or hidden; empty: none.
    std::function<void(bool busy)> busy;
    // The next-info box with text ("|" breaks lines) for ten seconds.
    std::function<void(const QString& text)> showNextInfoFor10s;
    // The route's start picture in the video panel; the reason when the
    // file holds no picture, else empty. Empty port: no panel.
    std::function<QString(const QString& file)> showStartImage;
    // The route's start picture in the editor's start image field; empty
    // port: no editor.
    std::function<void(const QString& file)> editorStartImage;
  };
  explicit TRideRouteWindow(TPorts ports) : p(std::move(ports)) {}

  void showInfo(const QString& info, TImportInfoType infoType) override;
  void showQuestion(const QString& question, int followUpYes, int followUpNo,
                    std::any object) override;
  bool checkDevicesToConnectFirst(bool ask) override;
  void startPreBLESearch() override;
  TExercise* exercise() const override { return p.current ? p.current() : nullptr; }
  void adoptExercise(std::unique_ptr<TExercise> exercise) override;
  void showRouteFacts(const QStringList& lines) override;
  void showNextInfo() override;

  void showHourglass() override { setBusy(true); }
  void hideHourglass() override { setBusy(false); }
  // The library lets go of its workout when it loads the next one, and its
  // loading resets the skip state, the simple mark, the route flags, the
  // speed models and the ride screens (the ride's workoutChanged).
  void freeExercise() override {}
  void resetSkipAndGroupState() override {}
  void setSimpleExercise(bool) override {}
  void setContainsGPXParts(bool) override {}
  void setGpxOnlyExercise(bool) override {}
  void initSpeedCalculators() override {}
  void initExercise() override {}
  void displayExercise(const TExercise&, bool) override {}
  void displayExerciseProgress() override {}
  // The library's loading fills the editor's name and comment from the
  // route workout; its start picture, which the workout does not hold, goes
  // to the editor's field. No map, media player, playlists or ride tabs in
  // the program yet; the quick panel is arranged by the ride screen's own
  // layout. The picture control is not hidden first: a route without a
  // picture leaves the video panel as the library's loading left it.
  void setEditorName(const QString&) override {}
  void setEditorComment(const QString&) override {}
  void setEditorStartImage(const QString& file) override {
    if (p.editorStartImage) p.editorStartImage(file);
  }
  void rearrangeQuickPanel() override {}
  void emptyPlaylists() override {}
  void startRouteMap(const TGPXList&) override {}
  void resetMediaPlayer() override {}
  void initPlayListGrid(int, bool) override {}
  void addFileToPlayList(const QString&) override {}
  QString showStartImage(const QString& file) override {
    return p.showStartImage ? p.showStartImage(file) : QString();
  }
  void hideStartImage() override {}
  void showRideTabs(bool) override {}
  void showMapForPicture() override {}

private:
  void setBusy(bool busy) const {
    if (p.busy) p.busy(busy);
  }

  TPorts p;
  // The route facts as last shown ("|" between lines).
  QString facts_;
};
