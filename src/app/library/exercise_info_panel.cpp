/*
 * Builds the info panel's widgets, fills them from a view structure and passes clicks on to hooks.
 * showInfo keeps the view in current, and the click handlers read their tag or grid code from
 * there at the moment of the click. A picture is either loaded from a file or fetched on a worker
 * thread, whose answer is queued back to the main thread and dropped if a later fetch has begun.
 * The picture is kept in its original size and scaled anew when its label changes size. Unless a
 * layout places the widgets, arrange computes their positions from the panel size and from which
 * of them are hidden.
 */
#include "app/library/exercise_info_panel.h"

#include "foundation/http_fetch.h"
#include "foundation/main_thread.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "ui/bitmap_container.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>

namespace {

// Shows the workout's own rich text and nothing it points to: no links are
// followed and no pictures or style sheets are loaded, from anywhere.
class TRestrictedText : public QTextBrowser {
public:
  explicit TRestrictedText(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
  }
  // The browser asks here for the pictures and style sheets its HTML names; the empty variant
  // leaves it with nothing to show for them.
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Indexed by TVariantSlot, so the order must match; a new slot without a name here would leave a
// null pointer.
const std::array<const char*, kSlotCount> kVariantNames{
    "sgDownloadMusic", "sgDownloadMusicAndVideo", "sgDownloadVideo", "sgDownloadExerciseOnly"};

constexpr int kButtonWidth = 170;
constexpr int kButtonHeight = 32;
constexpr int kConnectTimeoutMs = 2000;
constexpr int kResponseTimeoutMs = 5000;

}  // namespace

TExerciseInfoPanel::TExerciseInfoPanel(QWidget* grid) : QFrame(grid) {
  setObjectName("sgExercisesPanel");
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  sgExercisesMemo = new TRestrictedText(this);
  sgExercisesMemo->setObjectName("sgExercisesMemo");
  sgExercisesPlaylist = new QPlainTextEdit(this);
  sgExercisesPlaylist->setObjectName("sgExercisesPlaylist");
  sgExercisesPlaylist->setReadOnly(true);
  sgExercisesImage = new QLabel(this);
  sgExercisesImage->setObjectName("sgExercisesImage");
  // The label would stretch a picture out of proportion; scalePicture does the scaling instead.
  sgExercisesImage->setScaledContents(false);
  sgExercisesImage->setAlignment(Qt::AlignCenter);
  // Catches the label's own resize, which also happens when a layout rather than arrange sets its
  // size.
  sgExercisesImage->installEventFilter(this);
  for (size_t i = 0; i < kSlotCount; ++i) {
    // The button carries its two lines: the variant over what a click does.
    variantButtons[i] = new QPushButton(this);
    variantButtons[i]->setObjectName(kVariantNames[i]);
    variantTitles[i] = new QLabel(variantButtons[i]);
    variantTitles[i]->setObjectName(QLatin1String(kVariantNames[i]) + "Title");
    variantInfos[i] = new QLabel(variantButtons[i]);
    variantInfos[i]->setObjectName(QLatin1String(kVariantNames[i]) + "Info");
    // The labels lie on top of the button and would otherwise take the mouse presses meant for it.
    for (QLabel* line : {variantTitles[i], variantInfos[i]})
      line->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Captures the slot and not the tag, so the connection made once here serves each view shown
    // later. A hook that is not set is skipped.
    connect(variantButtons[i], &QPushButton::clicked, this, [this, i] {
      if (hooks.variantClick) hooks.variantClick(current.buttons[i].tag);
    });
  }
  variantTitles[kSlotMusic]->setText(translation::get(1513, QStringLiteral("with music")));
  variantTitles[kSlotBoth]->setText(translation::get(1611, QStringLiteral("with video and music")));
  variantTitles[kSlotVideo]->setText(translation::get(1514, QStringLiteral("with video")));
  variantTitles[kSlotOnly]->setText(translation::get(1612, QStringLiteral("workout only")));
  const auto make = [this](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    return b;
  };
  sgExercisesDone = make("sgExercisesDone", QString());
  sgExercisesFavorits = make("sgExercisesFavorits", QString());
  sgExercisesGroup = make("sgExercisesGroup", translation::get(1654, QStringLiteral("create Group-Session")));
  sgExercisesZWO = make("sgExercisesZWO", translation::get(1643, QStringLiteral("export ZWO")));
  sgExercisesDelete = make("sgExercisesDelete", translation::get(1656, QStringLiteral("Delete")));
  // The close strip on the right edge with its picture in the middle.
  sgExercisesPanelClose = new QWidget(this);
  sgExercisesPanelClose->setObjectName("sgExercisesPanelClose");
  iExercisesPanelClose = new QPushButton(sgExercisesPanelClose);
  iExercisesPanelClose->setObjectName("iExercisesPanelClose");
  iExercisesPanelClose->setFlat(true);
  iExercisesPanelClose->setIcon(QIcon(TBitmapContainer::getBitmap("ClosePanel", QSize(24, 24))));
  connect(sgExercisesDone, &QPushButton::clicked, this, [this] {
    if (hooks.doneClick) hooks.doneClick(current.done.tag);
  });
  connect(sgExercisesFavorits, &QPushButton::clicked, this, [this] {
    if (hooks.favouriteClick) hooks.favouriteClick(current.favourite.tag);
  });
  // Group, export and delete get the plain grid code, unlike the variant buttons, whose tag
  // carries a suffix.
  connect(sgExercisesGroup, &QPushButton::clicked, this, [this] {
    if (hooks.groupClick) hooks.groupClick(current.gridCode);
  });
  connect(sgExercisesZWO, &QPushButton::clicked, this, [this] {
    if (hooks.exportClick) hooks.exportClick(current.gridCode);
  });
  connect(sgExercisesDelete, &QPushButton::clicked, this, [this] {
    if (hooks.deleteClick) hooks.deleteClick(current.gridCode);
  });
  connect(iExercisesPanelClose, &QPushButton::clicked, this, [this] {
    if (hooks.closeClick) hooks.closeClick();
  });
  // Starts hidden; showing the panel is left to its user, as showInfo does not do it.
  hide();
}

TExerciseInfoPanel::~TExerciseInfoPanel() {
  // First of the three steps: an answer still queued for the main thread finds its token expired
  // and leaves without touching the panel.
  alive.reset();
  closing->store(true);  // fetches under way end now instead of holding the close
  fetches.clear();
}

// Can be called again for another entry without rebuilding anything. arrange comes last because it
// gives no room to hidden buttons, so the visibility has to be settled by then.
void TExerciseInfoPanel::showInfo(const TExerciseInfoView& view) {
  current = view;
  sgExercisesMemo->setHtml(view.html);
  sgExercisesPlaylist->setPlainText(view.mediaList.join(u'\n'));
  sgExercisesPlaylist->setVisible(view.showMediaList);
  for (size_t i = 0; i < kSlotCount; ++i) {
    const TVariantButton& b = view.buttons[i];
    if (b.offered) {
      variantInfos[i]->setText(b.title);
      variantButtons[i]->setProperty("look", b.look);
      // The look's name decides the colour: a name ending in "Pink" marks a variant to open, the
      // other one a download or update.
      variantButtons[i]->setStyleSheet(b.look.endsWith(QLatin1String("Pink"))
                                           ? QStringLiteral("background:#D81B60;color:white;")
                                           : QStringLiteral("background:#7E57C2;color:white;"));
    }
    variantButtons[i]->setVisible(b.visible);
  }
  // The free training has none of the five action buttons, whatever the view's other flags say.
  const bool free = view.freeTraining;
  sgExercisesDone->setVisible(!free && view.showDone);
  sgExercisesDone->setText(view.done.caption);
  sgExercisesDone->setIcon(QIcon(TBitmapContainer::getBitmap(view.done.picture, QSize(24, 24))));
  sgExercisesFavorits->setVisible(!free && view.showFavourite);
  setFavourite(view.favourite);
  sgExercisesGroup->setVisible(!free && view.showGroup);
  sgExercisesZWO->setVisible(!free && view.showExport);
  sgExercisesZWO->setText(view.exportCaption);
  sgExercisesZWO->setToolTip(view.exportHint);
  sgExercisesDelete->setVisible(!free && view.showDelete);
  if (!view.pictureUrl.isEmpty()) fetchPicture(view.pictureUrl);
  else showPictureFile(view.pictureFile);
  arrange();
}

// Also updates current, so that the next click passes on the tag of the new state. The picture's
// name is kept as a property because an icon cannot be asked for it.
void TExerciseInfoPanel::setFavourite(const TFavouriteLook& look) {
  current.favourite = look;
  sgExercisesFavorits->setText(look.caption);
  sgExercisesFavorits->setIcon(QIcon(TBitmapContainer::getBitmap(look.picture, QSize(24, 24))));
  sgExercisesFavorits->setProperty("picture", look.picture);
}

// Changes what showInfo left: the titles and the tags in current stay, so a click on "Invite"
// still goes through variantClick with the variant's tag.
void TExerciseInfoPanel::showInvitation(const std::array<bool, kSlotCount>& canInvite) {
  sgExercisesGroup->hide();
  sgExercisesDelete->hide();
  sgExercisesZWO->hide();
  for (size_t i = 0; i < kSlotCount; ++i) {
    variantButtons[i]->setVisible(canInvite[i]);
    if (canInvite[i]) variantInfos[i]->setText(translation::get(1655, QStringLiteral("Invite")));
  }
}

void TExerciseInfoPanel::showPictureFile(const QString& file) {
  QPixmap loaded;
  // An empty name clears the picture without a log line; an unreadable file is logged and clears
  // it too.
  if (!file.isEmpty() && !loaded.load(file)) mlog::info("can´t load bitmap: " + file + " unreadable");
  pictureName = file;
  showPicture(loaded);
}

void TExerciseInfoPanel::showPicture(const QPixmap& shown) {
  picture = shown;
  scalePicture();
}

// Works from the original and not from the last scaled copy, so repeated resizing costs no
// sharpness. An 800 x 400 picture in a 200 x 200 label becomes 200 x 100.
void TExerciseInfoPanel::scalePicture() {
  const QSize room = sgExercisesImage->size();
  if (picture.isNull() || room.isEmpty()) {
    sgExercisesImage->setPixmap(QPixmap());
    return;
  }
  sgExercisesImage->setPixmap(picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool TExerciseInfoPanel::eventFilter(QObject* watched, QEvent* event) {
  // Watches without consuming: the event goes on to the label as usual.
  if (watched == sgExercisesImage && event->type() == QEvent::Resize) scalePicture();
  return QFrame::eventFilter(watched, event);
}

void TExerciseInfoPanel::fetchPicture(const QString& address) {
  // Counted here on the main thread before the request leaves, so an answer
  // knows whether a later request has begun.
  const int generation = ++imageIndex;
  mlog::info("getImage: " + address);
  // Shared because the worker's function holds the client as well and needs it after this method
  // has returned.
  std::shared_ptr<IHttpFetch> client(http ? http() : nullptr);
  if (!client) {
    mlog::info("can´t load bitmap: " + address + " no HTTP client");
    return;
  }
  // Finished workers are removed here, at the next fetch, so the list does not grow with each
  // picture. Running ones stay.
  std::erase_if(fetches, [](const std::unique_ptr<TWorkerThread>& f) { return !f->running(); });
  THttpFetchOptions options;
  options.connectTimeoutMs = kConnectTimeoutMs;
  // The response limit includes the time for connecting: 2000 + 5000 = 7000 ms.
  options.responseTimeoutMs = kConnectTimeoutMs + kResponseTimeoutMs;
  // Copies the pointer and not the panel, so the worker can ask for the stop flag even while the
  // panel is being destroyed.
  options.stop = [closing = closing] { return closing->load(); };
  fetches.push_back(std::make_unique<TWorkerThread>(
      [this, client, options, generation, address, token = std::weak_ptr<bool>(alive)] {
        QByteArray bytes;
        const THttpFetchResult result = client->get(address, bytes, options);
        // Widgets and members may be touched on the main thread only, so the worker does the
        // request and hands over copies of result and bytes.
        TMainThread::queue([this, result, bytes, generation, address, token] {
          // Must be the first test: this may point to a destroyed panel, and the weak token is
          // what tells.
          if (token.expired()) return;
          if (!result.ok) {
            mlog::info("can´t load bitmap: " + address + " " + result.error);
            return;
          }
          pictureArrived(generation, bytes, address);
        });
      }));
}

void TExerciseInfoPanel::pictureArrived(int generation, const QByteArray& bytes,
                                        const QString& address) {
  // If request 5 has begun when the answer to 4 comes in, 4 is no longer the current generation
  // and is dropped, even if it arrives last.
  if (generation != imageIndex) return;  // a later fetch has begun
  QPixmap arrived;
  // Data that cannot be decoded leaves the picture on show as it is.
  if (!arrived.loadFromData(bytes)) {
    mlog::info("can´t load bitmap: " + address + " not a picture");
    return;
  }
  pictureName = address;
  showPicture(arrived);
}

void TExerciseInfoPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  arrange();
}

// Columns from left to right: text, picture, buttons, close strip, with a margin of 8. At a width
// of 900 the picture gets min(220, 225) = 220 and the text 900 - 220 - 170 - 32 - 30 = 448; the
// buttons start at 692 and end at 862, 8 before the strip at 870.
void TExerciseInfoPanel::arrange() {
  if (placedByLayout) return;
  const int m = 8;
  const int pictureWidth = std::min(220, width() / 4);
  const int textWidth = std::max(100, width() - pictureWidth - kButtonWidth - 4 * m - 30);
  const int fullHeight = height() - 2 * m;
  // isHidden and not isVisible: while the panel itself is hidden its children count as not
  // visible, although they will appear with it. With a full height of 200 the text gets 133 and
  // the playlist 63.
  const int textHeight = !sgExercisesPlaylist->isHidden() ? fullHeight * 2 / 3 : fullHeight;
  sgExercisesMemo->setGeometry(m, m, textWidth, textHeight);
  sgExercisesPlaylist->setGeometry(m, m + textHeight + 4, textWidth, fullHeight - textHeight - 4);
  sgExercisesImage->setGeometry(2 * m + textWidth, m, pictureWidth, std::min(fullHeight, pictureWidth));
  int x = 3 * m + textWidth + pictureWidth;
  int y = m;
  for (size_t i = 0; i < kSlotCount; ++i) {
    // Hidden buttons take no room, so the visible ones close up: each is 50 high and the next
    // starts 54 lower, at 8, 62 and 116.
    if (variantButtons[i]->isHidden()) continue;
    variantButtons[i]->setGeometry(x, y, kButtonWidth, kButtonHeight + 18);
    variantTitles[i]->setGeometry(4, 2, kButtonWidth - 8, 18);
    variantInfos[i]->setGeometry(4, 20, kButtonWidth - 8, kButtonHeight - 4);
    y += 18 + kButtonHeight + 4;
  }
  // These follow below the last visible variant button, since y runs on, in steps of 36.
  for (QPushButton* b : {sgExercisesDone, sgExercisesFavorits, sgExercisesGroup, sgExercisesZWO,
                         sgExercisesDelete}) {
    if (b->isHidden()) continue;
    b->setGeometry(x, y, kButtonWidth, kButtonHeight);
    y += kButtonHeight + 4;
  }
  sgExercisesPanelClose->setGeometry(width() - 30, 0, 30, height());
  iExercisesPanelClose->setGeometry(2, 4, 26, 26);
}
