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
  own = page.defaultPage;
  setCursor(link.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
}

void TStartPageImage::paintEvent(QPaintEvent*) {
  if (picture.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(drawnRect(), picture);
}

// Keep the picture's proportions, centred in the place the layout gives.
QRect TStartPageImage::drawnRect() const {
  const QSize size = picture.size().scaled(this->size(), Qt::KeepAspectRatio);
  return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

QRect TStartPageImage::lettering() const {
  if (picture.isNull()) return {};
  const QRect drawn = drawnRect();
  // A downloaded picture may carry words anywhere on it.
  if (!own) return drawn;
  // Our pictures (StartPageDefault, StartPageDefault2) letter their name
  // across the middle: within the middle 60 % of the width and 40 % of the
  // height, whatever the proportions they are drawn in.
  return QRectF(drawn.x() + 0.2 * drawn.width(), drawn.y() + 0.3 * drawn.height(),
                0.6 * drawn.width(), 0.4 * drawn.height())
      .toAlignedRect();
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
  fitStartPicture();
}

void TContentWiring::fitStartPicture() {
  if (!image) return;
  TLogicalRect place;
  if (!p.store.contains("iWizardPic")) {
    // Before the page's own layout: the page's background above its bottom
    // row; the page's controls lie on top of it.
    const TLogicalRect wizard = p.store.rect("pWizard");
    const float bottomRow = 80;
    place = {0, 0, wizard.width, std::max(0.0f, wizard.height - bottomRow)};
  } else if (image->ownPicture()) {
    // Our picture letters its name across its middle: it stands where no
    // control of the page lies on it.
    place = freeHeader(
        p.store, [this](const QString& control) { return p.adapter.widget(control) != nullptr; },
        image->aspect());
  } else {
    place = p.store.rect("iWizardPic");
  }
  p.store.setRect("iStartPage", place);
  p.store.setVisible("iStartPage", startPages != nullptr && place.height > 20 && place.width > 20);
  image->lower();
}

// The header's part the page's controls leave free: from the top down to
// the highest control below it (the greeting, as the page is laid out),
// left of the code box where that reaches into it, and no lower than the
// header picture's place. Centred on the page, as the greeting under it,
// where that leaves a picture of the aspect (width / height) its full
// height.
TLogicalRect TContentWiring::freeHeader(const TGeometryStore& store,
                                        const std::function<bool(const QString&)>& built,
                                        float aspect) {
  constexpr float gap = 4;
  const TLogicalRect header = store.rect("iWizardPic");
  float bottom = header.y + header.height;
  for (const QString& name : store.names()) {
    if (name == "iStartPage" || name == "iWizardPic" || name == "rWizardCode") continue;
    if (store.parent(name) != "pWizard" || !store.visible(name) || !built(name)) continue;
    const TLogicalRect r = store.rect(name);
    if (r.width > 0 && r.height > 0) bottom = std::min(bottom, r.y - gap);
  }
  const float W = store.width("pWizard");
  float right = W;
  if (store.contains("rWizardCode") && store.visible("rWizardCode") && built("rWizardCode") &&
      store.y("rWizardCode") < bottom)
    right = std::min(right, store.x("rWizardCode") - gap);
  const float height = std::max(0.0f, bottom);
  const float centredLeft = W - right;
  const float left = centredLeft > 0 && right - centredLeft >= aspect * height ? centredLeft : 0;
  return {left, 0, std::max(0.0f, right - left), height};
}

void TContentWiring::usePhoneStartPicture() {
  if (!image || !startPages || startPages->count() != 1 || !(*startPages)[0].defaultPage) return;
  image->show(TStartPage(phoneStartPicture(), (*startPages)[0].link, true));
}

// Drawn in its own proportions: stretched to a phone screen's shape it
// stood as a narrow strip in the page's header band, its letters squeezed.
QImage TContentWiring::phoneStartPicture() {
  const QSize design = TBitmapContainer::designSize("StartPageDefault2");
  if (design.isEmpty()) return {};
  return TBitmapContainer::getBitmap("StartPageDefault2",
                                     design.scaled(QSize(960, 960), Qt::KeepAspectRatio), 1.0)
      .toImage();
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
