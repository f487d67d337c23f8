#pragma once
// The program's use of the content catalogue: the version record behind
// the start's version check, the start page's picture (a random page of the
// language's start-page archive, placed by the start page's layout
// routine), and the catalogue's workouts in the library's list.

#include "online/cloud/content/download_list.h"
#include "online/cloud/content/program_version.h"
#include "online/cloud/content/start_page_list.h"

#include <QWidget>

#include <functional>
#include <memory>

class TDisplayExerciseList;
class TGeometryAdapter;
class TGeometryStore;
class TShellContext;

// The start page's picture; a click opens its link, when it has one.
class TStartPageImage : public QWidget {
public:
  TStartPageImage(QWidget* parent, std::function<void(const QString& url)> openLink);
  void show(const TStartPage& page);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QImage picture;
  QString link;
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
  // A new start-page archive arrived: the rotation is read again.
  void startPagesArrived();
  // Phone mode: the standard start page alone shows its phone picture.
  void usePhoneStartPicture();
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
