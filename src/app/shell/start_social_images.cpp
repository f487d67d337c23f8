/*
 * Draws the clickable pictures of the start page and computes where they go. An image keeps two
 * picture names and a hover flag; mouse events change the flag and request a repaint, which then
 * picks the name. The group creates three such images, registers them by name with the geometry
 * store, and later moves them through that store alone. Their size derives from the same row
 * calculation that the page's buttons use.
 */
#include "app/shell/start_social_images.h"

#include "ui/bitmap_container.h"
#include "ui/geometry_adapter.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The greeting line's height; the free height below the rider boxes leaves
// room for it.
constexpr float kGreetingHeight = 27;

}  // namespace

TSocialImage::TSocialImage(QWidget* parent, const QString& picture,
                           std::function<void()> clicked)
    : QWidget(parent), clicked(std::move(clicked)) {
  // Here picture is the constructor's parameter; the member of that name is still empty and is
  // filled by this call.
  setPictures(picture, picture + "_H");
}

void TSocialImage::setPictures(const QString& normal, const QString& hoverPicture) {
  picture = normal;
  hover = hoverPicture;
  // The cursor follows the click rule: without a hover picture a release does nothing, so no hand
  // is shown.
  setCursor(hover.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
}

void TSocialImage::enterEvent(QEnterEvent* event) {
  hovered = true;
  update();
  QWidget::enterEvent(event);
}

void TSocialImage::leaveEvent(QEvent* event) {
  hovered = false;
  update();
  QWidget::leaveEvent(event);
}

void TSocialImage::mousePressEvent(QMouseEvent* event) {
  // Taking the press is what brings the release here rather than to the page.
  event->setAccepted(event->button() == Qt::LeftButton);
}

// Qt sends the release to the widget that took the press even when the mouse has left it, hence
// the test against rect().
void TSocialImage::mouseReleaseEvent(QMouseEvent* event) {
  // A press dragged off the image is no click.
  if (event->button() == Qt::LeftButton && !hover.isEmpty() &&
      rect().contains(event->position().toPoint()) && clicked)
    clicked();
}

void TSocialImage::paintEvent(QPaintEvent*) {
  if (picture.isEmpty()) return;
  QPainter painter(this);
  painter.drawPixmap(rect(), TBitmapContainer::getBitmap(currentPicture(), size(),
                                                         devicePixelRatioF()));
}

TStartSocialImages::TStartSocialImages(QWidget* wizardPage, TGeometryStore& store,
                                       TGeometryAdapter& adapter,
                                       const TStartSocialActions& actions)
    : store(store) {
  btWizardYouTube = add(wizardPage, adapter, "btWizardYouTube", "StartYouTube", actions.youTube);
  btWizardFacebook =
      add(wizardPage, adapter, "btWizardFacebook", "StartFacebook", actions.facebook);
  btWizardStrava = add(wizardPage, adapter, "btWizardStrava", "StartStrava", actions.strava);
}

TSocialImage* TStartSocialImages::add(QWidget* page, TGeometryAdapter& adapter,
                                      const QString& name, const QString& picture,
                                      const std::function<void()>& action) {
  // The page owns the image as its Qt parent; the public pointers must not be deleted and end with
  // the page.
  auto* image = new TSocialImage(page, picture, action);
  image->setObjectName(name);
  adapter.bind(name, image);
  store.setParent(name, "pWizard");
  return image;
}

TWizardRows TStartSocialImages::wizardRows(float width, float height, bool phone) {
  // The rider boxes' height and top, then what is left below them. The
  // page's own proportions tell a very wide window.
  float boxHeight = std::min(0.16f * height, 125.0f);
  if (width > 2.5f * height)
    boxHeight = std::min(0.12f * height, 125.0f);
  else if (phone)
    boxHeight = std::min(0.2f * height, 140.0f);
  const float boxTop = (phone || width / height > 2) ? 0.3f * height : 0.35f * height;
  const float free = height - (boxTop + boxHeight) - (phone ? 1 : 2) * kGreetingHeight;
  float h = std::min(free / 7, 70.0f);
  float g = (free - (phone ? 3 : 5) * h) / 6;
  g = std::min(g, 20.0f);
  if (h < 30 || g < 5) {
    // Too tight for five rows: fewer, taller rows.
    h = std::min(free / 6, 70.0f);
    // For 600 x 400, 142 are free and five rows would be 20.3 high; this branch gives 23.7 with
    // gaps of 6.8.
    g = (free - 4 * h) / 7;
  }
  return {h, g};
}

void TStartSocialImages::place(float width, float height, bool phone, bool remoteVisible) {
  const TWizardRows rows = wizardRows(width, height, phone);
  // On a very low page the free height, and with it the row height, can be negative; the images
  // then shrink to nothing.
  const float h = std::max(0.0f, 0.7f * rows.buttonHeight);
  const float w = 1.44f * h;
  const float y = height - rows.rowGap - h;
  const float facebookGap = remoteVisible ? 10 : phone ? 30 : 20;
  const float stravaGap = remoteVisible ? 5 : phone ? 25 : 15;
  store.setRect("btWizardYouTube", {10, y, w, h});
  store.setRect("btWizardFacebook", {10 + w + facebookGap, y, w, h});
  store.setRect("btWizardStrava", {10 + 2 * w + facebookGap + stravaGap, y, w, h});
  // Hidden images are still positioned, since the information line takes its left edge from
  // btWizardStrava.
  for (const char* name : {"btWizardYouTube", "btWizardFacebook", "btWizardStrava"})
    store.setVisible(name, !phone);
  // The information line starts right of the images.
  if (store.find("lWizardInfo")) {
    const float infoX = store.x("btWizardStrava") + w + 20;
    store.setX("lWizardInfo", infoX);
    store.setWidth("lWizardInfo", std::max(0.0f, width - infoX - 20));
  }
}
