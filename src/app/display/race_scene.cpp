/*
 * Draws a water course with lanes, buoys, kayaks and rider names over the player area and moves
 * the kayaks as a race goes on. A request left by post waits under a mutex until worker row 7
 * takes it and calls displayRaceBackground, which fills the scene from nothing. No pointer to an
 * item is kept in a member: moves, place labels and resizes find items again by the tag and role
 * stored on them. The lane count and the cached boat and race widths come from the last draw or
 * resize, so a draw has to come before any move. Frames advance only when row 7 runs and the
 * kayaks' running flag is set.
 */
#include "app/display/race_scene.h"

#include "app/shell/rider_display_worker.h"
#include "foundation/mlog.h"
#include "ui/event_watch.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// Colours are opaque AARRGGBB values as QColor::fromRgba reads them. The shades ending in Five
// mark the fifth buoy, the middle of the course.
constexpr quint32 kWater = 0xFF00FFFF, kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlack = 0xFF000000;
constexpr quint32 kBlue = 0xFF0094FF, kBlueFive = 0xFF0026FF, kGreyFive = 0xFF808080, kRedFive = 0xFF9B0000;

// A text in a rectangle of its own size, aligned left or right.
class TRaceLabel : public QGraphicsItem {
public:
  TRaceLabel(QString text, float width, float height, int fontSize, bool trailing)
      : text_(std::move(text)), width_(width), height_(height), trailing_(trailing) {
    font_.setPixelSize(fontSize);
    font_.setBold(true);
  }
  // A text wider than its box runs over the side it is not aligned to; the
  // item covers that part too, or the view would cut it off.
  QRectF boundingRect() const override {
    // Example: a 280 pixel text in a 250 wide box has 30 over, so a trailing label's rectangle
    // starts at -30 and a leading one's ends at 280.
    const qreal over = std::max<qreal>(0, QFontMetricsF(font_).horizontalAdvance(text_) - width_);
    return trailing_ ? QRectF(-over, 0, width_ + over, height_) : QRectF(0, 0, width_ + over, height_);
  }
  void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
    p->setFont(font_);
    p->setPen(QColor::fromRgba(kBlack));
    p->drawText(QRectF(0, 0, width_, height_),
                (trailing_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextDontClip, text_);
  }
  // Moves the rotation centre along with the size. The constructor does not set it, so a rotated
  // label must go through here once, as placeBuoyLabel does. The font keeps its pixel size.
  void resize(float width, float height) {
    prepareGeometryChange();
    width_ = width;
    height_ = height;
    setTransformOriginPoint(width_ / 2, height_ / 2);
  }
  QString text() const { return text_; }
  void setText(const QString& text, bool trailing) {
    prepareGeometryChange();
    text_ = text;
    trailing_ = trailing;
    update();
  }
  float width() const { return width_; }

private:
  QString text_;
  QFont font_;
  float width_, height_;
  bool trailing_;
};

