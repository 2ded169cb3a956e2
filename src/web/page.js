// The page around the player: reads the page's options from its address,
// loads the WebAssembly player, and serves the entries of Module.page that
// the player's host (web_host.cpp) calls. What a test reads is in
// window.orvanta: frames (a hash of each presented picture), globals,
// messages, exit code, the sounds started and the time of the first picture.
"use strict";
(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $("picture"), ctx = canvas.getContext("2d", { willReadFrequently: true });
  const query = new URLSearchParams(location.search);
  const orvanta = (window.orvanta = {
    frames: [], globals: null, messages: [], stderr: [], exitCode: null, firstPicture: null,
    runTime: null, sounds: 0, done: false,
    pictureHash: () => frameHash(),
  });

  function progress(text) { $("progress").textContent = text; }
  function fail(text) {
    progress(text);
    orvanta.stderr.push(text);
    orvanta.exitCode = 2;
    orvanta.done = true;
  }

  // ---------------------------------------------------------------- options
  const flag = (name) => query.has(name) && query.get(name) !== "0";
  const options = {
    virtualTime: flag("virtual-time") ? 1 : 0,
    allowLocalAccess: flag("allow-local-access") ? 1 : 0,
    allowLocalWrite: flag("allow-local-write") ? 1 : 0,
    fontFolder: new URL("fonts/", location.href).href,
    timeout: query.get("timeout") || "",
    program: "", events: "", eventsName: "",
  };
  const hashes = flag("frame-hashes");
  const fixedScale = Number(query.get("scale")) || 0;

  // ---------------------------------------------------------------- picture
  let image = null, scale = 1, shownW = 640, shownH = 400;
  const lut = new Uint32Array(256);

  function fitScale() {
    if (fixedScale) return fixedScale;
    const w = Math.max(1, window.innerWidth - 8), h = Math.max(1, window.innerHeight - 110);
    return Math.max(1, Math.floor(Math.min(w / shownW, h / shownH)));
  }
  function layout() {
    scale = fitScale();
    canvas.style.width = canvas.width * scale + "px";
    canvas.style.height = canvas.height * scale + "px";
  }
  window.addEventListener("resize", layout);

  // FNV-1a over width, height and the RGB bytes, as the test computes it
  // from the desktop player's frames.
  function frameHash() {
    const d = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    let h = 0x811c9dc5;
    const mix = (b) => { h ^= b; h = Math.imul(h, 0x01000193) >>> 0; };
    for (const v of [canvas.width, canvas.height]) for (let s = 0; s < 32; s += 8) mix((v >>> s) & 255);
    for (let i = 0; i < d.length; i += 4) { mix(d[i]); mix(d[i + 1]); mix(d[i + 2]); }
    return h.toString(16).padStart(8, "0");
  }

  function present(heap, bits, stride, width, height, x, y, w, h, palette) {
    if (canvas.width !== width || canvas.height !== height || !image) {
      canvas.width = width; canvas.height = height;
      image = ctx.createImageData(width, height);
      layout();
    }
    for (let i = 0; i < 256; i++) {
      const p = palette + 4 * i;
      lut[i] = (heap[p] | (heap[p + 1] << 8) | (heap[p + 2] << 16) | 0xff000000) >>> 0;
    }
    x = Math.max(0, x); y = Math.max(0, y);
    w = Math.min(w, width - x); h = Math.min(h, height - y);
    if (w > 0 && h > 0) {
      const out = new Uint32Array(image.data.buffer);
      for (let r = y; r < y + h; r++) {
        const src = bits + (height - 1 - r) * stride, dst = r * width;
        for (let c = x; c < x + w; c++) out[dst + c] = lut[heap[src + c]];
      }
      ctx.putImageData(image, 0, 0, x, y, w, h);
    }
  }

  // A presentation: with frame hashes the canvas holds it already.
  function frame() {
    if (orvanta.firstPicture === null) {
      orvanta.firstPicture = performance.now();   // since the page's navigation began
      progress("");
    }
    if (hashes) orvanta.frames.push(frameHash());
  }

  // ---------------------------------------------------------------- page events
  // Five integers each: kind, then its values (web_host.cpp).
  const BUTTON = 1, KEY = 2, CHAR = 3, MOVE = 4, FOCUS_LOST = 5, BACK = 6, RELOAD = 7, DROP = 8;
  const queue = [];
  let wake = null;
  const dropped = [];
  function post(kind, a = 0, b = 0, c = 0, d = 0) {
    queue.push(kind, a, b, c, d);
    if (wake) wake();
  }
  function takeEvents(heap32, at, max) {
    const n = Math.min(max, queue.length / 5);
    for (let i = 0; i < n * 5; i++) heap32[at + i] = queue[i];
    queue.splice(0, n * 5);
    return n;
  }
  // Lets the browser run for `ms` (0: one turn of its event loop, without
  // the clamping of timers); a page event ends the wait early.
  const channel = new MessageChannel();
  const turns = [];
  channel.port1.onmessage = () => turns.shift()();
  function yieldFor(ms) {
    return new Promise((resolve) => {
      if (ms <= 0) { turns.push(resolve); channel.port2.postMessage(0); return; }
      const done = () => { clearTimeout(t); wake = null; resolve(); };
      const t = setTimeout(done, ms);
      wake = done;
    });
  }

  function position(e) {
    const r = canvas.getBoundingClientRect();
    return [Math.floor((e.clientX - r.left) / scale), Math.floor((e.clientY - r.top) / scale)];
  }
  const inside = ([x, y]) => x >= 0 && y >= 0 && x < canvas.width && y < canvas.height;
  canvas.addEventListener("mousedown", (e) => {
    canvas.focus();
    startAudio();
    const p = position(e);
    if (inside(p) && e.button <= 2) post(BUTTON, e.button + 1, 1, p[0], p[1]);
    e.preventDefault();
  });
  window.addEventListener("mouseup", (e) => {
    const p = position(e);
    if (e.button <= 2) post(BUTTON, e.button + 1, 0, p[0], p[1]);
  });
  canvas.addEventListener("mousemove", (e) => {
    const p = position(e);
    if (inside(p)) post(MOVE, p[0], p[1]);
  });
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  canvas.addEventListener("blur", () => post(FOCUS_LOST));

  // Named keys as the event makers number them; keys that give a character
  // in the window system (Return, BackSpace, Escape, Tab) arrive as that.
  const named = { Shift: 4, Control: 5, ArrowLeft: 7, ArrowRight: 8, ArrowUp: 9, ArrowDown: 10 };
  for (let i = 1; i <= 10; i++) named["F" + i] = 10 + i;
  const chars = { Enter: 13, Backspace: 8, Escape: 27, Tab: 9 };
  function keyEvent(e, down) {
    if (dialogOpen() || e.target === $("location")) return;
    if (down) startAudio();
    if (named[e.key] !== undefined) {
      post(KEY, named[e.key], down ? 1 : 0);
    } else if (down && chars[e.key] !== undefined) {
      post(CHAR, chars[e.key]);
    } else if (down && e.key.length === 1 && !e.altKey && !e.metaKey) {
      let code = e.key.charCodeAt(0);
      if (e.ctrlKey && /[a-z]/i.test(e.key)) code &= 31;
      if (code > 0 && code < 256) post(CHAR, code);
    } else return;
    e.preventDefault();
  }
  window.addEventListener("keydown", (e) => keyEvent(e, true));
  window.addEventListener("keyup", (e) => keyEvent(e, false));

  $("back").onclick = () => post(BACK);
  $("reload").onclick = () => post(RELOAD);
  function open(url) {
    dropped.push(url);
    post(DROP, dropped.length - 1);
  }
  $("location").addEventListener("keydown", (e) => {
    if (e.key !== "Enter") return;
    const text = e.target.value.trim();
    if (text) open(new URL(text, location.href).href);
    canvas.focus();
  });

  // A program dropped on the page: its text in the in-memory file system.
  document.addEventListener("dragover", (e) => e.preventDefault());
  document.addEventListener("drop", async (e) => {
    e.preventDefault();
    const files = e.dataTransfer.files;
    if (files.length !== 1) { await messageBox("Orvanta", "One file at a time, please."); return; }
    if (!started_player) { startWith(files[0]); return; }
    const path = "/dropped/" + files[0].name.replace(/[^\w.-]/g, "_");
    Module.FS.mkdirTree("/dropped");
    Module.FS.writeFile(path, new Uint8Array(await files[0].arrayBuffer()));
    open("file://" + path);
  });

  // ---------------------------------------------------------------- dialogs
  const dialog = $("dialog");
  const dialogOpen = () => dialog.classList.contains("open");
  function showDialog(caption, text, edit) {
    $("dialog-caption").textContent = caption;
    $("dialog-text").textContent = text;
    $("dialog-text").style.display = edit === null ? "" : "none";
    $("dialog-edit").style.display = edit === null ? "none" : "";
    $("dialog-cancel").style.display = edit === null ? "none" : "";
    if (edit !== null) $("dialog-edit").value = edit;
    dialog.classList.add("open");
    (edit === null ? $("dialog-ok") : $("dialog-edit")).focus();
    return new Promise((resolve) => {
      const close = (ok) => {
        dialog.classList.remove("open");
        $("dialog-ok").onclick = $("dialog-cancel").onclick = null;
        canvas.focus();
        resolve(ok ? (edit === null ? true : $("dialog-edit").value) : null);
      };
      $("dialog-ok").onclick = () => close(true);
      $("dialog-cancel").onclick = () => close(false);
    });
  }
  // Message boxes open one after another; the player holds the program at
  // its next pump while any is open, and its end waits for them too.
  let boxes = Promise.resolve(), boxesOpen = 0;
  function messageBox(caption, text) {
    boxesOpen++;
    boxes = boxes.then(() => showDialog(caption, text, null)).then(() => { boxesOpen--; });
    return boxes;
  }
  dialog.addEventListener("keydown", (e) => {
    if (e.key === "Enter" && $("dialog-edit").style.display === "none") $("dialog-ok").click();
    if (e.key === "Escape") ($("dialog-cancel").style.display === "none" ? $("dialog-ok") : $("dialog-cancel")).click();
    e.stopPropagation();
  });

  // ---------------------------------------------------------------- status line
  let statusTimer = null;
  function status(text) {
    $("status").textContent = text;
    clearTimeout(statusTimer);
    statusTimer = setTimeout(() => ($("status").textContent = ""), 2000);
  }
  function setLocation(url) { $("location").value = url; }

  // ---------------------------------------------------------------- sound
  let audio = null;
  function startAudio() {
    if (!audio && window.AudioContext) audio = new AudioContext();
    if (audio && audio.state === "suspended") audio.resume();
  }
  function beep() {
    if (!audio) return;
    const o = audio.createOscillator(), g = audio.createGain();
    o.frequency.value = 880; g.gain.value = 0.1;
    o.connect(g).connect(audio.destination);
    o.start(); o.stop(audio.currentTime + 0.12);
  }
  function playWave(path) {
    if (!audio) return;
    let bytes;
    try { bytes = Module.FS.readFile(path); } catch (e) { return; }
    audio.decodeAudioData(bytes.slice().buffer).then((buf) => {
      const s = audio.createBufferSource();
      s.buffer = buf; s.connect(audio.destination); s.start();
      orvanta.sounds++;
    }, () => {});
  }

  // ---------------------------------------------------------------- print, view source
  // As on the desktop, Print and View Source act on a running program only.
  $("print").onclick = () => {
    status("Print");
    if (!running) return;
    $("print-heading").textContent = $("location").value.substring(0, 199);
    $("print-picture").src = canvas.toDataURL();
    setTimeout(() => window.print(), 50);
  };
  // View Source shows the text of the program on top (the player's local
  // copy) in a window of its own, as the desktop's editor does.
  $("source").onclick = () => {
    status("View");
    if (!running) return;
    const file = Module.UTF8ToString(Module._web_program_file());
    if (!file) return;
    let bytes;
    try { bytes = Module.FS.readFile(file); } catch (e) {
      messageBox("Error", "Could not open file " + file + ".\n");
      return;
    }
    const text = new Blob([bytes], { type: "text/plain; charset=windows-1252" });
    window.open(URL.createObjectURL(text), "_blank");
  };

  // ---------------------------------------------------------------- the player
  window.Module = {
    page: {
      options, status, location: setLocation, present, frame, eachFrame: hashes, takeEvents,
      yieldFor, messageBox, boxesClosed: () => boxes, boxesOpen: () => boxesOpen,
      editText: (text) => boxes.then(() => showDialog("Edit text", "", text)),
      note: (caption, text) => orvanta.messages.push(caption + ": " + text),
      fit: (w, h) => { shownW = w; shownH = h; layout(); },
      beep, playWave, dropped: (i) => dropped[i],
      globals: (text) => { orvanta.globals = text; },
    },
    print: (text) => console.log(text),
    printErr: (text) => { orvanta.stderr.push(text); console.warn(text); },
    onExit: (code) => {
      running = false;
      progress("");
      if (saveLocal) saveLocal();
      orvanta.runTime = performance.now() - runStart;
      orvanta.exitCode = code;
      boxes.then(() => (orvanta.done = true));
    },
    onAbort: (what) => fail("The player stopped: " + what),
    setStatus: () => {},
  };

  // The player's end unwinds its stack with an ExitStatus, which is no error.
  window.addEventListener("error", (e) => {
    if (e.error && e.error.name === "ExitStatus") e.preventDefault();
  });

  let started_player = false, running = false, runStart = 0, saveLocal = null;

  // The file built-ins' local files, under the local-access options: the
  // folder /local of the in-memory file system (file:///local/NAME), kept
  // in the browser's IndexedDB for this site.
  function mountLocal() {
    if (!options.allowLocalAccess && !options.allowLocalWrite) return Promise.resolve();
    const FS = Module.FS;
    FS.mkdirTree("/local");
    FS.mount(Module.IDBFS, {}, "/local");
    const save = () => FS.syncfs(false, () => {});
    saveLocal = save;
    setInterval(save, 2000);
    window.addEventListener("pagehide", save);
    return new Promise((resolve) => FS.syncfs(true, () => resolve()));
  }
  function loadPlayer() {
    progress("Loading the player…");
    const s = document.createElement("script");
    s.src = "orvanta.js";
    s.onerror = () => fail("The player (orvanta.js) could not be loaded.");
    document.body.appendChild(s);
  }

  // Fetches what the options name, then starts the player on the program.
  async function startWith(program) {
    started_player = true;
    const ready = new Promise((resolve) => (Module.onRuntimeInitialized = resolve));
    loadPlayer();
    if (typeof program === "string") {
      options.program = program;
    } else {
      await ready;
      Module.FS.mkdirTree("/dropped");
      const path = "/dropped/" + program.name.replace(/[^\w.-]/g, "_");
      Module.FS.writeFile(path, new Uint8Array(await program.arrayBuffer()));
      options.program = "file://" + path;
    }
    if (query.get("events")) {
      const url = new URL(query.get("events"), location.href).href;
      progress("Loading " + url + "…");
      try {
        const r = await fetch(url, { cache: "no-store" });
        if (!r.ok) throw new Error(r.status + " " + r.statusText);
        options.events = await r.text();
        options.eventsName = query.get("events");
      } catch (e) { fail("The events " + url + " could not be loaded: " + e.message); return; }
    }
    await ready;
    await mountLocal();
    progress("Loading " + options.program + "…");
    runStart = performance.now();
    running = true;
    try { Module.callMain([]); } catch (e) { if (!(e && e.name === "ExitStatus")) throw e; }
  }

  const program = query.get("program") || document.documentElement.dataset.program;
  if (location.protocol === "file:") {
    fail("Orvanta in the browser needs a web server: serve this folder, for example with " +
         "python3 -m http.server, and open the page through it.");
  } else if (program) {
    const url = new URL(program, location.href);
    if (url.protocol === "file:")
      fail("Orvanta in the browser cannot open file: programs (" + url.href + "); " +
           "serve the program's folder over http and name it by its http address.");
    else startWith(url.href);
  } else {
    progress("Drop a program (.oxa) on the page, or open index.html?program=URL.");
  }
})();
