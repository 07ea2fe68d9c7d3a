// A hook for an upload box's vnode (mounted and updated): Quasar writes its sizes and
// shares in English whatever the language ("18.0KB / 0.00%"); they are written again
// as the program's other dialogs write them ("18,0 КБ / 0 %"; bytes are whole, "70 Б"),
// with the whole percent reached. Labels already written so, and any other text, are
// left alone.
(() => {
  const units = { B: 'Б', KB: 'КБ', MB: 'МБ', GB: 'ГБ', TB: 'ТБ', PB: 'ПБ' };
  const english = /^(\d+(?:\.\d+)?)(B|KB|MB|GB|TB|PB) \/ (\d+(?:\.\d+)?)%$/;
  const russian = (text) => {
    const found = english.exec(text.trim());
    if (!found) return null;
    const size = found[2] === 'B' ? found[1].split('.')[0] : found[1].replace('.', ',');
    return `${size} ${units[found[2]]} / ${Math.floor(Number(found[3]))} %`;
  };
  const rewrite = (root) => {
    for (const label of root.querySelectorAll('.q-uploader__subtitle')) {
      const text = label.firstChild;
      if (!text || text.nodeType !== Node.TEXT_NODE) continue;
      const written = russian(text.data);
      if (written !== null) text.data = written;
    }
  };
  return (vnode) => {
    const root = vnode.el;
    if (!root || typeof root.querySelectorAll !== 'function') return;
    rewrite(root);
    // The box also draws itself anew (its progress), without this hook: every change
    // of its text is seen here before the page is painted.
    if (root.uploadLabelsWatched) return;
    root.uploadLabelsWatched = true;
    new MutationObserver(() => rewrite(root)).observe(root, { subtree: true, childList: true, characterData: true });
  };
})()