// A kayak: one frame of its picture (eight frames in a row) stretched over
// it. Each kayak paddles at its own pace: a cycle of the eight frames lasts
// as long as its rider's pace asks, and a new pace goes on from the stroke
// the kayak is in instead of jumping to another.
class TKayakItem : public QGraphicsItem {
public:
  TKayakItem(QPixmap sprite, float width, float height) : sprite_(std::move(sprite)), width_(width), height_(height) {}
  QRectF boundingRect() const override { return {0, 0, width_, height_}; }
  void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
    // Without a picture nothing is painted, but the item stays in the scene, so the lane can still
    // be moved and its name still follows.
    if (sprite_.isNull()) return;
    const int w = sprite_.width() / TRaceScene::kFrames;
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->drawPixmap(boundingRect(), sprite_, QRectF(frame_ * w, 0, w, sprite_.height()));
  }
  void resize(float width, float height) {
    prepareGeometryChange();
    width_ = width;
    height_ = height;
  }

  bool running() const { return since_ >= 0; }
  int frame() const { return frame_; }
  qint64 cycleMs() const { return cycleMs_; }
  // Does nothing on a paddling kayak, so moveKayak can call it at every update without throwing
  // the stroke back to frame 0.
  void start(qint64 now) {
    if (running()) return;
    since_ = now;
    phase_ = 0;
  }
  void stop() {
    since_ = -1;
    phase_ = 0;
    setFrame(0);
  }
  // Banks the cycles done so far in phase_ before the pace changes. Example: started at 0 with
  // 5000 ms, at 2500 the phase is 0.5 (frame 4). Changing to 2000 ms keeps 0.5, and at 3000 it is
  // 0.75 (frame 6). Without banking, the phase at 2500 would turn into 1.25 and the picture would
  // jump to frame 2. A cycle of zero or less is ignored and the old pace stays.
  void setCycle(qint64 now, qint64 cycleMs) {
    if (cycleMs <= 0 || cycleMs == cycleMs_) return;
    if (running()) {
      phase_ = phaseAt(now);
      since_ = now;
    }
    cycleMs_ = cycleMs;
  }
  // The frame of the clock's time; true when it changed.
  bool animate(qint64 now) {
    if (!running()) return false;
    const double phase = phaseAt(now);
    // Only the fraction of the phase counts: 2.3 cycles give 0.3 * 8 = 2.4, so frame 2.
    return setFrame(int((phase - std::floor(phase)) * TRaceScene::kFrames) % TRaceScene::kFrames);
  }

private:
  // A clock that steps back counts as no time passed, so the phase never falls below phase_. The
  // divisor cannot be zero, because setCycle rejects such values and the field starts at kLoopMs.
  double phaseAt(qint64 now) const { return phase_ + double(std::max<qint64>(0, now - since_)) / double(cycleMs_); }
  bool setFrame(int frame) {
    // An unchanged frame asks for no repaint, so animate may be called far more often than the
    // frames change.
    if (frame == frame_) return false;
    frame_ = frame;
    update();
    return true;
  }

  QPixmap sprite_;
  float width_, height_;
  int frame_ = 0;
  qint64 cycleMs_ = TRaceScene::kLoopMs;
  // 0 counts as running, which lets a scene without a clock, where now is 0, still mark its kayaks
  // as started.
  qint64 since_ = -1;  // -1: stopped
  double phase_ = 0;   // cycles done before since_
};

// The cast is unchecked: pass only items whose role is kayak.
TKayakItem* kayakItem(QGraphicsItem* item) { return static_cast<TKayakItem*>(item); }

// Every item added to the scene needs this call. An item without a role reads as 0, which is
// startLine, and the resize would then treat it as a line item.
void tag(QGraphicsItem* item, const QString& name, TRaceScene::TRole role) {
  item->setData(TRaceScene::kTagKey, name);
  item->setData(TRaceScene::kRoleKey, int(role));
}

// Reads the digits from start up to the first other character: "BUOY12-5" from 4 gives 12. No
// digits give 0. The start values used in the resize are the lengths of the tag prefixes, so
// renaming a tag means changing them too.
int numberAfter(const QString& tag, int start) {
  QString digits;
  for (int i = start; i < tag.size() && tag[i].isDigit(); ++i) digits += tag[i];
  return digits.toInt();
}

}  // namespace

TRaceScene::TRaceScene(QWidget* playerArea, std::function<QStringList()> imageFolders,
                       std::function<qint64()> clock, THooks hooks)
    : host_(playerArea), folders_(std::move(imageFolders)), clock_(std::move(clock)), hooks_(std::move(hooks)) {}

TRaceScene::~TRaceScene() {
  // The view lives in the host; the scene goes first.
  if (view_) view_->setScene(nullptr);
}

void TRaceScene::setPlayerArea(QWidget* playerArea) {
  if (!playerArea || playerArea == host_) return;
  host_ = playerArea;
  if (!view_) return;
  // QWidget::setParent hides the view. If the race is shown, the redraw below fits it to the new
  // area and shows it again; otherwise it stays hidden, and resizeRaceBackground leaves it alone.
  view_->setParent(host_);
  host_->installEventFilter(new TEventWatch(view_, QEvent::Resize, [this] { resizeRaceBackground(); }));
  if (isDisplayRaceBackground) displayRaceBackground(drawn_, false);
}

