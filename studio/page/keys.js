// Keys worked in time. A key marker (under a control, a layer's property, or on
// the time line, where one marker stands for every key at its frame) is chosen
// by a click, added to with Shift, or boxed by dragging over the key tracks;
// dragging chosen keys moves them in whole frames; Delete removes them, Ctrl+C
// and Ctrl+V copy them and paste them at the current time, and the menu on a
// key (right click) sets how the value moves there.

const movements = [['linear', 'Linear'], ['ease', 'Ease'], ['easeIn', 'Ease in'], ['easeOut', 'Ease out'], ['hold', 'Hold']];

const idOf = (k) => `${k.layer}\u0000${k.member}\u0000${k.frame}`;

export function setUpKeys(app, frameCount) {
  const chosen = new Map();  // id -> {layer, member, frame}
  let justDragged = false;
  const span = Math.max(1, frameCount - 1);
  const menu = document.getElementById('key-menu');
  const box = document.getElementById('key-box');

  function placesOf(marker) {
    const frame = Number(marker.dataset.key ?? marker.dataset.frame);
    if (marker.closest('#time-keys')) return app.keysAt(frame);
    const track = marker.closest('[data-key-member]');
    return track ? [{ layer: track.dataset.keyLayer, member: track.dataset.keyMember, frame }] : [];
  }
  const isChosen = (marker) => {
    const places = placesOf(marker);
    return places.length > 0 && places.every((p) => chosen.has(idOf(p)));
  };
  function paint() {
    for (const m of document.querySelectorAll('.key-marker')) {
      const on = isChosen(m);
      m.classList.toggle('chosen', on);
      m.setAttribute('aria-selected', String(on));
    }
    document.body.dataset.keysChosen = String(chosen.size);
  }
  function choose(places, add) {
    if (!add) chosen.clear();
    for (const p of places) chosen.set(idOf(p), p);
  }
  function toggle(places) {
    const all = places.every((p) => chosen.has(idOf(p)));
    for (const p of places) (all ? chosen.delete(idOf(p)) : chosen.set(idOf(p), p));
  }

  // Only keys that still exist stay chosen.
  function prune() {
    const live = new Set();
    for (const m of document.querySelectorAll('.control-keys .key-marker, #time-keys .key-marker'))
      for (const p of placesOf(m)) live.add(idOf(p));
    for (const [id] of chosen) if (!live.has(id)) chosen.delete(id);
    paint();
  }

  function drag(e, marker) {
    const track = marker.parentElement.getBoundingClientRect();
    const perFrame = track.width / span;
    const x0 = e.clientX;
    const moving = [...document.querySelectorAll('.key-marker')].filter(isChosen);
    for (const m of moving) m.dataset.key = m.dataset.key ?? m.dataset.frame;
    let by = 0;
    const move = (m) => {
      by = Math.round((m.clientX - x0) / (perFrame || 1));
      for (const k of moving) {
        const f = Number(k.dataset.key) + by;
        k.dataset.frame = String(f);
        k.style.left = `${(100 * f) / span}%`;
      }
    };
    const up = async () => {
      document.removeEventListener('pointermove', move);
      document.removeEventListener('pointerup', up);
      const from = moving.map((k) => k.dataset.key);
      for (const k of moving) delete k.dataset.key;
      if (by === 0) return;
      justDragged = true;
      setTimeout(() => { justDragged = false; }, 0);
      const keys = [...chosen.values()];
      chosen.clear();
      for (const k of keys) chosen.set(idOf({ ...k, frame: k.frame + by }), { ...k, frame: k.frame + by });
      if (await app.moveKeys(keys, by)) return;
      moving.forEach((k, i) => {  // refused: the keys stay where they were
        k.dataset.frame = from[i];
        k.style.left = `${(100 * Number(from[i])) / span}%`;
      });
      prune();
    };
    document.addEventListener('pointermove', move);
    document.addEventListener('pointerup', up);
  }

  function boxSelect(e) {
    const x0 = e.clientX, y0 = e.clientY;
    const add = e.shiftKey;
    const rect = (m) => ({ left: Math.min(x0, m.clientX), right: Math.max(x0, m.clientX),
      top: Math.min(y0, m.clientY), bottom: Math.max(y0, m.clientY) });
    const move = (m) => {
      const r = rect(m);
      box.hidden = false;
      Object.assign(box.style, { left: `${r.left}px`, top: `${r.top}px`, width: `${r.right - r.left}px`,
        height: `${r.bottom - r.top}px` });
    };
    const up = (m) => {
      document.removeEventListener('pointermove', move);
      document.removeEventListener('pointerup', up);
      box.hidden = true;
      const r = rect(m);
      const inside = [...document.querySelectorAll('.control-keys .key-marker, #time-keys .key-marker')].filter((k) => {
        const b = k.getBoundingClientRect();
        return b.width > 0 && b.right >= r.left && b.left <= r.right && b.bottom >= r.top && b.top <= r.bottom;
      });
      if (!add) chosen.clear();
      for (const k of inside) choose(placesOf(k), true);
      paint();
    };
    document.addEventListener('pointermove', move);
    document.addEventListener('pointerup', up);
  }

  document.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    if (!menu.contains(e.target)) menu.hidden = true;
    const marker = e.target.closest('.control-keys .key-marker, #time-keys .key-marker');
    if (marker) {
      e.preventDefault();
      if (e.shiftKey) toggle(placesOf(marker));
      else if (!isChosen(marker)) choose(placesOf(marker), false);
      paint();
      if (isChosen(marker)) drag(e, marker);
      return;
    }
    if (e.target.closest('.control-keys, #time-keys')) {
      e.preventDefault();
      boxSelect(e);
    }
  });
  // A drag is not also a click that moves the time.
  document.addEventListener('click', (e) => {
    if (justDragged && e.target.closest('.key-marker')) e.stopPropagation();
  }, true);

  for (const [value, text] of movements) {
    const b = document.createElement('button');
    b.type = 'button';
    b.dataset.movement = value;
    b.textContent = text;
    menu.append(b);
  }
  const remove = document.createElement('button');
  remove.type = 'button';
  remove.className = 'delete-keys';
  remove.textContent = 'Delete';
  menu.append(remove);
  menu.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (!b) return;
    menu.hidden = true;
    const keys = [...chosen.values()];
    if (b === remove) return deleteChosen();
    app.easeKeys(keys, b.dataset.movement);
  });
  document.addEventListener('contextmenu', (e) => {
    const marker = e.target.closest('.control-keys .key-marker, #time-keys .key-marker');
    if (!marker) return;
    e.preventDefault();
    if (!isChosen(marker)) choose(placesOf(marker), e.shiftKey);
    paint();
    menu.hidden = false;
    menu.style.left = `${e.clientX}px`;
    menu.style.top = `${e.clientY}px`;
  });

  let copied = 0;
  async function deleteChosen() {
    const keys = [...chosen.values()];
    chosen.clear();
    paint();
    if (keys.length) await app.deleteKeys(keys);
  }
  document.addEventListener('keydown', async (e) => {
    // Text fields and menus keep their keys; the time slider has no use for these.
    const field = e.target.closest && e.target.closest('input, select, textarea');
    if (field && !['range', 'checkbox', 'button', 'color'].includes(field.type)) return;
    if ((e.key === 'Delete' || e.key === 'Backspace') && chosen.size) {
      e.preventDefault();
      return deleteChosen();
    }
    if (e.key === 'Escape') {
      chosen.clear();
      menu.hidden = true;
      return paint();
    }
    if (!(e.ctrlKey || e.metaKey)) return;
    if ((e.key === 'c' || e.key === 'C') && chosen.size) {
      e.preventDefault();
      copied = await app.copyKeys([...chosen.values()]);
    } else if ((e.key === 'v' || e.key === 'V') && copied) {
      e.preventDefault();
      await app.pasteKeys();
    }
  });

  return { shown: prune, chosen: () => [...chosen.values()] };
}
