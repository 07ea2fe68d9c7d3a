// Fits the resource frame, a page made for 1280 × 800, and the drawing canvas into the
// space that the header and the drawers leave, scaled as a whole and clear of the
// controls that float at the space's edges (the colour panel, the drawer toggle);
// runs at once and again on every load and resize of the window and whenever that
// space or those controls change.
(() => {
  const dy = 10;
  const initWidth = 1280;
  const initHeight = 800;
  // Between the frame and a control beside it.
  const gap = 4;
  const area = document.querySelector('.q-page');
  const floatingIds = ['drawing_colours', 'drawer_toggle'];

  // The layout size, which transforms leave alone; a hidden element has none, so
  // its own width and height attributes stand in.
  function ownSize(element) {
    return {
      width: element.offsetWidth || Number(element.getAttribute('width')) || initWidth,
      height: element.offsetHeight || Number(element.getAttribute('height')) || initHeight,
    };
  }

  function headerHeight() {
    const header = document.querySelector('.q-header');
    return header ? header.offsetHeight : 0;
  }

  // The largest scale at which the element fits the width of the area and the height
  // below the header.
  function fittingScale(element) {
    const availableHeight = window.innerHeight - (headerHeight() + dy);
    const own = ownSize(element);
    const widthRatio = area.getBoundingClientRect().width / own.width;
    let height = own.height * widthRatio;
    if (height > availableHeight) height = availableHeight;
    const heightRatio = height / own.height;
    return Math.min(widthRatio, heightRatio);
  }

  function applyScale(element, scale) {
    const parent = element.parentElement;
    parent.style.width = initWidth * scale + 'px';
    parent.style.height = initHeight * scale + 'px';
    element.style.transformOrigin = '0 0';
    element.style.transform = 'scale(' + scale + ')';
  }

  function floatingControls() {
    return floatingIds.map((id) => document.getElementById(id)).filter((element) => element && element.getClientRects().length > 0);
  }

  // The frame stays centred where it is as it shrinks: the largest scale, no larger
  // than the one it has, at which it clears every floating control, by its side or
  // by its top or bottom, whichever costs less.
  function clearingScale(frame, scale) {
    const box = frame.getBoundingClientRect();
    const centreX = box.left + box.width / 2;
    const centreY = box.top + box.height / 2;
    let clearing = scale;
    for (const control of floatingControls()) {
      const other = control.getBoundingClientRect();
      const apart = other.left - gap >= box.right || other.right + gap <= box.left ||
        other.top - gap >= box.bottom || other.bottom + gap <= box.top;
      if (apart) continue;
      const halfWidth = Math.max(other.left - gap - centreX, centreX - (other.right + gap));
      const halfHeight = Math.max(other.top - gap - centreY, centreY - (other.bottom + gap));
      const byWidth = halfWidth > 0 ? (2 * halfWidth) / initWidth : 0;
      const byHeight = halfHeight > 0 ? (2 * halfHeight) / initHeight : 0;
      clearing = Math.min(clearing, Math.max(byWidth, byHeight));
    }
    return clearing;
  }

  function scaleAll() {
    if (!area) return;
    const frame = document.getElementById('center_iframe');
    const canvas = document.getElementById('canvas');
    const measured = frame || canvas;
    if (!measured) return;
    let scale = fittingScale(measured);
    if (frame) {
      applyScale(frame, scale);
      const clearing = clearingScale(frame, scale);
      if (clearing < scale) {
        scale = clearing;
        applyScale(frame, scale);
      }
    }
    if (!canvas) return;
    applyScale(canvas, scale);
    // Only a shown overlay has a place to measure.
    if (!frame || canvas.parentElement.getClientRects().length === 0) return;
    const dx = frame.getBoundingClientRect().left - canvas.parentElement.getBoundingClientRect().left;
    // A translation listed after the scaling counts in scaled pixels.
    canvas.style.transform += ' translate(' + dx / scale + 'px, 0px)';
  }

  // The space changes without the window: a drawer slides, the header goes in full
  // screen, the colour panel comes and goes. Scaling changes what the space holds,
  // never the space itself, so only a change of these sizes scales again.
  function watchTheSpace() {
    if (window.kestrovaSpaceWatch) window.kestrovaSpaceWatch.disconnect();
    if (!area || typeof ResizeObserver === 'undefined') return;
    const header = document.querySelector('.q-header');
    const watched = [area, header, ...floatingIds.map((id) => document.getElementById(id))].filter(Boolean);
    let seen = '';
    const sizes = () => watched.map((element) => {
      const box = element.getBoundingClientRect();
      return [box.left, box.top, box.width, box.height].join(' ');
    }).join(',') + ',' + window.innerHeight;
    const watch = new ResizeObserver(() => {
      const now = sizes();
      if (now === seen) return;
      seen = now;
      scaleAll();
    });
    for (const element of watched) watch.observe(element);
    window.kestrovaSpaceWatch = watch;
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
  watchTheSpace();
})()