// Pads the lane to two digits: lane 3 gives Kayak_03.png, lane 12 gives Kayak_12.png.
QString TRaceScene::kayakFileName(int lane) { return QString("Kayak_%1.png").arg(lane, 2, 10, QChar('0')); }

QStringList TRaceScene::kayakFolders(const QString& dataRoot, const QString& external1, const QString& external2,
                                     const QString& installation) {
  QStringList folders;
  // The order decides which picture wins, since findKayakImage takes the first file that exists.
  // Empty roots are dropped because they would give a path relative to the working directory.
  for (const QString& root : {dataRoot, external1, external2, installation})
    if (!root.isEmpty()) folders << QDir(root).filePath(QStringLiteral("downloads/media/freeMedia/Images/kayakRace"));
  return folders;
}

QString TRaceScene::findKayakImage(int lane) const {
  for (const QString& folder : folders_ ? folders_() : QStringList()) {
    const QString file = QDir(folder).filePath(kayakFileName(lane));
    if (QFileInfo::exists(file)) return file;
  }
  return {};
}

TRaceGeometry TRaceScene::geometry() const {
  TRaceGeometry g;
  if (host_) {
    g.width = float(host_->width());
    g.height = float(host_->height());
  }
  // The lane count comes from the member, so displayRaceBackground must set it before it asks for
  // the geometry.
  g.lanes = currentRaceLaneNumber;
  return g;
}

QGraphicsItem* TRaceScene::item(const QString& name) const {
  if (!scene_) return nullptr;
  // Looks through all items for the tag, so tags must stay unique within the scene. Before the
  // first draw the result is nullptr.
  for (QGraphicsItem* i : scene_->items())
    if (i->data(kTagKey).toString() == name) return i;
  return nullptr;
}

std::vector<QGraphicsItem*> TRaceScene::items(TRole role) const {
  std::vector<QGraphicsItem*> found;
  if (!scene_) return found;
  for (QGraphicsItem* i : scene_->items(Qt::AscendingOrder))
    if (i->data(kRoleKey).toInt() == int(role)) found.push_back(i);
  return found;
}

// ---- drawing -------------------------------------------------------------------------------------

void TRaceScene::addLine(TRole role, const QString& name, float x, float y, float length, bool vertical,
                         float thickness, quint32 colour) {
  // The line is kept in the item's own coordinates and placed with setPos. The resize sets both
  // again with the same 1.5 offset, so a change here has to be made there as well.
  auto* line = vertical ? scene_->addLine(1.5, 0, 1.5, length) : scene_->addLine(0, 1.5, length, 1.5);
  line->setPen(QPen(QColor::fromRgba(colour), thickness));
  line->setPos(x, y);
  tag(line, name, role);
}

void TRaceScene::placeBuoy(QGraphicsItem* buoy, const TRaceGeometry& g, int line, int index) const {
  auto* circle = static_cast<QGraphicsEllipseItem*>(buoy);
  // The finish buoy is half as large again as the others: with s = 100 it measures 15 instead of
  // 10. Half of d is taken off below so that the buoy's centre, not its corner, sits on the course
  // position.
  const float d = (index == 10 ? 0.15f : 0.1f) * g.s();
  circle->setRect(0, 0, d, d);
  circle->setPos(g.courseX(index / 10.0) - d / 2, line * g.s() + 5 + g.s() / 2 - d / 2);
}

void TRaceScene::placeBuoyLabel(QGraphicsItem* item, const TRaceGeometry& g, int index) const {
  auto* label = static_cast<TRaceLabel*>(item);
  const float w = 0.45f * g.s();
  // The box ends at the buoy's x before it is turned. resize also sets the centre the 45 degree
  // rotation turns around, so it must run whenever the width changes.
  label->resize(w, 30);
  label->setPos(g.courseX(index / 10.0) - w, w / 2.2f + 5);
}

