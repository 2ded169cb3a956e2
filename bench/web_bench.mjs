// The benchmarks in the page against the native player, and the page's
// load to its first picture: each bench/*.oxa runs (real time) in headless
// Chromium and in `orvanta --headless`, best of three each.
//
//   NODE_PATH=build-web/node/node_modules node --no-experimental-fetch \
//     bench/web_bench.mjs build/orvanta build-web/player .
// BENCH_ONLY=fib.oxa,loops.oxa picks some.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const puppeteer = require("puppeteer-core");
const [orvanta, playerDir, sourceDir] = process.argv.slice(2).map((a) => path.resolve(a));
const names = fs.readdirSync(path.join(sourceDir, "bench")).filter((f) => f.endsWith(".oxa")).sort();

const server = http.createServer((req, res) => {
  const p = decodeURIComponent(new URL(req.url, "http://x").pathname);
  const file = p.startsWith("/player/") ? path.join(playerDir, p.slice(8)) : path.join(sourceDir, p);
  fs.readFile(file, (err, body) => {
    if (err) { res.writeHead(404); res.end(); return; }
    const type = file.endsWith(".wasm") ? "application/wasm" : file.endsWith(".js") ? "text/javascript"
               : file.endsWith(".html") ? "text/html" : "application/octet-stream";
    res.writeHead(200, { "Content-Type": type });
    res.end(body);
  });
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const base = `http://127.0.0.1:${server.address().port}`;
const chromium = spawnSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).stdout.trim();
const args = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "web-bench-"));
const browser = await puppeteer.launch({ executablePath: chromium, args, userDataDir: profile });

async function inPage(name) {
  const tab = await browser.newPage();
  await tab.goto(`${base}/player/index.html?program=/bench/${name}`);
  await tab.waitForFunction("window.orvanta.done", { timeout: 600000, polling: 20 });
  const r = await tab.evaluate(() => ({ run: window.orvanta.runTime, first: window.orvanta.firstPicture }));
  await tab.close();
  return r;
}

function native(name) {
  const t = process.hrtime.bigint();
  spawnSync(orvanta, ["--headless", path.join(sourceDir, "bench", name)], { stdio: "ignore" });
  return Number(process.hrtime.bigint() - t) / 1e6;
}

const best = (xs) => Math.min(...xs);
console.log("benchmark        native ms   page ms   page/native");
for (const name of (process.env.BENCH_ONLY ? process.env.BENCH_ONLY.split(",") : names)) {
  const n = [], p = [];
  for (let i = 0; i < 3; i++) { n.push(native(name)); p.push((await inPage(name)).run); }
  console.log(`${name.padEnd(16)} ${best(n).toFixed(0).padStart(9)} ${best(p).toFixed(0).padStart(9)}` +
              `   ${(best(p) / best(n)).toFixed(2)}`);
}
const firsts = [];
for (let i = 0; i < 5; i++) {
  const tab = await browser.newPage();
  await tab.goto(`${base}/player/index.html?program=/demos/logo.oxa`);
  await tab.waitForFunction("window.orvanta.firstPicture !== null", { timeout: 60000, polling: 5 });
  firsts.push(await tab.evaluate(() => window.orvanta.firstPicture));
  await tab.close();
}
console.log(`page load to the first picture (logo demo): best ${best(firsts).toFixed(0)} ms, ` +
            `median ${firsts.sort((a, b) => a - b)[2].toFixed(0)} ms`);
await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });
