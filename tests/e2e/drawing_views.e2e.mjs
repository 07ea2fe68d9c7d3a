// The pen over the lesson's views in the installed program (build/stage): over a
// picture, the sheet lies on it and follows its zoom and its scrolling; over a paused
// video it draws, and a playing video turns it off with its drawing kept; with nothing
// shown (an empty folder) it draws on a blank board, white with the background button.
// Pixels are read from the canvas itself; nothing of a stroke reaches the server.
// Usage: node drawing_views.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import { eventually, test } from './harness.mjs';
import { assertClear, assertInk, inked, mouseStroke, paintButton, panel, panelButton, RED, toClient } from './drawing_canvas.mjs';
import { openPage, programTest, runInBrowser, waitFrame } from './installed_program.mjs';
import { lessonHomes, lessonItem, lessonTreeLabel as treeLabel, openLessonTab } from './lesson_fixture.mjs';

const { stage, demo, shot, temporary, start, cleanUp } = programTest();
const { makeLesson, resource } = lessonHomes(stage, demo);

const emptyFolder = 'Пустая папка';

// A program whose lesson has a picture, a video and an empty folder among its items.
async function lessonPage(ctx) {
  const home = temporary('kestrova-e2e-home-');
  makeLesson(home, { extra: [() => lessonItem('les08emp', emptyFolder, 'folder', null, [])] });
  const program = await start(stage, { home });
  const page = await openPage(ctx, program.url);
  await openLessonTab(page);
  return page;
}

const overlayShown = (page) => page.evaluate(() => document.getElementById('canvas').getClientRects().length > 0);

async function overlayOn(page) {
  await eventually(async () => assert.equal(await paintButton(page).isEnabled(), true, 'the paint button is enabled'));
  await paintButton(page).click();
  await eventually(async () => assert.ok(await overlayShown(page)));
  assert.ok(await panel(page).isVisible(), 'the colour panel comes with the sheet');
}

// The boxes of the sheet's canvas, of the part of it that takes input (its layer), of
// an element and of the part of that element in view.
const boxes = (page, id) => page.evaluate((viewId) => {
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  };
  const canvas = document.getElementById('canvas');
  const view = viewId && document.getElementById(viewId);
  const scroller = view && view.closest('.picture-area');
  return {
    canvas: box(canvas),
    layer: box(canvas.parentElement),
    view: view && box(view),
    inView: scroller && { ...box(scroller), width: scroller.clientWidth, height: scroller.clientHeight },
  };
}, id);

const near = (a, b, what) => {
  for (const side of Object.keys(b)) assert.ok(Math.abs(a[side] - b[side]) < 1, `${what}: ${JSON.stringify(a)} ~ ${JSON.stringify(b)}`);
};

// The canvas lies from the view's top left corner at the scale that covers it; only the
// part of it in view takes input.
async function waitSheetOver(page, id) {
  return eventually(async () => {
    const seen = await boxes(page, id);
    const scale = Math.max(seen.view.width / 1280, seen.view.height / 800);
    near(seen.canvas, { left: seen.view.left, top: seen.view.top, width: 1280 * scale, height: 800 * scale }, 'the canvas over the view');
    let visible = seen.view;
    if (seen.inView) {
      const left = Math.max(visible.left, seen.inView.left);
      const top = Math.max(visible.top, seen.inView.top);
      const right = Math.min(visible.left + visible.width, seen.inView.left + seen.inView.width);
      const bottom = Math.min(visible.top + visible.height, seen.inView.top + seen.inView.height);
      visible = { left, top, width: right - left, height: bottom - top };
    }
    near(seen.layer, visible, 'the sheet over the part of the view in sight');
    return seen;
  });
}

// What takes a press at a canvas point.
const hitAt = async (page, point) => page.evaluate(([x, y]) => {
  const element = document.elementFromPoint(x, y);
  return element ? element.id || element.tagName.toLowerCase() : null;
}, await toClient(page, point));

