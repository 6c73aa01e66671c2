// The time line as a compositor reads it: the work area (the frames play and a
// render use; B and N set its start and end at the current time, its ends
// drag), frames or timecode at the composition's rate, and each footage
// layer's bar from its in to its out point, whose ends drag.

const pad = (n) => String(n).padStart(2, '0');

// Frame 37 at 24 fps: "00:00:01:13".
export function timecode(frame, rate) {
  const fps = Math.round(rate);
  const f = Math.round(frame);
  const s = Math.floor(f / fps);
  return `${pad(Math.floor(s / 3600))}:${pad(Math.floor(s / 60) % 60)}:${pad(s % 60)}:${pad(f % fps)}`;
}

// "00:00:01:13", "1:13" or "37" -> 37.
export function frameOf(text, rate) {
  const parts = text.trim().split(':').map(Number);
  if (parts.some((p) => !Number.isFinite(p))) return NaN;
  const fps = Math.round(rate);
  return parts.reduce((acc, p, i) => (i === parts.length - 1 ? acc * fps + p : acc * 60 + p), 0);
}

function make(tag, attrs = {}, text) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
  if (text !== undefined) el.textContent = text;
  return el;
}

// Drags `handle` along `track` in whole frames, telling `to` each frame.
function dragFrames(handle, track, count, to, done) {
  handle.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    handle.setPointerCapture(e.pointerId);
    const box = track.getBoundingClientRect();
    const at = (x) => Math.max(0, Math.min(count - 1, Math.round(((x - box.left) / box.width) * (count - 1))));
    const move = (m) => to(at(m.clientX));
    const up = (m) => {
      handle.removeEventListener('pointermove', move);
      handle.removeEventListener('pointerup', up);
      if (done) done(at(m.clientX));
    };
    handle.addEventListener('pointermove', move);
    handle.addEventListener('pointerup', up);
  });
}

export function setUpWorkArea(app, composition, currentFrame) {
  const count = composition.frameCount;
  const span = Math.max(1, count - 1);
  const area = document.getElementById('work-area');
  const track = area.parentElement;
  let range = [0, count - 1];
  const place = () => {
    area.dataset.in = String(range[0]);
    area.dataset.out = String(range[1]);
    area.style.left = `${(100 * range[0]) / span}%`;
    area.style.width = `${(100 * (range[1] - range[0])) / span}%`;
    area.title = `Work area: frames ${range[0]} to ${range[1]} (play and render use them; B and N set them)`;
  };
  const set = (a, b) => {
    range = [Math.min(a, b), Math.max(a, b)];
    place();
  };
  const [startHandle, endHandle] = ['in', 'out'].map((end) => {
    const h = make('span', { class: `work-${end}`, 'aria-label': `Work area ${end === 'in' ? 'start' : 'end'}` });
    area.append(h);
    return h;
  });
  dragFrames(startHandle, track, count, (f) => set(Math.min(f, range[1]), range[1]));
  dragFrames(endHandle, track, count, (f) => set(range[0], Math.max(f, range[0])));
  place();
  document.addEventListener('keydown', (e) => {
    const field = e.target.closest && e.target.closest('input, select, textarea');
    if ((field && field.type !== 'range') || e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.key === 'b' || e.key === 'B') set(Math.min(currentFrame(), range[1]), range[1]);
    if (e.key === 'n' || e.key === 'N') set(range[0], Math.max(currentFrame(), range[0]));
  });

  // Frames or timecode, as the user chooses.
  const format = document.getElementById('time-format');
  const number = document.getElementById('frame-number');
  const code = document.getElementById('timecode');
  const total = document.getElementById('frame-total');
  const showFormat = () => {
    const tc = format.value === 'timecode';
    number.hidden = tc;
    code.hidden = !tc;
    total.textContent = tc ? `of ${timecode(count, composition.frameRate)} (${composition.frameRate} fps)`
      : `of ${count} (${composition.frameRate} fps)`;
  };
  format.addEventListener('change', showFormat);
  code.addEventListener('change', () => {
    const f = frameOf(code.value, composition.frameRate);
    if (Number.isFinite(f)) app.setView({ frame: Math.max(0, Math.min(count - 1, f)) });
  });
  showFormat();

  // Zoomed, the time line scrolls, keeping the current time in view.
  const zoom = document.getElementById('timeline-zoom');
  zoom.addEventListener('change', () => {
    track.style.width = `${Number(zoom.value) * 100}%`;
    const scroller = track.parentElement;
    scroller.scrollLeft = (track.scrollWidth * currentFrame()) / span - scroller.clientWidth / 2;
  });

  const bars = document.getElementById('layer-bars');
  let shape = '';
  return {
    range: () => range,
    showTime(frame) {
      if (document.activeElement !== code) code.value = timecode(frame, composition.frameRate);
    },
    // "" when the work area is the whole shot, else its frames as a render takes them.
    frames: () => (range[0] === 0 && range[1] === count - 1 ? '' : `${range[0]}-${range[1]}`),
    showLayers(layers) {
      const footage = layers.filter((l) => l.type === 'footage');
      const now = JSON.stringify(footage.map((l) => [l.name, l.inPoint, l.outPoint]));
      if (now === shape) return;
      shape = now;
      bars.replaceChildren(...footage.map((l) => {
        const row = make('div', { class: 'layer-bar-row' });
        const lane = make('div', { class: 'layer-lane' });
        const bar = make('div', { class: 'layer-bar', 'data-layer': l.name });
        let from = l.inPoint === null ? 0 : Math.max(0, l.inPoint);
        let to = l.outPoint === null ? count : Math.min(count, l.outPoint);
        const paint = () => {
          bar.dataset.in = String(from);
          bar.dataset.out = String(to);
          bar.style.left = `${(100 * from) / span}%`;
          bar.style.width = `${(100 * Math.max(0, Math.min(to, count - 1) - from)) / span}%`;
        };
        paint();
        const [a, b] = ['in', 'out'].map((end) => {
          const h = make('span', { class: `bar-${end}`, 'aria-label': `${l.name} ${end} point` });
          bar.append(h);
          return h;
        });
        // The out point is the first frame no longer shown.
        dragFrames(a, lane, count, (f) => { from = Math.min(f, to - 1); paint(); },
          () => app.setLayerMember(l.name, 'inPoint', from === 0 && l.inPoint === null ? null : String(from)));
        dragFrames(b, lane, count, (f) => { to = Math.max(f + 1, from + 1); paint(); },
          () => app.setLayerMember(l.name, 'outPoint', to >= count && l.outPoint === null ? null : String(to)));
        lane.append(bar);
        row.append(make('span', { class: 'layer-bar-name' }, l.name), lane);
        return row;
      }));
    },
  };
}
