// Leaves full screen, whatever element holds it.
(() => {
  const leave = document.exitFullscreen || document.webkitExitFullscreen || document.mozCancelFullScreen || document.msExitFullscreen;
  if (!leave) return;
  // The presenter keys tell the page's own exits from the browser's Escape.
  if (window.kestrovaPresenterKeys) window.kestrovaPresenterKeys.exitAsked();
  // Leaving when nothing is in full screen is refused; that changes nothing.
  const left = leave.call(document);
  if (left && left.catch) left.catch(() => {});
})()