test('over a lesson picture the pen draws on the picture, and the sheet follows its zoom and its scrolling', async (ctx) => {
  const page = await lessonPage(ctx);
  await treeLabel(page, 'Оранжевая картинка').click();
  await eventually(async () => assert.ok(await page.locator('#image_view img').evaluate((img) => img.complete && img.naturalWidth === 640)));
  await overlayOn(page);
  // 640 × 400 shown 800 px wide: the canvas covers it exactly.
  const over = await waitSheetOver(page, 'image_view');
  assert.equal(Math.round(over.canvas.width), 800);
  assert.equal(Math.round(over.canvas.height), 500);

  const sent = page.sentEvents.length;
  await mouseStroke(page, [[200, 200], [300, 200], [700, 400], [1000, 400]]);
  await assertInk(page, [500, 300], RED, 'ink along the stroke');
  await assertInk(page, [850, 400], RED);
  await assertClear(page, [250, 200], 'the press alone draws nothing');
  await assertClear(page, [500, 320], 'the line is 5 px wide, under the pointer');
  assert.deepEqual(page.sentEvents.slice(sent), [], 'a stroke sends nothing');
  assert.equal(await hitAt(page, [850, 400]), 'canvas', 'the sheet lies on top of the picture');
  await shot(page, 'drawing-over-picture');

  // Zoomed near the slider's end, past the space: the picture scrolls in its area, the
  // canvas keeps to the picture, the sheet to the part in view.
  const slider = await page.locator('.q-page-sticky .q-slider').boundingBox();
  await page.mouse.click(slider.x + slider.width - 2, slider.y + slider.height / 2);
  await eventually(async () => assert.ok((await boxes(page, 'image_view')).view.width > 1150));
  let zoomed = await waitSheetOver(page, 'image_view');
  assert.ok(zoomed.inView.width < zoomed.view.width, 'the zoomed picture is wider than its area');
  await page.locator('.picture-area').evaluate((area) => { area.scrollLeft = 80; });
  zoomed = await eventually(async () => {
    const seen = await waitSheetOver(page, 'image_view');
    assert.ok(seen.view.left < seen.inView.left - 70, 'scrolled');
    return seen;
  });
  // The stroke is still where it was drawn on the picture.
  await assertInk(page, [850, 400], RED);
  assert.equal(await hitAt(page, [850, 400]), 'canvas');
  await mouseStroke(page, [[900, 600], [950, 600], [1100, 600]]);
  await assertInk(page, [1000, 600], RED, 'drawing on the zoomed, scrolled picture');
  await shot(page, 'drawing-over-zoomed-picture');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('over a paused video the pen draws; playing turns it off with the drawing kept; paused again it draws on', async (ctx) => {
  const page = await lessonPage(ctx);
  await treeLabel(page, 'Таблица настройки').click();
  const video = page.locator('#video_view');
  await eventually(async () => assert.ok(await video.evaluate((v) => v.readyState >= 2 && v.videoWidth === 320)));
  await overlayOn(page);
  // 320 × 240: the canvas covers it at 0.3, wider than the video, and only the video takes input.
  const over = await waitSheetOver(page, 'video_view');
  assert.equal(Math.round(over.layer.width), 320);
  assert.equal(Math.round(over.canvas.height), 240);

  await mouseStroke(page, [[100, 400], [200, 400], [800, 400]]);
  await assertInk(page, [500, 400], RED);
  assert.equal(await hitAt(page, [500, 400]), 'canvas');
  assert.notEqual(await hitAt(page, [1200, 400]), 'canvas', 'past the video no sheet');
  const drawn = await inked(page);
  await shot(page, 'drawing-over-paused-video');

  // The pen does not draw over a picture that moves.
  await video.evaluate((v) => { v.muted = true; return v.play(); });
  await eventually(async () => assert.equal(await overlayShown(page), false, 'the sheet goes off'));
  await eventually(async () => assert.equal(await paintButton(page).isEnabled(), false));
  assert.equal(await panel(page).isVisible(), false);
  await video.evaluate((v) => v.pause());
  await overlayOn(page);
  await waitSheetOver(page, 'video_view');
  assert.equal(await inked(page), drawn, 'the drawing was kept');
  await mouseStroke(page, [[600, 200], [700, 200], [1000, 200]]);
  await assertInk(page, [800, 200], RED, 'drawing on the paused video again');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('with nothing shown the pen draws on a blank board, white with its button, and the drawing goes on over a resource', async (ctx) => {
  const page = await lessonPage(ctx);
  await treeLabel(page, emptyFolder).click();
  await eventually(async () => assert.deepEqual(await page.evaluate(() => ({
    cards: document.querySelectorAll('content > .q-card').length,
    frame: document.getElementById('center_iframe') !== null,
  })), { cards: 0, frame: false }));
  await overlayOn(page);

  // Where a resource would stand: fitted below the header, clear of the colour panel.
  await eventually(async () => {
    const seen = await page.evaluate(() => {
      const box = (element) => element.getBoundingClientRect().toJSON();
      return {
        canvas: box(document.getElementById('canvas')),
        layer: box(document.getElementById('canvas').parentElement),
        header: box(document.querySelector('.q-header')),
        panel: box(document.getElementById('drawing_colours')),
        page: box(document.querySelector('.q-page')),
        window: [window.innerWidth, window.innerHeight],
      };
    });
    near(seen.layer, { left: seen.canvas.left, top: seen.canvas.top, width: seen.canvas.width, height: seen.canvas.height }, 'the whole board takes input');
    assert.ok(Math.abs(seen.canvas.width / seen.canvas.height - 1.6) < 0.01, 'at 1280 × 800');
    assert.ok(seen.canvas.width > 600, `a board of some size: ${seen.canvas.width}`);
    assert.ok(seen.canvas.top >= seen.header.bottom && seen.canvas.bottom <= seen.window[1], 'below the header, in the window');
    assert.ok(seen.canvas.right <= seen.panel.left, 'clear of the colour panel');
    assert.ok(seen.canvas.left >= seen.page.left, 'clear of the drawer');
  });

  const look = async () => page.evaluate(([x, y]) => {
    const canvas = document.getElementById('canvas');
    return { top: document.elementFromPoint(x, y) === canvas, background: getComputedStyle(canvas).backgroundColor };
  }, await toClient(page, [640, 100]));
  assert.deepEqual(await look(), { top: true, background: 'rgba(0, 0, 0, 0)' });
  await panelButton(page, 'crop_5_4').click();
  await eventually(async () => assert.deepEqual(await look(), { top: true, background: 'rgb(255, 255, 255)' }));
  const sent = page.sentEvents.length;
  await mouseStroke(page, [[200, 300], [300, 300], [1000, 500]]);
  await assertInk(page, [650, 400], RED, 'ink on the board');
  await assertClear(page, [250, 300]);
  assert.deepEqual(page.sentEvents.slice(sent), [], 'a stroke sends nothing');
  await shot(page, 'drawing-blank-board');
  const drawn = await inked(page);

  // A resource of the lesson next: the sheet lies over its frame, with the board's drawing.
  await treeLabel(page, resource.label).click();
  await waitFrame(page, 'les01res');
  await eventually(async () => {
    const seen = await boxes(page, 'center_iframe');
    near(seen.canvas, seen.view, 'the canvas over the frame');
  });
  assert.equal(await inked(page), drawn, 'the drawing stays');
  assert.deepEqual(page.problems, []);
  await page.close();
});

await runInBrowser(cleanUp);
