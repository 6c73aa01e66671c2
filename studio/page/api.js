// Requests to the studio's server. The token travels in the session cookie.

export async function getJson(path) {
  const res = await fetch(path, { credentials: 'same-origin' });
  return answer(res);
}

export async function postJson(path, body = {}) {
  const res = await fetch(path, {
    method: 'POST',
    credentials: 'same-origin',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  return answer(res);
}

async function answer(res) {
  let data = null;
  try {
    data = await res.json();
  } catch {
    data = { error: `${res.status} ${res.statusText}` };
  }
  return { ok: res.ok, status: res.status, data };
}

// Sends only the newest value while a request is in flight, so a drag never
// queues up stale states behind the one the user is looking at. `pace`, if
// given, is awaited before each send (also the first after a pause: a quick
// answer leaves nothing pending, and the next value would cut off the frame of
// the last); `busy`, if given, hears true while values are being sent or wait
// to be, then false.
export function latestOnly(send, pace, busy) {
  let running = false;
  let pending;
  let hasPending = false;
  async function pump() {
    running = true;
    if (busy) busy(true);
    while (hasPending) {
      try {
        if (pace) await pace();
        const value = pending;
        hasPending = false;
        await send(value);
      } catch (e) {
        console.error(e);
      }
    }
    running = false;
    if (busy) busy(false);
  }
  return (value) => {
    pending = value;
    hasPending = true;
    if (!running) pump();
  };
}
