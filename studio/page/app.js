// The studio page: controls, preview, time line, files and shot, driven by the
// server's state. Frames arrive as server-sent events; a frame is "fresh" when
// it shows the newest state this page asked for.
import { getJson, postJson } from './api.js';
import { buildControls, showValues, showHidden, showRefusal, showLayerChoices } from './controls.js';
import { setUpTimeline } from './timeline.js';
import { setUpLayers } from './layers.js';
import { setUpOrbit } from './orbit.js';
import { setUpShot, showShot } from './shot.js';
import { frameStore } from './frames.js';
import { setUpDiskNotice } from './disk.js';

const preview = document.getElementById('preview');
const statusLine = document.getElementById('status');
const stale = document.getElementById('stale');
const timing = document.getElementById('timing');
const stage = document.getElementById('stage');

let latestRequest = 0;  // the newest state asked for
let shownRequest = 0;   // the state of the picture on the page
let shownGeneration = 0;
let inFlight = 0;       // changes sent, not yet answered
let dragsBusy = 0;      // drags with values still to send
let resolution = 'full';
let timeline = null;
let layers = null;
let frameCount = 1;
let lastValues = {};
let lastLayers = [];
let disk = null;  // the notice of another program's edit (disk.js)

function status(text, isError = false) {
  statusLine.textContent = text;
  statusLine.classList.toggle('error', isError);
}

let frameWaiters = [];

const frameShowsLatest = () => inFlight === 0 && shownRequest >= latestRequest;

function markStale() {
  const isStale = dragsBusy > 0 || !frameShowsLatest();
  stale.hidden = !isStale;
  preview.dataset.stale = isStale ? 'true' : 'false';
  if (frameShowsLatest()) {
    for (const resolve of frameWaiters) resolve();
    frameWaiters = [];
  }
}

function asked(request) {
  if (request > latestRequest) latestRequest = request;
  markStale();
}

// Add blending sums light at part opacity: over the checkerboard such a look
// can seem empty although its pixels are right.
function showBlendHint() {
  const effect = lastLayers.find((l) => l.effect);
  // Spheres always draw as Normal.
  const adds = (lastValues.blendingMode === 2 && lastValues.objectType !== 2) ||
    (effect && ['add', 'screen'].includes(effect.blendingMode));
  const checker = document.getElementById('background-mode').value === 'checker';
  document.getElementById('blend-hint').hidden = !(adds && checker);
}

// The server lets go of the oldest steps past its limits; the page says so.
function showHistoryNote(h) {
  const note = document.getElementById('history-note');
  note.hidden = !h.dropped;
  if (!h.dropped) return;
  const steps = h.dropped === 1 ? 'step' : `${h.dropped} steps`;
  note.textContent = `The oldest ${steps} can no longer be undone: undo keeps the last ` +
    `${h.maxSteps} steps, and no more than ${h.maxMegabytes} MB of them.`;
}

function applyState(s) {
  asked(s.request);
  stage.classList.toggle('orbits', s.layerList.some((l) => l.type === 'camera'));
  lastValues = s.values;
  lastLayers = s.layerList;
  showLayerChoices(s.layerList.filter((l) => l.type === 'footage').map((l) => l.name));
  showValues(s.values, s.animation, frameCount);
  showHidden(s.hidden);
  if (layers) layers.show(s.layerList);
  document.getElementById('undo').disabled = s.history.undo === 0;
  document.getElementById('redo').disabled = s.history.redo === 0;
  showHistoryNote(s.history);
  showBlendHint();
  if (timeline) {
    const frames = Object.values(s.animation).flatMap((a) => a.keys);
    for (const l of s.layerList) for (const a of Object.values(l.animation)) frames.push(...a.keys);
    timeline.showKeys(frames);
    timeline.showCache(s.cache);
  }
  if (store) store.update(s.cacheKey, s.cache, s.frame);
  // Values the plug-in would ignore, as the shot library words them.
  document.getElementById('warnings').replaceChildren(...s.warnings.map((w) => {
    const li = document.createElement('li');
    li.textContent = w;
    return li;
  }));
  if (timeline) timeline.show(s.frame);
}

// A change in flight makes the picture stale until its answer and its frame are in.
async function change(path, body) {
  inFlight += 1;
  markStale();
  try {
    return await postJson(path, body);
  } finally {
    inFlight -= 1;
  }
}

