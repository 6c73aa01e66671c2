// A shot made in the studio page from nothing but a clip, as a designer makes
// it: the layer stack built, values keyed and worked in time, every step undone
// and redone, the render delivered; and the page's aids to finding and reading
// values. Environment: VOXTERA (the voxtera executable), CHROMIUM (optional).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  voxtera, launch, stopAll, startStudio, stopStudio, openPanel, freshFrame, settled, previewBytes, serverState, typeInto,
} from './studio_harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => {
  if (browser) await browser.close();
  stopAll();
});

// A clip of `seconds` at 24 fps, alone in a new folder.
function clipFolder(seconds = 2.5) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'voxtera-shot-'));
  const clip = path.join(dir, 'plate.mp4');
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `testsrc2=size=192x108:rate=24:duration=${seconds}`,
    '-c:v', 'libx264', '-pix_fmt', 'yuv420p', clip]);
  return { dir, clip };
}

const rawFrames = (file) => execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'],
  { maxBuffer: 1 << 28 });

const undoStep = (page) => page.getAttribute('#undo', 'data-step');

// Drags the key marker by whole frames along its track.
async function dragMarker(page, marker, frames) {
  const box = await marker.boundingBox();
  const track = await marker.locator('xpath=..').boundingBox();
  const count = (await serverState(page)).composition.frameCount;
  const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
  await page.mouse.move(x, y);
  await page.mouse.down();
  const to = x + (frames * track.width) / (count - 1);
  for (let i = 1; i <= 5; i++) await page.mouse.move(x + ((to - x) * i) / 5, y);
  await page.mouse.up();
}

