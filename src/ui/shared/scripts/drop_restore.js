// Removes a restore listener still waiting for its page: another node is loading.
(() => {
  const waiting = window.kestrovaPendingRestore;
  if (!waiting) return;
  window.removeEventListener('message', waiting);
  window.kestrovaPendingRestore = null;
})()
