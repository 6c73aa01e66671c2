// The effect's controls as the plug-in registered them: in its order, in its
// groups (collapsible, nested), each with the input its kind takes. Which ones
// show is the plug-in's answer, sent by the server after each change.
import { postJson, latestOnly } from './api.js';

const elements = new Map();  // field -> { root, kind, control, inputs }
const groups = new Map();    // host index of a group start -> <details>

function formatNumber(value, decimals) {
  const d = Math.max(0, Math.min(6, decimals ?? 2));
  return Number(value).toFixed(d).replace(/\.?0+$/, (m) => (m.startsWith('.') ? '' : m)) || '0';
}

function hexOf(color) {
  const h = (n) => n.toString(16).padStart(2, '0');
  return `#${h(color.red)}${h(color.green)}${h(color.blue)}`;
}

function make(tag, attrs = {}, text) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
  if (text !== undefined) el.textContent = text;
  return el;
}

// The part of the slider's range the control takes; the text field still takes
// the whole valid range.
function sliderSpan(control) {
  return [Math.max(control.sliderMin, control.validMin), Math.min(control.sliderMax, control.validMax)];
}

function sliderInputs(control, send, drag) {
  const [min, max] = sliderSpan(control);
  const range = make('input', { type: 'range', min, max,
    step: control.decimals > 0 ? 10 ** -control.decimals : 1, 'aria-label': control.name });
  const text = make('input', { type: 'text', class: 'value-text', inputmode: 'decimal',
    'aria-label': `${control.name} (${control.validMin} to ${control.validMax})` });
  range.addEventListener('input', () => {
    text.value = formatNumber(range.value, control.decimals);
    drag(range.value);
  });
  text.addEventListener('change', () => send(text.value.trim()));
  text.addEventListener('keydown', (e) => { if (e.key === 'Enter') text.blur(); });
  return [range, text];
}

function build(control, layers, app) {
  const root = make('div', { class: 'control', 'data-field': control.field, 'data-index': control.index });
  const label = make('label', {}, control.name);
  const inputs = make('div', { class: 'inputs' });
  const error = make('div', { class: 'error', role: 'alert' });
  const entry = { root, control, inputs: [], error };
  const push = latestOnly((value) => app.setValue(control.field, value, entry));
  // While dragging, the next value waits for the frame of the last one (a
  // little while at most): each step would otherwise interrupt the frame before.
  const drag = latestOnly((value) => app.setValue(control.field, value, entry), () => app.waitForFrame(250),
    (busy) => {
      entry.dragging = busy;
      app.dragging(busy);
    });

  let list = [];
  if (control.kind === 'slider') {
    list = sliderInputs(control, push, drag);
  } else if (control.kind === 'popup') {
    const select = make('select', { 'aria-label': control.name });
    control.choices.forEach((c, i) => select.append(make('option', { value: String(i + 1) }, c)));
    select.addEventListener('change', () => push(select.value));
    list = [select];
  } else if (control.kind === 'checkbox') {
    const box = make('input', { type: 'checkbox', 'aria-label': control.name });
    box.addEventListener('change', () => push(box.checked ? 'on' : 'off'));
    list = [box];
  } else if (control.kind === 'color') {
    const pick = make('input', { type: 'color', 'aria-label': control.name });
    // Answers to the picker's earlier colours must not pull it back while it moves.
    const pushColor = latestOnly((value) => app.setValue(control.field, value, entry), undefined,
      (busy) => { entry.dragging = busy; });
    pick.addEventListener('input', () => pushColor(pick.value));
    list = [pick];
  } else if (control.kind === 'layer') {
    const select = make('select', { 'aria-label': control.name });
    select.append(make('option', { value: '' }, 'None'));
    for (const name of layers) select.append(make('option', { value: name }, name));
    select.addEventListener('change', () => push(select.value));
    list = [select];
  }
  inputs.append(...list);
  entry.inputs = list;
  label.htmlFor = '';
  const key = make('button', { type: 'button', class: 'key', title: 'Set or remove a key at the current time', 'aria-label': `Key ${control.name}` }, '◇');
  key.addEventListener('click', () => app.toggleKey(control.field));
  entry.key = key;
  const reset = make('button', { type: 'button', class: 'reset', title: 'Back to the default',
    'aria-label': `Reset ${control.name}` }, '↺');
  reset.addEventListener('click', () => app.reset(control.field));
  root.append(label, inputs, key, reset);
  if (control.kind === 'slider' || control.kind === 'color') {
    // How the value moves at the key here; shown while there is one.
    const ease = make('select', { class: 'ease', 'aria-label': `${control.name}: movement at this key`, hidden: '' });
    for (const [value, text] of [['linear', 'Linear'], ['ease', 'Ease'], ['easeIn', 'Ease in'], ['easeOut', 'Ease out'],
      ['hold', 'Hold'], ['custom', 'Custom']]) ease.append(make('option', { value }, text));
    ease.querySelector('[value=custom]').disabled = true;
    ease.addEventListener('change', () => app.setKeyMovement(control.field, ease.value));
    entry.ease = ease;
    inputs.append(ease);
  }
  root.append(error);
  entry.marks = make('div', { class: 'control-keys', 'aria-hidden': 'true' });
  root.append(entry.marks);
  if (control.kind === 'slider' && (control.default < control.validMin || control.default > control.validMax)) {
    root.append(make('p', { class: 'note' }, `The registered default ${formatNumber(control.default, control.decimals)} ` +
      `lies outside the valid range ${control.validMin} to ${control.validMax}; the plug-in uses it until a value is set.`));
  }
  if (control.description) {
    label.title = control.description;
    root.append(make('p', { class: 'description' }, control.description));
  }
  elements.set(control.field, entry);
  return root;
}

