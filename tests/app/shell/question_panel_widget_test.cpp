/*
 * Runs the question panel inside a real TSpindoraF window and checks what a user would see and
 * what reaches the answer rows. Questions are posted to context.questions, a tick of the tool
 * timer brings them into the widget, and clicks go back through the router of the same object.
 * Besides texts and visibility, the tests measure colours in grabbed pictures of the window.
 */
#include "app/shell/shell_context.h"
#include "app/shell/question_panel_widget.h"
#include "app/shell/shell_tool_timer.h"
#include "app/shell/spindora_f.h"

#include "foundation/main_thread.h"
#include "ui/button_looks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include "shell_test_support.h"
#include "test_shot.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The share of pixels of roughly that colour inside the widget's grab.
double colourShare(const QImage& image, const QRect& area, QColor colour) {
  // A pixel counts as a hit when red, green and blue each differ by less than 20, so small
  // deviations such as smoothed edges do not matter.
  int hits = 0;
  // bottom() and right() are the last row and column inside a QRect, hence <= in both loops.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) < 20 && std::abs(c.green() - colour.green()) < 20 &&
          std::abs(c.blue() - colour.blue()) < 20)
        ++hits;
    }
  // The area must not be empty, as its size is the divisor. The cast to double keeps the division
  // from rounding down to 0.
  return double(hits) / (area.width() * area.height());
}

class QuestionPanelWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    window = std::make_unique<TSpindoraF>(context.questions, context.start);
    window->resize(1024, 700);
    // isVisible is true for a child widget only when its window is shown as well, so the checks on
    // the buttons depend on this call.
    window->show();
    QApplication::processEvents();
    panel = window->questionPanel();
    context.toolTimer.riderDisplayEnabled = true;
  }
  // One tick of the program's tool timer: its worker shows what was posted.
  void tick() {
    timer.dispatcher().toolTimerTimer();
    context.toolTimer.lastRiderDisplayTimer = 0;
    QApplication::processEvents();
  }
  // The window's picture, kept in the test program's screens folder.
  QImage shot(const QString& name) {
    const QImage image = window->grab().toImage();
    const QString folder = QStringLiteral(SPINDORA_SCREENS_DIR);
    // mkpath also succeeds when the folder already exists, so repeated runs pass.
    EXPECT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
    EXPECT_TRUE(sptest::TTestShot::save(image, folder + "/" + name));
    return image;
  }

  TShellContext context;
  TShellToolTimer timer{context.toolTimer, context.questions, context.deferredActions};
  // Declared after the context and the timer, so the window is destroyed first, while the context
  // it was built with still exists. The panel pointer below is obtained from the window and is not
  // deleted here.
  std::unique_ptr<TSpindoraF> window;
  TQuestionPanelWidget* panel = nullptr;
};

}  // namespace

TEST_F(QuestionPanelWindowTest, ShowsAPostedInformationThenAQuestionAndRoutesTheAnswer) {
  TWorkerThread poster([&] { context.questions.showInfo("Can´t connect all devices:|Trainer", TInfoType::warning); });
  poster.waitFor();
  tick();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_TRUE(window->centralWidget()->isEnabled());  // an information leaves it usable
  EXPECT_TRUE(panel->btQuestionOK->isVisible());
  EXPECT_FALSE(panel->btQuestionYes->isVisible());
  EXPECT_FALSE(panel->btQuestionNo->isVisible());
  // toPlainText separates lines with "\n", so the two leading line breaks and the one made from
  // "|" appear in that form.
  EXPECT_EQ(panel->lQuestion->toPlainText(), "\n\nCan´t connect all devices:\nTrainer");
  const QImage info = shot("question_panel_information.png");
  // The button's geometry is relative to the panel and the picture to the window, so the rectangle
  // is moved by the panel's position. The caption takes up part of the button, so the share stays
  // well below 1.
  EXPECT_GT(colourShare(info, panel->btQuestionOK->geometry().translated(panel->pos()),
                        QColor("#ffd500")),
            0.3);

  struct Rating {
    int stars;
  };
  std::shared_ptr<Rating> seen;
  QString seenInput;
  context.questions.router().setYes(73, [&](TAnswer& a) {
    seen = std::any_cast<std::shared_ptr<Rating>>(a.object);
    seenInput = a.input;
  });
  // Posted while the information is still open; the question replaces it without an OK.
  context.questions.showQuestion("Send the logfile?", 73, 73, std::make_shared<Rating>(Rating{5}));
  tick();
  EXPECT_TRUE(panel->btQuestionYes->isVisible());
  EXPECT_TRUE(panel->btQuestionOK->isVisible());
  EXPECT_TRUE(panel->btQuestionNo->isVisible());
  EXPECT_EQ(panel->btQuestionOK->text(), "Yes + Open Contact form");
  EXPECT_EQ(panel->btQuestionNo->property("buttonStyle").toString(), "ButtonCStyle_Grey");
  ASSERT_TRUE(panel->eQuestion->isVisible());
  EXPECT_EQ(panel->eQuestion->text(), "Reason to send the logfile?");
  EXPECT_FALSE(window->centralWidget()->isEnabled());
  const QImage question = shot("question_panel_question.png");
  EXPECT_GT(colourShare(question, panel->btQuestionYes->geometry().translated(panel->pos()),
                        QColor("#e6007e")),
            0.3);

  // Entering the field clears the hint; the typed reason reaches the answer.
  panel->eQuestion->setFocus();
  QApplication::processEvents();
  panel->eQuestion->setText("it crashed");
  panel->btQuestionYes->click();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->stars, 5);
  EXPECT_EQ(seenInput, "it crashed");
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(window->centralWidget()->isEnabled());
}

