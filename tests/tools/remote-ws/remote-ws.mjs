// A WebSocket client of the remote link, as the companion application talks
// to the program: opens ws://HOST:PORT/ (with "?code=" when --code-in-url),
// gives the access code as its first message unless it is in the address,
// sends the command lines given, and prints every line the program sends
// ("V3|...", "KEEPALIVE_PONG") until --wait milliseconds have passed.
// Exit code 0 when the connection stayed open, 2 when the program closed it.
//
//   node remote-ws.mjs --port 5050 --code K7wq93aZ --wait 3000 "ACTION|PLAY|PAUSE"
import WebSocket from "ws";

const args = process.argv.slice(2);
const options = { host: "127.0.0.1", port: "5050", code: "", wait: "3000", origin: "" };
const lines = [];
let codeInUrl = false;
for (let i = 0; i < args.length; ++i) {
  const arg = args[i];
  if (arg === "--code-in-url") codeInUrl = true;
  else if (arg.startsWith("--")) options[arg.slice(2)] = args[++i];
  else lines.push(arg);
}

const query = codeInUrl && options.code ? `?code=${encodeURIComponent(options.code)}` : "";
const socketOptions = options.origin ? { origin: options.origin } : {};
const socket = new WebSocket(`ws://${options.host}:${options.port}/${query}`, socketOptions);
let closedByProgram = false;

socket.on("open", () => {
  console.log("open");
  if (options.code && !codeInUrl) socket.send(options.code);
  for (const line of lines) {
    socket.send(line);
    console.log(`sent ${line}`);
  }
});
socket.on("message", (data) => console.log(`received ${data.toString()}`));
socket.on("close", (code) => {
  closedByProgram = true;
  console.log(`closed ${code}`);
});
socket.on("error", (error) => console.log(`error ${error.message}`));

setTimeout(() => {
  const exitCode = closedByProgram ? 2 : 0;
  socket.terminate();
  process.exit(exitCode);
}, Number(options.wait));
