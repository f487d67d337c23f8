/*
 * Turns the chart switches into text and back, and settles which stored text applies when a
 * training is selected. The rider's own text comes first, then the configuration's newer key, then
 * its older one. Selecting only reads these sources, while a user's change writes the rider's
 * text. The switch states also feed the chart's options through the same channel mapping that
 * enables the switches.
 */
#include "app/history/display_options.h"

#include "foundation/mlog.h"
#include "model/rider/rider.h"
#include "foundation/string_utils.h"

#include <QStringList>

namespace {


// The older key's value when every switch it knew was off: it stood for "not set".
const QString kOldNone = QStringLiteral("false|false|false|false|false|false|false");

}  // namespace

TDisplayOptions::TStates TDisplayOptions::parse(const QString& stored) {
  TStates states;
  states.fill(true);
  const QStringList parts = stored.split('|');
  const int count = stored.isEmpty() ? 0 : int(parts.size());
  // Missing trailing words leave their switches on: "false|true|true|true|true|true" turns off
  // switch 0 only, and 6 and 7 stay on. Any word other than exactly "true" counts as off.
  if (count < 6 || count > kCount) return states;
  for (int i = 0; i < count; ++i) states[size_t(i)] = parts[i] == QLatin1String("true");
  return states;
}

QString TDisplayOptions::stored(const TStates& states) {
  QStringList words;
  for (bool on : states) words << TStringUtils::BoolToStr(on);
  return words.join('|');
}

// Switch 0 has no channel and would fall into the default, so callers start at power.
TChartChannel TDisplayOptions::channelOf(int index) {
  switch (index) {
    case power: return TChartChannel::power;
    case balance: return TChartChannel::balance;
    case cadence: return TChartChannel::cadence;
    case core: return TChartChannel::core;
    case heartRate: return TChartChannel::heartRate;
    case climb: return TChartChannel::climb;
    default: return TChartChannel::smo2;
  }
}

bool TDisplayOptions::setCbTrainingsDisplayInfo(const TRider* rider, int riderNumber) {
  const QString current = stored(states);
  QString choice = rider ? rider->displayConfig : QString();
  QString prefix = "setCbTrainingsDisplayInfo: ";
  if (choice.isEmpty()) {
    mlog::info("setCbTrainingsDisplayInfo empty");
    prefix = QString::fromUtf8("setCbTrainingsDisplayInfo\u00B2: ");
    if (sources.configValue) {
      QString older = sources.configValue("DisplayTrainingInfo", QString());
      // Parsed as it stands, this value would turn off seven switches and leave the eighth on;
      // cleared, it turns all on.
      if (older == kOldNone) older.clear();
      choice = sources.configValue("DisplayTrainingInfoX", older);
    }
  }
  mlog::info(prefix + choice + " " + TStringUtils::BoolToStr(riderNumber == 1) + "/" + TStringUtils::BoolToStr(riderNumber == 2) +
             " vs " + current);
  // The texts are compared, not the switches, so a six- or seven-word choice is always parsed and
  // reported as a change.
  if (choice == current) {
    lastDisplayTrainingInfo = current;
    return false;
  }
  states = parse(choice);
  lastDisplayTrainingInfo = stored(states);
  mlog::info("setCbTrainingsDisplayInfo(done): " + lastDisplayTrainingInfo);
  return true;
}

bool TDisplayOptions::userChanged(TRider* rider, const QString& tag) {
  // Updated even without a rider, so the last applied form still follows the switches.
  lastDisplayTrainingInfo = stored(states);
  if (rider == nullptr) {
    mlog::info("new DisplayTrainingInfo(" + tag + "): nothing to do true/false");
    return false;
  }
  rider->displayConfig = lastDisplayTrainingInfo;
  mlog::info("new DisplayTrainingInfo(" + tag + "): " + lastDisplayTrainingInfo);
  return true;
}

void TDisplayOptions::applyTo(TChartOptions& options) const {
  options.allInOne = states[allInOne];
  for (int i = power; i < kCount; ++i)
    options.ticked[size_t(channelOf(i))] = states[size_t(i)];
}

void TDisplayOptions::setAvailable(const std::array<bool, kChartChannelCount>& available) {
  enabled[allInOne] = true;
  for (int i = power; i < kCount; ++i) enabled[size_t(i)] = available[size_t(channelOf(i))];
}
