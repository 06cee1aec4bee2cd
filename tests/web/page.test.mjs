// The page in headless Chromium (WebGL 2 through SwiftShader) at a phone's size: the first frame,
// walking by a touch drag on the stick, the settings by a tap, the progress kept over a reload,
// the page's own messages for a broken asset and for a browser without WebGL 2, and its icons.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser } from './webdriver.mjs';
import { SITE, serve } from './support.mjs';

const PHONE = { width: 390, height: 844, ratio: 1 };
const WATCH = ['Player:Transform.position', 'Canvas/Settings/Panel:GameObject.activeSelf',
  'Progress:ProgressManager.StartState'].join(',');
const ARGS = `--watch ${WATCH} --trace /tmp/trace.jsonl`;

let server;
before(async () => { server = await serve(); });
after(() => server?.stop());

// The newest whole line of the run's trace, or null before there is one.
const LAST_TRACE = `
  try {
    const text = Module.FS.readFile('/tmp/trace.jsonl', { encoding: 'utf8' });
    const lines = text.split('\\n').filter((l) => l.endsWith('}'));
    return lines.length ? JSON.parse(lines[lines.length - 1]) : null;
  } catch (e) { return null; }`;

async function traceWhere(b, predicate, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < end) {
    last = await b.run(LAST_TRACE);
    if (last && predicate(last)) return last;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out waiting for ${what}; last trace line: ${JSON.stringify(last)}`);
}

// The page hides (another tab, the home screen); window.persisted counts the writes that reach
// the browser's storage after it.
const HIDE_PAGE = `window.persisted = 0;
  Module.onUserDataPersisted = (ok) => { if (ok) window.persisted++; };
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
  document.dispatchEvent(new Event('visibilitychange'));`;

const distance = (a, b) => Math.hypot(a[0] - b[0], a[2] - b[2]);
const position = (line) => line['Player:Transform.position'];

test('plays by touch at a phone size and keeps its progress over a reload', async () => {
  const b = await Browser.open(PHONE);
  try {
    const url = `${server.url}?nosw&args=${encodeURIComponent(ARGS)}`;
    await b.go(url);
    await b.waitFor('return window.printshopFirstFrame || window.printshopExitCode !== undefined && "exit"', 30000, 'the first frame');
    assert.equal(await b.run('return window.printshopExitCode'), null, 'the program ended early');
    // The canvas fills the viewport and the overlay is gone.
    const layout = await b.run(`const c = document.getElementById('canvas');
      return [c.clientWidth, c.clientHeight, c.width, c.height, document.getElementById('overlay').className]`);
    assert.deepEqual(layout, [PHONE.width, PHONE.height, PHONE.width, PHONE.height, 'hidden']);
    // The data file's progress reached its end, and with it the page let go of the loader's
    // status hook (which would put the program's start behind a timer).
    assert.equal(await b.run(`return 'setStatus' in Module`), false);

    const start = await traceWhere(b, (l) => l['Progress:ProgressManager.StartState'] === 'fresh', 'a fresh start');
    // One finger drags up from the lower middle and holds: the floating stick walks the player.
    const x = PHONE.width / 2, y = PHONE.height * 0.7;
    await b.touch([[x, y], [x, y - 30], [x, y - 60], [x, y - 90]], 60, 1500);
    const walked = await traceWhere(b, (l) => distance(position(l), position(start)) > 1.0, 'the player to walk');
    assert.ok(distance(position(walked), position(start)) > 1.0);

    // The gear in the top left corner opens the settings.
    await b.tap(42, 49);
    await traceWhere(b, (l) => l['Canvas/Settings/Panel:GameObject.activeSelf'] === true, 'the settings panel');
    const before = await traceWhere(b, () => true, 'a trace line');

    // The page hides (another tab, the home screen): the game saves, and the save reaches the
    // browser's storage.
    await b.run(HIDE_PAGE);
    await b.waitFor('return window.persisted > 0', 10000, 'the save to reach IndexedDB');

    await b.go(url);
    await b.waitFor('return window.printshopFirstFrame', 30000, 'the first frame after the reload');
    const resumed = await traceWhere(b, (l) => l['Progress:ProgressManager.StartState'] === 'resumed', 'a resumed start');
    await new Promise((r) => setTimeout(r, 300));
    const after = await traceWhere(b, (l) => l.frame > resumed.frame, 'a frame after the resume');
    assert.ok(distance(position(after), position(before)) < 0.5,
      `the player stands where they were (${position(after)} vs ${position(before)})`);
    assert.ok(distance(position(after), position(start)) > 1.0, 'not at the start');
    // The saved data was read while the program downloaded, not after.
    assert.equal(await b.run('return Module.userDataRead'), 'early');

    // A save after the resume reaches the storage too (through the database the early read
    // opened), and the next visit starts from it.
    await b.touch([[x, y], [x + 30, y], [x + 60, y], [x + 90, y]], 60, 1200);
    const moved = await traceWhere(b, (l) => distance(position(l), position(after)) > 1.0, 'the player to walk again');
    await new Promise((r) => setTimeout(r, 300));
    const second = await traceWhere(b, (l) => l.frame > moved.frame, 'a trace line');
    await b.run(HIDE_PAGE);
    await b.waitFor('return window.persisted > 0', 10000, 'the second save to reach IndexedDB');
    await b.go(url);
    await b.waitFor('return window.printshopFirstFrame', 30000, 'the first frame after the second reload');
    const again = await traceWhere(b, (l) => l['Progress:ProgressManager.StartState'] === 'resumed', 'a second resumed start');
    assert.ok(distance(position(again), position(second)) < 0.5,
      `the player stands where the second save left them (${position(again)} vs ${position(second)})`);
  } finally {
    await b.close();
  }
});

test('the canvas follows a rotation and a new pixel ratio, at most 1.5 pixels a point', async () => {
  const b = await Browser.open({ width: 390, height: 844, ratio: 3 });
  try {
    await b.go(`${server.url}?nosw&args=--fresh`);
    await b.waitFor('return window.printshopFirstFrame', 30000, 'the first frame');
    const canvas = `const c = document.getElementById('canvas'); return [c.width, c.height];`;
    assert.deepEqual(await b.run(canvas), [585, 1266], 'a 3x phone gets 1.5 pixels a point');
    // The phone turns (the viewport changes and a resize event comes), then the page is shown at
    // 2x, then at 1x: each is followed by the canvas's pixels.
    const cases = [
      { width: 844, height: 390, deviceScaleFactor: 3, canvas: [1266, 585] },
      { width: 844, height: 390, deviceScaleFactor: 1.25, canvas: [1055, 488] },
      { width: 390, height: 844, deviceScaleFactor: 1, canvas: [390, 844] },
    ];
    for (const { canvas: expected, ...metrics } of cases) {
      await b.call('POST', b.s('/goog/cdp/execute'),
        { cmd: 'Emulation.setDeviceMetricsOverride', params: { ...metrics, mobile: true } });
      const seen = await b.waitFor(`const c = document.getElementById('canvas');
        return c.width === ${expected[0]} && c.height === ${expected[1]} && [c.width, c.height]`, 5000,
      `the canvas at ${expected.join('x')} for ${JSON.stringify(metrics)}`);
      assert.deepEqual(seen, expected);
    }
    assert.equal(await b.run('return window.printshopExitCode'), null, 'the program still runs');
  } finally {
    await b.close();
  }
});

test('a broken asset shows the page\'s error message', async () => {
  // A copy of the site whose packed game scene is no longer JSON.
  const dir = mkdtempSync(join(tmpdir(), 'printshop-site-'));
  const broken = await (async () => {
    cpSync(SITE, dir, { recursive: true });
    const js = readFileSync(join(dir, 'printshop.js'), 'utf8');
    const m = /"filename":"([^"]*\/scenes\/game\.json)","start":(\d+)/.exec(js);
    assert.ok(m, 'the game scene is in the data file');
    const data = readFileSync(join(dir, 'printshop.data'));
    data.write('#', Number(m[2]));
    writeFileSync(join(dir, 'printshop.data'), data);
    return serve(dir);
  })();
  const b = await Browser.open(PHONE);
  try {
    await b.go(`${broken.url}?nosw`);
    const message = await b.waitFor(`const o = document.getElementById('overlay');
      return o.className === 'error' && document.getElementById('status').textContent`, 30000, 'the error message');
    assert.match(message, /stopped with an error/);
    assert.match(message, /game\.json/);
    assert.equal(await b.run('return window.printshopExitCode'), 2);
  } finally {
    await b.close();
    broken.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});

test('a page whose WebGL context is not the one the game asks for is told so', async () => {
  // A copy of the site whose page makes its canvas translucent before handing it over.
  const dir = mkdtempSync(join(tmpdir(), 'printshop-site-'));
  cpSync(SITE, dir, { recursive: true });
  const page = readFileSync(join(dir, 'index.html'), 'utf8');
  assert.ok(page.includes('{ alpha: false,'), 'the page makes the context');
  writeFileSync(join(dir, 'index.html'), page.replace('{ alpha: false,', '{ alpha: true,'));
  const other = await serve(dir);
  const b = await Browser.open(PHONE);
  try {
    await b.go(`${other.url}?nosw`);
    const message = await b.waitFor(`const o = document.getElementById('overlay');
      return o.className === 'error' && document.getElementById('status').textContent`, 30000, 'the error message');
    assert.match(message, /not the one the game draws with/);
    assert.match(message, /it has 8 alpha bits/);
  } finally {
    await b.close();
    other.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});

test('a browser without WebGL 2 is told so', async () => {
  const b = await Browser.open({ ...PHONE, extraArgs: ['--disable-webgl2'] });
  try {
    await b.go(`${server.url}?nosw`);
    const message = await b.waitFor(`return document.getElementById('overlay').className === 'error' &&
      document.getElementById('status').textContent`, 15000, 'the message');
    assert.match(message, /needs WebGL 2/);
  } finally {
    await b.close();
  }
});

test('every icon of the manifest and the page loads at its stated size', async () => {
  const b = await Browser.open(PHONE);
  try {
    await b.go(`${server.url}?nosw&args=--frames%201`);
    const icons = await b.runAsync(`const done = arguments[arguments.length - 1];
      const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
      const listed = manifest.icons.map((i) => ({ src: new URL(i.src, location.href).href, sizes: i.sizes, type: i.type }));
      const touch = document.querySelector('link[rel=apple-touch-icon]').href;
      listed.push({ src: touch, sizes: '180x180', type: 'image/png' });
      const seen = [];
      for (const icon of listed) {
        const response = await fetch(icon.src);
        const image = new Image();
        image.src = icon.src;
        const decoded = await image.decode().then(() => true, () => false);
        seen.push({ src: icon.src.split('/').pop(), sizes: icon.sizes, type: icon.type, status: response.status,
          contentType: response.headers.get('Content-Type'), decoded,
          size: image.naturalWidth + 'x' + image.naturalHeight });
      }
      done(seen);`);
    const pngs = icons.filter((i) => i.type === 'image/png');
    assert.deepEqual(pngs.map((i) => i.sizes).sort(), ['180x180', '192x192', '512x512'], 'PNG icons for home screens');
    for (const icon of icons) {
      assert.equal(icon.status, 200, `${icon.src} is served`);
      assert.equal(icon.contentType, icon.type, `${icon.src} is served as ${icon.type}`);
      assert.ok(icon.decoded, `${icon.src} is a picture the browser shows`);
      if (icon.sizes !== 'any') assert.equal(icon.size, icon.sizes, `${icon.src} has its stated size`);
    }
  } finally {
    await b.close();
  }
});
