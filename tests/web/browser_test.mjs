// The web build against the desktop player: each program (the frame-golden
// programs of tests/programs and the demos with their scripted input) runs
// in headless Chromium with virtual time and in `orvanta --headless
// --virtual-time --frames`; every frame the page presents must be the same
// picture as the frame the desktop player writes, and the globals the same.
// Then the page's own parts: a scripted form filled in through the
// browser's real mouse and keys, the diagnostics dialog that blocks the
// program, the refusal of file: programs, a URL typed into the location
// bar running on top of the program, the last picture of a run in real
// time, a sound after a click, textPopup's dialog, the blocking built-ins
// from deep call paths, programs dropped on the page, the Back, Reload,
// View Source and Print buttons, local files kept in IndexedDB under the
// page's options, and a folder that `orvanta --export-web` wrote, served
// as it is.
//
//   node browser_test.mjs ORVANTA PLAYER_DIR SOURCE_DIR [NAME...]
//
// Chromium comes from PATH (or $CHROMIUM); puppeteer-core from NODE_PATH.
import { spawnSync } from "node:child_process";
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

// A folder as a static server serves it.
function serveDir(dir) {
  const server = http.createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, "http://x").pathname);
    if (p.endsWith("/")) p += "index.html";
    fs.readFile(path.join(dir, p), (err, body) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { "Content-Type": mime(p) });
      res.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function mime(p) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                  ".ttf": "font/ttf" };
  return types[path.extname(p)] || "application/octet-stream";
}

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

// ---------------------------------------------------------------- the page's own input

// A script of the --events format played through the browser's real mouse
// and keyboard on the picture, in real time: the page's events must reach
// the program as the scripted ones do headless, so the globals agree.
const keys = { Return: "Enter", BackSpace: "Backspace", Escape: "Escape", Tab: "Tab",
               Left: "ArrowLeft", Right: "ArrowRight", Up: "ArrowUp", Down: "ArrowDown",
               Shift: "Shift", Control: "Control" };
for (let i = 1; i <= 10; i++) keys["F" + i] = "F" + i;
const buttons = { 1: "left", 2: "middle", 3: "right" };