const app = {
  isFresh: () => dragsBusy === 0 && frameShowsLatest(),
  dragging(busy) {
    dragsBusy += busy ? 1 : -1;
    markStale();
  },
  // Resolves once the picture shows the newest state sent, or after `ms`.
  waitForFrame(ms) {
    if (frameShowsLatest()) return Promise.resolve();
    return new Promise((resolve) => {
      frameWaiters.push(resolve);
      setTimeout(resolve, ms);
    });
  },
  async setValue(field, value, entry) {
    const { ok, data } = await change('/api/set', { field, value: String(value) });
    if (!ok) {
      showRefusal(entry, data.error);
      markStale();
      return;
    }
    showRefusal(entry, '');
    applyState(data);
  },
  async toggleKey(field) {
    const { ok, data } = await change('/api/key', { field });
    markStale();
    if (!ok) return status(data.error, true);
    applyState(data);
  },
  async setKeyMovement(field, movement) {
    const { ok, data } = await change('/api/ease', { field, movement });
    markStale();
    if (!ok) return status(data.error, true);
    applyState(data);
  },
  async reset(field) {
    const { ok, data } = await change('/api/reset', { field });
    markStale();
    if (!ok) return status(data.error, true);
    applyState(data);
  },
  async undo() { return this.history('/api/undo'); },
  async redo() { return this.history('/api/redo'); },
  async history(path) {
    const { ok, data } = await change(path, {});
    markStale();
    if (!ok) return status(data.error, true);
    status(path.endsWith('undo') ? 'Undone' : 'Redone');
    applyState(data);
  },
  async setLayerProperty(layer, property, value) {
    const { ok, data } = await change('/api/layer/set', { layer, property, value });
    markStale();
    layers.refused(layer, property, ok ? '' : data.error);
    if (!ok) return;
    applyState(data);
  },
  async layerEdit(path, body) {
    const { ok, data } = await change(path, body);
    markStale();
    if (!ok) return status(data.error, true);
    applyState(data);
  },
  toggleLayerKey(layer, property) { return this.layerEdit('/api/layer/key', { layer, property }); },
  setLayerKeyMovement(layer, property, movement) {
    return this.layerEdit('/api/layer/ease', { layer, property, movement });
  },
  setLayerMember(layer, member, value) { return this.layerEdit('/api/layer/member', { layer, member, value }); },
  moveLayer(layer, step) { return this.layerEdit('/api/layer/move', { layer, step }); },
  async setView(view) {
    if (store && view.frame !== undefined) store.at(view.frame);
    const { ok, data } = await change('/api/view', view);
    markStale();
    if (!ok) return status(data.error, true);
    if (data.shown) showFrame(data.shown);
    applyState(data);
  },
};

let shownUrl = null;  // the picture's own object URL, released when the next one shows
let store = null;     // frames fetched ahead (frames.js)

function display(f, url) {
  shownGeneration = f.generation;
  shownRequest = Math.max(shownRequest, f.request);
  preview.src = url;
  preview.dataset.generation = String(f.generation);
  preview.dataset.frame = String(f.frame);
  const took = f.cached ? 'rendered ahead' : `${Math.round(f.milliseconds)} ms`;
  preview.dataset.interrupted = String(f.interrupted);
  const given = f.interrupted ? ` · ${f.interrupted} given up for newer changes` : '';
  timing.textContent = `last frame: ${took} · ${f.width} × ${f.height}${given}`;
  markStale();
  if (timeline) timeline.frameShown();
  status(`Frame ${f.frame} · ${took}`);
}

// A frame fetched ahead shows at once; any other is fetched once and the
// picture shows those bytes.
async function showFrame(f) {
  if (f.generation <= shownGeneration) return;
  const held = store && store.take(f.key, f.frame);
  if (held) {
    if (shownUrl) URL.revokeObjectURL(shownUrl);
    shownUrl = null;
    return display(f, held.url);
  }
  const res = await fetch(`/api/frame?generation=${f.generation}`, { credentials: 'same-origin' });
  if (!res.ok || f.generation <= shownGeneration) return;
  const url = URL.createObjectURL(await res.blob());
  const loader = new Image();
  loader.onload = () => {
    if (f.generation <= shownGeneration) return URL.revokeObjectURL(url);
    if (store) store.shownElsewhere();
    if (shownUrl) URL.revokeObjectURL(shownUrl);
    shownUrl = url;
    display(f, url);
  };
  loader.onerror = () => URL.revokeObjectURL(url);
  loader.src = url;
}

function listPresets(files) {
  const list = document.getElementById('preset-list');
  list.replaceChildren();
  for (const f of files.filter((x) => x.kind === 'preset')) {
    const o = document.createElement('option');
    o.value = f.name;
    const bundled = f.name.startsWith('bundled/');
    o.textContent = bundled ? `${f.name.slice(8).replace(/\.json$/, '')} (bundled)` : f.name;
    list.append(o);
  }
  document.getElementById('preset-load').disabled = list.options.length === 0;
}

function listFootage(names) {
  const field = document.getElementById('add-footage');
  field.replaceChildren(...names.map((n) => {
    const o = document.createElement('option');
    o.value = n;
    o.textContent = n;
    return o;
  }));
  document.getElementById('add-footage-layer').disabled = names.length === 0;
}

function filesMessage(text, isError = false) {
  const m = document.getElementById('files-message');
  m.textContent = text;
  m.classList.toggle('error', isError);
}

