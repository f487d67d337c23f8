/*
 * Builds the filter controls on the page and reports what the user does with them through the
 * hooks; it filters nothing itself. The tables below give the buttons their names and captions,
 * and their order links a button to its enum value and its mark. State comes back from outside
 * through showMarks, syncDurationChoice, setClearEnabled and clearSearch. The two that change an
 * input field block its signals, so that showing a state does not ask for a new filter run.
 */
#include "app/library/exercise_filter_bar.h"

#include "foundation/translation.h"
#include "ui/bitmap_container.h"
#include "ui/button_looks.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {

// One button of a row. The name becomes the object name, by which button() and mark() recognise
// it. An id of 0 means the text is shown untranslated.
struct TButtonText {
  const char* name;
  int id;
  const char* text;
};

// The position counts: it is cast to TDurationButton, it is also the index in the duration choice,
// and it is compared with marks.duration. A new entry has to fit all three.
constexpr std::array<TButtonText, 6> kDurations{{{"btExercisesAllMin", 1512, "all"},
                                                 {"btExercises45min", 0, "45min"},
                                                 {"btExercises60min", 0, "60min"},
                                                 {"btExercises80min", 0, "80min"},
                                                 {"btExercises100min", 0, "100min"},
                                                 {"btExercises120min", 0, "120min"}}};
// The position is cast to TMediaButton, and showMarks addresses the entries as 0 for all, 1 for
// music and 2 for video.
constexpr std::array<TButtonText, 3> kMedia{{{"btExercisesWithAll", 1512, "all"},
                                             {"btExercisesWithMusic", 1513, "with Music"},
                                             {"btExercisesWithVideo", 1514, "with Video"}}};
// These names travel in TTypeChoiceItem::button and are compared with marks.type, so they must
// match the names the filters use.
constexpr std::array<TButtonText, 8> kTypes{{{"btExercisesAll", 1512, "all"},
                                             {"btExercisesOpenMy", 1515, "My"},
                                             {"btExercisesOpenFTP", 1516, "Open FTP-Test"},
                                             {"btExercisesOpenSimple", 1517, "Standard Exercise"},
                                             {"btExercisesOpenStruct", 1518, "Structured Exercises"},
                                             {"btExercisesOpenGPX", 1519, "GPX Exercises"},
                                             {"btExercisesOpenWeek", 1520, "Week Exercise-List"},
                                             {"btExercisesOpenRace", 9016, "Race"}}};

QString textOf(const TButtonText& b) {
  return b.id > 0 ? translation::get(b.id, QLatin1String(b.text)) : QLatin1String(b.text);
}

constexpr int kRowHeight = 30;

}  // namespace

