/*
 * Creates the greeting's widgets once in buildWidgets and fills them again on each
 * displayRiderHello from the view that TStartGreeting::build returns. A click on a rider box goes
 * to btActivateRiderClick, which changes the pending check box states and then asks for a rebuild,
 * so the boxes follow those states and not the other way round. A click on a small rider picture
 * goes to chooseRiderFromSelector and on to a port. Positions and visibility are written to the
 * geometry store under each widget's name and reach the widgets through the commit port that ends
 * a rebuild. The tags array, written while painting, tells the next click whom a box stands for.
 */
#include "app/settings/start_greeting_page.h"

#include "app/layout/start_page_layout.h"
#include "app/ride/erg_sim_switch.h"
#include "app/shell/update_label_list.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"
#include "model/rider/rider_list.h"
#include "ui/geometry_adapter.h"
#include "ui/logical_geometry.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPixmap>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

const QString kWizardPage = QStringLiteral("pWizard");

// The same name serves as object name, adapter binding and store key. Boxes count from 1 and
// pictures from 0, so the first picture under box 2 is "riderSelector2_0".
QString selectorName(int box, int index) {
  return "riderSelector" + QString::number(box) + "_" + QString::number(index);
}

// The active rider's box stands out; a box offering another rider is faint.
// The card is light in every style: the tick of its check box is dark like
// the name beside it, not the style's (white in the dark style, where it
// vanished on the white box). The card's sheet holds it, as the page's
// layout gives the box a sheet of its own for the mark's size.
QString boxStyle(bool active) {
  const QString tick = " QCheckBox { color: #202020; }";
  // The alpha values make the active card about 90 % opaque (230 of 255) and the other about 70 %
  // (178 of 255).
  return (active ? "QFrame { border: 1px solid rgba(230,0,126,230); border-radius: 6px; "
                   "background: rgba(255,255,255,230); }"
                 : "QFrame { border: none; border-radius: 6px; background: rgba(255,255,255,178); }") +
         tick;
}

// A halo of the opposite shade to the words it lies behind. The look
// paints the words light or dark (and a live switch of it repaints them),
// and a style sheet's colour beats the widget's palette, so the halo reads
// the shade from the words as they are drawn.
class TReadableHalo : public QGraphicsDropShadowEffect {
public:
  // Without an offset the blur spreads evenly around the words. The halo starts dark and keeps
  // that shade until a draw has read the words.
  explicit TReadableHalo(QObject* parent) : QGraphicsDropShadowEffect(parent) {
    setOffset(0, 0);
    setBlurRadius(10);
    setColor(darkHalo());
  }

protected:
  // The words are read before the base class draws, so a changed shade already shows in this draw.
  void draw(QPainter* painter) override {
    followWords();
    QGraphicsDropShadowEffect::draw(painter);
  }

private:
  static QColor darkHalo() { return {0, 0, 0, 240}; }
  static QColor lightHalo() { return {255, 255, 255, 240}; }

  // Averages the grey value of the drawn words and picks the opposite halo. Words in #202020
  // average 32 and get the light halo, white words average 255 and keep the dark one.
  void followWords() {
    // A text not laid out yet has no words to read.
    if (sourceBoundingRect(Qt::DeviceCoordinates).isEmpty()) return;
    QPoint offset;
    const QPixmap words = sourcePixmap(Qt::DeviceCoordinates, &offset, NoPad);
    // The drawn words stay cached until the text repaints itself.
    if (words.isNull() || words.cacheKey() == wordsKey) return;
    // The key is stored before the pixels are read, so a pixmap without any solid pixel is not
    // scanned again on each draw either.
    wordsKey = words.cacheKey();
    // In this format each pixel is one QRgb whose colour is not multiplied by its alpha, which the
    // line cast and the grey values below rely on.
    const QImage image = words.toImage().convertToFormat(QImage::Format_ARGB32);
    qint64 shade = 0, pixels = 0;
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // The glyphs' cores; their smoothed edges carry the background's shade.
        if (qAlpha(line[x]) < 160) continue;
        shade += qGray(line[x]);
        ++pixels;
      }
    }
    // Nothing solid was drawn, as with an empty text: the halo stays as it is, and the division
    // below never sees a zero.
    if (pixels == 0) return;
    const QColor wanted = shade / pixels < 128 ? lightHalo() : darkHalo();
    // A new colour asks for another repaint, so it is set only when the shade really changes.
    if (color() != wanted) setColor(wanted);
  }

  qint64 wordsKey = 0;
};

}  // namespace

