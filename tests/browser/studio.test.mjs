// `voxtera studio` driven in headless Chromium: what a user sees on the page, the
// frames it shows, the files it writes, and what the server refuses.
// Environment: VOXTERA (the voxtera executable), CHROMIUM (optional),
// VOXTERA_STUDIO_SCREENSHOT (optional: where to save a picture of the panel).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import http from 'node:http';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const voxtera = process.env.VOXTERA;
if (!voxtera) throw new Error('set VOXTERA to the voxtera executable');
const photo = path.resolve(here, '../../examples/photo.png');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  if (fs.existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium found (install Debian\'s chromium)');
}

// ---- servers: each test gets its own folder and server; all are stopped at the end ----
const servers = new Set();
function stopAll() {
  for (const s of servers) { try { s.child.kill('SIGINT'); } catch {} }
}
process.on('exit', stopAll);

function folderWith(composition, files = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'voxtera-studio-'));
  fs.copyFileSync(path.join(here, 'fixture/rings.png'), path.join(dir, 'rings.png'));
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
  const file = path.join(dir, 'shot.json');
  fs.writeFileSync(file, JSON.stringify(composition, null, 2));
  return { dir, file };
}

const smallShot = (effect = {}) => ({
  composition: { width: 160, height: 120, frameRate: 12, duration: 24 },
  layers: [{ name: 'Rings', type: 'footage', source: 'rings.png', effect }],
});

// `launcher`: a command that runs voxtera (prlimit --as=N --). Two render-ahead
// workers unless a test asks otherwise: the suite runs beside other tests, and a
// worker a core for every studio it starts would crowd them.
function startStudio(file, launcher = [], options = ['--workers', '2']) {
  return new Promise((resolve, reject) => {
    const [program, ...args] = [...launcher, voxtera, 'studio', file, '--port', '0', ...options];
    const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    const server = { child, url: null, stopped: new Promise((r) => child.on('exit', (code, sig) => r({ code, sig }))) };
    servers.add(server);
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/open (http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+))/);
      if (m && !server.url) {
        server.url = m[1];
        server.port = Number(m[2]);
        server.token = m[3];
        resolve(server);
      }
    });
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (code) => { if (!server.url) reject(new Error(`voxtera studio exited ${code}: ${err}`)); });
  });
}

async function stopStudio(server) {
  server.child.kill('SIGINT');
  const { code } = await server.stopped;
  servers.delete(server);
  return code;
}

let browser;
before(async () => {
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run'],
  });
});
after(async () => {
  if (browser) await browser.close();
  stopAll();
});

// ---- the page ----
async function openPanel(server) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  page.on('pageerror', (e) => { throw e; });
  await page.goto(server.url);
  await waitForFrameAfter(page, 0);
  return page;
}

const generation = (page) => page.$eval('#preview', (img) => Number(img.dataset.generation));

// Waits for a frame newer than `after` that shows the latest state asked for.
async function waitForFrameAfter(page, after) {
  await page.waitForFunction((g) => {
    const img = document.querySelector('#preview');
    return Number(img.dataset.generation) > g && img.dataset.stale === 'false' && img.complete;
  }, after, { timeout: 60000, polling: 100 });  // a first frame under a loaded test machine can take long
}

async function freshFrame(page, action) {
  const before = await generation(page);
  await action();
  await waitForFrameAfter(page, before);
}

async function previewBytes(page) {
  const bytes = await page.evaluate(async () => {
    const g = document.querySelector('#preview').dataset.generation;
    const res = await fetch(`/api/frame?generation=${g}`);
    return Array.from(new Uint8Array(await res.arrayBuffer()));
  });
  return Buffer.from(bytes);
}

const serverState = (page) => page.evaluate(async () => (await fetch('/api/state')).json());

test('the page loads with the controls in the plug-in\'s groups and a preview', async () => {
  const { file } = folderWith(smallShot());
  const server = await startStudio(file);
  const page = await openPanel(server);
  const listed = JSON.parse(execFileSync(voxtera, ['params', '--json'])).filter((c) => c.field).map((c) => c.field);
  const shown = await page.$$eval('[data-field]', (els) => els.map((e) => e.dataset.field));
  assert.deepEqual(shown, listed, 'every control, in the plug-in\'s order');
  assert.equal(await page.locator('[data-group="Transform"] [data-group="Rotation"] [data-field="rotationZ"]').count(), 1);
  assert.equal(await page.inputValue('[data-field="objectType"] select'), '1');
  const described = execFileSync(voxtera, ['params', '--describe', 'objectType']).toString().replace(/\s+/g, ' ');
  const shownText = await page.textContent('[data-field="objectType"] .description');
  assert.ok(shownText.length > 40 && described.includes(shownText), 'the reference\'s description');
  assert.equal(await page.isVisible('[data-field="objectType"] .description'), false);
  await page.check('#show-descriptions');
  assert.equal(await page.isVisible('[data-field="objectType"] .description'), true);
  // Points under Add blending (the default) over the checkerboard: the page says why the look may seem empty.
  assert.equal(await page.isVisible('#blend-hint'), true);
  await freshFrame(page, () => page.selectOption('#background-mode', 'color'));
  assert.equal(await page.isVisible('#blend-hint'), false);
  await freshFrame(page, () => page.selectOption('#background-mode', 'checker'));
  const png = await previewBytes(page);
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  assert.equal(png.readUInt32BE(16), 160);
  await page.close();
  assert.equal(await stopStudio(server), 0, 'Ctrl-C stops the server cleanly');
});

test('a picture of the panel on the bundled dolly', { skip: !process.env.VOXTERA_STUDIO_SCREENSHOT }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'voxtera-studio-'));
  for (const name of ['dolly.json', 'photo.png', 'plate.png']) fs.copyFileSync(path.resolve(here, '../../examples', name), path.join(dir, name));
  const server = await startStudio(path.join(dir, 'dolly.json'));
  const page = await openPanel(server);
  await freshFrame(page, () => page.selectOption('#resolution', 'half'));
  await page.click('#layers [data-layer="Camera"] .layer-name');
  // Half the shot rendered ahead: the cache bar shows frames 0 to 11 or more.
  await page.waitForFunction(() => /^0-(1[1-9]|2\d)/.test(document.querySelector('#cache').dataset.ready), null, { timeout: 60000 });
  await freshFrame(page, () => page.locator('#time').fill('12'));
  await page.click('[data-group="Rotation"] > summary');
  await page.screenshot({ path: process.env.VOXTERA_STUDIO_SCREENSHOT });
  await page.close();
  await stopStudio(server);
});

