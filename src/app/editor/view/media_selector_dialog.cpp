/*
 * Builds the panel's question, answers and video grid, and turns clicks on them into calls of the
 * owner's hooks. showRows starts a showing in the first stage; from there an answer either ends
 * the dialog in btReadyClick or, through btAudioNoClick, folds the panel down to the grid and one
 * button. Two flags carry the state: firstStage_ picks the layout in place and a caption in
 * translate, while videosShown_ tells btAudioNoClick whether a video step is still to come. A
 * click in the choose column may come in either stage and ends the dialog only in the second.
 */
#include "app/editor/view/media_selector_dialog.h"

#include "foundation/translation.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <initializer_list>

namespace {
// The only column whose clicks count as a pick; a click elsewhere in a row just selects.
constexpr int kSelectorChooseColumn = 4;
constexpr int kSelectorKindColumn = 5;
constexpr int kSelectorFileColumn = 6;
constexpr int kSelectorColumns = 7;
}  // namespace

TfMediaSelector::TfMediaSelector(QWidget* background, TMediaSelectorHooks hooks)
    : QWidget(background), hooks(std::move(hooks)) {
  setObjectName(QStringLiteral("pMediaSelector"));
  // The question's text takes the style's colour, so the panel behind it
  // takes the style's background (without a style, the palette's).
  setAutoFillBackground(true);
  setAttribute(Qt::WA_StyledBackground);
  mMusicQuestion = new QLabel(this);
  mMusicQuestion->setObjectName(QStringLiteral("mMusicQuestion"));
  mMusicQuestion->setWordWrap(true);
  btAudioYes = button("btAudioYes");
  btAudioYesReady = button("btAudioYesReady");
  btAudioNo = button("btAudioNo");
  btAudioNoReady = button("btAudioNoReady");
  lVideoInfo = new QLabel(this);
  lVideoInfo->setObjectName(QStringLiteral("lVideoInfo"));
  sgVideos = new QTableWidget(0, kSelectorColumns, this);
  sgVideos->setObjectName(QStringLiteral("sgVideos"));
  sgVideos->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgVideos->setShowGrid(false);
  sgVideos->verticalHeader()->hide();
  // Hidden columns keep their items, so sgVideosCellClick can still read kind and file from them.
  sgVideos->setColumnHidden(kSelectorKindColumn, true);
  sgVideos->setColumnHidden(kSelectorFileColumn, true);
  sgVideos->setColumnWidth(kSelectorChooseColumn, 70);
  sgVideos->setStyleSheet(QStringLiteral(
      "QTableWidget { color: white; font-size: 16px; alternate-background-color: #343638; "
      "background: #272727; } QTableWidget::item:selected { background: qlineargradient(x1:0, "
      "y1:0, x2:1, y2:0, stop:0 #272727, stop:1 #343638); }"));
  sgVideos->setAlternatingRowColors(true);
  connect(btAudioYes, &QPushButton::clicked, this, [this] { btAudioYesClick(); });
  connect(btAudioYesReady, &QPushButton::clicked, this, [this] { btAudioYesReadyClick(); });
  connect(btAudioNo, &QPushButton::clicked, this, [this] { btAudioNoClick(); });
  connect(btAudioNoReady, &QPushButton::clicked, this, [this] { btAudioNoReadyClick(); });
  // The signal gives row before column, the handler takes column before row: the swap is intended.
  connect(sgVideos, &QTableWidget::cellClicked, this,
          [this](int row, int column) { sgVideosCellClick(column, row); });
  // Captions need all the widgets above to exist. The explicit hide keeps the panel from appearing
  // together with its parent before showRows.
  translate();
  hide();
}

QPushButton* TfMediaSelector::button(const char* name) {
  auto* b = new QPushButton(this);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

void TfMediaSelector::translate() {
  btAudioYes->setText(translation::get(1685, "music and video"));
  btAudioYesReady->setText(translation::get(1680, "only music"));
  btAudioNo->setText(translation::get(1681, "only video"));
  // The one caption that depends on the stage, so a language change during the video step keeps
  // "no Video".
  btAudioNoReady->setText(firstStage_ ? translation::get(1001, "No")
                                      : translation::get(1682, "no Video"));
  QString question = translation::get(
      3049,
      "Should I auto-fill the Music- and/or Video-Playlist for this workout?|I use songs meeting "
      "the target-RPM only.|You can download on startpage with the code ´music´ ~300 songs from "
      "the Spindora-Library free of charge.");
  mMusicQuestion->setText(question.replace(QLatin1Char('|'), QLatin1Char('\n')));
  lVideoInfo->setText(translation::get(3118, "You can choose a video to be played during the workout"));
}

void TfMediaSelector::showRows(const QString& headersLine, const std::vector<QStringList>& rows) {
  // Both flags are set before translate and place, which choose the caption and the layout by the
  // stage.
  firstStage_ = true;
  videosShown_ = true;
  sgVideos->setHorizontalHeaderLabels(headersLine.split(QLatin1Char('|')));
  sgVideos->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int col = 0; col < kSelectorColumns && col < rows[size_t(r)].size(); ++col)
      sgVideos->setItem(r, col, new QTableWidgetItem(rows[size_t(r)][col]));
  translate();
  // The last showing may have hidden some of these one by one, and showing the panel alone does
  // not bring back an explicitly hidden child.
  for (QWidget* w : std::initializer_list<QWidget*>{mMusicQuestion, btAudioYes, btAudioYesReady,
                                                   btAudioNo, btAudioNoReady, lVideoInfo, sgVideos})
    w->show();
  show();
  raise();
  place();
}

