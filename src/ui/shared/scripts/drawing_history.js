// The undo and redo of the drawing on the canvas "canvas", kept in the page alone:
// the steps are the strokes (pen or eraser, with their points), the clearings and the
// kept drawings given back to the sheet, and
// going back draws the steps that are left again, from a base picture (a canvas of its
// own, copied as it is) that holds the steps too old to keep. Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo while the
// canvas is shown; the buttons "drawing_undo" and "drawing_redo" do the same and are
// disabled while there is nothing to do. Runs once per page; a second run keeps the
// first one's history.
(() => {
  if (window.kestrovaDrawingHistory) {
    window.kestrovaDrawingHistory.refresh();
    return;
  }
  const limit = 60;
  const done = [];
  const undone = [];
  let base = null;

  const canvas = () => document.getElementById('canvas');

  // With the pen's own calls (the pen is installed with the canvas, before any stroke),
  // so the pixels come out the same.
  function drawStroke(context, step) {
    const stroke = window.kestrovaStroke;
    stroke.begin(context, step.settings);
    for (const point of step.points) stroke.extend(context, point);
  }

  function apply(context, step) {
    if (step.kind === 'clear') {
      context.clearRect(0, 0, context.canvas.width, context.canvas.height);
    } else if (step.kind === 'under') {
      // A kept drawing given back to the sheet goes under what the sheet holds.
      context.globalCompositeOperation = 'destination-over';
      context.drawImage(step.picture, 0, 0);
    } else {
      drawStroke(context, step);
    }
  }

  function redraw() {
    const element = canvas();
    if (!element) return;
    const context = element.getContext('2d');
    context.save();
    context.globalCompositeOperation = 'source-over';
    context.clearRect(0, 0, element.width, element.height);
    if (base) {
      context.globalCompositeOperation = 'copy';
      context.drawImage(base, 0, 0);
    }
    context.restore();
    for (const step of done) {
      context.save();
      apply(context, step);
      context.restore();
    }
  }

  // The oldest step goes into the base picture.
  function fold() {
    const element = canvas();
    const oldest = done.shift();
    if (!element) return;
    if (!base) {
      base = document.createElement('canvas');
      base.width = element.width;
      base.height = element.height;
    }
    const context = base.getContext('2d');
    context.save();
    apply(context, oldest);
    context.restore();
  }

  function setEnabled(id, enabled) {
    const button = document.getElementById(id);
    if (!button) return;
    button.disabled = !enabled;
    button.setAttribute('aria-disabled', String(!enabled));
  }

  function refresh() {
    setEnabled('drawing_undo', done.length > 0);
    setEnabled('drawing_redo', undone.length > 0);
  }

  function add(step) {
    done.push(step);
    undone.length = 0;
    if (done.length > limit) fold();
    refresh();
  }

  function undo() {
    if (done.length === 0) return;
    undone.push(done.pop());
    redraw();
    refresh();
  }

  function redo() {
    if (undone.length === 0) return;
    const step = undone.pop();
    done.push(step);
    const element = canvas();
    if (element) {
      const context = element.getContext('2d');
      context.save();
      apply(context, step);
      context.restore();
    }
    refresh();
  }

  // Nothing to clear: no step, so undo does not seem to do nothing.
  function isBlank(element) {
    const data = element.getContext('2d').getImageData(0, 0, element.width, element.height).data;
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) return false;
    return true;
  }

  function clear() {
    const element = canvas();
    if (!element || isBlank(element)) return;
    const step = { kind: 'clear' };
    apply(element.getContext('2d'), step);
    add(step);
  }

  const editable = (target) =>
    target instanceof Element && Boolean(target.closest('input, textarea, select, [contenteditable]:not([contenteditable="false"])'));

  window.addEventListener('keydown', (event) => {
    if (event.defaultPrevented || event.altKey || !(event.ctrlKey || event.metaKey)) return;
    const element = canvas();
    if (!element || element.getClientRects().length === 0 || editable(event.target)) return;
    // By the key's place, so that another keyboard layout undoes too.
    let action = null;
    if (event.code === 'KeyZ') action = event.shiftKey ? redo : undo;
    else if (event.code === 'KeyY' && !event.shiftKey) action = redo;
    if (!action) return;
    event.preventDefault();
    action();
  });

  document.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    if (!target) return;
    if (target.closest('#drawing_undo')) undo();
    else if (target.closest('#drawing_redo')) redo();
  });

  // The sheet's strokes went elsewhere (pinned): there is nothing left to take back.
  function reset() {
    done.length = 0;
    undone.length = 0;
    base = null;
    refresh();
  }

  // A picture (a canvas) put under the sheet's drawing, as a step of its own.
  function under(picture) {
    const element = canvas();
    if (!element) return;
    const step = { kind: 'under', picture };
    const context = element.getContext('2d');
    context.save();
    apply(context, step);
    context.restore();
    add(step);
  }

  window.kestrovaDrawingHistory = {
    // A stroke from the pen: its points go on growing while it is drawn.
    stroke(settings, points) {
      const step = { kind: 'stroke', settings, points };
      add(step);
      return step;
    },
    // Whether the step is still the newest one, the one a pen may add to.
    isNewest: (step) => done.length > 0 && done[done.length - 1] === step,
    clear,
    reset,
    under,
    // Whether the sheet holds nothing drawn.
    blank: () => !canvas() || isBlank(canvas()),
    undo,
    redo,
    refresh,
    counts: () => ({ undo: done.length, redo: undone.length }),
  };
  refresh();
})()
