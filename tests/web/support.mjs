// What the web tests share: where the build is, the page's server, the program under node.
import { spawn, spawnSync } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort } from './webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const ROOT = resolve(here, '../..');
export const SITE = resolve(process.env.PRINTSHOP_WEB_SITE ?? join(ROOT, 'build/web/site'));
export const NATIVE = resolve(process.env.PRINTSHOP_BINARY ?? join(ROOT, 'build/default/app/printshop'));

// Serves `dir` on a free port of 127.0.0.1 with the project's own server.
export async function serve(dir = SITE) {
  const port = await freePort();
  const proc = spawn(process.execPath, [join(ROOT, 'scripts/serve-web.mjs'), dir, '--port', String(port)],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((ok, fail) => {
    let seen = '';
    proc.stdout.on('data', (d) => { seen += d; if (seen.includes('served on')) ok(); });
    proc.on('exit', (code) => fail(new Error(`the server stopped (${code})`)));
  });
  return { url: `http://127.0.0.1:${port}/`, stop: () => proc.kill() };
}

// The last line a run printed on its standard output (the autoplay's summary).
function lastLine(text) {
  const lines = text.split('\n').filter((l) => l.trim().length > 0);
  return lines.length ? lines[lines.length - 1] : '';
}

export function runNative(args) {
  const r = spawnSync(NATIVE, args, { encoding: 'utf8', timeout: 120000 });
  if (r.error) throw r.error;
  return { code: r.status, line: lastLine(r.stdout), stdout: r.stdout, stderr: r.stderr };
}

// The wasm program under node, from its folder (where it finds its data file).
export function runWasm(args) {
  const r = spawnSync(process.execPath, ['printshop.js', ...args],
    { cwd: SITE, encoding: 'utf8', timeout: 300000 });
  if (r.error) throw r.error;
  return { code: r.status, line: lastLine(r.stdout), stdout: r.stdout, stderr: r.stderr };
}
