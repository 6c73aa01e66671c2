// What the studio's browser tests share: a studio started on a file in its own
// folder and stopped at the end, headless Chromium, and the page's frames.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { chromium } from 'playwright-core';

export const voxtera = process.env.VOXTERA;
if (!voxtera) throw new Error('set VOXTERA to the voxtera executable');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of ['/usr/bin', ...(process.env.PATH || '').split(':')])
    for (const name of ['chromium', 'chromium-browser'])
      if (fs.existsSync(`${dir}/${name}`)) return `${dir}/${name}`;
  throw new Error('no chromium found (install Debian\'s chromium)');
}

const servers = new Set();
export function stopAll() {
  for (const s of servers) { try { s.child.kill('SIGINT'); } catch {} }
}
process.on('exit', stopAll);

// Two render-ahead workers, as in studio.test.mjs: the suite runs beside other tests.
export function startStudio(file, env = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(voxtera, ['studio', file, '--port', '0', '--workers', '2'],
      { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env } });
    const server = { child, url: null, stopped: new Promise((r) => child.on('exit', (code, sig) => r({ code, sig }))) };
    servers.add(server);
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/open (http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+))/);
      if (m && !server.url) {
        server.url = m[1];
        resolve(server);
      }
    });
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (code) => { if (!server.url) reject(new Error(`voxtera studio exited ${code}: ${err}`)); });
  });
}

export async function stopStudio(server) {
  server.child.kill('SIGINT');
  const { code } = await server.stopped;
  servers.delete(server);
  return code;
}

export const launch = () => chromium.launch({
  executablePath: findChromium(),
  headless: true,
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});

const generation = (page) => page.$eval('#preview', (img) => Number(img.dataset.generation));

// Waits for a frame newer than `after` that shows the latest state asked for.
export async function waitForFrameAfter(page, after) {
  await page.waitForFunction((g) => {
    const img = document.querySelector('#preview');
    return Number(img.dataset.generation) > g && img.dataset.stale === 'false' && img.complete;
  }, after, { timeout: 60000, polling: 100 });  // a first frame under a loaded test machine can take long
}

export async function freshFrame(page, action) {
  const before = await generation(page);
  await action();
  await waitForFrameAfter(page, before);
}

// The page's state settled: no change in flight, the picture of the newest state.
export const settled = (page) => page.waitForFunction(() => document.querySelector('#preview').dataset.stale === 'false');

export async function openPanel(browser, server) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  page.on('pageerror', (e) => { throw e; });
  await page.goto(server.url);
  await waitForFrameAfter(page, 0);
  return page;
}

export async function previewBytes(page) {
  const bytes = await page.evaluate(async () => {
    const g = document.querySelector('#preview').dataset.generation;
    const res = await fetch(`/api/frame?generation=${g}`);
    return Array.from(new Uint8Array(await res.arrayBuffer()));
  });
  return Buffer.from(bytes);
}

export const serverState = (page) => page.evaluate(async () => (await fetch('/api/state')).json());

export async function typeInto(locator, text) {
  await locator.fill(text);
  await locator.press('Enter');
}
