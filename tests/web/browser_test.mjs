// The web build against the desktop player: each program (the frame-golden
// programs of tests/programs and the demos with their scripted input) runs
// in headless Chromium with virtual time and in `orvanta --headless
// --virtual-time --frames`; every frame the page presents must be the same
// picture as the frame the desktop player writes, and the globals the same.
//
//   node browser_test.mjs ORVANTA PLAYER_DIR SOURCE_DIR [NAME...]
//
// Chromium comes from PATH (or $CHROMIUM); puppeteer-core from NODE_PATH.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const puppeteer = require("puppeteer-core");
const [orvanta, playerDir, sourceDir, ...only] = process.argv.slice(2).map(
  (a, i) => (i < 3 ? path.resolve(a) : a));

// ---------------------------------------------------------------- the cases

function parseExpect(file) {
  const exp = { args: "--print-globals", timeout: "20" };
  for (const line of fs.readFileSync(file, "utf8").split("\n")) {
    const m = /^(args|timeout|frames|program|exit):\s*(.*)$/.exec(line);
    if (m) exp[m[1]] = m[2].trim();
    if (/^(stdout|stderr|globals):$/.test(line)) break;
  }
  return exp;
}

function cases() {
  const all = [];
  const programs = path.join(sourceDir, "tests/programs");
  for (const f of fs.readdirSync(programs).sort()) {
    if (!f.endsWith(".expect")) continue;
    const exp = parseExpect(path.join(programs, f));
    if (exp.frames !== "yes") continue;
    all.push({ name: f.slice(0, -7), folder: programs, exp });
  }
  const demos = path.join(sourceDir, "tests/demos");
  for (const f of fs.readdirSync(demos).sort()) {
    if (!f.endsWith(".expect") || f.startsWith("check-")) continue;
    const exp = parseExpect(path.join(demos, f));
    if (!/--events/.test(exp.args)) continue;
    all.push({ name: "demo_" + f.slice(0, -7), folder: demos, exp });
  }
  return all.filter((c) => !only.length || only.includes(c.name));
}

// The program's file and the events file, relative to the case's folder.
function runFiles(c) {
  const program = path.resolve(c.folder, c.exp.program || c.name + ".oxa");
  const words = c.exp.args.split(/\s+/);
  const i = words.indexOf("--events");
  const events = i >= 0 ? path.resolve(c.folder, words[i + 1]) : null;
  const t = words.indexOf("--timeout");
  return { program, events, timeout: t >= 0 ? words[t + 1] : null };
}

// ---------------------------------------------------------------- the desktop side

// RGB rows of an 8-bit RGB PNG as the frame writer makes it.
function pngRGB(file) {
  const data = fs.readFileSync(file);
  let i = 8, w = 0, h = 0;
  const idat = [];
  while (i < data.length) {
    const n = data.readUInt32BE(i), kind = data.toString("latin1", i + 4, i + 8);
    const body = data.subarray(i + 8, i + 8 + n);
    if (kind === "IHDR") { w = body.readUInt32BE(0); h = body.readUInt32BE(4); }
    if (kind === "IDAT") idat.push(body);
    i += 12 + n;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat)), stride = w * 3;
  const out = Buffer.alloc(stride * h);
  for (let y = 0, p = 0; y < h; y++) {
    const f = raw[p++];
    for (let x = 0; x < stride; x++, p++) {
      const a = x >= 3 ? out[y * stride + x - 3] : 0;
      const b = y ? out[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y ? out[(y - 1) * stride + x - 3] : 0;
      let v = raw[p];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = v & 255;
    }
  }
  return { w, h, rgb: out };
}

// The page's frame hash (page.js): FNV-1a over width, height and RGB.
function frameHash({ w, h, rgb }) {
  let x = 0x811c9dc5;
  const mix = (b) => { x ^= b; x = Math.imul(x, 0x01000193) >>> 0; };
  for (const v of [w, h]) for (let s = 0; s < 32; s += 8) mix((v >>> s) & 255);
  for (let i = 0; i < rgb.length; i++) mix(rgb[i]);
  return x.toString(16).padStart(8, "0");
}

