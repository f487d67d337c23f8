// The save/open panel's widgets over a page: opened, walked and confirmed
// through its controls.

#include "app/library/save_open_panel.h"
#include "app/library/save_open_panel_widget.h"
#include "test_paths.h"
#include "ui/grid_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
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

// The trainings' six columns at the window's zoom: each header caption
// whole in its section, in a grid wide enough for them all (the wide
// columns give the name column what its caption needs), and the columns'
// logical widths at the zoom where the grid has room.
TEST(SaveOpenPanelWidget, EveryHeaderCaptionHoldsAtTheZoom) {
  struct TCase {
    double zoom;
    int gridWidth;
  };
  for (const TCase c : {TCase{1.5, 930}, TCase{1.0, 990}, TCase{1.5, 1700}}) {
    SCOPED_TRACE(QString("zoom %1, grid %2 px").arg(c.zoom).arg(c.gridWidth).toStdString());
    TSaveOpenPageRig rig;
    TSaveOpenPanelWidget* widget = rig.widget;
    TGridView* grid = widget->sgSaveOpen;
    QFont font = grid->font();
    font.setPixelSize(int(14 * c.zoom));
    grid->setFont(font);
    grid->horizontalHeader()->setFont(font);
    grid->horizontalHeader()->setStyleSheet("QHeaderView::section { border: 0px; padding: 2px; }");
    widget->setZoom([z = c.zoom] { return z; });
    widget->setPlacement([&] {
      widget->setGeometry(0, 0, c.gridWidth + 12, 500);
      grid->setGeometry(6, 80, c.gridWidth, 400);
    });
    rig.page.resize(c.gridWidth + 12, 500);
    rig.page.show();
    QTemporaryDir dir;
    rig.panel.ShowSaveOpen(TSaveOpenMode::OPENFILE, "Open Training", dir.path(), "", "*.sptt", 11, 0);
    ASSERT_TRUE(rig.panel.runDeferred());
    QHeaderView* header = grid->horizontalHeader();
    ASSERT_EQ(header->count(), 6);
    const QFontMetricsF metrics(header->font());
    int total = 0;
    for (int section = 0; section < header->count(); ++section) {
      total += header->sectionSize(section);
      const QString caption = grid->model()->headerData(section, Qt::Horizontal).toString();
      if (caption.isEmpty()) continue;
      QStyleOptionHeader option;
      option.initFrom(header);
      option.orientation = Qt::Horizontal;
      option.rect = QRect(0, 0, header->sectionSize(section), header->height());
      const int room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
      EXPECT_LE(metrics.horizontalAdvance(caption), room + 0.5)
          << "\"" << caption.toStdString() << "\" cut at " << header->sectionSize(section) << " px";
    }
    EXPECT_LE(total, grid->width()) << "the columns run past the grid";
    // The action column keeps its logical 106.
    EXPECT_NEAR(header->sectionSize(5), 106 * c.zoom, 1);
    // With room the fixed columns have their logical widths at the zoom.
    if (c.gridWidth == 1700) EXPECT_NEAR(header->sectionSize(2), 200 * c.zoom, 1);
  }
}