TExerciseFilterBar::TExerciseFilterBar(QWidget* page, TFilterBarHooks barHooks)
    : QObject(page), hooks(std::move(barHooks)) {
  for (size_t i = 0; i < kDurations.size(); ++i) {
    QPushButton* b = addButton(page, kDurations[i].name, textOf(kDurations[i]));
    durationButtons.push_back(b);
    // The index is captured by value, since the loop variable is gone by the time of the click. A
    // hook that was not set is skipped.
    connect(b, &QPushButton::clicked, this, [this, i] {
      if (hooks.duration) hooks.duration(TDurationButton(int(i)));
    });
  }
  for (size_t i = 0; i < kMedia.size(); ++i) {
    QPushButton* b = addButton(page, kMedia[i].name, textOf(kMedia[i]));
    mediaButtons.push_back(b);
    connect(b, &QPushButton::clicked, this, [this, i] {
      if (hooks.media) hooks.media(TMediaButton(int(i)));
    });
  }
  for (const TButtonText& t : kTypes) {
    QPushButton* b = addButton(page, t.name, textOf(t));
    typeButtons.push_back(b);
    typeItems.push_back({textOf(t), QLatin1String(t.name), {}});
    // The handler gets its own copy. A reference into typeItems would dangle once the vector grows
    // with the next button.
    const TTypeChoiceItem item = typeItems.back();
    connect(b, &QPushButton::clicked, this, [this, item] {
      if (hooks.type) hooks.type(item);
    });
  }
  cbExercisesDurations = new QComboBox(page);
  cbExercisesDurations->setObjectName("cbExercisesDurations");
  // Filled before the signal is connected: the first entry moves the index from -1 to 0, which
  // would otherwise call the duration hook during construction.
  for (const TButtonText& t : kDurations) cbExercisesDurations->addItem(textOf(t));
  connect(cbExercisesDurations, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && hooks.duration) hooks.duration(TDurationButton(index));
  });
  eExerciseSearch = new QLineEdit(page);
  eExerciseSearch->setObjectName("eExerciseSearch");
  eExerciseSearch->setClearButtonEnabled(true);
  eExerciseSearch->setPlaceholderText(QStringLiteral("Search"));
  eExerciseSearch->installEventFilter(this);
  // editingFinished comes with Enter and also when the field loses the focus, so leaving the field
  // searches too.
  connect(eExerciseSearch, &QLineEdit::editingFinished, this, [this] {
    if (hooks.search) hooks.search(eExerciseSearch->text());
  });
  // The field's own clear button empties it and searches again.
  connect(eExerciseSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.isEmpty() && hooks.search) hooks.search(QString());
  });
  btExercisesClearFilter = new QPushButton(page);
  btExercisesClearFilter->setObjectName("btExercisesClearFilter");
  btExercisesClearFilter->setToolTip(translation::get(1736, QStringLiteral("Clear all filters")));
  btExercisesClearFilter->setFlat(true);
  btExercisesClearFilter->installEventFilter(this);
  connect(btExercisesClearFilter, &QPushButton::clicked, this, [this] {
    if (hooks.clear) hooks.clear();
  });
  // The start state is set last because both calls need the finished controls; showMarks reaches
  // into mediaButtons by fixed index.
  setClearEnabled(false);
  showMarks(TFilterMarks());
}

QPushButton* TExerciseFilterBar::addButton(QWidget* page, const QString& name,
                                           const QString& caption) {
  auto* b = new QPushButton(caption, page);
  b->setObjectName(name);
  return b;
}

void TExerciseFilterBar::mark(QPushButton* button, bool marked) {
  // Each row in its colour look (durations lila, media yellow, types pink)
  // with the look's hover; the marked button's caption black, the others
  // white, under the mouse too. Disabled, the look's greyed face shows.
  const bool duration = std::any_of(kDurations.begin(), kDurations.end(),
                                    [button](const TButtonText& t) { return button->objectName() == t.name; });
  const bool media = std::any_of(kMedia.begin(), kMedia.end(),
                                 [button](const TButtonText& t) { return button->objectName() == t.name; });
  // The row is found by the object name. A button in neither the duration nor the media table is
  // treated as a type button.
  bindColourLook(button, duration ? QStringLiteral("Lila") : media ? QStringLiteral("Yellow") : QStringLiteral("Pink"));
  setMarkTextColour(button, marked ? QColor(0xFF000000) : QColor(0xFFFFFFFF));
  // Keeps the state readable on the button itself, without comparing colours.
  button->setProperty("marked", marked);
}

// Searches the three button rows only and gives null for other names, the clear button's included.
QPushButton* TExerciseFilterBar::button(const QString& name) const {
  for (const auto* row : {&durationButtons, &mediaButtons, &typeButtons})
    for (QPushButton* b : *row)
      if (b->objectName() == name) return b;
  return nullptr;
}

void TExerciseFilterBar::showMarks(const TFilterMarks& marks) {
  // At most one duration is marked; an index outside the row marks none.
  for (size_t i = 0; i < durationButtons.size(); ++i)
    mark(durationButtons[i], int(i) == marks.duration);
  // The media marks are independent of each other, as music and video can both be on.
  mark(mediaButtons[0], marks.mediaAll);
  mark(mediaButtons[1], marks.music);
  mark(mediaButtons[2], marks.video);
  // typeButtons and typeItems were filled side by side, so one index serves both. An empty
  // marks.type leaves the whole row unmarked.
  for (size_t i = 0; i < typeButtons.size(); ++i)
    mark(typeButtons[i], typeItems[i].button == marks.type);
}

