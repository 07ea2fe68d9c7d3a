// Leaves full screen, whatever element holds it.
(() => {
  const leave = document.exitFullscreen || document.webkitExitFullscreen || document.mozCancelFullScreen || document.msExitFullscreen;
  if (!leave) return;
  // The presenter keys tell the page's own exits from the browser's Escape; leaving the
  // picture's full screen is not the layout's.
  const held = document.fullscreenElement;
  if (window.kestrovaPresenterKeys && (!held || held === document.documentElement))
    window.kestrovaPresenterKeys.fullScreenAsked(false);
  // Leaving when nothing is in full screen is refused; that changes nothing.
  const left = leave.call(document);
  if (left && left.catch) left.catch(() => {});
})()
