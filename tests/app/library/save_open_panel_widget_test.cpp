// The save/open panel's widgets over a page: opened, walked and confirmed
// through its controls.

#include "app/library/save_open_panel.h"
#include "app/library/save_open_panel_widget.h"
#include "ui/grid_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The panel's widgets over a 1000x700 page, showing the panel's state.
struct TSaveOpenPageRig {
  QWidget page;
  TSaveOpenPanelWidget* widget = nullptr;
  TSaveOpenPanel panel{hooks()};
  TSaveOpenPageRig() {
    page.resize(1000, 700);
    widget = new TSaveOpenPanelWidget(panel, &page);
  }
  TSaveOpenHooks hooks() {
    TSaveOpenHooks h;
    h.drives = [] { return QStringList{"/"}; };
    h.changed = [this] {
      if (widget) widget->sync();
    };
    return h;
  }
};

}  // namespace

TEST(SaveOpenPanelWidget, OpensOverThePageAndSavesThroughItsControls) {
  QTemporaryDir dir;
  QDir().mkpath(dir.path() + "/trainings/2025");
  TSaveOpenPageRig rig;
  QWidget& page = rig.page;
  TSaveOpenPanelWidget* widget = rig.widget;
  TSaveOpenPanel& panel = rig.panel;
  QStringList saved;
  panel.setOk(21, [&saved](const QString& folder, const QString& name) { saved << folder + name; });
  page.show();

  panel.ShowSaveOpen(TSaveOpenMode::SAVEFILE, "Save Training", dir.path() + "/trainings", "",
                     "*.sptt", 21, 0);
  ASSERT_TRUE(panel.runDeferred());
  EXPECT_TRUE(widget->isVisible());
  EXPECT_EQ(widget->geometry(), page.rect());
  EXPECT_FALSE(widget->cbSaveOpenDrives->isVisible());
  EXPECT_FALSE(widget->btSaveOpenOK->isEnabled());
  EXPECT_EQ(widget->sgSaveOpen->model()->rowCount(), 2);  // ".." and "2025"

  widget->eSaveOpenFilename->setText("Evening ride.sptt");
  EXPECT_TRUE(widget->btSaveOpenOK->isEnabled());
  EXPECT_EQ(widget->btSaveOpenOK->text(), "Save File");
  widget->btSaveOpenOK->click();
  widget->btSaveOpenOK->click();
  // The second press found OK off; the blank became the safe "_".
  EXPECT_EQ(saved, QStringList{dir.path() + "/trainings/Evening_ride.sptt"});
  EXPECT_FALSE(widget->isVisible());
}

TEST(SaveOpenPanelWidget, TheWindowLayoutPlacesItWhenAttached) {
  TSaveOpenPageRig rig;
  QWidget& page = rig.page;
  TSaveOpenPanelWidget* widget = rig.widget;
  TSaveOpenPanel& panel = rig.panel;
  // The placement resizes the panel, as the layout's commit does: that
  // resize must not run the placement again.
  int placements = 0;
  widget->setPlacement([&] {
    ++placements;
    widget->setGeometry(60, 250, 900, 450);
    widget->sgSaveOpen->setGeometry(5, 80, 890, 360);
  });
  page.show();
  QTemporaryDir dir;
  panel.ShowSaveOpen(TSaveOpenMode::OPENFILE, "Open", dir.path(), "", "*.sptt", 21, 0);
  ASSERT_TRUE(panel.runDeferred());
  EXPECT_GE(placements, 1);
  const int shown = placements;
  EXPECT_EQ(widget->geometry(), QRect(60, 250, 900, 450));
  EXPECT_EQ(widget->sgSaveOpen->geometry(), QRect(5, 80, 890, 360));
  // Detached again, the panel fills its parent by itself.
  widget->setPlacement({});
  widget->resize(800, 400);
  EXPECT_EQ(placements, shown);
  EXPECT_EQ(widget->geometry(), page.rect());
}
