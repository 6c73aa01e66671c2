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

  await page.fill('#shot-output', 'out/shot.mp4');
  await page.click('#render');
  await page.waitForFunction(() => document.querySelector('#shot-state').dataset.state === 'done', null, { timeout: 120000 });
  execFileSync(voxtera, ['render', file, '-o', path.join(dir, 'cli.mp4')]);
  const fromPage = rawFrames(path.join(dir, 'out/shot.mp4'));
  assert.equal(fromPage.length, 60 * 192 * 108 * 3, 'every frame of the 2.5 s');
  assert.ok(fromPage.equals(rawFrames(path.join(dir, 'cli.mp4'))), 'the page\'s video is the command\'s');
  await page.close();
  await stopStudio(server);
});