test('a shot from a clip: camera and light added, the camera keyed over 2 s with eases, a key moved, each step undone and redone, the .mp4 as voxtera render makes it', async () => {
  const { dir, clip } = clipFolder();
  const server = await startStudio(clip);
  const page = await openPanel(browser, server);
  const first = await previewBytes(page);
  const steps = [];
  const step = async (action) => {
    await freshFrame(page, action);
    steps.push({ name: await undoStep(page), bytes: await previewBytes(page), frame: await page.inputValue('#frame-number') });
  };
  // The picture of a step is compared at the frame it was seen at.
  const at = async (frame) => {
    if (await page.inputValue('#frame-number') !== frame) await freshFrame(page, () => page.locator('#time').fill(frame));
  };

  // Fitted: the camera's controls show the values the render uses, and a key set there holds them.
  await page.fill('#control-search', 'cameraPositionZ');
  const zField = page.locator('[data-field="cameraPositionZ"]');
  assert.equal(await zField.getAttribute('data-fitted'), 'true');
  const fittedZ = (await serverState(page)).values.cameraPositionZ;
  assert.ok(Math.abs(fittedZ + 53.5 / Math.tan(Math.PI / 8)) < 1e-9, `fitted z ${fittedZ}`);
  assert.equal(Number(await zField.locator('input.value-text').inputValue()).toFixed(1), fittedZ.toFixed(1));
  await step(() => zField.locator('.key').click());
  assert.equal(steps.at(-1).name, 'Camera Position Z key');
  assert.deepEqual(steps.at(-1).bytes, first, 'the key holds the fitted value: nothing jumps');
  assert.equal(await zField.getAttribute('data-fitted'), 'false');
  await page.fill('#control-search', '');

  // A camera where the effect's camera stood, then a spot light with its colour picked.
  await step(() => page.click('#add-layer [data-kind="camera"]'));
  assert.equal(steps.at(-1).name, 'add camera');
  assert.deepEqual(steps.at(-1).bytes, first, 'the new camera frames the clip as the fit did');
  await page.selectOption('#new-light-type', 'spot');
  await step(() => page.click('#add-layer [data-kind="light"]'));
  await page.click('#layers [data-layer="Light 1"] .layer-name');
  assert.equal(await page.inputValue('#layers [data-layer="Light 1"] select.light-type'), 'spot');
  await step(() => page.fill('[data-layer="Light 1"][data-property="color"] input.light-color', '#ff8000'));
  assert.equal(steps.at(-1).name, 'Light 1 color');

  // The camera keyed at 0 s and 2 s, eased out of its first key and into its last.
  await page.click('#layers [data-layer="Camera 1"] .layer-name');
  const position = page.locator('[data-layer="Camera 1"][data-property="position"]');
  await step(() => position.locator('.key').click());
  await freshFrame(page, () => page.locator('#time').fill('48'));
  await step(() => typeInto(position.locator('input[data-component="2"]'), '-300'));
  assert.equal(steps.at(-1).name, 'Camera 1 position');
  const marker = (f) => position.locator(`.control-keys .key-marker[data-frame="${f}"]`);
  await step(async () => {
    await marker(0).click({ button: 'right' });
    await page.click('#key-menu [data-movement="easeOut"]');
  });
  assert.equal(steps.at(-1).name, 'ease key');
  await step(async () => {
    await marker(48).click({ button: 'right' });
    await page.click('#key-menu [data-movement="easeIn"]');
  });

  // The last key dragged back half a second, snapped to the frame.
  await step(() => dragMarker(page, marker(48), -12));
  assert.equal(steps.at(-1).name, 'move key');
  assert.equal(await marker(36).count(), 1, 'the marker shows its new frame');
  const cam = (await serverState(page)).layerList.find((l) => l.name === 'Camera 1');
  assert.deepEqual(cam.animation.position.keys, [0, 36]);
  if (process.env.VOXTERA_STUDIO_SCREENSHOT) {
    await page.click('#layers [data-layer="Camera 1"] .layer-name');
    await page.click('[data-layer="Camera 1"][data-property="position"] input[data-component="2"]');
    await page.waitForFunction(() => document.querySelector('#graph .graph-key'));
    await page.screenshot({ path: path.join(path.dirname(process.env.VOXTERA_STUDIO_SCREENSHOT), 'studio_shot.png'), fullPage: true });
  }

  // Each step undone, named as it was done, back to the bare clip; then redone.
  const last = steps.at(-1).bytes;
  for (let i = steps.length - 1; i >= 0; i--) {
    assert.equal(await page.textContent('#undo'), `↶ Undo ${steps[i].name}`);
    await freshFrame(page, () => page.click('#undo'));
    await at(i > 0 ? steps[i - 1].frame : '0');
    assert.deepEqual(await previewBytes(page), i > 0 ? steps[i - 1].bytes : first, `undo ${steps[i].name}`);
  }
  assert.equal(await page.isDisabled('#undo'), true);
  for (const s of steps) {
    assert.equal(await page.textContent('#redo'), `↷ Redo ${s.name}`);
    await freshFrame(page, () => page.click('#redo'));
    await at(s.frame);
    assert.deepEqual(await previewBytes(page), s.bytes, `redo ${s.name}`);
  }
  assert.deepEqual(await previewBytes(page), last);

  await page.click('#save');
  await page.waitForFunction(() => document.querySelector('#save-result').dataset.saved === 'plate.json');
  const file = path.join(dir, 'plate.json');
  const saved = JSON.parse(fs.readFileSync(file, 'utf8'));
  const byName = Object.fromEntries(saved.layers.map((l) => [l.name, l]));
  assert.deepEqual(byName['Light 1'].color, [1, 0.502, 0]);
  assert.equal(byName['Light 1'].lightType, 'spot');
  assert.deepEqual(byName['Camera 1'].position.keys.map((k) => [k[0], k[2]]), [[0, 'easeOut'], [36, 'easeIn']]);

  // The preview between the keys is the command's frame of the saved file.
  await freshFrame(page, () => page.locator('#time').fill('20'));
  const between = await previewBytes(page);
  assert.notDeepEqual(between, first);
  execFileSync(voxtera, ['render', file, '-o', path.join(dir, 'cli_####.png'), '--frames', '20']);
  assert.deepEqual(fs.readFileSync(path.join(dir, 'cli_0020.png')), between);

  // CRF 0 is lossless: libx264's bytes may differ from run to run on a loaded
  // machine, its decoded pictures may not.
  await page.fill('#shot-output', 'out/shot.mp4');
  await page.fill('#quality-crf', '0');
  await page.click('#render');
  await page.waitForFunction(() => document.querySelector('#shot-state').dataset.state === 'done', null, { timeout: 120000 });
  execFileSync(voxtera, ['render', file, '-o', path.join(dir, 'cli.mp4'), '--crf', '0']);
  const fromPage = rawFrames(path.join(dir, 'out/shot.mp4'));
  assert.equal(fromPage.length, 60 * 192 * 108 * 3, 'every frame of the 2.5 s');
  assert.ok(fromPage.equals(rawFrames(path.join(dir, 'cli.mp4'))), `the page's video is the command's (${dir})`);
  await page.close();
  await stopStudio(server);
});

