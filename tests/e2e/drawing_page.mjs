// The drawing overlay's page for browser tests: a product whose first two resources
// are a pale test page with a button and the demo's measurements page, opened on a
// touch screen smaller than 1280 × 800 so the canvas is shown scaled, with the overlay
// on over the frame, the pen the server sent and the canvases' pictures.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { paintButton, panel, panelButton } from './drawing_canvas.mjs';
import { eventually } from './harness.mjs';
import { openPage as openProgramPage, waitFrame } from './installed_program.mjs';

// The product starts on the test page; the demo's measurements page is next to it.
export function drawingProduct(variant) {
  const folder = variant((fields) => {
    fields.tree.unshift(
      { id: 'd1', label: 'Страница для рисования', url: '/resources/intro/draw-target.html', type: 'lesson', parent: null },
      { id: 'd2', label: 'Вторая страница', url: '/resources/intro/measurements.html', type: 'lesson', parent: null },
    );
  });
  // A pale page with a button in its lower right part that counts its clicks.
  fs.writeFileSync(path.join(folder, 'resources', 'intro', 'draw-target.html'), `<!doctype html>
<html><head><meta charset="utf-8"><style>
  html, body { margin: 0; width: 1280px; height: 800px; overflow: hidden; background: #fff6d5; font: 40px sans-serif; }
  #press { position: absolute; left: 900px; top: 500px; width: 300px; height: 200px; font-size: 40px; }
</style></head><body><p style="margin: 40px">Страница для рисования</p>
<button id="press">Нажми</button> <output id="count">0</output>
<script src="../common/resource.js"></script>
<script>
  let clicks = 0;
  document.getElementById('press').addEventListener('click', () => {
    document.getElementById('count').textContent = String(++clicks);
  });
  Resource.announce('appLoaded');
</script></body></html>`);
  return folder;
}

export const viewport = { width: 1100, height: 720 };

// The page on a touch screen, once its drawing resource has loaded.
export async function openPage(ctx, url) {
  const page = await openProgramPage(ctx, url, {
    viewport,
    hasTouch: true,
    // Every WebSocket frame the page sends, to count those of a drag.
    watch: (opened) => {
      opened.framesSent = 0;
      opened.scriptsReceived = [];
      opened.on('websocket', (socket) => {
        socket.on('framesent', () => opened.framesSent++);
        socket.on('framereceived', (frame) => opened.scriptsReceived.push(String(frame.payload)));
      });
    },
  });
  await waitFrame(page, 'd1');
  page.cdp = await page.context().newCDPSession(page);
  return page;
}

export const colorButtonFill = (page) => panelButton(page, 'colorize').evaluate((button) => getComputedStyle(button).backgroundColor);
export const treeLabel = (page, label) => page.locator('#left_tree .q-tree__node-header-content').getByText(label, { exact: true });
export const drawerToggle = (page) => page.locator('.q-page-sticky .q-btn').filter({ hasText: 'more_horiz' });
// In a window this narrow the drawer lies over the page, closed until the toggle opens
// it, and a resource chosen closes it again: once it has stopped sliding, it is opened
// if it is closed.
export async function chooseInTree(page, label) {
  await eventually(async () =>
    assert.equal(await page.evaluate(() => document.body.classList.contains('q-body--layout-animate')), false));
  if (!(await treeLabel(page, label).isVisible())) await drawerToggle(page).click();
  await treeLabel(page, label).click();
}

export const overlayShown = (page) => page.evaluate(() => document.getElementById('canvas').getClientRects().length > 0);

// Waits for the overlay over the frame, exactly at its place and scale.
export async function waitAligned(page) {
  await eventually(async () => {
    const boxes = await page.evaluate(() => {
      const box = (element) => {
        const r = element.getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
      };
      return { frame: box(document.getElementById('center_iframe')), canvas: box(document.getElementById('canvas')) };
    });
    for (const side of ['left', 'top', 'width', 'height'])
      assert.ok(Math.abs(boxes.frame[side] - boxes.canvas[side]) < 1, `the canvas lies over the frame: ${JSON.stringify(boxes)}`);
    assert.ok(boxes.canvas.width < 1280 && boxes.canvas.width > 300, `the canvas is shown scaled: ${boxes.canvas.width}`);
  });
}

export async function overlayOn(page) {
  await paintButton(page).click();
  await eventually(async () => assert.ok(await overlayShown(page)));
  await waitAligned(page);
  // The unscaled canvas must not make the page scroll.
  const scroll = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight]);
  assert.deepEqual(scroll, [viewport.width, viewport.height], 'the page does not scroll');
}

// The pen the server sent last has reached the page.
export const waitPen = (page, pen) => eventually(async () =>
  assert.deepEqual(await page.evaluate(() => window.kestrovaDrawing && window.kestrovaDrawing.settings), pen));

// A whole canvas as a hash of its pixels, to compare pictures.
export const picture = (page, id = 'canvas') => page.evaluate((canvasId) => {
  const data = document.getElementById(canvasId).getContext('2d').getImageData(0, 0, 1280, 800).data;
  let hash = 0x811c9dc5;
  for (let i = 0; i < data.length; i++) hash = Math.imul(hash ^ data[i], 0x01000193);
  return hash >>> 0;
}, id);
