/*
 * Finds an option's key in the combo text whatever its case, cuts out the number behind it and
 * holds the value to the option's range. Both options convert through finiteNumber, which reads
 * only a decimal point, so a comma has to be replaced before the call. Text without a usable
 * number gives nullopt or -1, never a default factor.
 */
#include "app/connections/combo_options.h"

#include "devices/ble_log.h"
#include "devices/bluetooth_le_trainer.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// The C locale's reading: the same on every system, "nan" and "inf" refused.
std::optional<double> finiteNumber(const QString& text) {
  bool ok = false;
  const double value = QLocale::c().toDouble(text, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> TComboOptions::treadmillFix(const QString& text) {
  static const QString kKey = QStringLiteral("(fix:");
  const int at = text.toLower().indexOf(kKey);
  if (at < 0) return std::nullopt;
  const int start = at + kKey.size();
  const int end = text.indexOf(')', start);
  // Without a closing bracket the rest of the text is taken: "(fix:1,05" still gives 1.05, while
  // words behind the number make the conversion fail.
  QString number = text.mid(start, end < 0 ? -1 : end - start).trimmed();
  number.replace(',', '.');
  const auto value = finiteNumber(number);
  if (!value) return std::nullopt;
  return std::clamp(*value, kMinTreadmillFix, kMaxTreadmillFix);
}

void TComboOptions::checkTreadmillFix(const QString& text, TBluetoothLETrainer& trainer) {
  if (const auto fix = treadmillFix(text)) trainer.treadmillFix = *fix;
}

double TComboOptions::parseSpeedFix(const QString& text) {
  static const QString kKey = QStringLiteral("SPFIX");
  const int at = text.toUpper().indexOf(kKey);
  if (at < 0) return -1;
  QString number;
  bool separator = false;
  for (int i = at + kKey.size(); i < text.size(); ++i) {
    const QChar c = text[i];
    if (c >= '0' && c <= '9') {
      number += c;
    } else if ((c == ',' || c == '.') && !separator) {
      separator = true;
      number += '.';
    } else {
      break;
    }
  }
  // "SPFIX2,5.1" ended at its second mark and gives 2.5, "SPFIX0.05" is raised to 0.1, and a key
  // without digits leaves an empty text that does not convert.
  const auto value = finiteNumber(number);
  if (!value || *value <= 0) return -1;
  const double fix = std::clamp(*value, kMinSpeedFix, kMaxSpeedFix);
  TBleLog::connectionsInfo("Activate Speed Fix with value: " + QString::number(fix), false);
  return fix;
}