// A folder with the rings picture and a composition of it: the effect on
// "Rings", which samples the layer "Plate" below it.
function ringsFolder(extra = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'voxtera-shot-'));
  fs.copyFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), 'fixture/rings.png'), path.join(dir, 'rings.png'));
  const file = path.join(dir, 'shot.json');
  fs.writeFileSync(file, JSON.stringify({
    composition: { width: 160, height: 120, frameRate: 12, duration: 24 },
    layers: [
      { name: 'Rings', type: 'footage', source: 'rings.png', effect: { layerToUse: 'Plate', ...extra } },
      { name: 'Plate', type: 'footage', source: 'rings.png', visible: false },
    ],
  }, null, 2));
  return { dir, file };
}

const layerNames = (page) => page.$$eval('#layers [data-layer]', (rows) => rows.map((r) => r.dataset.layer));

test('the layer stack in the page: duplicate, rename, delete, a solid, lights of every kind; undone, saved; orbiting without a camera offers one', async () => {
  const { dir, file } = ringsFolder();
  const server = await startStudio(file);
  const page = await openPanel(browser, server);

  // Orbiting with no camera offers to add one, which then orbits.
  const stage = await page.locator('#stage').boundingBox();
  await page.mouse.move(stage.x + stage.width / 2, stage.y + stage.height / 2);
  await page.mouse.down();
  await page.mouse.up();
  assert.equal(await page.isVisible('#orbit-offer'), true);
  await freshFrame(page, () => page.click('#orbit-offer button'));
  assert.equal(await page.isVisible('#orbit-offer'), false);
  assert.deepEqual(await layerNames(page), ['Camera 1', 'Rings', 'Plate']);

  for (const kind of ['point', 'spot', 'parallel', 'ambient']) {
    await page.selectOption('#new-light-type', kind);
    await freshFrame(page, () => page.click('#add-layer [data-kind="light"]'));
  }
  assert.deepEqual(await page.$$eval('#layers select.light-type', (s) => s.map((x) => x.value)),
    ['ambient', 'parallel', 'spot', 'point']);
  await freshFrame(page, () => page.selectOption('#layers [data-layer="Light 4"] select.light-type', 'spot'));
  await page.fill('#new-solid-color', '#204060');
  await freshFrame(page, () => page.click('#add-layer [data-kind="solid"]'));
  const solid = (await serverState(page)).layerList.find((l) => l.name === 'Solid 1');
  assert.equal(solid.source, 'solid_204060_160x120.png');
  assert.deepEqual([...fs.readFileSync(path.join(dir, solid.source)).subarray(16, 24)], [0, 0, 0, 160, 0, 0, 0, 120]);

  // The sampled layer renamed: the effect's layer control follows it.
  await freshFrame(page, () => page.click('#layers [data-layer="Plate"] .duplicate'));
  assert.deepEqual((await layerNames(page)).slice(-3), ['Rings', 'Plate 2', 'Plate']);
  await page.dblclick('#layers [data-layer="Plate"] .layer-name');
  await freshFrame(page, () => typeInto(page.locator('#layers input.rename'), 'Backplate'));
  assert.equal(await page.inputValue('[data-field="layerToUse"] select'), 'Backplate');
  assert.equal(await page.textContent('#undo'), '↶ Undo rename Plate');
  const named = await previewBytes(page);

  // Deleted, the effect samples no layer; undone, it is back as it was.
  await freshFrame(page, () => page.click('#layers [data-layer="Backplate"] .delete'));
  assert.equal(await page.inputValue('[data-field="layerToUse"] select'), '');
  assert.equal(await page.isDisabled('#layers [data-layer="Rings"] .delete'), true, 'the effect\'s layer stays');
  await freshFrame(page, () => page.click('#undo'));
  assert.equal(await page.inputValue('[data-field="layerToUse"] select'), 'Backplate');
  assert.deepEqual(await previewBytes(page), named);

  await page.click('#save');
  await page.waitForFunction(() => document.querySelector('#save-result').dataset.saved === 'shot.json');
  const saved = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.deepEqual(saved.layers.map((l) => [l.name, l.type, l.lightType ?? l.source ?? '']), [
    ['Solid 1', 'footage', 'solid_204060_160x120.png'], ['Light 4', 'light', 'spot'], ['Light 3', 'light', 'parallel'],
    ['Light 2', 'light', 'spot'], ['Light 1', 'light', 'point'], ['Camera 1', 'camera', ''],
    ['Rings', 'footage', 'rings.png'], ['Plate 2', 'footage', 'rings.png'], ['Backplate', 'footage', 'rings.png']]);
  assert.equal(saved.layers[6].effect.layerToUse, 'Backplate');
  execFileSync(voxtera, ['render', file, '-o', path.join(dir, 'cli_####.png'), '--frames', '0']);
  assert.deepEqual(fs.readFileSync(path.join(dir, 'cli_0000.png')), named);
  await page.close();
  await stopStudio(server);
});

