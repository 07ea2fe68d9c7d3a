// The presenter keys in the installed program (build/stage) with the demo product, a
// fresh HOME each start: every key on the main page and inside the resource frame, the
// black screen, and the keys that are left alone (text fields, a page that handled the
// key itself, Ctrl/Alt/Meta, a slide stepper and a quiz of the resource's own).
// Usage: node presenter_keys.e2e.mjs STAGE_FOLDER CATALOGUE_JSON SCREENSHOT_FOLDER
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, screenshotter, test } from './harness.mjs';
import { openPage as openProgramPage, programRunner, runInBrowser } from './installed_program.mjs';

const [stage, catalogueJson, screenshotFolder] = process.argv.slice(2, 5).map((arg) => path.resolve(arg));
const shot = screenshotter(screenshotFolder);
const demo = JSON.parse(fs.readFileSync(catalogueJson, 'utf8'))[0].fields;
const { start, cleanUp } = programRunner(stage, catalogueJson);

function* allNodes(nodes) {
  for (const n of nodes) {
    yield n;
    yield* allNodes(n.children || []);
  }
}
const label = (id) => [...allNodes(demo.tree)].find((n) => n.id === id).label;

// The program's page once its presenter keys are listening.
async function openPage(ctx, url) {
  const page = await openProgramPage(ctx, url);
  await page.waitForFunction(() => window.kestrovaPresenterKeys);
  return page;
}

const productTree = (page) => page.locator('#left_tree .q-tab-panel').filter({ has: page.locator('input[placeholder="Фильтр"]') });
const clickNode = (page, id) => productTree(page).locator('.q-tree__node-header-content').getByText(label(id), { exact: true }).click();
const counter = (page) => page.locator('.q-drawer--right div.text-center');
const inner = (page) => page.frameLocator('#center_iframe');

// The node the frame shows, once its page has loaded.
async function waitShown(page, id) {
  await eventually(async () => {
    const shown = await page.evaluate(() => {
      const root = document.getElementById('center_iframe')?.contentDocument?.documentElement;
      return root ? `${root.dataset.node || ''}:${root.dataset.loaded || ''}` : '';
    });
    assert.match(shown, new RegExp(`^${id}:.+`));
  });
}

// Focus on nothing in particular: a click on the counter label.
const focusNowhere = (page) => counter(page).click();

const fullScreenLayout = (page) => page.evaluate(() => document.querySelector('.q-header').getClientRects().length === 0);
const blackScreen = (page) => page.evaluate(() => Boolean(document.getElementById('black_screen')));

// Presses a key that must be left alone, then a key that is taken: the taken key's
// event is the only one sent, and the move lands where that key alone leads.
async function refused(page, press, { then = 'PageDown', lands }) {
  const sent = page.sentEvents.length;
  await press();
  await page.keyboard.press(then);
  await eventually(() => assert.ok(page.sentEvents.length > sent, 'the taken key was sent'));
  await waitShown(page, lands);
  const sentFor = { Home: 'first', End: 'last' }[then] || 'click';
  assert.deepEqual(page.sentEvents.slice(sent), [sentFor], 'nothing was sent for the key left alone');
}

