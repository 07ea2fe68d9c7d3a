// Drawings kept for a resource in the installed program: the pin button moves the
// sheet's drawing onto the resource shown, into a file of its own; it is shown under
// the sheet on that resource alone, pixel for pixel at any scale, with the pen off too,
// and again after a restart. Unpin gives it back to the sheet, a deletion comes back by
// its toast's undo, a damaged file is set aside, and a folder that cannot be made is a
// failure told as one. The sheet itself stays as it was: its strokes stay across moves
// until cleared, its undo is its own, and drawing sends nothing.
// Usage: node kept_drawings.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { inked, mouseStroke, panelButton } from './drawing_canvas.mjs';
import { drawingProduct, openPage, overlayOn, picture, waitAligned } from './drawing_page.mjs';
import { eventually, test } from './harness.mjs';
import { openPage as openProgramPage, programTest, runInBrowser, waitFrame } from './installed_program.mjs';
import { lessonHomes, lessonItem, lessonTreeLabel, openLessonTab } from './lesson_fixture.mjs';

const { stage, demo, shot, temporary, variant, start, cleanUp } = programTest();
const { userFolder, writeLesson } = lessonHomes(stage, demo);
const shortName = demo.short_name;
const folder = drawingProduct(variant);

const drawingsFolder = (home) => path.join(home, 'kestrova', shortName, 'drawings');
// The file of a resource's drawing: its node id's bytes in hex.
const drawingFile = (home, id) => path.join(drawingsFolder(home), Buffer.from(id).toString('hex') + '.png');

const pinButton = (page) => panelButton(page, 'push_pin');
const menuItem = (page, label) => page.locator('.q-menu .q-item').filter({ hasText: label });
const toast = (page, text) => page.locator('.q-notification').filter({ hasText: text });
const blank = (page, id) => page.evaluate((canvasId) => {
  const data = document.getElementById(canvasId).getContext('2d').getImageData(0, 0, 1280, 800).data;
  for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) return false;
  return true;
}, id);
const pinFilled = (page) => pinButton(page).evaluate((button) => !button.classList.contains('q-btn--outline'));

// A red line and a blue one, on the sheet.
async function drawSomething(page) {
  await mouseStroke(page, [[150, 150], [250, 200], [600, 300], [1000, 250]]);
  await panelButton(page, 'circle', 'blue').click();
  await eventually(async () => assert.equal(await page.evaluate(() => window.kestrovaDrawing.settings.color), 'blue'));
  await mouseStroke(page, [[200, 600], [300, 620], [700, 500]]);
  return picture(page);
}

// Pins the sheet's drawing and waits for the page to show it kept.
async function pin(page) {
  await pinButton(page).click();
  await eventually(async () => assert.equal(await toast(page, 'Рисунок закреплён за ресурсом').count(), 1));
  await eventually(async () => assert.ok(await pinFilled(page)));
}

// The kept drawing of this resource is shown: the page has drawn it.
async function waitPinnedShown(page, expected) {
  await eventually(async () => {
    assert.ok(await page.evaluate(() => /^\d+$/.test(document.getElementById('pinned_drawing').dataset.shown || '')));
    assert.equal(await picture(page, 'pinned_drawing'), expected);
  });
}

async function openMenu(page) {
  await pinButton(page).click();
  await menuItem(page, 'Открепить').waitFor();
  // Until its fade has ended.
  await eventually(async () => assert.equal(await page.locator('.q-menu').evaluate((menu) => getComputedStyle(menu).opacity), '1'));
}

// The canvases' box in the window, to compare what the eye sees.
const canvasBox = (page) => page.evaluate(() => {
  const box = document.getElementById('pinned_drawing').getBoundingClientRect();
  return { x: box.left, y: box.top, width: box.width, height: box.height };
});

// How two screenshots of one size differ: the pixels that do and the largest difference
// of a colour channel, read by the browser's own decoder.
const screenDifference = (page, first, second) => page.evaluate(async ([a, b]) => {
  const pixels = async (base64) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + base64;
    await image.decode();
    const canvas = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return context.getImageData(0, 0, image.naturalWidth, image.naturalHeight).data;
  };
  const [one, two] = [await pixels(a), await pixels(b)];
  if (one.length !== two.length) return { pixels: Infinity, most: 255 };
  let differing = 0;
  let most = 0;
  for (let i = 0; i < one.length; i += 4) {
    let here = 0;
    for (let c = 0; c < 4; c++) here = Math.max(here, Math.abs(one[i + c] - two[i + c]));
    if (here > 0) differing++;
    most = Math.max(most, here);
  }
  return { pixels: differing, most };
}, [first.toString('base64'), second.toString('base64')]);