// The widget takes ownership of the effect, and a widget holds only one: a graphics effect set on
// it before is replaced.
void TStartGreetingPage::keepReadableOnPicture(QWidget* text) {
  text->setGraphicsEffect(new TReadableHalo(text));
}

// ---- the page -------------------------------------------------------------------------------

TStartGreetingPage::TStartGreetingPage(QWidget* wizardPage, TGeometryStore& store,
                                       TGeometryAdapter& adapter, TEnableCheckBoxList& checkBoxes,
                                       TStartGreetingPorts ports)
    : store(store), adapter(adapter), checkBoxes(checkBoxes), ports(std::move(ports)),
      page(wizardPage) {
  // Without a page no widgets are built here. The widget pointers stay null, which is why paintBox
  // tests each one before using it.
  if (wizardPage) buildWidgets(wizardPage, adapter);
}

TStartGreetingPage::~TStartGreetingPage() {
  // The widgets stay with the page; their clicks reach this object no more.
  // Only this page's own connections go: a wildcard disconnect would also cut
  // the style sheet cache's watch on the widgets' destruction, and the next
  // application style sheet would then walk widgets deleted since.
  for (const QMetaObject::Connection& click : clicks) QObject::disconnect(click);
  // The pictures got their click as a callback that holds this object, not as a connection kept in
  // clicks, so they are handled apart from the loop above.
  if (createFirst) createFirst->setPictures({}, {});
  for (auto& row : selectors)
    for (QPointer<TSocialImage>& picture : row)
      if (picture) picture->setPictures({}, {});
}

// Registers a widget under one name in three places: on the widget itself, in the adapter and in
// the store. The name also picks the first rectangle from TStartPageDesign, so renaming a widget
// concerns that lookup too.
void TStartGreetingPage::place(const QString& name, QWidget* widget, const QString& parent,
                               TGeometryAdapter& a) {
  widget->setObjectName(name);
  a.bind(name, widget);
  store.setParent(name, parent);
  store.setRect(name, TStartPageDesign::initialRect(name));
}

// Runs once, from the constructor. The rider boxes and the create-first-rider picture start hidden
// and wait for displayRiderHello to decide whether they show.
void TStartGreetingPage::buildWidgets(QWidget* wizardPage, TGeometryAdapter& a) {
  hello = new QLabel(wizardPage);
  hello->setAlignment(Qt::AlignCenter);
  hello->setStyleSheet("QLabel { font-weight: bold; background: transparent; }");
  keepReadableOnPicture(hello);
  place("lWizardHelloActiveRider", hello, kWizardPage, a);
  store.setFontSize("lWizardHelloActiveRider", 20);
  for (int box = 1; box <= 2; ++box) {
    // Boxes are numbered 1 and 2 in names, tags and ports, but the member arrays start at 0.
    const size_t i = size_t(box - 1);
    const QString N = QString::number(box);
    auto* frame = new QFrame(wizardPage);
    frame->setStyleSheet(boxStyle(false));
    place("rWizardRider" + N, frame, kWizardPage, a);
    boxes[i] = frame;
    auto* check = new QCheckBox(frame);
    place("iWizardRider" + N + "Check", check, "rWizardRider" + N, a);
    // The check box is also the context object, so Qt drops the connection when the box is
    // deleted; the stored handle lets the destructor end it earlier. The lambda copies box and N
    // because both are gone once the loop moves on.
    clicks.push_back(QObject::connect(check, &QCheckBox::clicked, check, [this, box, N] {
      if (!painting) btActivateRiderClick(box, "iWizardRider" + N + "Check");
    }));
    checks[i] = check;
    auto* name = new QPushButton(frame);
    name->setFlat(true);
    name->setStyleSheet("QPushButton { text-align: left; border: none; background: transparent; "
                        "font-weight: bold; color: #202020; }");
    place("lWizardRider" + N, name, "rWizardRider" + N, a);
    store.setFontSize("lWizardRider" + N, TStartPageDesign::nameFontSize);
    // A click on the name does not tick the check box by itself. Passing the name as sender makes
    // paintBox set the tick, which it leaves out when the check box was the sender.
    clicks.push_back(QObject::connect(name, &QPushButton::clicked, name, [this, box, N] {
      btActivateRiderClick(box, "lWizardRider" + N);
    }));
    names[i] = name;
    auto* info = new QLabel(frame);
    info->setWordWrap(true);
    info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info->setStyleSheet("QLabel { border: none; background: transparent; color: #404040; }");
    place("lWizardRider" + N + "Info", info, "rWizardRider" + N, a);
    infos[i] = info;
    // The workout of the day's chart, its picture and fetch icon live in the box.
    for (const QString& inside : {"iWizardWorkoutRider" + N, "iWizardWorkoutRider" + N + "X",
                                  "btWizardDownloadRider" + N + "TP"})
      if (store.contains(inside)) store.setParent(inside, "rWizardRider" + N);
    store.setVisible("rWizardRider" + N, false);
  }
  createFirst = new TSocialImage(wizardPage, "Plus2", [this] {
    mlog::info("iWizardCreateFirstRiderClick");
    if (ports.inputFirstUserProfile) ports.inputFirstUserProfile();
  });
  createFirst->setPictures("Plus2", "Plus2");
  createFirst->setToolTip(translation::get(1255, "Create Rider"));
  place("iWizardCreateFirstRider", createFirst, kWizardPage, a);
  store.setVisible("iWizardCreateFirstRider", false);
  exercises = new QPushButton(QStringLiteral("Choose workout"), wizardPage);
  exercises->setFlat(true);
  exercises->setStyleSheet("QPushButton { border: none; background: transparent; "
                           "text-decoration: underline; }");
  place("lWizardExercises", exercises, kWizardPage, a);
  clicks.push_back(QObject::connect(exercises, &QPushButton::clicked, exercises, [this] {
    if (ports.chooseWorkout) ports.chooseWorkout();
  }));
}

