// Benchmark (not a test): `voxtera studio` as a motion tool, measured on the
// page in headless Chromium, on the bundled dolly (spheres, two lights, motion
// blur Quality 3) and on a 1920 x 1080 H.264 clip opened directly (made here
// from examples/photo.png with ffmpeg):
//   - a slider change -> its new frame at Half (median of 15);
//   - a frame step at Half to a frame not rendered yet, and to one rendered before;
//   - the time until every frame is cached at Half, and play's achieved rate at
//     Half and at Full from the filled cache;
//   - the cache's fill at Full after a change, in frames a second, with the
//     studio's worker processes (WORKERS=N for another count; 0 fills in the
//     preview's own process);
// and on the bundled Points example (examples/photo.png, fitted Points) a slider tick at
// Half from input to picture, with where the time goes: the plug-in's render,
// its PNG, the request, the value's update and the frame's event around them,
// the picture's fetch, and its decode until it shows.
// Usage: node bench/studio_motion.mjs build/bin/voxtera [OTHER/voxtera ...]
// (after the browser tests have installed playwright-core in tests/browser);
// with several builds the runs alternate between them, a pair per round
// (ROUNDS=N, default 1). ONLY=dolly, ONLY=clip or ONLY=points measures one input.
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../tests/browser/package.json'));
const { chromium } = require('playwright-core');
const builds = process.argv.length > 2 ? process.argv.slice(2) : [path.join(here, '../build/bin/voxtera')];
const rounds = Number(process.env.ROUNDS || 1);
const only = process.env.ONLY || '';
const chromiumPath = process.env.CHROMIUM || (fs.existsSync('/usr/bin/chromium') ? '/usr/bin/chromium' : 'chromium');
const examples = path.join(here, '../examples');

const workers = process.env.WORKERS ? ['--workers', process.env.WORKERS] : [];

function studio(voxtera, input) {
  const child = spawn(voxtera, ['studio', ...(input ? [input] : []), '--port', '0', ...workers],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/open (http\S+)/);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error(`voxtera studio exited ${code}`)));
  });
  return { child, url };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const generation = (page) => page.$eval('#preview', (i) => Number(i.dataset.generation));
const fresh = (page, after) => page.waitForFunction((g) => {
  const img = document.querySelector('#preview');
  return Number(img.dataset.generation) > g && img.dataset.stale === 'false';
}, after, { timeout: 120000, polling: 'raf' });

// Milliseconds from `act` (run inside the page) to the new frame on the page.
async function timed(page, act, arg) {
  const before = await generation(page);
  const t0 = await page.evaluate(act, arg);
  await fresh(page, before);
  return (await page.evaluate(() => performance.now())) - t0;
}

const slide = (v) => {
  const s = document.querySelector('[data-field="rotationY"] input[type=range]');
  const t = performance.now();
  s.value = String(v);
  s.dispatchEvent(new Event('input', { bubbles: true }));
  return t;
};
const step = (f) => {
  const s = document.querySelector('#time');
  const t = performance.now();
  s.value = String(f);
  s.dispatchEvent(new Event('input', { bubbles: true }));
  return t;
};

async function playRate(page, seconds) {
  await page.click('#play');
  await page.waitForTimeout(seconds * 1000);
  const fps = Number(await page.getAttribute('#play-rate', 'data-fps'));
  await page.click('#play');
  return fps;
}