test('keys in time: chosen by Shift and by a box, moved together, copied, pasted, deleted; each step named for undo', async () => {
  const keyed = (a, b) => ({ keys: [[0, a], [12, b]] });
  const { file } = ringsFolder({ pointSize: keyed(2, 6), brightness: keyed(20, 80), rotationZ: keyed(0, 90) });
  const server = await startStudio(file);
  const page = await openPanel(browser, server);
  await page.click('[data-group="Rotation"] > summary');
  const marker = (field, f) => page.locator(`[data-field="${field}"] .control-keys .key-marker[data-frame="${f}"]`);
  const keysOf = async (field) => (await serverState(page)).animation[field].keys;

  // Shift adds to the chosen keys; dragging one moves them all.
  await marker('pointSize', 12).click();
  await marker('brightness', 12).click({ modifiers: ['Shift'] });
  await marker('rotationZ', 12).click({ modifiers: ['Shift'] });
  assert.equal(await page.getAttribute('body', 'data-keys-chosen'), '3');
  await freshFrame(page, () => dragMarker(page, marker('brightness', 12), 6));
  assert.equal(await page.textContent('#undo'), '↶ Undo move 3 keys');
  for (const f of ['pointSize', 'brightness', 'rotationZ']) assert.deepEqual(await keysOf(f), [0, 18]);

  // A box over the first keys of two tracks (Brightness above Point Size) chooses those two.
  const a = await marker('pointSize', 0).boundingBox();
  const b = await marker('brightness', 0).boundingBox();
  await page.mouse.move(a.x + 20, a.y + a.height / 2);  // on the track, after the keys at 0
  await page.mouse.down();
  await page.mouse.move(b.x - 4, b.y - 2, { steps: 4 });
  await page.mouse.up();
  assert.equal(await page.getAttribute('body', 'data-keys-chosen'), '2');

  // The two copied, pasted at frame 6 onto the same controls, then deleted where they came from.
  await page.keyboard.press('Control+c');
  await page.waitForFunction(() => /Copied 2 keys/.test(document.querySelector('#status').textContent), null, { timeout: 3000 })
    .catch(async (e) => { throw new Error(`${e.message}: ${await page.textContent('#status')} ${await page.getAttribute('body', 'data-keys-chosen')}`); });
  await freshFrame(page, () => page.locator('#time').fill('6'));
  await freshFrame(page, () => page.keyboard.press('Control+v'));
  assert.equal(await page.textContent('#undo'), '↶ Undo paste 2 keys');
  assert.deepEqual(await keysOf('pointSize'), [0, 6, 18]);
  assert.equal((await serverState(page)).values.brightness, 20, 'the pasted key holds the copied value');
  await page.keyboard.press('Escape');
  assert.equal(await page.getAttribute('body', 'data-keys-chosen'), '0');
  await marker('pointSize', 0).click();
  await marker('brightness', 0).click({ modifiers: ['Shift'] });
  await freshFrame(page, () => page.keyboard.press('Delete'));
  assert.equal(await page.textContent('#undo'), '↶ Undo delete 2 keys');
  assert.deepEqual(await keysOf('brightness'), [6, 18]);

  // On the time line one marker stands for every key at its frame: dragged, they all move.
  await page.keyboard.press('Escape');
  await freshFrame(page, () => dragMarker(page, page.locator('#time-keys .key-marker[data-frame="18"]'), 2));
  assert.equal(await page.textContent('#undo'), '↶ Undo move 3 keys');
  for (const f of ['pointSize', 'brightness', 'rotationZ']) assert.deepEqual((await keysOf(f)).at(-1), 20);
  await freshFrame(page, () => page.click('#undo'));

  // The ease menu on a key of another time than the current one.
  await marker('rotationZ', 0).click({ button: 'right' });
  await freshFrame(page, () => page.click('#key-menu [data-movement="hold"]'));
  await page.click('#save');
  await page.waitForFunction(() => document.querySelector('#save-result').dataset.saved === 'shot.json');
  const effect = JSON.parse(fs.readFileSync(file, 'utf8')).layers[0].effect;
  assert.deepEqual(effect.pointSize, { keys: [[6, 2], [18, 6]] });
  assert.deepEqual(effect.rotationZ, { keys: [[0, 0, 'hold'], [18, 90]] });
  await page.close();
  await stopStudio(server);
});

