// The start page's social images: their pictures follow the mouse, a click
// opens their page, and they sit in the page's bottom row (not in phone
// mode).

#include "app/shell/start_social_images.h"
#include "ui/bitmap_container.h"
#include "ui/geometry_adapter.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

class StartSocialImagesTest : public testing::Test {
protected:
  void SetUp() override {
    page.setObjectName("pWizard");
    adapter.bind("pWizard", &page);
    store.setRect("pWizard", {170, 0, 1100, 700});
  }
  TStartSocialActions actions() {
    return {[this] { clicks << "YouTube"; }, [this] { clicks << "Facebook"; },
            [this] { clicks << "Strava"; }};
  }
  static void hover(QWidget* w, bool inside) {
    if (inside) {
      QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
      QApplication::sendEvent(w, &enter);
    } else {
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(w, &leave);
    }
  }
  // A click as the window delivers it: the release goes to the widget only
  // when it took the press.
  static void click(QWidget* w, QPointF pressAt, QPointF releaseAt) {
    QMouseEvent down(QEvent::MouseButtonPress, pressAt, w->mapToGlobal(pressAt), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    if (!down.isAccepted()) return;
    QMouseEvent up(QEvent::MouseButtonRelease, releaseAt, w->mapToGlobal(releaseAt),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
  }

  QWidget page;
  TGeometryStore store;
  TGeometryAdapter adapter{store};
  QStringList clicks;
};

TEST_F(StartSocialImagesTest, PicturesFollowTheMouseAndClicksOpenTheirPages) {
  TStartSocialImages images(&page, store, adapter, actions());
  struct Row {
    TSocialImage* image;
    const char* normal;
    const char* hovered;
    const char* click;
  };
  for (const Row& row : {Row{images.btWizardFacebook, "StartFacebook", "StartFacebook_H", "Facebook"},
                         Row{images.btWizardStrava, "StartStrava", "StartStrava_H", "Strava"},
                         Row{images.btWizardYouTube, "StartYouTube", "StartYouTube_H", "YouTube"}}) {
    SCOPED_TRACE(row.normal);
    // Every picture named here is one the window holds.
    EXPECT_TRUE(TBitmapContainer::contains(row.normal));
    EXPECT_TRUE(TBitmapContainer::contains(row.hovered));
    EXPECT_EQ(row.image->currentPicture(), row.normal);
    hover(row.image, true);
    EXPECT_EQ(row.image->currentPicture(), row.hovered);
    hover(row.image, false);
    EXPECT_EQ(row.image->currentPicture(), row.normal);
    row.image->resize(40, 30);
    clicks.clear();
    click(row.image, {5, 5}, {6, 6});
    // A press dragged off the image opens nothing.
    click(row.image, {5, 5}, {60, 5});
    EXPECT_EQ(clicks, QStringList{row.click});
  }
}

TEST_F(StartSocialImagesTest, TheImagesLineUpAlongTheBottomEdge) {
  TStartSocialImages images(&page, store, adapter, actions());
  store.setRect("lWizardInfo", {20, 650, 1060, 30});
  for (const QSizeF size : {QSizeF(1100, 700), QSizeF(700, 500), QSizeF(2400, 600), QSizeF(400, 300)}) {
    SCOPED_TRACE(size.width());
    images.place(size.width(), size.height(), false);
    const TLogicalRect you = store.rect("btWizardYouTube");
    const TLogicalRect face = store.rect("btWizardFacebook");
    const TLogicalRect strava = store.rect("btWizardStrava");
    const TWizardRows rows = TStartSocialImages::wizardRows(size.width(), size.height(), false);
    EXPECT_GT(you.height, 0);
    EXPECT_FLOAT_EQ(you.height, 0.7f * rows.buttonHeight);
    EXPECT_FLOAT_EQ(you.width, 1.44f * you.height);
    EXPECT_FLOAT_EQ(you.x, 10);
    EXPECT_FLOAT_EQ(you.y + you.height, size.height() - rows.rowGap);
    EXPECT_LE(you.y + you.height, size.height());
    for (const TLogicalRect& r : {face, strava}) {
      EXPECT_FLOAT_EQ(r.y, you.y);
      EXPECT_FLOAT_EQ(r.height, you.height);
      EXPECT_FLOAT_EQ(r.width, you.width);
    }
    EXPECT_FLOAT_EQ(face.x, you.x + you.width + 20);
    EXPECT_FLOAT_EQ(strava.x, face.x + face.width + 15);
    // The information line beside them keeps the page's right margin.
    EXPECT_FLOAT_EQ(store.x("lWizardInfo"), strava.x + strava.width + 20);
    EXPECT_FLOAT_EQ(store.x("lWizardInfo") + store.width("lWizardInfo"), size.width() - 20);
    for (const char* name : {"btWizardYouTube", "btWizardFacebook", "btWizardStrava"})
      EXPECT_TRUE(store.visible(name)) << name;
  }
  // The remote button beside them draws them closer together.
  images.place(1100, 700, false, true);
  EXPECT_FLOAT_EQ(store.x("btWizardFacebook"),
                  store.x("btWizardYouTube") + store.width("btWizardYouTube") + 10);
  EXPECT_FLOAT_EQ(store.x("btWizardStrava"),
                  store.x("btWizardFacebook") + store.width("btWizardFacebook") + 5);
  images.place(400, 700, true);
  for (const char* name : {"btWizardYouTube", "btWizardFacebook", "btWizardStrava"})
    EXPECT_FALSE(store.visible(name)) << name;
}

TEST(WizardRows, RowsShrinkOnALowPageAndTheGapIsCapped) {
  // A tall page: the gap stops at 20, the buttons at 70.
  const TWizardRows tall = TStartSocialImages::wizardRows(1000, 2000, false);
  EXPECT_FLOAT_EQ(tall.buttonHeight, 70);
  EXPECT_FLOAT_EQ(tall.rowGap, 20);
  // A low page: fewer, taller rows (a sixth of the free height).
  const float height = 300;
  const float free = height - (0.35f * height + 0.16f * height) - 2 * 27;
  const TWizardRows low = TStartSocialImages::wizardRows(500, height, false);
  EXPECT_FLOAT_EQ(low.buttonHeight, free / 6);
  EXPECT_FLOAT_EQ(low.rowGap, (free - 4 * low.buttonHeight) / 7);
}

}  // namespace
