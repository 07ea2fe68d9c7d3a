// Records an address in the page's history without loading it: a new entry only
// when the address differs from the page's own query, so showing the same node
// again adds nothing. The browser's form of the address is compared, so an id that
// needs escaping compares equal to itself.
(text) => {
  const target = new URL(text, window.location.href);
  if (target.search === window.location.search) return;
  window.history.pushState({ page: text }, '', text);
}