// The canvases lie over the frame at a scale that no longer changes from frame to frame.
async function waitSettled(page) {
  await eventually(async () => {
    await waitAligned(page);
    const before = await canvasBox(page);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.deepEqual(await canvasBox(page), before);
    assert.equal(await page.evaluate(() => document.body.classList.contains('q-body--layout-animate')), false);
  });
}

// A program with a HOME of its own, the pen on and a drawing pinned on the first resource.
async function startPinned(ctx) {
  const home = temporary('kestrova-e2e-home-');
  const program = await start(folder, { home });
  const page = await openPage(ctx, program.url);
  await overlayOn(page);
  const drawn = await drawSomething(page);
  await pin(page);
  return { home, program, page, drawn };
}

test('pinned on A: on B the empty sheet, back on A pixel for pixel at two scales, with the pen off, and after a restart', async (ctx) => {
  const { home, program, page, drawn } = await startPinned(ctx);
  assert.ok(fs.statSync(drawingFile(home, 'd1')).size > 0, 'kept in its file');
  assert.equal(await inked(page), 0, 'the sheet is empty');
  assert.equal(await picture(page, 'pinned_drawing'), drawn, 'the strokes, pixel for pixel');

  // Page Down: the other resource shows nothing kept and the empty sheet.
  await page.locator('body').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('PageDown');
  await waitFrame(page, 'd2');
  await eventually(async () => assert.equal(await blank(page, 'pinned_drawing'), true));
  assert.equal(await inked(page), 0);
  assert.equal(await pinFilled(page), false);
  await page.keyboard.press('PageUp');
  await waitFrame(page, 'd1');
  await waitPinnedShown(page, drawn);
  await shot(page, 'kept-drawing-back-on-its-resource');

  // Another scale: the kept drawing looks exactly as the same strokes on the sheet.
  // Smaller still, so that the drawer keeps lying over the page.
  const firstScale = (await canvasBox(page)).width;
  await page.setViewportSize({ width: 960, height: 640 });
  await waitSettled(page);
  assert.ok((await canvasBox(page)).width < firstScale - 50, 'another scale');
  // Toasts and tooltips come and go over the canvases: they are no part of the picture.
  const overlays = await page.addStyleTag({ content: '.q-notifications, .q-tooltip { display: none !important; }' });
  const box = await canvasBox(page);
  const kept = await page.screenshot({ clip: box });
  await openMenu(page);
  await menuItem(page, 'Открепить').click();
  await eventually(async () => assert.equal(await picture(page), drawn, 'back on the sheet'));
  assert.equal(await blank(page, 'pinned_drawing'), true);
  assert.equal(fs.existsSync(drawingFile(home, 'd1')), false, 'no longer kept');
  await eventually(async () => assert.equal(await menuItem(page, 'Открепить').isVisible(), false));
  assert.deepEqual(await canvasBox(page), box, `the same place and scale: ${JSON.stringify(box)}`);
  // The canvases' own pixels are the same to the bit (above). On screen, two scaled
  // canvases may be filtered in tiles of their own: a few smoothed edge pixels differ by
  // a level or three, where a drawing out of place by one pixel differs in thousands.
  const difference = await screenDifference(page, kept, await page.screenshot({ clip: box }));
  assert.ok(difference.pixels <= 100 && difference.most <= 6, `as the sheet shows it: ${JSON.stringify(difference)}`);
  await overlays.evaluate((style) => style.remove());

  // Kept again, and shown with the pen off: clicks go through to the page.
  await pin(page);
  await page.locator('.q-drawer--right .q-btn').filter({ hasText: 'brush' }).click();
  await eventually(async () => assert.equal(await page.evaluate(() => document.getElementById('canvas').getClientRects().length), 0));
  assert.ok(await page.evaluate(() => document.getElementById('pinned_drawing').getClientRects().length > 0), 'still shown');
  const button = await page.evaluate(() => {
    const box = document.getElementById('pinned_drawing').getBoundingClientRect();
    return [box.left + (1050 * box.width) / 1280, box.top + (600 * box.height) / 800];
  });
  assert.equal(await page.evaluate(([x, y]) => document.elementFromPoint(x, y).id, button), 'center_iframe');
  await page.mouse.click(...button);
  await eventually(async () => assert.equal(await page.frameLocator('#center_iframe').locator('#count').innerText(), '1'));
  await shot(page, 'kept-drawing-pen-off');
  assert.deepEqual(page.problems, []);
  await page.context().close();

  await program.stop();
  const again = await start(folder, { home });
  const restarted = await openPage(ctx, again.url);
  await waitPinnedShown(restarted, drawn);
  assert.deepEqual(restarted.problems, []);
  await restarted.context().close();
});

