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

  // The box stays centred where it is as it shrinks: the largest scale, no larger
  // than the one it has, at which it clears every floating control, by its side or
  // by its top or bottom, whichever costs less.
  function clearingScale(box, scale) {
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

  const shownBox = (element) => (element && element.getClientRects().length > 0 ? element.getBoundingClientRect() : null);

  function intersection(a, b) {
    const left = Math.max(a.left, b.left);
    const top = Math.max(a.top, b.top);
    const right = Math.max(left, Math.min(a.right, b.right));
    const bottom = Math.max(top, Math.min(a.bottom, b.bottom));
    return { left, top, right, bottom, width: right - left, height: bottom - top };
  }

  // The part of a scrolling area inside its scroll bars.
  function innerBox(element) {
    const box = element.getBoundingClientRect();
    const left = box.left + element.clientLeft;
    const top = box.top + element.clientTop;
    return { left, top, right: left + element.clientWidth, bottom: top + element.clientHeight };
  }

  // Where the drawing sheet goes: over the frame at its scale; over the picture or the
  // video shown, from its top left corner at the scale that covers it, cut to the part
  // of it in view; with nothing shown, where the frame would stand, as a board.
  function sheetPlace(frame, frameScale) {
    const frameBox = shownBox(frame);
    if (frameBox) return { box: frameBox, visible: frameBox, scale: frameScale };
    for (const id of ['image_view', 'video_view']) {
      const box = shownBox(document.getElementById(id));
      if (!box) continue;
      const scale = Math.max(box.width / initWidth, box.height / initHeight);
      let visible = intersection(box, area.getBoundingClientRect());
      const scroller = document.getElementById(id).closest('.picture-area');
      if (scroller) visible = intersection(visible, innerBox(scroller));
      return { box, visible, scale };
    }
    const space = area.getBoundingClientRect();
    const boardAt = (scale) => {
      const width = initWidth * scale;
      const height = initHeight * scale;
      const left = space.left + (space.width - width) / 2;
      const top = space.top + Math.max(0, (Math.min(space.height, window.innerHeight - space.top) - height) / 2);
      return { left, top, right: left + width, bottom: top + height, width, height };
    };
    const canvas = document.getElementById('canvas');
    const fitting = fittingScale(canvas);
    const scale = clearingScale(boardAt(fitting), fitting);
    const box = boardAt(scale);
    return { box, visible: box, scale };
  }

  function placeSheet(canvas, frame, frameScale) {
    const layer = canvas.parentElement;
    // Only a shown sheet has a place to measure; a hidden one is sized for the frame.
    if (layer.getClientRects().length === 0) {
      applyScale(canvas, frameScale);
      return;
    }
    const { box, visible, scale } = sheetPlace(frame, frameScale);
    layer.style.width = visible.width + 'px';
    layer.style.height = visible.height + 'px';
    layer.style.overflow = 'hidden';
    layer.style.transform = '';
    canvas.style.transformOrigin = '0 0';
    canvas.style.transform = 'translate(' + (box.left - visible.left) + 'px, ' + (box.top - visible.top) + 'px) scale(' + scale + ')';
    const placed = layer.getBoundingClientRect();
    layer.style.transform = 'translate(' + (visible.left - placed.left) + 'px, ' + (visible.top - placed.top) + 'px)';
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
      const clearing = clearingScale(frame.getBoundingClientRect(), scale);
      if (clearing < scale) {
        scale = clearing;
        applyScale(frame, scale);
      }
    }
    if (!canvas) return;
    placeSheet(canvas, frame, scale);
    // The kept drawing lies exactly under the sheet.
    const pinned = document.getElementById('pinned_drawing');
    if (pinned) {
      pinned.style.transformOrigin = canvas.style.transformOrigin;
      pinned.style.transform = canvas.style.transform;
    }
  }

  // The space changes without the window: a drawer slides, the header goes in full
  // screen, the colour panel comes and goes. Scaling changes what the space holds,
  // never the space itself, so only a change of these sizes scales again.
  function watchTheSpace() {
    if (window.kestrovaSpaceWatch) window.kestrovaSpaceWatch.disconnect();
    if (!area || typeof ResizeObserver === 'undefined') return;
    const header = document.querySelector('.q-header');
    // The picture and the video too: the drawing sheet lies over them as they load and zoom.
    const watched = [area, header, ...[...floatingIds, 'image_view', 'video_view'].map((id) => document.getElementById(id))]
      .filter(Boolean);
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

  // A zoomed picture scrolls inside its area, and the sheet over it follows.
  const onScroll = (event) => {
    if (event.target instanceof Element && event.target.classList.contains('picture-area')) scaleAll();
  };

  scaleAll();
  // Run again and again, the script must not pile up listeners.
  if (window.kestrovaScaleAll) {
    window.removeEventListener('load', window.kestrovaScaleAll);
    window.removeEventListener('resize', window.kestrovaScaleAll);
    document.removeEventListener('scroll', window.kestrovaScaleAll.onScroll, true);
  }
  scaleAll.onScroll = onScroll;
  window.kestrovaScaleAll = scaleAll;
  window.addEventListener('load', scaleAll);
  window.addEventListener('resize', scaleAll);
  document.addEventListener('scroll', onScroll, true);
  watchTheSpace();
})()