async function measure(browser, voxtera, name, input) {
  const { child, url } = studio(voxtera, input);
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  await page.goto(await url);
  await fresh(page, 0);
  const count = (await page.evaluate(async () => (await fetch('/api/state')).json())).composition.frameCount;
  await page.selectOption('#resolution', 'half');
  await fresh(page, 0);
  const ticks = [];
  for (let i = 1; i <= 15; i++) ticks.push(await timed(page, slide, i * 5));
  // Render-ahead runs forward from the current frame: the frame before is new.
  await timed(page, step, 10);
  const unseen = [];
  for (let f = 9; f >= 5; f--) unseen.push(await timed(page, step, f));
  const seen = [];
  for (const f of [6, 7, 8, 9, 6]) seen.push(await timed(page, step, f));
  const ready = `0-${count - 1}`;
  const t0 = Date.now();
  await timed(page, slide, 3);  // new values: the cache starts again
  await page.waitForFunction((r) => document.querySelector('#cache').dataset.ready === r, ready, { timeout: 600000 });
  const filled = (Date.now() - t0) / 1000;
  const half = await playRate(page, 4);
  const atHalf = await generation(page);
  await page.selectOption('#resolution', 'full');
  await fresh(page, atHalf);
  await page.waitForFunction((r) => document.querySelector('#cache').dataset.ready === r, ready, { timeout: 600000 });
  const full = await playRate(page, 4);
  const t1 = Date.now();
  await timed(page, slide, 4);  // at Full now
  await page.waitForFunction((r) => document.querySelector('#cache').dataset.ready === r, ready, { timeout: 600000 });
  const fullFill = (count - 1) / ((Date.now() - t1) / 1000);
  const { aheadWorkers } = await page.evaluate(async () => (await fetch('/api/state')).json());
  console.log(`${name} (${count} frames), ${voxtera}, load average ${os.loadavg()[0].toFixed(1)}:`);
  console.log(`  slider change -> new frame at Half: median ${median(ticks).toFixed(0)} ms (${Math.min(...ticks).toFixed(0)} to ${Math.max(...ticks).toFixed(0)})`);
  console.log(`  frame step at Half: not rendered yet ${median(unseen).toFixed(0)} ms, rendered before ${median(seen).toFixed(0)} ms (medians of 5)`);
  console.log(`  every frame cached at Half ${filled.toFixed(1)} s after a change; play from the cache: Half ${half.toFixed(1)} fps, Full ${full.toFixed(1)} fps`);
  console.log(`  the cache filled at Full after a change: ${fullFill.toFixed(1)} frames/s with ${aheadWorkers} worker processes`);
  await page.close();
  child.kill('SIGINT');
}

// A slider tick at Half on the bundled Points example, taken apart.
async function measureTick(browser, voxtera, picture) {
  const { child, url } = studio(voxtera, picture);
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  await page.goto(await url);
  await fresh(page, 0);
  await page.selectOption('#resolution', 'half');
  await fresh(page, 0);
  await page.evaluate(() => {
    window.marks = { event: {}, shown: {} };
    const events = new EventSource('/api/events');
    events.addEventListener('frame', (e) => {
      const f = JSON.parse(e.data);
      window.marks.event[f.generation] = { t: performance.now(), render: f.milliseconds, encode: f.encodeMilliseconds };
    });
    const img = document.querySelector('#preview');
    new MutationObserver(() => { window.marks.shown[img.dataset.generation] = performance.now(); })
      .observe(img, { attributes: true, attributeFilter: ['data-generation'] });
  });
  await page.waitForTimeout(300);
  const parts = [];
  for (let i = 1; i <= 21; i++) {
    const before = await generation(page);
    const t0 = await page.evaluate(slide, i * 7);
    await fresh(page, before);
    parts.push(await page.evaluate(({ t0, g }) => {
      const e = window.marks.event[g];
      const fetched = performance.getEntriesByType('resource').find((r) => r.name.includes(`/api/frame?generation=${g}`));
      const end = fetched ? fetched.responseEnd : e.t;
      return { total: window.marks.shown[g] - t0, render: e.render, encode: e.encode,
        around: e.t - t0 - e.render - e.encode, fetch: end - e.t, decode: window.marks.shown[g] - end };
    }, { t0, g: await generation(page) }));
  }
  const m = (k) => median(parts.map((p) => p[k])).toFixed(1);
  console.log(`bundled Points example at Half, ${voxtera}, load average ${os.loadavg()[0].toFixed(1)}:`);
  console.log(`  slider tick -> picture: median ${m('total')} ms over ${parts.length}; medians of the parts: render ${m('render')}, ` +
    `PNG ${m('encode')}, request + update + event ${m('around')}, fetch ${m('fetch')}, decode and show ${m('decode')} ms`);
  await page.close();
  child.kill('SIGINT');
}

const browser = await chromium.launch({ executablePath: chromiumPath, headless: true,
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'] });
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'voxtera-bench-'));
for (const f of ['dolly.json', 'photo.png', 'plate.png']) fs.copyFileSync(path.join(examples, f), path.join(dir, f));
const clip = path.join(dir, 'photo_1080p.mp4');
execFileSync('ffmpeg', ['-loglevel', 'error', '-loop', '1', '-i', path.join(examples, 'photo.png'), '-t', '2', '-r', '24',
  '-vf', 'scale=1920:1080', '-c:v', 'libx264', '-pix_fmt', 'yuv420p', clip]);
try {
  for (let round = 0; round < rounds; round++) {
    for (const voxtera of builds) {
      if (!only || only === 'points') await measureTick(browser, voxtera, path.join(dir, 'photo.png'));
      if (!only || only === 'dolly') await measure(browser, voxtera, 'examples/dolly.json', path.join(dir, 'dolly.json'));
      if (!only || only === 'clip') await measure(browser, voxtera, '1920 x 1080 H.264 clip, fitted Points', clip);
    }
  }
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
