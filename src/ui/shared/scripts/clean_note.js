// A function of one text, a note's HTML: the same note with only what a note may
// hold, by DOMPurify's allow-list: text formatting, alignment, lists, links, tables
// and pictures of the lesson's own media. Nothing of it can run in the page.
async (html) => {
  if (!window.noteCleaner) {
    const { default: purify } = await import('/_internal/web/dompurify/purify.es.mjs');
    const cleaner = purify(window);
    const ownMedia = /^\/_media\//;
    cleaner.addHook('afterSanitizeAttributes', (node) => {
      if (node.nodeName === 'IMG' && !ownMedia.test(node.getAttribute('src') || '')) node.removeAttribute('src');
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
