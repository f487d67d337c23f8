// The configuration store with the connections file's device and rider
// sections: read the three parts, save the connections file, read it
// again; the second reading must give the lines of the first save. A
// well-formed file must keep its sections: a bad element falls back to its
// default, it never drops the section.
#include "devices/device_list.h"
#include "foundation/config_list.h"
#include "foundation/format_settings.h"
#include "fuzz_harness.h"
#include "model/rider/rider_list.h"
#include "rider_test_support.h"

#include <QDir>

#include <exception>

namespace {

struct TConnections {
  TConfigList config;
  TDeviceList devices;
  TRiderList riders;
  bool configRead = false;
  QString deviceError;
  QString riderError;

  void read(const QString& file, const TFuzzRun& run, const QString& what) {
    const TFormatSettings& settings = TAppFormats::myFormatSettings();
    try {
      config.read(file);
      configRead = true;
    } catch (const std::exception&) {
      // not well-formed and no backup: refused as a whole
    }
    try {
      deviceError = devices.read(file, settings);
      riderError = riders.read(file, run.appPath(), settings, false);
    } catch (const std::exception& e) {
      fuzzFinding(what + ": a section reader let an error escape: " + QString::fromUtf8(e.what()));
    }
  }
  QStringList lines() const {
    return config.toLines(&devices, &riders, TAppFormats::myFormatSettings());
  }
};

}  // namespace

SPINDORA_FUZZ_HARNESS(config_store) {
  TFuzzRun run;
  FixedRiderClock clock(45413.5);  // 2024-05-01 12:00
  TConnections first;
  first.read(run.write("Spindora.spcc", input), run, "input");
  if (!first.configRead) return;
  if (!first.deviceError.isEmpty() || !first.riderError.isEmpty())
    fuzzFinding("a readable connections file lost a section: " + first.deviceError + first.riderError);
  const QString saved = run.dataRoot() + "saved/Spindora.spcc";
  QDir().mkpath(run.dataRoot() + "saved");
  try {
    saveConnectionsFile(first.config, saved, &first.devices, first.riders,
                        TAppFormats::myFormatSettings());
  } catch (const std::exception&) {
    return;  // a failed save keeps the old file
  }
  const QStringList written = first.lines();
  TConnections again;
  again.read(saved, run, "saved file");
  if (!again.configRead) fuzzFinding("the saved configuration cannot be read again");
  if (!again.deviceError.isEmpty() || !again.riderError.isEmpty())
    fuzzFinding("a saved section cannot be read again: " + again.deviceError + again.riderError);
  fuzzExpectEqual(written, again.lines(), "a saved connections file reads back different");
}