function setUpFiles(composition) {
  const result = document.getElementById('save-result');
  const saved = (data) => {
    // A fresh layout: the file's own would not have read back as the composition.
    const note = (data.freshLayout ? ' in a fresh layout' : '') +
      (data.kept ? ` (the version it replaced is kept as ${data.kept})` : '');
    result.textContent = `saved ${data.file}${note}`;
    result.dataset.saved = data.file;
    status(`Saved ${data.file}${note}`);
  };
  disk = setUpDiskNotice(composition.file, saved);
  document.getElementById('save').addEventListener('click', async () => {
    const { ok, status: code, data } = await postJson('/api/save');
    if (ok) {
      disk.hide();
      return saved(data);
    }
    result.textContent = data.error;
    result.dataset.saved = '';
    status(data.error, true);
    if (code === 409) disk.refused(data.error);
  });
  document.getElementById('preset-load').addEventListener('click', async () => {
    const name = document.getElementById('preset-list').value;
    const { ok, data } = await change('/api/preset/load', { name });
    if (!ok) return filesMessage(data.error, true);
    filesMessage(`loaded ${name}`);
    applyState(data);
  });
  document.getElementById('add-footage-layer').addEventListener('click', async () => {
    const name = document.getElementById('add-footage').value;
    const { ok, data } = await change('/api/footage/add', { name });
    markStale();
    if (!ok) return filesMessage(data.error, true);
    filesMessage(`added ${name} as a layer`);
    applyState(data);
  });
  document.getElementById('preset-save').addEventListener('click', async () => {
    const name = document.getElementById('preset-name').value.trim();
    const { ok, data } = await postJson('/api/preset/save', { name });
    if (!ok) return filesMessage(data.error, true);
    filesMessage(`saved ${data.file}`);
    listPresets(data.files);
  });
  // Shown at the composition's size whatever the resolution, as a host's viewer does.
  preview.style.width = `${composition.width}px`;
  document.getElementById('composition-name').textContent =
    `${composition.file} · ${composition.width} × ${composition.height}`;
}

function setUpView(view) {
  const res = document.getElementById('resolution');
  const mode = document.getElementById('background-mode');
  const color = document.getElementById('background-color');
  res.value = view.resolution;
  resolution = view.resolution;
  const send = () => {
    const flat = mode.value === 'color';
    color.hidden = !flat;
    stage.classList.toggle('checker', !flat);
    showBlendHint();
    app.setView({ resolution: res.value, background: flat ? color.value : null });
  };
  res.addEventListener('change', send);
  mode.addEventListener('change', send);
  color.addEventListener('input', send);
}

async function start() {
  const { ok, data } = await getJson('/api/state');
  if (!ok) return status(data.error, true);
  frameCount = data.composition.frameCount;
  store = frameStore(frameCount);
  const controls = document.getElementById('controls');
  buildControls(controls, data.controls, data.layers, app);
  const describe = document.getElementById('show-descriptions');
  describe.addEventListener('change', () => controls.classList.toggle('with-descriptions', describe.checked));
  timeline = setUpTimeline(app, data.composition);
  layers = setUpLayers(app);
  setUpOrbit(app, stage, () => {
    const chosen = lastLayers.find((l) => l.name === layers.selected());
    return chosen && chosen.type === 'camera' ? chosen : lastLayers.find((l) => l.type === 'camera');
  });
  document.getElementById('undo').addEventListener('click', () => app.undo());
  document.getElementById('redo').addEventListener('click', () => app.redo());
  setUpFiles(data.composition);
  setUpView(data.view);
  setUpShot(data.composition, data.shot);
  listPresets(data.files);
  listFootage(data.footage);
  applyState(data);
  disk.changed(data.disk);

  const events = new EventSource('/api/events');
  events.addEventListener('frame', (e) => showFrame(JSON.parse(e.data)));
  events.addEventListener('failure', (e) => {
    const f = JSON.parse(e.data);
    shownRequest = Math.max(shownRequest, f.request);
    markStale();
    status(`Render failed: ${f.message}`, true);
  });
  events.addEventListener('shot', (e) => showShot(JSON.parse(e.data)));
  events.addEventListener('disk', (e) => disk.changed(JSON.parse(e.data).change));
  events.addEventListener('cache', (e) => {
    const c = JSON.parse(e.data);
    timeline.showCache(c.ready);
    store.update(c.key, c.ready);
  });
  events.addEventListener('open', async () => {
    // Frames finished, and frames cached, before the stream opened.
    const { ok: fine, data: now } = await getJson('/api/state');
    if (!fine) return;
    if (now.lastFrame) showFrame(now.lastFrame);
    disk.changed(now.disk);
    timeline.showCache(now.cache);
    store.update(now.cacheKey, now.cache);
  });
  status('Ready');
}

start();