void TRaceScene::addBuoys(const TRaceGeometry& g, int line, bool highlighted) {
  for (int i = 1; i <= 10; ++i) {
    // Highlighted lines get blue buoys; the others alternate, odd lines white and even lines red.
    // The fifth buoy then takes the darker shade of the same choice.
    quint32 colour = highlighted ? kBlue : line % 2 == 1 ? kWhite : kRed;
    if (i == 5) colour = highlighted ? kBlueFive : line % 2 == 1 ? kGreyFive : kRedFive;
    // The 1 by 1 size is only a start: placeBuoy sets size and position, here and on each resize,
    // so both follow one formula.
    auto* buoy = scene_->addEllipse(0, 0, 1, 1, QPen(QColor::fromRgba(colour)), QBrush(QColor::fromRgba(colour)));
    tag(buoy, "BUOY" + QString::number(line) + "-" + QString::number(i), TRole::buoy);
    placeBuoy(buoy, g, line, i);
  }
}

void TRaceScene::addKayak(const TRaceGeometry& g, int lane) {
  const QString file = findKayakImage(lane);
  QPixmap sprite;
  // A missing or unreadable picture is only logged. The kayak item is added all the same, because
  // moveKayak does nothing for a lane that has none.
  if (file.isEmpty() || !sprite.load(file)) mlog::info("can´t find Kayak bitmap");
  auto* kayak = new TKayakItem(sprite, g.boatWidth(), g.k());
  scene_->addItem(kayak);
  // Example with s = 100: lane 1's kayak starts at y = 4 + 12 + 50 = 66 and is 80 high, so it ends
  // at 146, between the lane lines near 50 and 150.
  kayak->setPos(5, (lane - 1) * g.s() + 4 + 0.12f * g.s() + 0.5f * g.s());
  tag(kayak, "KAYAK" + QString::number(lane), TRole::kayak);
}

void TRaceScene::displayRaceBackground(const TRaceRequest& request, bool firstDisplay) {
  mlog::info("DisplayRaceBackground");
  if (!host_) return;
  // resizeRaceBackground and setPlayerArea pass drawn_ itself, which needs no copy.
  if (&request != &drawn_) drawn_ = request;
  if (showRaceLogo) showRaceLogo();
  if (scene_) {
    mlog::info("DisplayRaceBackground (clear)");
    // Deletes every item, place labels included; showPlace creates those again when the next place
    // arrives.
    scene_->clear();
    mlog::info("DisplayRaceBackground (cleared)");
  } else {
    scene_ = std::make_unique<QGraphicsScene>();
    view_ = new QGraphicsView(scene_.get(), host_);
    view_->setObjectName(kView);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setRenderHint(QPainter::Antialiasing);
    host_->installEventFilter(new TEventWatch(view_, QEvent::Resize, [this] { resizeRaceBackground(); }));
  }
  scene_->setBackgroundBrush(QColor::fromRgba(kWater));
  view_->setGeometry(host_->rect());
  scene_->setSceneRect(0, 0, host_->width(), host_->height());
  // The width the items are placed for. The next resize scales by it, and 0 makes that resize draw
  // afresh.
  sceneWidth_ = float(host_->width());
  currentRaceLaneNumber = int(request.lanes.size());
  const TRaceGeometry g = geometry();
  boatWidth = g.boatWidth();
  raceWidth = g.raceWidth();
  mlog::info("Boat-Size: " + QString::number(boatWidth) + "*" + QString::number(g.k()));
  const int n = currentRaceLaneNumber;
  // A kayak's x is its left edge, so the start line stands one boat width in, where the bow is at
  // share 0. Example with height 273, width 1010 and two lanes: s = 100, the boat is 160 long, the
  // start line is at 160, the finish at 1000, and raceWidth is 840.
  addLine(TRole::startLine, "STARTLINE", g.boatWidth(), g.s() / 2, n * g.s(), true, 4, kWhite);
  addLine(TRole::finishLine, "FINISHLINE", g.e(), g.s() / 2, n * g.s(), true, 4, kWhite);
  mlog::info("DisplayLines: " + QString::number(n));
  const auto own = [&](int lane) { return lane >= 1 && lane <= n && request.lanes[size_t(lane - 1)].ownRider; };
  for (int line = 0; line <= n; ++line) {
    // The lines around a lane of this installation's riders stand out.
    const bool highlighted = own(line) || own(line + 1);
    addLine(TRole::laneLine, "LANELINE" + QString::number(line), 0, line * g.s() + g.s() / 2, g.e(), false, 2,
            request.eventRace && highlighted ? kRed : kWhite);
    addBuoys(g, line, highlighted);
    if (line == 0) {
      // Only the top line is labelled: half the distance at the fifth buoy, so 500 metres show
      // "250", and the finish at the tenth.
      for (int i : {5, 10}) {
        const QString text = i == 10 ? QStringLiteral("Finish")
                                     : QString::number(std::lround(request.targetMeter / 2.0));
        auto* label = new TRaceLabel(text, 0.45f * g.s(), 30, 20, true);
        scene_->addItem(label);
        label->setRotation(45);
        tag(label, "BUOYLABEL" + QString::number(i), TRole::buoyLabel);
        placeBuoyLabel(label, g, i);
      }
      continue;
    }
    auto* number = new TRaceLabel(QString::number(line), 50, 30, 16, false);
    scene_->addItem(number);
    number->setPos(5, (line - 1) * g.s() + 10 + g.s() / 2);
    tag(number, "LANELABEL" + QString::number(line), TRole::laneLabel);
    if (request.lanes[size_t(line - 1)].hasKayak) addKayak(g, line);
  }
  mlog::info("finish Display");
  // Names are added after all lanes, so they are stacked above the kayaks and lines.
  for (int lane = 1; lane <= n; ++lane) {
    const QString name = request.lanes[size_t(lane - 1)].name;
    if (name.isEmpty()) continue;
    auto* label = new TRaceLabel(name, 250, g.s(), 20, false);
    scene_->addItem(label);
    label->setPos(g.boatWidth() + 5, (lane - 1) * g.s() + 5 + g.s() / 2);
    tag(label, "LANENAME" + QString::number(lane), TRole::laneName);
  }
  // The new kayaks are at rest already; this clears the running flag that the kayaks of the
  // cleared scene may have left set.
  stopKayaks();
  view_->show();
  view_->raise();
  if (!request.eventRace && firstDisplay && hooks_.showPlayerPage) hooks_.showPlayerPage();
  mlog::info("Finished Display");
}

