// The drawing canvas "canvas" and its controls seen from a browser test: the paint
// button and the colour panel, the canvas's own 1280 × 800 pixels against window
// points, its pixels read back, strokes by mouse and by touch.
import assert from 'node:assert/strict';

export const paintButton = (page) => page.locator('.q-drawer--right .q-btn').filter({ hasText: 'brush' });
export const panel = (page) => page.locator('.q-page-sticky').filter({ has: page.locator('.q-knob') });
export const panelButton = (page, icon, color) =>
  panel(page).locator(color ? `.q-btn.text-${color}` : '.q-btn').filter({ hasText: new RegExp(`^${icon}$`) });

// A point of the canvas (its own pixels) in window coordinates, on whole pixels as
// mouse events have them.
export const toClient = (page, [x, y]) => page.evaluate(([cx, cy]) => {
  const canvas = document.getElementById('canvas');
  const box = canvas.getBoundingClientRect();
  return [Math.round(box.left + (cx * box.width) / canvas.width), Math.round(box.top + (cy * box.height) / canvas.height)];
}, [x, y]);
// The canvas point where a window point lands.
export const toCanvas = (page, [x, y]) => page.evaluate(([wx, wy]) => {
  const canvas = document.getElementById('canvas');
  const box = canvas.getBoundingClientRect();
  return [((wx - box.left) * canvas.width) / box.width, ((wy - box.top) * canvas.height) / box.height];
}, [x, y]);

// [r, g, b, a] of a canvas pixel.
export const pixel = (page, [x, y]) => page.evaluate(([px, py]) =>
  [...document.getElementById('canvas').getContext('2d').getImageData(px, py, 1, 1).data], [x, y]);
// The alpha of every pixel, summed: how much is drawn.
export const inked = (page) => page.evaluate(() => {
  const data = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 1280, 800).data;
  let sum = 0;
  for (let i = 3; i < data.length; i += 4) sum += data[i];
  return sum;
});

export const RED = [255, 0, 0];
export const BLUE = [0, 0, 255];

// Mostly covered in that colour; the edges of a line are smoothed.
export async function assertInk(page, point, rgb, message) {
  const [r, g, b, a] = await pixel(page, point);
  assert.ok(a >= 128 && [r, g, b].every((value, i) => Math.abs(value - rgb[i]) <= 8),
    `${message || 'ink'} at ${point}: ${[r, g, b, a]}`);
}
export async function assertClear(page, point, message) {
  assert.equal((await pixel(page, point))[3], 0, `${message || 'no ink'} at ${point}`);
}

// A press at the first point, one move to the second, moves in steps through the
// others, a release at the last.
export async function mouseStroke(page, points) {
  const [first, second, ...rest] = points;
  await page.mouse.move(...(await toClient(page, first)));
  await page.mouse.down();
  await page.mouse.move(...(await toClient(page, second)));
  for (const point of rest) await page.mouse.move(...(await toClient(page, point)), { steps: 4 });
  await page.mouse.up();
}

export async function touchStroke(page, points) {
  const at = async (point) => {
    const [x, y] = await toClient(page, point);
    return [{ x, y, id: 1 }];
  };
  const [first, ...rest] = points;
  await page.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: await at(first) });
  for (const point of rest) await page.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: await at(point) });
  await page.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}
