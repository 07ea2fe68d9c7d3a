// The drawing kept for what is shown, on the canvas "pinned_drawing" that lies under
// the sheet "canvas" at its place and scale. A function of the action and its
// arguments:
// - "show", number, address or null: shows the picture of that address (or none) for
//   the showing with that number; a picture of an older showing that decodes late is
//   dropped. The canvas's data-shown then holds the number, once the picture is drawn.
// - "take": the sheet's drawing becomes the kept one: its picture is copied onto the
//   canvas, the sheet and its history are emptied, and the answer is the picture's
//   address (PNG); null when the sheet is blank.
// - "give back": the kept drawing goes back under the sheet's drawing, as a step of
//   the sheet's history, and the canvas is emptied; with an address, that picture
//   goes under the sheet instead and the canvas stays as it is.
(action, showing, address) => {
  const pinned = document.getElementById('pinned_drawing');
  const sheet = document.getElementById('canvas');
  if (!pinned || !sheet) return null;
  const state = window.kestrovaPinnedDrawing || (window.kestrovaPinnedDrawing = { showing: 0 });
  const context = pinned.getContext('2d');
  const history = window.kestrovaDrawingHistory;

  function empty() {
    context.save();
    context.globalCompositeOperation = 'source-over';
    context.clearRect(0, 0, pinned.width, pinned.height);
    context.restore();
  }

  if (action === 'show') {
    state.showing = showing;
    empty();
    delete pinned.dataset.shown;
    if (!address) return null;
    const picture = new Image();
    picture.src = address;
    picture.decode().then(() => {
      if (state.showing !== showing) return;
      empty();
      context.drawImage(picture, 0, 0);
      pinned.dataset.shown = String(showing);
    }, () => {
      if (state.showing === showing) pinned.dataset.shown = 'failed';
    });
    return null;
  }

  if (action === 'take') {
    if (history ? history.blank() : false) return null;
    const taken = sheet.toDataURL('image/png');
    empty();
    context.drawImage(sheet, 0, 0);
    pinned.dataset.shown = String(state.showing);
    sheet.getContext('2d').clearRect(0, 0, sheet.width, sheet.height);
    if (history) history.reset();
    return taken;
  }

  const putUnder = (picture) => {
    if (history) history.under(picture);
    else sheet.getContext('2d').drawImage(picture, 0, 0);
  };

  if (action === 'give back' && address) {
    const picture = new Image();
    picture.src = address;
    picture.decode().then(() => putUnder(picture), () => {});
    return null;
  }

  if (action === 'give back') {
    const picture = document.createElement('canvas');
    picture.width = pinned.width;
    picture.height = pinned.height;
    picture.getContext('2d').drawImage(pinned, 0, 0);
    empty();
    delete pinned.dataset.shown;
    putUnder(picture);
  }
  return null;
}
