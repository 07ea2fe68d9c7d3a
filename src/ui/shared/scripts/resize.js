// Fits the resource frame, a page made for 1280 × 800, and the drawing canvas into the
// space that the header and the drawers leave, scaled as a whole; runs at once and
// again on every load and resize of the window.
(() => {
  const dy = 10;
  const initWidth = 1280;
  const initHeight = 800;
  const area = document.querySelector('.q-page');

  // The layout size, which transforms leave alone; a hidden element has none, so
  // its own width and height attributes stand in.
  function ownSize(element) {
    return {
      width: element.offsetWidth || Number(element.getAttribute('width')) || initWidth,
      height: element.offsetHeight || Number(element.getAttribute('height')) || initHeight,
    };
  }

  function scaleElement(element) {
    const header = document.querySelector('.q-header');
    const headerHeight = header ? header.offsetHeight : 0;
    const availableHeight = window.innerHeight - (headerHeight + dy);
    const own = ownSize(element);
    const widthRatio = area.getBoundingClientRect().width / own.width;
    let height = own.height * widthRatio;
    if (height > availableHeight) height = availableHeight;
    const heightRatio = height / own.height;
    const scale = Math.min(widthRatio, heightRatio);
    const parent = element.parentElement;
    parent.style.width = initWidth * scale + 'px';
    parent.style.height = initHeight * scale + 'px';
    element.style.transformOrigin = '0 0';
    element.style.transform = 'scale(' + scale + ')';
    return scale;
  }

  function scaleAll() {
    if (!area) return;
    const frame = document.getElementById('center_iframe');
    const canvas = document.getElementById('canvas');
    if (frame) scaleElement(frame);
    if (!canvas) return;
    const scale = scaleElement(canvas);
    // Only a shown overlay has a place to measure.
    if (!frame || canvas.parentElement.getClientRects().length === 0) return;
    const dx = frame.getBoundingClientRect().left - canvas.parentElement.getBoundingClientRect().left;
    // A translation listed after the scaling counts in scaled pixels.
    canvas.style.transform += ' translate(' + dx / scale + 'px, 0px)';
  }

  scaleAll();
  // Run again and again, the script must not pile up listeners.
  if (window.kestrovaScaleAll) {
    window.removeEventListener('load', window.kestrovaScaleAll);
    window.removeEventListener('resize', window.kestrovaScaleAll);
  }
  window.kestrovaScaleAll = scaleAll;
  window.addEventListener('load', scaleAll);
  window.addEventListener('resize', scaleAll);
})()
