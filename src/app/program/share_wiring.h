#pragma once
// The Training tab's share button in the program: the picture composed of
// the ride page's diagram, the training chart and its zone pictures and,
// for a training with a route file beside it, the route map; the question
// whether to post it (code 77) with the title to edit; Yes writes the JPEG
// beside the training, uploads it on a worker to the configured results
// site and opens the link; a failed upload shows its error and opens
// nothing. The site's address and account come from the configuration
// ("ShareUploadURL", "ShareUploadUser", "ShareUploadPassword",
// "ShareLinkURL"), never from the code.

#include <QImage>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QTimer;
class QWidget;
class IUrlOpener;
class TAppContext;
class TExercisePanel;
class TGpxMapWiring;
class TTraining;
struct TFileAnswerOps;

struct TShareWiringParts {
  TAppContext& context;
  QWidget* window = nullptr;
  TExercisePanel& panel;
  TGpxMapWiring& map;
  TFileAnswerOps& fileOps;
  IUrlOpener& opener;
  std::function<TTraining*()> training;  // the training the page shows
  std::function<void(const QString& tab)> showTab;  // makes the tab the active page
  std::function<qint64()> nowMs;
};

class TShareWiring {
public:
  explicit TShareWiring(TShareWiringParts parts);
  ~TShareWiring();
  TShareWiring(const TShareWiring&) = delete;
  TShareWiring& operator=(const TShareWiring&) = delete;

  void btTrainingsShareClick();
  // Answer 77: Yes with the (edited) title, No.
  void shareResult(const QString& title);
  void dropShareScreenshot();

private:
  QImage grabbed(const char* name) const;
  // The map band: once the route map on the GPX tab has loaded and stood
  // for 3 s, its picture joins the composed one; then the question.
  void waitForMap();
  void askToPost();

  TShareWiringParts p;
  std::optional<QImage> picture;
  QString pictureFile, title;
  std::unique_ptr<QTimer> mapWait;
  qint64 mapWaitStarted = 0, mapEarliest = 0;
  std::unique_ptr<std::thread> upload;
  std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
};
