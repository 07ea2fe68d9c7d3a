// The main page's first screen on a reload: the settled screen of the load before,
// painted from the HTML alone before the page client's script has run, pixel for
// pixel the live page (its frames aside: they load only in the live page, and the
// resource pages in them move), and the live page the same once it has mounted; at
// another window size nothing of it shows.
// Usage: node first_screen.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, screenshotter, test } from './harness.mjs';
import { openPage, programRunner, runInBrowser } from './installed_program.mjs';

const [stage, catalogueJson, screenshotFolder] = process.argv.slice(2, 5).map((arg) => path.resolve(arg));
const shot = screenshotter(screenshotFolder);
const { start, cleanUp } = programRunner(stage, catalogueJson);

// The icon font and the pictures in, no transition running (a spinner of a frame still loading
// turns for as long): what a person sees once it is still.
async function settle(page) {
  await page.waitForFunction(() => document.fonts.status === 'loaded' && [...document.images].every((image) => image.complete));
  await eventually(async () => assert.deepEqual(await page.evaluate(() => document.getAnimations()
    .filter((animation) => animation.effect.getTiming().iterations !== Infinity)
    .map((animation) => animation.animationName || animation.transitionProperty)), []));
}

// The page as the HTML and the style sheets alone paint it, in a browser context
// that runs no script: what shows before the page's scripts have run.
async function openWithoutScripts(ctx, url, viewport) {
  const context = await ctx.browser.newContext({ javaScriptEnabled: false, viewport });
  const page = await context.newPage();
  await page.goto(url);
  return { page, close: () => context.close() };
}

// Pixels that differ between two screenshots of one size, outside the boxes left out.
async function differingPixels(browser, fileA, fileB, leftOut) {
  const page = await browser.newPage();
  try {
    const urls = [fileA, fileB].map((file) => 'data:image/png;base64,' + fs.readFileSync(file).toString('base64'));
    return await page.evaluate(async ({ urls, leftOut }) => {
      const images = await Promise.all(urls.map((url) => new Promise((resolve, reject) => {
        const image = new Image();
        image.onload = () => resolve(image);
        image.onerror = reject;
        image.src = url;
      })));
      const [a, b] = images.map((image) => {
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height);
      });
      if (a.width !== b.width || a.height !== b.height) return -1;
      let count = 0;
      for (let y = 0; y < a.height; y++) {
        for (let x = 0; x < a.width; x++) {
          if (leftOut.some((box) => x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height)) continue;
          const i = (y * a.width + x) * 4;
          if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) count++;
        }
      }
      return count;
    }, { urls, leftOut });
  } finally {
    await page.close();
  }
}

// The boxes of the page's frames: what they show is the resource pages' own (some move).
const frameBoxes = (page) => page.evaluate(() => [...document.querySelectorAll('iframe')].map((frame) => {
  const box = frame.getBoundingClientRect();
  return { x: Math.floor(box.x), y: Math.floor(box.y), width: Math.ceil(box.width) + 1, height: Math.ceil(box.height) + 1 };
}));

test('a reload paints the settled first screen before any script runs, and the mount leaves it as it is', async (ctx) => {
  const program = await start(stage);
  const viewport = { width: 1600, height: 1000 };
  const page = await openPage(ctx, program.url);
  await settle(page);
  const live = await shot(page, 'first-screen-live');
  const frames = await frameBoxes(page);

  // The screen is kept once the client has settled and told the server; until then a
  // load paints nothing before the scripts.
  let withoutScripts;
  await eventually(async () => {
    if (withoutScripts) await withoutScripts.close();
    withoutScripts = await openWithoutScripts(ctx, program.url, viewport);
    assert.equal(await withoutScripts.page.locator('#app > .page-first-screen').count(), 1, 'the load carries the kept screen');
  }, 20000);
  const before = withoutScripts.page;
  assert.equal(await before.locator('#app .page-first-screen iframe[src], #app script').count(), 0,
    'the kept screen loads no frame and runs nothing');
  await settle(before);
  const painted = await shot(before, 'first-screen-before-the-scripts');
  assert.equal(await differingPixels(ctx.browser, live, painted, frames), 0, 'the kept screen is the live one');
  await withoutScripts.close();

  // A reload with its scripts: the mount takes the kept screen's place, and shows what it showed.
  await page.reload();
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  assert.equal(await page.locator('#app > .page-first-screen').count(), 0, 'the mount took its place');
  await settle(page);
  const mounted = await shot(page, 'first-screen-mounted');
  assert.deepEqual(await frameBoxes(page), frames);
  assert.equal(await differingPixels(ctx.browser, live, mounted, frames), 0, 'the mounted page is the page of before');

  // Laid out for another size, the kept screen would show another layout: it is not shown.
  const smaller = await openWithoutScripts(ctx, program.url, { width: 1280, height: 800 });
  const kept = smaller.page.locator('#app > .page-first-screen');
  assert.equal(await kept.count(), 1);
  assert.equal(await kept.evaluate((element) => getComputedStyle(element).display), 'none');
  await smaller.close();

  // The page works as ever: a click on another node of the tree is answered.
  const node = page.locator('#left_tree .q-tree .q-tree__node-header:not(.q-tree__node--selected)').first();
  const label = (await node.locator('.q-tree__node-header-content > div').last().textContent()).trim();
  await node.click();
  await eventually(async () => assert.equal((await page.locator('.q-header .text-bold').textContent()).trim(), label));
  assert.deepEqual(page.problems, []);
  await page.close();
});

await runInBrowser(cleanUp);
