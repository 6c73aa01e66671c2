// Benchmark (not a test): what the studio's undo history takes in memory on a
// large composition: one layer whose Rotation Z has KEYS keys (40,000 by
// default, a file of about 5 MB), then 200 edits from the page's requests (two
// controls in turn, so that none merge into one gesture). Prints the server's
// resident memory before and after, its peak, the steps undo still holds and
// how long the edits took.
// Usage: node bench/studio_history.mjs build/bin/voxtera [KEYS]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const voxtera = process.argv[2] || path.join(here, '../build/bin/voxtera');
const keys = Number(process.argv[3] || 40000);

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'voxtera-history-'));
fs.copyFileSync(path.join(here, '../tests/browser/fixture/rings.png'), path.join(dir, 'rings.png'));
const track = Array.from({ length: keys }, (_, i) => [i, Number(((i * 7.31) % 360).toFixed(3))]);
const file = path.join(dir, 'big.json');
fs.writeFileSync(file, JSON.stringify({
  composition: { width: 64, height: 48, frameRate: 24, duration: keys },
  layers: [{ name: 'Rings', type: 'footage', source: 'rings.png', effect: { rotationZ: { keys: track } } }],
}, null, 2));

const server = spawn(voxtera, ['studio', file, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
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

function call(pathName, body) {
  return new Promise((resolve, reject) => {
    const headers = { Host: `127.0.0.1:${port}`, Cookie: `voxtera_studio=${token}` };
    if (body) Object.assign(headers, { Origin: `http://127.0.0.1:${port}`, 'Content-Type': 'application/json' });
    const req = http.request({ host: '127.0.0.1', port, path: pathName, method: body ? 'POST' : 'GET', headers }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => (res.statusCode === 200 ? resolve(JSON.parse(text)) : reject(new Error(`${pathName}: ${text}`))));
    });
    req.on('error', reject);
    req.end(body ? JSON.stringify(body) : undefined);
  });
}

const memory = () => {
  const status = fs.readFileSync(`/proc/${server.pid}/status`, 'utf8');
  const kib = (name) => Number(status.match(new RegExp(`${name}:\\s+(\\d+)`))[1]);
  return { rss: kib('VmRSS') / 1024, peak: kib('VmHWM') / 1024 };
};

await call('/api/state');
const before = memory();
const t0 = performance.now();
for (let i = 0; i < 200; i++) {
  await call('/api/set', i % 2 ? { field: 'viewAngle', value: String(30 + (i % 40)) }
    : { field: 'pointSize', value: String(2 + (i % 7)) });
}
const took = performance.now() - t0;
const after = memory();
const { history } = await call('/api/state');
console.log(`${keys} keys (${(fs.statSync(file).size / 1e6).toFixed(1)} MB file): resident ${before.rss.toFixed(0)} MB before, ` +
  `${after.rss.toFixed(0)} MB after 200 edits, peak ${after.peak.toFixed(0)} MB; undo holds ${history.undo} steps ` +
  `(${history.dropped ?? 0} let go); the edits took ${(took / 200).toFixed(0)} ms each on average`);
stop();
fs.rmSync(dir, { recursive: true, force: true });
