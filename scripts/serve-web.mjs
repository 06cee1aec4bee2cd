// Serves a folder over HTTP for the web build: node scripts/serve-web.mjs DIR [--port N] [--lan]
// Binds to 127.0.0.1 unless --lan (then every interface, so a phone on the same network can open
// it). Only files inside DIR are served.
import { createServer } from 'node:http';
import { createReadStream, statSync } from 'node:fs';
import { networkInterfaces } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png',
};

function usage(message) {
  console.error(`serve-web: ${message}\nusage: node scripts/serve-web.mjs DIR [--port N] [--lan]`);
  process.exit(2);
}

const argv = process.argv.slice(2);
let root = null, port = 8080, lan = false;
for (let i = 0; i < argv.length; ++i) {
  const a = argv[i];
  if (a === '--lan') lan = true;
  else if (a === '--port') {
    const v = argv[++i];
    if (!/^\d+$/.test(v ?? '') || +v < 1 || +v > 65535) usage(`--port needs a number from 1 to 65535, not "${v ?? ''}"`);
    port = +v;
  } else if (a.startsWith('-')) usage(`unknown option ${a}`);
  else if (root === null) root = resolve(a);
  else usage(`one folder only (got "${a}" too)`);
}
if (root === null) usage('which folder?');

const server = createServer((req, res) => {
  let path;
  try { path = decodeURIComponent(new URL(req.url, 'http://x').pathname); } catch { path = null; }
  if (path === null || path.includes('\0')) { res.writeHead(400).end(); return; }
  let file = normalize(join(root, path));
  if (file !== root && !file.startsWith(root + sep)) { res.writeHead(403).end(); return; }
  try { if (statSync(file).isDirectory()) file = join(file, 'index.html'); } catch { /* below */ }
  let size;
  try { size = statSync(file).size; } catch { res.writeHead(404).end('not found'); return; }
  res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
    'Content-Length': size, 'Cache-Control': 'no-cache' });
  if (req.method === 'HEAD') { res.end(); return; }
  createReadStream(file).pipe(res);
});
server.on('error', (e) => { console.error(`serve-web: ${e.message}`); process.exit(1); });
server.listen(port, lan ? '0.0.0.0' : '127.0.0.1', () => {
  console.log(`The game is served on http://127.0.0.1:${port}/`);
  if (lan)
    for (const list of Object.values(networkInterfaces()))
      for (const n of list ?? [])
        if (n.family === 'IPv4' && !n.internal) console.log(`  on the local network: http://${n.address}:${port}/`);
  console.log('Stop it with Ctrl+C.');
});