bool TRaceScene::hideRaceBackground() {
  if (!isDisplayRaceBackground) return false;
  mlog::info("Hide RaceBackground");
  stopKayaks();
  if (hideRaceLogo) hideRaceLogo();
  if (view_) view_->hide();
  isDisplayRaceBackground = false;
  return true;
}

// Keeps the items and places them again for the new size, so kayak positions, names and places
// survive, unlike in a redraw. isHidden is true only after an explicit hide, so a view whose page
// is merely not showing is still fitted.
void TRaceScene::resizeRaceBackground() {
  // A hidden scene (another workout was opened) stays hidden.
  if (!scene_ || !host_ || host_->width() <= 0 || (view_ && view_->isHidden())) return;
  // Drawn on a page that had no size yet (the player page before it was
  // first shown): nothing there can be scaled, so it is drawn afresh.
  if (sceneWidth_ <= 0) {
    displayRaceBackground(drawn_, false);
    return;
  }
  mlog::info("resizeRaceBackground " + QString::number(scene_->items().size() - items(TRole::kayak).size()) + "/" +
             QString::number(items(TRole::kayak).size()));
  // Must be taken before sceneWidth_ is overwritten below. Example: going from 1010 to 2020 wide
  // gives f = 2, and x positions that depend on the race are doubled.
  const float f = float(host_->width()) / sceneWidth_;
  view_->setGeometry(host_->rect());
  scene_->setSceneRect(0, 0, host_->width(), host_->height());
  sceneWidth_ = float(host_->width());
  const TRaceGeometry g = geometry();
  boatWidth = g.boatWidth();
  raceWidth = g.raceWidth();
  mlog::info("Boat-Size: " + QString::number(boatWidth) + "*" + QString::number(g.k()));
  const float s = g.s();
  const int lanes = currentRaceLaneNumber;
  for (QGraphicsItem* i : scene_->items()) {
    const QString name = i->data(kTagKey).toString();
    switch (TRole(i->data(kRoleKey).toInt())) {
      case TRole::startLine:
      case TRole::finishLine: {
        auto* line = static_cast<QGraphicsLineItem*>(i);
        line->setLine(1.5, 0, 1.5, lanes * s);
        line->setPos(TRole(i->data(kRoleKey).toInt()) == TRole::startLine ? g.boatWidth() : g.e(), s / 2);
        break;
      }
      case TRole::laneLine: {
        auto* line = static_cast<QGraphicsLineItem*>(i);
        line->setLine(0, 1.5, g.e(), 1.5);
        line->setPos(0, numberAfter(name, 8) * s + s / 2);
        break;
      }
      case TRole::buoy: {
        const int dash = int(name.indexOf('-'));
        placeBuoy(i, g, numberAfter(name, 4), name.mid(dash + 1).toInt());
        break;
      }
      case TRole::buoyLabel: placeBuoyLabel(i, g, numberAfter(name, 9)); break;
      // Keeps its x, since lane numbers stand a fixed distance from the left edge.
      case TRole::laneLabel: i->setPos(i->x(), s / 2 + (numberAfter(name, 9) - 1) * s + 10); break;
      case TRole::laneName: {
        static_cast<TRaceLabel*>(i)->resize(250, s);
        i->setPos(i->x() * f, s / 2 + (numberAfter(name, 8) - 1) * s + 5);
        break;
      }
      case TRole::lanePos:
        i->setPos(g.e() - 5 - i->boundingRect().width(), s / 2 + (numberAfter(name, 7) - 1) * s + 6);
        break;
      case TRole::kayak: {
        static_cast<TKayakItem*>(i)->resize(g.boatWidth(), g.k());
        // The kayak keeps its share of the course.
        i->setPos(i->x() * f, s / 2 + (numberAfter(name, 5) - 1) * s + 4 + 0.12f * s);
        break;
      }
    }
  }
}