function desktop(c) {
  const { program, events, timeout } = runFiles(c);
  const frames = fs.mkdtempSync(path.join(os.tmpdir(), "web-frames-"));
  const args = ["--headless", "--virtual-time", "--print-globals", "--frames", frames];
  if (events) args.push("--events", events);
  if (timeout) args.push("--timeout", timeout);
  args.push(program);
  const r = spawnSync(orvanta, args, { cwd: c.folder, timeout: Number(c.exp.timeout) * 1000,
                                       encoding: "utf8" });
  const names = fs.readdirSync(frames).filter((f) => f.endsWith(".png")).sort();
  const hashes = names.map((f) => frameHash(pngRGB(path.join(frames, f))));
  fs.rmSync(frames, { recursive: true });
  return { globals: r.stdout, exit: r.status, hashes };
}

// ---------------------------------------------------------------- the page side

// The player's files under /player/, everything else from the source tree.
function serve() {
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                  ".ttf": "font/ttf" };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    const p = decodeURIComponent(url.pathname);
    const file = p.startsWith("/player/") ? path.join(playerDir, p.slice(8))
                                          : path.join(sourceDir, p);
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
      res.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    const r = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
    if (r.status === 0) return r.stdout.trim();
  }
  throw new Error("no chromium on PATH (or set CHROMIUM)");
}

async function page(browser, base, c) {
  const { program, events, timeout } = runFiles(c);
  const rel = (f) => "/" + path.relative(sourceDir, f).split(path.sep).join("/");
  let q = `program=${encodeURIComponent(rel(program))}&virtual-time&frame-hashes&scale=1`;
  if (events) q += `&events=${encodeURIComponent(rel(events))}`;
  if (timeout) q += `&timeout=${timeout}`;
  const tab = await browser.newPage();
  const errors = [];
  // The player's end unwinds the stack with an ExitStatus: no error.
  tab.on("pageerror", (e) => /ExitStatus/.test(String(e)) || errors.push(String(e)));
  await tab.goto(`${base}/player/index.html?${q}`);
  await tab.waitForFunction("window.orvanta && window.orvanta.done",
                            { timeout: Number(c.exp.timeout) * 1000 * 3, polling: 50 });
  const got = await tab.evaluate(() => window.orvanta);
  await tab.close();
  got.errors = errors;
  return got;
}

// ---------------------------------------------------------------- the run

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}`;
const flags = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--disable-background-timer-throttling", "--disable-renderer-backgrounding"];
if (process.getuid?.() === 0) flags.push("--no-sandbox");
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "web-chromium-"));
const browser = await puppeteer.launch({ executablePath: chromium(), args: flags,
                                         userDataDir: profile, headless: true });
let failed = 0, passed = 0;
try {
  for (const c of cases()) {
    const want = desktop(c);
    let got;
    try {
      got = await page(browser, base, c);
    } catch (e) {
      console.log(`FAIL ${c.name}: ${e.message}`);
      failed++;
      continue;
    }
    const problems = [];
    if (got.errors.length) problems.push("page errors: " + got.errors.join("; "));
    if (got.exitCode !== want.exit) problems.push(`exit ${got.exitCode}, desktop ${want.exit}`);
    if (got.frames.length !== want.hashes.length)
      problems.push(`${got.frames.length} frames, desktop ${want.hashes.length}`);
    const first = want.hashes.findIndex((h, i) => got.frames[i] !== h);
    if (first >= 0 && first < got.frames.length) problems.push(`frame ${first} differs`);
    if ((got.globals || "") !== want.globals)
      problems.push(`globals differ:\n--- desktop\n${want.globals}--- page\n${got.globals}`);
    if (problems.length) {
      failed++;
      console.log(`FAIL ${c.name}: ${problems.join("\n")}\n  stderr: ${got.stderr.join("\n  ")}`);
    } else {
      passed++;
      console.log(`ok ${c.name}: ${want.hashes.length} frames`);
    }
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
