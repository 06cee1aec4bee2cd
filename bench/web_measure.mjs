// Measures the web version in headless Chromium (SwiftShader WebGL 2) for bench_web; prints one
// JSON line. node bench/web_measure.mjs first-frame | frames WIDTHxHEIGHT RATIO SECONDS [late] | bytes
// "late": the bot plays on from the progress of an hour of its own play (the largest store, every
// upgrade, shelves and zones full of shirts), made first by the native program.
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { Browser } from '../tests/web/webdriver.mjs';
import { SITE, runNative, serve } from '../tests/web/support.mjs';

const [what, size = '540x960', ratio = '1', seconds = '10', stage = 'early'] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// CPU time (ms) so far of the browser's processes under `rootPid`, by process type (gpu-process,
// renderer, ...), from /proc; null where there is none (not Linux).
function browserCpuMs(rootPid) {
  try {
    const all = [];
    for (const d of readdirSync('/proc')) {
      if (!/^\d+$/.test(d)) continue;
      try {
        const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const type = (/--type=([a-z-]+)/.exec(readFileSync(`/proc/${d}/cmdline`, 'utf8')) ?? [, 'browser'])[1];
        all.push({ pid: Number(d), ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]), type });
      } catch { /* gone meanwhile */ }
    }
    const mine = new Set([rootPid]);
    for (let grown = true; grown;) {
      grown = false;
      for (const p of all) if (!mine.has(p.pid) && mine.has(p.ppid)) { mine.add(p.pid); grown = true; }
    }
    const out = {};
    for (const p of all) if (mine.has(p.pid)) out[p.type] = (out[p.type] ?? 0) + p.ticks * 10;  // 100 ticks a second
    return out;
  } catch { return null; }
}

async function page(width, height, pixelRatio, args) {
  const server = await serve();
  const b = await Browser.open({ width, height, ratio: pixelRatio });
  const url = `${server.url}?nosw${args ? `&args=${encodeURIComponent(args)}` : ''}`;
  return { b, server, url };
}

