// multipart-check.mjs CONTENT_TYPE BODY_FILE
// Parses a multipart/form-data body with busboy and prints its parts in
// order as JSON: [{"name", "filename", "value" (files in Base64)}].
import busboy from 'busboy';
import { createReadStream } from 'node:fs';

const [contentType, bodyFile] = process.argv.slice(2);
const parts = [];
const parser = busboy({ headers: { 'content-type': contentType }, preservePath: true });
parser.on('field', (name, value) => parts.push({ name, filename: null, value }));
parser.on('file', (name, stream, info) => {
  const chunks = [];
  const part = { name, filename: info.filename, value: null };
  parts.push(part);
  stream.on('data', (chunk) => chunks.push(chunk));
  stream.on('end', () => { part.value = Buffer.concat(chunks).toString('base64'); });
});
parser.on('error', (error) => {
  process.stderr.write(`multipart-check: ${error.message}\n`);
  process.exit(2);
});
parser.on('close', () => process.stdout.write(JSON.stringify(parts)));
createReadStream(bodyFile).pipe(parser);