// Takes a snapshot for one rebuild. A port that is not set yields null or false, so callers test
// the list. The active flags come from the cbConnectionsRider states, so a change to cbRSRider has
// to be copied there before it shows here.
TGreetingRiders TStartGreetingPage::riders() const {
  TGreetingRiders in;
  in.riders = ports.riders ? ports.riders() : nullptr;
  in.rider1 = ports.slotRider ? ports.slotRider(1) : nullptr;
  in.rider2 = ports.slotRider ? ports.slotRider(2) : nullptr;
  in.active1 = checkBoxes.getCurrentState("cbConnectionsRider1");
  in.active2 = checkBoxes.getCurrentState("cbConnectionsRider2");
  in.phoneMode = ports.phoneMode && ports.phoneMode();
  return in;
}

// Rebuilds in a fixed order: view, boxes, layout, rider pictures, workout filter, commit. Without
// a rider list or a format port it returns at once and changes nothing.
void TStartGreetingPage::displayRiderHello(const QString& sender) {
  const TGreetingRiders in = riders();
  if (in.riders == nullptr || !ports.format) return;
  mlog::info("DisplayRiderHello");
  // Cleared only after the checks above, so a rebuild that could not run yet stays pending.
  doDisplayRiderHello = false;
  // Naming a nameless slot rider shows on the Rider tab too.
  const std::array<QString, 2> before{in.rider1 ? in.rider1->name : QString(),
                                      in.rider2 ? in.rider2->name : QString()};
  // Has to follow the copies of the names, because build may write a name into a slot rider and
  // the loop below finds that by comparing.
  view_ = TStartGreeting::build(in, ports.format());
  const std::array<TRider*, 2> slotRiders{in.rider1, in.rider2};
  for (int box = 1; box <= 2; ++box) {
    const size_t i = size_t(box - 1);
    const TGreetingBox& content = view_.boxes[i];
    // The slotRider flag is tested first, so the slot's pointer is read only for a box that shows
    // its slot rider.
    if (content.slotRider && slotRiders[i]->name != before[i] && ports.showRiderName)
      ports.showRiderName(box, slotRiders[i]->name);
    paintBox(box, content, sender);
    if (content.slotRider && ports.readWorkoutOfTheDay) ports.readWorkoutOfTheDay(box);
  }
  // The layout runs once the boxes have their content and before showRiderSelector, which takes
  // the boxes' position and size from the store.
  if (layout) {
    layout->rearrangeWizardRider1();
    layout->rearrangeWizardRider2();
    if (ports.finishedFormActivated && ports.finishedFormActivated())
      layout->rearrangeWizardRiderBoxes();
  }
  store.setVisible("iWizardCreateFirstRider", view_.createFirstRider);
  // Centres the picture on the page: with a page 1000 wide and a picture 200 wide, x becomes 400.
  store.setX("iWizardCreateFirstRider",
             (store.width(kWizardPage) - store.width("iWizardCreateFirstRider")) / 2);
  if (hello) hello->setText(view_.greeting);
  for (int box = 1; box <= 2; ++box) showRiderSelector(box);
  store.setVisible("lWizardExercises", view_.exercisesVisible);
  // The workout filter follows the active bike riders.
  const int oldFilter = ports.typeFilter ? ports.typeFilter() : 0;
  const int filter = TStartGreeting::typeFilterIndex(oldFilter, in.rider1, in.active1, in.rider2,
                                                     in.active2);
  if (filter != oldFilter && ports.setTypeFilter) ports.setTypeFilter(filter);
  if (ports.checkForCrashFiles) ports.checkForCrashFiles();
  // The library is read again only when the sport type or the filter differs from the last
  // rebuild. On the first one sportType is still empty, so an active rider with a sport type
  // triggers it. The member is updated before the port is called.
  const QString oldType = sportType;
  sportType = TStartGreeting::sportType(in);
  if (oldType != sportType || filter != oldFilter) {
    mlog::info("ReadAllExercises because of " + oldType + " vs " + sportType + " / " +
               QString::number(oldFilter) + " vs " + QString::number(filter));
    if (ports.sportTypeChanged) ports.sportTypeChanged(sportType);
  }
  // Last, so that the changes made to the store above reach the widgets together.
  if (ports.commit) ports.commit();
}