export function buildControls(container, controls, layers, app) {
  container.replaceChildren();
  elements.clear();
  groups.clear();
  const stack = [container];
  for (const c of controls) {
    const parent = stack[stack.length - 1];
    if (c.kind === 'groupStart') {
      const details = make('details', { class: 'group', 'data-group': c.name, 'data-index': c.index });
      details.open = stack.length === 1;
      const summary = make('summary', {}, c.name);
      if (c.description) summary.title = c.description;
      details.append(summary);
      parent.append(details);
      groups.set(c.index, details);
      stack.push(details);
    } else if (c.kind === 'groupEnd') {
      if (stack.length > 1) stack.pop();
    } else if (c.field) {
      parent.append(build(c, layers, app));
    }
  }
}

// Marks at the frames of each animated control's keys, over the time line's width.
function showMarks(entry, a, frameCount) {
  const frames = a ? a.keys : [];
  const shape = frames.join(',');
  if (shape === entry.markShape) return;  // most states move only the time
  entry.markShape = shape;
  const marks = frames.map((f) => {
    const m = make('span', { class: 'key-marker', 'data-frame': String(f) });
    m.style.left = `${(100 * f) / Math.max(1, frameCount - 1)}%`;
    return m;
  });
  entry.marks.replaceChildren(...marks);
  entry.marks.hidden = marks.length === 0;
}

// Writes only what differs: a state of a moved time changes few values, and
// each write would cost the page a style pass over every control.
function setIf(target, key, value) {
  if (target[key] !== value) target[key] = value;
}

export function showValues(values, animation, frameCount = 1) {
  for (const [field, entry] of elements) {
    const v = values[field];
    const { control, inputs } = entry;
    // Answers to a drag's earlier values must not pull the slider back under the
    // pointer, nor a value over the one being typed; a focused checkbox or menu
    // shows what an undo brought back.
    const editing = entry.dragging || inputs.some((i) => i === document.activeElement && i.type === 'text');
    if (editing) entry.shown = undefined;  // the input holds its own value now
    else if (v !== undefined && entry.shown !== v) {
      entry.shown = v;
      if (control.kind === 'slider') {
        setIf(inputs[0], 'value', String(v));
        if (!inputs[1].classList.contains('refused')) setIf(inputs[1], 'value', formatNumber(v, control.decimals));
      } else if (control.kind === 'popup') setIf(inputs[0], 'value', String(v));
      else if (control.kind === 'checkbox') setIf(inputs[0], 'checked', !!v);
      else if (control.kind === 'color') setIf(inputs[0], 'value', v);
      else if (control.kind === 'layer') setIf(inputs[0], 'value', v ?? '');
    }
    const a = animation[field];
    showMarks(entry, a, frameCount);
    const state = `${!!a}:${!!(a && a.here)}:${a && a.movement}`;
    if (state === entry.animationShown) continue;
    entry.animationShown = state;
    entry.root.classList.toggle('animated', !!a);
    entry.root.dataset.animated = a ? 'true' : 'false';
    entry.root.dataset.keyHere = a && a.here ? 'true' : 'false';
    entry.key.textContent = a && a.here ? '◆' : '◇';
    if (entry.ease) {
      entry.ease.hidden = !(a && a.here);
      if (a && a.here) entry.ease.value = a.movement;
    }
  }
}

export function showHidden(hidden) {
  const indices = new Set(hidden.map((h) => h.index));
  for (const entry of elements.values()) setIf(entry.root, 'hidden', indices.has(entry.control.index));
  for (const [index, details] of groups) setIf(details, 'hidden', indices.has(index));
}

export function showRefusal(entry, message) {
  entry.error.textContent = message || '';
  for (const i of entry.inputs) i.classList.toggle('refused', !!message);
}

// The layer menus offer the composition's footage layers, also those added since.
export function showLayerChoices(names) {
  for (const entry of elements.values()) {
    if (entry.control.kind !== 'layer') continue;
    const select = entry.inputs[0];
    const now = [...select.options].slice(1).map((o) => o.value);
    if (now.join('\n') === names.join('\n')) continue;
    const value = select.value;
    select.replaceChildren(make('option', { value: '' }, 'None'), ...names.map((n) => make('option', { value: n }, n)));
    select.value = names.includes(value) ? value : '';
  }
}