test('Object Type Sphere shows the Sphere group, hides the Point group and changes the preview', async () => {
  const server = await startStudio(folderWith(smallShot({ pointSize: 5 })).file);
  const page = await openPanel(server);
  assert.equal(await page.locator('#warnings li').count(), 0);
  assert.equal(await page.locator('[data-group="Sphere Options"]').getAttribute('hidden'), '');
  assert.equal(await page.locator('[data-group="Point Options"]').getAttribute('hidden'), null);
  const points = await previewBytes(page);
  await freshFrame(page, () => page.selectOption('[data-field="objectType"] select', { label: 'Sphere' }));
  assert.equal(await page.locator('[data-group="Sphere Options"]').getAttribute('hidden'), null);
  assert.equal(await page.locator('[data-group="Point Options"]').getAttribute('hidden'), '');
  assert.notDeepEqual(await previewBytes(page), points);
  const warning = await page.textContent('#warnings');
  assert.match(warning, /pointSize has no effect: "Point Size" is hidden under Object Type Sphere/);
  assert.match(warning, /^Rings: pointSize/, 'the layer by name');
  assert.doesNotMatch(warning, /shot\.json|layers\[/, 'no place in a file not saved yet');
  await page.close();
  await stopStudio(server);
});

test('a change while a frame renders interrupts it; a frame that fails is reported and the server goes on', async () => {
  const shot = {
    composition: { width: 720, height: 480, frameRate: 24, duration: 4, motionBlur: true },
    layers: [
      { name: 'Photo', type: 'footage', source: photo,
        effect: { objectType: 'Sphere', motionBlurQuality: 20, sphereXDownsample: 4, sphereYDownsample: 4 } },
      { name: 'Seq', type: 'footage', source: 'seq_%04d.png' },
    ],
  };
  const { dir, file } = folderWith(shot);
  // The sequence lacks its last two frames; choosing it as the layer to use makes frames 2 and 3 fail.
  for (const n of [1, 2]) fs.copyFileSync(path.join(dir, 'rings.png'), path.join(dir, `seq_000${n}.png`));
  const server = await startStudio(file);
  const page = await browser.newPage();
  await page.goto(server.url);
  await page.waitForSelector('[data-field="objectType"]');
  // The first frame (20 motion-blur passes of spheres) is still rendering.
  await freshFrame(page, () => page.selectOption('[data-field="objectType"] select', { label: 'Point' }));
  assert.ok(Number(await page.getAttribute('#preview', 'data-interrupted')) >= 1, 'the first frame was given up');
  assert.match(await page.textContent('#timing'), /given up for newer changes/);

  await freshFrame(page, () => page.selectOption('[data-field="layerToUse"] select', 'Seq'));
  await page.locator('#time').fill('3');
  await page.waitForFunction(() => document.querySelector('#status').classList.contains('error'));
  assert.match(await page.textContent('#status'), /^Render failed: frame 3: .*seq_0004\.png/);
  await freshFrame(page, () => page.locator('#time').fill('1'));
  assert.doesNotMatch(await page.textContent('#status'), /failed/);
  await page.close();
  await stopStudio(server);
});

test('dragging a slider updates the preview', async () => {
  const server = await startStudio(folderWith(smallShot()).file);
  const page = await openPanel(server);
  const first = await previewBytes(page);
  const firstGeneration = await generation(page);
  await page.click('[data-group="Rotation"] > summary');
  const slider = page.locator('[data-field="rotationZ"] input[type=range]');
  const box = await slider.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(box.x + box.width / 2 + i * 4, box.y + box.height / 2);
  await page.mouse.up();
  // The browser handles queued input before it draws: two frames later every move is in.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const dragged = Number(await slider.inputValue());
  assert.ok(dragged > 0, `the slider moved (${dragged})`);
  await waitForFrameAfter(page, firstGeneration);
  const state = await serverState(page);
  assert.equal(state.values.rotationZ, dragged);
  assert.equal(Number(await slider.inputValue()), dragged);
  assert.notDeepEqual(await previewBytes(page), first);
  await page.close();
  await stopStudio(server);
});

test('a number outside the valid range is refused in the page\'s words and changes nothing', async () => {
  const { file } = folderWith(smallShot());
  const cli = spawnSync(voxtera, ['render', path.join(path.dirname(file), 'rings.png'), '-o', path.join(os.tmpdir(), 'never.png'),
    '--set', 'viewAngle=500']);
  assert.equal(cli.status, 2);
  // The command line's reason, said of the control as the page names it.
  const reason = cli.stderr.toString().trim().replace(/^.*\("View Angle"\) /, '');
  const server = await startStudio(file);
  const page = await openPanel(server);
  const before = await generation(page);
  const text = page.locator('[data-field="viewAngle"] input.value-text');
  await text.fill('500');
  await text.press('Enter');
  await page.waitForFunction(() => document.querySelector('[data-field="viewAngle"] .error').textContent !== '');
  const shown = await page.textContent('[data-field="viewAngle"] .error');
  assert.equal(shown, `View Angle ${reason}`);
  assert.match(shown, /^View Angle takes a number from 1 to 179/);
  assert.doesNotMatch(shown, /--set|viewAngle=/);
  await page.waitForTimeout(500);
  assert.equal(await generation(page), before, 'no new frame');
  assert.equal((await serverState(page)).values.viewAngle, 45);
  await page.close();
  await stopStudio(server);
});

test('two keys at two times: scrubbing between shows interpolated values and frames; an eased key; Save renders the same bytes', async () => {
  // A plate at part opacity under the effect's layer: the preview is the stacked composition frame.
  const shot = smallShot();
  shot.layers.push({ name: 'Plate', type: 'footage', source: 'rings.png', opacity: 40, blendingMode: 'screen' });
  const { dir, file } = folderWith(shot);
  const server = await startStudio(file);
  const page = await openPanel(server);
  await page.click('[data-group="Rotation"] > summary');
  const text = page.locator('[data-field="rotationZ"] input.value-text');

  await freshFrame(page, () => page.click('[data-field="rotationZ"] .key'));
  assert.equal(await page.getAttribute('[data-field="rotationZ"]', 'data-key-here'), 'true');
  const atZero = await previewBytes(page);

  await freshFrame(page, () => page.locator('#time').fill('20'));
  assert.equal(await page.getAttribute('[data-field="rotationZ"]', 'data-key-here'), 'false');
  await freshFrame(page, async () => { await text.fill('90'); await text.press('Enter'); });
  assert.equal(await page.getAttribute('[data-field="rotationZ"]', 'data-key-here'), 'true');
  const atTwenty = await previewBytes(page);

  await freshFrame(page, () => page.locator('#time').fill('10'));
  assert.equal(await text.inputValue(), '45');
  assert.equal(await page.getAttribute('[data-field="rotationZ"]', 'data-animated'), 'true');
  const between = await previewBytes(page);
  assert.notDeepEqual(between, atZero);
  assert.notDeepEqual(between, atTwenty);

  // Easing out of the first key: the value starts slowly, so it is behind the straight line at frame 10.
  await freshFrame(page, () => page.locator('#time').fill('0'));
  await freshFrame(page, () => page.selectOption('[data-field="rotationZ"] select.ease', 'easeOut'));
  await freshFrame(page, () => page.locator('#time').fill('10'));
  const eased = Number(await text.inputValue());
  assert.ok(eased > 0 && eased < 45, `eased value ${eased}`);
  const easedFrame = await previewBytes(page);
  assert.notDeepEqual(easedFrame, between);

  await page.click('#save');
  await page.waitForFunction(() => document.querySelector('#save-result').dataset.saved === 'shot.json');
  const saved = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.deepEqual(saved.layers[0].effect.rotationZ, { keys: [[0, 0, 'easeOut'], [20, 90]] });
  const out = path.join(dir, 'cli_####.png');
  execFileSync(voxtera, ['render', file, '-o', out, '--frames', '10']);
  assert.deepEqual(fs.readFileSync(path.join(dir, 'cli_0010.png')), easedFrame);
  await page.close();
  await stopStudio(server);
});

test('a shot render from the page streams its frames and is cancelled through the interrupt path', async () => {
  const shot = {
    composition: { width: 720, height: 480, frameRate: 24, duration: 48, motionBlur: true },
    layers: [{ name: 'Photo', type: 'footage', source: photo,
      effect: { objectType: 'Sphere', motionBlurQuality: 8, rotationY: { keys: [[0, 0], [47, 180]] } } }],
  };
  const { dir, file } = folderWith(shot);
  const server = await startStudio(file);
  const page = await browser.newPage();
  await page.goto(server.url);
  await page.waitForSelector('[data-field="objectType"]');
  await page.fill('#shot-output', 'frames/f_####.png');
  await page.click('#render');
  await page.waitForFunction(() => document.querySelectorAll('#shot-written li').length >= 1, null, { timeout: 60000 });
  await page.click('#cancel-render');
  await page.waitForFunction(() => document.querySelector('#shot-state').dataset.state === 'cancelled', null, { timeout: 30000 });
  const listed = await page.$$eval('#shot-written li', (lis) => lis.map((li) => li.textContent));
  assert.ok(listed.length < 48, `stopped early (${listed.length} written)`);
  const onDisk = fs.readdirSync(path.join(dir, 'frames')).sort();
  assert.deepEqual(onDisk, listed.map((n) => path.basename(n)).sort(), 'the files listed are the files written; none half written');
  assert.deepEqual(fs.readdirSync(dir).filter((n) => n.startsWith('.')), [], 'no temporary file left');
  await page.close();
  await stopStudio(server);
});

// ---- the studio as a motion tool: layers, cameras and lights, undo, time line, play, saves ----

// A hand-written shot with a camera and a light, as a person lays it out.
const handWritten = `{
  "composition": {"width": 160, "height": 120, "frameRate": 12, "duration": 24},
  "layers": [
    {"name": "Cam", "type": "camera", "position": [80, 60, -200], "zoom": 200},
    {"name": "Key", "type": "light", "lightType": "point", "position": [20, 10, -150], "intensity": 100},
    {"name": "Rings", "type": "footage", "source": "rings.png",
     "effect": {"objectType": "Sphere", "sphereXDownsample": 8, "sphereYDownsample": 8,
                "useCompositionCamera": true, "useCompositionLighting": true}}
  ]
}
`;

function handWrittenFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'voxtera-studio-'));
  fs.copyFileSync(path.join(here, 'fixture/rings.png'), path.join(dir, 'rings.png'));
  const file = path.join(dir, 'shot.json');
  fs.writeFileSync(file, handWritten);
  return { dir, file };
}

