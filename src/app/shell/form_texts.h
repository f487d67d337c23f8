#pragma once
// The window's texts in the current language: one table of rows (control,
// property, text number, English default), each page registering the rows
// of its own controls when it is built. setDisplayTranslations runs the
// table after every load of the translation table, then the registered
// steps (the side menu's texts) and the Bluetooth drivers' sensor-location
// names. Main thread only.

#include <QString>

#include <functional>
#include <vector>

class QWidget;

class TFormTexts {
public:
  enum class TProperty { text, hint, tabCaption };
  struct TRow {
    QString control;  // object name under the window; for tabCaption the tab item
    TProperty property;
    int number;
    QString defaultText;
    QString prefix;  // put before the translated text
  };

  // window: the root the controls are looked up under.
  explicit TFormTexts(QWidget* window) : window(window) {}

  void add(TRow row) { rows.push_back(std::move(row)); }
  void add(const std::vector<TRow>& more) { rows.insert(rows.end(), more.begin(), more.end()); }
  // A step after the rows (texts that are not a control's property).
  void addStep(std::function<void()> step) { steps.push_back(std::move(step)); }

  void setDisplayTranslations();
  size_t rowCount() const { return rows.size(); }

  // The rows of the controls the shell builds: tab captions and the
  // question panel's buttons.
  static std::vector<TRow> tabRows();
  static std::vector<TRow> questionPanelRows();

private:
  void apply(const TRow& row) const;

  QWidget* window;
  std::vector<TRow> rows;
  std::vector<std::function<void()>> steps;
};