test('on the main page: next, previous, first, last, full screen and the black screen', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await clickNode(page, 'r101');
  await waitShown(page, 'r101');
  await focusNowhere(page);
  await page.evaluate(() => { window.notReloaded = true; });

  const moves = [
    ['PageDown', 'r102', '2 | 3'], ['ArrowRight', 'r103', '3 | 3'], ['ArrowRight', 'r103', '3 | 3'],
    ['PageUp', 'r102', '2 | 3'], ['ArrowLeft', 'r101', '1 | 3'], ['End', 'r103', '3 | 3'], ['Home', 'r101', '1 | 3'],
  ];
  for (const [key, lands, count] of moves) {
    await page.keyboard.press(key);
    await waitShown(page, lands);
    await eventually(async () => assert.equal(await counter(page).innerText(), count, key));
  }
  // Home and End go as events of the previous and next buttons.
  assert.deepEqual(page.sentEvents.filter((name) => name === 'first' || name === 'last'), ['last', 'first']);

  for (const [enter, leave] of [['F5', 'Escape'], ['F11', 'F11'], ['F5', 'F5']]) {
    await page.keyboard.press(enter);
    await eventually(async () => assert.equal(await fullScreenLayout(page), true, enter));
    await page.keyboard.press(leave);
    await eventually(async () => assert.equal(await fullScreenLayout(page), false, leave));
  }
  // Escape outside full screen is not taken.
  await refused(page, () => page.keyboard.press('Escape'), { lands: 'r102' });
  assert.equal(await page.evaluate(() => window.notReloaded), true, 'F5 did not reload the page');

  // Black: "B", then any key brings the picture back and does nothing else.
  await page.keyboard.press('F5');
  await eventually(async () => assert.equal(await fullScreenLayout(page), true));
  const quiet = page.sentEvents.length;
  await page.keyboard.press('b');
  assert.equal(await blackScreen(page), true);
  const file = await shot(page, 'presenter-keys-black-screen');
  await page.keyboard.press('PageDown');
  assert.equal(await blackScreen(page), false);
  await page.keyboard.press('.');
  assert.equal(await blackScreen(page), true);
  await page.mouse.click(800, 500);
  assert.equal(await blackScreen(page), false);
  assert.equal(await fullScreenLayout(page), true, 'the click only brought the picture back');
  await page.keyboard.press('Shift+B');
  assert.equal(await blackScreen(page), true, 'a capital B blacks out too');
  await page.keyboard.press('Escape');
  assert.equal(await blackScreen(page), false);
  assert.equal(await fullScreenLayout(page), true, 'that Escape only brought the picture back');
  await page.keyboard.press('PageDown');
  await waitShown(page, 'r103');
  assert.deepEqual(page.sentEvents.slice(quiet), ['click'], 'the black screen\'s keys and click sent nothing');
  await page.keyboard.press('Escape');
  await eventually(async () => assert.equal(await fullScreenLayout(page), false));
  assert.ok(fs.statSync(file).size > 0);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('keys left alone on the main page: text fields, modifiers, a key handled already', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await clickNode(page, 'r101');
  await waitShown(page, 'r101');

  // The product tree's filter: what is typed is the field's.
  await page.locator('.q-btn').filter({ hasText: 'filter_alt' }).click();
  const filter = page.locator('input[placeholder="Фильтр"]');
  await filter.click();
  const sent = page.sentEvents.length;
  for (const key of ['b', '.', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageDown', 'PageUp']) await filter.press(key);
  assert.equal(await filter.inputValue(), 'b.');
  assert.equal(await blackScreen(page), false);
  assert.equal(await fullScreenLayout(page), false);
  await eventually(() => assert.ok(page.sentEvents.length > sent));
  assert.deepEqual([...new Set(page.sentEvents.slice(sent))], ['update:modelValue'], 'only the filter text was sent');
  await filter.fill('');

  // With Ctrl, Alt or Meta held: each chord, then a key alone from r101 on.
  await focusNowhere(page);
  const chords = [
    ['Control+PageDown', 'ArrowRight', 'r102'], ['Alt+ArrowRight', 'ArrowRight', 'r103'],
    ['Meta+Home', 'ArrowLeft', 'r102'], ['Control+b', 'ArrowLeft', 'r101'], ['Alt+F5', 'End', 'r103'],
  ];
  for (const [chord, then, lands] of chords) await refused(page, () => page.keyboard.press(chord), { then, lands });
  assert.equal(await blackScreen(page), false);
  assert.equal(await fullScreenLayout(page), false);

  // A listener of the page's own that handled the key first.
  await page.evaluate(() => document.addEventListener('keydown', (event) => {
    if (event.key === 'PageDown' && !window.letPageDownThrough) event.preventDefault();
  }));
  await refused(page, () => page.keyboard.press('PageDown'), { then: 'PageUp', lands: 'r102' });
  await page.evaluate(() => { window.letPageDownThrough = true; });
  await page.keyboard.press('PageDown');
  await waitShown(page, 'r103');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('inside the resource frame: its stepper and quiz keep their keys, the rest are forwarded', async (ctx) => {
  const program = await start(stage);
  const page = await openPage(ctx, program.url);
  await clickNode(page, 'r102');
  await waitShown(page, 'r102');
  const frame = inner(page);
  const step = () => frame.locator('[data-counter]').innerText();
  // A click into the resource: the keys now go to its document.
  await frame.locator('h1').click();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'center_iframe');

  // The page's own stepper takes → while it has steps, then the key moves on.
  const sent = page.sentEvents.length;
  for (let i = 2; i <= 6; i++) {
    await page.keyboard.press('ArrowRight');
    await eventually(async () => assert.equal(await step(), `Шаг ${i} из 6`));
  }
  await page.keyboard.press('PageUp');
  await eventually(async () => assert.equal(await step(), 'Шаг 5 из 6'));
  assert.deepEqual(page.sentEvents.slice(sent), [], 'the stepper\'s keys stayed in the page');
  await page.keyboard.press('End');
  await waitShown(page, 'r103');

  // The quiz: its input keeps what is typed, arrows and all.
  const answer = inner(page).locator('input.num').first();
  await answer.click();
  const before = page.sentEvents.length;
  await answer.press('b');
  await answer.press('ArrowLeft');
  await answer.press('.');
  await answer.press('PageUp');
  await answer.press('Home');
  assert.equal(await answer.inputValue(), '.b');
  assert.equal(await blackScreen(page), false);
  assert.deepEqual(page.sentEvents.slice(before), []);

  // A click beside the inputs, and the keys are forwarded again.
  await inner(page).locator('h1').click();
  await page.keyboard.press('b');
  assert.equal(await blackScreen(page), true);
  await page.keyboard.press('b');
  assert.equal(await blackScreen(page), false, 'a key in the frame brings the picture back');
  await page.keyboard.press('F5');
  await eventually(async () => assert.equal(await fullScreenLayout(page), true));
  await inner(page).locator('h1').click();
  await page.keyboard.press('Escape');
  await eventually(async () => assert.equal(await fullScreenLayout(page), false));
  await inner(page).locator('h1').click();
  await page.keyboard.press('Home');
  await waitShown(page, 'r101');
  // The page loaded by the move gets the forwarding too.
  await inner(page).locator('h1').click();
  await page.keyboard.press('PageDown');
  await waitShown(page, 'r102');
  assert.deepEqual(page.problems, []);
  await page.close();
});

runInBrowser(cleanUp);
