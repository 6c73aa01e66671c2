// Finding a control among the 166: by its label, its code name or its group;
// the controls the plug-in hides stay hidden. Dragging a slider's label scrubs
// its value.

export function setUpSearch(panel) {
  const box = document.getElementById('control-search');
  const apply = () => {
    const words = box.value.trim().toLowerCase().split(/\s+/).filter(Boolean);
    panel.classList.toggle('searching', words.length > 0);
    for (const control of panel.querySelectorAll('.control')) {
      const groups = [];
      for (let g = control.parentElement.closest('details.group'); g; g = g.parentElement.closest('details.group'))
        groups.push(g.dataset.group);
      const text = [control.querySelector('label').textContent, control.dataset.field, ...groups].join(' ').toLowerCase();
      control.classList.toggle('search-miss', !words.every((w) => text.includes(w)));
    }
    for (const group of panel.querySelectorAll('details.group')) {
      const found = group.querySelector('.control:not(.search-miss)');
      group.classList.toggle('search-miss', words.length > 0 && !found);
      if (words.length > 0 && found) group.open = true;
    }
  };
  box.addEventListener('input', apply);
  box.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      box.value = '';
      apply();
    }
  });

  // Scrubbing: a slider's range takes the value; its own input event sends it.
  panel.addEventListener('pointerdown', (e) => {
    const label = e.target.closest('.control > label');
    const range = label && label.parentElement.querySelector('input[type=range]');
    if (!range || e.button !== 0) return;
    e.preventDefault();
    const from = Number(range.value);
    const span = Number(range.max) - Number(range.min);
    const x0 = e.clientX;
    label.setPointerCapture(e.pointerId);
    const move = (m) => {
      const step = Number(range.step) || 1;
      const raw = from + ((m.clientX - x0) * span) / 300 * (m.shiftKey ? 0.1 : 1);
      const next = Math.max(Number(range.min), Math.min(Number(range.max), Math.round(raw / step) * step));
      if (Number(range.value) === next) return;
      range.value = String(next);
      range.dispatchEvent(new Event('input', { bubbles: true }));
    };
    const up = () => {
      label.removeEventListener('pointermove', move);
      label.removeEventListener('pointerup', up);
      label.removeEventListener('pointercancel', up);
    };
    label.addEventListener('pointermove', move);
    label.addEventListener('pointerup', up);
    label.addEventListener('pointercancel', up);
  });
}