if (what === 'bytes') {
  const out = { total: 0, totalGzip: 0 };
  for (const f of readdirSync(SITE)) {
    const bytes = readFileSync(join(SITE, f));
    const gz = gzipSync(bytes, { level: 9 }).length;
    out[f] = { bytes: bytes.length, gzip: gz };
    out.total += bytes.length;
    out.totalGzip += gz;
  }
  console.log(JSON.stringify(out));
} else if (what === 'first-frame') {
  const { b, server, url } = await page(540, 960, 1, '--fresh');
  try {
    await b.go(url);
    // performance.now() counts from the navigation's start.
    const ms = await b.waitFor('return window.printshopFirstFrame', 30000, 'the first frame');
    console.log(JSON.stringify({ firstFrameMs: ms }));
  } finally { await b.close(); server.stop(); }
} else if (what === 'frames') {
  const [w, h] = size.split('x').map(Number);
  const SAVE = '/libsdl/bench-progress.xml';
  let progress = null;
  if (stage === 'late') {
    const dir = mkdtempSync(join(tmpdir(), 'printshop-bench-'));
    try {
      const r = runNative(['--headless', '--autoplay', '--seed', '1', '--seconds', '3600', '--save', join(dir, 'p.xml')]);
      if (r.code !== 0) throw new Error(`the native hour of play failed: ${r.stderr}`);
      progress = readFileSync(join(dir, 'p.xml'), 'utf8');
    } finally { rmSync(dir, { recursive: true, force: true }); }
  }
  const { b, server, url } = await page(w, h, Number(ratio),
    progress ? `--autoplay --seed 1 --save ${SAVE}` : '--autoplay --seed 1 --fresh');
  try {
    if (progress) {
      // The progress goes into the page's storage first, from a page that only starts.
      await b.go(`${server.url}?nosw&args=--fresh`);
      await b.waitFor('return window.printshopFirstFrame', 30000, 'the first frame');
      await b.runAsync(`const done = arguments[arguments.length - 1];
        Module.FS.writeFile(${JSON.stringify(SAVE)}, arguments[0]);
        Module.onUserDataPersisted = (ok) => done(ok);
        Module.persistUserData();`, progress);
    }
    await b.go(url);
    await b.waitFor('return window.printshopFirstFrame', 30000, 'the first frame');
    await sleep(2000);  // past the opening frames
    const cpu0 = browserCpuMs(b.proc.pid);
    // The page's own frames (requestAnimationFrame), the program's per-frame figures, and what
    // the frames hand WebGL: buffer and texture bytes uploaded, and draw calls.
    const result = await b.runAsync(`const done = arguments[arguments.length - 1];
      const seconds = ${Number(seconds)};
      const gl = WebGL2RenderingContext.prototype, counts = { buffer: 0, bufferCalls: 0, texture: 0, draws: 0 };
      // Calls as emscripten makes them: (target, heap, usage, offset, length) and
      // (target, dstOffset, heap, offset, length); a size alone only reserves.
      const wrap = (name, bytes, key) => {
        const original = gl[name];
        gl[name] = function (...args) {
          counts[key] += bytes(args);
          if (key === 'buffer') counts.bufferCalls++;
          return original.apply(this, args);
        };
      };
      wrap('bufferData', (a) => (typeof a[1] === 'number' ? 0 : a[4] ?? a[1].byteLength), 'buffer');
      wrap('bufferSubData', (a) => a[4] ?? a[2].byteLength, 'buffer');
      // Texels counted at 4 bytes: (target, level, format, w, h, border, ...pixels) and
      // (target, level, x, y, w, h, ...pixels).
      wrap('texImage2D', (a) => (a.length >= 9 && a[8] ? a[3] * a[4] * 4 : 0), 'texture');
      wrap('texSubImage2D', (a) => a[4] * a[5] * 4, 'texture');
      for (const name of ['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced']) {
        const original = gl[name];
        gl[name] = function (...args) { counts.draws++; return original.apply(this, args); };
      }
      const f0 = Object.assign({}, Module.frameStats);
      // The page's frame intervals: a frame lost to cost shows as one longer than the display's.
      let rafs = 0; const t0 = performance.now(), intervals = []; let last = t0;
      function tick() {
        rafs++; const now = performance.now(); intervals.push(now - last); last = now;
        if (now - t0 < seconds * 1000) requestAnimationFrame(tick); else finish();
      }
      function finish() {
        const f1 = Module.frameStats, elapsed = (performance.now() - t0) / 1000;
        const frames = f1.frames - f0.frames;
        const c = document.getElementById('canvas');
        intervals.sort((a, b) => a - b);
        const at = (q) => intervals[Math.min(intervals.length - 1, Math.floor(q * intervals.length))];
        done({ fps: frames / elapsed, rafFps: rafs / elapsed, gameMsPerFrame: (f1.ms - f0.ms) / frames,
               gameMsMax: f1.maxMs, drawCalls: f1.drawCalls, triangles: f1.triangles,
               canvas: [c.width, c.height], bufferBytesPerFrame: counts.buffer / frames,
               bufferCallsPerFrame: counts.bufferCalls / frames, textureBytesPerFrame: counts.texture / frames,
               glDrawsPerFrame: counts.draws / frames, frameIntervalP50: at(0.5), frameIntervalP90: at(0.9),
               framesOver20ms: intervals.filter((v) => v > 20).length, pageFrames: rafs });
      }
      requestAnimationFrame(tick);`);
    // The browser's own work beside the program's: CPU time per page frame of its GPU process
    // (WebGL's commands, the software rasteriser, the compositor; the rasteriser's threads
    // count the time they spin waiting too) and of the page's process.
    const cpu1 = browserCpuMs(b.proc.pid);
    if (cpu0 && cpu1) {
      result.gpuProcessCpuMsPerFrame = ((cpu1['gpu-process'] ?? 0) - (cpu0['gpu-process'] ?? 0)) / result.pageFrames;
      result.rendererCpuMsPerFrame = ((cpu1.renderer ?? 0) - (cpu0.renderer ?? 0)) / result.pageFrames;
    }
    // PRINTSHOP_BENCH_SHOT=file.png keeps a picture of the page as measured.
    if (process.env.PRINTSHOP_BENCH_SHOT) writeFileSync(process.env.PRINTSHOP_BENCH_SHOT, await b.screenshot());
    console.log(JSON.stringify(result));
  } finally { await b.close(); server.stop(); }
} else {
  console.error('usage: node bench/web_measure.mjs first-frame | frames WxH RATIO SECONDS [early|late] | bytes');
  process.exit(2);
}
