// Benchmark (not a test): how live `voxtera studio` is on the bundled example at
// Half resolution, measured on the page in headless Chromium.
//   1. a slider change -> the new frame shown (median of 15 changes);
//   2. a drag of 20 steps at 60 steps a second -> frames shown, time to the last.
// Usage: node bench/studio_latency.mjs build/bin/voxtera [COMP.json]   (after the
// browser tests have installed playwright-core in tests/browser); COMP.json
// instead of the bundled example, with the effect's "rotationY" shown.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../tests/browser/package.json'));
const { chromium } = require('playwright-core');
const voxtera = process.argv[2] || path.join(here, '../build/bin/voxtera');
const chromiumPath = process.env.CHROMIUM || (fs.existsSync('/usr/bin/chromium') ? '/usr/bin/chromium' : 'chromium');

// The bundled picture unless another composition is named, so figures stay comparable.
const composition = [process.argv[3] || path.join(here, '../examples/photo.png')];
const server = spawn(voxtera, ['studio', ...composition, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const stop = () => { try { server.kill('SIGINT'); } catch {} };
process.on('exit', stop);
const url = await new Promise((resolve, reject) => {
  let out = '';
  server.stdout.on('data', (d) => {
    out += d;
    const m = out.match(/open (http\S+)/);
    if (m) resolve(m[1]);
  });
  server.on('exit', (code) => reject(new Error(`voxtera studio exited ${code}`)));
});

const browser = await chromium.launch({ executablePath: chromiumPath, headless: true,
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'] });
const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
await page.goto(url);
const fresh = (after) => page.waitForFunction((g) => {
  const img = document.querySelector('#preview');
  return Number(img.dataset.generation) > g && img.dataset.stale === 'false';
}, after, { timeout: 60000, polling: 'raf' });
await fresh(0);
await page.selectOption('#resolution', 'half');
await fresh(await page.$eval('#preview', (i) => Number(i.dataset.generation)));
await page.click('[data-group="Rotation"] > summary');

// Frames shown and when, recorded inside the page.
await page.evaluate(() => {
  window.shown = [];
  new MutationObserver(() => window.shown.push({ g: Number(document.querySelector('#preview').dataset.generation), t: performance.now() }))
    .observe(document.querySelector('#preview'), { attributes: true, attributeFilter: ['data-generation'] });
});

const slider = page.locator('[data-field="rotationY"] input[type=range]');
const single = [];
for (let i = 1; i <= 15; i++) {
  const before = await page.$eval('#preview', (img) => Number(img.dataset.generation));
  const t0 = await page.evaluate((v) => {
    const s = document.querySelector('[data-field="rotationY"] input[type=range]');
    const t = performance.now();
    s.value = String(v);
    s.dispatchEvent(new Event('input', { bubbles: true }));
    return t;
  }, i * 7);
  await fresh(before);
  const t1 = await page.evaluate(() => window.shown[window.shown.length - 1].t);
  single.push(t1 - t0);
}
single.sort((a, b) => a - b);

const box = await slider.boundingBox();
const y = box.y + box.height / 2;
const x0 = box.x + box.width * 0.2;
const step = (box.width * 0.6) / 20;  // every step moves the value
const before = await page.$eval('#preview', (img) => Number(img.dataset.generation));
await page.mouse.move(x0, y);
await page.evaluate(() => { window.shown = []; window.dragStart = performance.now(); });
await page.mouse.down();
for (let i = 1; i <= 20; i++) {
  await page.mouse.move(x0 + i * step, y);
  await page.waitForTimeout(16);
}
await page.mouse.up();
await page.evaluate(() => { window.dragEnd = performance.now(); });
await fresh(before);
await page.waitForTimeout(300);  // a late frame would still count
const drag = await page.evaluate(() => ({
  frames: window.shown.length,
  toLast: window.shown[window.shown.length - 1].t - window.dragStart,
  afterRelease: window.shown[window.shown.length - 1].t - window.dragEnd,
  gesture: window.dragEnd - window.dragStart,
}));
const values = await slider.inputValue();
const timing = await page.textContent('#timing');

console.log(`slider change -> new frame on the page (Half, ${timing.replace('last frame: ', 'plug-in render ')}):`);
console.log(`  median ${single[7].toFixed(0)} ms, min ${single[0].toFixed(0)} ms, max ${single[14].toFixed(0)} ms over 15 changes`);
console.log(`drag of 20 steps (slider ${box.width.toFixed(0)} px wide, ends at ${values}) over ${drag.gesture.toFixed(0)} ms: ${drag.frames} frames shown, last frame ${drag.toLast.toFixed(0)} ms after the drag began (${drag.afterRelease.toFixed(0)} ms after release)`);
await browser.close();
stop();
