// Rendering the shot from the page: the range, the output pattern and the jobs
// go to `voxtera render`; its frames come back as they are written.
import { postJson } from './api.js';

export function setUpShot(composition, initial) {
  const frames = document.getElementById('shot-frames');
  const output = document.getElementById('shot-output');
  const jobs = document.getElementById('shot-jobs');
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
    const body = { output: output.value.trim(), jobs: Number(jobs.value) || 1 };
    if (frames.value.trim()) body.frames = frames.value.trim();
    const { ok, data } = await postJson('/api/shot', body);
    if (!ok) return say(data.error, true);
    showShot(data);
  });
  cancel.addEventListener('click', async () => {
    const { ok, data } = await postJson('/api/shot/cancel');
    if (!ok) say(data.error, true);
  });
  if (initial) showShot(initial);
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
  const done = status.written.length;
  progress.max = Math.max(1, status.total);
  progress.value = done;
  const words = { idle: '', running: 'rendering', done: 'done', failed: 'failed', cancelled: 'cancelled' };
  state.textContent = status.state === 'idle' ? '' : `${words[status.state]}: ${done} of ${status.total} frames written` +
    (running && status.progress ? ` (${status.progress})` : '');
  list.replaceChildren(...status.written.map((name) => {
    const li = document.createElement('li');
    li.textContent = name;
    return li;
  }));
  if (status.messages.length) {
    message.textContent = status.messages.join('\n');
    message.classList.toggle('error', status.state === 'failed');
  }
}
