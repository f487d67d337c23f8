#pragma once
// A GPX route read from the start page as the rider imports one: the file,
// the file dialog answered with it, and the import's questions.

#include "ride_window_rig.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <functional>

// A short climb north, a point every 50 m, in the home folder.
inline QString writeClimbRoute(const QString& name) {
  const QString file = homeFolder + "/" + name + ".gpx";
  QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                   "<trk><name>" +
                   name.toUtf8() + "</name><trkseg>\n";
  for (int i = 0; i <= 40; ++i)
    gpx += QString("<trkpt lat=\"%1\" lon=\"11.000000\"><ele>%2</ele></trkpt>\n")
               .arg(47.0 + i * 50.0 / 111195.0, 0, 'f', 7)
               .arg(500 + 2 * i)
               .toUtf8();
  gpx += "</trkseg></trk></gpx>\n";
  QFile out(file);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(gpx);
  return file;
}

// The file dialog the import opens, answered with the file once it shows.
inline void answerRouteFileDialog(const QString& file) {
  static std::function<void()> poll;
  poll = [file] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      dialog->setDirectory(QFileInfo(file).absolutePath());
      dialog->selectFile(QFileInfo(file).fileName());
      static_cast<QDialog*>(dialog)->accept();
      return;
    }
    QTimer::singleShot(50, poll);
  };
  QTimer::singleShot(50, poll);
}

// The import's and the start's questions: the route without warm-up, as a
// real course, the devices connected again.
inline void answerRouteImportQuestion(QWidget& window) {
  const TQuestionView question{window};
  if (!question.shown()) return;
  const QString text = question.text();
  const char* button = nullptr;
  if (text.contains("warmup")) button = "btQuestionNo";
  else if (text.contains("Pass GPX-Parts")) button = "btQuestionYes";
  else if (text.contains("connect first")) button = "btQuestionYes";
  else if (text.contains("real course (GPX)")) button = "btQuestionOK";
  if (QAbstractButton* b = button ? question.button(button) : nullptr; b && b->isVisible())
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// The route read from the start page (its own button in the full mode, else
// the import of a course or workout) until the ride screen can play it.
inline void readRouteFromStartPage(TSpindoraF& window, const TWindowView& view, const QString& name) {
  ASSERT_NO_FATAL_FAILURE(clickMenu(view, "Startpage"));
  answerRouteFileDialog(writeClimbRoute(name));
  auto* gpxRead = view.find<QWidget>("btWizardGPXRead");
  ASSERT_NO_FATAL_FAILURE(view.click(gpxRead && gpxRead->isVisible() ? "btWizardGPXRead" : "btWizardImportERG"));
  ASSERT_TRUE(waitUntil([&] {
    answerRouteImportQuestion(window);
    auto* play = view.find<QWidget>("btPlay");
    return play && play->isVisible() && play->isEnabled() && !TQuestionView{window}.shown();
  })) << TQuestionView{window}.text().toStdString();
}
