// Another program's edit of the composition file, found while the page is idle
// (the server's "disk" event) or by a Save the server refused (409). The page
// says so and offers Reload (that version; the page's own stays one undo away)
// or Save anyway (the page's, the other kept beside as NAME.json~).
import { postJson } from './api.js';

export function setUpDiskNotice(file, saved) {
  const notice = document.getElementById('disk-notice');
  const message = document.getElementById('disk-message');
  const reload = document.getElementById('disk-reload');
  const show = (text, canReload = true) => {
    message.textContent = text;
    reload.hidden = !canReload;
    notice.hidden = false;
  };
  const hide = () => { notice.hidden = true; };
  const words = {
    changed: [`${file} was changed on disk by another program. Reload to take that version, or Save anyway ` +
      `to keep the studio's (the other is kept as ${file}~).`, true],
    created: [`${file} was created on disk by another program. Reload to take it, or Save anyway to keep the ` +
      `studio's (the other is kept as ${file}~).`, true],
    removed: [`${file} was removed from disk. Save anyway writes it again.`, false],
  };
  reload.addEventListener('click', async () => {
    const { ok, data } = await postJson('/api/reload');
    if (!ok) return show(data.error);
    location.reload();
  });
  document.getElementById('disk-save-anyway').addEventListener('click', async () => {
    const { ok, data } = await postJson('/api/save', { anyway: true });
    if (!ok) return show(data.error);
    hide();
    saved(data);
  });
  return {
    changed(change) {
      if (!words[change]) return hide();
      show(...words[change]);
    },
    refused: (error) => show(error),
    hide,
  };
}