// ---- the race's progress ---------------------------------------------------------------------

namespace {

// Unchecked like kayakItem: valid only for the label roles.
TRaceLabel* raceLabel(QGraphicsItem* item) { return static_cast<TRaceLabel*>(item); }

// The name without the distance in brackets a move added.
QString bareName(const QString& text) {
  // Takes off the last bracket so that distances do not pile up: "Rider 1 (120 m)" becomes "Rider
  // 1" before the next distance is added.
  const qsizetype open = text.lastIndexOf('(');
  return open < 0 ? text : text.left(open).trimmed();
}

}  // namespace

void TRaceScene::moveKayak(int lane, double share, const QString& distanceText, qint64 cycleMs) {
  QGraphicsItem* kayak = item("KAYAK" + QString::number(lane));
  if (!kayak) return;
  // At share 1 the left edge is at raceWidth, which puts the bow on the finish line: 840 + 160 =
  // 1000 in the example of the draw.
  kayak->setX(share * raceWidth);
  if (QGraphicsItem* name = item("LANENAME" + QString::number(lane))) {
    TRaceLabel* label = raceLabel(name);
    const QString text = bareName(label->text()) + " (" + distanceText + ")";
    // The name goes to the side of the boat that has room.
    const bool before = kayak->x() > raceWidth / 2;
    // In the second half the text is right-aligned and ends 5 pixels behind the boat: at x = 630
    // the 250 wide label starts at 375. In the first half it starts 5 pixels past the bow.
    label->setText(text, before);
    label->setX(before ? kayak->x() - 5 - label->width() : kayak->x() + boatWidth + 5);
  }
  const qint64 now = clock_ ? clock_() : 0;
  // start comes first and leaves a paddling kayak untouched; setCycle then carries on from its
  // current stroke.
  kayakItem(kayak)->start(now);
  kayakItem(kayak)->setCycle(now, cycleMs);
  kayaksRunning_ = true;
}