// The pictures land beside the other tests' screenshots in the build tree,
// never in the folder the tests were started from.
TEST_F(QuestionPanelWindowTest, ItsPicturesGoToTheScreensFolderNotTheStartFolder) {
  const QTemporaryDir started;
  ASSERT_TRUE(started.isValid());
  // The current folder belongs to the whole process. It is set back before the checks, since the
  // temporary folder is deleted at the end and later tests would otherwise start in a missing
  // folder.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(started.path()));
  const QString name = "question_panel_folder.png";
  // Removing an older picture first makes the check for existence prove that this run wrote it.
  QFile::remove(QString(SPINDORA_SCREENS_DIR) + "/" + name);
  shot(name);
  QDir::setCurrent(before);
  EXPECT_EQ(QDir(started.path()).entryList(QDir::Files), QStringList());
  EXPECT_TRUE(QFile::exists(QString(SPINDORA_SCREENS_DIR) + "/" + name));
}

TEST_F(QuestionPanelWindowTest, HintIsNoAnswer) {
  // "unset" tells a row that did not run from one that ran with an empty input.
  QString seenInput = "unset";
  context.questions.router().setYes(111, [&](TAnswer& a) { seenInput = a.input; });
  context.questions.showQuestion("Code?", 111, 111);
  tick();
  EXPECT_EQ(panel->eQuestion->inputMethodHints(), Qt::ImhDigitsOnly);
  panel->btQuestionYes->click();
  // The field was not entered and still holds its prompt; the answer must deliver an empty string
  // instead of that prompt.
  EXPECT_EQ(seenInput, "");
}

// The panel follows the window's mode; its answer buttons keep their colours
// and round their corners with half their height, also after a resize.
TEST_F(QuestionPanelWindowTest, DarkModePanelAndRoundedAnswerButtons) {
  context.questions.showQuestion("Ride on?", 73, 73);
  tick();
  ASSERT_TRUE(panel->isVisible());
  // Two pixels are cut off on each side so that the edge of the text field does not count.
  const QRect text = panel->lQuestion->geometry().translated(panel->pos()).adjusted(2, 2, -2, -2);
  EXPECT_GT(colourShare(window->grab().toImage(), text, Qt::white), 0.9);
  panel->setDarkMode(true);
  QApplication::processEvents();
  const QImage dark = window->grab().toImage();
  EXPECT_GT(colourShare(dark, text, QColor("#272727")), 0.8);
  EXPECT_GT(colourShare(dark, panel->btQuestionYes->geometry().translated(panel->pos()),
                        QColor("#e6007e")),
            0.3);
  // The odd height checks the rounding down: 40 gives a radius of 20 and 31 gives 15.
  for (int height : {40, 31}) {
    panel->btQuestionYes->setFixedHeight(height);
    QApplication::processEvents();
    EXPECT_EQ(roundButtonRadius(panel->btQuestionYes), height / 2);
    EXPECT_TRUE(panel->btQuestionYes->styleSheet().contains(
        QString("border-radius:%1px;").arg(height / 2)));
  }
  // A new look keeps the rounding.
  context.questions.btQuestionNoClick();
  context.questions.showInfo("Done", TInfoType::information);
  tick();
  // The information hides the No button, but its style sheet must still contain both the
  // background and the rounding.
  EXPECT_TRUE(panel->btQuestionNo->styleSheet().contains("background:"));
  EXPECT_TRUE(panel->btQuestionNo->styleSheet().contains("border-radius:"));
}