async function typeInto(locator, text) {
  await locator.fill(text);
  await locator.press('Enter');
}

async function save(page) {
  await page.evaluate(() => { document.querySelector('#save-result').dataset.saved = ''; });
  await page.click('#save');
  await page.waitForFunction(() => document.querySelector('#save-result').dataset.saved === 'shot.json');
}

test('cameras and lights: an edit changes the frame, undo brings the first bytes back, keys interpolate, saves keep the file', async () => {
  const { file } = handWrittenFolder();
  const server = await startStudio(file);
  const page = await openPanel(server);
  const first = await previewBytes(page);
  assert.equal(await page.locator('#layers [data-layer]').count(), 3);
  await page.click('#layers [data-layer="Cam"] .layer-name');
  assert.equal(await page.getAttribute('#layers [data-layer="Cam"]', 'aria-selected'), 'true');
  const camZ = page.locator('[data-layer="Cam"][data-property="position"] input[data-component="2"]');
  assert.equal(await camZ.inputValue(), '-200');

  await freshFrame(page, () => typeInto(camZ, '-400'));
  assert.notDeepEqual(await previewBytes(page), first, 'the camera moved back');
  await freshFrame(page, () => page.click('#undo'));
  assert.equal(await camZ.inputValue(), '-200');
  assert.deepEqual(await previewBytes(page), first, 'undo gives the first frame again');
  await page.click('#stage');  // the shortcuts are the page's, not a field's
  await freshFrame(page, () => page.keyboard.press('Control+Shift+Z'));
  assert.equal(await camZ.inputValue(), '-400', 'redone');
  await freshFrame(page, () => page.keyboard.press('Control+Z'));
  assert.equal(await camZ.inputValue(), '-200', 'undone again');
  await save(page);
  assert.equal(fs.readFileSync(file, 'utf8'), handWritten, 'saved unchanged: the same bytes');

  // The light's intensity keyed at frames 0 and 20.
  await page.click('#layers [data-layer="Key"] .layer-name');
  const intensity = page.locator('[data-layer="Key"][data-property="intensity"] input[data-component="0"]');
  await freshFrame(page, () => page.click('[data-layer="Key"][data-property="intensity"] .key'));
  await freshFrame(page, () => page.locator('#time').fill('20'));
  await freshFrame(page, () => typeInto(intensity, '200'));
  assert.equal(await page.getAttribute('[data-layer="Key"][data-property="intensity"]', 'data-key-here'), 'true');
  assert.deepEqual(await page.$$eval('#time-keys .key-marker', (m) => m.map((x) => x.dataset.frame)), ['0', '20']);
  await freshFrame(page, () => page.locator('#time').fill('10'));
  assert.equal(await intensity.inputValue(), '150', 'halfway between the keys');
  // J and K go to the previous and next key.
  await page.click('#stage');
  await freshFrame(page, () => page.keyboard.press('k'));
  assert.equal(await page.inputValue('#frame-number'), '20');
  await freshFrame(page, () => page.keyboard.press('j'));
  assert.equal(await page.inputValue('#frame-number'), '0');
  await freshFrame(page, () => page.keyboard.press('Shift+ArrowRight'));
  assert.equal(await page.inputValue('#frame-number'), '10');
  await save(page);
  const lines = (t) => t.split('\n');
  const changed = lines(fs.readFileSync(file, 'utf8')).filter((l, i) => l !== lines(handWritten)[i]);
  assert.deepEqual(changed,
    ['    {"name": "Key", "type": "light", "lightType": "point", "position": [20, 10, -150], "intensity": {"keys": [[0, 100], [20, 200]]}},'],
    'one change alters one line');
  await page.close();
  await stopStudio(server);
});

// Ctrl+Z undoes the shot from any control but a text field (which keeps its own
// undo); the control that has the focus shows the value undone too.
test('undo while a checkbox, menu, colour or key movement has the focus shows the value undone', async () => {
  const server = await startStudio(folderWith(smallShot()).file);
  const page = await openPanel(server);
  await freshFrame(page, () => page.click('[data-field="viewAngle"] .key'));
  await freshFrame(page, () => page.click('[data-layer="Rings"][data-property="opacity"] .key'));
  const cases = [
    ['checkbox', '[data-field="enableFog"] input[type=checkbox]', (l) => l.check(), (l) => l.isChecked(), false],
    ['menu', '[data-field="objectType"] select', (l) => l.selectOption('2'), (l) => l.inputValue(), '1'],
    ['colour', '[data-field="fogColor"] input[type=color]', (l) => l.fill('#ff8000'), (l) => l.inputValue(), '#000000'],
    ['key movement', '[data-field="viewAngle"] select.ease', (l) => l.selectOption('hold'), (l) => l.inputValue(), 'linear'],
    ['a layer\'s key movement', '[data-layer="Rings"][data-property="opacity"] select.ease', (l) => l.selectOption('ease'),
      (l) => l.inputValue(), 'linear'],
  ];
  const shownAfter = [];
  for (const [what, selector, change, shown, before] of cases) {
    const control = page.locator(selector);
    await control.focus();
    const undoable = (await serverState(page)).history.undo;
    await change(control);
    await page.waitForFunction((n) => fetch('/api/state').then((r) => r.json()).then((s) => s.history.undo > n), undoable);
    assert.ok(await control.evaluate((el) => el === document.activeElement), `${what}: still has the focus`);
    await page.keyboard.press('Control+Z');
    await page.waitForFunction((n) => fetch('/api/state').then((r) => r.json()).then((s) => s.history.undo === n), undoable);
    await page.waitForFunction(([sel, value]) => {
      const el = document.querySelector(sel);
      return String(el.type === 'checkbox' ? el.checked : el.value) === String(value);
    }, [selector, before], { timeout: 5000 }).catch(() => {});
    shownAfter.push([what, await shown(control)]);
  }
  assert.deepEqual(shownAfter, cases.map(([what, , , , before]) => [what, before]), 'each control shows the value undone');
  await page.close();
  await stopStudio(server);
});

// A large composition: undo keeps what fits its memory limit, and says when
// the oldest steps go.
test('on a large composition undo lets go of the oldest steps and the page says so', async () => {
  const track = Array.from({ length: 100000 }, (_, i) => [i / 5000, Number(((i * 7.31) % 360).toFixed(3))]);
  const server = await startStudio(folderWith(smallShot({ viewAngle: 40, rotationZ: { keys: track } })).file);
  const cookie = `voxtera_studio=${server.token}`;
  const post = (pathName, body) => request(server, { pathName, cookie, method: 'POST', body: JSON.stringify(body) });
  const edits = 40;
  for (let i = 0; i < edits; i++) {
    const res = await post('/api/set', i % 2 ? { field: 'viewAngle', value: String(41 + i) } : { field: 'pointSize', value: String(2 + (i % 7)) });
    assert.equal(res.status, 200, res.text.slice(0, 200));
  }
  const page = await openPanel(server);
  const { history } = await serverState(page);
  assert.ok(history.undo > 1 && history.undo < edits, `undo holds ${history.undo} of ${edits} steps`);
  assert.equal(await page.isVisible('#history-note'), true);
  assert.equal(await page.textContent('#history-note'), `The oldest ${edits - history.undo} steps can no longer be ` +
    'undone: undo keeps the last 200 steps, and no more than 256 MB of them.');
  // Every step kept still undoes: back to the oldest, never to the file as it was opened.
  for (let i = 1; i < history.undo; i++) assert.equal((await post('/api/undo', {})).status, 200);
  await page.click('#stage');
  await freshFrame(page, () => page.keyboard.press('Control+Z'));
  assert.equal(await page.isDisabled('#undo'), true);
  let oldest = 40;  // View Angle before the oldest edit kept
  for (let i = 1; i < edits - history.undo; i += 2) oldest = 41 + i;
  assert.equal(await page.inputValue('[data-field="viewAngle"] input.value-text'), String(oldest));
  await page.close();
  await stopStudio(server);
});

