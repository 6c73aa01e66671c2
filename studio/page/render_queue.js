// A queue of outputs rendered one after another, as a host's render queue: each
// entry keeps the frames, output and quality it was added with; the next
// starts when the one before is done, and a failure stops the queue.
import { shotRequest, startShot, onShot } from './shot.js';

export function setUpRenderQueue() {
  const list = document.getElementById('render-queue');
  const run = document.getElementById('queue-run');
  const entries = [];  // { body, state, li }
  let running = null;  // the entry rendering

  const show = (e) => {
    e.li.dataset.state = e.state;
    const q = [e.body.crf !== undefined ? `CRF ${e.body.crf}` : '', e.body.preset ?? '',
      e.body.pngCompression !== undefined ? `PNG ${e.body.pngCompression}` : ''].filter(Boolean).join(', ');
    e.li.textContent = `${e.body.output}${e.body.frames ? ` · frames ${e.body.frames}` : ''}${q ? ` · ${q}` : ''} — ${e.state}`;
  };
  const idle = () => { run.disabled = running !== null || !entries.some((e) => e.state === 'waiting'); };

  async function next() {
    const e = entries.find((x) => x.state === 'waiting');
    if (!e) return idle();
    running = e;
    e.state = 'rendering';
    show(e);
    idle();
    const refused = await startShot(e.body);
    if (!refused) return;
    e.state = `refused: ${refused}`;
    show(e);
    running = null;
    idle();
  }

  onShot((status) => {
    if (!running || status.state === 'running' || status.state === 'idle') return;
    running.state = status.state;
    show(running);
    running = null;
    if (status.state === 'done') next();
    else idle();
  });

  document.getElementById('queue-add').addEventListener('click', () => {
    const e = { body: shotRequest(), state: 'waiting', li: document.createElement('li') };
    entries.push(e);
    list.append(e.li);
    show(e);
    idle();
  });
  run.addEventListener('click', () => { if (!running) next(); });
  document.getElementById('queue-clear').addEventListener('click', () => {
    for (let i = entries.length - 1; i >= 0; i--) {
      if (entries[i] === running) continue;
      entries[i].li.remove();
      entries.splice(i, 1);
    }
    idle();
  });
}