// Writes one box's content to its widgets. A hidden box only has its tag reset and its download
// button hidden; its old texts stay until it is shown again.
void TStartGreetingPage::paintBox(int box, const TGreetingBox& content, const QString& sender) {
  const size_t i = size_t(box - 1);
  const QString N = QString::number(box);
  // btActivateRiderClick compares this tag with "RIDER" and the box number to tell a slot rider
  // from an offered one. A hidden box falls back to its slot.
  tags[i] = content.visible ? content.tag : "RIDER" + N;
  store.setVisible("rWizardRider" + N, content.visible);
  if (!content.visible) {
    store.setVisible("btWizardDownloadRider" + N + "TP", false);
    return;
  }
  // While this is set, the check box's click handler does nothing.
  painting = true;
  if (names[i]) {
    names[i]->setText(content.name);
    // Lets the mouse pass through instead of disabling the button, so the name takes no clicks but
    // does not look greyed out.
    names[i]->setAttribute(Qt::WA_TransparentForMouseEvents, !content.clickable);
  }
  if (infos[i]) infos[i]->setText(content.info);
  if (checks[i]) {
    checks[i]->setProperty("tagText", tags[i]);
    // When the check box itself was clicked, Qt has already switched its tick, so it is not set
    // again here.
    if (sender != "iWizardRider" + N + "Check") checks[i]->setChecked(content.checked);
    checks[i]->setAttribute(Qt::WA_TransparentForMouseEvents, !content.clickable);
  }
  if (boxes[i]) boxes[i]->setStyleSheet(boxStyle(content.checked));
  painting = false;
}

// Shows the row of rider pictures centred under a box. Pictures of earlier rebuilds are reused and
// given new content; those beyond the current number are hidden, not deleted.
void TStartGreetingPage::showRiderSelector(int box) {
  const size_t i = size_t(box - 1);
  const std::vector<TSelectorPicture>& pictures = view_.selectors[i];
  std::vector<QPointer<TSocialImage>>& row = selectors[i];
  const QString boxName = "rWizardRider" + QString::number(box);
  const float n = float(pictures.size());
  // Each picture takes a 40 wide cell and is 20 wide, hence the 10 at the left. For a box at x 100
  // with width 200 and three pictures, x0 is 100 + 100 - 60 + 10 = 150; they stand at 150, 190 and
  // 230, and the middle one is centred on 200.
  const float x0 = store.width(boxName) / 2 + store.x(boxName) - (n / 2) * 40 + 10;
  const float y = store.height(boxName) + store.y(boxName) + 15;
  for (size_t k = 0; k < pictures.size(); ++k) {
    const QString name = selectorName(box, int(k));
    // A picture is made when the row is too short or when the one at this place was deleted, which
    // leaves its QPointer null.
    if (row.size() <= k || !row[k]) {
      // The callback keeps the position, not the tag: the picture outlives a rebuild, so the tag
      // is looked up in view_ at the click. The size test covers a position that the current view
      // no longer has.
      auto* picture = new TSocialImage(page, "SelectorUnselected", [this, box, k] {
        const size_t b = size_t(box - 1);
        if (k < view_.selectors[b].size()) chooseRiderFromSelector(view_.selectors[b][k].tag);
      });
      picture->setObjectName(name);
      adapter.bind(name, picture);
      store.setParent(name, kWizardPage);
      if (row.size() <= k) row.resize(k + 1);
      row[k] = picture;
    }
    const TSelectorPicture& p = pictures[k];
    row[k]->setPictures(p.selected ? "SelectorSelected" : "SelectorUnselected",
                        p.selected ? QString() : "SelectorUnselectedH");
    row[k]->setToolTip(p.hint);
    store.setRect(name, {x0 + 40 * float(k), y, 20, 20});
    store.setVisible(name, true);
    store.bringToFront(name);
  }
  for (size_t k = pictures.size(); k < row.size(); ++k) store.setVisible(selectorName(box, int(k)), false);
  // Kept apart from the row's length, which also counts the hidden pictures; selectorPictures
  // names only those shown.
  selectorCount[i] = int(pictures.size());
}