void TRaceScene::arriveKayak(int lane) {
  QGraphicsItem* kayak = item("KAYAK" + QString::number(lane));
  if (!kayak) return;
  // A tenth of a boat further than share 1, so the bow passes the finish line.
  kayak->setX(raceWidth + 0.1 * boatWidth);
  if (QGraphicsItem* name = item("LANENAME" + QString::number(lane))) {
    TRaceLabel* label = raceLabel(name);
    label->setText(bareName(label->text()), true);
    label->setX(raceWidth - 5 - label->width());
  }
  // Beyond the finish line the paddles rest.
  kayakItem(kayak)->stop();
  // Worked out again from all kayaks, so that needsClock stops asking for the clock once the last
  // one has arrived.
  kayaksRunning_ = false;
  for (QGraphicsItem* other : items(TRole::kayak))
    if (kayakItem(other)->running()) kayaksRunning_ = true;
}

void TRaceScene::showPlace(int lane, const QString& text) {
  if (!scene_ || !host_) return;
  const QString tagText = "LANEPOS" + QString::number(lane);
  QGraphicsItem* place = item(tagText);
  if (!place) {
    // The same lane height as TRaceGeometry::s, so a change to that formula has to be made here
    // too.
    const float h = (float(host_->height()) - 13) / (float(currentRaceLaneNumber) + 0.6f);
    auto* label = new TRaceLabel(text, 100, 30, 14, false);
    scene_->addItem(label);
    label->setPos(host_->width() - 100 - 5, (lane - 1) * h + 6 + h / 2);
    tag(label, tagText, TRole::lanePos);
    return;
  }
  // An existing label only gets a new text; its position is left to the resize.
  raceLabel(place)->setText(text, false);
}

QString TRaceScene::placeText(int lane) const {
  QGraphicsItem* place = item("LANEPOS" + QString::number(lane));
  return place ? raceLabel(place)->text() : QString();
}

// ---- the kayaks' animation --------------------------------------------------------------------

void TRaceScene::startKayaks() {
  const qint64 now = clock_ ? clock_() : 0;
  for (QGraphicsItem* kayak : items(TRole::kayak)) kayakItem(kayak)->start(now);
  kayaksRunning_ = true;
}

void TRaceScene::stopKayaks() {
  if (scene_)
    for (QGraphicsItem* kayak : items(TRole::kayak)) kayakItem(kayak)->stop();
  kayaksRunning_ = false;
}

void TRaceScene::animate() {
  // Without a clock kayaks can be started and moved, but their frames stand still.
  if (!kayaksRunning_ || !clock_ || !scene_) return;
  const qint64 now = clock_();
  for (QGraphicsItem* kayak : items(TRole::kayak)) kayakItem(kayak)->animate(now);
}

int TRaceScene::kayakFrame(int lane) const {
  QGraphicsItem* kayak = item("KAYAK" + QString::number(lane));
  return kayak ? kayakItem(kayak)->frame() : 0;
}

qint64 TRaceScene::paddlingCycleMs(int lane) const {
  QGraphicsItem* kayak = item("KAYAK" + QString::number(lane));
  return kayak && kayakItem(kayak)->running() ? kayakItem(kayak)->cycleMs() : 0;
}

// ---- the worker's row ---------------------------------------------------------------------------

void TRaceScene::post(TRaceRequest request) {
  {
    // The lock covers only the request, and the flag is raised after it, so row 7 never sees the
    // flag before the request is in place. Of several posts before the next run only the last is
    // drawn.
    std::lock_guard lock(postMutex_);
    posted_ = std::move(request);
  }
  doDisplayRaceBackground_ = true;
}

void TRaceScene::registerRows(TRiderDisplayWorker& worker) {
  worker.setRow(7, [this] {
    animate();
    // The flag is cleared before the request is copied. A post arriving in between raises it again
    // and leads to another draw on the next run, so it is not lost.
    if (!doDisplayRaceBackground_.exchange(false)) return;
    TRaceRequest request;
    {
      std::lock_guard lock(postMutex_);
      // Copied so that the drawing runs outside the lock and does not hold up post.
      request = posted_;
    }
    // displayRaceBackground does not set this flag itself. hideRaceBackground and setPlayerArea
    // depend on it to know that a race is shown.
    isDisplayRaceBackground = true;
    displayRaceBackground(request, true);
    if (hooks_.hideBackground) hooks_.hideBackground();
  });
}
