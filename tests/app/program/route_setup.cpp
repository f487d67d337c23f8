/*
 * Takes a rider's GPX import from a generated file to a playable route. readFromStartPage ties the
 * steps together: it writes the route, queues the dialog's answer, clicks the read button, then
 * answers questions until btPlay can be used. The dialog is answered from a timer, the questions
 * from the wait's condition.
 */
#include "route_setup.h"

#include "ride_window_rig.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace route_setup {

QString writeRoute(const QString& name, int steps, int rise) {
  const QString file = homeFolder + "/" + name + ".gpx";
  QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                   "<trk><name>" + name.toUtf8() + "</name><trkseg>\n";
  // One degree of latitude is about 111195 m, so 50 / 111195 degrees is a 50 m step; 40 steps
  // rising 2 give 41 points over 2000 m, from 500 to 580 m.
  for (int i = 0; i <= steps; ++i)
    gpx += QString("<trkpt lat=\"%1\" lon=\"11.000000\"><ele>%2</ele></trkpt>\n")
               .arg(47.0 + i * 50.0 / 111195.0, 0, 'f', 7)
               .arg(500 + rise * i)
               .toUtf8();
  gpx += "</trkseg></trk></gpx>\n";
  QFile out(file);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
  out.write(gpx);
  return file;
}

void answerFileDialog(const QString& file) {
  // Static because the lambda queues poll again by name after this function has returned.
  static std::function<void()> poll;
  poll = [file] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      dialog->setDirectory(QFileInfo(file).absolutePath());
      dialog->selectFile(QFileInfo(file).fileName());
      // accept() is protected in QFileDialog but public in QDialog; being virtual, it still runs
      // the file dialog's own version.
      static_cast<QDialog*>(dialog)->accept();
      return;
    }
    QTimer::singleShot(50, poll);
  };
  QTimer::singleShot(50, poll);
}

const char* readButton(const TWindowView& view) {
  auto* read = view.find<QWidget>("btWizardGPXRead");
  return read && read->isVisible() ? "btWizardGPXRead" : "btWizardImportERG";
}

const char* importAnswer(const QString& question) {
  // The first match wins, and the match is case-sensitive.
  if (question.contains("warmup")) return "btQuestionNo";
  if (question.contains("Pass GPX-Parts")) return "btQuestionYes";
  if (question.contains("connect first")) return "btQuestionYes";
  if (question.contains("real course (GPX)")) return "btQuestionOK";
  return nullptr;
}

bool answerImportQuestion(QWidget& window) {
  const TQuestionView question{window};
  if (!question.shown()) return false;
  const char* name = importAnswer(question.text());
  QAbstractButton* button = name ? question.button(name) : nullptr;
  if (!button || !button->isVisible()) return false;
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  return true;
}

void readFromStartPage(TSpindoraF& window, const TWindowView& view, const QString& name) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  // Queued before the click, so the timer is already running if the dialog blocks inside it.
  answerFileDialog(writeRoute(name, 40, 2));
  ASSERT_NO_FATAL_FAILURE(view.click(readButton(view)));
  // Each pass answers at most one question, so questions that follow one another are taken in
  // turn.
  ASSERT_TRUE(waitUntil([&] {
    answerImportQuestion(window);
    auto* play = view.find<QWidget>("btPlay");
    return play && play->isVisible() && play->isEnabled() && !TQuestionView{window}.shown();
  })) << TQuestionView{window}.text().toStdString();
}

}  // namespace route_setup
