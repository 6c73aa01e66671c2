// The time line: a frame slider, the frame number and play at the composition's
// rate. Play moves on only once the frame shown is the current one, so it runs
// as fast as the frames come, up to the rate; the server renders ahead meanwhile.
import { latestOnly } from './api.js';

export function setUpTimeline(app, composition) {
  const time = document.getElementById('time');
  const number = document.getElementById('frame-number');
  const play = document.getElementById('play');
  const total = document.getElementById('frame-total');
  const count = composition.frameCount;
  time.max = String(count - 1);
  number.max = String(count - 1);
  total.textContent = `of ${count} (${composition.frameRate} fps)`;
  document.getElementById('timeline').hidden = count < 2;

  const go = latestOnly((frame) => app.setView({ frame }));
  const moveTo = (frame) => {
    const f = Math.max(0, Math.min(count - 1, Math.round(frame)));
    time.value = String(f);
    number.value = String(f);
    go(f);
  };
  time.addEventListener('input', () => moveTo(Number(time.value)));
  number.addEventListener('change', () => moveTo(Number(number.value)));

  let timer = null;
  const stop = () => {
    clearInterval(timer);
    timer = null;
    play.textContent = '▶';
    play.setAttribute('aria-label', 'Play');
    app.setView({ playing: false });
  };
  play.addEventListener('click', () => {
    if (timer) return stop();
    play.textContent = '❚❚';
    play.setAttribute('aria-label', 'Pause');
    app.setView({ playing: true });
    timer = setInterval(() => {
      if (!app.isFresh()) return;
      moveTo((Number(time.value) + 1) % count);
    }, 1000 / composition.frameRate);
  });

  return {
    show(frame) {
      if (document.activeElement !== number) number.value = String(frame);
      time.value = String(frame);
    },
  };
}

export function showCameras(container, cameras) {
  container.replaceChildren();
  if (!cameras.length) return;
  const table = document.createElement('table');
  const head = table.insertRow();
  for (const h of ['Layer', 'Value', 'At this time']) {
    const th = document.createElement('th');
    th.textContent = h;
    head.append(th);
  }
  const text = (v) => (Array.isArray(v) ? v.map((x) => +x.toFixed(2)).join(', ') : String(+Number(v).toFixed(2)));
  for (const layer of cameras) {
    for (const [name, value] of Object.entries(layer.values)) {
      const row = table.insertRow();
      row.dataset.layer = layer.name;
      row.dataset.value = name;
      row.insertCell().textContent = `${layer.name} (${layer.type})`;
      row.insertCell().textContent = name;
      row.insertCell().textContent = text(value);
    }
  }
  container.append(table);
}
