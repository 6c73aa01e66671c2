// Adding layers to the stack: a camera, a light of a chosen kind, a solid of a
// chosen colour, or footage of the composition's folder; and, when the preview
// is dragged without a camera to orbit, the offer to add one.

export function setUpLayerStack(app) {
  const menu = document.getElementById('add-layer');
  const lightKind = document.getElementById('new-light-type');
  const solidColor = document.getElementById('new-solid-color');
  menu.addEventListener('click', (e) => {
    const item = e.target.closest('[data-kind]');
    if (!item || item.disabled) return;
    const kind = item.dataset.kind;
    if (kind === 'footage') return document.getElementById('add-footage-layer').click();
    const body = { kind };
    if (kind === 'light') body.lightType = lightKind.value;
    if (kind === 'solid') body.color = solidColor.value;
    app.addLayer(body);
  });
  const offer = document.getElementById('orbit-offer');
  offer.querySelector('button').addEventListener('click', async () => {
    offer.hidden = true;
    await app.addLayer({ kind: 'camera' });
  });
  return {
    offerCamera() { offer.hidden = false; },
    showFootage(names) { menu.querySelector('[data-kind=footage]').disabled = names.length === 0; },
  };
}
