// Frames the server holds rendered for the current values and view, fetched and
// decoded before they are needed: play and scrubbing over them swap a picture
// already decoded instead of waiting on a request and a decode. Frames of other
// values (another key) are dropped; the bytes are the server's, never re-encoded.

const kParallel = 2;          // fetches at once, beside the page's own requests
const kBudget = 128 << 20;    // decoded pixels kept
const kMaxFrames = 48;

// "0-11,14" -> [0, 1, ..., 11, 14]
export function readyList(ready) {
  const out = [];
  if (!ready) return out;
  for (const run of ready.split(',')) {
    const [a, b] = run.split('-').map(Number);
    for (let f = a; f <= (b ?? a); f++) out.push(f);
  }
  return out;
}

export function frameStore(frameCount) {
  let key = '';
  let ready = new Set();
  let current = 0;
  let pixels = 0;  // of one decoded frame, once known
  const held = new Map();  // frame -> { url, image, ready: Promise }
  let fetching = 0;
  let onScreen = null;  // the entry the preview shows: its URL stays valid

  const release = (h) => { if (h && h !== onScreen && h.url) URL.revokeObjectURL(h.url); };
  const showing = (h) => {
    const before = onScreen;
    onScreen = h;
    if (before && before !== h && !(held.get(before.frame) === before)) release(before);
  };

  const limit = () => Math.max(4, Math.min(kMaxFrames, pixels ? Math.floor(kBudget / (pixels * 4)) : 12));

  // The frames to hold: the next ones in play order first, then the ones before.
  function wanted() {
    const order = [];
    for (let step = 0; step < frameCount && order.length < limit(); step++) {
      const f = (current + step) % frameCount;
      if (ready.has(f)) order.push(f);
    }
    for (let step = 1; step < frameCount && order.length < limit(); step++) {
      const f = (current - step + frameCount) % frameCount;
      if (ready.has(f) && !order.includes(f)) order.push(f);
    }
    return order;
  }

  function drop(frame) {
    const h = held.get(frame);
    if (!h) return;
    held.delete(frame);
    release(h);
  }

  async function fetchOne(forKey, frame) {
    const entry = { frame, url: null, image: null, decoded: false };
    held.set(frame, entry);
    fetching += 1;
    try {
      const res = await fetch(`/api/cached?key=${encodeURIComponent(forKey)}&frame=${frame}`, { credentials: 'same-origin' });
      if (!res.ok || forKey !== key) throw new Error('gone');
      entry.url = URL.createObjectURL(await res.blob());
      const image = new Image();
      image.src = entry.url;
      await image.decode();
      if (forKey !== key || held.get(frame) !== entry) throw new Error('gone');
      pixels = image.naturalWidth * image.naturalHeight;
      entry.image = image;
      entry.decoded = true;
    } catch {
      if (held.get(frame) === entry) held.delete(frame);
      release(entry);
    } finally {
      fetching -= 1;
      fill();
    }
  }

  function fill() {
    const want = wanted();
    for (const f of [...held.keys()]) if (!want.includes(f)) drop(f);
    for (const f of want) {
      if (fetching >= kParallel) return;
      if (!held.has(f)) fetchOne(key, f);
    }
  }

  return {
    // The server's frames ready for `newKey`, and the frame looked at.
    update(newKey, newReady, frame) {
      if (newKey !== key) {
        for (const f of [...held.keys()]) drop(f);
        key = newKey;
      }
      ready = new Set(readyList(newReady));
      if (frame !== undefined) current = frame;
      fill();
    },
    at(frame) {
      current = frame;
      fill();
    },
    // The decoded picture of `frame` under `forKey`, or null; its URL stays
    // valid while the preview shows it.
    take(forKey, frame) {
      if (forKey !== key) return null;
      const h = held.get(frame);
      if (!h || !h.decoded) return null;
      showing(h);
      return h;
    },
    // The preview shows a picture of its own now.
    shownElsewhere() { showing(null); },
  };
}
