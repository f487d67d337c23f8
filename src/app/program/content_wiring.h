#pragma once
// The program's use of the content catalogue: the version record behind
// the start's version check, the start page's picture (a random page of the
// language's start-page archive, placed by the start page's layout
// routine), and the catalogue's workouts in the library's list.

#include "online/cloud/content/download_list.h"
#include "online/cloud/content/program_version.h"
#include "online/cloud/content/start_page_list.h"
#include "ui/logical_geometry.h"

#include <QWidget>

#include <functional>
#include <memory>

class TDisplayExerciseList;
class TGeometryAdapter;
class TShellContext;

// The start page's picture; a click opens its link, when it has one.
class TStartPageImage : public QWidget {
public:
  TStartPageImage(QWidget* parent, std::function<void(const QString& url)> openLink);
  void show(const TStartPage& page);
  // The picture is one of the program's own, not a downloaded one.
  bool ownPicture() const { return own; }
  // Width by height of the picture shown (0 without one).
  float aspect() const {
    return picture.isNull() ? 0.0f : float(picture.width()) / float(picture.height());
  }
  // Where the picture's words show, in the widget: the middle band of our
  // own pictures, the whole of a downloaded one.
  QRect lettering() const;
  // Where the picture is drawn in the widget: its proportions kept, centred.
  QRect drawnRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QImage picture;
  QString link;
  bool own = false;
  std::function<void(const QString& url)> openLink;
};

struct TContentWiringParts {
  TShellContext& context;
  QWidget* wizardPage;  // pWizard
  TGeometryStore& store;
  TGeometryAdapter& adapter;
  std::function<void(const QString& url)> openLink;
};

class TContentWiring {
public:
  explicit TContentWiring(TContentWiringParts parts);

  // The version record the first activation reads (TStartupPorts).
  void wireStartPorts();
  // The start page's routine: the picture behind the page's controls. The
  // rotation is read once, when the language is known.
  void placeStartPage();
  // After the page's layout: a downloaded picture takes the header
  // picture's place; our own stands in the header's part the page's
  // controls leave free (freeHeader), so that none stands on its letters.
  void fitStartPicture();
  static TLogicalRect freeHeader(const TGeometryStore& store,
                                 const std::function<bool(const QString&)>& built, float aspect);
  // A new start-page archive arrived: the rotation is read again.
  void startPagesArrived();
  // Phone mode: the standard start page alone shows its phone picture.
  void usePhoneStartPicture();
  // The phone picture as our standard page shows it in phone mode.
  static QImage phoneStartPicture();
  // The catalogue's downloadable workouts join the library's list.
  void addDownloadsToExercises(TDisplayExerciseList& list);
  // The catalogue's read: its archive, folders, language, devices, filters.
  static TDownloadListRead catalogueReadArgs(const TShellContext& c);
  // What the merge asks of the downloads (TDownloadWiring fills them).
  std::function<bool()> listDownloadRunning;
  std::function<void()> forceListDownload;
  std::function<void()> refreshFreeMedia;
  std::function<void(const QString& subject, const QString& text)> sendErrorMail;

  const TProgramVersion& programVersion() const { return version; }
  // The record the update check read.
  void setProgramVersion(const TProgramVersion& read) { version = read; }
  // The start-page archive of a language: "downloads/startPage_<lang>.zip".
  static QString startPageArchive(const QString& programDataDirectory, const QString& language);

private:
  TContentWiringParts p;
  TProgramVersion version;
  std::unique_ptr<TStartPageList> startPages;
  TStartPageImage* image = nullptr;
};