QStringList TStartGreetingPage::selectorPictures(int box) const {
  QStringList list;
  for (int k = 0; k < selectorCount[size_t(box - 1)]; ++k) list << selectorName(box, k);
  return list;
}

// The tag is checked against the rider list as it is now. The empty tag of the selected picture,
// or one without a rider behind it, ends in a log line and changes nothing.
void TStartGreetingPage::chooseRiderFromSelector(const QString& tag) {
  mlog::info("chooseRiderFromSelector " + tag);
  TRiderList* list = ports.riders ? ports.riders() : nullptr;
  const std::optional<TSelectorChoice> choice =
      list ? TStartGreeting::readSelectorTag(tag, *list) : std::nullopt;
  if (!choice) {
    mlog::info("chooseRiderFromSelector: no rider behind " + tag);
    return;
  }
  if (ports.chooseProfile) ports.chooseProfile(*choice);
}

// Switches a box's rider on or off. Example: box 2 is off, box 1 is on and their riders' types do
// not go together; a click on box 2 ticks cbRSRider2, clears cbRSRider1, copies both to the
// cbConnectionsRider states and rebuilds the page.
void TStartGreetingPage::btActivateRiderClick(int box, const QString& sender) {
  const QString N = QString::number(box), O = box == 1 ? "2" : "1";
  const size_t i = size_t(box - 1);
  if (tags[i] != "RIDER" + N) {
    // The box offered another stored rider: he moves into the slot first.
    TRiderList* list = ports.riders ? ports.riders() : nullptr;
    TRider* rider = list ? list->getRider(tags[i]) : nullptr;
    if (rider && ports.displayRider) ports.displayRider(rider, box - 1);
    // From here on the box stands for its slot, so the next click only toggles the rider.
    tags[i] = "RIDER" + N;
    if (ports.readWorkoutOfTheDay) ports.readWorkoutOfTheDay(box);
  }
  // The new state is derived from the pending state, not from the widget's tick, so a click on the
  // name and one on the check box have the same effect.
  const bool ticked = !checkBoxes.getCurrentState("cbRSRider" + N);
  checkBoxes.addNewElementStatus("cbRSRider" + N, ticked);
  // Read only now, because displayRider above may have put another rider into the slot.
  const TRider* r1 = ports.slotRider ? ports.slotRider(1) : nullptr;
  const TRider* r2 = ports.slotRider ? ports.slotRider(2) : nullptr;
  if (ticked && !TErgSimSwitch::haveCompatibleRiderTypes(r1, r2))
    checkBoxes.addNewElementStatus("cbRSRider" + O, false);
  // Both are copied, not just the clicked one, since the other rider may have been switched off
  // above. riders() reads these two in the rebuild at the end.
  checkBoxes.addNewElementStatus("cbConnectionsRider2", checkBoxes.getCurrentState("cbRSRider2"));
  checkBoxes.addNewElementStatus("cbConnectionsRider1", checkBoxes.getCurrentState("cbRSRider1"));
  if (ports.riderCheckChanged) ports.riderCheckChanged(sender);
  if (ports.enableConnectionsSave) ports.enableConnectionsSave();
  displayRiderHello(sender);
}
