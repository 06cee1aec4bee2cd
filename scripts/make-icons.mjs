// Draws the page's home-screen icons as PNG files: the shirt with its check mark of icon.svg,
// on a square of the page's colour that fills the whole picture (home screens cut their own
// shape out of it). node scripts/make-icons.mjs OUT_DIR SIZE...  writes OUT_DIR/icon-SIZE.png.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';

const [outDir, ...sizeArgs] = process.argv.slice(2);
const sizes = sizeArgs.map(Number);
if (!outDir || sizes.length === 0 || sizes.some((s) => !Number.isInteger(s) || s < 16 || s > 1024)) {
  console.error('usage: node scripts/make-icons.mjs OUT_DIR SIZE... (sizes 16 to 1024)');
  process.exit(2);
}

// --- The picture, in the 512-unit square of icon.svg -------------------------------------------
const BACKGROUND = [0xf6, 0xd9, 0xc4];
const SHIRT = [0xff, 0x9b, 0x6a];
const INK = [0x5b, 0x46, 0x36];
const BADGE = [0xff, 0xf3, 0xea];

function cubic(p0, p1, p2, p3, steps) {
  const out = [];
  for (let i = 1; i <= steps; i++) {
    const t = i / steps, u = 1 - t;
    out.push([u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
              u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]]);
  }
  return out;
}
// The shirt's outline: shoulders, sleeves, body, then the neckline's two curves.
const shirt = [[186, 112], [120, 138], [72, 214], [132, 250], [156, 222], [156, 408], [356, 408],
  [356, 222], [380, 250], [440, 214], [392, 138], [326, 112],
  ...cubic([326, 112], [314, 146], [290, 162], [256, 162], 16),
  ...cubic([256, 162], [222, 162], [198, 146], [186, 112], 16)];
const check = [[236, 290], [252, 306], [282, 274]];

function inside(x, y, poly) {
  let odd = false;
  for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
    const [xi, yi] = poly[i], [xj, yj] = poly[j];
    if ((yi > y) !== (yj > y) && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) odd = !odd;
  }
  return odd;
}
function segmentDistance(x, y, [ax, ay], [bx, by]) {
  const dx = bx - ax, dy = by - ay, squared = dx * dx + dy * dy;
  const t = squared > 0 ? Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / squared)) : 0;
  return Math.hypot(x - ax - t * dx, y - ay - t * dy);
}
function lineDistance(x, y, points, closed) {
  let d = Infinity;
  const n = closed ? points.length : points.length - 1;
  for (let i = 0; i < n; i++) d = Math.min(d, segmentDistance(x, y, points[i], points[(i + 1) % points.length]));
  return d;
}

// The colour at a point, painted in the order of the SVG, and how far the point is from the
// nearest edge between two colours.
function colourAt(x, y) {
  const outline = lineDistance(x, y, shirt, true), badge = Math.hypot(x - 256, y - 290);
  const tick = lineDistance(x, y, check, false);
  let c = BACKGROUND;
  if (inside(x, y, shirt)) c = SHIRT;
  if (outline <= 7) c = INK;  // stroke-width 14
  if (badge <= 46) c = BADGE;
  if (tick <= 6) c = INK;  // stroke-width 12, round caps and joins
  return { c, edge: Math.min(Math.abs(outline - 7), Math.abs(badge - 46), Math.abs(tick - 6)) };
}

// --- Pixels, 4 x 4 samples each, and the PNG --------------------------------------------------
function render(size) {
  const rows = Buffer.alloc(size * (1 + size * 3));
  const n = 4, scale = 512 / size;
  for (let py = 0; py < size; py++) {
    const row = py * (1 + size * 3);
    rows[row] = 0;  // filter: none
    for (let px = 0; px < size; px++) {
      const at = row + 1 + px * 3;
      const centre = colourAt((px + 0.5) * scale, (py + 0.5) * scale);
      if (centre.edge > scale) {  // no edge crosses the pixel: one colour
        for (let k = 0; k < 3; k++) rows[at + k] = centre.c[k];
        continue;
      }
      const sum = [0, 0, 0];
      for (let sy = 0; sy < n; sy++)
        for (let sx = 0; sx < n; sx++) {
          const { c } = colourAt((px + (sx + 0.5) / n) * scale, (py + (sy + 0.5) / n) * scale);
          for (let k = 0; k < 3; k++) sum[k] += c[k];
        }
      for (let k = 0; k < 3; k++) rows[at + k] = Math.round(sum[k] / (n * n));
    }
  }
  return rows;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, i) => {
  let c = i;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const sum = Buffer.alloc(4);
  sum.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, sum]);
}
function png(size) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', deflateSync(render(size), { level: 9 })),
    chunk('IEND', Buffer.alloc(0))]);
}

mkdirSync(outDir, { recursive: true });
for (const size of sizes) writeFileSync(join(outDir, `icon-${size}.png`), png(size));
