#pragma once
// The workouts page's links to the rest of the window: the tool timer's
// deferred grid clicks, questions and information, the configuration keys
// of the filters, riders and folders for the info panel and the marks, the
// export's save dialog, the plan and delete answers, the description
// badge on the workout panel (and answer 105). Content downloads are the
// program's TDownloadWiring.

#include <QObject>

#include <array>
#include <functional>

class QWidget;
class TAppContext;
class TAnswerWiring;
class TExerciseLibrary;
class TExerciseLoader;
class TExercisesPage;
class TRider;
class TShellServices;
class TShellToolTimer;

struct TLibraryPageLinks {
  TAppContext& context;
  TExercisesPage& page;
  TExerciseLibrary& library;
  TExerciseLoader& loader;
  TShellToolTimer& toolTimer;
  TShellServices& services;
  TAnswerWiring& answers;
  QWidget& window;
  std::function<std::array<TRider*, 2>()> riders;
  // The connections' save button enabled.
  std::function<void()> markConnectionsChanged;
};

class TLibraryPageWiring : public QObject {
public:
  explicit TLibraryPageWiring(TLibraryPageLinks links);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void wirePage();
  void wireAnswers();
  bool riderActive(int index) const;
  void showDescription(const QString& input);
  void checkRiderFTPForExercise();

  TLibraryPageLinks l;
  QWidget* descriptionBadge = nullptr;
};
