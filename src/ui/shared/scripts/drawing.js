// A function of the colour, the tool ("brush" or "eraser") and the width: the pen on
// the canvas "canvas". Every call takes the place of the one before, so the canvas
// only ever has one set of handlers, with the newest settings. Positions are counted
// in the canvas's own pixels, whatever scale it is shown at. A stroke begins at the
// first move, so a click alone leaves no mark; a release anywhere ends it, so the
// pen never stays down after the pointer has left the canvas. Each stroke that draws
// anything becomes a step of the page's drawing history, which can take it back.
(color, tool, width) => {
  // How the pen draws a stroke on a 2D context, shared with the drawing history, which
  // draws its strokes again with the very same calls so the pixels come out the same.
  window.kestrovaStroke = {
    begin(target, settings) {
      target.beginPath();
      target.lineWidth = settings.width;
      target.strokeStyle = settings.color;
      target.lineCap = 'round';
      target.lineJoin = 'round';
      target.globalCompositeOperation = settings.tool === 'eraser' ? 'destination-out' : 'source-over';
    },
    // A line from the path's last point, stroked, and a new path from its end.
    extend(target, point) {
      target.lineTo(point.x, point.y);
      target.stroke();
      target.beginPath();
      target.moveTo(point.x, point.y);
    },
  };
  const stroke = window.kestrovaStroke;
  const canvas = document.getElementById('canvas');
  if (window.kestrovaDrawing) window.kestrovaDrawing.detach();
  window.kestrovaDrawing = null;
  if (!canvas) return;
  const context = canvas.getContext('2d');
  let down = false;
  let points = [];
  let step = null;

  function canvasPoint(clientX, clientY) {
    const box = canvas.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) return null;
    return {
      x: ((clientX - box.left) * canvas.width) / box.width,
      y: ((clientY - box.top) * canvas.height) / box.height,
    };
  }

  function press() {
    down = true;
    points = [];
    step = null;
    stroke.begin(context, { color, tool, width });
  }

  // The first move of a stroke only gives the path its first point.
  function moveTo(point) {
    if (!down || !point) return;
    const history = window.kestrovaDrawingHistory;
    // Undone while it was being drawn: the stroke is over.
    if (step && history && !history.isNewest(step)) {
      release();
      return;
    }
    points.push(point);
    if (points.length === 2 && history) step = history.stroke({ color, tool, width }, points);
    stroke.extend(context, point);
  }

  function release() {
    down = false;
  }

  const onMouseDown = (event) => {
    if (event.button === 0) press();
  };
  const onMouseMove = (event) => {
    // The button came up where no release reached the page (outside the window).
    if (down && (event.buttons & 1) === 0) {
      release();
      return;
    }
    moveTo(canvasPoint(event.clientX, event.clientY));
  };
  // The page must neither scroll nor make mouse events of its own out of a touch.
  const onTouchStart = (event) => {
    event.preventDefault();
    press();
  };
  const onTouchMove = (event) => {
    event.preventDefault();
    const touch = event.touches[0];
    if (touch) moveTo(canvasPoint(touch.clientX, touch.clientY));
  };

  const active = { passive: false };
  const listeners = [
    [canvas, 'mousedown', onMouseDown],
    [canvas, 'mousemove', onMouseMove],
    [canvas, 'touchstart', onTouchStart, active],
    [canvas, 'touchmove', onTouchMove, active],
    [window, 'mouseup', release],
    [window, 'touchend', release],
    [window, 'touchcancel', release],
  ];
  for (const [target, type, handler, options] of listeners) target.addEventListener(type, handler, options);

  window.kestrovaDrawing = {
    settings: { color, tool, width },
    detach() {
      for (const [target, type, handler, options] of listeners) target.removeEventListener(type, handler, options);
    },
  };
}
