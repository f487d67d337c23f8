// Usage: node fit-check.mjs <file.fit>
// Prints {"isFIT":..,"integrity":..,"errors":[..],"messages":{..}} as JSON so
// that the tests can compare decoded values with what they wrote.
import { Decoder, Stream } from "@garmin/fitsdk";
import { readFileSync } from "node:fs";

const bytes = readFileSync(process.argv[2]);
const stream = Stream.fromByteArray(Array.from(bytes));
const decoder = new Decoder(stream);
const out = { isFIT: decoder.isFIT(), integrity: decoder.checkIntegrity() };
const { messages, errors } = decoder.read({
  convertTypesToStrings: false,
  convertDateTimesToDates: false,
  applyScaleAndOffset: false,
  expandSubFields: false,
  expandComponents: false,
  mergeHeartRates: false,
});
out.errors = errors.map((e) => String(e && e.message ? e.message : e));
out.messages = messages;
process.stdout.write(JSON.stringify(out, (k, v) => (typeof v === "bigint" ? Number(v) : v)));
process.exitCode = out.isFIT && out.integrity && out.errors.length === 0 ? 0 : 1;
