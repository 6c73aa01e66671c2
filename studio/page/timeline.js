// The time line: a frame slider with the key markers of every animated value
// and the cache bar under it, the frame number, previous/next key and play at
// the composition's rate. Play moves on only once the frame shown is the
// current one, so it runs as fast as the frames come, up to the rate; the
// server renders ahead while idle, and the page holds the frames it has ready
// fetched and decoded, so they show at once.
import { latestOnly } from './api.js';

function make(tag, attrs = {}) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
  return el;
}

// "0-11,14" -> [[0, 11], [14, 14]]
function runs(ready) {
  if (!ready) return [];
  return ready.split(',').map((r) => {
    const [a, b] = r.split('-').map(Number);
    return [a, b ?? a];
  });
}

export function setUpTimeline(app, composition) {
  const time = document.getElementById('time');
  const number = document.getElementById('frame-number');
  const play = document.getElementById('play');
  const total = document.getElementById('frame-total');
  const keys = document.getElementById('time-keys');
  const cache = document.getElementById('cache');
  const rate = document.getElementById('play-rate');
  const count = composition.frameCount;
  time.max = String(count - 1);
  number.max = String(count - 1);
  total.textContent = `of ${count} (${composition.frameRate} fps)`;
  document.getElementById('timeline').hidden = count < 2;
  const at = (f) => `${(100 * f) / Math.max(1, count - 1)}%`;
  let keyFrames = [];

  const go = latestOnly((frame) => app.setView({ frame }));
  const moveTo = (frame) => {
    const f = Math.max(0, Math.min(count - 1, Math.round(frame)));
    time.value = String(f);
    number.value = String(f);
    go(f);
  };
  time.addEventListener('input', () => moveTo(Number(time.value)));
  number.addEventListener('change', () => moveTo(Number(number.value)));

  const toKey = (direction) => {
    const now = Number(time.value);
    const next = direction > 0 ? keyFrames.find((f) => f > now + 1e-6)
      : [...keyFrames].reverse().find((f) => f < now - 1e-6);
    if (next !== undefined) moveTo(next);
  };
  document.getElementById('prev-key').addEventListener('click', () => toKey(-1));
  document.getElementById('next-key').addEventListener('click', () => toKey(1));

  let timer = null;  // the animation frame request while playing
  let shownTimes = [];  // when frames arrived while playing, for the achieved rate
  const stop = () => {
    cancelAnimationFrame(timer);
    timer = null;
    play.textContent = '▶';
    play.setAttribute('aria-label', 'Play');
    rate.textContent = '';
    delete rate.dataset.fps;
    app.setView({ playing: false });
  };
  // Paced by the page's own frames against the composition's clock: a frame
  // that comes a little late costs only its lateness, not a whole period.
  const start = () => {
    play.textContent = '❚❚';
    play.setAttribute('aria-label', 'Pause');
    shownTimes = [];
    app.setView({ playing: true });
    const period = 1000 / composition.frameRate;
    let due = performance.now();
    const tick = (now) => {
      timer = requestAnimationFrame(tick);
      if (now < due || !app.isFresh()) return;
      due = Math.max(due + period, now - period / 2);
      // Within the work area, from its start again after its end.
      const [from, to] = app.workRange ? app.workRange() : [0, count - 1];
      const at = Number(time.value);
      moveTo(at + 1 > to || at < from ? from : at + 1);
    };
    timer = requestAnimationFrame(tick);
  };
  const toggle = () => (timer ? stop() : start());
  play.addEventListener('click', toggle);

  // Shortcuts, except while typing in a field.
  document.addEventListener('keydown', (e) => {
    // Fields, menus, sliders and checkboxes keep their own keys.
    const typing = e.target.closest && e.target.closest('input, select, textarea');
    if ((e.ctrlKey || e.metaKey) && (e.key === 'z' || e.key === 'Z')) {
      if (typing && e.target.type === 'text') return;  // the field's own undo
      e.preventDefault();
      return e.shiftKey ? app.redo() : app.undo();
    }
    if ((e.ctrlKey || e.metaKey) && e.key === 'y') {
      e.preventDefault();
      return app.redo();
    }
    if (typing || e.ctrlKey || e.metaKey || e.altKey) return;
    const step = e.shiftKey ? 10 : 1;
    if (e.key === ' ') {
      e.preventDefault();
      toggle();
    } else if (e.key === 'ArrowRight') {
      e.preventDefault();
      moveTo(Number(time.value) + step);
    } else if (e.key === 'ArrowLeft') {
      e.preventDefault();
      moveTo(Number(time.value) - step);
    } else if (e.key === 'j' || e.key === 'J') {
      toKey(-1);
    } else if (e.key === 'k' || e.key === 'K') {
      toKey(1);
    }
  });

  return {
    show(frame) {
      if (document.activeElement !== number) number.value = String(frame);
      time.value = String(frame);
    },
    // One mark per frame holding any key.
    showKeys(frames) {
      const sorted = [...new Set(frames)].sort((a, b) => a - b);
      if (sorted.join(',') === keyFrames.join(',') && keys.childElementCount === sorted.length) return;
      keyFrames = sorted;
      keys.replaceChildren(...keyFrames.map((f) => {
        const m = make('button', { type: 'button', class: 'key-marker', 'data-frame': String(f),
          'aria-label': `Key at frame ${f}`, tabindex: '-1' });
        m.style.left = at(f);
        m.addEventListener('click', () => moveTo(f));
        return m;
      }));
    },
    showCache(ready) {
      if (cache.dataset.ready === ready) return;
      cache.dataset.ready = ready;
      cache.title = ready ? `Frames ready: ${ready}` : 'No frames ready yet';
      cache.replaceChildren(...runs(ready).map(([a, b]) => {
        const bar = make('span', { class: 'ready' });
        bar.style.left = at(a - 0.5 < 0 ? 0 : a - 0.5);
        bar.style.width = `${(100 * (b - a + 1)) / Math.max(1, count - 1)}%`;
        return bar;
      }));
    },
    frameShown() {
      if (!timer) return;
      const now = performance.now();
      shownTimes.push(now);
      shownTimes = shownTimes.filter((t) => now - t <= 2000);
      if (shownTimes.length < 3) return;
      const fps = (shownTimes.length - 1) / ((now - shownTimes[0]) / 1000);
      rate.dataset.fps = fps.toFixed(1);
      rate.textContent = `${fps.toFixed(1)} fps of ${composition.frameRate}`;
    },
  };
}
