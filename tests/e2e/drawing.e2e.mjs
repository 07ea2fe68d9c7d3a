// The drawing overlay in the installed program (a copy of build/stage whose product
// starts on a test page with a button), in a window smaller than 1280 × 800 so the
// canvas is shown scaled: mouse and touch draw under the pointer, a click alone leaves
// no mark, a release outside ends the stroke, the eraser over the white background,
// pass-through to the resource page, the overlay off and on and from resource to
// resource with its drawing, and off wherever the frame is not shown. Nothing of the
// drawing reaches the server, nor does its undo and redo by keys and buttons. Pixels
// are read from the canvas itself.
// Usage: node drawing.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { eventually, test } from './harness.mjs';
import {
  assertClear, assertInk, BLUE, inked, mouseStroke, paintButton, panel, panelButton, RED, toCanvas, toClient, touchStroke,
} from './drawing_canvas.mjs';
import {
  chooseInTree, colorButtonFill, drawingProduct, openPage, overlayOn, overlayShown, picture, viewport, waitAligned, waitPen,
} from './drawing_page.mjs';
import { programTest, runInBrowser, waitFrame } from './installed_program.mjs';

const { shot, variant, start, cleanUp } = programTest();

const folder = drawingProduct(variant);

test('mouse and touch draw under the pointer on the scaled canvas, from the first move, with round ends; a click draws nothing', async (ctx) => {
  const program = await start(folder);
  const page = await openPage(ctx, program.url);
  await overlayOn(page);
  assert.ok(await panel(page).isVisible(), 'the colour panel is shown with the overlay');
  await waitPen(page, { color: 'red', tool: 'brush', width: 5 });

  // Pressed at x = 100, first moved to x = 200: the stroke begins at 200.
  const sent = page.framesSent;
  await mouseStroke(page, [[100, 200], [200, 200], [400, 200], [600, 200]]);
  await assertInk(page, [400, 200], RED);
  await assertInk(page, [300, 200], RED);
  await assertClear(page, [150, 200], 'the press alone draws nothing');
  await assertClear(page, [400, 212], 'the line is 5 px wide, under the pointer');

  // A click without a move.
  const before = await inked(page);
  await page.mouse.click(...(await toClient(page, [800, 100])));
  assert.equal(await inked(page), before, 'a click leaves no mark');

  // A finger, in blue.
  await panelButton(page, 'circle', 'blue').click();
  await waitPen(page, { color: 'blue', tool: 'brush', width: 5 });
  await eventually(async () => assert.equal(await colorButtonFill(page), 'rgb(0, 0, 255)', 'the colour button shows the pen'));
  await touchStroke(page, [[200, 400], [300, 450], [400, 400], [600, 400]]);
  await assertInk(page, [600, 400], BLUE, 'the touch draws under the finger');
  await assertInk(page, [300, 450], BLUE);
  await assertClear(page, [200, 400], 'nothing before the first move');
  assert.equal(page.framesSent, sent + 1, 'the swatch was the one message: drawing sends nothing');

  // The widest pen through the knob's keys: round ends reach past both end points.
  await page.locator('.q-knob').focus();
  await page.keyboard.press('PageUp');
  await waitPen(page, { color: 'blue', tool: 'brush', width: 15 });
  // Where the first move and the release land, in canvas pixels.
  const from = Math.ceil((await toCanvas(page, await toClient(page, [300, 600])))[0]);
  const to = Math.floor((await toCanvas(page, await toClient(page, [500, 600])))[0]);
  await mouseStroke(page, [[250, 600], [300, 600], [400, 600], [500, 600]]);
  await assertInk(page, [to + 5, 600], BLUE, 'a round end past the last point');
  await assertInk(page, [from - 6, 600], BLUE, 'a round end before the first move point');
  await assertClear(page, [to + 10, 600]);
  await assertClear(page, [from - 11, 600], 'nothing between the press and the first move');
  await assertInk(page, [400, 605], BLUE, '15 px wide');
  await assertClear(page, [400, 611]);

  // Back to the narrowest: only the newest pen draws, no 15 px one left behind.
  await page.locator('.q-knob').focus();
  for (const key of ['PageDown', 'ArrowDown', 'ArrowDown', 'ArrowDown']) await page.keyboard.press(key);
  await waitPen(page, { color: 'blue', tool: 'brush', width: 2 });
  await mouseStroke(page, [[700, 700], [800, 700], [1000, 700]]);
  await assertInk(page, [900, 700], BLUE);
  await assertClear(page, [900, 705], 'one set of handlers, with the newest width');
  assert.equal(await page.evaluate(() => document.getElementById('canvas').width), 1280);

  // A release outside the canvas ends the stroke: back over it, the pen is up.
  const [x, y] = await toClient(page, [600, 100]);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(...(await toClient(page, [700, 100])), { steps: 3 });
  await page.mouse.move(viewport.width - 20, 40, { steps: 3 });
  await page.mouse.up();
  const ended = await inked(page);
  await page.mouse.move(...(await toClient(page, [700, 300])), { steps: 3 });
  await page.mouse.move(...(await toClient(page, [900, 300])), { steps: 3 });
  assert.equal(await inked(page), ended, 'no ink after the release outside');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('the eraser over the white background shows white; without it the resource; clearing leaves a white board', async (ctx) => {
  const program = await start(folder);
  const page = await openPage(ctx, program.url);
  await overlayOn(page);
  const ownRed = await colorButtonFill(page);
  await panelButton(page, 'circle', 'green').click();
  await eventually(async () => assert.equal(await colorButtonFill(page), 'rgb(0, 128, 0)'));
  await panelButton(page, 'circle', 'red').click();
  await waitPen(page, { color: 'red', tool: 'brush', width: 5 });
  await mouseStroke(page, [[200, 300], [300, 300], [900, 300]]);
  await mouseStroke(page, [[200, 500], [300, 500], [900, 500]]);
  await assertInk(page, [500, 300], RED);

  // The eraser is 20 px wide whatever the knob shows.
  await panelButton(page, 'highlight_off').click();
  await waitPen(page, { color: 'red', tool: 'eraser', width: 20 });
  assert.equal(await colorButtonFill(page), ownRed, 'no colour: the button shows its own red');
  await mouseStroke(page, [[500, 250], [500, 280], [500, 350], [500, 550]]);
  await assertClear(page, [500, 300]);
  await assertClear(page, [500, 500]);
  await assertInk(page, [515, 300], RED, 'the eraser is 20 px wide');

  // Without the background the resource page shows through the erased spot.
  const erased = await toClient(page, [500, 300]);
  const look = () => page.evaluate(([x, y]) => {
    const canvas = document.getElementById('canvas');
    return { top: document.elementFromPoint(x, y) === canvas, background: getComputedStyle(canvas).backgroundColor };
  }, erased);
  assert.deepEqual(await look(), { top: true, background: 'rgba(0, 0, 0, 0)' });
  await shot(page, 'drawing-erased-over-resource');

  await panelButton(page, 'crop_5_4').click();
  await eventually(async () => assert.deepEqual(await look(), { top: true, background: 'rgb(255, 255, 255)' }));
  await assertClear(page, [500, 300], 'the background leaves the pixels alone');
  await assertInk(page, [700, 300], RED);
  await shot(page, 'drawing-erased-over-white');

  await panelButton(page, 'cancel_presentation').click();
  await eventually(async () => assert.equal(await inked(page), 0));
  assert.equal((await look()).background, 'rgb(255, 255, 255)', 'an empty white board');
  await waitPen(page, { color: 'red', tool: 'eraser', width: 20 });
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('with the pass-through on, clicks reach the resource page and the drawing stays; off, the canvas catches them again', async (ctx) => {
  const program = await start(folder);
  const page = await openPage(ctx, program.url);
  await overlayOn(page);
  await mouseStroke(page, [[100, 100], [200, 150], [500, 150]]);
  const drawn = await inked(page);
  const count = () => page.frameLocator('#center_iframe').locator('#count').innerText();
  const button = await toClient(page, [1050, 600]);

  await page.mouse.click(...button);
  assert.equal(await count(), '0', 'the canvas catches the click');

  await panelButton(page, 'ads_click').click();
  await eventually(async () => assert.equal(
    await page.evaluate(([x, y]) => document.elementFromPoint(x, y).id, button), 'center_iframe'));
  await page.mouse.click(...button);
  await eventually(async () => assert.equal(await count(), '1'));
  await mouseStroke(page, [[300, 400], [400, 400], [600, 400]]);
  assert.equal(await inked(page), drawn, 'nothing is drawn while the input passes through');
  assert.ok(await overlayShown(page), 'the drawing stays visible');

  await panelButton(page, 'ads_click').click();
  await eventually(async () => assert.equal(
    await page.evaluate(([x, y]) => document.elementFromPoint(x, y).id, button), 'canvas'));
  await page.mouse.click(...button);
  assert.equal(await count(), '1');
  await mouseStroke(page, [[300, 400], [400, 400], [600, 400]]);
  assert.ok((await inked(page)) > drawn, 'drawing again');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('the drawing stays through the overlay off and on, to another resource, and away to a folder and back', async (ctx) => {
  const program = await start(folder);
  const page = await openPage(ctx, program.url);
  await overlayOn(page);
  await mouseStroke(page, [[150, 150], [250, 200], [500, 300], [900, 250]]);
  const drawn = await inked(page);
  assert.ok(drawn > 0);

  await paintButton(page).click();
  await eventually(async () => assert.equal(await overlayShown(page), false));
  assert.equal(await panel(page).isVisible(), false, 'the colour panel goes with the overlay');
  await overlayOn(page);
  assert.equal(await inked(page), drawn, 'off and on keeps the drawing');

  // Another resource: still on, over the new frame, with the drawing.
  await chooseInTree(page, 'Вторая страница');
  await waitFrame(page, 'd2');
  await waitAligned(page);
  assert.ok(await overlayShown(page));
  assert.equal(await inked(page), drawn, 'moving to another resource keeps the drawing');
  await shot(page, 'drawing-over-resource');

  // A folder's cards: the overlay and the panel go off, the paint button is disabled.
  await chooseInTree(page, 'Введение. Физика и её методы');
  await eventually(async () => assert.equal(await overlayShown(page), false));
  assert.equal(await panel(page).isVisible(), false);
  assert.ok(await paintButton(page).isDisabled());
  await chooseInTree(page, 'Страница для рисования');
  await waitFrame(page, 'd1');
  assert.equal(await overlayShown(page), false, 'it comes back only with the paint button');
  await overlayOn(page);
  assert.equal(await inked(page), drawn, 'the drawing is still there');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a colour from the picker goes on the colour button and on the pen', async (ctx) => {
  const program = await start(folder);
  const page = await openPage(ctx, program.url);
  await overlayOn(page);
  await panelButton(page, 'colorize').click();
  const spectrum = page.locator('.q-menu .q-color-picker__spectrum');
  await eventually(async () => assert.ok(await spectrum.isVisible()));
  // Low in the spectrum, a dark red: far from every dot button's colour.
  const box = await spectrum.boundingBox();
  await page.mouse.click(box.x + box.width * 0.8, box.y + box.height * 0.6);
  const picked = await eventually(async () => {
    const pen = await page.evaluate(() => window.kestrovaDrawing && window.kestrovaDrawing.settings);
    assert.match(pen.color, /^#[0-9a-f]{6}$/i);
    assert.notEqual(pen.color.toLowerCase(), '#ff0000', 'a colour of its own');
    assert.equal(pen.tool, 'brush');
    return pen.color;
  });
  const rgb = [1, 3, 5].map((at) => parseInt(picked.slice(at, at + 2), 16));
  await eventually(async () => assert.equal(await colorButtonFill(page), `rgb(${rgb.join(', ')})`));
  await page.keyboard.press('Escape');
  await eventually(async () => assert.equal(await spectrum.count(), 0));
  await mouseStroke(page, [[300, 500], [400, 500], [700, 500]]);
  await assertInk(page, [550, 500], rgb, 'the picked colour');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

// The server's script that clears the drawing has been received and run.
const waitClearing = (page, before) => eventually(async () => {
  assert.ok(page.scriptsReceived.filter((text) => text.includes('kestrovaDrawingHistory.clear')).length > before);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
});
const clearings = (page) => page.scriptsReceived.filter((text) => text.includes('kestrovaDrawingHistory.clear')).length;
const undoButton = (page) => page.locator('#drawing_undo');
const redoButton = (page) => page.locator('#drawing_redo');
// Which of undo and redo can be pressed.
const enabled = async (page) => ({ undo: await undoButton(page).isEnabled(), redo: await redoButton(page).isEnabled() });

test('undo and redo by keys and buttons take back pen, eraser and clearing, exactly, without a message to the server', async (ctx) => {
  const program = await start(folder);
  const page = await openPage(ctx, program.url);
  await overlayOn(page);
  await waitPen(page, { color: 'red', tool: 'brush', width: 5 });
  assert.deepEqual(await enabled(page), { undo: false, redo: false }, 'nothing to undo or redo on a new page');
  const blank = await picture(page);

  // Red across, then the eraser through it; every picture on the way is kept.
  await mouseStroke(page, [[200, 300], [300, 300], [900, 300]]);
  const redLine = await picture(page);
  await panelButton(page, 'highlight_off').click();
  await waitPen(page, { color: 'red', tool: 'eraser', width: 20 });
  let sent = page.framesSent;
  await mouseStroke(page, [[500, 250], [500, 280], [500, 350]]);
  await assertClear(page, [500, 300]);
  const erased = await picture(page);
  // A click with no move is no step: one undo takes the eraser stroke back.
  await page.mouse.click(...(await toClient(page, [800, 600])));
  assert.deepEqual(await enabled(page), { undo: true, redo: false });

  await page.keyboard.press('Control+z');
  assert.equal(await picture(page), redLine, 'Ctrl+Z takes the eraser stroke back, pixel for pixel');
  await assertInk(page, [500, 300], RED);
  assert.deepEqual(await enabled(page), { undo: true, redo: true });
  await page.keyboard.press('Control+z');
  assert.equal(await picture(page), blank, 'and then the pen stroke');
  assert.deepEqual(await enabled(page), { undo: false, redo: true });
  await page.keyboard.press('Control+z');
  assert.equal(await picture(page), blank, 'nothing more to undo');

  await page.keyboard.press('Control+Shift+Z');
  assert.equal(await picture(page), redLine, 'Ctrl+Shift+Z redoes');
  await page.keyboard.press('Control+y');
  assert.equal(await picture(page), erased, 'Ctrl+Y redoes');
  assert.deepEqual(await enabled(page), { undo: true, redo: false });
  assert.equal(page.framesSent, sent, 'drawing, undoing and redoing send nothing');

  // The buttons do the same.
  await undoButton(page).click();
  assert.equal(await picture(page), redLine, 'the undo button');
  await redoButton(page).click();
  assert.equal(await picture(page), erased, 'the redo button');
  assert.equal(page.framesSent, sent, 'the buttons send nothing');

  // Clearing is a step of its own; an empty canvas gives none.
  await panelButton(page, 'cancel_presentation').click();
  await eventually(async () => assert.equal(await inked(page), 0));
  sent = page.framesSent;
  await undoButton(page).click();
  assert.equal(await picture(page), erased, 'the clearing is undone');
  await redoButton(page).click();
  assert.equal(await inked(page), 0, 'and done again');
  assert.equal(page.framesSent, sent, 'undoing a clearing sends nothing');
  const before = clearings(page);
  await panelButton(page, 'cancel_presentation').click();
  await waitClearing(page, before);
  await undoButton(page).click();
  assert.equal(await picture(page), erased, 'clearing an empty canvas was no step');

  // A new stroke after an undo leaves nothing to redo.
  await undoButton(page).click();
  assert.equal(await picture(page), redLine);
  await panelButton(page, 'circle', 'blue').click();
  await waitPen(page, { color: 'blue', tool: 'brush', width: 5 });
  await mouseStroke(page, [[200, 500], [300, 500], [600, 500]]);
  assert.deepEqual(await enabled(page), { undo: true, redo: false });
  await page.keyboard.press('Control+Shift+Z');
  await assertInk(page, [500, 300], RED, 'no redo of the eraser after a new stroke');
  await assertInk(page, [400, 500], BLUE);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('undo goes back 60 strokes and no further; keys in a text field and with Alt are left alone; a stroke undone while drawn ends', async (ctx) => {
  const program = await start(folder);
  const page = await openPage(ctx, program.url);
  await overlayOn(page);
  await waitPen(page, { color: 'red', tool: 'brush', width: 5 });
  // More strokes than are kept: the oldest go into the picture undo starts from.
  const pictures = [await picture(page)];
  const steps = 65;
  const kept = 60;
  for (let i = 0; i < steps; i++) {
    const y = 20 + i * 12;
    await mouseStroke(page, [[100, y], [150 + i * 10, y], [300 + i * 10, y]]);
    pictures.push(await picture(page));
  }
  const sent = page.framesSent;
  for (let i = steps - 1; i >= steps - kept; i--) {
    await page.keyboard.press('Control+z');
    assert.equal(await picture(page), pictures[i], `back to the picture after ${i} strokes`);
  }
  assert.deepEqual(await enabled(page), { undo: false, redo: true });
  await page.keyboard.press('Control+z');
  assert.equal(await picture(page), pictures[steps - kept], 'no further back than the strokes kept');
  for (let i = steps - kept + 1; i <= steps; i++) {
    await page.keyboard.press('Control+y');
    if (i % 10 === 0 || i === steps) assert.equal(await picture(page), pictures[i], `forward to ${i} strokes`);
  }
  assert.equal(page.framesSent, sent);

  // Keys that are not undo, or not for the drawing.
  const refusals = [
    ['Alt+Control+z', 'with Alt'],
    ['z', 'without Ctrl'],
    ['Control+x', 'another key'],
  ];
  for (const [key, why] of refusals) {
    await page.keyboard.press(key);
    assert.equal(await picture(page), pictures[steps], `${why}: no undo`);
  }
  // A text field of the page keeps its own Ctrl+Z.
  await page.evaluate(() => {
    const field = document.createElement('input');
    field.id = 'scratch_field';
    document.body.appendChild(field);
  });
  await page.locator('#scratch_field').focus();
  await page.keyboard.press('Control+z');
  assert.equal(await picture(page), pictures[steps], 'in a text field: no undo of the drawing');
  await page.locator('#scratch_field').evaluate((field) => field.remove());
  // Handled by someone else before.
  await page.evaluate(() => {
    window.handleZ = (event) => {
      if (event.code === 'KeyZ') event.preventDefault();
    };
    window.addEventListener('keydown', window.handleZ, { capture: true });
    document.activeElement.blur();
  });
  await page.keyboard.press('Control+z');
  assert.equal(await picture(page), pictures[steps], 'a key already handled: no undo');
  await page.evaluate(() => window.removeEventListener('keydown', window.handleZ, { capture: true }));

  // Undone in the middle of a stroke: the rest of the drag draws nothing.
  await page.mouse.move(...(await toClient(page, [900, 100])));
  await page.mouse.down();
  await page.mouse.move(...(await toClient(page, [1000, 100])), { steps: 3 });
  await page.keyboard.press('Control+z');
  assert.equal(await picture(page), pictures[steps]);
  await page.mouse.move(...(await toClient(page, [1100, 200])), { steps: 3 });
  await page.mouse.up();
  assert.equal(await picture(page), pictures[steps], 'the undone stroke does not go on');

  // With the overlay off, Ctrl+Z is not the drawing's.
  await paintButton(page).click();
  await eventually(async () => assert.equal(await overlayShown(page), false));
  await page.keyboard.press('Control+z');
  await overlayOn(page);
  assert.equal(await picture(page), pictures[steps], 'no undo while the drawing is hidden');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

await runInBrowser(cleanUp);
