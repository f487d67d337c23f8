/*
 * Draws a workout picture on the ride panel, in a widget made on first need and found again by
 * name through the layout's adapter. Showing and hiding change visibility in the logical store,
 * and a commit then carries it to the widgets. Hiding keeps the widget and its picture for the
 * next call.
 */
#include "app/layout/race_logo.h"

#include "app/layout/main_layout.h"
#include "foundation/mlog.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

// The picture kept in its proportions, centred on the start page's colour.
class TRaceLogoView : public QWidget {
public:
  TRaceLogoView(QWidget* parent, QColor fill) : QWidget(parent), fill(fill) {}
  void setPicture(const QPixmap& picture) {
    this->picture = picture;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), fill);
    painter.setPen(fill);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (picture.isNull()) return;
    // A 400x100 picture in a 200x100 widget becomes 200x50 and is drawn at y = 25, with the fill
    // above and below.
    const QPixmap scaled = picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
  }

private:
  QColor fill;
  QPixmap picture;
};

}  // namespace

QWidget* TRaceLogo::widget() const { return layout.adapter().widget(kName); }

QWidget* TRaceLogo::create() {
  QWidget* panel = layout.adapter().widget(QStringLiteral("pExercise"));
  // Without the ride panel nothing is bound, so a later call to show tries again.
  if (!panel) return nullptr;
  const QWidget* startPage = layout.adapter().widget(QStringLiteral("pWizard"));
  const QColor fill = startPage ? startPage->palette().color(QPalette::Window) : QColor(Qt::white);
  auto* view = new TRaceLogoView(panel, fill);
  view->setObjectName(kName);
  layout.store().setParent(kName, QStringLiteral("pExercise"));
  layout.adapter().bind(kName, view);
  return view;
}

void TRaceLogo::show(const QString& imageFile) {
  QWidget* view = widget();
  if (!view && imageFile.isEmpty()) return;
  if (!view) view = create();
  if (!view) return;
  if (!imageFile.isEmpty()) {
    const QPixmap picture(imageFile);
    if (picture.isNull()) mlog::info("Race logo not readable: " + imageFile);
    else static_cast<TRaceLogoView*>(view)->setPicture(picture);
  }
  layout.store().setVisible(kName, true);
  // Visibility and position are both set before the commit, so one commit applies them together.
  layout.rideScreen().positionRaceLogo();
  layout.commit();
  view->raise();
}

void TRaceLogo::hide() {
  if (!widget()) return;
  layout.store().setVisible(kName, false);
  layout.commit();
}