test('dragging in the preview orbits the camera around its point of interest; one undo takes the drag back', async () => {
  const { file } = handWrittenFolder();
  const server = await startStudio(file);
  const page = await openPanel(server);
  const first = await previewBytes(page);
  const box = await page.locator('#stage').boundingBox();
  const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
  await freshFrame(page, async () => {
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let i = 1; i <= 8; i++) await page.mouse.move(x + i * 10, y);
    await page.mouse.up();
  });
  await page.waitForFunction(() => document.querySelector('#preview').dataset.stale === 'false');
  const cam = (await serverState(page)).layerList.find((l) => l.name === 'Cam');
  const [px, py, pz] = cam.values.position;
  assert.ok(Math.abs(px - 80) > 50, `moved round (${cam.values.position})`);
  assert.equal(py, 60);
  assert.ok(Math.abs(Math.hypot(px - 80, pz) - 200) < 0.01, 'the same distance from the point of interest');
  assert.notDeepEqual(await previewBytes(page), first);
  await freshFrame(page, () => page.click('#undo'));
  assert.deepEqual((await serverState(page)).layerList.find((l) => l.name === 'Cam').values.position, [80, 60, -200]);
  assert.deepEqual(await previewBytes(page), first);
  await page.close();
  await stopStudio(server);
});

test('reset, footage added from the folder, a bundled preset applied', async () => {
  const { file } = folderWith(smallShot({ viewAngle: 60 }), { 'notes.txt': 'x' });
  const server = await startStudio(file);
  const page = await openPanel(server);
  const angle = page.locator('[data-field="viewAngle"] input.value-text');
  assert.equal(await angle.inputValue(), '60');
  await freshFrame(page, () => page.click('[data-field="viewAngle"] .reset'));
  assert.equal(await angle.inputValue(), '45');
  assert.equal((await serverState(page)).values.viewAngle, 45);

  // Sphere Detail's slider runs to 150 as registered; only 1 to 25 is valid.
  assert.equal(await page.getAttribute('[data-field="sphereDetail"] input[type=range]', 'max'), '25');

  assert.deepEqual(await page.$$eval('#add-footage option', (o) => o.map((x) => x.value)), ['rings.png']);
  await freshFrame(page, () => page.click('#add-footage-layer'));
  assert.equal(await page.locator('#layers [data-layer="rings"]').count(), 1);
  assert.deepEqual(await page.$$eval('[data-field="layerToUse"] option', (o) => o.map((x) => x.value)), ['', 'Rings', 'rings']);

  const presets = await page.$$eval('#preset-list option', (o) => o.map((x) => x.value));
  assert.ok(presets.includes('bundled/lit-spheres.json'), presets.join(' '));
  await page.selectOption('#preset-list', 'bundled/lit-spheres.json');
  await freshFrame(page, () => page.click('#preset-load'));
  assert.equal(await page.inputValue('[data-field="objectType"] select'), '2', 'Sphere');
  assert.equal((await serverState(page)).values.sphereDetail, 14);
  await page.close();
  await stopStudio(server);
});

test('idle, the frames ahead are cached; play shows the rate it achieves', async () => {
  const server = await startStudio(folderWith(smallShot({ rotationY: { keys: [[0, 0], [23, 90]] } })).file);
  const page = await openPanel(server);
  await page.waitForFunction(() => document.querySelector('#cache').dataset.ready === '0-23', null, { timeout: 60000 });
  const before = await generation(page);
  await page.click('#play');
  await page.waitForFunction(() => Number(document.querySelector('#play-rate').dataset.fps) > 0, null, { timeout: 30000 });
  await page.click('#play');
  assert.ok(await generation(page) > before + 2, 'frames were shown');
  assert.equal(await page.getAttribute('#play-rate', 'data-fps'), null, 'no rate once stopped');
  // Scrubbing back shows the frame from the cache.
  const stoppedAt = Number(await page.inputValue('#frame-number'));
  await freshFrame(page, () => page.locator('#time').fill(String((stoppedAt + 5) % 24)));
  assert.match(await page.textContent('#timing'), /rendered ahead/);
  await page.close();
  await stopStudio(server);
});

// The pixels the picture on the page shows, and those of the frame the server
// keeps for its generation, each drawn the same way.
async function shownAndKeptPixels(page) {
  const [shown, kept] = await page.evaluate(async () => {
    const img = document.querySelector('#preview');
    const pixels = (image) => {
      const c = document.createElement('canvas');
      c.width = image.naturalWidth;
      c.height = image.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(image, 0, 0);
      return Array.from(g.getImageData(0, 0, c.width, c.height).data);
    };
    const res = await fetch(`/api/frame?generation=${img.dataset.generation}`);
    const url = URL.createObjectURL(await res.blob());
    const server = new Image();
    server.src = url;
    await server.decode();
    const out = [pixels(img), pixels(server)];
    URL.revokeObjectURL(url);
    return out;
  });
  return [Buffer.from(shown), Buffer.from(kept)];
}

async function shownPixels(page) {
  const [shown, kept] = await shownAndKeptPixels(page);
  assert.deepEqual(shown, kept, 'the page shows the frame the server rendered');
  return shown;
}

test('frames played from the cache are the bytes of a fresh render; a change drops them, on the page too', async () => {
  const server = await startStudio(folderWith(smallShot({ rotationY: { keys: [[0, 0], [23, 90]] } })).file);
  const page = await openPanel(server);
  await page.waitForFunction(() => document.querySelector('#cache').dataset.ready === '0-23', null, { timeout: 60000 });
  await page.waitForTimeout(300);  // the page fetches the frames around the current one
  const fromCache = {};
  for (const f of [5, 6, 4, 23]) {
    await freshFrame(page, () => page.locator('#time').fill(String(f)));
    assert.match(await page.textContent('#timing'), /rendered ahead/, `frame ${f} from the cache`);
    fromCache[f] = await shownPixels(page);
  }
  assert.notDeepEqual(fromCache[5], fromCache[6]);
  const oldKey = (await serverState(page)).cacheKey;

  // A change empties the cache: frame 5 shows the new value, not the frame kept before.
  await page.click('[data-group="Rotation"] > summary');
  const text = page.locator('[data-field="rotationZ"] input.value-text');
  await freshFrame(page, async () => { await text.fill('40'); await text.press('Enter'); });
  const state = await serverState(page);
  assert.notEqual(state.cacheKey, oldKey);
  const stale = await page.evaluate(async (k) => (await fetch(`/api/cached?key=${k}&frame=5`)).status, oldKey);
  assert.equal(stale, 404, 'no frame of the old values is handed out');
  // The frames ahead are the studio's like every other answer: no token, no frame.
  const cookie = `voxtera_studio=${server.token}`;
  const key = encodeURIComponent(state.cacheKey);
  assert.equal((await request(server, { pathName: `/api/cached?key=${key}&frame=0` })).status, 403);
  for (const [query, status] of [[`key=${key}&frame=-1`, 400], [`key=${key}&frame=x`, 400], [`frame=0`, 400],
    [`key=${key}&frame=99999999999`, 400], [`key=${key}&frame=999`, 404]]) {
    assert.equal((await request(server, { pathName: `/api/cached?${query}`, cookie })).status, status, query);
  }
  await freshFrame(page, () => page.locator('#time').fill('5'));
  assert.notDeepEqual(await shownPixels(page), fromCache[5]);

  // Undone, every frame is rendered afresh: the same bytes as the ones cached before.
  await freshFrame(page, () => page.click('#undo'));
  assert.match(await page.textContent('#timing'), /\d+ ms/, 'rendered, not from the cache');
  assert.deepEqual(await shownPixels(page), fromCache[5]);
  await page.waitForFunction(() => document.querySelector('#cache').dataset.ready.split(',').some((r) => {
    const [a, b] = r.split('-').map(Number);
    return a <= 6 && 6 <= (b ?? a);
  }), null, { timeout: 60000 });
  await freshFrame(page, () => page.locator('#time').fill('6'));
  assert.deepEqual(await shownPixels(page), fromCache[6]);
  await page.close();
  await stopStudio(server);
});

