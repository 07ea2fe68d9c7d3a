// Full screen for the whole page; the page's background takes the resource page's
// own colour, which that page shows on its element "m-template-main".
(() => {
  const frame = document.getElementById('center_iframe');
  if (frame) {
    const frameWindow = frame.contentWindow;
    const shown = frameWindow ? frameWindow.document : frame.contentDocument;
    const template = shown && shown.body ? shown.body.querySelector('#m-template-main') : null;
    if (template) {
      const backgroundColor = (frameWindow || window).getComputedStyle(template).getPropertyValue('background-color');
      console.log('backgroundColor', backgroundColor);
      document.body.style.backgroundColor = backgroundColor;
    }
  }
  const root = document.documentElement;
  if (window.kestrovaPresenterKeys) window.kestrovaPresenterKeys.fullScreenAsked(true);
  const enter = root.requestFullscreen || root.webkitRequestFullscreen || root.mozRequestFullScreen || root.msRequestFullscreen;
  if (!enter) return;
  // A refusal (no user gesture, or the window does it itself) leaves the page as it is.
  const asked = enter.call(root);
  if (asked && asked.catch) asked.catch(() => {});
})()
