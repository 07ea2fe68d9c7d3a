// A function of one text, a note's HTML: the same note with only what a note may
// hold, by DOMPurify's allow-list: text formatting, alignment, lists, links, tables,
// pictures of the lesson's own media and pictures pasted into the note. Nothing of
// it can run in the page.
async (html) => {
  if (!window.noteCleaner) {
    const { default: purify } = await import('/_internal/web/dompurify/purify.es.mjs');
    const cleaner = purify(window);
    // An address is judged as the browser will request it: resolved against the
    // page, with dots, encoded dots and backslashes read as the URL rules read them.
    // The address the browser requests is then the one that was judged.
    const ownMedia = (address) => {
      let url;
      try { url = new URL(address, document.baseURI); } catch (notAnAddress) { return null; }
      return url.origin === location.origin && url.pathname.startsWith('/_media/') ? url.pathname + url.search : null;
    };
    const ofThisPage = (address) => {
      try { return new URL(address, document.baseURI).origin === location.origin; } catch (notAnAddress) { return false; }
    };
    // A pasted picture is its own data: raster kinds only, as an SVG picture is a
    // document of its own.
    const pastedPicture = /^data:image\/(?:png|jpeg|gif|webp);base64,[A-Za-z0-9+/]*={0,2}$/;
    cleaner.addHook('afterSanitizeAttributes', (node) => {
      if (node.nodeName === 'IMG' && node.hasAttribute('src')) {
        const source = node.getAttribute('src');
        const own = pastedPicture.test(source) ? source : ownMedia(source);
        if (own === null) node.removeAttribute('src');
        else if (own !== source) node.setAttribute('src', own);
      }
      // A link into this program goes to the lesson's media only; a fragment stays.
      if (node.nodeName === 'A' && node.hasAttribute('href')) {
        const target = node.getAttribute('href');
        if (!target.startsWith('#') && ofThisPage(target)) {
          const own = ownMedia(target);
          if (own === null) node.removeAttribute('href');
          else if (own !== target) node.setAttribute('href', own);
        }
      }
      // Of a style only the alignment the editor sets is kept: no positioning,
      // no overlays, no addresses.
      if (node.hasAttribute && node.hasAttribute('style')) {
        const align = node.style.textAlign;
        node.removeAttribute('style');
        if (['left', 'right', 'center', 'justify'].includes(align)) node.style.textAlign = align;
      }
    });
    window.noteCleaner = (text) => cleaner.sanitize(text, {
      ALLOWED_TAGS: ['p', 'div', 'br', 'span', 'b', 'strong', 'i', 'em', 'u', 's', 'strike', 'sub', 'sup', 'font',
        'blockquote', 'ul', 'ol', 'li', 'hr', 'a', 'img', 'table', 'thead', 'tbody', 'tfoot', 'tr', 'th', 'td',
        'caption', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'pre', 'code'],
      ALLOWED_ATTR: ['href', 'src', 'alt', 'title', 'size', 'color', 'colspan', 'rowspan', 'style', 'align'],
      ALLOWED_URI_REGEXP: /^(?:https?:|mailto:|#|\/_media\/)/i,
      ALLOW_DATA_ATTR: false,
    });
  }
  return window.noteCleaner(String(html));
}