// Every frame of the shot as the studio caches it for `view`, once all are ready.
async function everyFrameAhead(server, view, count) {
  const headers = { Cookie: `voxtera_studio=${server.token}`, Origin: `http://127.0.0.1:${server.port}` };
  const api = (p, body) => fetch(`http://127.0.0.1:${server.port}${p}`, body === undefined ? { headers }
    : { method: 'POST', headers: { ...headers, 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  assert.equal((await api('/api/view', view)).status, 200);
  let state;
  for (const end = Date.now() + 120000; ; await new Promise((r) => setTimeout(r, 100))) {
    state = await (await api('/api/state')).json();
    if (state.cache === `0-${count - 1}`) break;
    assert.ok(Date.now() < end, `every frame cached (${state.cache})`);
  }
  const frames = [];
  for (let f = 0; f < count; f++) {
    const res = await api(`/api/cached?key=${encodeURIComponent(state.cacheKey)}&frame=${f}`);
    assert.equal(res.status, 200, `frame ${f}`);
    frames.push(Buffer.from(await res.arrayBuffer()));
  }
  return { frames, workers: state.aheadWorkers };
}

test('frames rendered ahead by worker processes are the bytes of the preview\'s own renders', async () => {
  // Spheres under an eased camera move, two kinds of light, motion blur, a keyed
  // layer blended over: what a worker must be handed whole to render the same.
  const shot = {
    composition: { width: 160, height: 120, frameRate: 12, duration: 8, motionBlur: true },
    layers: [
      { name: 'Camera', type: 'camera', zoom: 180, pointOfInterest: [80, 60, 0],
        position: { keys: [[0, [80, 60, -240], 'ease'], [7, [40, 30, -160], 'ease']] } },
      { name: 'Key', type: 'light', lightType: 'spot', position: [20, 10, -120], pointOfInterest: [80, 60, 0],
        color: [1, 0.8, 0.6], intensity: 120, coneAngle: 90 },
      { name: 'Fill', type: 'light', lightType: 'point', position: { keys: [[0, [160, 120, -80]], [7, [0, 0, -80]]] },
        color: [0.3, 0.4, 1], intensity: 60 },
      { name: 'Rings', type: 'footage', source: 'rings.png', effect: {
        objectType: 'Sphere', sphereSize: 4, sphereXDownsample: 8, sphereYDownsample: 8,
        rotationY: { keys: [[0, -30], [7, 30]] }, useCompositionCamera: true, useCompositionLighting: true,
        numberOfLights: 2, enableMotionBlur: true, useCompositionsMotionBlur: true, motionBlurQuality: 2 } },
      { name: 'Over', type: 'footage', source: 'rings.png', blendingMode: 'screen',
        opacity: { keys: [[0, 0], [7, 60]] } },
    ],
  };
  const { file } = folderWith(shot);
  const own = await startStudio(file, [], ['--workers', '0']);
  const workers = await startStudio(file, [], ['--workers', '3']);
  for (const view of [{ resolution: 'full', background: null }, { resolution: 'half', background: '#204060' }]) {
    const [mine, theirs] = await Promise.all([everyFrameAhead(own, view, 8), everyFrameAhead(workers, view, 8)]);
    assert.equal(mine.workers, 0);
    assert.equal(theirs.workers, 3, 'three worker processes render ahead');
    for (let f = 0; f < 8; f++) assert.ok(theirs.frames[f].equals(mine.frames[f]), `${view.resolution} frame ${f}`);
    assert.ok(!mine.frames[1].equals(mine.frames[6]), 'the frames move');
  }
  assert.equal(descendants(own.child.pid).length, 0, 'no worker process without --workers');
  assert.equal(descendants(workers.child.pid).length, 3);
  await stopStudio(own);
  await stopStudio(workers);
});

test('a clip opened directly; a video render counts its frames; a refused render clears the last result', async () => {
  const { dir, file } = folderWith({ ...smallShot(), composition: { width: 160, height: 120, frameRate: 12, duration: 12 } });
  const clip = path.join(dir, 'clip.mp4');
  execFileSync(voxtera, ['render', file, '-o', clip]);
  const server = await startStudio(clip);
  const page = await openPanel(server);
  const state = await serverState(page);
  assert.deepEqual([state.composition.width, state.composition.height, state.composition.frameRate, state.composition.frameCount],
    [160, 120, 12, 12]);
  assert.equal(state.composition.file, 'clip.json');
  const png = await previewBytes(page);
  assert.equal(png.readUInt32BE(16), 160);

  await page.fill('#shot-output', 'out/look.mp4');
  await page.click('#render');
  await page.waitForFunction(() => document.querySelector('#shot-state').dataset.state === 'done', null, { timeout: 60000 });
  assert.equal(await page.textContent('#shot-state'), 'done: 12 of 12 frames written to out/look.mp4');
  await page.fill('#shot-output', '../escape.mp4');
  await page.click('#render');
  await page.waitForFunction(() => document.querySelector('#shot-message').classList.contains('error'));
  assert.equal(await page.textContent('#shot-state'), '');
  assert.equal(await page.locator('#shot-written li').count(), 0);
  await page.close();
  await stopStudio(server);
});

// ---- the studio's end: its shot and temporaries go with it ----
function descendants(pid) {
  const found = [];
  let tasks = [];
  try { tasks = fs.readdirSync(`/proc/${pid}/task`); } catch { return found; }
  for (const t of tasks) {
    let kids = '';
    try { kids = fs.readFileSync(`/proc/${pid}/task/${t}/children`, 'utf8'); } catch { continue; }
    for (const k of kids.trim().split(/\s+/).filter(Boolean).map(Number)) found.push(k, ...descendants(k));
  }
  return found;
}

function alive(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch { return false; }
}

async function until(check, ms, what) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const longShot = () => ({
  composition: { width: 720, height: 480, frameRate: 24, duration: 96, motionBlur: true },
  layers: [{ name: 'Photo', type: 'footage', source: photo,
    effect: { objectType: 'Sphere', motionBlurQuality: 8, rotationY: { keys: [[0, 0], [95, 180]] } } }],
});

async function studioRenderingLongShot() {
  const { dir, file } = folderWith(longShot());
  const server = await startStudio(file);
  const res = await request(server, { pathName: '/api/shot', cookie: `voxtera_studio=${server.token}`, method: 'POST',
    body: JSON.stringify({ output: 'frames/f_####.png', jobs: 2 }) });
  assert.equal(res.status, 200, res.text);
  await until(() => descendants(server.child.pid).length >= 3, 20000, 'the shot and its two workers start');
  return { dir, server, shot: descendants(server.child.pid) };
}

test('a studio stopped by SIGHUP (terminal closed) or killed outright takes its shot and workers with it', async () => {
  for (const signal of ['SIGHUP', 'SIGKILL']) {
    const { dir, server, shot } = await studioRenderingLongShot();
    server.child.kill(signal);
    const { code, sig } = await server.stopped;
    servers.delete(server);
    if (signal === 'SIGHUP') assert.equal(code, 0, `a clean stop on SIGHUP (signal ${sig})`);
    await until(() => shot.every((pid) => !alive(pid)), 20000, `after ${signal} processes ${shot.filter(alive)} still run`);
    const left = fs.readdirSync(dir).filter((n) => n.startsWith('.'));
    if (signal === 'SIGHUP') assert.deepEqual(left, [], 'no temporary left');
    else assert.match(left.join(' '), /^\.shot\.studio-shot-\d+\.json$/, 'the shot copy is all a kill leaves');
    // The next studio in the folder clears it.
    const next = await startStudio(path.join(dir, 'shot.json'));
    assert.deepEqual(fs.readdirSync(dir).filter((n) => n.startsWith('.')), []);
    await stopStudio(next);
  }
});

test('a studio removes at start only the temporaries of its own dead processes on this host', async () => {
  const gone = spawnSync('true').pid;
  const host = os.hostname();
  const names = {
    [`.shot.studio-shot-${gone}.json`]: false, [`.shot.json.tmp-${gone}`]: false, [`.warm.json.tmp-${host}-${gone}`]: false,
    [`.shot.studio-shot-${process.pid}.json`]: true, [`.shot.json.tmp-${process.pid}`]: true,
    [`.shot.json.tmp-elsewhere-${gone}`]: true, [`.f_0001.png.tmp-${gone}`]: true, [`.notes.txt`]: true,
  };
  const files = {};
  for (const n of Object.keys(names)) files[n] = 'x';
  const { dir, file } = folderWith(smallShot(), files);
  const server = await startStudio(file);
  for (const [n, kept] of Object.entries(names)) assert.equal(fs.existsSync(path.join(dir, n)), kept, n);
  await stopStudio(server);
});

// ---- what the server refuses (a plain HTTP client) ----
// A POST names the studio as its Origin unless `origin` says otherwise (null: none).
function request(server, { pathName = '/api/state', host, cookie, method = 'GET', body, chunked, origin, type } = {}) {
  return new Promise((resolve, reject) => {
    const headers = { Host: host ?? `127.0.0.1:${server.port}` };
    if (cookie) headers.Cookie = cookie;
    const from = origin === undefined && method === 'POST' ? `http://127.0.0.1:${server.port}` : origin;
    if (from) headers.Origin = from;
    if (body !== undefined) {
      headers['Content-Type'] = type ?? 'application/json';
      if (chunked) headers['Transfer-Encoding'] = 'chunked';
      else headers['Content-Length'] = Buffer.byteLength(body);
    }
    const req = http.request({ host: '127.0.0.1', port: server.port, path: pathName, method, headers }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, text }));
    });
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

test('requests without the token or with a foreign Host are refused; bad bodies get a 4xx and the server keeps running', async () => {
  const server = await startStudio(folderWith(smallShot()).file);
  const cookie = `voxtera_studio=${server.token}`;
  const cases = [
    [{ pathName: '/' }, 403],
    [{ pathName: '/api/state' }, 403],
    [{ pathName: '/api/state', cookie: 'voxtera_studio=0123456789abcdef0123456789abcdef' }, 403],
    [{ pathName: `/?token=${server.token}`, host: `evil.example:${server.port}` }, 403],
    [{ pathName: '/api/state', cookie, host: `evil.example:${server.port}` }, 403],
    [{ pathName: '/api/state', cookie, host: '127.0.0.1:1' }, 403],
    [{ pathName: `/?token=${server.token}` }, 303],
    [{ pathName: `/studio?token=${server.token}` }, 404],
    [{ pathName: '/studio?token=0123456789abcdef0123456789abcdef' }, 403],
    [{ pathName: '/api/state', cookie }, 200],
    [{ pathName: '/api/set', cookie, method: 'POST', body: '{"field": "viewAngle", ' }, 400],
    [{ pathName: '/api/set', cookie, method: 'POST', body: '{"field": "viewAngle", "value": "60", "x": 1}' }, 400],
    [{ pathName: '/api/set', cookie, method: 'POST', body: '{"field": "viewAngle", "value": 60}' }, 400],
    [{ pathName: '/api/set', cookie, method: 'POST', body: '{"field": "viewAngel", "value": "60"}' }, 400],
    [{ pathName: '/api/set', cookie, method: 'POST', body: JSON.stringify({ field: 'viewAngle', value: 'x'.repeat(300000) }) }, 413],
    [{ pathName: '/api/set', cookie, method: 'POST', body: '{}', chunked: true }, 411],
    [{ pathName: '/api/set', cookie, method: 'POST', body: `{"field": ${'['.repeat(100000)}${']'.repeat(100000)}, "value": "1"}` }, 400],
    [{ pathName: '/api/preset/load', cookie, method: 'POST', body: '{"name": "../../etc/passwd"}' }, 404],
    [{ pathName: '/api/shot', cookie, method: 'POST', body: '{"output": "../escape_####.png"}' }, 400],
    [{ pathName: '/api/view', cookie, method: 'POST', body: '{"frame": 24}' }, 400],
    [{ pathName: '/api/set', cookie, method: 'POST', body: '{"field": "viewAngle", "value": "60"}', origin: null }, 403],
    [{ pathName: '/api/set', cookie, method: 'POST', body: '{"field": "viewAngle", "value": "60"}', origin: 'http://127.0.0.1:1' }, 403],
    [{ pathName: '/api/save', cookie, method: 'POST', body: '{}', type: 'text/plain' }, 415],
    [{ pathName: '/api/set', cookie, method: 'POST', body: Buffer.from('{"\xff": "60"}', 'latin1') }, 400],
    [{ pathName: '/api/set', cookie, method: 'POST', body: '{"field": "view\\u0000Angle", "value": "60"}' }, 400],
    [{ pathName: '/api/set', cookie, method: 'POST', body: '{"field": "viewAngle", "value": "60"}' }, 200],
  ];
  for (const [req, status] of cases) {
    const res = await request(server, req);
    const what = `${req.method ?? 'GET'} ${req.pathName} ${(req.body ?? '').slice(0, 60)} ${req.host ?? ''}`;
    assert.equal(res.status, status, `${what}: ${res.text.slice(0, 300)}`);
    assert.equal(res.headers['access-control-allow-origin'], undefined);
    if (status === 303) assert.match(res.headers['set-cookie'][0], /HttpOnly; SameSite=Strict/);
  }
  const misspelt = await request(server, { pathName: '/api/set', cookie, method: 'POST', body: '{"field": "viewAngel", "value": "60"}' });
  assert.match(JSON.parse(misspelt.text).error, /did you mean viewAngle/);
  const badBytes = await request(server, { pathName: '/api/set', cookie, method: 'POST', body: Buffer.from('{"a\xffb": "1"}', 'latin1') });
  assert.match(JSON.parse(badBytes.text).error, /\\xFF/, 'the bad byte is shown escaped');
  const nul = await request(server, { pathName: '/api/set', cookie, method: 'POST', body: '{"field": "view\\u0000Angle", "value": "60"}' });
  assert.match(JSON.parse(nul.text).error, /view\\x00Angle/, 'the whole name, its NUL escaped');
  await stopStudio(server);
});

test('Save preset only writes a new file or a preset the listing shows', async () => {
  const big = JSON.stringify({ ...smallShot(), padding: 'x'.repeat(5 * 1024 * 1024) });
  const outside = fs.mkdtempSync(path.join(os.tmpdir(), 'voxtera-outside-'));
  fs.writeFileSync(path.join(outside, 'secret.json'), '{"viewAngle": 10}');
  const { dir, file } = folderWith(smallShot(), {
    'big.json': big, 'package.json': '{"name": "site", "private": true}', 'warm.json': '{"viewAngle": 30}',
  });
  fs.symlinkSync(path.join(outside, 'secret.json'), path.join(dir, 'linked.json'));
  const server = await startStudio(file);
  const cookie = `voxtera_studio=${server.token}`;
  const save = (name) => request(server, { pathName: '/api/preset/save', cookie, method: 'POST', body: JSON.stringify({ name }) });
  for (const [name, status] of [['big', 409], ['package', 409], ['linked', 409], ['shot', 409], ['warm', 200], ['fresh', 200]]) {
    const res = await save(name);
    assert.equal(res.status, status, `${name}: ${res.text}`);
  }
  assert.equal(fs.readFileSync(path.join(dir, 'big.json'), 'utf8'), big, 'the big composition is kept');
  assert.equal(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'), '{"name": "site", "private": true}');
  assert.equal(fs.readFileSync(path.join(outside, 'secret.json'), 'utf8'), '{"viewAngle": 10}');
  assert.ok(fs.lstatSync(path.join(dir, 'linked.json')).isSymbolicLink());
  assert.ok(JSON.parse(fs.readFileSync(path.join(dir, 'fresh.json'), 'utf8')), 'a new preset is written');
  await stopStudio(server);
});

test('another program\'s edit of the file: the idle page is told; Save is refused, Save anyway keeps it as shot.json~, Reload takes it', async () => {
  const { file } = folderWith(smallShot());
  const server = await startStudio(file);
  const page = await openPanel(server);
  const notice = page.locator('#disk-notice');
  const byEditor = (rotationX) => {
    const edited = smallShot({ rotationX });
    fs.writeFileSync(file, `${JSON.stringify(edited, null, 4)}\n`);
    return fs.readFileSync(file, 'utf8');
  };
  const onDisk = () => JSON.parse(fs.readFileSync(file, 'utf8')).layers[0].effect;

  const first = byEditor(25);
  await notice.waitFor({ state: 'visible', timeout: 10000 });
  assert.match(await page.textContent('#disk-message'), /shot\.json was changed on disk by another program/);
  await page.click('[data-group="Rotation"] > summary');
  const rotationZ = page.locator('[data-field="rotationZ"] input.value-text');
  await freshFrame(page, async () => { await rotationZ.fill('90'); await rotationZ.press('Enter'); });
  await page.click('#save');
  await page.waitForFunction(() => /changed on disk/.test(document.querySelector('#save-result').textContent));
  assert.equal(fs.readFileSync(file, 'utf8'), first, 'the refused Save left the other edit');
  assert.equal(fs.existsSync(`${file}~`), false);

  await page.click('#disk-save-anyway');
  await page.waitForFunction(() => document.querySelector('#save-result').dataset.saved === 'shot.json');
  assert.deepEqual(onDisk(), { rotationZ: 90 });
  assert.equal(fs.readFileSync(`${file}~`, 'utf8'), first, 'the replaced version is kept beside');
  assert.match(await page.textContent('#save-result'), /kept as shot\.json~/);
  assert.equal(await notice.isVisible(), false);

  const second = byEditor(12);
  await notice.waitFor({ state: 'visible', timeout: 10000 });
  await Promise.all([page.waitForEvent('load'), page.click('#disk-reload')]);
  await waitForFrameAfter(page, 0);
  assert.equal(await page.inputValue('[data-field="rotationX"] input.value-text'), '12');
  assert.equal(await page.inputValue('[data-field="rotationZ"] input.value-text'), '0');
  assert.equal(await notice.isVisible(), false);
  assert.equal(fs.readFileSync(file, 'utf8'), second, 'Reload writes nothing');
  await freshFrame(page, () => page.click('#undo'));  // the studio's own version, one undo away
  assert.equal(await page.inputValue('[data-field="rotationZ"] input.value-text'), '90');
  await page.click('#save');
  await page.waitForFunction(() => document.querySelector('#save-result').dataset.saved === 'shot.json');
  assert.deepEqual(onDisk(), { rotationZ: 90 }, 'after Reload the other version is the one Save checks against');
  await page.close();
  await stopStudio(server);
});

test('a preset that gives a key twice, once spelt with an escape, is refused', async () => {
  const { file } = folderWith(smallShot(), { 'twice.json': '{"sphereSize": 45, "sphere\\u0053ize": 20}' });
  const server = await startStudio(file);
  const res = await request(server, {
    pathName: '/api/preset/load', cookie: `voxtera_studio=${server.token}`, method: 'POST',
    body: JSON.stringify({ name: 'twice.json' }),
  });
  assert.equal(res.status, 400, res.text);
  assert.match(JSON.parse(res.text).error, /twice\.json:1:20: sphereSize: this key is given twice in the same object/);
  await stopStudio(server);
});

test('a shot output through a linked folder that leads out of the composition\'s folder is refused', async () => {
  const outside = fs.mkdtempSync(path.join(os.tmpdir(), 'voxtera-outside-'));
  const { dir, file } = folderWith(smallShot());
  fs.mkdirSync(path.join(dir, 'renders'));
  fs.symlinkSync(outside, path.join(dir, 'away'));
  fs.symlinkSync(path.join(dir, 'renders'), path.join(dir, 'near'));
  const server = await startStudio(file);
  const cookie = `voxtera_studio=${server.token}`;
  const shot = (output) => request(server, { pathName: '/api/shot', cookie, method: 'POST', body: JSON.stringify({ output, frames: '0' }) });
  const away = await shot('away/f_####.png');
  assert.equal(away.status, 400, away.text);
  assert.match(JSON.parse(away.text).error, /outside the composition's folder/);
  assert.equal((await shot('away/deeper/f_####.png')).status, 400);
  const near = await shot('near/f_####.png');
  assert.equal(near.status, 200, `a link that stays inside is fine: ${near.text}`);
  await stopStudio(server);
  assert.deepEqual(fs.readdirSync(outside), [], 'nothing written outside');
});

// The page's words are its own: a refusal names the field (Frames, Jobs), and no
// control's description sends the user to a command-line option.
test('refusals name the page\'s fields and descriptions name no command-line option', async () => {
  const { file } = folderWith(smallShot());
  const server = await startStudio(file);
  const cookie = `voxtera_studio=${server.token}`;
  const cases = [
    [{ output: 'f_####.png', frames: '0-999' }, /^Frames "0-999": the composition has frames 0 to \d+$/],
    [{ output: 'f_####.png', frames: 'soon' }, /^Frames "soon": use A, A-B or A-BxSTEP/],
    [{ output: 'f_####.png', jobs: 0 }, /^Jobs 0: use 1 to 64$/],
  ];
  for (const [body, said] of cases) {
    const res = await request(server, { pathName: '/api/shot', cookie, method: 'POST', body: JSON.stringify(body) });
    assert.ok(res.status >= 400, `${JSON.stringify(body)}: ${res.text}`);
    assert.match(JSON.parse(res.text).error, said);
  }
  const state = JSON.parse((await request(server, { pathName: '/api/state', cookie })).text);
  const pointing = state.controls.filter((c) => /(^|[\s(])--[a-z]|voxtera render/.test(c.description ?? ''));
  assert.deepEqual(pointing.map((c) => c.field), [], 'descriptions that point at the command line');
  await stopStudio(server);
});

// A page of another origin (another port of 127.0.0.1, so the same site: the
// token cookie goes along) tries every request that changes something.
test('a page on another port of 127.0.0.1 cannot drive the studio', async () => {
  const { dir, file } = folderWith(smallShot({ viewAngle: 40 }));
  const before = fs.readFileSync(file);
  const server = await startStudio(file);
  const evil = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end('<!doctype html><title>other</title>');
  });
  await new Promise((r) => evil.listen(0, '127.0.0.1', r));
  const context = await browser.newContext();
  try {
    const panel = await context.newPage();
    await panel.goto(server.url);
    await panel.waitForSelector('[data-field="viewAngle"]');
    const other = await context.newPage();
    await other.goto(`http://127.0.0.1:${evil.address().port}/`);
    const sent = await other.evaluate(async (base) => {
      const attempts = [
        ['/api/set', { field: 'viewAngle', value: '99' }],
        ['/api/save', {}],
        ['/api/preset/save', { name: 'planted' }],
        ['/api/shot', { output: 'stolen_####.png', frames: '0' }],
        ['/api/reset', { field: 'viewAngle' }],
        ['/api/layer/set', { layer: 'Rings', property: 'opacity', value: '5' }],
        ['/api/footage/add', { name: 'rings.png' }],
      ];
      const outcomes = [];
      for (const [p, body] of attempts) {
        for (const mode of ['no-cors', 'cors']) {
          const headers = { 'Content-Type': mode === 'cors' ? 'application/json' : 'text/plain' };
          try {
            await fetch(base + p, { method: 'POST', mode, credentials: 'include', headers, body: JSON.stringify(body) });
            outcomes.push(`${p} ${mode} sent`);
          } catch (e) {
            outcomes.push(`${p} ${mode} blocked`);
          }
        }
      }
      return outcomes;
    }, `http://127.0.0.1:${server.port}`);
    assert.ok(sent.some((o) => o.endsWith('no-cors sent')), `the no-cors requests went out: ${sent}`);
    await new Promise((r) => setTimeout(r, 1500));
    const state = await panel.evaluate(async () => (await fetch('/api/state')).json());
    assert.equal(state.values.viewAngle, 40, 'the value is unchanged');
    assert.equal(state.shot.state, 'idle', 'no shot was started');
    assert.deepEqual(state.layerList.map((l) => [l.name, l.values.opacity]), [['Rings', 100]], 'the layers are unchanged');
    assert.deepEqual(fs.readFileSync(file), before, 'the composition is not rewritten');
    assert.deepEqual(fs.readdirSync(dir).sort(), ['rings.png', 'shot.json'], 'no preset, no frames, no temporary');
    const own = await panel.evaluate(async () => {
      const res = await fetch('/api/set', { method: 'POST', headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ field: 'viewAngle', value: '50' }) });
      return res.status;
    });
    assert.equal(own, 200, 'the studio\'s own page still changes values');
  } finally {
    await context.close();
    evil.close();
    await stopStudio(server);
  }
});

// Cookies do not keep to a port: a page on another port of 127.0.0.1 can set
// one of the token's name on a longer path, which the browser then sends first.
test('a cookie of the token\'s name set by a page on another port leaves the panel working', async () => {
  const server = await startStudio(folderWith(smallShot({ viewAngle: 40 })).file);
  const evil = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end('<!doctype html><title>other</title>');
  });
  await new Promise((r) => evil.listen(0, '127.0.0.1', r));
  const context = await browser.newContext();
  try {
    const other = await context.newPage();
    await other.goto(`http://127.0.0.1:${evil.address().port}/`);
    const panel = await context.newPage();
    await panel.goto(server.url);
    await panel.waitForSelector('[data-field="viewAngle"]');
    for (const tossed of ['voxtera_studio=x; path=/api', 'voxtera_studio=0; path=/api/set', 'voxtera_studio=y; path=/']) {
      await other.evaluate((c) => { document.cookie = c; }, tossed);
      const answers = await panel.evaluate(async () => [
        (await fetch('/api/state')).status,
        (await fetch('/api/set', { method: 'POST', headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ field: 'viewAngle', value: '50' }) })).status,
      ]);
      assert.deepEqual(answers, [200, 200], `${tossed}: the panel's own requests`);
    }
    await panel.reload();
    await panel.waitForSelector('[data-field="viewAngle"]');
    assert.equal(await panel.inputValue('[data-field="viewAngle"] input.value-text'), '50', 'the panel loads again');
  } finally {
    await context.close();
    evil.close();
    await stopStudio(server);
  }
});

