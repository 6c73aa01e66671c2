// What the preview is: whether the chosen resolution renders as the final
// render does, and what blur the depth of field values give (the server's
// figures, by the plug-in's own formula).

const fixed = (x) => String(+Number(x).toFixed(2));

export function showResolutionNote(resolution) {
  const note = document.getElementById('resolution-note');
  note.dataset.resolution = resolution;
  note.textContent = resolution === 'full'
    ? 'Full renders as the final render does.'
    : `${resolution[0].toUpperCase()}${resolution.slice(1)} renders as a host's downsampled preview does: ` +
      'the plug-in samples fewer elements and blurs by another amount, by its design, so the look differs ' +
      'from the final render. Full equals the final render.';
}

export function showDofHint(dof) {
  const hint = document.getElementById('dof-hint');
  const anchor = document.querySelector('[data-field="depthOfField"]');
  if (anchor && hint.previousElementSibling !== anchor) anchor.after(hint);
  if (!dof) return;
  hint.dataset.state = dof.state;
  const by = dof.camera === 'effect' ? 'the effect\'s camera' : `the camera layer "${dof.camera}"`;
  const lead = dof.state === 'off' ? 'Depth Of Field is off: nothing is blurred. Turned on, '
    : dof.state === 'motionBlur' ? 'Motion blur applies, and a motion-blurred frame is never depth-blurred. Without it, '
      : '';
  const radius = (d) => (d.sharp ? 'sharp' : `${fixed(d.radius)} px${d.capped ? ' (the most)' : ''}`);
  const rows = dof.depths.map((d) => `${fixed(d.distance)}: ${radius(d)}`).join(' · ');
  hint.textContent = `${lead}${lead ? 'b' : 'B'}lur by ${by} (focus ${fixed(dof.focalDistance)}, aperture ` +
    `${fixed(dof.aperture)}), by distance from the camera — ${rows}; what it looks at, ${fixed(dof.subject.distance)} away: ` +
    `${radius(dof.subject)}. Radii under 0.5 px barely show.`;
  hint.dataset.subjectRadius = String(dof.subject.radius);
}