async function interactive(browser, base, c) {
  const { program, events } = runFiles(c);
  const rel = (f) => "/" + path.relative(sourceDir, f).split(path.sep).join("/");
  const tab = await browser.newPage();
  await tab.goto(`${base}/player/index.html?program=${encodeURIComponent(rel(program))}&scale=1`);
  await tab.waitForFunction("window.orvanta.firstPicture !== null", { timeout: 20000 });
  const box = await (await tab.$("#picture")).boundingBox();
  const at = (x, y) => [box.x + Number(x) + 0.5, box.y + Number(y) + 0.5];
  const pause = () => new Promise((r) => setTimeout(r, 60));
  for (const line of fs.readFileSync(events, "utf8").split("\n")) {
    const w = line.replace(/#.*/, "").trim().match(/"(?:[^"\\]|\\.)*"|\S+/g);
    if (!w) continue;
    const [, what, ...a] = w;
    if (what === "press" || what === "release") {
      await tab.mouse.move(...at(a[1], a[2]));
      await (what === "press" ? tab.mouse.down : tab.mouse.up).call(tab.mouse, { button: buttons[a[0]] });
    } else if (what === "move") await tab.mouse.move(...at(a[0], a[1]));
    else if (what === "type") await tab.keyboard.type(JSON.parse(a[0]));
    else if (what === "key") await tab.keyboard.press(keys[a[0]]);
    else if (what === "down") await tab.keyboard.down(keys[a[0]]);
    else if (what === "up") await tab.keyboard.up(keys[a[0]]);
    else throw new Error(`${c.name}: '${what}' has no page counterpart`);
    await pause();
  }
  await tab.waitForFunction("window.orvanta.done", { timeout: 20000, polling: 50 });
  const got = await tab.evaluate(() => window.orvanta);
  await tab.close();
  return got;
}

// A message box blocks the program until its OK is clicked.
async function dialogs(browser, base) {
  const tab = await browser.newPage();
  await tab.goto(`${base}/player/index.html?program=/tests/web/parse_error.oxa`);
  await tab.waitForSelector("#dialog.open", { timeout: 20000 });
  const text = await tab.$eval("#dialog-text", (e) => e.textContent);
  const problems = [];
  if (!/Illegal statement/.test(text)) problems.push(`the dialog says ${JSON.stringify(text)}`);
  await new Promise((r) => setTimeout(r, 300));
  if (await tab.evaluate(() => window.orvanta.done)) problems.push("the program went on under the dialog");
  for (let i = 0; i < 5 && !(await tab.evaluate(() => window.orvanta.done)); i++) {
    await tab.waitForSelector("#dialog.open", { timeout: 5000 });
    await tab.click("#dialog-ok");
    await new Promise((r) => setTimeout(r, 100));
  }
  await tab.waitForFunction("window.orvanta.done", { timeout: 5000 }).catch(() => {});
  const exit = await tab.evaluate(() => window.orvanta.exitCode);
  if (exit !== 2) problems.push(`exit ${exit} after the dialogs, expected 2`);
  // file: programs are refused with a reason.
  await tab.goto(`${base}/player/index.html?program=file:///tmp/x.oxa`);
  const why = await tab.$eval("#progress", (e) => e.textContent);
  if (!/cannot open file: programs/.test(why)) problems.push(`file: program: ${why}`);
  await tab.close();
  return problems;
}

// A URL typed into the location bar runs on top of the program, which
// continues when it ends: one frame of the program typed, one of the
// caller's picture again, and the caller's URL back in the bar.
async function locationBar(browser, base) {
  const tab = await browser.newPage();
  const form = `${base}/tests/qa2/form.oxa`;
  await tab.goto(`${base}/player/index.html?program=/tests/qa2/form.oxa&frame-hashes&scale=1`);
  await tab.waitForFunction("window.orvanta.firstPicture !== null", { timeout: 20000 });
  const before = await tab.evaluate(() => window.orvanta.frames.length);
  await tab.click("#location", { clickCount: 3 });
  await tab.keyboard.type("/tests/programs/gfx_shapes.oxa");
  await tab.keyboard.press("Enter");
  const problems = [];
  await tab.waitForFunction((n, url) => window.orvanta.frames.length >= n + 2 &&
                            document.getElementById("location").value === url,
                            { timeout: 20000, polling: 50 }, before, form)
    .catch(() => problems.push("the typed program did not run on top of the form and return"));
  await tab.close();
  return problems;
}

// A click that plays a wave file starts the page's audio and the sound.
async function sound(browser, base) {
  const tab = await browser.newPage();
  await tab.goto(`${base}/player/index.html?program=/tests/web/sound.oxa&scale=1`);
  await tab.waitForFunction("window.orvanta.firstPicture !== null", { timeout: 20000 });
  const box = await (await tab.$("#picture")).boundingBox();
  await tab.mouse.click(box.x + 50, box.y + 50);
  const problems = [];
  await tab.waitForFunction("window.orvanta.done && window.orvanta.sounds === 1",
                            { timeout: 20000, polling: 50 })
    .catch(() => problems.push("no sound was played"));
  const globals = await tab.evaluate(() => window.orvanta.globals);
  if (!/played = 1/.test(globals || "")) problems.push(`globals: ${globals}`);
  await tab.close();
  return problems;
}

// textPopup edits the text in an in-page dialog.
async function popup(browser, base) {
  const tab = await browser.newPage();
  await tab.goto(`${base}/player/index.html?program=/tests/web/popup.oxa`);
  await tab.waitForSelector("#dialog.open", { timeout: 20000 });
  const problems = [];
  const shown = await tab.$eval("#dialog-edit", (e) => e.value);
  if (shown !== "hello") problems.push(`the dialog shows ${JSON.stringify(shown)}`);
  await tab.$eval("#dialog-edit", (e) => (e.value = "edited"));
  await tab.click("#dialog-ok");
  await tab.waitForFunction("window.orvanta.done", { timeout: 20000 });
  const globals = await tab.evaluate(() => window.orvanta.globals);
  if (globals !== 't = "edited"\n') problems.push(`globals: ${globals}`);
  await tab.close();
  return problems;
}

// The file built-ins under the page's local-access options: a word written
// in one page is read in the next (IndexedDB), and without the option the
// file is refused.
async function localFiles(browser, base) {
  const run = async (program, opts) => {
    const tab = await browser.newPage();
    await tab.goto(`${base}/player/index.html?program=/tests/web/${program}&virtual-time&${opts}`);
    await tab.waitForFunction("window.orvanta.done", { timeout: 20000 });
    await new Promise((r) => setTimeout(r, 300));   // the store's write after the end
    const got = await tab.evaluate(() => window.orvanta);
    await tab.close();
    return got;
  };
  const problems = [];
  // Every program in the page came over http: writing needs local access too.
  const w = await run("local_write.oxa", "allow-local-access&allow-local-write");
  if (!/wrote = 1/.test(w.globals)) problems.push(`write: ${w.globals} ${w.messages}`);
  const r = await run("local_read.oxa", "allow-local-access");
  if (!/word = "kept"/.test(r.globals)) problems.push(`read: ${r.globals} ${r.messages}`);
  const none = await run("local_read.oxa", "");
  if (!/fd = -1/.test(none.globals) || !none.messages.length)
    problems.push(`without access: ${none.globals} ${none.messages}`);
  return problems;
}

// In real time the presentations between two turns of the browser's event
// loop reach the canvas as one: at the end it shows the last frame.
async function lastPicture(browser, base, names) {
  const problems = [];
  for (const name of names) {
    const c = { name, folder: path.join(sourceDir, "tests/programs"),
                exp: parseExpect(path.join(sourceDir, `tests/programs/${name}.expect`)) };
    const want = desktop(c);
    const tab = await browser.newPage();
    await tab.goto(`${base}/player/index.html?program=/tests/programs/${name}.oxa&scale=1`);
    await tab.waitForFunction("window.orvanta.done", { timeout: 20000, polling: 50 });
    const got = await tab.evaluate(() => window.orvanta.pictureHash());
    await tab.close();
    if (got !== want.hashes[want.hashes.length - 1]) problems.push(`${name}: the last picture differs`);
  }
  return problems;
}

// The blocking built-ins from deep call paths in real time (deep_block.oxa):
// clicks on the picture answer its waitOnInput, OK closes the box of its
// failed call, which holds the program while it is open; the program must
// end with every step done.
async function deepBlock(browser, base) {
  const tab = await browser.newPage();
  await tab.goto(`${base}/player/index.html?program=/tests/web/deep_block.oxa&scale=1`);
  await tab.waitForFunction("window.orvanta.firstPicture !== null", { timeout: 20000 });
  const box = await (await tab.$("#picture")).boundingBox();
  const shown = [], problems = [];
  for (let i = 0; i < 200 && !(await tab.evaluate(() => window.orvanta.done)); i++) {
    if (await tab.$("#dialog.open")) {
      shown.push(await tab.$eval("#dialog-text", (e) => e.textContent));
      await new Promise((r) => setTimeout(r, 300));
      if (await tab.evaluate(() => window.orvanta.exitCode) !== null)
        problems.push("the program went on to its end under the box");
      await tab.click("#dialog-ok");
    } else {
      await tab.mouse.click(box.x + 50, box.y + 50);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  const got = await tab.evaluate(() => window.orvanta);
  await tab.close();
  if (got.globals !== "steps = 4\nsum = 62\ngot = 1\n") problems.push(`globals: ${got.globals}`);
  if (got.exitCode !== 0) problems.push(`exit ${got.exitCode}`);
  if (!shown.some((t) => /no_such_program/.test(t))) problems.push(`boxes: ${JSON.stringify(shown)}`);
  return problems;
}

// A program file dropped on the page, as the browser hands it over.
function drop(tab, files) {
  return tab.evaluate((files) => {
    const dt = new DataTransfer();
    for (const [name, text] of files) dt.items.add(new File([text], name));
    document.getElementById("picture").dispatchEvent(
      new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, files);
}

// Dropped on the empty page a program plays and shows its last picture, as
// the desktop's; once it has ended View Source shows nothing; two files at
// once are refused with the desktop's box.
async function drops(browser, base) {
  const problems = [];
  // A dropped file comes without its folder: a program that names no file.
  const c = { name: "gfx_arcs", folder: path.join(sourceDir, "tests/programs"),
              exp: parseExpect(path.join(sourceDir, "tests/programs/gfx_arcs.expect")) };
  const want = desktop(c);
  const text = fs.readFileSync(path.join(sourceDir, "tests/programs/gfx_arcs.oxa"), "latin1");
  const tab = await browser.newPage();
  await tab.goto(`${base}/player/index.html?scale=1`);
  await drop(tab, [["gfx_arcs.oxa", text]]);
  await tab.waitForFunction("window.orvanta.done", { timeout: 20000, polling: 50 });
  if (await tab.evaluate(() => window.orvanta.pictureHash()) !== want.hashes[want.hashes.length - 1])
    problems.push("the dropped program's picture differs");
  const where = await tab.$eval("#location", (e) => e.value);
  if (where !== "file:///dropped/gfx_arcs.oxa") problems.push(`location: ${where}`);
  // The program has ended: as on the desktop, View Source shows nothing.
  await tab.click("#source");
  await new Promise((r) => setTimeout(r, 300));
  if (await tab.$("#dialog.open")) problems.push("View Source opened a box with no program running");
  await drop(tab, [["a.oxa", "main() {}"], ["b.oxa", "main() {}"]]);
  await tab.waitForSelector("#dialog.open", { timeout: 5000 }).catch(() => {});
  const refused = await tab.$eval("#dialog-text", (e) => e.textContent);
  if (refused !== "One file at a time, please.") problems.push(`two files: ${refused}`);
  await tab.close();
  return problems;
}

// Back stops the program on top and the one below goes on; Reload runs the
// program again from its start; View Source of a program over http opens
// its text; Print prints the picture under the location as its heading.
async function pageButtons(browser, base) {
  const problems = [];
  const tab = await browser.newPage();
  const printed = [];
  await tab.exposeFunction("printed", (heading, picture) => printed.push([heading, picture]));
  await tab.evaluateOnNewDocument(() => {
    window.print = () => window.printed(document.getElementById("print-heading").textContent,
                                        document.getElementById("print-picture").src);
  });
  const reload = `${base}/tests/web/reload.oxa`, form = `${base}/tests/qa2/form.oxa`;
  const reloadText = fs.readFileSync(path.join(sourceDir, "tests/web/reload.oxa"), "latin1");
  const bar = () => tab.$eval("#location", (e) => e.value);
  // The colour of the picture at (50, 50), as a person sees it.
  const square = () => tab.evaluate(() => {
    const d = document.getElementById("picture").getContext("2d").getImageData(50, 50, 1, 1).data;
    return (d[0] << 16) | (d[1] << 8) | d[2];
  });
  const until = (want, why) => tab.waitForFunction((w) => {
    const d = document.getElementById("picture").getContext("2d").getImageData(50, 50, 1, 1).data;
    return ((d[0] << 16) | (d[1] << 8) | d[2]) === w;
  }, { timeout: 20000, polling: 50 }, want).catch(() => problems.push(why));
  const settle = () => new Promise((r) => setTimeout(r, 300));
  await tab.goto(`${base}/player/index.html?program=/tests/qa2/form.oxa&scale=1`);
  await tab.waitForFunction("window.orvanta.firstPicture !== null", { timeout: 20000 });
  const formColour = await square();
  // A program typed into the location bar runs on top of the form.
  await tab.click("#location", { clickCount: 3 });
  await tab.keyboard.type(reload);
  await tab.keyboard.press("Enter");
  await until(0x0000ff, "reload.oxa did not start");
  const box = await (await tab.$("#picture")).boundingBox();
  await tab.mouse.click(box.x + 50, box.y + 50);
  await until(0xff0000, "the click did not turn the square red");
  await tab.click("#reload");
  await until(0x0000ff, "Reload did not run the program from its start");
  if (await bar() !== reload) problems.push(`after Reload the location is ${await bar()}`);
  // View Source opens the program's text from its address.
  await tab.click("#source");
  const opened = await browser.waitForTarget((t) => t.url().startsWith("blob:"), { timeout: 5000 })
    .catch(() => null);
  const view = opened && await opened.page();
  if (!view) problems.push("View Source opened nothing");
  else {
    await view.waitForFunction(() => document.body && document.body.innerText.length > 0, { timeout: 5000 })
      .catch(() => {});
    const shown = await view.evaluate(() => document.body.innerText);
    if (shown.trim() !== reloadText.trim()) problems.push(`View Source shows: ${shown.slice(0, 80)}`);
    await view.close();
  }
  await tab.click("#print");
  await settle();
  const canvas = await tab.evaluate(() => document.getElementById("picture").toDataURL());
  if (printed.length !== 1 || printed[0][0] !== reload || printed[0][1] !== canvas)
    problems.push(`Print: ${printed.length} prints, heading ${printed[0] && printed[0][0]}`);
  await tab.emulateMediaType("print");
  const onPaper = await tab.evaluate(() => [...document.body.children]
    .filter((e) => getComputedStyle(e).display !== "none").map((e) => e.id));
  if (onPaper.join() !== "print-view") problems.push(`the printed page shows ${onPaper}`);
  await tab.emulateMediaType(null);
  // Back ends the program on top; the form below it goes on.
  await tab.click("#back");
  await until(formColour, "Back did not bring the form's picture back");
  if (await bar() !== form) problems.push(`after Back the location is ${await bar()}`);
  if (await tab.evaluate(() => window.orvanta.done)) problems.push("Back ended the form too");
  // Back on the form ends the run; Print then has no program to print.
  await tab.click("#back");
  await tab.waitForFunction("window.orvanta.done", { timeout: 20000 }).catch(() => problems.push("Back did not end the form"));
  await tab.click("#print");
  await settle();
  if (printed.length !== 1) problems.push("Print printed with no program running");
  await tab.close();
  return problems;
}

// ---------------------------------------------------------------- an exported folder

// `orvanta --export-web` of the logo demo, served as it is: the page plays
// the program of its folder as the desktop player does.
async function exported(browser) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "web-export-"));
  const demo = path.join(sourceDir, "demos/logo.oxa");
  const r = spawnSync(orvanta, ["--export-web", dir, demo],
                      { env: { ...process.env, ORVANTA_WEB: playerDir }, encoding: "utf8" });
  const problems = [];
  if (r.status !== 0) problems.push(`--export-web: exit ${r.status}: ${r.stderr}`);
  for (const f of ["index.html", "page.js", "orvanta.js", "orvanta.wasm", "fonts/LiberationSans-Regular.ttf",
                   "program/logo.oxa", "program/pictures", "program/sounds"])
    if (!fs.existsSync(path.join(dir, f))) problems.push(`${f} is missing`);
  if (problems.length) return problems;
  const own = serveDir(dir);
  const srv = await own;
  const c = { name: "export", folder: path.dirname(demo), exp: { args: "--timeout 3", timeout: "20" } };
  c.exp.program = demo;
  const want = desktop(c);
  const tab = await browser.newPage();
  await tab.goto(`http://127.0.0.1:${srv.address().port}/?virtual-time&frame-hashes&scale=1&timeout=3`);
  await tab.waitForFunction("window.orvanta.done", { timeout: 60000, polling: 50 });
  const got = await tab.evaluate(() => window.orvanta);
  await tab.close();
  srv.close();
  fs.rmSync(dir, { recursive: true });
  if (got.frames.join() !== want.hashes.join()) problems.push(`frames differ (${got.frames.length}, desktop ${want.hashes.length})`);
  if (got.globals !== want.globals) problems.push("globals differ");
  return problems;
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
  const extra = [
    ["dialogs", () => dialogs(browser, base)],
    ["export", () => exported(browser)],
    ["location_bar", () => locationBar(browser, base)],
    ["sound", () => sound(browser, base)],
    ["last_picture", () => lastPicture(browser, base, ["gfx_dependents", "gfx_windows", "gfx_reuse_locals"])],
    ["popup", () => popup(browser, base)],
    ["deep_block", () => deepBlock(browser, base)],
    ["drops", () => drops(browser, base)],
    ["buttons", () => pageButtons(browser, base)],
    ["local_files", () => localFiles(browser, base)],
    ["input_form", async () => {
      const c = { name: "form", folder: path.join(sourceDir, "tests/qa2"),
                  exp: parseExpect(path.join(sourceDir, "tests/qa2/form.expect")) };
      const want = desktop(c), got = await interactive(browser, base, c);
      return got.globals === want.globals ? []
        : [`globals differ:\n--- desktop\n${want.globals}--- page\n${got.globals}`];
    }],
  ];
  for (const [name, run] of extra) {
    if (only.length && !only.includes(name)) continue;
    let problems;
    try { problems = await run(); } catch (e) { problems = [e.message]; }
    if (problems.length) { failed++; console.log(`FAIL ${name}: ${problems.join("\n")}`); }
    else { passed++; console.log(`ok ${name}`); }
  }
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