// ---- connections that never finish their headers (no token needed) ----
import net from 'node:net';

function rawConnection(server, localAddress) {
  const socket = net.connect({ port: server.port, host: '127.0.0.1', localAddress });
  const conn = { socket, reply: '', ended: false };
  socket.on('data', (d) => { conn.reply += d; });
  socket.on('close', () => { conn.ended = true; });
  socket.on('error', () => { conn.ended = true; });
  return conn;
}

const sanitized = process.env.VOXTERA_SANITIZED === '1';

function residentKiB(pid) {
  return Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);
}

test('header lines without end are refused early, and the studio does not grow', async () => {
  const server = await startStudio(folderWith(smallShot()).file);
  const before = residentKiB(server.child.pid);
  // An endless sender is cut off (it may never read the 431 then); one that
  // stops is told why.
  const cases = [
    ['endless lines', 'X-Filler: ' + 'a'.repeat(100) + '\r\n', 64 * 1024 * 1024, false],
    ['many short lines', 'X: y\r\n', 4096 * 6, true],
  ];
  for (const [what, line, upTo, told] of cases) {
    const conn = rawConnection(server);
    conn.socket.write(`GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:${server.port}\r\n`);
    let sent = 0;
    while (!conn.ended && sent < upTo) {
      const chunk = line.repeat(Math.max(1, Math.floor(Math.min(65536, upTo) / line.length)));
      sent += chunk.length;
      if (!conn.socket.write(chunk)) {
        await new Promise((r) => { conn.socket.once('drain', r); conn.socket.once('close', r); });
      }
    }
    await until(() => conn.ended || conn.reply.includes('\r\n\r\n'), 10000, `${what}: an answer`);
    if (told) assert.match(conn.reply, /^HTTP\/1\.1 431 /, `${what}: ${conn.reply.slice(0, 80)}`);
    else assert.ok(sent < upTo, `${what}: the connection is ended, not read to the end (${sent} bytes sent)`);
    conn.socket.destroy();
  }
  // the sanitizer's quarantine and shadow pages make resident memory no measure there
  if (!sanitized) assert.ok(residentKiB(server.child.pid) - before < 64 * 1024, 'the studio did not grow by the lines sent');
  assert.equal((await request(server, { cookie: `voxtera_studio=${server.token}` })).status, 200);
  await stopStudio(server);
});

