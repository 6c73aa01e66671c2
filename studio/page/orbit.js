// Dragging in the preview orbits the composition's camera around its point of
// interest, the wheel dollies it in and out; the camera's position follows in
// its fields and, keyed, sets its key at the current time. The camera is the
// chosen layer when it is one, else the first camera; without one the page
// offers to add a camera.
import { latestOnly } from './api.js';

const kRadiansPerPixel = 0.005;

function orbited([px, py, pz], [cx, cy, cz], dx, dy, scale) {
  const v = [px - cx, py - cy, pz - cz];
  const r = Math.hypot(...v) * scale;
  if (!(r > 1e-6)) return null;
  let yaw = Math.atan2(v[0], v[2]);
  let pitch = Math.asin(Math.max(-1, Math.min(1, v[1] / Math.hypot(...v))));
  yaw -= dx * kRadiansPerPixel;
  pitch = Math.max(-1.5, Math.min(1.5, pitch + dy * kRadiansPerPixel));
  const round = (x) => Math.round(x * 1000) / 1000;
  return [round(cx + r * Math.cos(pitch) * Math.sin(yaw)), round(cy + r * Math.sin(pitch)),
    round(cz + r * Math.cos(pitch) * Math.cos(yaw))];
}

export function setUpOrbit(app, stage, camera, noCamera = () => {}) {
  const send = latestOnly((c) => app.setLayerProperty(c.layer, 'position', c.position.join(', ')),
    () => app.waitForFrame(250), (busy) => app.dragging(busy));
  let drag = null;

  const start = () => {
    const cam = camera();
    if (!cam) return null;
    return { layer: cam.name, position: cam.values.position, poi: cam.values.pointOfInterest };
  };
  stage.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    drag = start();
    if (!drag) return noCamera();
    drag.x = e.clientX;
    drag.y = e.clientY;
    drag.from = drag.position;
    stage.setPointerCapture(e.pointerId);
    e.preventDefault();  // no picture drag; the shortcuts are the page's again
    if (document.activeElement) document.activeElement.blur();
  });
  stage.addEventListener('pointermove', (e) => {
    if (!drag) return;
    const p = orbited(drag.from, drag.poi, e.clientX - drag.x, e.clientY - drag.y, 1);
    if (p) send({ layer: drag.layer, position: p });
  });
  const end = () => { drag = null; };
  stage.addEventListener('pointerup', end);
  stage.addEventListener('pointercancel', end);
  stage.addEventListener('wheel', (e) => {
    const cam = start();
    if (!cam) return;
    e.preventDefault();
    const p = orbited(cam.position, cam.poi, 0, 0, Math.exp(e.deltaY * 0.001));
    if (p) send({ layer: cam.layer, position: p });
  }, { passive: false });
}
