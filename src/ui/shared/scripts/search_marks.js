// A function of a node id and the words of its page that a search matched: marks
// those words in the resource frame once the page there has loaded, with the page's
// own custom highlights, so neither the page's document nor its state changes. The
// marks go at the next click, in the page or in the frame, or when newer ones come.
(id, words) => {
  if (window.kestrovaSearchMarks) window.kestrovaSearchMarks();
  const frame = document.getElementById('center_iframe');
  if (!frame || words.length === 0 || !String(frame.getAttribute('src') || '').endsWith('#/' + id)) return;
  const wanted = new Set(words);
  const name = 'kestrova-search';
  const mostRanges = 5000;
  let view = null;
  let sheet = null;
  const clear = () => {
    frame.removeEventListener('load', mark);
    document.removeEventListener('pointerdown', clear, true);
    if (window.kestrovaSearchMarks === clear) window.kestrovaSearchMarks = null;
    if (!view) return;
    try {
      view.document.removeEventListener('pointerdown', clear, true);
      view.CSS.highlights.delete(name);
      view.document.adoptedStyleSheets = view.document.adoptedStyleSheets.filter((one) => one !== sheet);
    } catch (gone) { /* the page has been left meanwhile */ }
  };
  function mark() {
    let page;
    try {
      view = frame.contentWindow;
      page = view.document;
    } catch (elsewhere) { return; }
    if (!view.CSS || !view.CSS.highlights || !view.Highlight || !page.body) return;
    const skipped = 'script, style, noscript, template, textarea';
    const walker = page.createTreeWalker(page.body, view.NodeFilter.SHOW_TEXT, {
      acceptNode: (node) => (node.parentElement && node.parentElement.closest(skipped)
        ? view.NodeFilter.FILTER_REJECT : view.NodeFilter.FILTER_ACCEPT),
    });
    const ranges = [];
    for (let node = walker.nextNode(); node && ranges.length < mostRanges; node = walker.nextNode()) {
      for (const found of node.data.matchAll(/[\p{L}\p{N}]+/gu)) {
        if (!wanted.has(found[0].toLowerCase().replaceAll('ё', 'е'))) continue;
        const range = new view.Range();
        range.setStart(node, found.index);
        range.setEnd(node, found.index + found[0].length);
        ranges.push(range);
      }
    }
    sheet = new view.CSSStyleSheet();
    sheet.replaceSync('::highlight(' + name + ') { background-color: #ffe45c; color: #1a1a1a; }');
    page.adoptedStyleSheets = [...page.adoptedStyleSheets, sheet];
    view.CSS.highlights.set(name, new view.Highlight(...ranges));
    page.addEventListener('pointerdown', clear, true);
  }
  window.kestrovaSearchMarks = clear;
  document.addEventListener('pointerdown', clear, true);
  let loaded = false;
  try {
    loaded = frame.contentWindow.location.href !== 'about:blank' && frame.contentDocument.readyState === 'complete';
  } catch (elsewhere) { return; }
  if (loaded) mark();
  else frame.addEventListener('load', mark, { once: true });
}
