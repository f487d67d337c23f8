/*
 * Puts translated texts on the window's widgets. Rows name their control by object name, and the
 * widget is looked up anew on each run, so no widget pointer is kept and rows may be added before
 * their page exists. The same table can be run again after a language change, because each text is
 * built from the row and not from what the control shows.
 */
#include "app/shell/form_texts.h"

#include "devices/my_bluetooth_le.h"
#include "foundation/mlog.h"
#include "foundation/translation.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>

void TFormTexts::setDisplayTranslations() {
  mlog::info("setDisplayTranslations");
  for (const TRow& row : rows) apply(row);
  // Steps run after the rows, so a step can replace a text that a row has just set.
  for (const auto& step : steps) step();
  TMyBluetoothLE::setSensorLocationNames(
      [](int id, const QString& defaultText) { return translation::get(id, defaultText); });
}

void TFormTexts::apply(const TRow& row) const {
  // findChild searches the whole tree under window by object name; without a window each row is
  // skipped.
  auto* control = window ? window->findChild<QWidget*>(row.control) : nullptr;
  if (!control) return;  // the page that owns it is not built
  // The prefix is put in front as it is and is not translated.
  const QString text = row.prefix + translation::get(row.number, row.defaultText);
  switch (row.property) {
    case TProperty::hint:
      control->setToolTip(text);
      break;
    case TProperty::tabCaption:
      // A tab item sits in its tab control's page stack.
      for (QWidget* up = control->parentWidget(); up; up = up->parentWidget()) {
        // The nearest tab widget ends the search, even when indexOf gives -1 because the control
        // is not itself a page of it.
        if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
          const int index = tabs->indexOf(control);
          if (index >= 0) tabs->setTabText(index, text);
          break;
        }
      }
      break;
    case TProperty::text:
      // A control that is neither a button nor a label keeps its text.
      if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
      else if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
      break;
  }
}

std::vector<TFormTexts::TRow> TFormTexts::tabRows() {
  const auto tab = [](const char* name, int number, const char* text) {
    return TRow{name, TProperty::tabCaption, number, text, {}};
  };
  return {tab("tiExercises", 1542, "Workouts"),      tab("tiConnections", 1561, "Profile"),
          tab("tiAudio", 1562, "Audio"),             tab("tiConfig", 1576, "Common"),
          tab("tiPreferences", 1699, "Preferences"), tab("tiCompressedView", 1814, "Compressed"),
          tab("tiTrainings", 1816, "Training (details)"), tab("tiZones", 1823, "Zones")};
}

std::vector<TFormTexts::TRow> TFormTexts::questionPanelRows() {
  return {{"btQuestionYes", TProperty::text, 1000, "Yes", {}},
          {"btQuestionNo", TProperty::text, 1001, "No", {}},
          {"btQuestionOK", TProperty::text, 1013, "OK", {}}};
}
