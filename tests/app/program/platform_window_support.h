#pragma once
// The training platforms in the window tests: the program pointed at the
// fake platforms, the platform set the connections file stores, and the
// Rider tab's platform chooser opened from rider 1's field.

#include "ride_window_rig.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QTemporaryDir>

// The program reads the platforms' addresses (the fake's endpoints as
// JSON) from a configuration file in configDir, which outlives the run.
inline void usePlatformConfig(const QByteArray& endpoints, const QTemporaryDir& configDir) {
  const QString config = configDir.filePath("platforms.json");
  QFile out(config);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(endpoints);
  out.close();
  qputenv("SPINDORA_PLATFORM_CONFIG", config.toUtf8());
}

// Rider 1's stored platform set; -2 while the file holds none.
inline qint64 storedPlatforms() {
  const QRegularExpression stored("useTrainingDataPlatform\\D*(-?\\d+)");
  const QRegularExpressionMatch match =
      stored.match(QString::fromUtf8(fileBytes(dataRoot() + "Spindora.spcc")));
  return match.hasMatch() ? match.captured(1).toLongLong() : -2;
}

// A click into rider 1's platform field opens the chooser; field and
// chooser are handed back.
inline void openPlatformChooser(const TWindowView& view, QComboBox*& field, QWidget*& chooser) {
  field = view.find<QComboBox>("cbConnectionsStrava1X");
  ASSERT_NE(field, nullptr);
  QComboBox* shown = field;
  ASSERT_TRUE(waitUntil([shown] { return shown->isVisible(); }));
  QWidget* target = field->lineEdit() ? static_cast<QWidget*>(field->lineEdit()) : field;
  QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
  chooser = view.find<QWidget>("rConnectionsStravaX");
  QWidget* panel = chooser;
  ASSERT_TRUE(panel && waitUntil([panel] { return panel->isVisible(); }));
}
