#pragma once
// One entry of the side menu: its id (also the number of its text), kind,
// texts, pictures and font colours. The controls that show it are named
// controls of the geometry store ("menuRow3", "menuImage3", "menuLabel3"),
// placed by TMyMenuItemList; what they show is kept here for the menu widget.

#include <QRgb>
#include <QString>

// What every entry of one menu shares: the theme, the phone mode and the zoom.
struct TMenuState {
  bool darkMode = false;
  bool phoneMode = false;
  int zoomPercent = 100;
  QRgb colour = 0xFF000000;
};

class TMyMenuItem {
public:
  // The kinds of entries.
  static constexpr int kSpacer = -1;
  static constexpr int kAction = 0;
  static constexpr int kPage = 1;
  static constexpr int kToggle = 2;

  TMyMenuItem(const TMenuState& state, int transId, int selectable, QString defaultCaption,
              QString bitmapPrefix, bool visible, bool hide, bool enabled, bool selected);

  QString getText() const;
  QString getHint() const;
  // The picture's name; empty when the picture collection has none of it.
  QString getBitmap(bool onHover, bool fullscreenOverlay) const;
  QRgb getFontColor() const;
  QRgb getHoverFontColor() const;

  bool shown() const { return visible && !hide; }
  bool gone() const { return !visible && hide; }

  int transId;
  int selectable;
  QString defaultCaption;
  QString bitmapPrefix;
  bool visible;
  bool hide;
  bool enabled;
  bool selected;

  // What the controls show (set by the list, read by the menu widget).
  struct TShown {
    QString text;
    QString hint;
    QString bitmap;
    QRgb fontColor = 0;
    float fontSize = 0;
  } controls;

private:
  QString suffix(bool onHover, bool fullscreenOverlay) const;
  const TMenuState& state;
};
