// A small WebDriver client over node's fetch, for the browser tests and benchmarks: starts
// chromedriver, opens headless Chromium (WebGL 2 through SwiftShader) and speaks the W3C protocol.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import net from 'node:net';

export function findOnPath(names) {
  for (const name of names) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  return null;
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class Browser {
  // width x height in CSS pixels, at `ratio` device pixels a point (the phone's).
  static async open({ width = 390, height = 844, ratio = 1, mobile = true, extraArgs = [] } = {}) {
    const chromium = process.env.PRINTSHOP_CHROMIUM || findOnPath(['chromium', 'chromium-browser', 'google-chrome']);
    const driver = process.env.PRINTSHOP_CHROMEDRIVER || findOnPath(['chromedriver']);
    if (!chromium || !driver) throw new Error('chromium and chromedriver are needed (scripts/bootstrap installs them)');
    const port = await freePort();
    const proc = spawn(driver, [`--port=${port}`], { stdio: 'ignore' });
    const b = new Browser(`http://127.0.0.1:${port}`, proc);
    b.profile = mkdtempSync(join(tmpdir(), 'printshop-chromium-'));
    for (let i = 0; i < 100; ++i) {
      try { if ((await fetch(`${b.base}/status`)).ok) break; } catch { /* not yet */ }
      await sleep(50);
    }
    const args = ['--headless=new', '--disable-gpu', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', `--user-data-dir=${b.profile}`, `--window-size=${width},${height}`];
    // Chromium's sandbox cannot start as root; users are not root.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    args.push(...extraArgs);
    const options = { binary: chromium, args };
    if (mobile) options.mobileEmulation = { deviceMetrics: { width, height, pixelRatio: ratio, touch: true } };
    const r = await b.call('POST', '/session', {
      capabilities: { alwaysMatch: { browserName: 'chrome', 'goog:chromeOptions': options,
        'goog:loggingPrefs': { browser: 'ALL' } } } });
    b.session = r.sessionId;
    return b;
  }

  constructor(base, proc) { this.base = base; this.proc = proc; }

  async call(method, path, body) {
    const url = this.base + path;
    const res = await fetch(url, { method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body) });
    const json = await res.json();
    if (!res.ok) throw new Error(`WebDriver ${method} ${path}: ${json.value?.message ?? res.status}`);
    return json.value;
  }
  s(path) { return `/session/${this.session}${path}`; }

  go(url) { return this.call('POST', this.s('/url'), { url }); }
  // Runs `script` (a function body) in the page; returns its value.
  run(script, ...args) { return this.call('POST', this.s('/execute/sync'), { script, args }); }
  runAsync(script, ...args) { return this.call('POST', this.s('/execute/async'), { script, args }); }
  refresh() { return this.call('POST', this.s('/refresh'), {}); }
  async screenshot() { return Buffer.from(await this.call('GET', this.s('/screenshot')), 'base64'); }
  logs() { return this.call('POST', this.s('/se/log'), { type: 'browser' }).catch(() => []); }

  // Waits until `script` returns a truthy value; returns it.
  async waitFor(script, timeoutMs, what) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const v = await this.run(script);
      if (v) return v;
      if (Date.now() > end) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
      await sleep(50);
    }
  }

  // A touch gesture: `points` are [x, y] in CSS pixels of the viewport, `stepMs` between them;
  // the finger goes down on the first and up after the last.
  touch(points, stepMs = 50, holdMs = 0) {
    const actions = [{ type: 'pointerMove', duration: 0, x: Math.round(points[0][0]), y: Math.round(points[0][1]) },
      { type: 'pointerDown', button: 0 }];
    for (const [x, y] of points.slice(1))
      actions.push({ type: 'pointerMove', duration: stepMs, x: Math.round(x), y: Math.round(y) });
    if (holdMs > 0) actions.push({ type: 'pause', duration: holdMs });
    actions.push({ type: 'pointerUp', button: 0 });
    return this.call('POST', this.s('/actions'), { actions: [{ type: 'pointer', id: 'finger1',
      parameters: { pointerType: 'touch' }, actions }] });
  }
  tap(x, y) { return this.touch([[x, y]], 0, 60); }

  async close() {
    try { if (this.session) await this.call('DELETE', this.s('')); } catch { /* gone already */ }
    this.proc.kill();
    try { rmSync(this.profile, { recursive: true, force: true }); } catch { /* left */ }
  }
}