test('the sheet stays the sheet over a kept drawing: its strokes go along, clear and undo touch only them, drawing sends nothing', async (ctx) => {
  const { page, drawn: kept } = await startPinned(ctx);

  const sent = page.framesSent;
  await mouseStroke(page, [[100, 400], [200, 400], [1100, 420]]);
  const sheet = await picture(page);
  assert.ok((await inked(page)) > 0);
  assert.equal(page.framesSent, sent, 'no message while the pen moves');

  await page.locator('body').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('PageDown');
  await waitFrame(page, 'd2');
  await eventually(async () => assert.equal(await blank(page, 'pinned_drawing'), true));
  assert.equal(await picture(page), sheet, 'the sheet goes along');
  await page.keyboard.press('PageUp');
  await waitFrame(page, 'd1');
  await waitPinnedShown(page, kept);
  assert.equal(await picture(page), sheet);

  await panelButton(page, 'cancel_presentation').click();
  await eventually(async () => assert.equal(await inked(page), 0));
  assert.equal(await picture(page, 'pinned_drawing'), kept, 'clearing leaves the kept drawing');
  await page.keyboard.press('Control+z');
  assert.equal(await picture(page), sheet, 'undo is the sheet\'s');
  await page.keyboard.press('Control+z');
  assert.equal(await inked(page), 0, 'the strokes before the pin are no longer the sheet\'s to undo');
  assert.equal(await picture(page, 'pinned_drawing'), kept);
  await shot(page, 'kept-drawing-under-the-sheet');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a deleted drawing comes back by the toast\'s undo', async (ctx) => {
  const { home, page, drawn } = await startPinned(ctx);
  const bytes = fs.readFileSync(drawingFile(home, 'd1'));

  await openMenu(page);
  await shot(page, 'kept-drawing-menu');
  await menuItem(page, 'Удалить рисунок').click();
  await eventually(async () => assert.equal(await blank(page, 'pinned_drawing'), true));
  assert.equal(fs.existsSync(drawingFile(home, 'd1')), false);
  assert.equal(await inked(page), 0, 'nothing goes onto the sheet');
  const deleted = toast(page, 'Рисунок удалён');
  await deleted.waitFor();
  await deleted.getByText('Отменить').click();
  await waitPinnedShown(page, drawn);
  assert.ok(fs.readFileSync(drawingFile(home, 'd1')).equals(bytes), 'the same file back');
  assert.ok(await pinFilled(page));
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a damaged drawing is set aside and the resource shows without it; a folder that cannot be made fails the pin aloud', async (ctx) => {
  const home = temporary('kestrova-e2e-home-');
  fs.mkdirSync(drawingsFolder(home), { recursive: true });
  fs.writeFileSync(drawingFile(home, 'd1'), '\x89PNG\r\n\x1a\nоборван');
  const program = await start(folder, { home });
  const page = await openPage(ctx, program.url);
  await eventually(async () => assert.equal(await toast(page, 'повреждён').count(), 1));
  await shot(page, 'kept-drawing-damaged');
  const names = fs.readdirSync(drawingsFolder(home));
  assert.equal(names.length, 1);
  assert.match(names[0], /^6431\.png\.damaged-\d{8}-\d{6}$/);
  assert.equal(fs.readFileSync(path.join(drawingsFolder(home), names[0]), 'latin1'), Buffer.from('\x89PNG\r\n\x1a\nоборван').toString('latin1'));
  assert.equal(await blank(page, 'pinned_drawing'), true);
  assert.match(program.log(), /WARNING Файл рисунка ресурса d1 не загружается/);
  await page.context().close();

  // A file where the folder should be: nothing is claimed and the strokes stay.
  const blocked = temporary('kestrova-e2e-home-');
  fs.mkdirSync(path.dirname(drawingsFolder(blocked)), { recursive: true });
  fs.writeFileSync(drawingsFolder(blocked), 'не папка');
  const second = await start(folder, { home: blocked });
  const other = await openPage(ctx, second.url);
  await overlayOn(other);
  const drawn = await drawSomething(other);
  await pinButton(other).click();
  await eventually(async () => assert.equal(await toast(other, 'Не удалось закрепить рисунок').count(), 1));
  await eventually(async () => assert.equal(await picture(other), drawn, 'the strokes are back on the sheet'));
  assert.equal(await toast(other, 'закреплён').count(), 0, 'no success');
  assert.equal(await pinFilled(other), false);
  assert.equal(await blank(other, 'pinned_drawing'), true);
  assert.equal(fs.readFileSync(drawingsFolder(blocked), 'utf8'), 'не папка');
  await shot(other, 'kept-drawing-not-kept');
  assert.deepEqual(other.problems, []);
  await other.context().close();
});

const lessonButton = (page, icon) => page.locator('.q-page-sticky .q-btn').filter({ has: page.locator('i', { hasText: new RegExp(`^${icon}$`) }) });

// The lesson tab in a window wide enough for the drawer beside the page, its item shown.
async function openLessonItem(ctx, url) {
  const page = await openProgramPage(ctx, url);
  await openLessonTab(page);
  await lessonTreeLabel(page, 'Рисуем в уроке').click();
  await waitFrame(page, 'les01res');
  return page;
}

test('a lesson item\'s kept drawing goes into the lesson archive and comes back from it under another HOME', async (ctx) => {
  const home = temporary('kestrova-e2e-home-');
  writeLesson(home, lessonItem('rootlesson', 'Мой урок', 'folder', null, [
    lessonItem('les01res', 'Рисуем в уроке', 'resource', '/resources/intro/draw-target.html'),
  ]));
  const program = await start(folder, { home });
  const page = await openLessonItem(ctx, program.url);
  await page.locator('.q-drawer--right .q-btn').filter({ hasText: 'brush' }).click();
  await eventually(async () => assert.ok(await page.evaluate(() => document.getElementById('canvas').getClientRects().length > 0)));
  const drawn = await drawSomething(page);
  await pin(page);
  const itemDrawing = path.join('drawings', Buffer.from('les01res').toString('hex') + '.png');
  assert.ok(fs.existsSync(path.join(userFolder(home), itemDrawing)), 'kept in the lesson folder');

  const downloaded = page.waitForEvent('download', { timeout: 120000 });
  await lessonButton(page, 'download').click();
  const archive = path.join(temporary('kestrova-e2e-archive-'), 'мой_урок.lesson');
  await (await downloaded).saveAs(archive);
  const entries = execFileSync('unzip', ['-Z1', archive], { encoding: 'utf8' }).trim().split('\n').sort();
  assert.deepEqual(entries, [itemDrawing, 'my_lesson.m']);
  await page.close();
  await program.stop();

  const elsewhere = await start(folder);
  const other = await openProgramPage(ctx, elsewhere.url);
  await openLessonTab(other);
  await lessonButton(other, 'upload').click();
  const dialog = other.locator('.q-dialog .q-card').filter({ has: other.locator('.q-uploader') });
  await dialog.waitFor();
  await dialog.locator('input[type=file]').setInputFiles(archive);
  await eventually(async () => assert.equal(await toast(other, 'Урок успешно загружен').count(), 1), 60000);
  await eventually(async () => assert.equal(await other.locator('.q-dialog').count(), 0));
  await lessonTreeLabel(other, 'Рисуем в уроке').click();
  await waitFrame(other, 'les01res');
  await waitPinnedShown(other, drawn);
  assert.ok(fs.readFileSync(path.join(userFolder(elsewhere.home), itemDrawing)).equals(
    fs.readFileSync(path.join(userFolder(home), itemDrawing))));
  await shot(other, 'kept-drawing-lesson-item-elsewhere');
  assert.deepEqual(other.problems, []);
  await other.close();
});

await runInBrowser(cleanUp);
