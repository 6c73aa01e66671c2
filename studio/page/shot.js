// Rendering the shot from the page: the range, the output pattern and the jobs
// go to `voxtera render`; its frames come back as they are written.
import { postJson } from './api.js';

let videoOutput = false;  // a video is one file holding every frame
const isVideo = (name) => /\.(mp4|mov|webm|mkv|m4v|avi)$/i.test(name);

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
    if (!ok) {
      // The last render's result is not this one's.
      showShot({ state: 'idle', total: 0, written: [], messages: [], progress: '' });
      return say(data.error, true);
    }
    videoOutput = isVideo(body.output);
    showShot(data);
  });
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
  if (status.messages.length) {
    message.textContent = status.messages.join('\n');
    message.classList.toggle('error', status.state === 'failed');
  }
}
