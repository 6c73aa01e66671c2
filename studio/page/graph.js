// The value graph of the chosen control (the last slider or layer property
// touched): its value at every frame of the shot, its keys with their eases
// (a square holds, a circle eases, a diamond is linear), the current time. A
// key drags in time (whole frames) and, on a single number, in value.
import { postJson, latestOnly } from './api.js';

const W = 600, H = 140, PAD = 10;
const NS = 'http://www.w3.org/2000/svg';

function svg(tag, attrs = {}) {
  const el = document.createElementNS(NS, tag);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
  return el;
}

export function setUpGraph(app, frameCount) {
  const graph = document.getElementById('graph');
  const title = document.getElementById('graph-name');
  const span = Math.max(1, frameCount - 1);
  let chosen = null;  // {layer, member, component, single, name}
  let shape = '';     // what the last drawing showed
  let last = null;    // {values, keys, lo, hi}
  let frame = 0;

  const x = (f) => PAD + ((W - 2 * PAD) * f) / span;
  const y = (v) => (last.hi === last.lo ? H / 2 : H - PAD - ((H - 2 * PAD) * (v - last.lo)) / (last.hi - last.lo));
  const valueAt = (py) => last.lo + ((H - PAD - py) / (H - 2 * PAD)) * (last.hi - last.lo);

  function draw() {
    graph.replaceChildren();
    if (!chosen || !last) return;
    graph.append(svg('line', { class: 'graph-now', x1: x(frame), x2: x(frame), y1: 0, y2: H }));
    graph.append(svg('polyline', { class: 'graph-curve', fill: 'none',
      points: last.values.map((v, f) => `${x(f).toFixed(1)},${y(v).toFixed(1)}`).join(' ') }));
    for (const k of last.keys) {
      const cx = x(k.frame), cy = y(last.values[Math.round(k.frame)] ?? last.values[0]);
      const shapeOf = { hold: 'rect', ease: 'circle', easeIn: 'circle', easeOut: 'circle' }[k.movement] ?? 'polygon';
      const attrs = { class: 'graph-key', 'data-frame': k.frame, 'data-movement': k.movement };
      const mark = shapeOf === 'rect' ? svg('rect', { ...attrs, x: cx - 4, y: cy - 4, width: 8, height: 8 })
        : shapeOf === 'circle' ? svg('circle', { ...attrs, cx, cy, r: 4.5 })
          : svg('polygon', { ...attrs, points: `${cx},${cy - 5} ${cx + 5},${cy} ${cx},${cy + 5} ${cx - 5},${cy}` });
      const tip = svg('title');
      tip.textContent = `Key at frame ${k.frame}: ${k.movement}`;
      mark.append(tip);
      mark.addEventListener('pointerdown', (e) => drag(e, k));
      graph.append(mark);
    }
  }

  const fetchCurve = latestOnly(async (c) => {
    const { ok, data } = await postJson('/api/curve', { layer: c.layer, member: c.member, component: c.component });
    if (c !== chosen) return;
    if (!ok) {
      last = null;
      title.textContent = `${c.name}: ${data.error}`;
      return draw();
    }
    const lo = Math.min(...data.values), hi = Math.max(...data.values);
    last = { values: data.values, keys: data.keys, lo: lo - (hi - lo) * 0.05, hi: hi + (hi - lo) * 0.05 };
    graph.dataset.keys = data.keys.map((k) => k.frame).join(',');
    draw();
  });

  function drag(e, key) {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    const box = graph.getBoundingClientRect();
    const scale = W / box.width;
    const x0 = e.clientX, y0 = e.clientY;
    const mark = e.target;
    const c = chosen;
    let by = 0, value = null;
    const move = (m) => {
      by = Math.round(((m.clientX - x0) * scale * span) / (W - 2 * PAD));
      const dy = (m.clientY - y0) * (H / box.height);
      value = c.single && Math.abs(dy) > 2 ? valueAt(y(last.values[Math.round(key.frame)]) + dy) : null;
      mark.setAttribute('transform', `translate(${(x(key.frame + by) - x(key.frame)).toFixed(1)} ${value === null ? 0 : dy.toFixed(1)})`);
    };
    const up = async () => {
      document.removeEventListener('pointermove', move);
      document.removeEventListener('pointerup', up);
      const at = key.frame + by;
      if (by !== 0 && !(await app.moveKeys([{ layer: c.layer, member: c.member, frame: key.frame }], by))) return draw();
      if (value === null) return;
      await app.setView({ frame: at });
      const text = String(+value.toFixed(3));
      if (c.layer) await app.setLayerProperty(c.layer, c.member, text);
      else await app.setValue(c.member, text, null);
    };
    document.addEventListener('pointermove', move);
    document.addEventListener('pointerup', up);
  }

  function choose(next) {
    if (chosen && next.layer === chosen.layer && next.member === chosen.member && next.component === chosen.component) return;
    chosen = next;
    shape = '';
    graph.dataset.control = next.layer ? `${next.layer}.${next.member}` : next.member;
    title.textContent = next.name;
    fetchCurve(chosen);
  }

  document.getElementById('panel').addEventListener('pointerdown', (e) => {
    const control = e.target.closest('.control[data-field]');
    if (control && control.querySelector('input[type=range]'))
      choose({ layer: '', member: control.dataset.field, component: 0, single: true,
        name: control.querySelector('label').textContent });
  }, true);
  document.getElementById('layer-properties').addEventListener('pointerdown', (e) => {
    const p = e.target.closest('.property[data-property]');
    if (!p) return;
    const input = e.target.closest('input[data-component]');
    const count = p.querySelectorAll('input[data-component]').length;
    const component = input ? Number(input.dataset.component) : 0;
    choose({ layer: p.dataset.layer, member: p.dataset.property, component, single: count === 1,
      name: `${p.dataset.layer} ${p.querySelector('label').textContent}${count > 1 ? ` ${'XYZ'[component]}` : ''}` });
  }, true);

  return {
    // After each state: drawn again when what it shows may have changed.
    shown(state) {
      frame = state.frame;
      if (!chosen) return;
      const holder = chosen.layer ? state.layerList.find((l) => l.name === chosen.layer) : state;
      if (!holder) return;
      const now = JSON.stringify([holder.animation[chosen.member] ?? null,
        chosen.layer ? holder.values[chosen.member] : state.values[chosen.member]]);
      if (now === shape) return draw();
      shape = now;
      fetchCurve(chosen);
    },
  };
}