test('slow header senders neither hold a connection past the limit nor lock the page out', async () => {
  const server = await startStudio(folderWith(smallShot()).file);
  const slow = Array.from({ length: 24 }, () => rawConnection(server));
  const started = Date.now();
  let n = 0;
  const drip = setInterval(() => {
    for (const c of slow) if (!c.ended) c.socket.write(n === 0 ? 'G' : 'X');
    n += 1;
  }, 500);
  try {
    await new Promise((r) => setTimeout(r, 1500));
    for (let i = 0; i < 3; i++) {
      const t0 = Date.now();
      const res = await Promise.race([request(server, { cookie: `voxtera_studio=${server.token}` }),
        new Promise((r) => setTimeout(() => r({ status: 'no answer in 10 s' }), 10000))]);
      assert.equal(res.status, 200);
      // locked out, the page waited past 10 s; a sanitized server is slower at everything
      const limit = sanitized ? 8000 : 2500;
      assert.ok(Date.now() - t0 < limit, `the page was answered in ${Date.now() - t0} ms with 24 slow connections open`);
    }
    await until(() => slow.every((c) => c.ended), 12000, 'every slow connection is ended');
    assert.ok(Date.now() - started < 12000);
    const answered = slow.filter((c) => c.reply.startsWith('HTTP/1.1 408 ')).length;
    assert.ok(answered > 0, 'those that ran out of time are told so');
  } finally {
    clearInterval(drip);
    for (const c of slow) c.socket.destroy();
    await stopStudio(server);
  }
});

