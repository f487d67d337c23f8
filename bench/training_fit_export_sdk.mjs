// The official FIT JavaScript SDK's encoder writing the records of the
// rides that bench/training_fit_export_bench.cpp exports (3 h at 1 Hz, from
// samples and along a route; one rider's file and the two riders' files of
// one ride), for the ratio between the two. Given the path
// of the built benchmark it runs that too and prints both side by side:
//
//   node bench/training_fit_export_sdk.mjs build/bench/bench/training_fit_export_bench
//
// The SDK is the one the FIT tests use (tests/tools/fit-check, `npm ci`).

import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const sdk = join(here, "..", "tests", "tools", "fit-check", "node_modules", "@garmin", "fitsdk",
                 "src", "index.js");
const { Encoder, Profile } = await import(sdk);

const kSeconds = 3 * 3600;
const start = Date.UTC(2024, 4, 1, 6, 0, 0);

function encode(withRoute, rider = 1) {
  const encoder = new Encoder();
  const at = (s) => new Date(start + s * 1000);
  encoder.onMesg(Profile.MesgNum.FILE_ID, {
    type: "activity", manufacturer: "development", product: 0, timeCreated: at(0),
    serialNumber: 0, number: 65535, productName: "Spindora",
  });
  encoder.onMesg(Profile.MesgNum.SPORT, { sport: "cycling", subSport: "virtualActivity" });
  encoder.onMesg(Profile.MesgNum.EVENT, { timestamp: at(0), event: "timer", eventType: "start" });
  let distance = 0;
  for (let s = 0; s <= kSeconds; ++s) {
    distance += 8.5;
    const record = {
      timestamp: at(s), distance, speed: 8.5, power: 200 + ((s * rider) % 41), cadence: 90,
      heartRate: 140, altitude: 400 + (s % 600) * 0.1,
    };
    if (withRoute) {
      record.positionLat = Math.round((47.0 + s * 0.00005 + (rider - 1) * 0.0001) * 11930464.7111);
      record.positionLong = Math.round((8.0 + s * 0.00005) * 11930464.7111);
    }
    encoder.onMesg(Profile.MesgNum.RECORD, record);
  }
  for (let lap = 0; lap < 6; ++lap) {
    encoder.onMesg(Profile.MesgNum.LAP, {
      timestamp: at((lap + 1) * 1800), startTime: at(lap * 1800), totalElapsedTime: 1800,
      totalTimerTime: 1800, totalDistance: 1800 * 8.5, messageIndex: lap,
    });
  }
  encoder.onMesg(Profile.MesgNum.SESSION, {
    timestamp: at(kSeconds), startTime: at(0), totalElapsedTime: kSeconds,
    totalTimerTime: kSeconds, totalDistance: distance, sport: "cycling", numLaps: 6,
  });
  encoder.onMesg(Profile.MesgNum.ACTIVITY, {
    timestamp: at(kSeconds), totalTimerTime: kSeconds, numSessions: 1,
  });
  return encoder.close();
}

// Warm: the median of runs after a few unmeasured ones.
function medianMs(run) {
  for (let i = 0; i < 3; ++i) run();
  const times = [];
  for (let i = 0; i < 9; ++i) {
    const t0 = process.hrtime.bigint();
    run();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const bothRiders = (withRoute) => () => { encode(withRoute, 1); encode(withRoute, 2); };
const sdkMs = {
  FromSamples: medianMs(() => encode(false)),
  FromRoute: medianMs(() => encode(true)),
  TwoRidersFromSamples: medianMs(bothRiders(false)),
  TwoRidersFromRoute: medianMs(bothRiders(true)),
};
const ownMs = {};
if (process.argv[2]) {
  const out = execFileSync(process.argv[2], ["--benchmark_format=json",
                                             "--benchmark_repetitions=5"], { encoding: "utf8" });
  for (const b of JSON.parse(out).benchmarks) {
    if (b.aggregate_name !== "median") continue;
    const name = b.run_name.replace("BM_FitExport", "");
    ownMs[name] = b.real_time * { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
  }
}
for (const name of Object.keys(sdkMs)) {
  const own = ownMs[name];
  const line = `${name}: FIT SDK ${sdkMs[name].toFixed(1)} ms`;
  console.log(own === undefined ? line
                                : `${line}, ours ${own.toFixed(2)} ms, ratio ${(sdkMs[name] / own).toFixed(0)}x`);
}
