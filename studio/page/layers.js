// The composition's layers, top to bottom, as the shot library composites them:
// each footage layer's visibility, blending, opacity, in and out points and
// place in the stack; choosing a layer shows its animatable properties (a
// camera's position, zoom..., a light's colour, intensity...), keyed like the
// effect's controls.

const labels = {
  position: 'Position', pointOfInterest: 'Point of interest', orientation: 'Orientation', rotation: 'Rotation',
  zoom: 'Zoom', focusDistance: 'Focus distance', aperture: 'Aperture', color: 'Colour', intensity: 'Intensity',
  coneAngle: 'Cone angle', opacity: 'Opacity',
};
const kinds = { footage: 'Footage', camera: 'Camera', light: 'Light' };
const movements = [['linear', 'Linear'], ['ease', 'Ease'], ['easeIn', 'Ease in'], ['easeOut', 'Ease out'],
  ['hold', 'Hold'], ['custom', 'Custom']];

function make(tag, attrs = {}, text) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
  if (text !== undefined) el.textContent = text;
  return el;
}

const shown = (v) => String(+Number(v).toFixed(3));

export function setUpLayers(app) {
  const list = document.getElementById('layers');
  const properties = document.getElementById('layer-properties');
  let selected = null;
  let last = [];
  let built = '';  // which layers and properties the editor was built for
  let rows = '';   // what the list's rows show

  function row(layer) {
    const li = make('li', { 'data-layer': layer.name, 'data-kind': layer.type, role: 'option',
      'aria-selected': String(layer.name === selected), tabindex: '0' });
    const name = make('span', { class: 'layer-name' }, layer.name);
    const kind = make('span', { class: 'layer-kind' }, kinds[layer.type] + (layer.effect ? ' · effect' : ''));
    li.append(name, kind);
    if (layer.type === 'footage') {
      const visible = make('input', { type: 'checkbox', class: 'layer-visible', 'aria-label': `${layer.name} visible` });
      visible.checked = layer.visible;
      visible.addEventListener('change', () => app.setLayerMember(layer.name, 'visible', String(visible.checked)));
      const blending = make('select', { class: 'layer-blending', 'aria-label': `${layer.name} blending mode` });
      for (const [v, t] of [['normal', 'Normal'], ['add', 'Add'], ['screen', 'Screen'], ['multiply', 'Multiply']])
        blending.append(make('option', { value: v }, t));
      blending.value = layer.blendingMode;
      blending.addEventListener('change', () => app.setLayerMember(layer.name, 'blendingMode', blending.value));
      const opacity = make('input', { type: 'text', class: 'layer-opacity', inputmode: 'decimal',
        'aria-label': `${layer.name} opacity (0 to 100)` });
      opacity.value = shown(layer.values.opacity);
      opacity.addEventListener('change', () => app.setLayerProperty(layer.name, 'opacity', opacity.value));
      const inOut = ['inPoint', 'outPoint'].map((m) => {
        const box = make('input', { type: 'text', class: `layer-${m}`, inputmode: 'decimal', placeholder: m === 'inPoint' ? 'in' : 'out',
          'aria-label': `${layer.name} ${m === 'inPoint' ? 'in point' : 'out point'} (frame)` });
        box.value = layer[m] === null ? '' : shown(layer[m]);
        box.addEventListener('change', () => app.setLayerMember(layer.name, m, box.value.trim() || null));
        return box;
      });
      li.append(visible, blending, opacity, ...inOut);
    }
    for (const [step, text] of [[-1, '▲'], [1, '▼']]) {
      const b = make('button', { type: 'button', class: step < 0 ? 'layer-up' : 'layer-down',
        'aria-label': `${layer.name} ${step < 0 ? 'up' : 'down'}` }, text);
      b.addEventListener('click', (e) => {
        e.stopPropagation();
        app.moveLayer(layer.name, step);
      });
      li.append(b);
    }
    li.addEventListener('click', (e) => {
      if (e.target.closest('input, select, button')) return;
      select(layer.name);
    });
    li.addEventListener('keydown', (e) => { if (e.key === 'Enter' && e.target === li) select(layer.name); });
    return li;
  }

  function propertyEditor(layer, name, value) {
    const root = make('div', { class: 'property', 'data-layer': layer.name, 'data-property': name });
    root.append(make('label', {}, labels[name] ?? name));
    const parts = Array.isArray(value) ? value : [value];
    const inputs = parts.map((_, i) => {
      const input = make('input', { type: 'text', inputmode: 'decimal', 'data-component': String(i),
        'aria-label': `${layer.name} ${labels[name] ?? name}${parts.length > 1 ? ` ${'XYZ'[i]}` : ''}` });
      input.addEventListener('change', () => {
        const now = inputs.map((x) => x.value.trim());
        app.setLayerProperty(layer.name, name, now.join(', '));
      });
      input.addEventListener('keydown', (e) => { if (e.key === 'Enter') input.blur(); });
      return input;
    });
    const box = make('div', { class: 'inputs' });
    box.append(...inputs);
    const key = make('button', { type: 'button', class: 'key', 'aria-label': `Key ${layer.name} ${name}` }, '◇');
    key.addEventListener('click', () => app.toggleLayerKey(layer.name, name));
    const ease = make('select', { class: 'ease', 'aria-label': `${layer.name} ${name}: movement at this key`, hidden: '' });
    for (const [v, t] of movements) ease.append(make('option', { value: v }, t));
    ease.querySelector('[value=custom]').disabled = true;
    ease.addEventListener('change', () => app.setLayerKeyMovement(layer.name, name, ease.value));
    box.append(ease);
    root.append(box, key, make('div', { class: 'error', role: 'alert' }));
    return root;
  }

  function showProperties() {
    const layer = last.find((l) => l.name === selected);
    const shape = layer ? `${layer.name}:${layer.properties.join(',')}` : '';
    if (shape !== built) {
      built = shape;
      properties.replaceChildren();
      if (layer) {
        properties.append(make('h3', {}, `${layer.name} (${kinds[layer.type].toLowerCase()})`));
        for (const name of layer.properties) properties.append(propertyEditor(layer, name, layer.values[name]));
      }
    }
    if (!layer) return;
    for (const [name, value] of Object.entries(layer.values)) {
      const el = properties.querySelector(`[data-property="${name}"]`);
      const parts = Array.isArray(value) ? value : [value];
      el.querySelectorAll('input[data-component]').forEach((input, i) => {
        const text = shown(parts[i]);
        if (document.activeElement !== input && !input.classList.contains('refused') && input.value !== text) input.value = text;
      });
      const a = layer.animation[name];
      const state = `${!!a}:${!!(a && a.here)}:${a && a.movement}`;
      if (el.dataset.shown === state) continue;
      el.dataset.shown = state;
      el.dataset.animated = a ? 'true' : 'false';
      el.dataset.keyHere = a && a.here ? 'true' : 'false';
      el.querySelector('.key').textContent = a && a.here ? '◆' : '◇';
      const ease = el.querySelector('select.ease');
      ease.hidden = !(a && a.here);
      if (a && a.here) ease.value = a.movement;
    }
  }

  function select(name) {
    selected = name;
    rows = '';
    for (const li of list.children) li.setAttribute('aria-selected', String(li.dataset.layer === name));
    showProperties();
  }

  return {
    show(layers) {
      last = layers;
      if (!layers.some((l) => l.name === selected)) {
        const first = layers.find((l) => l.type !== 'footage') ?? layers[0];
        selected = first ? first.name : null;
      }
      // A number being typed in the list is not pulled from under the cursor.
      const typing = list.contains(document.activeElement) && document.activeElement.type === 'text';
      const shape = JSON.stringify(layers.map((l) => [l.name, l.type, l.effect, l.visible, l.blendingMode, l.values.opacity,
        l.inPoint, l.outPoint, l.name === selected]));
      if (!typing && shape !== rows) {
        rows = shape;
        list.replaceChildren(...layers.map(row));
      }
      showProperties();
    },
    refused(layer, property, message) {
      const el = properties.querySelector(`[data-layer="${layer}"][data-property="${property}"] .error`);
      if (el) el.textContent = message;
      properties.querySelectorAll(`[data-layer="${layer}"][data-property="${property}"] input`)
        .forEach((i) => i.classList.toggle('refused', !!message));
    },
    selected: () => selected,
  };
}
