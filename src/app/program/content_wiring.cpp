#include "app/program/content_wiring.h"

#include "app/shell/shell_context.h"
#include "foundation/file_utils.h"
#include "foundation/mlog.h"
#include "online/cloud/content/catalogue_library.h"
#include "online/cloud/display_exercise.h"
#include "online/cloud/my_cloud_helper.h"
#include "ui/bitmap_container.h"
#include "ui/geometry_adapter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>

TStartPageImage::TStartPageImage(QWidget* parent, std::function<void(const QString& url)> openLink)
    : QWidget(parent), openLink(std::move(openLink)) {}

void TStartPageImage::show(const TStartPage& page) {
  picture = page.bitmap;
  link = page.link;
  setCursor(link.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
}

void TStartPageImage::paintEvent(QPaintEvent*) {
  if (picture.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Keep the picture's proportions, centred in the place the layout gives.
  const QSize size = picture.size().scaled(this->size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.drawImage(target, picture);
}

void TStartPageImage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !link.isEmpty() && openLink) openLink(link);
  QWidget::mouseReleaseEvent(event);
}

TContentWiring::TContentWiring(TContentWiringParts parts) : p(std::move(parts)) {
  if (!p.wizardPage) return;
  image = new TStartPageImage(p.wizardPage, p.openLink);
  image->setObjectName("iStartPage");
  p.adapter.bind("iStartPage", image);
  p.store.setParent("iStartPage", "pWizard");
  p.store.setVisible("iStartPage", false);
}

QString TContentWiring::startPageArchive(const QString& programDataDirectory,
                                         const QString& language) {
  // The content host names the archives with the language in lower case.
  return TFileUtils::adjustDir(programDataDirectory) + "downloads/startPage_" + language.toLower() +
         ".zip";
}

void TContentWiring::wireStartPorts() {
  p.context.ports.readVersionFiles = [this](const QString& next, const QString& installed,
                                            const QString& language) {
    version.read(next, installed, language);
    mlog::info("Version record: program " + version.programVersion + ", download list " +
               QString::number(version.downloadVersion) + ", start page " +
               QString::number(version.startPageVersion));
    return TAnnouncedVersions{version.downloadVersion, version.startPageVersion};
  };
}

void TContentWiring::placeStartPage() {
  if (!image) return;
  const QString language = p.context.shell.language;
  if (!startPages && !language.isEmpty()) {
    const QImage standard =
        TBitmapContainer::getBitmap("StartPageDefault", QSize(960, 540), 1.0).toImage();
    startPages = std::make_unique<TStartPageList>(
        startPageArchive(p.context.folders.programDataDirectory, language), language, standard,
        [](int count) { return int(QRandomGenerator::global()->bounded(count)); });
    const TStartPage& page = startPages->getStartPage();
    mlog::info(QString("Start page: ") + (page.defaultPage ? "standard page" : "picture") +
               (page.link.isEmpty() ? QString() : " with link " + page.link));
    image->show(page);
  }
  // The page's background above its bottom row; the page's controls lie
  // on top of it.
  const TLogicalRect wizard = p.store.rect("pWizard");
  const float bottomRow = 80;
  const float height = std::max(0.0f, wizard.height - bottomRow);
  p.store.setRect("iStartPage", {0, 0, wizard.width, height});
  p.store.setVisible("iStartPage", startPages != nullptr && height > 20);
  image->lower();
}

void TContentWiring::usePhoneStartPicture() {
  if (!image || !startPages || startPages->count() != 1 || !(*startPages)[0].defaultPage) return;
  const QImage phone =
      TBitmapContainer::getBitmap("StartPageDefault2", QSize(540, 960), 1.0).toImage();
  image->show(TStartPage(phone, (*startPages)[0].link, true));
}

void TContentWiring::startPagesArrived() {
  startPages.reset();
  placeStartPage();
}

TDownloadListRead TContentWiring::catalogueReadArgs(const TShellContext& c) {
  TDownloadListRead args;
  args.filename =
      TFileUtils::adjustDir(c.folders.programDataDirectory) + "downloads/Spindora.dlst.zip";
  args.appPath = c.folders.appPath;
  args.programData = c.folders.appPathRef;
  args.externalDevice1 = c.storage.externalDevice1;
  args.externalDevice2 = c.storage.externalDevice2;
  args.language = c.shell.language;
  args.downloadTypeE = c.storage.downloadDeviceE;
  args.downloadTypeM = c.storage.downloadDeviceM;
  args.hideVideo = !c.configList.getBooleanValue("ShowVideos2", true);
  args.smallUpdates = c.configList.getBooleanValue("SmallUpdates", true);
  args.filterExisting = true;
  args.sort = true;
  // The entries' files come from where the list came from: the chosen
  // server, the cloud service's content, or the content host.
  args.downloadURL = TMyCloudHelper::contentBaseAddress(
      c.myCloudHelper.get(), c.configList.getStringValue("DownloadURLY", "", false));
  return args;
}

void TContentWiring::addDownloadsToExercises(TDisplayExerciseList& list) {
  const TShellContext& c = p.context;
  TCatalogueMergePorts ports;
  ports.readArgs = [&c] { return catalogueReadArgs(c); };
  ports.recordFile = [&c] { return TFileUtils::adjustDir(c.folders.appPathRef) + "Spindora.dwlt"; };
  ports.currentDownloadVersion = [&c] { return c.start.versions.currentDownloadVersion; };
  ports.downloadVersion = [&c] { return c.start.versions.downloadVersion; };
  ports.listDownloadRunning = listDownloadRunning;
  // The category choice of the downloads page: "All Exercise-Types" until
  // the page keeps its own.
  ports.exerciseMode = [] { return 0; };
  ports.forceListDownload = forceListDownload;
  ports.refreshFreeMedia = refreshFreeMedia;
  ports.sendErrorMail = sendErrorMail;
  for (auto& entry : TCatalogueMerge(std::move(ports)).addDownloadsToExercises())
    list.addEntry(entry.release());
}