void TfMediaSelector::myResizeTab(int tabWidth, int tabHeight, int posX, int posY) {
  setGeometry(posX, posY, tabWidth, tabHeight);
  place();
}

void TfMediaSelector::place() {
  const int x = 20;
  const int w = width();
  // The 80 pixels are the gaps: 20 between the buttons of each pair and 40 between the pairs. At a
  // width of 800 a button gets (800 - 40 - 80) / 4 = 170, and the four start at 20, 210, 420 and
  // 610.
  const int buttonWidth = std::max(60, (w - 2 * x - 80) / 4);
  const int buttonHeight = 40;
  mMusicQuestion->setGeometry(x, 10, w - 2 * x, 90);
  const int buttonsY = 110;
  if (firstStage_) {
    btAudioYes->setGeometry(x, buttonsY, buttonWidth, buttonHeight);
    btAudioYesReady->setGeometry(x + buttonWidth + 20, buttonsY, buttonWidth, buttonHeight);
    btAudioNoReady->setGeometry(w - x - buttonWidth, buttonsY, buttonWidth, buttonHeight);
    btAudioNo->setGeometry(w - x - 2 * buttonWidth - 20, buttonsY, buttonWidth, buttonHeight);
    lVideoInfo->setGeometry(x, buttonsY + buttonHeight + 20, w - 2 * x, 24);
  } else {
    const int half = buttonWidth / 2;
    btAudioNoReady->setGeometry(w - x - half, 5, half, buttonHeight);
    lVideoInfo->setGeometry(x, 12, w - 2 * x - half, 24);
  }
  // bottom() is the last pixel row inside the rectangle. First stage: the hint covers 170 to 193,
  // so the grid starts at 198; video step: the button covers 5 to 44, so it starts at 49.
  const int gridTop = firstStage_ ? lVideoInfo->geometry().bottom() + 5
                                  : btAudioNoReady->geometry().bottom() + 5;
  // On a panel lower than the grid's top the height becomes 0 instead of negative.
  sgVideos->setGeometry(x, gridTop, w - 2 * x, std::max(0, height() - 5 - gridTop));
}

void TfMediaSelector::btAudioYesClick() {
  if (hooks.autoMusic) hooks.autoMusic();
  btAudioNoClick();
}

void TfMediaSelector::btAudioYesReadyClick() {
  if (hooks.autoMusic) hooks.autoMusic();
  btReadyClick();
}

void TfMediaSelector::btAudioNoClick() {
  // A video was already picked beside the question, so there is no video step left.
  if (!videosShown_) {
    btReadyClick();
    return;
  }
  firstStage_ = false;
  for (QWidget* w : std::initializer_list<QWidget*>{btAudioYes, btAudioYesReady, btAudioNo,
                                                   mMusicQuestion})
    w->hide();
  btAudioNoReady->setText(translation::get(1682, "no Video"));
  place();
}

void TfMediaSelector::btReadyClick() {
  // Hidden first, so the owner's closed hook finds the panel already gone.
  hide();
  if (hooks.closed) hooks.closed();
}

void TfMediaSelector::sgVideosCellClick(int column, int row) {
  if (column != kSelectorChooseColumn || row < 0 || row >= sgVideos->rowCount()) return;
  // A cell without an item reads as an empty text.
  const auto cell = [this, row](int col) {
    const QTableWidgetItem* item = sgVideos->item(row, col);
    return item ? item->text() : QString();
  };
  // The pick is handed over before the stage is looked at, so it counts even if the music question
  // is still open.
  if (hooks.picked) hooks.picked(cell(kSelectorKindColumn), cell(kSelectorFileColumn));
  if (firstStage_) {
    // Only the music question remains; either answer ends the dialog.
    videosShown_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{sgVideos, lVideoInfo, btAudioYesReady,
                                                     btAudioNoReady})
      w->hide();
    return;
  }
  btReadyClick();
}
