// Benchmark (not a test): how long the studio's page waits for an answer while
// slow senders without a token hold connections open, each dripping a request
// line a byte every half second and connecting again whenever it is let go.
// For each count of senders, 40 complete requests as the page sends them
// (GET /api/state with the token cookie, a fresh connection each, one every
// 250 ms): the median, the 95th percentile and the longest wait.
// Usage: node bench/studio_slow_senders.mjs build/bin/voxtera [COUNTS]   e.g. 0,16,160,600
import { spawn } from 'node:child_process';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const voxtera = process.argv[2] || path.join(here, '../build/bin/voxtera');
const counts = (process.argv[3] || '0,16,160,600').split(',').map(Number);
const photo = path.join(here, '../examples/photo.png');

const server = spawn(voxtera, ['studio', photo, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const stop = () => { try { server.kill('SIGINT'); } catch {} };
process.on('exit', stop);
const { port, token } = await new Promise((resolve, reject) => {
  let out = '';
  server.stdout.on('data', (d) => {
    out += d;
    const m = out.match(/open http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+)/);
    if (m) resolve({ port: Number(m[1]), token: m[2] });
  });
  server.on('exit', (code) => reject(new Error(`voxtera studio exited ${code}`)));
});

function slowSenders(count) {
  const load = { sockets: new Set(), stopped: false, opened: 0, told: 0 };
  const open = () => {
    if (load.stopped) return;
    const socket = net.connect(port, '127.0.0.1');
    let reply = '';
    load.opened += 1;
    load.sockets.add(socket);
    socket.sent = 0;
    socket.on('data', (d) => { reply += d; });
    socket.on('error', () => {});
    socket.on('close', () => {
      load.sockets.delete(socket);
      if (reply.startsWith('HTTP/1.1 408 ')) load.told += 1;
      setTimeout(open, 10);
    });
  };
  for (let i = 0; i < count; i++) open();
  const line = 'GET /api/state HTTP/1.1\r\nX-Slow: ' + 'a'.repeat(200);
  const drip = setInterval(() => {
    for (const s of load.sockets) s.write(line[Math.min(s.sent++, line.length - 1)]);
  }, 500);
  load.stop = () => {
    load.stopped = true;
    clearInterval(drip);
    for (const s of load.sockets) s.destroy();
  };
  return load;
}

function pageRequest() {
  return new Promise((resolve) => {
    const t0 = performance.now();
    const req = http.request({ host: '127.0.0.1', port, path: '/api/state', agent: false,
      headers: { Host: `127.0.0.1:${port}`, Cookie: `voxtera_studio=${token}` } }, (res) => {
      res.resume();
      res.on('end', () => resolve({ ms: performance.now() - t0, status: res.statusCode }));
    });
    req.setTimeout(30000, () => req.destroy());
    req.on('error', () => resolve({ ms: performance.now() - t0, status: 'error' }));
    req.end();
  });
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
for (const count of counts) {
  const load = slowSenders(count);
  await pause(2000);
  const pending = [];
  for (let i = 0; i < 40; i++) {
    pending.push(pageRequest());
    await pause(250);
  }
  const results = await Promise.all(pending);
  load.stop();
  const ms = results.map((r) => r.ms).sort((a, b) => a - b);
  const failed = results.filter((r) => r.status !== 200).length;
  console.log(`${count} slow senders: page answered in median ${ms[19].toFixed(1)} ms, 95th ${ms[37].toFixed(1)} ms, ` +
    `longest ${ms[39].toFixed(1)} ms; ${failed} of 40 not answered 200; senders connected ${load.opened} times, ` +
    `${load.told} told 408`);
  await pause(1000);
}
stop();
