// Rendering the shot from the page: the range, the output pattern and the jobs
// go to `voxtera render`; its frames come back as they are written.
import { postJson } from './api.js';

let videoOutput = false;  // a video is one file holding every frame
const isVideo = (name) => /\.(mp4|mov|webm|mkv|m4v|avi)$/i.test(name);

const listeners = [];
// `fn` hears every status of the shot.
export function onShot(fn) { listeners.push(fn); }

const kinds = (name) => {
  const m = /\.([a-z0-9]+)$/i.exec(name);
  const ext = m ? m[1].toLowerCase() : '';
  return { video: ext === 'mp4' || ext === 'webm', mp4: ext === 'mp4', png: ext === 'png', mov: ext === 'mov' };
};

// The output's quality fields: only those its format takes show and are sent.
function showQuality(output) {
  const k = kinds(output);
  for (const el of document.querySelectorAll('#quality [data-for]')) el.hidden = !k[el.dataset.for];
}

// The request the fields describe.
export function shotRequest() {
  const output = document.getElementById('shot-output').value.trim();
  const body = { output, jobs: Number(document.getElementById('shot-jobs').value) || 1 };
  const frames = document.getElementById('shot-frames').value.trim() || workFrames();
  if (frames) body.frames = frames;
  const k = kinds(output);
  if (k.video) body.crf = Number(document.getElementById('quality-crf').value);
  if (k.mp4) body.preset = document.getElementById('quality-preset').value;
  if (k.png) body.pngCompression = Number(document.getElementById('quality-png').value);
  return body;
}

// Starts a shot; the refusal's message, or '' once it runs.
export async function startShot(body) {
  const { ok, data } = await postJson('/api/shot', body);
  if (!ok) {
    // The last render's result is not this one's.
    showShot({ state: 'idle', total: 0, written: [], messages: [], progress: '' });
    return data.error;
  }
  videoOutput = isVideo(body.output);
  startedAt = performance.now();
  showShot(data);
  return '';
}

let startedAt = 0;
let workFrames = () => '';
// A render without frames of its own takes the work area's.
export function useWorkArea(frames) { workFrames = frames; }

export function setUpShot(composition, initial) {
  const output = document.getElementById('shot-output');
  const render = document.getElementById('render');
  const cancel = document.getElementById('cancel-render');
  const message = document.getElementById('shot-message');
  const stem = composition.file.replace(/\.json$/, '');
  output.value = `out/${stem}_####.png`;

  const say = (text, isError) => {
    message.textContent = text;
    message.classList.toggle('error', !!isError);
  };
  render.addEventListener('click', async () => {
    say('');
    const refused = await startShot(shotRequest());
    if (refused) say(refused, true);
  });
  output.addEventListener('input', () => showQuality(output.value));
  showQuality(output.value);
  cancel.addEventListener('click', async () => {
    const { ok, data } = await postJson('/api/shot/cancel');
    if (!ok) say(data.error, true);
  });
  if (initial) {
    videoOutput = initial.written.some(isVideo);
    showShot(initial);
  }
}

export function showShot(status) {
  const state = document.getElementById('shot-state');
  const progress = document.getElementById('shot-progress');
  const list = document.getElementById('shot-written');
  const render = document.getElementById('render');
  const cancel = document.getElementById('cancel-render');
  const message = document.getElementById('shot-message');
  const running = status.state === 'running';
  render.disabled = running;
  cancel.disabled = !running;
  state.dataset.state = status.state;
  // "frame 7 of 25" while a video is being written; all of them once it is.
  const reported = /^frame (\d+) of/.exec(status.progress || '');
  const done = !videoOutput ? status.written.length
    : status.state === 'done' ? status.total : reported ? Number(reported[1]) - 1 : 0;
  progress.max = Math.max(1, status.total);
  progress.value = done;
  const words = { idle: '', running: 'rendering', done: 'done', failed: 'failed', cancelled: 'cancelled' };
  // `voxtera render` names a video "out/shot.mp4 (25 frames)".
  const into = videoOutput && status.written.length ? ` to ${status.written[0].replace(/ \(\d+ frames?\)$/, '')}` : '';
  state.textContent = status.state === 'idle' ? '' : `${words[status.state]}: ${done} of ${status.total} frames written${into}` +
    (running && status.progress ? ` (${status.progress})` : '');
  list.replaceChildren(...status.written.map((name) => {
    const li = document.createElement('li');
    li.textContent = name;
    return li;
  }));
  if (status.state === 'idle') message.textContent = '';
  // Time left from the pace so far.
  const eta = document.getElementById('shot-eta');
  const elapsed = (performance.now() - startedAt) / 1000;
  eta.textContent = running && done > 0 && startedAt
    ? `${Math.ceil((elapsed / done) * (status.total - done))} s left` : '';
  for (const fn of listeners) fn(status);
  if (status.messages.length) {
    message.textContent = status.messages.join('\n');
    message.classList.toggle('error', status.state === 'failed');
  }
}
