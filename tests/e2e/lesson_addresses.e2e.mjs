// Resource items of a lesson from elsewhere whose address would end at another server
// of the machine (which would get the run's cookie with the request) or outside the
// product's resources: each is shown as a missing resource, and a server listening on
// another loopback port hears nothing of the program's page.
// Usage: node lesson_addresses.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, screenshotter, test } from './harness.mjs';
import { openPage, programRunner, runInBrowser } from './installed_program.mjs';
import { foreignAddresses, listenOnLoopback, writeLesson } from './lesson_addresses.mjs';
import { lessonTreeLabel as treeLabel, openLessonTab } from './lesson_fixture.mjs';

const [stage, catalogueJson, screenshotFolder] = process.argv.slice(2, 5).map((arg) => path.resolve(arg));
const shot = screenshotter(screenshotFolder);
const demo = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields;
const runner = programRunner(stage, catalogueJson);
const listeners = [];

test('a resource item whose address leaves the resources is shown as missing and reaches no other server', async (ctx) => {
  const stranger = await listenOnLoopback();
  listeners.push(stranger);
  const home = runner.temporary('kestrova-e2e-home-');
  const resource = demo.tree[0].children[0];
  const items = foreignAddresses(stranger.port);
  writeLesson(stage, demo, home, [{ id: 'good', label: resource.label, url: resource.url }, ...items]);
  const program = await runner.start(stage, { home });
  const origin = `http://localhost:${program.port}`;
  const page = await openPage(ctx, program.url);
  await openLessonTab(page);

  const frame = async () => (await page.locator('#center_iframe').elementHandle()).contentFrame();
  // The item's own resource first: the frame shows resources as before.
  await treeLabel(page, resource.label).click();
  await eventually(async () => assert.equal((await frame()).url(), `${origin}${resource.url}#/good`));

  for (const item of items) {
    await treeLabel(page, item.label).click();
    await eventually(async () => {
      assert.deepEqual(stranger.requests, [], `${item.url}: the other server was asked`);
      const shown = await frame();
      assert.equal(shown.url(), `${origin}/resources/#/${item.id}`, item.url);
      assert.match(await shown.locator('body').innerText(), /Ресурс не найден/, item.url);
    });
    // The address is nowhere in the page, neither in the frame nor elsewhere.
    assert.equal(await page.evaluate((url) => document.documentElement.outerHTML.includes(url), item.url), false, item.url);
  }
  await shot(page, 'lesson-address-refused');

  // The lesson's cards: the refused ones without a picture from their address.
  await treeLabel(page, 'Мой урок').click();
  const cards = page.locator('content > .q-card');
  await eventually(async () => assert.equal(await cards.count(), items.length + 1));
  const pictures = await cards.evaluateAll((all) => all.map((card) => card.querySelector('.q-img img')?.getAttribute('src') ?? null));
  assert.equal(pictures.filter((src) => src !== null).length, 1, JSON.stringify(pictures));
  assert.ok(pictures[0].startsWith(`${origin}/resources/`), pictures[0]);
  await shot(page, 'lesson-address-cards');

  // Nothing the page did on the way reached the other server; the page saw no fault.
  await page.reload();
  await page.waitForFunction(() => window.pageClient && window.pageClient.connected);
  assert.deepEqual(stranger.requests, []);
  assert.deepEqual(page.problems.filter((problem) => !/404/.test(problem)), []);
  await page.close();
});

await runInBrowser(async () => {
  for (const listener of listeners) await listener.close();
  await runner.cleanUp();
});