void TExerciseFilterBar::syncDurationChoice(int duration) {
  // Without the blocker, currentIndexChanged would call the duration hook and filter again. A
  // negative duration shows the first entry, "all".
  const QSignalBlocker quiet(cbExercisesDurations);
  cbExercisesDurations->setCurrentIndex(std::max(0, duration));
}

void TExerciseFilterBar::setClearEnabled(bool enabled) {
  btExercisesClearFilter->setEnabled(enabled);
  // Setting the state also replaces a hover picture left by eventFilter. The property names the
  // picture of the state and is not changed by hovering.
  const QString name = enabled ? QStringLiteral("ClearFilter") : QStringLiteral("ClearFilterD");
  btExercisesClearFilter->setIcon(QIcon(TBitmapContainer::getBitmap(name, QSize(24, 24))));
  btExercisesClearFilter->setProperty("picture", name);
}

void TExerciseFilterBar::clearSearch() {
  // An empty field would otherwise start a search through the textChanged handler.
  const QSignalBlocker quiet(eExerciseSearch);
  eExerciseSearch->clear();
}

QString TExerciseFilterBar::searchText() const { return eExerciseSearch->text(); }

int TExerciseFilterBar::place(int x, int y, int width) {
  // Row 1: search, clear button, duration choice; row 2: the button rows.
  const int searchWidth = std::min(260, width / 4);
  // The field takes a quarter of the width, at most 260. At a width of 900 it is 225 wide, the
  // clear button starts at x + 231 and the duration choice at x + 267.
  eExerciseSearch->setGeometry(x, y, searchWidth, kRowHeight);
  btExercisesClearFilter->setGeometry(x + searchWidth + 6, y, kRowHeight, kRowHeight);
  cbExercisesDurations->setGeometry(x + searchWidth + kRowHeight + 12, y, 120, kRowHeight);
  // Row 2: duration and media buttons; row 3: the type buttons.
  const auto placeRow = [x, width](const std::vector<std::vector<QPushButton*>*>& rows, int rowY) {
    int count = 0;
    for (const auto* row : rows) count += int(row->size());
    const int gaps = 12 * int(rows.size() - 1);
    // The buttons share what the gaps between groups leave. At a width of 900 the nine duration
    // and media buttons get (900 - 12) / 9 = 98 each, of which 2 stay free as spacing. Below 20
    // each they shrink no further, and the row then runs past width.
    const int each = std::max(20, (width - gaps) / std::max(1, count));
    int at = x;
    for (const auto* row : rows) {
      for (QPushButton* b : *row) {
        b->setGeometry(at, rowY, each - 2, kRowHeight);
        at += each;
      }
      at += 12;
    }
  };
  placeRow({&durationButtons, &mediaButtons}, y + kRowHeight + 6);
  placeRow({&typeButtons}, y + 2 * (kRowHeight + 6));
  // Three rows of 30 with two gaps of 6, 102 in all; it has to follow the row positions used
  // above.
  return 3 * kRowHeight + 12;
}

bool TExerciseFilterBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == eExerciseSearch && event->type() == QEvent::KeyPress) {
    // Enter and Tab end the editing (and search); Page Down searches too.
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The key is not swallowed; the field still receives it afterwards.
    if (key == Qt::Key_PageDown && hooks.search)
      hooks.search(eExerciseSearch->text());
  }
  // Hover pictures are for the enabled button only, so the disabled picture stays under the mouse.
  if (watched == btExercisesClearFilter && btExercisesClearFilter->isEnabled()) {
    if (event->type() == QEvent::Enter)
      btExercisesClearFilter->setIcon(QIcon(TBitmapContainer::getBitmap("ClearFilterH", QSize(24, 24))));
    else if (event->type() == QEvent::Leave)
      btExercisesClearFilter->setIcon(QIcon(TBitmapContainer::getBitmap("ClearFilter", QSize(24, 24))));
  }
  return QObject::eventFilter(watched, event);
}
