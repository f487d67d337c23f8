#pragma once
// The start page's social images btWizardYouTube, btWizardFacebook and
// btWizardStrava in its bottom row: each shows its named picture, the "_H"
// one under the mouse, and opens its page when clicked. Named controls of
// the geometry store on pWizard. Main thread only.

#include <QString>
#include <QWidget>

#include <functional>

class TGeometryAdapter;
class TGeometryStore;

// One image: its picture follows the mouse, a click reports. An image
// without a hover picture takes no clicks (the start page's selected rider).
class TSocialImage : public QWidget {
public:
  // The hover picture is the picture's "_H" one.
  TSocialImage(QWidget* parent, const QString& picture, std::function<void()> clicked);
  void setPictures(const QString& normal, const QString& hover);
  // The picture shown now ("StartFacebook" or "StartFacebook_H").
  QString currentPicture() const { return hovered && !hover.isEmpty() ? hover : picture; }

protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QString picture;
  QString hover;
  std::function<void()> clicked;
  bool hovered = false;
};

struct TStartSocialActions {
  std::function<void()> youTube;   // btWizardYouTubeClick
  std::function<void()> facebook;  // btWizardFacebookClick
  std::function<void()> strava;    // btWizardStravaClick
};

// The start page's button height and row gap, which the bottom row's
// images follow.
struct TWizardRows {
  float buttonHeight = 0;
  float rowGap = 0;
};

class TStartSocialImages {
public:
  TStartSocialImages(QWidget* wizardPage, TGeometryStore& store, TGeometryAdapter& adapter,
                     const TStartSocialActions& actions);

  // The button rows of a start page of that size (width, height).
  static TWizardRows wizardRows(float width, float height, bool phone);
  // Places the images along the page's bottom edge (hidden in phone mode)
  // and the information line lWizardInfo right of them.
  void place(float width, float height, bool phone, bool remoteVisible = false);

  TSocialImage* btWizardYouTube = nullptr;
  TSocialImage* btWizardFacebook = nullptr;
  TSocialImage* btWizardStrava = nullptr;

private:
  TSocialImage* add(QWidget* page, TGeometryAdapter& adapter, const QString& name,
                    const QString& picture, const std::function<void()>& action);

  TGeometryStore& store;
};