// The columns span the grid's whole width as the window lays it out, at
// every window size and zoom, in the trainings' six columns and in the
// folder choice's two: a short folder (no scroll bar) and a long one (the
// scroll bar takes its room from the columns, no sideways scroll bar).
TEST(SaveOpenPanelWidget, TheColumnsFillTheGridAtEverySizeAndZoom) {
  struct TCase {
    const char* window;
    double zoom;
    int gridWidth;
  };
  // The grid's widths the window's layout gives it at 1024x600, 1600x900
  // and 3440x1440.
  const TCase cases[] = {{"1024x600", 1.0, 974},  {"1024x600", 1.5, 959},  {"1600x900", 1.0, 1532},
                         {"1600x900", 1.5, 1522}, {"3440x1440", 1.0, 3315}, {"3440x1440", 1.5, 3305}};
  for (const TCase& c : cases)
    for (const int okCode : {11, 6})
      for (const int folders : {1, 60}) {
        SCOPED_TRACE(QString("%1 at %2 %, OK code %3, %4 folders")
                         .arg(c.window).arg(c.zoom * 100).arg(okCode).arg(folders).toStdString());
        TSaveOpenPageRig rig;
        TSaveOpenPanelWidget* widget = rig.widget;
        TGridView* grid = widget->sgSaveOpen;
        QFont font = grid->font();
        font.setPixelSize(int(14 * c.zoom));
        grid->setFont(font);
        grid->horizontalHeader()->setFont(font);
        widget->setZoom([z = c.zoom] { return z; });
        widget->setPlacement([&] {
          widget->setGeometry(0, 0, c.gridWidth + 10, 500);
          grid->setGeometry(5, 80, c.gridWidth, 400);
        });
        rig.page.resize(c.gridWidth + 10, 500);
        rig.page.show();
        QTemporaryDir dir;
        for (int i = 0; i < folders; ++i) QDir(dir.path()).mkdir(QString("ride %1").arg(i, 2, 10, QChar('0')));
        if (okCode == 11)
          rig.panel.ShowSaveOpen(TSaveOpenMode::OPENFILE, "Open Training", dir.path(), "", "*.sptt", 11, 0);
        else
          rig.panel.ShowSaveOpen(TSaveOpenMode::SELECTDIR, "Choose a folder", dir.path(), "", "", 6, 0);
        ASSERT_TRUE(rig.panel.runDeferred());
        QApplication::processEvents();
        const QHeaderView* header = grid->horizontalHeader();
        ASSERT_GT(header->count(), 1);
        EXPECT_EQ(grid->verticalScrollBar()->isVisible(), folders > 1);
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        EXPECT_EQ(header->length(), grid->viewport()->width())
            << "the columns end " << grid->viewport()->width() - header->length() << " px before the grid's edge";
      }
}

// In both looks a disabled OK/Select button is drawn grey, not in the
// pink of the enabled one, and the picked row of the list takes the
// style's selection colour, not the platform's blue.
TEST(SaveOpenPanelWidget, ADisabledOkLooksDisabledAndThePickedRowTakesTheStylesColour) {
  for (const char* name : {"Dark", "Light"}) {
    SCOPED_TRACE(name);
    QFile file(sourceDir() + "/styles/" + name + ".style");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    {
      QTemporaryDir dir;
      QDir().mkpath(dir.path() + "/clips");
      TSaveOpenPageRig rig;
      rig.page.show();
      rig.panel.ShowSaveOpen(TSaveOpenMode::SELECTDIR, "Choose a folder", dir.path(), "", "*.*", 0, 0);
      ASSERT_TRUE(rig.panel.runDeferred());
      auto* ok = rig.widget->findChild<QPushButton*>("btSaveOpenOK");
      ASSERT_NE(ok, nullptr);
      QColor fills[2];
      for (bool enabled : {true, false}) {
        rig.panel.okEnabled = enabled;
        rig.widget->sync();
        ASSERT_EQ(ok->isEnabled(), enabled);
        const QImage shot = ok->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        // Left of the caption, below the rounded corner: the button's fill.
        fills[enabled ? 0 : 1] = QColor(shot.pixel(ok->height() / 2 + 2, ok->height() / 2));
      }
      EXPECT_GT(fills[0].hsvSaturation(), 150) << fills[0].name().toStdString();
      EXPECT_LT(fills[1].hsvSaturation(), 40) << fills[1].name().toStdString();

      auto* grid = rig.widget->findChild<TGridView*>("sgSaveOpen");
      ASSERT_NE(grid, nullptr);
      grid->ensurePolished();
      EXPECT_EQ(grid->palette().color(QPalette::Active, QPalette::Highlight).name(), QString("#df2d8e"));
      EXPECT_EQ(grid->palette().color(QPalette::Inactive, QPalette::Highlight).name(), QString("#df2d8e"));
    }
  }
  qApp->setStyleSheet({});
}
