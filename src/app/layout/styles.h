#pragma once
// Styles and dark mode: the style files ("*.style", style sheets) of the
// installation's and the data folder's "styles" folder, the chosen one
// applied to the application, and the colours the program sets itself for
// a dark or a light style (grids, panels, status texts, the pictures'
// suffix). A style is dark unless its name is empty or "light" in any case.
// Main thread only.

#include "ui/style_colours.h"

#include <QColor>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class TConfigList;

struct TStyleFile {
  QString name;  // the file name without ".style"
  QString file;  // the full file name
};

// What applying a style touches; each empty hook is skipped.
struct TStylesHooks {
  // The application's style sheet; empty: the platform's default look.
  std::function<void(const QString& sheet)> setStyleSheet;
  // Sets a colour of a named control (fill or font) when the control exists.
  std::function<void(const QString& control, bool fill, const QColor& colour)> setColour;
  std::function<void()> relayout;          // the resize check with force
  std::function<void()> markConfigChanged;  // main configuration file
  std::function<void(bool dark)> modeChanged;  // pictures, side menu
  // Sets the text of a named control when the control exists.
  std::function<void(const QString& control, const QString& text)> setText;
  // The texts have been translated once: the start page's information
  // follows the mode only from then on.
  std::function<bool()> textsReady;
  // The device layer's status colours: connecting, connected, error.
  std::function<void(QRgb connecting, QRgb connected, QRgb error)> setDeviceColours;
};

class TStyles {
public:
  void setHooks(TStylesHooks hooks) { this->hooks = std::move(hooks); }

  // The style files of both folders, each name once: the installation
  // folder's file wins.
  static std::vector<TStyleFile> listStyleFiles(const QString& appPath, const QString& appPathRef);
  // Whether a style sheet can be used; false with the reason.
  static bool parses(const QString& sheet, QString& error);

  // The start: lists the styles and chooses the stored one ("UIStyle",
  // default "Dark"); then applies it.
  void initStyle(const QString& appPath, const QString& appPathRef, const TConfigList& config);
  // A later choice: only the chosen style is applied again.
  void initStyle();
  void cbConfigStylesChange(int index);

  QString getUsedStyle() const;
  bool dark() const { return darkMode; }
  const TStyleColours& colours() const { return styleColours; }
  const std::vector<TStyleFile>& styles() const { return list; }
  int chosenIndex() const { return chosen; }
  QColor pageBackgroundColor() const { return pageBackground; }
  // The fills the mode gave, by control.
  const std::map<QString, QColor>& fillColours() const { return fills; }
  // The font colour set on a control for the mode, invalid when none is.
  QColor fontColour(const QString& control) const {
    const auto found = fonts.find(control);
    return found == fonts.end() ? QColor() : found->second;
  }
  // The start page's information line in the mode's colours (texts 2269
  // dark, 2268 light) and its setting on the start page.
  QString wizardInfoText() const;
  void applyWizardInfo();
  // "UIStyle", unless the name is the default "Dark".
  void storeSettings(TConfigList& config) const;

private:
  void applyChosenStyle(bool atStart);
  void applyColours();
  void setFill(const QString& control, const QColor& colour);
  void setFont(const QString& control, const QColor& colour);

  TStylesHooks hooks;
  std::vector<TStyleFile> list;
  int chosen = -1;
  bool darkMode = false;
  TStyleColours styleColours = TStyleColours::forMode(false);
  QColor pageBackground;
  // The colours set, by control, so copies follow what was set.
  std::map<QString, QColor> fills;
  std::map<QString, QColor> fonts;
};