test('finding a control by its label, code name or group; scrubbing a value by its label', async () => {
  const { file } = ringsFolder();
  const server = await startStudio(file);
  const page = await openPanel(browser, server);
  const shown = () => page.$$eval('#controls .control', (cs) => cs.filter((c) => c.offsetParent !== null).map((c) => c.dataset.field));
  await page.fill('#control-search', 'point size');
  assert.deepEqual(await shown(), ['pointSize', 'applyDriverToPointSize']);
  await page.fill('#control-search', 'fogColor');
  assert.deepEqual(await shown(), ['fogColor']);
  await page.fill('#control-search', 'point options');  // a group's name
  assert.deepEqual(await shown(), ['pointSize', 'pointXDownsample', 'pointYDownsample']);
  // Sphere Size is hidden by the plug-in while the object is Points: found, it stays hidden.
  await page.fill('#control-search', 'sphereSize');
  assert.deepEqual(await shown(), []);
  await page.fill('#control-search', 'brightness');
  const label = await page.locator('[data-field="brightness"] > label').boundingBox();
  const before = (await serverState(page)).values.brightness;
  await freshFrame(page, async () => {
    await page.mouse.move(label.x + 10, label.y + label.height / 2);
    await page.mouse.down();
    await page.mouse.move(label.x + 40, label.y + label.height / 2, { steps: 3 });
    await page.mouse.up();
  });
  await settled(page);
  const after = (await serverState(page)).values.brightness;
  assert.equal(after, before + 10, `scrubbed ${before} to ${after}`);
  assert.equal(await page.textContent('#undo'), '↶ Undo Brightness');
  await page.close();
  await stopStudio(server);
});