// Slow senders without a token that connect again whenever they are let go:
// each drips a request line a byte at a time.
function slowSenders(server, count) {
  const load = { conns: [], told: 0, stopped: false };
  const open = () => {
    if (load.stopped) return;
    const c = rawConnection(server);
    c.socket.on('close', () => {
      if (c.reply.startsWith('HTTP/1.1 408 ')) load.told += 1;
      setTimeout(open, 10);
    });
    load.conns.push(c);
  };
  for (let i = 0; i < count; i++) open();
  const line = 'GET /api/state HTTP/1.1\r\nX-Slow: ' + 'a'.repeat(200);
  const drip = setInterval(() => {
    for (const c of load.conns) if (!c.ended) c.socket.write(line[Math.min(c.sent = (c.sent ?? -1) + 1, line.length - 1)]);
  }, 500);
  load.stop = () => {
    load.stopped = true;
    clearInterval(drip);
    for (const c of load.conns) c.socket.destroy();
  };
  return load;
}

test('the panel loads and answers while a hundred and sixty slow senders keep reconnecting', async () => {
  const server = await startStudio(folderWith(smallShot()).file);
  const load = slowSenders(server, 160);
  let page;
  try {
    await new Promise((r) => setTimeout(r, 1500));
    // The load lasts a few of the senders' own header times; the panel must be
    // answered while it goes on, not once it stops.
    const outcome = await Promise.race([
      (async () => {
        page = await openPanel(server);
        await freshFrame(page, () => page.selectOption('[data-field="objectType"] select', { label: 'Sphere' }));
        return (await serverState(page)).values.objectType;
      })(),
      new Promise((r) => setTimeout(() => r('the load ended before the panel was answered'), 20000)),
    ]);
    assert.equal(outcome, 2, 'the panel loaded, changed a value and showed its frame');
    await until(() => load.told > 0, 12000, 'a slow sender is told its time ran out');
  } finally {
    load.stop();
    if (page) await page.close();
    await stopStudio(server);
  }
});

test('connections still sending their headers are capped per address: a flood lets go of its own oldest only', async () => {
  const server = await startStudio(folderWith(smallShot()).file);
  const other = Array.from({ length: 4 }, () => rawConnection(server, '127.0.0.2'));
  for (const c of other) c.socket.write('G');
  await new Promise((r) => setTimeout(r, 300));
  const flood = Array.from({ length: 300 }, () => rawConnection(server));
  for (const c of flood) c.socket.write('G');
  try {
    // 256 may wait for one address; the rest go before their own time runs out.
    await until(() => flood.filter((c) => c.ended).length >= 300 - 256, 3000, 'the flood\'s oldest are let go');
    assert.equal(other.filter((c) => c.ended).length, 0, 'the other address keeps its connections');
    const res = await request(server, { cookie: `voxtera_studio=${server.token}` });
    assert.equal(res.status, 200);
  } finally {
    for (const c of [...other, ...flood]) c.socket.destroy();
    await stopStudio(server);
  }
});

test('many open event streams leave the server answering other requests', async () => {
  const server = await startStudio(folderWith(smallShot()).file);
  const headers = { Host: `127.0.0.1:${server.port}`, Cookie: `voxtera_studio=${server.token}` };
  const streams = [];
  const statuses = await Promise.all(Array.from({ length: 20 }, () => new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: server.port, path: '/api/events', headers }, (res) => {
      resolve(res.statusCode);
      res.resume();
    });
    req.on('error', reject);
    req.end();
    streams.push(req);
  })).map((p) => Promise.race([p, new Promise((r) => setTimeout(() => r('no answer'), 3000))])));
  assert.ok(statuses.includes(503), `every stream was opened: ${statuses}`);
  const state = await new Promise((resolve) => {
    const req = http.request({ host: '127.0.0.1', port: server.port, path: '/api/state',
      headers: { ...headers, Connection: 'close' } }, (res) => { res.resume(); resolve(res.statusCode); });
    req.setTimeout(8000, () => { req.destroy(); resolve('no answer'); });
    req.on('error', () => resolve('error'));
    req.end();
  });
  assert.equal(state, 200);
  for (const req of streams) req.destroy();
  await stopStudio(server);
});

test('a preview its memory cannot hold is refused with the estimate before it renders', async (t) => {
  if (process.env.VOXTERA_SANITIZED) return t.skip('the sanitizer maps terabytes of shadow memory');
  const { dir, file } = folderWith({
    composition: { width: 8000, height: 8000, frameRate: 12, duration: 2 },
    layers: [{ name: 'Big', type: 'footage', source: 'big.png', effect: {} }],
  });
  execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', 'color=c=red:s=8000x8000', '-frames:v', '1',
    path.join(dir, 'big.png')]);
  const server = await startStudio(file, ['prlimit', '--as=4000000000', '--']);
  const page = await browser.newPage();
  await page.goto(server.url);
  await page.waitForSelector('[data-field="objectType"]');
  await page.locator('#time').fill('1');
  await page.waitForFunction(() => document.querySelector('#status').classList.contains('error'), null,
    { timeout: 60000 });
  assert.match(await page.textContent('#status'), /^Render failed: frame 1: each process rendering the shot needs about 4\.8 GB of memory, and the address-space limit \(ulimit -v\) leaves it /);
  await page.close();
  await stopStudio(server);
});
