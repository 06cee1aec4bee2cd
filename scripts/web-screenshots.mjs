// Pictures of the web version at a phone's size for the README: node scripts/web-screenshots.mjs DIR
// (the page from build/web/site in headless Chromium, 390x844 at pixel ratio 2; a touch walk, then
// the settings).
import { writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { Browser } from '../tests/web/webdriver.mjs';
import { serve } from '../tests/web/support.mjs';

const out = resolve(process.argv[2] ?? 'docs');
const server = await serve();
const b = await Browser.open({ width: 390, height: 844, ratio: 2 });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
try {
  await b.go(`${server.url}?nosw&args=${encodeURIComponent('--seed 3 --fresh')}`);
  await b.waitFor('return window.printshopFirstFrame', 30000, 'the first frame');
  await sleep(1500);
  await b.touch([[195, 600], [195, 560], [230, 520]], 80, 2500);
  await sleep(1500);
  writeFileSync(join(out, 'web-phone.png'), await b.screenshot());
  await b.tap(42, 49);
  await sleep(800);
  writeFileSync(join(out, 'web-settings.png'), await b.screenshot());
} finally {
  await b.close();
  server.stop();
}