test('what the preview is: the resolution note, the depth of field blur by distance; a server gone is said and its frames no longer offered', async () => {
  const { file } = ringsFolder({ depthOfField: 'on', focalDistance: 400, aperture: 5 });
  const server = await startStudio(file);
  const page = await openPanel(browser, server);
  assert.equal(await page.textContent('#resolution-note'), 'Full renders as the final render does.');
  await freshFrame(page, () => page.selectOption('#resolution', 'half'));
  assert.match(await page.textContent('#resolution-note'), /^Half renders as a host's downsampled preview does: .*Full equals the final render\.$/);

  // The default camera looks 623.5 px ahead; the blur there by the plug-in's formula.
  const hint = page.locator('#dof-hint');
  assert.equal(await hint.getAttribute('data-state'), 'on');
  const radius = async () => Number(await hint.getAttribute('data-subject-radius'));
  assert.ok(Math.abs(await radius() - 16 * 5 * (1 / 400 - 1 / 623.5)) < 1e-4, `radius ${await radius()}`);
  assert.equal(await page.evaluate(() => document.querySelector('#dof-hint').previousElementSibling.dataset.field), 'depthOfField');
  await freshFrame(page, () => typeInto(page.locator('[data-field="focalDistance"] input.value-text'), '623.5'));
  assert.equal(await radius(), 0, 'in focus');
  assert.match(await hint.textContent(), /what it looks at, 623\.5 away: 0 px/);
  await freshFrame(page, () => page.click('[data-field="depthOfField"] input[type=checkbox]'));
  assert.match(await hint.textContent(), /^Depth Of Field is off: nothing is blurred\./);

  // Frames ahead are cached; the server stops: the page says so and offers none.
  await page.waitForFunction(() => document.querySelector('#cache').dataset.ready !== '', null, { timeout: 30000 });
  await stopStudio(server);
  await page.waitForFunction(() => document.body.dataset.serverGone === 'true', null, { timeout: 15000 });
  assert.equal(await page.isVisible('#server-gone'), true);
  assert.match(await page.textContent('#server-gone'), /^The studio's server does not answer/);
  assert.equal(await page.getAttribute('#cache', 'data-ready'), '');
  await page.close();
});

test('a render queue of two outputs, each with its own quality, rendered one after another', async () => {
  const { dir, file } = ringsFolder();
  const server = await startStudio(file);
  const page = await openPanel(browser, server);
  await page.fill('#shot-output', 'out/still_####.png');
  await page.fill('#shot-frames', '0-3');
  assert.equal(await page.isVisible('#quality-crf'), false, 'PNG takes no CRF');
  await page.fill('#quality-png', '0');
  await page.click('#queue-add');
  await page.fill('#shot-output', 'out/look.mp4');
  await page.fill('#shot-frames', '');
  assert.equal(await page.isVisible('#quality-png'), false);
  await page.fill('#quality-crf', '35');
  await page.selectOption('#quality-preset', 'ultrafast');
  await page.click('#queue-add');
  assert.deepEqual(await page.$$eval('#render-queue li', (l) => l.map((x) => x.textContent)),
    ['out/still_####.png · frames 0-3 · PNG 0 — waiting', 'out/look.mp4 · CRF 35, ultrafast — waiting']);
  await page.click('#queue-run');
  await page.waitForFunction(() => [...document.querySelectorAll('#render-queue li')].every((l) => l.dataset.state === 'done'),
    null, { timeout: 60000 });
  const stills = fs.readdirSync(path.join(dir, 'out')).filter((n) => n.endsWith('.png')).sort();
  assert.deepEqual(stills, ['still_0000.png', 'still_0001.png', 'still_0002.png', 'still_0003.png']);
  // Stored without compression: every pixel's four bytes are in the file.
  assert.ok(fs.statSync(path.join(dir, 'out/still_0000.png')).size > 160 * 120 * 4);
  const video = fs.readFileSync(path.join(dir, 'out/look.mp4'));
  assert.ok(video.includes('crf=35.0'), 'libx264 wrote CRF 35 into its settings');
  assert.ok(video.includes('subme=0'), 'with the ultrafast preset');
  await page.close();
  await stopStudio(server);
});

test('the time line: a work area set by B and N that play and a render use, timecode, a layer\'s in point dragged on its bar', async () => {
  const { dir, file } = ringsFolder();
  const server = await startStudio(file);
  const page = await openPanel(browser, server);
  await freshFrame(page, () => page.locator('#time').fill('6'));
  await page.keyboard.press('b');
  await freshFrame(page, () => page.locator('#time').fill('9'));
  await page.keyboard.press('n');
  assert.deepEqual(await page.$eval('#work-area', (w) => [w.dataset.in, w.dataset.out]), ['6', '9']);

  await page.selectOption('#time-format', 'timecode');
  assert.equal(await page.inputValue('#timecode'), '00:00:00:09');
  await freshFrame(page, () => typeInto(page.locator('#timecode'), '00:00:01:02'));
  assert.equal((await serverState(page)).frame, 14);

  // Play runs within the work area.
  await page.evaluate(() => {
    window.seen = new Set();
    new MutationObserver(() => window.seen.add(Number(document.querySelector('#preview').dataset.frame)))
      .observe(document.querySelector('#preview'), { attributes: true, attributeFilter: ['data-frame'] });
  });
  await page.click('#play');
  await page.waitForFunction(() => window.seen.size >= 4 && [6, 7, 8, 9].every((f) => window.seen.has(f)), null,
    { timeout: 30000 });
  await page.click('#play');
  const seen = await page.evaluate(() => [...window.seen].filter((f) => f !== 14));
  assert.ok(seen.every((f) => f >= 6 && f <= 9), `played ${seen}`);

  // A render without frames of its own takes the work area's.
  await page.fill('#shot-output', 'out/wa_####.png');
  await page.click('#render');
  await page.waitForFunction(() => document.querySelector('#shot-state').dataset.state === 'done', null, { timeout: 60000 });
  assert.deepEqual(fs.readdirSync(path.join(dir, 'out')).sort(), ['wa_0006.png', 'wa_0007.png', 'wa_0008.png', 'wa_0009.png']);

  // The in point of Rings dragged to frame 12.
  const handle = await page.locator('.layer-bar[data-layer="Rings"] .bar-in').boundingBox();
  const lane = await page.locator('.layer-bar[data-layer="Rings"]').locator('xpath=..').boundingBox();
  await freshFrame(page, async () => {
    await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
    await page.mouse.down();
    await page.mouse.move(lane.x + (lane.width * 12) / 23, handle.y + handle.height / 2, { steps: 4 });
    await page.mouse.up();
  });
  assert.equal((await serverState(page)).layerList.find((l) => l.name === 'Rings').inPoint, 12);
  assert.equal(await page.getAttribute('.layer-bar[data-layer="Rings"]', 'data-in'), '12');
  assert.equal(await page.textContent('#undo'), '↶ Undo Rings inPoint');
  await page.close();
  await stopStudio(server);
});

test('the value graph of the chosen control: its curve and eased keys, a key dragged in time and in value', async () => {
  const { file } = ringsFolder({ rotationZ: { keys: [[0, 0, 'easeOut'], [12, 90]] } });
  const server = await startStudio(file);
  const page = await openPanel(browser, server);
  await page.click('[data-group="Rotation"] > summary');
  await page.click('[data-field="rotationZ"] input.value-text');
  await page.waitForFunction(() => document.querySelector('#graph').dataset.keys === '0,12');
  assert.equal(await page.getAttribute('#graph', 'data-control'), 'rotationZ');
  assert.deepEqual(await page.$$eval('#graph .graph-key', (k) => k.map((x) => x.dataset.movement)), ['easeOut', 'linear']);
  // The curve eases out of its first key: a quarter of the way, the value is under a quarter of 90.
  const points = await page.$eval('#graph .graph-curve', (p) => p.getAttribute('points').split(' ').map((xy) => xy.split(',').map(Number)));
  assert.equal(points.length, 24);
  const rise = (f) => (points[0][1] - points[f][1]) / (points[0][1] - points[12][1]);
  assert.ok(rise(3) < 0.25 && rise(12) === 1, `eased rise ${rise(3)}`);

  const key = async (f) => page.locator(`#graph .graph-key[data-frame="${f}"]`).boundingBox();
  const graphBox = await page.locator('#graph').boundingBox();
  const k12 = await key(12);
  await freshFrame(page, async () => {
    await page.mouse.move(k12.x + k12.width / 2, k12.y + k12.height / 2);
    await page.mouse.down();
    await page.mouse.move(k12.x + k12.width / 2 + (6 * (graphBox.width * 580 / 600)) / 23, k12.y + k12.height / 2, { steps: 4 });
    await page.mouse.up();
  });
  await page.waitForFunction(() => document.querySelector('#graph').dataset.keys === '0,18');
  assert.equal(await page.textContent('#undo'), '↶ Undo move key');

  // The first key dragged up: it holds more than 0 now.
  const k0 = await key(0);
  await freshFrame(page, async () => {
    await page.mouse.move(k0.x + k0.width / 2, k0.y + k0.height / 2);
    await page.mouse.down();
    await page.mouse.move(k0.x + k0.width / 2, k0.y + k0.height / 2 - graphBox.height / 4, { steps: 4 });
    await page.mouse.up();
  });
  await settled(page);
  const state = await serverState(page);
  assert.equal(state.frame, 0);
  assert.ok(state.values.rotationZ > 10, `first key now ${state.values.rotationZ}`);
  assert.deepEqual(state.animation.rotationZ.keys, [0, 18]);
  await page.close();
  await stopStudio(server);
});

test('an animation preset keeps the keys, counted from its first, and applies them from the current time', async () => {
  const { dir, file } = ringsFolder({ rotationZ: { keys: [[6, 0, 'ease'], [12, 90]] }, pointSize: 4 });
  const server = await startStudio(file);
  const page = await openPanel(browser, server);
  await page.fill('#preset-name', 'spin');
  await page.check('#preset-keys');
  await page.click('#preset-save');
  await page.waitForFunction(() => /saved spin\.json/.test(document.querySelector('#files-message').textContent));
  assert.deepEqual(JSON.parse(fs.readFileSync(path.join(dir, 'spin.json'), 'utf8')),
    { rotationZ: { keys: [[0, 0, 'ease'], [6, 90]] }, pointSize: 4 });

  await page.click('[data-group="Rotation"] > summary');
  await freshFrame(page, () => page.click('[data-field="rotationZ"] .reset'));
  await freshFrame(page, () => page.locator('#time').fill('10'));
  await page.selectOption('#preset-list', 'spin.json');
  await freshFrame(page, () => page.click('#preset-load'));
  assert.deepEqual((await serverState(page)).animation.rotationZ.keys, [10, 16]);
  assert.equal(await page.textContent('#undo'), '↶ Undo preset spin.json');
  await page.close();
  await stopStudio(server);
});

test('each preset shows its picture on the bundled example, rendered once and kept', async () => {
  const { dir, file } = ringsFolder();
  fs.writeFileSync(path.join(dir, 'grid.json'), JSON.stringify({ objectType: 'Grid', gridSize: 6 }));
  const cache = fs.mkdtempSync(path.join(os.tmpdir(), 'voxtera-cache-'));
  const server = await startStudio(file, { XDG_CACHE_HOME: cache });
  const page = await openPanel(browser, server);
  const picture = page.locator('.preset-picture[data-preset="grid.json"] img');
  await picture.scrollIntoViewIfNeeded();
  await page.waitForFunction(() => {
    const img = document.querySelector('.preset-picture[data-preset="grid.json"] img');
    return img.complete && img.naturalWidth > 0;
  }, null, { timeout: 30000 });
  // The picture is the command's render of the example with the preset.
  // Other presets' pictures may still be written under a hidden temporary name.
  const kept = fs.readdirSync(path.join(cache, 'voxtera/preset-pictures'))
    .filter((n) => n.endsWith('.png') && !n.startsWith('.'));
  assert.ok(kept.length >= 1);
  const example = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../examples/photo.png');
  const out = path.join(dir, 'grid_look.png');
  execFileSync(voxtera, ['render', example, '--settings', path.join(dir, 'grid.json'), '-o', out]);
  const shown = Buffer.from(await page.evaluate(async () => Array.from(new Uint8Array(await (await fetch(
    '/api/preset/picture?name=grid.json')).arrayBuffer()))));
  assert.deepEqual(shown, fs.readFileSync(out));
  // Kept: asked again, the same file answers.
  const keptFile = path.join(cache, 'voxtera/preset-pictures', kept.find((n) => fs.readFileSync(path.join(cache,
    'voxtera/preset-pictures', n)).equals(shown)));
  const mtime = fs.statSync(keptFile).mtimeMs;
  await page.evaluate(() => fetch('/api/preset/picture?name=grid.json'));
  assert.equal(fs.statSync(keptFile).mtimeMs, mtime);
  await page.click('.preset-picture[data-preset="grid.json"]');
  assert.equal(await page.inputValue('#preset-list'), 'grid.json');
  await page.close();
  await stopStudio(server);
  fs.rmSync(cache, { recursive: true, force: true });
});
